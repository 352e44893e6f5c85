/*
 * Paints a 40 by 30 panel through a fake host that records drawing calls, then compares the fills
 * and lines with what each set of options should let through. The fixture's paint handler adds one
 * white fill of its own, so a recording holds the panel's drawing followed by that fill. Expected
 * fill counts therefore run one above the panel's own.
 */
#include "controls/KyvNoBackgroundPanel.h"

#include <gtest/gtest.h>

#include "tests/support/FakeControlHost.h"

namespace {

using namespace k41;
using namespace ctl;
using k41test::Only;
using k41test::TDrawCall;
using k41test::TFakeHost;
using k41test::TFakePlatform;

class Panel : public testing::Test {
 protected:
  void SetUp() override {
    p.SetBounds(0, 0, 40, 30);
    p.SetColor(clTeal);
    p.SetCaption(u"nbpResults");
    p.OnPaint = [this](TObject* s) {
      EXPECT_EQ(s, &p);
      ++paints;
      p.Canvas().Brush.Color = clWhite;
      p.Canvas().FillRect(Rect(5, 5, 6, 6));
    };
    // Drops whatever the property changes above logged, so a test can count Invalidations from
    // zero.
    host.ClearLog();
  }
  TFakePlatform platform;
  TKyvNoBackgroundPanel p;
  // Declared after the panel and the platform because members are built in this order and the host
  // is given both.
  TFakeHost host{p, platform};
  int paints = 0;
};

TEST_F(Panel, WithoutOptionsOnlyTheBevelAndTheOwnerPaint) {
  EXPECT_TRUE(p.Opaque());
  EXPECT_TRUE(p.Options().Empty());
  auto calls = host.Paint(true);  // the erase asked for is not done
  EXPECT_EQ(paints, 1);
  ASSERT_EQ(calls.size(), 5u);  // the raised outer bevel, then the owner's fill
  EXPECT_EQ(calls[0].Pen.Color, clBtnHighlight);
  EXPECT_EQ(calls[2].Pen.Color, clBtnShadow);
  EXPECT_EQ(calls[4].R, Rect(5, 5, 6, 6));
  EXPECT_TRUE(Only(calls, TDrawCall::opText).empty());  // the caption never
}

TEST_F(Panel, OptionsAddTheirParts) {
  p.SetBevelOuter(TPanelBevel::bvNone);
  p.SetBevelInner(TPanelBevel::bvLowered);
  p.SetBorderWidth(2);
  // The frame sets the insets: the bevel takes 1 pixel a side, giving (1,1)-(39,29), and Borders
  // takes 2 more, giving (3,3)-(37,27).
  struct {
    TPanelOptions opts;
    bool erase;
    std::vector<TRect> fills;  // the panel's own fills before the owner's
    // One bevel takes four lines. BorderWidth 2 adds two more rings of four, so Borders gives 4 +
    // 8 = 12.
    size_t lines;
  } cases[] = {
      {{}, true, {}, 4},
      {{TPanelOption::Borders}, false, {}, 12},
      {{TPanelOption::Background}, false, {Rect(1, 1, 39, 29)}, 4},
      {{TPanelOption::Background, TPanelOption::Borders}, false, {Rect(3, 3, 37, 27)}, 12},
      {{TPanelOption::Erase}, true, {Rect(0, 0, 40, 30)}, 4},
      {{TPanelOption::Erase}, false, {}, 4},
  };
  for (const auto& c : cases) {
    p.SetOptions(c.opts);
    auto calls = host.Paint(c.erase);
    auto fills = Only(calls, TDrawCall::opFill);
    ASSERT_EQ(fills.size(), c.fills.size() + 1);
    for (size_t i = 0; i < c.fills.size(); ++i) {
      EXPECT_EQ(fills[i].R, c.fills[i]);
      EXPECT_EQ(fills[i].Color, clTeal);
    }
    EXPECT_EQ(fills.back().Color, clWhite);  // the owner paints last
    EXPECT_EQ(Only(calls, TDrawCall::opLine).size(), c.lines);
  }
  auto lines = Only(host.Paint(), TDrawCall::opLine);
  EXPECT_EQ(lines[0].Pen.Color, clBtnShadow);  // lowered: shadow above and left
}

TEST_F(Panel, SameOptionsDoNotRepaint) {
  p.SetOptions({});
  EXPECT_TRUE(host.Invalidations.empty());
  p.SetOptions({TPanelOption::Background});
  p.SetOptions({TPanelOption::Background});
  EXPECT_EQ(host.Invalidations.size(), 1u);
}

}  // namespace
