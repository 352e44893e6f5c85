/*
 * Checks the platform layer, from fonts, colours and bitmaps to controls, timers, the canvas and
 * the exception guard, without a window system. TFakePlatform supplies the clock, the text metrics
 * and the clipboard; TFakeHost passes input to a control and records its invalidations and
 * drawing. Time moves only when a test calls Advance(), so the moments at which timers fire are
 * exact. Controls and hosts refer to each other, and the tests of the control tree go through the
 * orders in which they may be destroyed.
 */
#include "platform/Controls.h"

#include <gtest/gtest.h>

#include "tests/support/FakeControlHost.h"

namespace {

using namespace k41;
using k41test::TDrawCall;
using k41test::TFakeHost;
using k41test::TFakePlatform;

TEST(Font, SizeAndHeightFollowEachOther) {
  // The height is the negative of the size times 96/72, rounded: 10 gives 13.33 and so -13. The
  // way back, 13 * 72/96 = 9.75, rounds to 10 again.
  struct {
    int size, height;
  } cases[] = {{12, -16}, {10, -13}, {8, -11}, {1, -1}, {127, -169}};
  for (auto c : cases) {
    TFont f;
    f.SetSize(c.size);
    EXPECT_EQ(f.Height(), c.height) << c.size;
    EXPECT_EQ(f.Size(), c.size) << c.size;
  }
  TFont dina;
  dina.SetHeight(-13);
  EXPECT_EQ(dina.Size(), 10);
  EXPECT_EQ(dina.PixelHeight(), 13);
}

TEST(Font, ChangeEventOnRealChangesOnlyAndNotCopied) {
  TFont f;
  int changes = 0;
  f.OnChange = [&](TFont&) { ++changes; };
  f.SetName(u"Dina");
  f.SetName(u"Dina");
  f.SetColor(clRed);
  f.SetSize(f.Size());
  // The first SetName and the SetColor count; the repeated name and the size set to itself do not.
  EXPECT_EQ(changes, 2);
  TFont copy(f);
  EXPECT_FALSE(copy.OnChange);
  EXPECT_TRUE(SameFont(copy, f));
  TFont other;
  other.SetStyle(fsBold);
  // Takes over all the attributes with one change event, and f keeps its own handler.
  f.Assign(other);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(f.Name(), other.Name());
  EXPECT_EQ(f.Style(), fsBold);
}

TEST(Colors, SystemColoursResolveOnlyWhenAsked) {
  EXPECT_TRUE(IsSystemColor(clBtnFace));
  EXPECT_FALSE(IsSystemColor(clWhite));
  EXPECT_EQ(ColorToRGB(clBtnFace), Platform().SystemColor(15));
  // The top byte is dropped, and what is left is a plain colour with red in its lowest byte.
  EXPECT_EQ(ColorToRGB(0x12345678), 0x345678u);
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(GetBValue(0x030201), 3);
}

TEST(Rects, ExclusiveEdges) {
  TRect r = Rect(10, 20, 30, 40);
  EXPECT_TRUE(r.Contains({10, 20}));
  EXPECT_FALSE(r.Contains({30, 39}));
  EXPECT_FALSE(r.Contains({29, 40}));
  EXPECT_EQ(IntersectRect(r, Rect(25, 35, 50, 50)), Rect(25, 35, 30, 40));
  // The two share only the edge x = 30, which belongs to the second rectangle but not to r.
  EXPECT_TRUE(IntersectRect(r, Rect(30, 20, 40, 40)).IsEmpty());
  EXPECT_FALSE(RectsMeet(r, Rect(0, 0, 10, 100)));
}

TEST(Bitmap, RowsHoldDibWordsPixelsSpeakColours) {
  TBitmap b;
  int changes = 0;
  b.OnChange = [&](TBitmap&) { ++changes; };
  b.SetSize(3, 2);
  b.SetPixel(2, 1, RGB(0x11, 0x22, 0x33));
  // A row word has red at the top, 0x112233, while the colour value of the same pixel is 0x332211.
  // Code that writes rows directly has to swap red and blue.
  EXPECT_EQ(b.ScanLine(1)[2], 0x112233u);
  EXPECT_EQ(b.Pixel(2, 1), RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(b.Pixel(3, 0), clBlack);  // outside
  b.SetPixel(-1, 0, clWhite);          // ignored
  b.SetSize(4, 4);
  EXPECT_EQ(b.Pixel(2, 1), RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(b.ScanLine(4), nullptr);
  // The two SetSize calls and the pixel inside count; the pixel outside changes nothing and
  // reports nothing.
  EXPECT_EQ(changes, 3);
}

class Control : public testing::Test {
 protected:
  // Writes each event into a log, so that a test can compare the order of events as well as their
  // number.
  struct TProbe : TCustomControl {
    std::vector<std::string> log;
    void Paint() override {
      Canvas().Brush.Color = clRed;
      Canvas().TextRect(Rect(2, 2, 10, 10), 1, 1, u"abc");
      log.push_back("paint");
    }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
      log.push_back(std::string("down") + (s & ssDouble ? " double" : "") + (b == TMouseButton::mbRight ? " right" : ""));
      // Passes the press on, so the mouse handling of the base class still takes place.
      TCustomControl::MouseDown(b, s, x, y);
    }
    void DblClick() override { log.push_back("dblclick"); }
    void Click() override { log.push_back("click"); }
    void KeyDown(uint16_t& k, TShiftState) override { log.push_back("key " + std::to_string(k)); }
    void KeyPress(char16_t& c) override { log.push_back(std::string("char ") + char(c)); }
    void FocusIn() override { log.push_back("in"); }
    void FocusOut() override { log.push_back("out"); }
    void Resize() override { log.push_back("resize"); }
  };
  TFakePlatform platform;
  TProbe c;
  // Declared after the control and the platform it refers to, and so destroyed before them.
  TFakeHost host{c, platform};
};

TEST_F(Control, ReleaseOutsideIsNoClick) {
  c.SetBounds(0, 0, 50, 50);
  // Setting the bounds has logged a resize, which does not belong to the events under test.
  c.log.clear();
  host.Press(5, 5);
  host.Release(80, 5);  // released outside: no click
  EXPECT_EQ(c.log, (std::vector<std::string>{"down"}));
}

TEST_F(Control, EventsInOrder) {
  c.SetBounds(0, 0, 20, 20);
  c.log.clear();
  host.Press(1, 1);
  host.Release(1, 1);
  // A double click reports dblclick first and then a press marked as double. The release that
  // follows brings no second click.
  host.DoubleClick(1, 1);
  host.Release(1, 1);
  host.Press(1, 1, TMouseButton::mbRight);
  // Releasing the right button is no click either.
  host.Release(1, 1, TMouseButton::mbRight);
  host.Key(VK_F5);
  host.Type(u"x");
  c.SetFocus();
  // The control has the focus already, so this second call logs nothing.
  c.SetFocus();
  host.Blur();
  EXPECT_EQ(c.log, (std::vector<std::string>{"down", "click", "dblclick", "down double", "down right",
                                             "key 116", "char x", "in", "out"}));
}

TEST_F(Control, BoundsAndPaint) {
  c.SetBounds(3, 4, 20, 10);
  EXPECT_EQ(host.BoundsChanges, 1);
  ASSERT_EQ(host.Invalidations.size(), 1u);
  // The area is in the control's own coordinates: it starts at 0, 0 and not at 3, 4.
  EXPECT_EQ(host.Invalidations[0].R, Rect(0, 0, 20, 10));
  c.SetBounds(5, 4, 20, 10);  // moved, not resized
  EXPECT_EQ(host.Invalidations.size(), 1u);
  EXPECT_EQ(c.BoundsRect(), Rect(5, 4, 25, 14));

  c.SetColor(clAqua);
  // The flag asks for the background to be erased, which is the first of the two calls; the
  // probe's text is the second.
  auto calls = host.Paint(Rect(0, 0, 8, 8), true);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Op, TDrawCall::opFill);  // the erase in the control's colour
  EXPECT_EQ(calls[0].Color, clAqua);
  EXPECT_EQ(calls[1].Op, TDrawCall::opText);
  EXPECT_TRUE(calls[1].Clipped);
  EXPECT_EQ(calls[1].Clip, Rect(2, 2, 10, 10));
  EXPECT_EQ(calls[1].Brush.Color, clRed);
  EXPECT_EQ(c.Canvas().Surface(), nullptr);  // no drawing between paints
  EXPECT_EQ(c.Canvas().TextWidth(u"ab"), platform.Metrics.Extent(c.Canvas().Font, u"ab").cx);
}

TEST(Timer, FiresEveryIntervalWhileEnabled) {
  TFakePlatform platform;
  std::vector<uint32_t> fired;
  {
    TTimer t;
    t.OnTimer = [&](TObject*) { fired.push_back(platform.TickCount()); };
    t.SetInterval(50);
    platform.Advance(100);
    EXPECT_TRUE(fired.empty());  // disabled
    t.SetEnabled(true);          // due at 150
    platform.Advance(120);
    t.SetInterval(100);  // restarts: due at 320
    // The clock goes from 220 to 420 here, with ticks at 320 and 420. The tick due at 250 under
    // the old interval must not come.
    platform.Advance(200);
    t.SetEnabled(false);
    platform.Advance(500);
    t.SetEnabled(true);
    // Still scheduled when the block ends, so the destructor has to take the timer out.
    EXPECT_TRUE(platform.Scheduled(t));
  }
  platform.Advance(1000);  // the destroyed timer left the schedule
  EXPECT_EQ(fired, (std::vector<uint32_t>{150, 200, 320, 420}));
}

TEST(Timer, TickMayStopItself) {
  TFakePlatform platform;
  TTimer t;
  int n = 0;
  t.SetInterval(10);
  t.OnTimer = [&](TObject*) {
    // Switches the timer off from inside its own tick, at 30. The 70 ms left in this Advance()
    // must bring no more ticks.
    if (++n == 3) t.SetEnabled(false);
  };
  t.SetEnabled(true);
  platform.Advance(100);
  EXPECT_EQ(n, 3);
}

TEST(Clipboard, TextRoundTrip) {
  TFakePlatform platform;
  EXPECT_FALSE(Clipboard().HasText());
  Clipboard().SetAsText(u"line\r\n\u00e9");
  EXPECT_TRUE(Clipboard().HasText());
  // The line end and the accented letter come back unchanged.
  EXPECT_EQ(Clipboard().AsText(), u"line\r\n\u00e9");
  EXPECT_EQ(platform.Clip, u"line\r\n\u00e9");
}

TEST(Canvas, Frame3DDrawsEachSideOnce) {
  TFakePlatform platform;
  k41test::TRecordingSurface s(platform.Metrics);
  TCanvas c;
  c.SetSurface(&s, Rect(0, 0, 10, 10));
  TRect r = Rect(0, 0, 10, 6);
  // Two rings of four lines give the eight calls below, and r is left as the inside, two pixels
  // smaller on each side.
  Frame3D(c, r, clWhite, clBlack, 2);
  EXPECT_EQ(r, Rect(2, 2, 8, 4));
  ASSERT_EQ(s.Calls.size(), 8u);
  // Outer ring: left and top white, right and bottom black, end points excluded.
  EXPECT_EQ(s.Calls[0].Points, (std::vector<TPoint>{{0, 5}, {0, 0}}));
  EXPECT_EQ(s.Calls[1].Points, (std::vector<TPoint>{{0, 0}, {9, 0}}));
  EXPECT_EQ(s.Calls[2].Points, (std::vector<TPoint>{{9, 0}, {9, 5}}));
  // A line does not draw its end point, so it has to aim at x = -1 to reach pixel 0. It also makes
  // the bottom left corner black, over the white line that started there.
  EXPECT_EQ(s.Calls[3].Points, (std::vector<TPoint>{{9, 5}, {-1, 5}}));
  EXPECT_EQ(s.Calls[1].Pen.Color, clWhite);
  EXPECT_EQ(s.Calls[3].Pen.Color, clBlack);

  s.Calls.clear();
  // Three points make two lines, and the pen is left at the last point.
  c.Polyline({{1, 1}, {5, 1}, {5, 4}});
  ASSERT_EQ(s.Calls.size(), 2u);
  EXPECT_EQ(s.Calls[1].Points, (std::vector<TPoint>{{5, 1}, {5, 4}}));
  EXPECT_EQ(c.PenPos(), (TPoint{5, 4}));
  c.SetSurface(nullptr, TRect{});
  c.FillRect(Rect(0, 0, 5, 5));  // between paints: nothing drawn
  EXPECT_EQ(s.Calls.size(), 2u);
}

}  // namespace

