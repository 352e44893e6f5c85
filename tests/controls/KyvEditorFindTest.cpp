/*
 * Checks how selections are set, extended and painted, and how searching and replacing build on
 * them. A successful search selects the match and puts the caret on its first column, so the find
 * tests read their result from the selection corners. The host's handlers steer the search: they
 * are told when a document has no further match, can let a search run on past a match, and turn a
 * single replacement into a replacement of all matches.
 */
#include "EditorFixture.h"

namespace {

using namespace ctl;
using namespace k41;
using edtest::EditorTest;

using V = std::vector<std::string>;

class EdSelect : public EditorTest {
 protected:
  void SetUp() override { Shown(); }
  // Counts the fills in the selection's background colour, so the tests see what is painted and
  // not just the stored corners.
  int SelectionFills() {
    int n = 0;
    for (const auto& c : host.Paint())
      if (c.Op == k41test::TDrawCall::opFill && c.Color == ed.TextFont().SelBkGnd()) ++n;
    return n;
  }
  // The selected columns of one line, the end not included; {0, 0} stands for a line outside the
  // selection.
  std::pair<int, int> Cols(int L) const { return {ed.Line(L).bSel, ed.Line(L).eSel}; }
};

TEST_F(EdSelect, SettingAndClearingShowsInThePaint) {
  Load({"abc def", "ghi"});
  ed.SetSelect(2, 1, 3, 2);
  EXPECT_TRUE(ed.UpdateFlag);
  ed.UpdateView();
  EXPECT_GT(SelectionFills(), 0);
  // Equal corners make an empty selection, yet a repaint is due to remove the old highlight.
  ed.SetSelect(2, 2, 2, 2);
  EXPECT_TRUE(ed.UpdateFlag);  // the old selection was not empty
  ed.UpdateView();
  EXPECT_EQ(SelectionFills(), 0);
}

TEST_F(EdSelect, ShiftMovesExtendAndPlainMovesClear) {
  Load({"abc def", "ghi"});
  std::vector<std::string> said;
  ed.OnReportEvent = [&](const std::string& s) { said.push_back(s); };
  Caret(2, 1);
  Cmd([&] { ed.CursorRight(); }, ssShift);
  Cmd([&] { ed.CursorDown(); }, ssShift);
  EXPECT_EQ(ed.FView, (TUndoViewRec{1, 2, 1, 2, 1, 3, 2, 1, 3, 2}));
  EXPECT_EQ(Cols(1), (std::pair<int, int>{2, SelToEnd}));
  EXPECT_EQ(Cols(2), (std::pair<int, int>{1, 3}));
  // The next two checks index the list, so the test must stop here if it is too short.
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(said[0], "StartSelect     2,    1,    2,    1, false");
  EXPECT_EQ(said[1], "UpdateSelect     3,    1, true");
  Cmd([&] { ed.CursorLeft(); });
  EXPECT_EQ(Cols(1), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(said.back().substr(0, 11), "SetSelect  ");
}

TEST_F(EdSelect, ModesShapeTheLineColumns) {
  Load({"1", "2", "3", "4", "5", "6", "7", "8", "9"});
  ed.SetSelectMode(stColumn);
  EXPECT_FALSE(ed.Selected(5, 2, 5, 9));
  // In column mode both corners in column 5 enclose no columns, so the selection is empty although
  // it spans eight lines.
  ed.SetSelect(5, 2, 5, 9);
  ed.UpdateView();
  EXPECT_EQ(Cols(4).first, Cols(4).second);
  ed.SetSelect(9, 9, 5, 2);
  ed.UpdateView();
  EXPECT_EQ(Cols(1), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(Cols(2), (std::pair<int, int>{5, 9}));
  EXPECT_EQ(Cols(9), (std::pair<int, int>{5, 9}));
  // Changing the mode alone reshapes the existing selection, without another SetSelect.
  ed.SetSelectMode(stLine);
  EXPECT_EQ(Cols(5), (std::pair<int, int>{1, SelToEnd}));
}

TEST_F(EdSelect, WordLineBlockAll) {
  Load({"x", "", "mov r1, abc", "", "a", "b"});
  Caret(11, 3);
  ed.SelectWord();
  EXPECT_EQ(ed.FView, (TUndoViewRec{1, 3, 1, 3, 1, 11, 9, 3, 12, 3}));
  Caret(4, 3);
  // An empty selection at column 4 is set first, so the unchanged SelX2 proves that SelectWord did
  // nothing.
  ed.SetSelect(4, 3, 4, 3);
  ed.SelectWord();  // on a space: nothing
  EXPECT_EQ(ed.FView.SelX2, 4);
  ed.SelectBlock();
  EXPECT_EQ((std::vector<int>{ed.FView.SelX1, ed.FView.SelY1, ed.FView.SelX2, ed.FView.SelY2}),
            (std::vector<int>{1, 3, SelToEnd, 3}));
  Caret(1, 6);
  ed.SelectBlock();
  EXPECT_EQ(ed.FView.SelY1, 5);
  ed.SelectLine();
  EXPECT_EQ((std::vector<int>{ed.FView.SelX1, ed.FView.SelY1, ed.FView.SelX2, ed.FView.SelY2}),
            (std::vector<int>{1, 6, SelToEnd, 6}));
  ed.SelectAll();
  EXPECT_EQ(ed.FView.SelY2, 6);
}

class EdFind : public EdSelect {
 protected:
  // Sets just the text and the scope; the other options stay as the test set them before the call.
  void Find(const std::string& s, TFindScope scope = TFindScope::FromStart) {
    ed.FindStg = s;
    ed.FindOptions().FindScope = scope;
    ed.FindFirst();
  }
  std::vector<int> Sel() const { return {ed.FView.SelX1, ed.FView.SelY1, ed.FView.SelX2, ed.FView.SelY2}; }
};

TEST_F(EdFind, MatchRules) {
  struct Case {
    V text;
    std::string find;
    TFindCase fcase;
    bool whole;
    TFindLine inLine;
    int line, col;  // 0: not found
  } cases[] = {
      {{"say Hello"}, "HELLO", TFindCase::NoMatchCase, false, TFindLine::AnyWhere, 1, 5},
      {{"say Hello"}, "HELLO", TFindCase::MatchCase, false, TFindLine::AnyWhere, 0, 0},
      {{"ab_x ab1 ab"}, "ab", TFindCase::NoMatchCase, true, TFindLine::AnyWhere, 1, 10},
      {{"xab"}, "ab", TFindCase::NoMatchCase, true, TFindLine::AnyWhere, 1, 2},  // the character before counts not
      {{" ab", "ab"}, "ab", TFindCase::NoMatchCase, false, TFindLine::AtStart, 2, 1},
  };
  for (const Case& c : cases) {
    Load(c.text);
    ed.FindOptions().FindCase = c.fcase;
    ed.FindOptions().WholeWordsOnly = c.whole;
    ed.FindOptions().FindInLine = c.inLine;
    Find(c.find);
    if (c.line) {
      EXPECT_EQ(Sel(), (std::vector<int>{c.col, c.line, c.col + int(c.find.size()), c.line})) << c.text[0];
      EXPECT_EQ(ed.FCurr, c.line);
      EXPECT_EQ(Col(), c.col);
    } else {
      // A failed search leaves an empty selection at (1, 1).
      EXPECT_EQ(Sel(), (std::vector<int>{1, 1, 1, 1})) << c.text[0];
    }
  }
}

TEST_F(EdFind, ReachingTheEndAsksForTheNextDocument) {
  Load({"one", "two", "one"});
  std::vector<TFindNextReason> next, prev;
  ed.OnFindNextDoc = [&](TKyvEditor*, TFindNextReason r) { next.push_back(r); };
  ed.OnFindPrevDoc = [&](TKyvEditor*, TFindNextReason r) { prev.push_back(r); };
  Caret(1, 2);
  Find("one", TFindScope::FromCursor);
  EXPECT_EQ(ed.FCurr, 3);
  ed.FindNext();
  EXPECT_EQ(next, std::vector<TFindNextReason>{TFindNextReason::fnrFind});
  EXPECT_EQ(Sel(), (std::vector<int>{1, 1, 1, 1}));
  ed.FindOptions().FindDirection = TFindDirection::FindReverse;
  Caret(1, 3);
  Find("two", TFindScope::FromCursor);  // from column 1 on to the previous line's end
  EXPECT_EQ(ed.FCurr, 2);
  EXPECT_EQ(Col(), 1);
  ed.FindNext();
  EXPECT_EQ(prev.size(), 1u);
}

TEST_F(EdFind, ReplaceAllReportsEachLine) {
  Load({"aaaa x", "none", "a-a"});
  std::vector<std::pair<int, int>> counts;
  // With this handler set, ReplFirst replaces every match and reports the count for each line,
  // also zero for a line without one.
  ed.OnFindProcess = [&](TKyvEditor*, int L, int n, bool&) { counts.push_back({L, n}); };
  ed.FindStg = "a";
  ed.ReplaceStg = "bb";
  ed.FindOptions().FindScope = TFindScope::FromStart;
  // The group lets the single Undo below restore both changed lines.
  ed.BeginUndoGroup();
  ed.ReplFirst();
  ed.EndUndoGroup();
  EXPECT_EQ(Texts(), (V{"bbbbbbbb x", "none", "bb-bb"}));
  EXPECT_EQ(counts, (std::vector<std::pair<int, int>>{{1, 4}, {2, 0}, {3, 2}}));
  Cmd([&] { ed.Undo(); });
  EXPECT_EQ(Texts(), (V{"aaaa x", "none", "a-a"}));
}

TEST_F(EdFind, ReplaceAllWithAnEmptySearchEnds) {
  Load({"ab", "c"});
  ed.OnFindProcess = [](TKyvEditor*, int, int, bool&) {};
  // An empty search text matches before each character and at the line's end, so "ab" takes three
  // dashes. The search must step forward after each of these matches or it would never finish.
  ed.FindStg = "";
  ed.ReplaceStg = "-";
  ed.ReplFirst();
  EXPECT_EQ(Texts(), (V{"-a-b-", "-c-"}));  // it ends
}

TEST_F(EdFind, ReplNextGoesOnBehindTheReplacement) {
  Load({"ab ab"});
  ed.FindStg = "ab";
  ed.ReplaceStg = "abab";
  ed.FindOptions().FindScope = TFindScope::FromStart;
  ed.ReplFirst();
  EXPECT_EQ(ed.GetLineText(1), "abab ab");
  // The replacement contains the search text, so the search must resume behind its four
  // characters; otherwise it would change "abab" again instead of the second word.
  ed.ReplNext();
  EXPECT_EQ(ed.GetLineText(1), "abab abab");
}

TEST_F(EdFind, ReplaceLeavesAReadOnlyDocumentAsItWas) {
  struct Way {
    const char* name;
    void (*run)(TKyvEditor&);
  } ways[] = {
      {"Replace", [](TKyvEditor& e) { e.Replace("zz"); }},
      {"ReplFirst", [](TKyvEditor& e) { e.ReplFirst(); }},
      {"ReplNext", [](TKyvEditor& e) { e.ReplNext(); }},
      {"replace all", [](TKyvEditor& e) {
         // The handler selects replacing all and is removed afterwards, so that ReplFirst replaces
         // a single match again in later rounds.
         e.OnFindProcess = [](TKyvEditor*, int, int, bool&) {};
         e.ReplFirst();
         e.OnFindProcess = nullptr;
       }},
  };
  for (bool option : {true, false}) {
    for (const Way& w : ways) {
      SCOPED_TRACE(std::string(w.name) + (option ? " (option)" : " (document)"));
      Load({"ab ab", "x ab"});
      ed.FindStg = "ab";
      ed.ReplaceStg = "cd";
      ed.FindOptions().FindScope = TFindScope::FromStart;
      ed.FindFirst();  // the match that Replace and ReplNext take
      TEditOptions o = ed.Options();
      if (option) o.Include(eoReadOnly);
      ed.SetEditOptions(o);
      // Exactly one of the two locks is on in each round, so each must refuse by itself.
      ed.FReadOnly = !option;
      // Cleared so that a change flag seen after the command can only come from the command.
      ed.FDocChanged = false;
      Cmd([&] { w.run(ed); });
      EXPECT_EQ(Texts(), (V{"ab ab", "x ab"}));
      EXPECT_FALSE(ed.FDocChanged);
      EXPECT_EQ(ed.UndopTop, nullptr);
      o.Exclude(eoReadOnly);
      ed.SetEditOptions(o);
      ed.FReadOnly = false;
    }
  }
}

TEST_F(EdFind, SelectionScopeAndSuccessEvent) {
  Load({"x1", "x2", "x3", "x4"});
  std::vector<int> found;
  ed.OnFindSuccess = [&](TKyvEditor*, int L, int, bool& done) {
    found.push_back(L);
    done = false;  // go on
  };
  ed.SetSelect(1, 2, 1, 3);
  Find("x", TFindScope::Selection);
  EXPECT_EQ(found, (std::vector<int>{2, 3}));
  EXPECT_EQ(ed.EndLine, 3);
}

TEST_F(EdFind, RequestsGoToTheHost) {
  int asked = 0;
  ed.FindStart();  // without a handler: nothing
  ed.OnFindRequest = [&](TKyvEditor*) { ++asked; };
  ed.OnFindNextDownRequest = [&](TKyvEditor*) { asked += 10; };
  ed.FindStart();
  ed.FindNextDown();
  // The weights 1 and 10 tell the handlers apart: 11 means that each ran once.
  EXPECT_EQ(asked, 11);
}

}  // namespace
