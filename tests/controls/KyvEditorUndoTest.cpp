/*
 * Checks undo and redo on a six-line document and on smaller ones: which edits share a group, what
 * an undone command gives back, and when redo steps are lost. Type sends one command per letter,
 * so any joining is done by the editor. Time matters: a tick is 100 ms of platform time, and a
 * one-line edit joins the group before it only on the same line and within 20 ticks. The last test
 * plays random commands against a separate model of the history and compares the texts as it goes.
 */
#include <random>
#include <sstream>

#include "EditorFixture.h"

namespace {

using namespace ctl;
using edtest::EditorTest;

class EdUndo : public EditorTest {
 protected:
  void SetUp() override {
    Shown();
    Load({"one", "two", "three", "fourth", "five", "six"});
  }
  void Type(const std::string& s) {
    for (char c : s) Cmd([&] { ed.InsertChar(c); });
  }
  // Follows the Next links from UndopAll, so it counts recorded groups, not edits: letters joined
  // into one group add 1 together.
  int Groups() const {
    int n = 0;
    for (const TUndoRec* g = ed.UndopAll.get(); g; g = g->Next.get()) ++n;
    return n;
  }
};

// Three letters without a pause are undone at once. The caret returns to column 4, where it stood
// before the first letter, and redo puts it at 4 + 3 = 7.
TEST_F(EdUndo, QuickTypingIsOneGroup) {
  Caret(4, 1);
  Type("abc");
  EXPECT_EQ(ed.GetLineText(1), "oneabc");
  EXPECT_EQ(Groups(), 1);
  Cmd([&] { ed.Undo(); });
  EXPECT_EQ(ed.GetLineText(1), "one");
  EXPECT_EQ(Col(), 4);
  Cmd([&] { ed.Redo(); });
  EXPECT_EQ(ed.GetLineText(1), "oneabc");
  EXPECT_EQ(Col(), 7);
}

TEST_F(EdUndo, APauseOrAnotherLineStartsAGroup) {
  Caret(1, 1);
  Type("a");
  platform.Advance(2000);  // 20 ticks
  Type("b");
  EXPECT_EQ(Groups(), 2);
  // 1900 ms is 19 ticks, one short of the limit, so c joins the group of b.
  platform.Advance(1900);
  Type("c");
  EXPECT_EQ(Groups(), 2);
  Caret(1, 6);
  Type("x");
  Caret(1, 5);
  Type("y");
  EXPECT_EQ(Groups(), 4);
  // The three undos take back y, then x, then b and c together; only the a of the first group
  // stays.
  Cmd([&] { ed.Undo(); });
  Cmd([&] { ed.Undo(); });
  Cmd([&] { ed.Undo(); });
  EXPECT_EQ(ed.GetLineText(1), "aone");
}

TEST_F(EdUndo, NothingToUndoOrRedo) {
  auto before = Texts();
  Cmd([&] { ed.Undo(); });
  Cmd([&] { ed.Redo(); });
  EXPECT_EQ(Texts(), before);
  EXPECT_FALSE(ed.bInUndoCommand);
}

// An undo that finds nothing must not leave the editor in its undo state, or the next letter would
// go unrecorded.
TEST_F(EdUndo, AnUnbracketedUndoDoesNotSwallowTheNextCommand) {
  ed.Undo();  // nothing to undo, and no closing bracket
  Caret(1, 2);
  Type("a");
  EXPECT_EQ(Groups(), 1);
}

TEST_F(EdUndo, AnEditAfterUndoDropsTheRedo) {
  Caret(1, 2);
  Type("a");
  Caret(1, 3);
  Type("b");
  Cmd([&] { ed.Undo(); });
  Caret(1, 4);
  Type("c");
  auto now = Texts();
  Cmd([&] { ed.Redo(); });
  EXPECT_EQ(Texts(), now);
  // The groups of a and c remain; that of b was dropped when c was typed.
  EXPECT_EQ(Groups(), 2);
}

TEST_F(EdUndo, UndoingEverythingThenEditingStartsANewHistory) {
  Caret(1, 2);
  Type("a");
  Cmd([&] { ed.Undo(); });
  // With its only group undone the history has no current group, yet the group is still there for
  // a redo until the next edit.
  EXPECT_EQ(ed.UndopTop, nullptr);
  Caret(1, 4);
  Type("c");
  EXPECT_EQ(Groups(), 1);
  Cmd([&] { ed.Undo(); });
  EXPECT_EQ(ed.GetLineText(4), "fourth");
  EXPECT_EQ(ed.GetLineText(2), "two");
}

TEST_F(EdUndo, BlockDeletionUndoAndRedoRestoreLinesAndViews) {
  Caret(3, 2);
  ed.SetSelect(3, 2, 5, 4);
  ed.UpdateView();
  // Copied before the deletion, because undo must bring back the selection and the caret row as
  // well as the text.
  TUndoViewRec before = ed.FView;
  Cmd([&] { ed.DeleteBlock(); });
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "twth", "five", "six"}));
  TUndoViewRec after = ed.FView;
  Cmd([&] { ed.Undo(); });
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "three", "fourth", "five", "six"}));
  EXPECT_EQ(ed.FView.SelX1, before.SelX1);
  EXPECT_EQ(ed.FView.SelY2, before.SelY2);
  EXPECT_EQ(ed.FView.Row, before.Row);
  Cmd([&] { ed.Redo(); });
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "twth", "five", "six"}));
  EXPECT_EQ(ed.FView.Row, after.Row);
  EXPECT_EQ(ed.FView.Column, after.Column);
  // And back again, any number of times.
  Cmd([&] { ed.Undo(); });
  EXPECT_EQ(ed.FnLines, 6);
}

