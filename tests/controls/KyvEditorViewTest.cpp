/*
 * Checks caret moves, folding, tabs, scrolling and the mapping of screen points to fields, by
 * running commands and reading the editor's view state. Lines have a number in the text and
 * another among the visible lines; folding changes only the second, and scrolling works with it.
 * Expected pixel values rest on cells 8 wide and 22 high. Caret takes the column first, then the
 * line.
 */
#include "EditorFixture.h"

namespace {

using namespace ctl;
using namespace k41;
using edtest::EditorTest;

class EdView : public EditorTest {
 protected:
  void SetUp() override { Shown(); }
  void Many(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) v.push_back("line " + std::to_string(i));
    Load(v);
  }
  // Lines 2..4 become a fold opened by line 1: 2 and 3 hidden, 4 closes it.
  void Folded() {
    Load({"open", "in a", "in b", "close", "after"});
    ed.Line(1).Nesto = 1;
    for (int L : {2, 3}) ed.Line(L).Nesti = ed.Line(L).Nesto = 1, ed.Line(L).Flags = 0;
    ed.Line(4).Nesti = 1;
    ed.UpdateView();
  }
};

TEST_F(EdView, CharacterMoves) {
  Load({"abc", "defgh"});
  Cmd([&] { ed.CursorLeft(); });
  EXPECT_EQ(Col(), 1);
  Caret(4, 1);
  Cmd([&] { ed.CursorRight(); });
  EXPECT_EQ(Col(), 5);  // beyond the end
  Cmd([&] { ed.CursorDown(); });
  EXPECT_EQ(ed.FCurr, 2);
  // Already on the last line: neither line nor column changes.
  Cmd([&] { ed.CursorDown(); });
  EXPECT_EQ(ed.FCurr, 2);
  EXPECT_EQ(Col(), 5);
  Cmd([&] { ed.MoveToEOL(); });
  EXPECT_EQ(Col(), 6);
  Cmd([&] { ed.MoveToSOF(); });
  EXPECT_EQ(ed.FCurr, 1);
  EXPECT_EQ(Col(), 1);
  Cmd([&] { ed.MoveToEOF(); });
  EXPECT_EQ(ed.FCurr, 2);
  EXPECT_EQ(Col(), 6);
  Cmd([&] { ed.MoveToSOL(); });
  EXPECT_EQ(Col(), 1);
}

TEST_F(EdView, FoldedLinesAreSkipped) {
  Folded();
  EXPECT_EQ(ed.FnVisible, 3);
  EXPECT_EQ(ed.GetNextVLine(1), 4);
  EXPECT_EQ(ed.Line(4).VLineNo, 2);
  Caret(1, 1);
  Cmd([&] { ed.CursorDown(); });
  EXPECT_EQ(ed.FCurr, 4);
  // A jump to a hidden line unfolds it.
  ed.MoveToXY(1, 3);
  EXPECT_NE(ed.Line(3).Flags & lfVisible, 0);
  EXPECT_EQ(ed.FnVisible, 5);
}

TEST_F(EdView, FoldingCommands) {
  Folded();
  Caret(1, 1);
  Cmd([&] { ed.Expand(); });
  EXPECT_EQ(ed.FnVisible, 5);
  // The caret is inside the fold, not on its opening line, and Collapse still closes the block
  // around it.
  Caret(1, 3);
  Cmd([&] { ed.Collapse(); });
  EXPECT_EQ(ed.FnVisible, 3);
  EXPECT_EQ(ed.FCurr, 4);  // the caret left the hidden line
  Caret(1, 5);
  Cmd([&] { ed.Expand(); });  // equal levels: nothing
  EXPECT_EQ(ed.FnVisible, 3);
  Cmd([&] { ed.ExpandAll(); });
  EXPECT_EQ(ed.FnVisible, 5);
}

