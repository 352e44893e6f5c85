/*
 * The Qt side of the control library is driven from outside: made-up key and mouse events,
 * rendering into an image and a running event loop go in, and a probe's log, pixels and counters
 * show what arrives. The application object must exist before widgets or events are used, so every
 * test calls App() first. The tests that use controls, surfaces or timers then create a
 * TQtPlatform, which has to outlive them and is therefore declared ahead of them. Pixel checks sit
 * on the edges of shapes, where an off-by-one shows.
 */
#include "platform/qt/QtControlHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

// Fontconfig keeps a cache for the process that the leak checker would
// report; it is the font library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using namespace k41;

// Qt keeps references to argc and argv as long as the application lives, so all three are static.
// The platform variable must be set before the constructor reads it; a value from outside is
// respected, and otherwise no display is needed.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test_platform_qt";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Kept to the end of the process: destroying it among the static
  // destructors would run after parts of Qt are gone.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A control that records what it receives in order, so one comparison of the log checks both the
// events and their sequence. Its drawing puts shapes beside bare background to make their edges
// measurable.
struct TProbe : TCustomControl {
  std::vector<std::string> log;
  void Paint() override {
    TCanvas& c = Canvas();
    c.Brush.Color = clRed;
    c.FillRect(Rect(0, 0, 10, 10));
    c.Brush.Color = clBtnFace;
    c.FillRect(Rect(0, 20, 10, 30));
    c.Pen.Color = clBlue;
    c.MoveTo(0, 12);
    c.LineTo(10, 12);
    c.Brush.Color = clLime;
    // Four wide letters need far more than the 4 pixels from x = 20 to 24, so a background that
    // ignored the clip would colour pixel 24 as well.
    c.TextRect(Rect(20, 0, 24, 40), 20, 0, u"WWWW");  // a background clipped to 4 pixels
  }
  void MouseDown(TMouseButton, TShiftState s, int x, int y) override {
    log.push_back("down" + std::string(s & ssDouble ? " double " : " ") + std::to_string(x) + "," + std::to_string(y));
  }
  void MouseUp(TMouseButton, TShiftState, int, int) override { log.push_back("up"); }
  void DblClick() override { log.push_back("dblclick"); }
  // The key is logged as its number: 9 for Tab, 112 for F1.
  void KeyDown(uint16_t& k, TShiftState s) override {
    log.push_back("key " + std::to_string(k) + (s & ssShift ? " shift" : ""));
  }
  void KeyPress(char16_t& c) override { log.push_back("char " + std::to_string(int(c))); }
};