// A deleted line has to come back with its marks, stamps and messages, not just its text. User and
// UserFlags are the exception: they return cleared, so a caller's pointer does not survive a
// delete and undo.
TEST_F(EdUndo, UndoneDeletionRestoresTheLinesFields) {
  TLine& r = ed.Line(3);
  r.Mark = 4;
  r.Stamp = 1234;
  r.Session = 9;
  r.ErrorMsg = "E bad";
  r.UserMsg2 = "u2";
  r.Author = "ann";
  r.UserFlags = 1;
  r.User = &ed;
  Caret(1, 3);
  Cmd([&] { ed.DeleteLine(); });
  EXPECT_EQ(ed.GetLineText(3), "fourth");
  Cmd([&] { ed.Undo(); });
  const TLine& back = ed.Line(3);
  EXPECT_EQ(back.Text, "three");
  EXPECT_EQ(back.Mark, 4);
  EXPECT_EQ(back.Stamp, 1234);
  EXPECT_EQ(back.Session, 9);
  EXPECT_EQ(back.ErrorMsg, "E bad");
  EXPECT_EQ(back.UserMsg2, "u2");
  EXPECT_EQ(back.Author, "ann");
  EXPECT_EQ(back.UserFlags, 0);
  EXPECT_EQ(back.User, nullptr);
}

TEST_F(EdUndo, DebugReportShowsBothViews) {
  std::vector<std::string> said;
  Caret(2, 1);
  Type("z");
  ed.OnReportEvent = [&](const std::string& s) { said.push_back(s); };
  ed.Debug1();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], "Undo Top     1 Row     1 VTop     1 VRow     1 Left   1 Column   2 X1   1 Y1     1 X2   1 Y2     1");
  // The first 46 characters end with the VRow value; the columns and the selection of the redo
  // view are not compared.
  EXPECT_EQ(said[1].substr(0, 46), "Redo Top     1 Row     1 VTop     1 VRow     1");
}

TEST_F(EdUndo, ProgressOnlyForLargeGroups) {
  std::vector<int> shown;
  ed.OnShowProgress = [&](int p) { shown.push_back(p); };
  ed.SelectAll();
  Cmd([&] { ed.DeleteBlock(); });
  // Discards what the deletion itself reported, so that only the undo is measured.
  shown.clear();
  Cmd([&] { ed.Undo(); });
  EXPECT_EQ(shown, std::vector<int>{0});  // only the end
  std::vector<std::string> many(300, "x");
  Load(many);
  ed.SelectAll();
  Cmd([&] { ed.DeleteBlock(); });
  shown.clear();
  Cmd([&] { ed.Undo(); });
  ASSERT_GT(shown.size(), 10u);
  EXPECT_EQ(shown.back(), 0);
  // A large group climbs to 255 before the final 0 that ends the display.
  EXPECT_EQ(shown[shown.size() - 2], 255);
  EXPECT_EQ(ed.FnLines, 300);
}

