/*
 * Checks the editor's line store and the string helpers beside it. Lines are numbered from 1 to
 * FnLines, and calls given a line outside that range answer 0 or an empty string or do nothing.
 * The tests use the change flag and the pending undo records to tell document edits from
 * annotations such as error messages. The helpers for splitting, ordering corners, overlaying text
 * and finding line ends are tested without an editor.
 */
#include <string>

#include "EditorFixture.h"

namespace {

using namespace ctl;
using edtest::EditorTest;

using EdLines = EditorTest;

TEST_F(EdLines, NewControlHoldsOneEmptyLine) {
  EXPECT_EQ(ed.FnLines, 1);
  EXPECT_EQ(ed.GetLineText(1), "");
  EXPECT_FALSE(ed.IsValidLine(0));
  EXPECT_FALSE(ed.IsValidLine(2));
  EXPECT_EQ(ed.FCurr, 1);
  EXPECT_EQ(ed.FView.Column, 1);
  // Slots are set aside ahead of use; FnLines, not the size of the store, says how many lines
  // exist.
  EXPECT_EQ(ed.FLines.size(), 100u);
  EXPECT_EQ(ed.UndopAll, nullptr);
  EXPECT_TRUE(ed.Undo_pChanges.empty());
}

// Both calls return the new line's number, or 0 when refused. With two lines, "before" takes 1 to
// 3, where 3 appends, and "after" takes 1 to 2.
TEST_F(EdLines, CreatingLinesAtTheEdges) {
  ed.SetLineText(1, "a");
  EXPECT_EQ(ed.CreateNewLineBefore(2), 2);  // append
  EXPECT_EQ(ed.FnLines, 2);
  EXPECT_EQ(ed.CreateNewLineBefore(4), 0);
  EXPECT_EQ(ed.CreateNewLineAfter(0), 0);
  EXPECT_EQ(ed.CreateNewLineAfter(3), 0);
  EXPECT_EQ(ed.FnLines, 2);
  EXPECT_EQ(ed.CreateNewLineBefore(1), 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"", "a", ""}));
  EXPECT_EQ(ed.CreateNewLineAfter(2), 3);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"", "a", "", ""}));
}

TEST_F(EdLines, EmptyDocumentGetsLineOneAndAFreshHistory) {
  // The unary plus turns both lambdas into plain function pointers, giving the list a single
  // element type.
  for (auto create : {+[](TKyvEditor& e) { return e.CreateNewLineAfter(0); },
                      +[](TKyvEditor& e) { return e.CreateNewLineBefore(5); }}) {
    // A finished command is needed first, so that there is a history for the creation to discard.
    Cmd([&] { ed.SetLineText(1, "x"); });
    ASSERT_NE(ed.UndopAll, nullptr);
    ed.FreeLine(1);
    ed.FnLines = 0;  // as an unload leaves it
    ed.UndoEnabled = false;
    EXPECT_EQ(create(ed), 1);
    EXPECT_EQ(ed.FnLines, 1);
    EXPECT_EQ(ed.UndopAll, nullptr);
    EXPECT_TRUE(ed.UndoEnabled);
  }
}

TEST_F(EdLines, DeletingTheOnlyLineEmptiesIt) {
  ed.SetLineText(1, "text");
  ed.Undo_pChanges.clear();
  ed.DelLine(1);
  EXPECT_EQ(ed.FnLines, 1);
  EXPECT_EQ(ed.GetLineText(1), "");
  ed.Undo_pChanges.clear();
  ed.FDocChanged = false;
  // The line is already empty, so this deletion changes nothing and must leave neither an undo
  // record nor a change mark.
  ed.DelLine(1);
  EXPECT_TRUE(ed.Undo_pChanges.empty());
  EXPECT_FALSE(ed.FDocChanged);
}