TEST(QtKeys, TranslationByPhysicalKey) {
  App();
  const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, pad = Qt::KeypadModifier;
  // With a keycode the physical key decides: keycode 10 gives '1' even when the layout types an
  // ampersand. Without one, the symbol is traced back to its key on a US keyboard, so an
  // exclamation mark also gives '1'. Control with a letter types its low five bits, hence C gives
  // 3 even if Qt supplies no text. Delete and Alt combinations type nothing, and a letter with no
  // key code of its own still delivers its character.
  struct {
    int key;
    Qt::KeyboardModifiers mods;
    const char* text;
    quint32 scan;  // X keycode, 0 for none
    uint16_t vk;
    TShiftState shift;
    std::u16string chars;
  } cases[] = {
      {Qt::Key_Exclam, shift, "!", 0, '1', ssShift, u"!"},
      {Qt::Key_Exclam, shift, "!", 10, '1', ssShift, u"!"},
      {Qt::Key_Ampersand, none, "&", 10, '1', 0, u"&"},  // a French layout's "1" key
      {Qt::Key_ParenRight, shift, ")", 0, '0', ssShift, u")"},
      {Qt::Key_Question, shift, "?", 61, VK_OEM_2, ssShift, u"?"},
      {Qt::Key_Colon, shift, ":", 0, VK_OEM_1, ssShift, u":"},
      {Qt::Key_Asterisk, shift, "*", 0, '8', ssShift, u"*"},
      {Qt::Key_5, pad, "5", 84, VK_NUMPAD5, 0, u"5"},
      {Qt::Key_Asterisk, pad, "*", 0, VK_MULTIPLY, 0, u"*"},
      {Qt::Key_Minus, pad, "-", 0, VK_SUBTRACT, 0, u"-"},
      {Qt::Key_Enter, pad, "\r", 0, VK_RETURN, 0, u"\r"},
      {Qt::Key_Home, pad, "", 0, VK_HOME, 0, u""},
      {Qt::Key_Tab, none, "\t", 0, VK_TAB, 0, u"\t"},
      {Qt::Key_Backtab, shift, "", 0, VK_TAB, ssShift, u"\t"},
      {Qt::Key_Return, none, "", 0, VK_RETURN, 0, u"\r"},
      {Qt::Key_Backspace, none, "\b", 0, VK_BACK, 0, u"\b"},
      {Qt::Key_Escape, none, "", 0, VK_ESCAPE, 0, u"\x1b"},
      {Qt::Key_Delete, none, "\x7f", 0, VK_DELETE, 0, u""},
      {Qt::Key_F5, none, "", 0, VK_F5, 0, u""},
      {Qt::Key_F12, none, "", 0, 0x7B, 0, u""},
      {Qt::Key_PageDown, none, "", 0, VK_NEXT, 0, u""},
      {Qt::Key_A, Qt::ControlModifier, "\x01", 0, 'A', ssCtrl, u"\x01"},
      {Qt::Key_C, Qt::ControlModifier, "", 0, 'C', ssCtrl, u"\x03"},
      {Qt::Key_A, Qt::AltModifier, "a", 0, 'A', ssAlt, u""},
      {Qt::Key_1, Qt::ControlModifier, "1", 10, '1', ssCtrl, u""},
      {Qt::Key_BracketLeft, Qt::ControlModifier, "\x1b", 34, VK_OEM_4, ssCtrl, u"\x1b"},
      {Qt::Key_A, shift, "A", 46, 'A', ssShift, u"A"},  // letters by the layout, not the scan code
      {Qt::Key_Eacute, none, "\xc3\xa9", 0, 0, 0, u"\u00e9"},
  };
  for (const auto& c : cases) {
    // The two zeros are the native virtual key and native modifiers, so only the scan code carries
    // platform data here.
    QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.scan, 0, 0, QString::fromUtf8(c.text));
    TTranslatedKey k = TranslateKey(e, true);
    EXPECT_EQ(k.Key, c.vk) << std::hex << c.key;
    EXPECT_EQ(k.Shift, c.shift) << std::hex << c.key;
    EXPECT_EQ(k.Chars, c.chars) << std::hex << c.key;
  }
}