#include "platform/EventGuard.h"

namespace {

TEST(EventGuard, EscapedExceptionsGoToTheHandler) {
  std::string seen;
  // The handler is global, so the old one is kept and put back at the end of the test.
  auto old = k41::SetApplicationExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      seen = x.what();
    }
    throw 1;  // a failing handler is contained as well
  });
  // Neither this exception nor the one thrown by the handler may come out of Guarded(), or the
  // test would end here.
  k41::Guarded([] { throw std::runtime_error("tick"); });
  EXPECT_EQ(seen, "tick");
  int ran = 0;
  k41::Guarded([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  k41::SetApplicationExceptionHandler(old);
}

}  // namespace

namespace {

using namespace k41;

TEST(ControlTree, ChildrenGetHostsInTheirParentsHost) {
  TFakePlatform platform;
  TCustomControl parent, a, b;
  a.SetParent(&parent);  // before the parent has a host
  {
    k41test::TFakeHost host(parent, platform);
    // The child was added first, so it gets its host when the parent does. b, added later, gets
    // one at once.
    k41test::TFakeHost* ha = host.ChildHost(a);
    ASSERT_NE(ha, nullptr);
    EXPECT_EQ(a.Host(), ha);
    b.SetParent(&parent);
    EXPECT_EQ(b.Host(), host.ChildHost(b));
    EXPECT_EQ(parent.Children(), (std::vector<TCustomControl*>{&a, &b}));
    b.SetParent(nullptr);  // taken off: its host goes
    EXPECT_EQ(b.Host(), nullptr);
    EXPECT_EQ(host.ChildHost(b), nullptr);
    a.SetBounds(1, 2, 3, 4);
    EXPECT_EQ(ha->BoundsChanges, 1);
  }
  EXPECT_EQ(a.Host(), nullptr);  // the parent's host took the child's with it
  {
    auto c = std::make_unique<TCustomControl>();
    c->SetParent(&parent);
    // A child that is destroyed takes itself out of its parent's list, which would otherwise keep
    // a dangling pointer.
    c.reset();
    EXPECT_EQ(parent.Children(), (std::vector<TCustomControl*>{&a}));
  }
  {
    auto p = std::make_unique<TCustomControl>();
    b.SetParent(p.get());
    // A parent does not own its children: b lives on and merely loses its parent.
    p.reset();
    EXPECT_EQ(b.Parent(), nullptr);
  }
}

TEST(ControlTree, ControlGoneBeforeItsHost) {
  TFakePlatform platform;
  auto c = std::make_unique<TCustomControl>();
  k41test::TFakeHost host(*c, platform);
  // There is nothing to compare: the check is that the host's destructor, which runs at the end of
  // the test, gets by without the control.
  c.reset();  // the host must not reach the control any more
}

}  // namespace
