/*
 * Drives a scroll bar through a fake host and a fake clock and checks its layout, stepping,
 * dragging, painting and events. Mouse input goes in through the host, tests move time on by
 * advancing the platform, and the fixture's OnScroll handler gathers the codes and positions that
 * come out. The default upright bar is 17 by 300 and its track runs from 16 to 285, 269 pixels.
 * For the range 0 to 100 the thumb top is 16 + 269 * position / 100, rounded and held inside the
 * track.
 */
#include "controls/KyvScrollBar.h"

#include <gtest/gtest.h>

#include "tests/support/FakeControlHost.h"

namespace {

using namespace k41;
using namespace ctl;
using k41test::Only;
using k41test::TDrawCall;
using k41test::TFakeHost;
using k41test::TFakePlatform;

class ScrollBar : public testing::Test {
 protected:
  // Stores the position as proposed at the call. A test that sets its own OnScroll replaces this
  // handler, and scrolls then stays empty.
  void SetUp() override { sb.OnScroll = [this](TObject*, TScrollCode c, int& p) { scrolls.push_back({c, p}); }; }
  // Paints first so that the bounds belong to the latest settings. The parts run from top to
  // bottom, or left to right, which puts the thumb at index 2.
  std::array<TRect, 5> Parts() {
    host.Paint();
    return {sb.TopButtonBounds(), sb.TopTrackBounds(), sb.ThumbBounds(), sb.BottomTrackBounds(),
            sb.BottomButtonBounds()};
  }
  struct TScroll {
    TScrollCode code;
    int pos;
    friend bool operator==(const TScroll&, const TScroll&) = default;
  };
  TFakePlatform platform;
  TKyvScrollBar sb;
  TFakeHost host{sb, platform};
  std::vector<TScroll> scrolls;
};

TEST_F(ScrollBar, NewBar) {
  EXPECT_EQ(sb.Kind(), sbVert);
  EXPECT_EQ(sb.BoundsRect(), Rect(0, 0, 17, 300));
  EXPECT_EQ(sb.MaxButtonSize(), 17);
  EXPECT_EQ(sb.Min(), 0);
  EXPECT_EQ(sb.Max(), 100);
  EXPECT_EQ(sb.PageSize(), 1);
  EXPECT_EQ(sb.MinThumbSize(), 20);
  EXPECT_EQ(sb.ScrollRepeatInit(), 500);
  EXPECT_EQ(sb.ScrollRepeatRate(), 50);
  EXPECT_TRUE(sb.Border());
  EXPECT_TRUE(sb.ThumbTile());
  EXPECT_TRUE(sb.Options().Empty());
}

// At position 50 the thumb top is 16 + 134.5, rounded to 151, and the minimum size of 20 ends it
// at 171. At 100 the same sum would give 285, so the thumb is held at 265 to stay above the bottom
// button. A page of 10 in 100 makes it longer: 26.9, rounded to 27.
TEST_F(ScrollBar, Layout) {
  // A gap below the minimum thumb size of 20 has no room for a thumb: it is 19 pixels on the short
  // upright bar and 18 on the short flat one. The upright bar then has empty tracks, while on the
  // flat one the tracks and the thumb all span the gap. At height 30 the buttons share the 28
  // pixels inside the border, 14 each.
  struct {
    const char* what;
    TScrollKind kind;
    int w, h;
    bool border;
    TScrollOptions opts;
    int min, max, page, pos;
    std::array<TRect, 5> parts;
  } cases[] = {
      {"vertical at 0", sbVert, 17, 300, true, {}, 0, 100, 1, 0,
       {Rect(1, 1, 16, 16), Rect(1, 16, 16, 16), Rect(1, 16, 16, 36), Rect(1, 36, 16, 285), Rect(1, 285, 16, 299)}},
      {"vertical at 50", sbVert, 17, 300, true, {}, 0, 100, 1, 50,
       {Rect(1, 1, 16, 16), Rect(1, 16, 16, 151), Rect(1, 151, 16, 171), Rect(1, 171, 16, 285),
        Rect(1, 285, 16, 299)}},
      {"vertical at the end", sbVert, 17, 300, true, {}, 0, 100, 1, 100,
       {Rect(1, 1, 16, 16), Rect(1, 16, 16, 265), Rect(1, 265, 16, 285), Rect(1, 285, 16, 285),
        Rect(1, 285, 16, 299)}},
      {"no border", sbVert, 17, 300, false, {}, 0, 100, 1, 0,
       {Rect(0, 0, 17, 17), Rect(0, 17, 17, 17), Rect(0, 17, 17, 37), Rect(0, 37, 17, 285), Rect(0, 285, 17, 300)}},
      {"editor thumb at the limit", sbVert, 17, 300, true, {soFixedThumb, soEditor}, 0, 100, 10, 90,
       {Rect(1, 1, 16, 16), Rect(1, 16, 16, 258), Rect(1, 258, 16, 285), Rect(1, 285, 16, 285),
        Rect(1, 285, 16, 299)}},
      {"inverted thumb from the bottom", sbVert, 17, 300, true, {soFixedThumb, soThumbInvert}, 0, 100, 10, 0,
       {Rect(1, 1, 16, 16), Rect(1, 16, 16, 258), Rect(1, 258, 16, 285), Rect(1, 285, 16, 285),
        Rect(1, 285, 16, 299)}},
      {"empty range fills the track", sbVert, 17, 300, true, {soFixedThumb, soEditor}, 1, 1, 0, 1,
       {Rect(1, 1, 16, 16), Rect(1, 16, 16, 16), Rect(1, 16, 16, 285), Rect(1, 285, 16, 285),
        Rect(1, 285, 16, 299)}},
      {"horizontal", sbHorz, 300, 17, true, {}, 0, 100, 1, 50,
       {Rect(1, 1, 16, 16), Rect(16, 1, 150, 16), Rect(150, 1, 170, 16), Rect(170, 1, 284, 16),
        Rect(284, 1, 299, 16)}},
      {"horizontal page covering the range", sbHorz, 300, 17, true, {}, 0, 10, 10, 0,
       {Rect(1, 1, 16, 16), Rect(16, 1, 16, 16), Rect(16, 1, 284, 16), Rect(284, 1, 284, 16),
        Rect(284, 1, 299, 16)}},
      {"short vertical: no thumb", sbVert, 17, 50, true, {}, 0, 100, 1, 0,
       {Rect(1, 1, 16, 16), Rect(1, 16, 16, 16), Rect(1, 16, 16, 16), Rect(1, 16, 16, 16), Rect(1, 35, 16, 49)}},
      {"short horizontal: tracks span the gap", sbHorz, 50, 17, true, {}, 0, 100, 1, 0,
       {Rect(1, 1, 16, 16), Rect(16, 1, 34, 16), Rect(16, 1, 34, 16), Rect(16, 1, 34, 16), Rect(34, 1, 49, 16)}},
      {"buttons meet in the middle", sbVert, 40, 30, true, {}, 0, 100, 1, 0,
       {Rect(1, 1, 39, 15), Rect(1, 15, 39, 15), Rect(1, 15, 39, 15), Rect(1, 15, 39, 15), Rect(1, 15, 39, 29)}},
  };
  for (const auto& c : cases) {
    // A change of kind exchanges width and height, so the row's own size has to be set after it.
    sb.SetKind(c.kind);
    sb.SetBounds(0, 0, c.w, c.h);
    sb.SetBorder(c.border);
    // Goes before SetScroll, which looks at soEditor to find the highest position.
    sb.SetOptions(c.opts);
    sb.SetScroll(c.min, c.max, c.page, c.pos);
    EXPECT_EQ(Parts(), c.parts) << c.what;
  }
}

// SetScroll repairs its values instead of refusing them. A maximum below the minimum is raised to
// it (10, 5 becomes 10, 10), the page is cut to the range (200 becomes 100), and the position is
// held inside. With soEditor the highest position is max - page, so 95 becomes 90.
TEST_F(ScrollBar, SetScrollBringsValuesIntoOrder) {
  struct {
    bool editor;
    int min, max, page, pos;
    int eMin, eMax, ePage, ePos;
  } cases[] = {
      {false, 1, 1, 1, 1, 1, 1, 0, 1},       {false, 10, 5, 3, 0, 10, 10, 0, 10},
      {false, 0, 100, 10, 95, 0, 100, 10, 95}, {true, 0, 100, 10, 95, 0, 100, 10, 90},
      {false, 0, 100, 200, 50, 0, 100, 100, 50}, {false, 0, 100, 10, 500, 0, 100, 10, 100},
  };
  for (const auto& c : cases) {
    sb.SetOptions(c.editor ? TScrollOptions{soEditor} : TScrollOptions{});
    sb.SetScroll(c.min, c.max, c.page, c.pos);
    EXPECT_EQ(sb.Min(), c.eMin);
    EXPECT_EQ(sb.Max(), c.eMax);
    EXPECT_EQ(sb.PageSize(), c.ePage);
    EXPECT_EQ(sb.Position(), c.ePos) << c.min << " " << c.max << " " << c.page << " " << c.pos;
  }
  host.ClearLog();
  sb.SetScroll(0, 100, 10, 500);  // the same once ordered: no repaint
  EXPECT_TRUE(host.Invalidations.empty());
  EXPECT_TRUE(scrolls.empty());
}

TEST_F(ScrollBar, ScrollActionSteps) {
  // Steps below 1 are raised to 1, so an action can't stand still or run backwards.
  sb.SetsChange(0);
  EXPECT_EQ(sb.SmallChange(), 1);
  sb.SetlChange(-5);
  EXPECT_EQ(sb.LargeChange(), 1);
  sb.SetsChange(2);
  sb.SetlChange(30);
  // Actions 1 and 5 step by the small change of 2, actions 2 and 4 by the large change of 30, and
  // the result is held in range: 90 + 30 gives 100. With soFixedThumb and soThumbInvert together
  // both the direction and the reported code turn round, so action 1 moves 50 to 52 as scLineDown.
  // soThumbInvert alone leaves them as they were.
  struct {
    TScrollOptions opts;
    int pos, action;
    int expect;
    TScrollCode code;
  } cases[] = {
      {{}, 50, 1, 48, scLineUp},         {{}, 50, 2, 20, scPageUp},          {{}, 50, 4, 80, scPageDown},
      {{}, 50, 5, 52, scLineDown},       {{}, 1, 1, 0, scLineUp},            {{}, 90, 4, 100, scPageDown},
      {{soFixedThumb, soEditor}, 80, 4, 90, scPageDown},  // limit max - page
      {{soEditor}, 85, 4, 100, scPageDown},               // the limit needs both options
      {{soFixedThumb, soThumbInvert}, 50, 1, 52, scLineDown},
      {{soFixedThumb, soThumbInvert}, 50, 4, 20, scPageUp},
      {{soThumbInvert}, 50, 1, 48, scLineUp},
  };
  for (const auto& c : cases) {
    sb.SetOptions(c.opts);
    sb.SetScroll(0, 100, 10, c.pos);
    scrolls.clear();
    sb.ScrollAction(c.action);
    EXPECT_EQ(sb.Position(), c.expect) << c.pos << " " << c.action;
    EXPECT_EQ(scrolls, (std::vector<TScroll>{{c.code, c.expect}})) << c.pos << " " << c.action;
  }
  scrolls.clear();
  // The number between the two page actions is ignored in the same way as those outside 1 to 5.
  for (int a : {0, 3, 6, -1}) sb.ScrollAction(a);
  EXPECT_TRUE(scrolls.empty());
}

TEST_F(ScrollBar, OnScrollSeesTheProposedLayoutAndMayChangeThePosition) {
  sb.SetScroll(0, 100, 1, 50);
  TRect seen;
  // Runs while the step can still be altered: the bar is already laid out for 51, with the thumb
  // at 16 + 137 = 153, but whatever is left in p becomes the position.
  sb.OnScroll = [&](TObject*, TScrollCode, int& p) {
    seen = sb.ThumbBounds();
    p = 1000;  // brought back into range afterwards
  };
  sb.ScrollAction(5);
  EXPECT_EQ(seen, Rect(1, 153, 16, 173));  // laid out for 51
  EXPECT_EQ(sb.Position(), 100);
}

TEST_F(ScrollBar, ButtonRepeatsAfterTheDelayThenAtTheRate) {
  sb.SetScroll(0, 100, 1, 50);
  host.Move(8, 8);
  // A press steps at once. The second step waits for ScrollRepeatInit, 500, and later ones come
  // every ScrollRepeatRate, 50, so another 100 takes the position from 48 to 46.
  host.Press(8, 8);
  EXPECT_EQ(sb.Position(), 49);
  platform.Advance(499);
  EXPECT_EQ(sb.Position(), 49);
  platform.Advance(1);
  EXPECT_EQ(sb.Position(), 48);
  platform.Advance(100);
  EXPECT_EQ(sb.Position(), 46);
  host.Move(8, 100);  // off the button: the repeat pauses
  platform.Advance(100);
  EXPECT_EQ(sb.Position(), 46);
  host.Move(8, 8);
  // The button was never let go, so coming back resumes at the rate of 50 without a new first
  // delay.
  platform.Advance(50);
  EXPECT_EQ(sb.Position(), 45);
  host.Release(8, 8);
  platform.Advance(1000);
  EXPECT_EQ(sb.Position(), 45);
  EXPECT_EQ(scrolls.front(), (TScroll{scLineUp, 49}));
  EXPECT_EQ(scrolls.back(), (TScroll{scEndScroll, 45}));
  EXPECT_EQ(sb.PressedPart(), 0);
}

TEST_F(ScrollBar, TrackRepeatStopsWhenTheThumbReachesThePointer) {
  sb.SetScroll(0, 100, 1, 50);
  sb.SetlChange(10);
  host.Move(8, 100);
  host.Press(8, 100);  // top track
  // At 40 the thumb covers 124 to 144, still below the pointer at 100, so the repeat may go on.
  EXPECT_EQ(sb.Position(), 40);
  platform.Advance(500);
  EXPECT_EQ(sb.Position(), 30);  // thumb now at 97..117, under the pointer
  // Time for ten more repeats; none may carry the thumb past the pointer.
  platform.Advance(500);
  EXPECT_EQ(sb.Position(), 30);
  host.Release(8, 100);
  EXPECT_EQ(scrolls, (std::vector<TScroll>{{scPageUp, 40}, {scPageUp, 30}, {scEndScroll, 30}}));
}

TEST_F(ScrollBar, BottomTrackStopsAtTheEditorLimit) {
  sb.SetOptions({soFixedThumb, soEditor});
  sb.SetScroll(0, 100, 10, 0);
  sb.SetlChange(10);
  // Nine presses reach 90, the limit of max - page. The thumb then covers 258 to 285, so the other
  // six presses at 280 land on the thumb and page no further.
  for (int i = 0; i < 15; ++i) {
    host.Press(8, 280);
    host.Release(8, 280);
  }
  EXPECT_EQ(sb.Position(), 90);
  EXPECT_EQ(Parts()[2].Bottom, sb.BottomButtonBounds().Top);
}

// A drag turns the distance from the press into positions over the whole track: 141 - 20 = 121
// pixels of 269 is 44.98, so 45. The pointer keeps its place 4 pixels into the thumb, which puts
// the thumb top at 137.
TEST_F(ScrollBar, DraggingTheThumb) {
  sb.SetOptions({soFixedThumb, soEditor});
  sb.SetScroll(0, 100, 10, 0);  // thumb 16..43
  host.Move(8, 20);
  host.Press(8, 20);
  EXPECT_EQ(scrolls, (std::vector<TScroll>{{scTrack, 0}}));
  host.Move(8, 141);
  EXPECT_EQ(sb.Position(), 45);
  EXPECT_EQ(Parts()[2], Rect(1, 137, 16, 164));  // follows the pointer while dragged
  host.Move(8 + 17 + 51, 141);                    // more than 50 pixels off: back to the start
  EXPECT_EQ(sb.Position(), 0);
  EXPECT_EQ(Parts()[2], Rect(1, 16, 16, 43));
  host.Move(8, 141);  // same coordinate as last used: nothing yet
  EXPECT_EQ(sb.Position(), 0);
  host.Move(8, 340);  // past the end, within 50 pixels: the limit
  EXPECT_EQ(sb.Position(), 90);
  host.Move(8, 142);
  EXPECT_EQ(sb.Position(), 45);
  host.Release(8, 142);
  EXPECT_EQ(scrolls.back(), (TScroll{scEndScroll, 45}));
  // The press, the four moves that changed the position, and the release. The move back to 141
  // adds no entry.
  EXPECT_EQ(scrolls.size(), 6u);
}

TEST_F(ScrollBar, DraggingThumbWithoutFixedSize) {
  sb.SetScroll(0, 100, 1, 0);  // thumb 16..36, len 269
  host.Press(8, 20);
  // 135 of 269 pixels is 50.2, so 50. Measured against the 249 pixels the thumb leaves free, it
  // would be 54.
  host.Move(8, 20 + 135);
  EXPECT_EQ(sb.Position(), 50);
}

TEST_F(ScrollBar, ShortBarButtonsStillStep) {
  for (TScrollKind k : {sbVert, sbHorz}) {
    sb.SetKind(k);
    if (k == sbVert)
      sb.SetBounds(0, 0, 17, 50);
    else
      sb.SetBounds(0, 0, 50, 17);
    sb.SetScroll(0, 100, 1, 50);
    sb.SetlChange(10);
    auto calls = host.Paint();
    EXPECT_TRUE(sb.SmallBarShown());
    host.Press(k == sbVert ? 8 : 45, k == sbVert ? 45 : 8);  // bottom button
    // The step came with the press, so letting go away from the button doesn't undo it.
    host.Release(0, 0);
    EXPECT_EQ(sb.Position(), 51);
    host.Press(k == sbVert ? 8 : 25, k == sbVert ? 25 : 8);  // the gap
    host.Release(0, 0);
    // On the flat bar the gap acts as the top track and pages back by 10, from 51 to 41. On the
    // upright bar the tracks are empty and the press hits nothing.
    EXPECT_EQ(sb.Position(), k == sbVert ? 51 : 41);
    // Two buttons and the light gap, nothing else filled.
    int light = 0;
    for (const TDrawCall& d : calls)
      if (d.Op == TDrawCall::opFill && d.Color == cl3DLight) {
        ++light;
        EXPECT_EQ(d.R, k == sbVert ? Rect(1, 16, 16, 35) : Rect(16, 1, 34, 16));
      }
    EXPECT_EQ(light, 1);
  }
}

TEST_F(ScrollBar, ReadOnlyAndRightButtonIgnoreTheMouse) {
  sb.SetScroll(0, 100, 1, 50);
  host.Press(8, 8, TMouseButton::mbRight);
  host.Release(8, 8, TMouseButton::mbRight);
  sb.SetOptions({soReadOnly});
  host.Press(8, 8);
  host.Move(8, 200);
  host.Release(8, 8);
  // Twice the first delay, so a repeat started by one of the ignored presses would show.
  platform.Advance(1000);
  EXPECT_EQ(sb.Position(), 50);
  EXPECT_TRUE(scrolls.empty());
  // soReadOnly holds back the mouse; code can still set the position, and the bar still paints.
  sb.SetPosition(60);
  EXPECT_EQ(sb.Position(), 60);
  EXPECT_FALSE(host.Paint().empty());
}

// Each step builds on the values left by the one before, so the order matters. SetPosition, SetMin
// and SetMax ignore a value that doesn't fit, where SetScroll would adjust it: with soEditor, 95
// is above 100 - 10 and the position stays at 50.
TEST_F(ScrollBar, PropertySetters) {
  sb.SetScroll(0, 100, 10, 50);
  sb.SetPosition(101);  // out of range: ignored
  EXPECT_EQ(sb.Position(), 50);
  sb.SetOptions({soEditor});
  sb.SetPosition(95);
  EXPECT_EQ(sb.Position(), 50);
  sb.SetPosition(90);
  EXPECT_EQ(sb.Position(), 90);
  // The position stops at the new maximum of 40, not at max - page, although soEditor is set.
  sb.SetMax(40);  // position follows down, page stays
  EXPECT_EQ(sb.Max(), 40);
  EXPECT_EQ(sb.Position(), 40);
  sb.SetMin(35);  // page cut to the range
  EXPECT_EQ(sb.PageSize(), 5);
  sb.SetMin(40);  // not below the maximum: ignored
  EXPECT_EQ(sb.Min(), 35);
  sb.SetMax(30);
  EXPECT_EQ(sb.Max(), 40);
  sb.SetPageSize(6);
  EXPECT_EQ(sb.PageSize(), 5);
  sb.SetMinThumbSize(-1);
  EXPECT_EQ(sb.MinThumbSize(), 20);
  sb.SetMaxButtonSize(0);
  EXPECT_EQ(sb.MaxButtonSize(), 0);
  sb.SetKind(sbHorz);
  EXPECT_EQ(sb.BoundsRect(), Rect(0, 0, 300, 17));
  host.ClearLog();
  sb.SetKind(sbHorz);
  EXPECT_TRUE(host.Invalidations.empty());
  EXPECT_TRUE(scrolls.empty());
}

// While loading, the setters store values that don't fit together yet, such as a maximum below the
// minimum. Loaded then exchanges a crossed pair, where SetScroll would raise the maximum: 20 and
// -5 become -5 to 20. The page of 100 is cut to 25 and the position rises to -5.
TEST_F(ScrollBar, LoadingStoresAndLoadedPutsInOrder) {
  sb.BeginLoading();
  sb.SetMax(-5);
  sb.SetMin(20);
  sb.SetPageSize(100);
  sb.SetPosition(-100);
  sb.SetKind(sbHorz);  // no size exchange while loading
  EXPECT_EQ(sb.Max(), -5);
  EXPECT_EQ(sb.BoundsRect(), Rect(0, 0, 17, 300));
  sb.Loaded();
  EXPECT_EQ(sb.Min(), -5);
  EXPECT_EQ(sb.Max(), 20);
  EXPECT_EQ(sb.PageSize(), 25);
  EXPECT_EQ(sb.Position(), -5);
  EXPECT_FALSE(sb.Loading());
}

TEST_F(ScrollBar, PaintButtonsTracksAndThumb) {
  sb.SetScroll(0, 100, 1, 50);
  // Both handlers add to one list, so it also shows that the top track is drawn before the bottom
  // one.
  std::vector<TRect> tracks;
  sb.OnDrawTopTrack = [&](TObject*, TCanvas&, TRect r) { tracks.push_back(r); };
  sb.OnDrawBottomTrack = [&](TObject*, TCanvas&, TRect r) { tracks.push_back(r); };
  auto calls = host.Paint();
  ASSERT_GE(calls.size(), 4u);
  // The sunken border: shadow on top and left, white below and right.
  EXPECT_EQ(calls[0].Pen.Color, clBtnShadow);
  EXPECT_EQ(calls[2].Pen.Color, clWhite);
  auto polys = Only(calls, TDrawCall::opPolygon);
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(polys[0].Points, (std::vector<TPoint>{{8, 6}, {4, 10}, {12, 10}}));  // up arrow on 15 x 15
  EXPECT_EQ(polys[0].Brush.Color, clBlack);
  EXPECT_EQ(polys[1].Points, (std::vector<TPoint>{{8, 293}, {4, 290}, {12, 290}}));  // down arrow on 15 x 14
  EXPECT_EQ(tracks, (std::vector<TRect>{Rect(1, 16, 16, 151), Rect(1, 171, 16, 285)}));

  // Pressed button: glyph two pixels right and down; pressed track black.
  host.Move(8, 8);
  host.Press(8, 8);
  // Lets the button go so that the top track is the one part held during the next paint.
  host.Release(8, 8);
  host.Move(8, 100);
  host.Press(8, 100);
  tracks.clear();
  calls = host.Paint();
  bool black = false;
  for (const auto& d : calls)
    if (d.Op == TDrawCall::opFill && d.Color == clBlack) {
      black = true;
      EXPECT_EQ(d.R.Top, 16);
    }
  EXPECT_TRUE(black);
  EXPECT_EQ(tracks.size(), 1u);  // only the bottom one is drawn normally
  host.Release(8, 100);

  sb.SetOptions({soAltButton});
  // Held during the paint so that the plus is drawn pressed.
  host.Press(8, 290);
  polys = Only(host.Paint(), TDrawCall::opPolygon);
  ASSERT_EQ(polys.size(), 3u);  // minus on top, plus (two bars) below
  EXPECT_EQ(polys[0].Points, (std::vector<TPoint>{{4, 7}, {12, 7}, {12, 9}, {4, 9}}));
  EXPECT_EQ(polys[1].Points, (std::vector<TPoint>{{9, 290}, {11, 290}, {11, 297}, {9, 297}}));  // shifted by 2
  host.Release(8, 290);

  // The glyphs change places without soFixedThumb, which the inverted stepping does need.
  sb.SetOptions({soAltButton, soThumbInvert});
  polys = Only(host.Paint(), TDrawCall::opPolygon);
  ASSERT_EQ(polys.size(), 3u);  // plus on top
  EXPECT_EQ(polys[2].Points.front().Y, 291);  // the minus below

  sb.SetEnabled(false);
  tracks.clear();
  calls = host.Paint();
  EXPECT_TRUE(tracks.empty());
  for (const auto& d : calls) {
    if (d.Op == TDrawCall::opPolygon) {
      EXPECT_EQ(d.Brush.Color, clBtnShadow);
    }
    if (d.Op == TDrawCall::opFill) {
      EXPECT_NE(d.Color, clBlack);
    }
  }
}

// Both events come from painting and not from the setters, so a listener hears of a new position
// once the bar is next drawn.
TEST_F(ScrollBar, ChangeAndUpdateAtPaint) {
  int changes = 0, updates = 0;
  sb.OnChange = [&](TObject*) { ++changes; };
  sb.OnUpdate = [&](TObject*) { ++updates; };
  host.Paint();
  EXPECT_EQ(changes, 1);  // the first paint
  EXPECT_EQ(updates, 1);
  host.Paint();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(updates, 1);
  sb.SetPosition(30);
  EXPECT_EQ(changes, 1);  // reported at the next paint
  host.Paint();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(updates, 2);
  // A page of 2 in 100 would give a thumb of 5 pixels, which is still raised to the minimum of 20.
  sb.SetPageSize(2);  // same thumb (minimum size): no update, no change
  host.Paint();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(updates, 2);
}

TEST_F(ScrollBar, ThumbGlyph) {
  TBitmap g;
  g.SetSize(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) g.SetPixel(x, y, clRed);
  // The one pixel that differs from the red at the bottom left, so it must keep its colour.
  g.SetPixel(1, 1, clBlue);
  sb.SetThumbGlyph(g);
  // Pixels of the bottom-left colour take the button face.
  EXPECT_EQ(sb.ThumbGlyph().Pixel(0, 0), ColorToRGB(clBtnFace));
  EXPECT_EQ(sb.ThumbGlyph().Pixel(1, 1), clBlue);

  sb.SetOptions({soFixedThumb});
  // The inset is 6 by 18, which tiles of 4 by 4 don't divide evenly, so the last column and the
  // last row are cut to 2.
  sb.SetScroll(0, 100, 10, 0);  // thumb (1,16)-(16,43): inset (5,20)-(11,38)
  auto draws = Only(host.Paint(), TDrawCall::opDraw);
  ASSERT_EQ(draws.size(), 10u);  // two columns (4, 2) by five rows (4, 4, 4, 4, 2)
  // Tiles go row by row, so the second lies at 5 + 4 = 9. Points[0] is where a piece lands and R
  // is the part of the glyph taken.
  EXPECT_EQ(draws[1].Points[0], (TPoint{9, 20}));
  EXPECT_EQ(draws[1].R, Rect(0, 0, 2, 4));
  EXPECT_EQ(draws[9].R, Rect(0, 0, 2, 2));

  sb.SetThumbTile(false);
  draws = Only(host.Paint(), TDrawCall::opDraw);
  ASSERT_EQ(draws.size(), 1u);
  // The halves are cut to whole pixels: 1 + (15 - 4) / 2 = 6 and 16 + (27 - 4) / 2 = 27.
  EXPECT_EQ(draws[0].Points[0], (TPoint{6, 27}));  // centred on the thumb
  EXPECT_EQ(draws[0].R, Rect(0, 0, 4, 4));

  g.SetSize(9, 9);  // wider than the inset: cut to it
  sb.SetThumbGlyph(g);
  draws = Only(host.Paint(), TDrawCall::opDraw);
  ASSERT_EQ(draws.size(), 1u);
  // The width is cut to 6 before centring, so x is 1 + (15 - 6) / 2 = 5. The 9 rows fit uncut, and
  // y is 16 + (27 - 9) / 2 = 25.
  EXPECT_EQ(draws[0].Points[0], (TPoint{5, 25}));
  EXPECT_EQ(draws[0].R, Rect(0, 0, 6, 9));
}

}  // namespace
