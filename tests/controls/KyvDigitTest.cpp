/*
 * Tests TKyvDigit, a seven-segment digit with a point, by its draw calls, its repaint requests and
 * mouse presses sent by the fake host. The value holds one bit per segment; painting fills the
 * background and then draws each segment in the on or off colour, and a press flips the bit of the
 * segment hit. The segment rectangles are one layout shared between digits, so a new or resized
 * digit changes where another one draws.
 */
#include "controls/KyvDigit.h"

#include <gtest/gtest.h>

#include "tests/support/FakeControlHost.h"

namespace {

using namespace k41;
using namespace ctl;
using k41test::Only;
using k41test::TDrawCall;
using k41test::TFakeHost;
using k41test::TFakePlatform;

// The emulator page's digits: 49 x 73, segments 6 thick.
class Digit : public testing::Test {
 protected:
  void SetUp() override {
    d.SetBounds(0, 0, 49, 73);
    d.SetOffColor(48);
    d.SetOnColor(clRed);
    host.ClearLog();
  }
  TFakePlatform platform;
  TKyvDigit d;
  TFakeHost host{d, platform};
};

// Indexed by the bit number in the value: top, upper right, lower right, bottom, lower left, upper
// left, middle, point.
const TRect kSegments[8] = {
    Rect(7, 1, 35, 7),    Rect(35, 1, 41, 35), Rect(35, 35, 41, 71), Rect(7, 65, 35, 71),
    Rect(1, 35, 7, 71),   Rect(1, 1, 7, 35),   Rect(7, 32, 35, 38),  Rect(42, 65, 47, 71),
};

TEST(DigitNew, Defaults) {
  TKyvDigit d;
  EXPECT_EQ(d.Color(), clBlack);
  EXPECT_EQ(d.OffColor(), 0x800000u);
  EXPECT_EQ(d.OnColor(), 0x00FF00u);
  EXPECT_EQ(d.SegmentSize(), 6);
  EXPECT_EQ(d.Value(), 0);
  EXPECT_TRUE(d.Editable());
  EXPECT_EQ(d.BoundsRect(), Rect(0, 0, 92, 34));
}

TEST_F(Digit, PaintsBackgroundThenEverySegment) {
  // 0x67 lights bits 0, 1, 2, 5 and 6, so lit and unlit segments are mixed.
  for (uint8_t v : {uint8_t(0), uint8_t(0xFF), uint8_t(0x67)}) {
    d.SetValue(v);
    auto calls = host.Paint(true);  // asked to erase: the digit erases nothing itself
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0].Op, TDrawCall::opFill);
    EXPECT_EQ(calls[0].R, Rect(0, 0, 49, 73));
    EXPECT_EQ(calls[0].Color, clBlack);
    for (int i = 0; i < 8; ++i) {
      const TDrawCall& s = calls[size_t(i) + 1];
      EXPECT_EQ(s.Op, TDrawCall::opRectangle);
      EXPECT_EQ(s.R, kSegments[i]) << i;
      TColor want = (v >> i) & 1 ? clRed : TColor(48);
      EXPECT_EQ(s.Brush.Color, want) << int(v) << " " << i;
      EXPECT_EQ(s.Pen.Color, want);
    }
  }
}

TEST_F(Digit, SettersRepaintOnlyOnChange) {
  d.SetValue(0);
  d.SetOnColor(clRed);
  d.SetOffColor(48);
  d.SetSegmentSize(6);
  EXPECT_TRUE(host.Invalidations.empty());
  d.SetValue(3);
  d.SetOnColor(clLime);
  d.SetOffColor(clGray);
  d.SetSegmentSize(4);
  EXPECT_EQ(host.Invalidations.size(), 4u);
  EXPECT_EQ(Only(host.Paint(), TDrawCall::opRectangle)[0].R, Rect(5, 1, 39, 5));  // a, laid out anew
}

TEST_F(Digit, PressFlipsTheSegmentUnderIt) {
  // Point 35, 35 lies on the edges of bits 1, 2 and 6 at once, so the order in which segments are
  // tried decides; flipping bit 1 gives 0x02.
  struct {
    int x, y;
    TMouseButton b;
    bool editable, enabled;
    uint8_t expect;
  } cases[] = {
      {20, 35, TMouseButton::mbLeft, true, true, 0x40},   // g
      {35, 35, TMouseButton::mbLeft, true, true, 0x02},   // b comes first, bounds included
      {47, 71, TMouseButton::mbLeft, true, true, 0x80},   // point, far corner
      {20, 20, TMouseButton::mbLeft, true, true, 0x00},   // no segment
      {20, 35, TMouseButton::mbRight, true, true, 0x00},
      {20, 35, TMouseButton::mbLeft, false, true, 0x00},
      {20, 35, TMouseButton::mbLeft, true, false, 0x00},
  };
  for (const auto& c : cases) {
    d.SetValue(0);
    d.SetEditable(c.editable);
    d.SetEnabled(c.enabled);
    host.Press(c.x, c.y, c.b);
    EXPECT_EQ(d.Value(), c.expect) << c.x << "," << c.y;
  }
  // The last case left the digit disabled, which would make the next press do nothing.
  d.SetEnabled(true);
  d.SetEditable(true);
  d.SetValue(0x40);
  host.Press(20, 35);
  EXPECT_EQ(d.Value(), 0);  // flipped back
}

TEST_F(Digit, LayoutIsSharedAndRedoneOnResize) {
  host.Paint();
  TKyvDigit other;  // a new digit makes the shared layout anew
  TFakeHost h2(other, platform);
  auto segs = Only(h2.Paint(), TDrawCall::opRectangle);
  // The right edge follows the width: 92 - 14 = 78, as 49 - 14 = 35.
  EXPECT_EQ(segs[0].R, Rect(7, 1, 78, 7));  // from 92 x 34
  EXPECT_EQ(Only(host.Paint(), TDrawCall::opRectangle)[0].R, Rect(7, 1, 78, 7));  // shared
  d.SetBounds(0, 0, 49, 73);  // same size: nothing to redo
  EXPECT_EQ(Only(host.Paint(), TDrawCall::opRectangle)[0].R, Rect(7, 1, 78, 7));
  d.SetBounds(0, 0, 50, 73);
  EXPECT_EQ(Only(host.Paint(), TDrawCall::opRectangle)[0].R, Rect(7, 1, 36, 7));
}

}  // namespace