TEST_F(EdView, WordMoves) {
  // In "mov r1, x2" the words begin at columns 1, 5 and 9. Moves left from column 7 stop at 5;
  // moves right from 9 find no further word and stop at 11, just past the end. The last case
  // crosses an empty line to the indented word at column 3.
  struct Case {
    std::vector<std::string> text;
    int col, line;
    bool left;
    int wantCol, wantLine;
  } cases[] = {
      {{"mov r1, x2", "  next"}, 1, 2, true, 9, 1},   // to the last word of the line above
      {{"   abc"}, 3, 1, true, 1, 1},                  // only spaces before the caret
      {{"mov r1, x2"}, 7, 1, true, 5, 1},
      {{"abc def"}, 3, 1, true, 1, 1},                 // a word at column 1
      {{"mov r1, x2"}, 1, 1, false, 5, 1},
      {{"mov r1, x2"}, 9, 1, false, 11, 1},            // past the end of the last line
      {{"mov", "", "  go"}, 2, 1, false, 3, 3},
  };
  for (const Case& c : cases) {
    Load(c.text);
    Caret(c.col, c.line);
    Cmd([&] { c.left ? ed.WordLeft() : ed.WordRight(); });
    EXPECT_EQ(Col(), c.wantCol) << c.text[0] << " " << c.col;
    EXPECT_EQ(ed.FCurr, c.wantLine) << c.text[0] << " " << c.col;
  }
}

TEST_F(EdView, FixedTabs) {
  // On an empty line both modes just move the caret, to the stops at 9 and 17. With text after the
  // caret, insert mode shifts it by 8 blanks, as checked below.
  for (bool insert : {true, false}) {
    Load({""});
    insert ? ed.InsertOn() : ed.InsertOff();
    Caret(3, 1);
    Cmd([&] { ed.TabForward(); });
    EXPECT_EQ(Col(), 9);
    Cmd([&] { ed.TabForward(); });
    EXPECT_EQ(Col(), 17);
  }
  ed.InsertOn();
  Load({"ab"});
  Cmd([&] { ed.TabForward(); });
  EXPECT_EQ(ed.GetLineText(1), "        ab");
  Caret(1, 1);
  Cmd([&] { ed.TabBackward(); });
  EXPECT_EQ(ed.GetLineText(1), "ab");
  EXPECT_EQ(Col(), 1);
  ed.SetTabWidth(0);
  Load({""});
  Cmd([&] { ed.TabForward(); });  // no division by zero: one-column stops
  EXPECT_EQ(Col(), 2);
}

TEST_F(EdView, TemplateTabs) {
  Load({"mov  r1, 5", ""});
  Caret(1, 1);
  // The stops come from the word starts of the template line "mov  r1, 5": 6 for r1 and 10 for 5.
  ed.SetVariTabs();
  ed.FTabMode = TTabMode::Variable;
  // Overwrite mode, so the tabs move the caret without shifting the text.
  ed.InsertOff();
  Caret(1, 2);
  Cmd([&] { ed.TabForward(); });
  EXPECT_EQ(Col(), 6);
  ed.FTabMode = TTabMode::Auto;
  Cmd([&] { ed.TabForward(); });
  EXPECT_EQ(Col(), 10);
}

TEST_F(EdView, MoveToXYClampsTheColumn) {
  Load({"a", "b"});
  ed.MoveToXY(2000, 2);
  EXPECT_EQ(Col(), 1024);
  ed.MoveToXY(0, 9);
  EXPECT_EQ(Col(), 1);
  EXPECT_EQ(ed.FCurr, 2);
  ed.MoveToVXY(1, 1);
  EXPECT_EQ(ed.FCurr, 1);
}

TEST_F(EdView, PagesAndScrolling) {
  Many(100);
  ASSERT_EQ(ed.CountY, 12);
  Caret(1, 1);
  Cmd([&] { ed.PageDown(); });
  EXPECT_EQ(ed.FCurr, 13);
  // The threshold shortens a page: 12 - 3 = 9 lines, so 13 goes to 22 and back.
  ed.SetScrollThreshold(3);
  Cmd([&] { ed.PageDown(); });
  EXPECT_EQ(ed.FCurr, 22);
  Cmd([&] { ed.PageUp(); });
  EXPECT_EQ(ed.FCurr, 13);
  // The caret keeps 3 rows from the edges.
  EXPECT_GE(ed.FView.VRow - ed.FView.VTop, 3);
  EXPECT_LE(ed.FView.VRow - ed.FView.VTop, 12 - 1 - 3);
  ed.SetScrollThreshold(0);
  Caret(1, 100);
  EXPECT_EQ(ed.FPage, 100 - 11);
  Caret(1, 1);
  EXPECT_EQ(ed.FPage, 1);
  Caret(60, 1);
  // Scrolls just far enough to make column 60 the last one shown.
  EXPECT_EQ(ed.FView.Left, 60 - ed.CountX + 1);
}