TEST_F(EdLines, SetLineTextTrimsAndStamps) {
  ed.TimeDate = 0x12345678;
  ed.FSession = 7;
  ed.FAuthor = "kim";
  ed.FDocChanged = ed.EditChangedF = false;
  // Trailing blanks and control characters are cut, here two spaces, a tab and byte 1.
  ed.SetLineText(1, "ab  \t\x01");
  const TLine& r = ed.Line(1);
  EXPECT_EQ(r.Text, "ab");
  EXPECT_EQ(r.Stamp, 0x12345678);
  EXPECT_EQ(r.Session, 7);
  EXPECT_EQ(r.Author, "kim");
  EXPECT_TRUE(r.Changed);
  EXPECT_TRUE(ed.FDocChanged);
  EXPECT_TRUE(ed.EditChangedF);
  EXPECT_EQ(ed.FStamp, 0x12345678u);
}

// Above 3000 lines the store moves records as one block; both ways must keep
// every field of every line.
TEST_F(EdLines, InsertingKeepsEveryLineAroundTheBlockMoveThreshold) {
  // One size stays at the threshold and the other passes it, so both ways of moving records are
  // run.
  for (int n : {3000, 3001}) {
    while (ed.FnLines > 1) ed.DelLine(ed.FnLines);
    ed.SetLineText(1, "0");
    for (int i = 1; i < n; ++i) ed.AddLine(std::to_string(i), true);
    for (int L = 1; L <= n; ++L) {
      // The remainder keeps the mark within its 8 bits.
      ed.Line(L).Mark = static_cast<uint8_t>(L % 200);
      ed.Line(L).UserMsg = "u" + std::to_string(L);
      ed.SetLineUser(L, &ed.Line(L));
    }
    ASSERT_EQ(ed.CreateNewLineBefore(10), 10);
    ASSERT_EQ(ed.FnLines, n + 1);
    for (int L = 1; L <= n + 1; ++L) {
      if (L == 10) continue;
      int old = L < 10 ? L : L - 1;
      ASSERT_EQ(ed.GetLineText(L), std::to_string(old - 1)) << n << " line " << L;
      ASSERT_EQ(ed.Line(L).Mark, old % 200);
      ASSERT_EQ(ed.Line(L).UserMsg, "u" + std::to_string(old));
    }
    ed.DelLine(10);
    EXPECT_EQ(ed.GetLineText(10), "9");
    EXPECT_EQ(ed.GetLineText(n), std::to_string(n - 1));
    EXPECT_FALSE(ed.IsValidLine(n + 1));
  }
}

// At either end the plain walkers return 0, while the Scr forms stay on the line they were given.
TEST_F(EdLines, VisibleLineWalkers) {
  Shown();
  Load({"a", "b", "c"});
  EXPECT_EQ(ed.GetVLine(1), ed.FDataV);
  EXPECT_EQ(ed.GetVLine(3), 3);
  EXPECT_EQ(ed.GetVLine(4), 0);
  EXPECT_EQ(ed.GetNextVLine(3), 0);
  EXPECT_EQ(ed.GetNextVLineScr(3), 3);
  EXPECT_EQ(ed.GetPrevVLineScr(1), 1);
  EXPECT_EQ(ed.GetPrevVLine(2), 1);
  EXPECT_EQ(ed.GetNextLine(3), 0);
  EXPECT_EQ(ed.GetPrevLine(1), 0);
  EXPECT_EQ(ed.GetNextVLine(9), 0);
}

TEST_F(EdLines, MessagesAreCutAndNotRecorded) {
  ed.Undo_pChanges.clear();
  ed.FDocChanged = false;
  ed.SetErrorStr(1, std::string(300, 'e'));
  ed.SetErrorIgnoreStr(1, std::string(256, 'i'));
  EXPECT_EQ(ed.GetErrorStr(1).size(), 255u);
  EXPECT_EQ(ed.GetErrorIgnoreStr(1).size(), 255u);
  ed.Line(1).UserMsg = "u";
  ed.SetLineUser(1, &ed);
  // Clears the user text but keeps the attached object, which goes with ClearUser.
  ed.ClearUserStr(1);
  EXPECT_EQ(ed.GetLineUser(1), &ed);
  ed.ClearUser();
  EXPECT_EQ(ed.GetLineUser(1), nullptr);
  ed.ClearErrors();
  EXPECT_EQ(ed.GetErrorStr(1), "");
  EXPECT_TRUE(ed.Undo_pChanges.empty());
  EXPECT_FALSE(ed.FDocChanged);
  EXPECT_EQ(ed.GetErrorStr(5), "");  // invalid lines do nothing
  ed.SetErrorStr(5, "x");
}

