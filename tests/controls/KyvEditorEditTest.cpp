/*
 * Runs editing commands on small texts and checks the resulting lines and, where it matters, the
 * current line, caret column, selection or clipboard. A test loads its lines, places the caret or
 * a selection, runs the command and compares. Lines and columns count from 1, and the end column
 * of a selection is not part of it. Within a test the later steps mostly work on the text the
 * earlier ones left, while the table-driven tests load afresh for each case.
 */
#include "EditorFixture.h"
#include "platform/CodePage.h"

namespace {

using namespace ctl;
using namespace k41;
using edtest::EditorTest;

using V = std::vector<std::string>;

class EdEdit : public EditorTest {
 protected:
  void SetUp() override { Shown(); }
  // The clipboard holds UTF-16 text; as code page bytes it can be compared with plain literals.
  std::string Clip() const { return ToCodePage(platform.Clip); }
};

TEST_F(EdEdit, TypingPadsAndOverwrites) {
  Load({"abc"});
  // Column 10 lies past the three characters, so columns 4 to 9 are filled with six blanks, x
  // lands in column 10 and the caret goes to 11.
  Caret(10, 1);
  Cmd([&] { ed.InsertChar('x'); });
  EXPECT_EQ(ed.GetLineText(1), "abc      x");
  EXPECT_EQ(Col(), 11);
  ed.InsertOff();
  Caret(2, 1);
  Cmd([&] { ed.InsertChar('Y'); });
  EXPECT_EQ(ed.GetLineText(1), "aYc      x");
  // Column 11 is one past the ten characters, so even in overwrite mode the character is appended.
  Caret(11, 1);
  Cmd([&] { ed.InsertChar('z'); });
  EXPECT_EQ(ed.GetLineText(1), "aYc      xz");
}

TEST_F(EdEdit, TypingReplacesTheSelection) {
  Load({"hello world"});
  ed.SetSelect(1, 1, 6, 1);
  Cmd([&] { ed.InsertChar('J'); });
  EXPECT_EQ(ed.GetLineText(1), "J world");
  EXPECT_EQ(Col(), 2);
}

TEST_F(EdEdit, BackspaceAndDelete) {
  Load({"l1", "l2", "l3", "four", "five"});
  // Backspace in column 1 joins the line to the one above and leaves the caret at the seam: "four"
  // has 4 characters, so column 5.
  Caret(1, 5);
  Cmd([&] { ed.Backspace(); });
  EXPECT_EQ(Texts(), (V{"l1", "l2", "l3", "fourfive"}));
  EXPECT_EQ(ed.FCurr, 4);
  EXPECT_EQ(Col(), 5);
  // No line stands above the first, so nothing is joined and the four lines stay.
  Caret(1, 1);
  Cmd([&] { ed.Backspace(); });
  EXPECT_EQ(ed.FnLines, 4);
  Caret(2, 1);
  Cmd([&] { ed.Backspace(); });
  EXPECT_EQ(ed.GetLineText(1), "1");
  Caret(5, 2);  // beyond the end: only moves left
  Cmd([&] { ed.Backspace(); });
  EXPECT_EQ(ed.GetLineText(2), "l2");
  EXPECT_EQ(Col(), 4);
  Caret(6, 2);  // Delete beyond the end pulls the next line to the caret
  Cmd([&] { ed.DeleteChar(); });
  EXPECT_EQ(Texts(), (V{"1", "l2   l3", "fourfive"}));
  Caret(1, 2);
  Cmd([&] { ed.DeleteChar(); });
  EXPECT_EQ(ed.GetLineText(2), "2   l3");
  Caret(1, 3);
  Cmd([&] { ed.DeleteCmd(); });
  EXPECT_EQ(ed.GetLineText(3), "ourfive");
}

TEST_F(EdEdit, LineCommands) {
  Load({"abcdef", "x"});
  Caret(3, 1);
  Cmd([&] { ed.SplitLine(); });
  EXPECT_EQ(Texts(), (V{"ab", "cdef", "x"}));
  EXPECT_EQ(Col(), 3);
  Cmd([&] { ed.CombineLine(); });
  EXPECT_EQ(Texts(), (V{"abcdef", "x"}));
  Cmd([&] { ed.DupLine(); });
  EXPECT_EQ(Texts(), (V{"abcdef", "abcdef", "x"}));
  EXPECT_EQ(ed.FCurr, 1);
  Caret(4, 2);
  Cmd([&] { ed.DeleteLine(); });
  EXPECT_EQ(Texts(), (V{"abcdef", "x"}));
  EXPECT_EQ(ed.FCurr, 2);
  EXPECT_EQ(Col(), 1);
  // Removing both remaining lines leaves one empty line, not a text without lines.
  Cmd([&] { ed.DeleteLine(); });
  Cmd([&] { ed.DeleteLine(); });
  EXPECT_EQ(Texts(), (V{""}));
}

TEST_F(EdEdit, Enter) {
  Load({"abcd"});
  Caret(3, 1);
  Cmd([&] { ed.Carret(); });
  EXPECT_EQ(Texts(), (V{"ab", "cd"}));
  EXPECT_EQ(ed.FCurr, 2);
  EXPECT_EQ(Col(), 1);
  // With insert off, Enter leaves the text alone and only moves to the next line.
  ed.InsertOff();
  Caret(2, 1);
  Cmd([&] { ed.Carret(); });
  EXPECT_EQ(Texts(), (V{"ab", "cd"}));
  EXPECT_EQ(ed.FCurr, 2);
  Cmd([&] { ed.Carret(); });  // the last line: a line is added to move to
  EXPECT_EQ(Texts(), (V{"ab", "cd", ""}));
  EXPECT_EQ(ed.FCurr, 3);
}

TEST_F(EdEdit, BlockDeletionByMode) {
  // The corners may come in either order, as the first two cases show. Standard mode joins what is
  // left of the corner lines: "li" of line2 and "4" of line4 give "li4". Column mode cuts columns
  // 2 and 3 out of each row, and line mode ignores the columns.
  struct Case {
    TSelectType mode;
    int x1, y1, x2, y2;
    V want;
  } cases[] = {
      {stStandard, 3, 2, 5, 4, {"line1", "li4", "line5"}},
      {stStandard, 5, 4, 3, 2, {"line1", "li4", "line5"}},
      {stStandard, 3, 1, 1, 2, {"liline2", "line3", "line4", "line5"}},
      {stColumn, 2, 2, 4, 3, {"line1", "le2", "le3", "line4", "line5"}},
      {stLine, 4, 2, 1, 3, {"line1", "line4", "line5"}},
      {stStandard, 3, 4, SelToEnd, 5, {"line1", "line2", "line3", "li"}},  // nothing after it to join
  };
  for (const Case& c : cases) {
    Load({"line1", "line2", "line3", "line4", "line5"});
    ed.SetSelectMode(c.mode);
    ed.SetSelect(c.x1, c.y1, c.x2, c.y2);
    bool deleted = false;
    Cmd([&] { deleted = ed.DeleteBlock(); });
    EXPECT_TRUE(deleted);
    EXPECT_EQ(Texts(), c.want) << int(c.mode) << " " << c.x1 << "," << c.y1;
    EXPECT_EQ(ed.FView.SelX1, 1);
    EXPECT_EQ(ed.FView.SelY2, 1);
  }
  ed.SetSelectMode(stStandard);
  ed.SetSelect(1, 1, 1, 1);
  EXPECT_FALSE(ed.DeleteBlock());
}

TEST_F(EdEdit, CopyToClipboard) {
  Load({"alpha", "beta", "gamma"});
  ed.SetSelect(2, 1, 4, 1);
  ed.CopyToClip();
  EXPECT_EQ(Clip(), "lp");
  ed.SetSelect(3, 1, 1, 3);
  ed.CopyToClip();
  EXPECT_EQ(Clip(), "pha\r\nbeta\r\n");
  ed.SetSelectMode(stLine);
  ed.SetSelect(3, 1, 1, 2);
  ed.CopyToClip();
  EXPECT_EQ(Clip(), "alpha\r\nbeta\r\n");
  ed.SetSelectMode(stColumn);
  ed.SetSelect(2, 2, 4, 3);
  ed.CopyToClip();
  EXPECT_EQ(Clip(), "et\r\nam\r\n");
  Cmd([&] { ed.CutToClip(); });
  EXPECT_EQ(Texts(), (V{"alpha", "ba", "gma"}));
}

TEST_F(EdEdit, PasteByMode) {
  struct Case {
    TSelectType mode;
    std::string clip;
    V want;
    int line, col;
  } cases[] = {
      {stStandard, "ab\r\ncd", {"12ab", "cd34", "z"}, 1, 3},
      {stStandard, "ab", {"12ab34", "z"}, 1, 5},
      {stStandard, "a\nb\nc\n", {"12a", "b", "c", "34", "z"}, 1, 1},
      {stStandard, "\tx", {"12        x34", "z"}, 1, 12},
      {stColumn, "ab\ncd\nef", {"12ab34", "z cd", "  ef"}, 1, 3},
      {stLine, "ab\ncd", {"ab", "cd", "1234", "z"}, 1, 3},
  };
  for (const Case& c : cases) {
    Load({"1234", "z"});
    ed.SetSelectMode(c.mode);
    Caret(3, 1);
    platform.Clip = FromCodePage(c.clip);
    Cmd([&] { ed.CopyFromClip(); });
    EXPECT_EQ(Texts(), c.want) << c.clip;
    EXPECT_EQ(ed.FCurr, c.line) << c.clip;
    EXPECT_EQ(Col(), c.col) << c.clip;
  }
  platform.Clip.clear();
  Load({"x"});
  Cmd([&] { ed.CopyFromClip(); });
  EXPECT_EQ(Texts(), (V{"x"}));
}

TEST_F(EdEdit, PasteIsOneUndoGroup) {
  Load({"1234"});
  Caret(3, 1);
  platform.Clip = u"a\r\nb\r\nc";
  Cmd([&] { ed.CopyFromClip(); });
  // A single Undo must take back the inserted pieces and both line breaks together.
  Cmd([&] { ed.Undo(); });
  EXPECT_EQ(Texts(), (V{"1234"}));
}

TEST_F(EdEdit, ReadOnlyRefusesChangesButCopies) {
  Load({"abc", "def"});
  ed.FReadOnly = true;
  ed.SetSelect(1, 1, 3, 1);
  Cmd([&] { ed.InsertChar('x'); });
  Cmd([&] { ed.Backspace(); });
  Cmd([&] { ed.DeleteLine(); });
  Cmd([&] { ed.CutToClip(); });
  Cmd([&] { ed.TabForward(); });
  platform.Clip = u"zz";
  Cmd([&] { ed.CopyFromClip(); });
  EXPECT_EQ(Texts(), (V{"abc", "def"}));
  // Copying replaces "zz", and "ab" shows that the refused commands left the selection standing.
  ed.CopyToClip();
  EXPECT_EQ(Clip(), "ab");
  ed.FReadOnly = false;
  // The option alone, with the document's own flag off, must refuse as well.
  TEditOptions o = ed.Options();
  o.Include(eoReadOnly);
  ed.SetEditOptions(o);
  EXPECT_FALSE(ed.DeleteBlock());
}

TEST_F(EdEdit, InsertTextWithCaretCommands) {
  // A caret sign starts a command, with an optional count before its letter: "^2m" breaks the line
  // twice. In the third case x deletes 'a', y is typed, "^e" goes to the end and z lands in column
  // 4.
  struct Case {
    std::string s;
    V want;
    int col, line;
  } cases[] = {
      {"^3r", {"abc"}, 4, 1},
      {"a^2mb", {"a", "", "babc"}, 2, 3},
      {"^qxy^ez", {"ybcz"}, 5, 1},  // 'q' is skipped, 'x' deletes
      {"", {"abc"}, 1, 1},
  };
  for (const Case& c : cases) {
    Load({"abc"});
    ed.InsertText(c.s);
    EXPECT_EQ(Texts(), c.want) << c.s;
    EXPECT_EQ(Col(), c.col) << c.s;
    EXPECT_EQ(ed.FCurr, c.line) << c.s;
  }
  Load({"abc"});
  ed.InsertText("xy^m");
  // One Undo takes back both the typed characters and the line break.
  ed.BeginUndoGroup();
  ed.Undo();
  ed.EndUndoGroup();
  EXPECT_EQ(Texts(), (V{"abc"}));
}

}  // namespace
