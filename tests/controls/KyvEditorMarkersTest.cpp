/*
 * Moves a caret around six short lines by markers, errors, user messages, sessions, time stamps
 * and authors. Most tests write the line fields directly, place the caret, run a command by name
 * or by method, and read the line it lands on. A search that finds nothing leaves the caret in
 * place, and the Ctrl forms then hand over to the next or previous document through an event.
 */
#include "EditorFixture.h"

namespace {

using namespace ctl;
using namespace k41;
using edtest::EditorTest;

class EdMarkers : public EditorTest {
 protected:
  void SetUp() override {
    Shown();
    Load({"1", "2", "3", "4", "5", "6"});
  }
  std::vector<int> Marks() const {
    std::vector<int> r;
    for (int L = 1; L <= ed.FnLines; ++L) r.push_back(ed.Line(L).Mark);
    return r;
  }
  void Run(const char* action) {
    // An action name that is not found makes RunAction return false, so a typing mistake in a test
    // fails here.
    Cmd([&] { EXPECT_TRUE(ed.RunAction(action)) << action; });
  }
};

TEST_F(EdMarkers, NumberedMarkersAreUniqueAndToggle) {
  Caret(1, 2);
  Run("SetMarker3");
  Caret(1, 4);
  Run("setmarker3");
  EXPECT_EQ(Marks(), (std::vector<int>{0, 0, 0, 3, 0, 0}));
  Run("SetMarker3");
  EXPECT_EQ(Marks(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  Run("SetMarker0");
  // Marker 0 is stored as 16 because a Mark of 0 means that the line has none.
  EXPECT_EQ(ed.Line(4).Mark, 16);
  ed.EraseMarker();
  EXPECT_EQ(ed.Line(4).Mark, 0);
}

TEST_F(EdMarkers, GeneralMarker) {
  Caret(1, 2);
  Run("SetMarker5");
  // On a line with a numbered marker the first call just clears it; the second sets 255, which
  // several lines may carry at once.
  Run("SetGeneralMarker");
  EXPECT_EQ(ed.Line(2).Mark, 0);
  Run("SetGeneralMarker");
  EXPECT_EQ(ed.Line(2).Mark, 255);
  Caret(1, 5);
  Run("SetGeneralMarker");
  EXPECT_EQ(Marks(), (std::vector<int>{0, 255, 0, 0, 255, 0}));
}

TEST_F(EdMarkers, GotoMarkerAndSourceMarker) {
  ed.Line(5).Mark = 16;
  // Source markers are stored as the number plus one, and GotoMarker falls back on them when no
  // line has the set marker.
  ed.Line(3).SMark = 8;  // a source marker 7 in the text
  Caret(4, 1);
  Run("GotoMarker0");
  EXPECT_EQ(ed.FCurr, 5);
  EXPECT_EQ(Col(), 1);
  Run("GotoMarker7");
  EXPECT_EQ(ed.FCurr, 3);
  Run("GotoMarker9");  // none: the caret stays
  EXPECT_EQ(ed.FCurr, 3);
}

TEST_F(EdMarkers, ErrorNavigationSkipsIgnoredErrors) {
  ed.SetErrorStr(1, "E first");
  ed.SetErrorStr(3, "E ignored");
  ed.SetErrorIgnoreStr(3, "E ignored");
  ed.SetErrorStr(5, "E real");
  ed.SetErrorStr(6, "W last");
  Caret(1, 1);
  Run("MoveDownToError");
  EXPECT_EQ(ed.FCurr, 5);
  Run("MoveUpToError");
  EXPECT_EQ(ed.FCurr, 1);
  ed.MoveDownToNextErrorFromStart(true);
  EXPECT_EQ(ed.FCurr, 1);
  ed.MoveUpToNextErrorFromEnd(true);
  EXPECT_EQ(ed.FCurr, 6);
}

TEST_F(EdMarkers, CtrlFormsContinueInTheNextDocument) {
  std::vector<TFindNextReason> next, prev;
  ed.OnFindNextDoc = [&](TKyvEditor*, TFindNextReason r) { next.push_back(r); };
  ed.OnFindPrevDoc = [&](TKyvEditor*, TFindNextReason r) { prev.push_back(r); };
  ed.Line(2).Mark = 1;
  Caret(1, 3);
  ed.SetSelect(1, 3, 2, 4);
  Run("MoveDownToMark");
  EXPECT_TRUE(next.empty());
  EXPECT_EQ(ed.FCurr, 3);
  // Selected afresh, so that the collapse to (1,1) checked below comes from the Ctrl form.
  ed.SetSelect(1, 3, 2, 4);
  Run("MoveDownToMarkCtrl");
  EXPECT_EQ(next, std::vector<TFindNextReason>{TFindNextReason::fnrMarker});
  EXPECT_EQ((std::vector<int>{ed.FView.SelX1, ed.FView.SelY1, ed.FView.SelX2, ed.FView.SelY2}),
            (std::vector<int>{1, 1, 1, 1}));
  Run("MoveUpToMarkCtrl");
  EXPECT_EQ(ed.FCurr, 2);
  EXPECT_TRUE(prev.empty());
  ed.Line(4).UserMsg2 = "x";
  Run("MoveDownToUserMsg");
  EXPECT_EQ(ed.FCurr, 4);
  ed.Line(6).UserFlags = 1;
  ed.MoveDownToNextUser2();
  EXPECT_EQ(ed.FCurr, 6);
  ed.MoveDownToNextUser2Ctrl();
  EXPECT_EQ(next.back(), TFindNextReason::fnrUser2);
}

TEST_F(EdMarkers, ShiftExtendsTheSelection) {
  ed.Line(5).Mark = 2;
  Caret(3, 2);
  Cmd([&] { ed.MoveDownToNextMarker(); }, ssShift);
  // The starting caret becomes the anchor and the column is kept, giving (3,2) to (3,5).
  EXPECT_EQ((std::vector<int>{ed.FView.SelX1, ed.FView.SelY1, ed.FView.SelX2, ed.FView.SelY2}),
            (std::vector<int>{3, 2, 3, 5}));
}

TEST_F(EdMarkers, Sessions) {
  int sessions[] = {1, 2, 2, 5, 7, 2};
  for (int L = 1; L <= 6; ++L) ed.Line(L).Session = sessions[L - 1];
  Caret(1, 2);
  Cmd([&] { ed.MoveDownToNextSession(); });
  EXPECT_EQ(ed.FCurr, 4);
  Caret(1, 2);
  Cmd([&] { ed.MoveUpToNextSession(); });
  EXPECT_EQ(ed.FCurr, 1);
  Caret(1, 2);
  Cmd([&] { ed.MoveDownToSameSession(); });
  EXPECT_EQ(ed.FCurr, 3);
  Cmd([&] { ed.MoveDownToSameSession(); });
  EXPECT_EQ(ed.FCurr, 6);
  Cmd([&] { ed.MoveUpToSameSession(); });
  EXPECT_EQ(ed.FCurr, 3);
  Caret(1, 5);
  Cmd([&] { ed.MoveDownToNextSession(); });  // nothing later
  EXPECT_EQ(ed.FCurr, 5);
}

TEST_F(EdMarkers, Times) {
  // Stamps compare unsigned: a date past 2043 is later, not earlier.
  int32_t stamps[] = {10, 20, 20, 30, 20, int32_t(0x90000000u)};
  for (int L = 1; L <= 6; ++L) ed.Line(L).Stamp = stamps[L - 1];
  Caret(1, 2);
  Cmd([&] { ed.MoveDownToNextTime(); });
  EXPECT_EQ(ed.FCurr, 5);  // over the run, on to the same stamp again
  Cmd([&] { ed.MoveDownToNextTime(); });
  EXPECT_EQ(ed.FCurr, 4);  // the next later stamp
  Cmd([&] { ed.MoveDownToNextTime(); });
  EXPECT_EQ(ed.FCurr, 6);
  Caret(1, 5);
  Cmd([&] { ed.MoveUpToNextTime(); });
  EXPECT_EQ(ed.FCurr, 3);
  Cmd([&] { ed.MoveUpToNextTime(); });
  EXPECT_EQ(ed.FCurr, 1);
}

TEST_F(EdMarkers, Authors) {
  const char* authors[] = {"ann", "bob", "BOB", "ann", "ann", "cy"};
  for (int L = 1; L <= 6; ++L) ed.Line(L).Author = authors[L - 1];
  Caret(1, 2);
  Run("MoveDownToAuthor");
  EXPECT_EQ(ed.FCurr, 4);
  Caret(1, 5);
  Run("MoveUpToAuthor");
  EXPECT_EQ(ed.FCurr, 2);  // the start of the previous author's block
  Caret(1, 1);
  Run("MoveUpToAuthor");
  EXPECT_EQ(ed.FCurr, 1);
}

TEST_F(EdMarkers, ToolEventsAndTheActionTable) {
  std::vector<int> events;
  // Without a handler the event is simply dropped, so the list below starts with the second call.
  ed.RunAction("ToolEvent37");
  ed.OnToolEvent = [&](TObject*, int n) { events.push_back(n); };
  ed.RunAction("ToolEvent37");
  ed.RunAction("ToolEvent60");
  EXPECT_EQ(events, (std::vector<int>{37, 60}));
  EXPECT_FALSE(ed.RunAction("NoSuchAction"));
  const auto& t = EditorActions();
  // Asserted first because the checks below index into the table.
  ASSERT_EQ(t.size(), 155u);
  EXPECT_EQ(t.front().Name, "CurUp");
  EXPECT_EQ(t[35].Name, "SetMarker0");
  EXPECT_EQ(t[51].Name, "GotoMarker0");
  EXPECT_EQ(t.back().Name, "ZoomFlip");
}

}  // namespace