TEST_F(EdView, AJumpPlacesTheCaretAQuarterDown) {
  ed.SetBounds(0, 0, 400, 40 * 22 + 17);
  Shown();
  ASSERT_EQ(ed.CountY, 40);
  // A quarter of the 40 rows.
  EXPECT_EQ(ed.FScrollPos, 10);
  Many(200);
  ed.MoveToXY(1, 120);
  ed.ShiftViewToFixedPos();
  EXPECT_EQ(ed.FView.VRow - ed.FView.VTop, 10);
  ed.MoveToXY(1, 1);
  ed.MoveToXY(1, 3);
  ed.ShiftViewToFixedPos();  // nearer the top than the fixed row
  EXPECT_EQ(ed.FPage, 1);
}

TEST_F(EdView, ScreenToField) {
  Many(3);
  // Markers field, then the line number field, then the text.
  int X, Y;
  TVisibleField F;
  // 17 pixels into the text is the third column, and 25 down is the second row.
  ed.ScreenToFieldXY(ed.LMarg + 8 * 2 + 1, 22 + 3, X, Y, F);
  EXPECT_EQ(F, vfChars);
  EXPECT_EQ(X, 3);
  EXPECT_EQ(Y, 2);
  ed.ScreenToFieldXY(1, 0, X, Y, F);
  EXPECT_EQ(F, vfMarkers);
  ed.ScreenToFieldXY(ed.rhsMarker + 2, 0, X, Y, F);
  EXPECT_EQ(F, vfLine);
  // Row 6 lies below the three lines, so no line and no field is reported.
  ed.ScreenToFieldXY(ed.LMarg + 1, 22 * 5, X, Y, F);
  EXPECT_EQ(Y, 0);
  EXPECT_EQ(F, vfNone);
}

TEST_F(EdView, InsertModeSharedBetweenEditors) {
  bool shared = true;
  // While the pointer is set, the shared flag decides the mode. A flip writes both the flag and
  // the editor's own option, and a change made to the flag from outside is seen at once.
  ed.pInsertModeF = &shared;
  Cmd([&] { ed.InsertFlip(); });
  EXPECT_FALSE(shared);
  EXPECT_FALSE(ed.GetInsertMode());
  EXPECT_FALSE(ed.Options().Contains(eoInsertMode));
  shared = true;
  EXPECT_TRUE(ed.GetInsertMode());
}

TEST_F(EdView, RunLineOverlayAndProgress) {
  Many(50);
  ed.SetRunLine(40);
  EXPECT_EQ(ed.FCurr, 40);
  ed.SetOverlayStr("ab\rcdef\rg");
  // The carriage returns split the text into three lines. The longest has 4 characters; one more
  // is added, then 6 pixels for the edges.
  EXPECT_EQ(ed.FOverlayW, 5 * 8 + 6);
  EXPECT_EQ(ed.FOverlayH, 3 * 22 + 6);
  std::vector<int> p;
  ed.OnShowProgress = [&](int v) { p.push_back(v); };
  // A total of 200 is too small to report at all.
  ed.ProgressBegin(200);
  ed.ProgressStep(100);
  EXPECT_TRUE(p.empty());
  ed.ProgressBegin(510);
  ed.ProgressStep(2);
  ed.ProgressStep(3);
  ed.ProgressStep(4);
  ed.ProgressStep(510);
  ed.ProgressEnd();
  // Progress is scaled to 255: 4 of 510 gives 2 and 510 gives 255. The four steps yield just two
  // values, and ProgressEnd adds the 0.
  EXPECT_EQ(p, (std::vector<int>{2, 255, 0}));
}

}  // namespace