// Scripts typed at the end of the line "x": a letter is typed, '.' waits past
// the join interval, 'U' and 'R' are Undo and Redo.
TEST_F(EdUndo, EditsJoinedAroundUndoAndRedoKeepTheHistoryTrue) {
  // Traced for "a.bUcR": "xa", then b in a second group, then undo back to "xa". The c comes soon
  // enough to join the group of a, giving "xac", and the redo must not bring b back. In "a.bURcUR"
  // the c joins the redone b, so one undo gives "xa" and one redo "xabc".
  struct Case {
    const char* script;
    const char* line;
  } cases[] = {
      // an edit joined into the group before an undone one ends the redo chain
      {"a.bUcR", "xac"},
      {"a.bUcRR", "xac"},
      // typing joined into a redone group is redone with it
      {"a.bURcUR", "xabc"},
      {"a.bURcU", "xa"},
      {"a.bURcUUR", "xa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Load({"x"});
    for (const char* p = c.script; *p; ++p) {
      if (*p == '.') {
        // 25 ticks, past the limit of 20.
        platform.Advance(2500);
      } else if (*p == 'U') {
        Cmd([&] { ed.Undo(); });
      } else if (*p == 'R') {
        Cmd([&] { ed.Redo(); });
      } else {
        // The caret is set to the line's end for each letter, so the result doesn't depend on
        // where an undo or redo left it.
        Caret(static_cast<int>(ed.GetLineText(1).size()) + 1, 1);
        Type(std::string(1, *p));
      }
    }
    EXPECT_EQ(ed.GetLineText(1), c.line);
  }
}

// Random edits, pauses, undos and redos against a plain history: the texts the
// document went through, each with the line of a one-line edit that a quick
// edit of the same line joins (0 for other edits).
TEST_F(EdUndo, AgreesWithAPlainHistoryAfterEveryStep) {
  struct State {
    std::vector<std::string> text;
    int joinLine;
  };
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Load({"x", "yz", "w"});
    std::vector<State> history{{Texts(), 0}};
    // Index of the current text in history. Undo and redo only move it; entries above it are what
    // can still be redone.
    size_t at = 0;
    int ticks = 0;  // since the last group was closed or joined
    std::ostringstream log;
    // Any edit ends what could be redone, joined or not.
    auto edit = [&](std::vector<std::string> text, int line) {
      history.resize(at + 1);
      // The loaded text at index 0 is no group, so nothing can join it. Undo and redo leave ticks
      // alone, so an edit soon after an undo may join the group that is now on top.
      if (line && at > 0 && history[at].joinLine == line && ticks < 20) {
        history[at].text = std::move(text);
      } else {
        history.push_back({std::move(text), line});
        ++at;
      }
      ticks = 0;
    };
    // lines keep no trailing blanks
    auto trimmed = [](std::string v) { return v.erase(v.find_last_not_of(' ') + 1); };
    for (int step = 0; step < 150; ++step) {
      std::vector<std::string> t = history[at].text;
      const int line = pick(1, static_cast<int>(t.size()));
      std::string& s = t[static_cast<size_t>(line - 1)];
      const int len = static_cast<int>(s.size());
      switch (pick(0, 9)) {
        case 0:
        case 1:
        case 2: {
          // Reaches two columns past the end. With len 1 and col 4 the editor must fill columns 2
          // and 3 with blanks before the letter, as the append below does.
          const int col = pick(1, len + 3);
          const char ch = static_cast<char>('a' + pick(0, 5));
          log << " type" << ch << "@" << line << ":" << col;
          Caret(col, line);
          Type(std::string(1, ch));
          if (col > len + 1) s.append(static_cast<size_t>(col - len - 1), ' ');
          s.insert(static_cast<size_t>(col - 1), 1, ch);
          edit(std::move(t), line);
          break;
        }
        case 3: {
          // Column 1 is left out, since Backspace there would join two lines and not be a one-line
          // edit.
          if (len == 0) continue;
          const int col = pick(2, len + 1);
          log << " bs@" << line << ":" << col;
          Caret(col, line);
          Cmd([&] { ed.Backspace(); });
          // Removing the last letter can expose blanks, which go too: "x  a" becomes "x".
          s = trimmed(s.erase(static_cast<size_t>(col - 2), 1));
          edit(std::move(t), line);
          break;
        }
        case 4: {
          const int col = pick(1, len + 1);
          log << " split@" << line << ":" << col;
          Caret(col, line);
          Cmd([&] { ed.SplitLine(); });
          // Both halves are taken before the insert, which may move the vector's strings and leave
          // s dangling.
          std::string tail = trimmed(s.substr(static_cast<size_t>(col - 1)));
          s = trimmed(s.substr(0, static_cast<size_t>(col - 1)));
          t.insert(t.begin() + line, tail);
          edit(std::move(t), 0);
          break;
        }
        case 5: {
          // The last remaining line is never deleted, so the model needs no rule for an emptied
          // document.
          if (t.size() < 2) continue;
          log << " del@" << line;
          Caret(1, line);
          Cmd([&] { ed.DeleteLine(); });
          t.erase(t.begin() + (line - 1));
          edit(std::move(t), 0);
          break;
        }
        case 6:
        case 7:
          log << " undo";
          Cmd([&] { ed.Undo(); });
          if (at > 0) --at;
          break;
        case 8:
          log << " redo";
          Cmd([&] { ed.Redo(); });
          if (at + 1 < history.size()) ++at;
          break;
        case 9: {
          const int ms = pick(0, 4) * 600;
          log << " wait" << ms;
          platform.Advance(ms);
          // Waits add up: 1800 ms alone is 18 ticks and still joins, but another 600 ms makes 24
          // and does not.
          ticks += ms / 100;
          break;
        }
      }
      // The seed and the log of commands are enough to replay a failing run.
      ASSERT_EQ(Texts(), history[at].text) << "seed " << seed << ":" << log.str();
    }
  }
}

}  // namespace