TEST(QtHost, MouseDoubleClickAndEveryKeyReachTheControl) {
  App();
  TQtPlatform platform;
  QWidget top;
  TProbe probe;
  probe.SetBounds(0, 0, 40, 40);
  // Declared last and so destroyed first: the host leaves its parent before top deletes its
  // remaining children, and it goes before the probe it serves.
  TQtControlHost host(probe, &top);
  EXPECT_EQ(host.geometry(), QRect(0, 0, 40, 40));
  QPointF at(5, 6);
  QMouseEvent press(QEvent::MouseButtonPress, at, top.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, top.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // Qt sends this event in place of the second press. The control must then see a double click
  // followed by a button down marked as double, and after that the release.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, top.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&host, &press);
  QApplication::sendEvent(&host, &release);
  QApplication::sendEvent(&host, &dbl);
  QApplication::sendEvent(&host, &release);
  // Qt reports Shift+Tab as a key of its own with no text here. The control has to get an ordinary
  // Tab with shift, together with the character 9.
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier, "");
  QKeyEvent f1over(QEvent::ShortcutOverride, Qt::Key_F1, Qt::NoModifier, "");
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, "");
  QApplication::sendEvent(&host, &tab);
  EXPECT_TRUE(QApplication::sendEvent(&host, &f1over));
  // Accepting the override tells Qt to deliver F1 as a normal key press and not use it as a
  // shortcut. The override itself must not be logged, so 112 appears once in the log.
  EXPECT_TRUE(f1over.isAccepted());
  QApplication::sendEvent(&host, &f1);
  EXPECT_EQ(probe.log, (std::vector<std::string>{"down 5,6", "up", "dblclick", "down double 5,6", "up",
                                                 "key 9 shift", "char 9", "key 112"}));
  // Bounds pass in both directions: from the control to the widget here, and from the widget back
  // to the control below.
  probe.SetBounds(3, 4, 50, 20);
  EXPECT_EQ(host.geometry(), QRect(3, 4, 50, 20));
  // Qt holds back the resize event of a hidden widget until it is shown, so the control would not
  // hear of the new size without this.
  top.show();
  host.resize(60, 30);  // sized by the toolkit
  // The rectangle holds edges, not sizes: 3 + 60 = 63 and 4 + 30 = 34.
  EXPECT_EQ(probe.BoundsRect(), Rect(3, 4, 63, 34));
}

TEST(QtHost, PaintsThroughQPainter) {
  App();
  TQtPlatform platform;
  TProbe probe;
  probe.SetBounds(0, 0, 40, 40);
  TQtControlHost host(probe);
  QImage img(40, 40, QImage::Format_RGB32);
  // Black is not among the probe's colours, so a pixel that is still black was neither erased nor
  // drawn.
  img.fill(Qt::black);
  host.render(&img);
  EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(9, 9), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(10, 10), qRgb(0xF0, 0xF0, 0xF0));  // exclusive edges; the first paint erased
  EXPECT_EQ(img.pixel(5, 25), qRgb(0xF0, 0xF0, 0xF0));  // the system colour, resolved at drawing
  EXPECT_EQ(img.pixel(0, 12), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(9, 12), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(10, 12), qRgb(0xF0, 0xF0, 0xF0));  // the line's end point is not drawn
  EXPECT_EQ(img.pixel(20, 1), qRgb(0, 255, 0));  // text background inside the clip
  EXPECT_EQ(img.pixel(24, 1), qRgb(0xF0, 0xF0, 0xF0));  // and not beyond it
  img.fill(Qt::black);
  host.render(&img);  // no erase asked for this time
  EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 0));
  // Invalidating asks for the background to be erased again, which the second render did not do.
  probe.Invalidate();
  host.render(&img);
  EXPECT_EQ(img.pixel(10, 10), qRgb(0xF0, 0xF0, 0xF0));
}

TEST(QtSurface, RectanglesPolygonsAndBitmaps) {
  App();
  TQtPlatform platform;
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(Qt::white);
  TBitmap bmp;
  bmp.SetSize(2, 2);
  // Only this pixel gets a known colour. It sits in the corner that the source rectangle below
  // picks out.
  bmp.SetPixel(1, 1, RGB(1, 2, 3));
  {
    // The inner block ends the painter before the image is examined, so the drawing is complete by
    // then.
    QPainter p(&img);
    TQtSurface s(p);
    // The right and bottom edges are exclusive, so the outline runs through column 4 and row 4,
    // and pixel (5, 5) stays white.
    s.Rectangle(Rect(0, 0, 5, 5), TPen{clRed}, TBrush{clBlue});
    s.Polygon({{10, 0}, {19, 0}, {19, 9}, {10, 9}}, TPen{clLime}, TBrush{clLime});
    // The source rectangle from 1 to 2 is a single pixel. It lands just below the polygon, whose
    // outline ends at row 9, and its right neighbour must stay white.
    s.Draw(10, 10, bmp, Rect(1, 1, 2, 2));
    s.FrameRect(Rect(0, 10, 5, 15), clBlack);
  }
  EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(4, 4), qRgb(255, 0, 0));  // outline inside the right and bottom edges
  EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(2, 2), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(15, 5), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(10, 10), qRgb(1, 2, 3));  // the source part only
  EXPECT_EQ(img.pixel(11, 10), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(4, 14), qRgb(0, 0, 0));
  // A frame draws the border alone; the inside keeps what was there.
  EXPECT_EQ(img.pixel(2, 12), qRgb(255, 255, 255));
}

