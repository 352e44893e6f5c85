/*
 * Drives an editor with presses, moves, double clicks and wheel turns, and checks the selection,
 * caret, marks and scroll position that result. The fixture loads thirty numbered lines, and its
 * helpers turn a line and a column into pixels, so a test can aim at the marker cell, the line
 * numbers, an optional field or the text. Button events go through the host, while wheel turns go
 * straight to the editor. A drag is a press, then moves with ssLeft set, then a release.
 */
#include "EditorFixture.h"

namespace {

using namespace ctl;
using namespace k41;
using edtest::EditorTest;

// Margin: the marker cell at x 0..13, the line numbers at 14..64, the text
// from x 67; rows are 22 pixels.
class EdMouse : public EditorTest {
 protected:
  void SetUp() override {
    Shown();
    std::vector<std::string> v;
    // Tests rely on the columns of these lines: in "word2 x.y z" the word takes 1 to 5, x is at 7,
    // y at 9 and z at 11.
    for (int i = 1; i <= 30; ++i) v.push_back("word" + std::to_string(i) + " x.y z");
    v[4] = "";  // blank lines around lines 6 and 7 make a block
    v[7] = "";
    Load(v);
  }
  static int RowY(int L) { return (L - 1) * 22 + 5; }
  // Aims two pixels into a character eight pixels wide: column 3 gives 67 + 16 + 2 = 85.
  static int TextX(int col) { return 67 + (col - 1) * 8 + 2; }
  std::vector<int> Sel() const { return {ed.FView.SelX1, ed.FView.SelY1, ed.FView.SelX2, ed.FView.SelY2}; }
  void Click(int x, int y, TShiftState s = 0) {
    host.Press(x, y, TMouseButton::mbLeft, s);
    host.Release(x, y, TMouseButton::mbLeft, s);
  }
  // The editor gets a complete plain click before the double click, so a test sees the effects of
  // both.
  void DoubleClick(int x, int y) {
    Click(x, y);
    host.DoubleClick(x, y);
    host.Release(x, y);
  }
};

TEST_F(EdMouse, MarkerCellTogglesTheGeneralMarker) {
  host.Press(3, RowY(12));
  host.Move(TextX(5), RowY(14), ssLeft);
  host.Release(TextX(5), RowY(14));
  EXPECT_EQ(ed.Line(12).Mark, 255);
  EXPECT_EQ(ed.FCurr, 12);
  EXPECT_EQ(ed.FView.SelX1, ed.FView.SelX2);  // the press ended there: no drag
  EXPECT_EQ(ed.FView.SelY1, ed.FView.SelY2);
  Click(3, RowY(12));
  EXPECT_EQ(ed.Line(12).Mark, 0);
}

TEST_F(EdMouse, DragInTheLineNumbersSelectsLines) {
  host.Press(30, RowY(5));
  host.Move(30, RowY(7), ssLeft);
  host.Move(30, RowY(9), ssLeft);
  host.Release(30, RowY(9));
  EXPECT_EQ(Sel(), (std::vector<int>{1, 5, 1, 9}));
  EXPECT_EQ(ed.Line(8).eSel, SelToEnd);
  EXPECT_EQ(ed.Line(9).eSel, 1);
  Click(30, RowY(11), ssShift);
  EXPECT_EQ(Sel(), (std::vector<int>{1, 5, 1, 11}));
  Click(30, RowY(2));
  EXPECT_EQ(Sel(), (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(EdMouse, DragInTheText) {
  host.Press(TextX(3), RowY(2));
  EXPECT_EQ(Col(), 3);
  EXPECT_EQ(ed.FCurr, 2);
  host.Move(TextX(6), RowY(3), ssLeft);
  host.Release(TextX(6), RowY(3));
  EXPECT_EQ(Sel(), (std::vector<int>{3, 2, 6, 3}));
  host.Move(TextX(9), RowY(4));  // no button: no drag
  EXPECT_EQ(Sel(), (std::vector<int>{3, 2, 6, 3}));
}

TEST_F(EdMouse, ErrorCellTogglesAWarningOnly) {
  ed.SetVisibleFields({vfMarkers, vfLine, vfError, vfChars});
  ASSERT_GT(ed.rhsError, 0);
  // Read after the fields are set, since showing another field changes the layout of the margin.
  int x = ed.lhsError + 2;
  ed.SetErrorStr(3, "Warning: unused");
  ed.SetErrorStr(4, "Error: bad");
  // The first click copies the warning to the ignore string and the second empties it again; the
  // same click on an error leaves its ignore string empty.
  Click(x, RowY(3));
  EXPECT_EQ(ed.GetErrorIgnoreStr(3), "Warning: unused");
  Click(x, RowY(3));
  EXPECT_EQ(ed.GetErrorIgnoreStr(3), "");
  Click(x, RowY(4));
  EXPECT_EQ(ed.GetErrorIgnoreStr(4), "");
}

TEST_F(EdMouse, RepeatedDoubleClicksWidenTheSelection) {
  int x = TextX(2), y = RowY(7);
  // The position never changes, so what a double click selects depends on the one before it, even
  // though a plain click comes in between.
  std::vector<std::vector<int>> seen;
  for (int i = 0; i < 5; ++i) {
    DoubleClick(x, y);
    seen.push_back(Sel());
  }
  // End columns are exclusive: word7 fills columns 1 to 5 and ends at 6. The fifth double click
  // starts over with the word.
  EXPECT_EQ(seen[0], (std::vector<int>{1, 7, 6, 7}));          // word7
  EXPECT_EQ(seen[1], (std::vector<int>{1, 7, SelToEnd, 7}));    // the line
  EXPECT_EQ(seen[2], (std::vector<int>{1, 6, SelToEnd, 7}));    // the block
  EXPECT_EQ(seen[3], (std::vector<int>{1, 1, SelToEnd, 30}));   // everything
  EXPECT_EQ(seen[4], seen[0]);
}

TEST_F(EdMouse, UserFieldsReportToTheHost) {
  ed.SetVisibleFields({vfMarkers, vfLine, vfUser, vfUser2, vfChars});
  std::vector<std::pair<int, TUserEvent>> user, user2;
  ed.OnUserEvent = [&](TKyvEditor*, int L, TShiftState, TUserEvent e) { user.push_back({L, e}); };
  ed.OnUser2Event = [&](TKyvEditor*, int L, TShiftState, TUserEvent e) { user2.push_back({L, e}); };
  Click(ed.lhsUser + 1, RowY(4));
  DoubleClick(ed.lhsUser2 + 1, RowY(6));
  // The second press of a double click arrives as ueDblClk and not as another ueMouseDown, and
  // releases report nothing.
  EXPECT_EQ(user, (std::vector<std::pair<int, TUserEvent>>{{4, TUserEvent::ueMouseDown}}));
  EXPECT_EQ(user2, (std::vector<std::pair<int, TUserEvent>>{{6, TUserEvent::ueMouseDown},
                                                           {6, TUserEvent::ueDblClk}}));
}

TEST_F(EdMouse, WheelScrollsByWholeNotches) {
  Caret(1, 30);
  Shown();
  int top = ed.FPage;
  // Leaves room above the page, so that the top of the text can't cut the scroll short.
  ASSERT_GT(top, 10);
  // A notch is 120: the first half scrolls nothing but is remembered, and the second half
  // completes it and scrolls three lines.
  ed.HostMouseWheel(0, 60, TPoint{TextX(1), RowY(1)});
  EXPECT_EQ(ed.FPage, top);
  ed.HostMouseWheel(0, 60, TPoint{TextX(1), RowY(1)});
  EXPECT_EQ(ed.FPage, top - 3);
  ed.HostMouseWheel(0, -120, TPoint{TextX(1), RowY(1)});
  EXPECT_EQ(ed.FPage, top);
}

TEST_F(EdMouse, WheelOverTheMarkersJumps) {
  ed.Line(3).Mark = 1;
  ed.Line(25).Mark = 2;
  Caret(1, 10);
  ed.HostMouseWheel(0, -120, TPoint{3, RowY(1)});
  EXPECT_EQ(ed.FCurr, 25);
  ed.HostMouseWheel(0, 240, TPoint{3, RowY(1)});
  EXPECT_EQ(ed.FCurr, 3);
}

// The zoom flag may be shared with other editors and set through any of them:
// the wheel and a press treat it as the editor's own.
TEST_F(EdMouse, SharedZoomTriplesTheWheelAndEndsAtAPress) {
  bool shared = false;
  TKyvEditor other;
  other.pZoomedModeF = &shared;
  // Goes back to the last line before it measures, so that the steps of different calls can be
  // compared.
  auto wheelStep = [&] {
    Caret(1, 30);
    Shown();
    const int top = ed.FPage;
    ed.HostMouseWheel(0, 120, TPoint{TextX(1), RowY(1)});
    return top - ed.FPage;
  };
  ed.ZoomOn();
  const int ownStep = wheelStep();
  ed.ZoomOff();
  const int normalStep = wheelStep();
  // If both steps were equal, the comparison under the shared flag would pass without any zoom.
  ASSERT_GT(ownStep, normalStep);
  ed.pZoomedModeF = &shared;
  other.ZoomOn();
  ASSERT_TRUE(ed.bZoomed());
  EXPECT_EQ(wheelStep(), ownStep);
  // The press clears the flag through the pointer, which ends the zoom of the other editor too.
  Click(TextX(1), RowY(2));
  EXPECT_FALSE(shared);
  EXPECT_FALSE(ed.bZoomed());
  EXPECT_FALSE(other.bZoomed());
}

TEST_F(EdMouse, WordUnderThePointer) {
  host.Move(TextX(1), RowY(2));
  EXPECT_EQ(ed.MouseStr, "word2");
  EXPECT_EQ(ed.MouseLine, 2);
  EXPECT_EQ(ed.MouseStrLine, "word2 x.y z");
  // 67 + 4 * 8 = 99 is the left edge of column 5, the last character of word2.
  EXPECT_EQ(ed.OverlayX, 67 + 4 * 8);
  host.Move(TextX(9), RowY(2));  // y follows a dot
  EXPECT_EQ(ed.MouseStr, "");
  host.Move(TextX(7), RowY(2));
  EXPECT_EQ(ed.MouseStr, "x");
  std::string whole;
  int start;
  // Here the result runs on over the dot and the space to the end of the line, and start is 6, one
  // less than the column of x.
  ed.GetWordAt(2, 7, whole, true, start);
  EXPECT_EQ(whole, "x.y z");
  EXPECT_EQ(start, 6);
}

}  // namespace