TEST_F(EdLines, SetNestLevelClearsExpandedFlags) {
  Shown();
  Load({"a", "b"});
  ed.Line(2).Flags |= lfExpanded;
  ed.SetNestLevel(0);
  EXPECT_EQ(ed.Line(1).Flags & lfExpanded, 0);
  EXPECT_EQ(ed.Line(2).Flags & lfExpanded, 0);
}

TEST_F(EdLines, SharedTabWidth) {
  EXPECT_EQ(ed.TabWidth(), 8);
  int shared = 4;
  // Once a shared width is attached it wins over the editor's own, and SetTabWidth writes to both.
  ed.FpTabWidth = &shared;
  EXPECT_EQ(ed.TabWidth(), 4);
  ed.SetTabWidth(3);
  EXPECT_EQ(shared, 3);
  EXPECT_EQ(ed.FTabWidth, 3);
}

TEST(EditorStrings, SplitFields) {
  std::vector<std::string> f;
  // The last argument is the highest field index, so 2 yields three fields: a fourth word is
  // dropped and absent ones become empty. The vector is refilled, not appended to.
  SplitFields("  a\tbb  c d", f, 2);
  EXPECT_EQ(f, (std::vector<std::string>{"a", "bb", "c"}));
  SplitFields("x", f, 2);
  EXPECT_EQ(f, (std::vector<std::string>{"x", "", ""}));
}

TEST(EditorStrings, OrderCorners) {
  struct Case {
    TSelectType m;
    // Standard mode swaps whole corners, by row and then by column on the same row. Column mode
    // orders each axis separately, so (5,1)-(2,3) becomes (2,1)-(5,3). Line mode orders the rows
    // and leaves the columns alone.
    int x1, y1, x2, y2, ex1, ey1, ex2, ey2;
  } cases[] = {
      {stStandard, 5, 3, 2, 1, 2, 1, 5, 3}, {stStandard, 5, 1, 2, 3, 5, 1, 2, 3}, {stStandard, 5, 2, 2, 2, 2, 2, 5, 2},
      {stColumn, 5, 1, 2, 3, 2, 1, 5, 3},   {stLine, 5, 3, 7, 1, 5, 1, 7, 3},
  };
  for (const Case& c : cases) {
    int x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    OrderCorners(c.m, x1, y1, x2, y2);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{c.ex1, c.ey1, c.ex2, c.ey2}));
  }
}

TEST(EditorStrings, PutStringPadsInsertsAndOverwrites) {
  struct Case {
    std::string dest;
    int col;
    bool ins;
    std::string out;
  } cases[] = {
      {"abc", 10, true, "abc      Xy "}, {"abc", 2, true, "aXybc"}, {"abc", 2, false, "aXy"},
      {"abcd", 2, false, "aXyd"},       {"", 1, false, "Xy"},
  };
  for (const Case& c : cases) {
    std::string d = c.dest;
    PutString("Xy", d, c.col, c.ins);
    EXPECT_EQ(d, c.out) << c.dest << " " << c.col;
  }
  EXPECT_EQ(RepeatChar('-', 3), "---");
  EXPECT_EQ(RepeatChar('-', -1), "");
  EXPECT_EQ(IntToAnsi(-42), "-42");
}

TEST(EditorStrings, NextTextLineTakesEachLineEnd) {
  std::string buf = "a\r\nb\rc\nd";
  // Positions count from 1, and the call moves pos past the line end. Here it goes 1, 4, 6, 8,
  // with CRLF taken as a single end.
  size_t pos = 1;
  std::vector<std::pair<std::string, bool>> got;
  while (pos <= buf.size()) {
    std::string line;
    bool ended;
    NextTextLine(buf, pos, line, ended);
    got.push_back({line, ended});
  }
  EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{{"a", true}, {"b", true}, {"c", true}, {"d", false}}));
}

}  // namespace