TEST(QtHost, ChildControlsGetChildWidgets) {
  App();
  TQtPlatform platform;
  TProbe parent, child;
  parent.SetBounds(0, 0, 100, 100);
  child.SetBounds(10, 20, 30, 40);
  child.SetParent(&parent);
  // The child joined its parent before any widget existed, so creating the parent's host has to
  // create the child's too. The host is on the heap because the test decides when it goes.
  auto* top = new TQtControlHost(parent);
  auto* w = dynamic_cast<TQtControlHost*>(child.Host());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parentWidget(), top);
  EXPECT_EQ(w->geometry(), QRect(10, 20, 30, 40));
  // The position is in the child's own coordinates, so the log must say 1,2 and not 11,22.
  QPointF at(1, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  EXPECT_EQ(child.log, (std::vector<std::string>{"down 1,2"}));
  child.SetParent(nullptr);
  EXPECT_EQ(child.Host(), nullptr);
  // No event loop has run since the child was detached, so its widget must be gone at once, not
  // merely scheduled for deletion.
  EXPECT_TRUE(top->findChildren<TQtControlHost*>().isEmpty());
  {
    TProbe gone;
    gone.SetParent(&parent);
  }  // the control went first: its widget stays inert until its parent goes
  // This also deletes the widget whose control has already been destroyed, so its destructor must
  // not reach for that control. It comes before parent leaves scope.
  delete top;
}

TEST(QtPlatform, TimersClipboardAndMetrics) {
  App();
  TQtPlatform platform;
  TTimer t;
  int ticks = 0;
  t.SetInterval(5);
  t.OnTimer = [&](TObject*) {
    // The timer is stopped from inside its own handler. At 5 ms a tick, the 200 ms below would
    // allow about 40, so exactly 3 shows that stopping takes effect at once.
    if (++ticks == 3) t.SetEnabled(false);
  };
  t.SetEnabled(true);
  // Timers only fire while an event loop runs, so the loop is run for a fixed time and then told
  // to quit.
  QEventLoop loop;
  QTimer::singleShot(200, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(ticks, 3);
  {
    TTimer gone;  // destroyed while running: no tick afterwards
    gone.SetInterval(1);
    // It adds to the same counter, so a late tick from the destroyed timer would push it past 3 in
    // the 20 ms that follow.
    gone.OnTimer = [&](TObject*) { ++ticks; };
    gone.SetEnabled(true);
  }
  QTimer::singleShot(20, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(ticks, 3);
  Clipboard().SetAsText(u"abc\u00e9");
  EXPECT_TRUE(Clipboard().HasText());
  EXPECT_EQ(Clipboard().AsText(), u"abc\u00e9");
  TFont f;
  f.SetName(u"Courier New");
  f.SetSize(12);
  TSize one = Platform().TextExtent(f, u"W"), four = Platform().TextExtent(f, u"WWWW");
  EXPECT_GT(one.cx, 0);
  // With an advance of 9.6 pixels, one letter would round to 10 and four to 38. Columns line up
  // only if the advance itself is whole.
  EXPECT_EQ(four.cx, 4 * one.cx);  // whole pixels a character
  // 12 points are 16 pixels at 96 dots an inch, and a line is at least as high as its font size.
  EXPECT_GE(one.cy, 16);
}

}  // namespace
