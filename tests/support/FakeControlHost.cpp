/*
 * Stands in for the window system in control tests, with input going one way and recorded drawing
 * the other. A TFakeHost turns simulated mouse, key and paint requests into Host calls on its
 * control, and each paint goes to a new recording surface whose calls are returned. TFakePlatform
 * supplies the clock, and timers fire only inside Advance, so timing does not depend on real time.
 * Hosts refer to the platform for metrics, so it must outlive them.
 */
#include "tests/support/FakeControlHost.h"

namespace k41test {

using namespace k41;

// Both sizes must be positive for the fixed cell to apply. Otherwise a 13 pixel font gives a cell
// of 7 by 16: 14 / 2 wide and 13 + 3 high.
TSize TFakeMetrics::CharCell(const TFont& font) const {
  if (FW > 0 && FH > 0) return {FW, FH};
  int px = font.PixelHeight();
  return {(px + 1) / 2, px + px / 4};
}

// Counts UTF-16 units on a single line, so a surrogate pair is two cells wide and a line break is
// one more character.
TSize TFakeMetrics::Extent(const TFont& font, std::u16string_view text) const {
  TSize c = CharCell(font);
  return {c.cx * int(text.size()), c.cy};
}

// Like the other drawing methods, fills in only the fields its kind of call uses; the rest keep
// their defaults.
void TRecordingSurface::FillRect(const TRect& r, TColor c) {
  TDrawCall d;
  d.Op = TDrawCall::opFill, d.R = r, d.Color = c;
  Calls.push_back(d);
}

void TRecordingSurface::FrameRect(const TRect& r, TColor c) {
  TDrawCall d;
  d.Op = TDrawCall::opFrame, d.R = r, d.Color = c;
  Calls.push_back(d);
}

void TRecordingSurface::Line(TPoint a, TPoint b, const TPen& pen) {
  TDrawCall d;
  d.Op = TDrawCall::opLine, d.Points = {a, b}, d.Pen = pen;
  Calls.push_back(d);
}

void TRecordingSurface::Polygon(const std::vector<TPoint>& points, const TPen& pen, const TBrush& brush) {
  TDrawCall d;
  d.Op = TDrawCall::opPolygon, d.Points = points, d.Pen = pen, d.Brush = brush;
  Calls.push_back(d);
}

void TRecordingSurface::Rectangle(const TRect& r, const TPen& pen, const TBrush& brush) {
  TDrawCall d;
  d.Op = TDrawCall::opRectangle, d.R = r, d.Pen = pen, d.Brush = brush;
  Calls.push_back(d);
}

void TRecordingSurface::Ellipse(const TRect& r, const TPen& pen, const TBrush& brush) {
  TDrawCall d;
  d.Op = TDrawCall::opEllipse, d.R = r, d.Pen = pen, d.Brush = brush;
  Calls.push_back(d);
}

void TRecordingSurface::Text(int x, int y, std::u16string_view text, const TFont& font, const TBrush& back,
                             const TRect* clip) {
  TDrawCall d;
  d.Op = TDrawCall::opText, d.Points = {{x, y}}, d.Text = text, d.Font = font, d.Brush = back;
  // Clipped tells a call without a clip from one whose clip is an empty rectangle.
  if (clip) d.Clipped = true, d.Clip = *clip;
  Calls.push_back(d);
}

void TRecordingSurface::Draw(int x, int y, const TBitmap& bmp, const TRect& src) {
  TDrawCall d;
  // Only the address is kept, so the bitmap must still exist when a test looks into it, and it
  // then shows its current contents.
  d.Op = TDrawCall::opDraw, d.Points = {{x, y}}, d.R = src, d.Bitmap = &bmp;
  Calls.push_back(d);
}

TSize TRecordingSurface::TextExtent(const TFont& font, std::u16string_view text) {
  return FMetrics.Extent(font, text);
}

std::vector<TDrawCall> Only(const std::vector<TDrawCall>& calls, TDrawCall::TOp op) {
  std::vector<TDrawCall> out;
  for (const TDrawCall& d : calls)
    if (d.Op == op) out.push_back(d);
  return out;
}

std::vector<TDrawCall> TRecordingSurface::Of(TDrawCall::TOp op) const { return Only(Calls, op); }

// The platform replaced here is put back by the destructor, so nested instances must end in
// reverse order.
TFakePlatform::TFakePlatform() : FPrevious(SetPlatform(this)) {}

TFakePlatform::~TFakePlatform() { SetPlatform(FPrevious); }

// Any change to an enabled timer restarts its full interval from the current fake time.
void TFakePlatform::TimerChanged(TTimer& timer) {
  if (timer.Enabled())
    FDue[&timer] = FNow + timer.Interval();
  else
    FDue.erase(&timer);
}

// With a 100 ms timer started at 0, Advance(250) ticks at 100 and 200, leaves the clock at 250 and
// the next tick due at 300. The search starts afresh after each tick, because a handler may start,
// stop or change timers.
void TFakePlatform::Advance(uint32_t ms) {
  uint32_t end = FNow + ms;
  for (;;) {
    TTimer* next = nullptr;
    uint32_t when = end;
    // A timer due exactly at the end still fires. Equal due times go by the map's order, which is
    // that of the timers' addresses, so tests should not rely on it.
    for (auto& [t, due] : FDue)
      if (due <= when && (!next || due < when)) next = t, when = due;
    if (!next) break;
    // The clock is set before the tick, so the handler reads the due time and timers it starts
    // count from there.
    FNow = when;
    // A timer with a zero interval would fire for ever within one instant.
    FDue[next] = when + (next->Interval() ? next->Interval() : 1);
    // The next due time is already stored, so a handler that disables its timer removes that entry
    // for good.
    next->Tick();
  }
  FNow = end;
}

TFakeHost::TFakeHost(TCustomControl& control, TFakePlatform& platform) : FControl(&control), FPlatform(platform) {
  FControl->SetHost(this);
}

TFakeHost::~TFakeHost() {
  FChildren.clear();
  // The control may have been destroyed already, which clears FControl, or been given another
  // host, which must stay in place.
  if (FControl && FControl->Host() == this) FControl->SetHost(nullptr);
}

void TFakeHost::AdoptChild(TCustomControl& child) { FChildren.push_back(std::make_unique<TFakeHost>(child, FPlatform)); }

void TFakeHost::ReleaseChild(TCustomControl& child) {
  // Erasing the entry destroys the child's host, whose destructor detaches it from the child.
  std::erase_if(FChildren, [&](const std::unique_ptr<TFakeHost>& h) { return h->FControl == &child; });
}

TFakeHost* TFakeHost::ChildHost(const TCustomControl& child) const {
  for (const auto& h : FChildren)
    if (h->FControl == &child) return h.get();
  return nullptr;
}

std::vector<TDrawCall> TFakeHost::Paint(bool erase) { return Paint(FControl->ClientRect(), erase); }

std::vector<TDrawCall> TFakeHost::Paint(const TRect& clip, bool erase) {
  TRecordingSurface s(FPlatform.Metrics);
  FControl->HostPaint(s, clip, erase);
  return s.Calls;
}

void TFakeHost::Press(int x, int y, TMouseButton b, TShiftState s) { FControl->HostMouseDown(b, s, x, y); }
void TFakeHost::Move(int x, int y, TShiftState s) { FControl->HostMouseMove(s, x, y); }
void TFakeHost::Release(int x, int y, TMouseButton b, TShiftState s) { FControl->HostMouseUp(b, s, x, y); }

// Sends neither the first click nor the final release; a test that needs the whole sequence adds
// them with Press and Release.
void TFakeHost::DoubleClick(int x, int y) {
  FControl->HostDblClick();
  FControl->HostMouseDown(TMouseButton::mbLeft, ssLeft | ssDouble, x, y);
}

// Produces no character: text input comes from Type, which in turn sends no key down or up.
void TFakeHost::Key(uint16_t vk, TShiftState s) {
  FControl->HostKeyDown(vk, s);
  FControl->HostKeyUp(vk, s);
}

void TFakeHost::Type(std::u16string_view chars) {
  for (char16_t c : chars) FControl->HostKeyPress(c);
}

}  // namespace k41test
