/*
 * Implements the toolkit-independent base of the controls: platform lookup, timers, the common
 * control and the bevelled panel. A control reaches the window system only through its FHost,
 * which passes input and paint requests in through the Host... methods; these keep the enabled,
 * click and focus rules and then call the overridable handlers, which raise the On... events.
 * Without a host the state still changes, but requests to repaint, focus or move the caret do
 * nothing. Until SetPlatform installs a platform, a built-in headless one answers.
 */
#include "platform/Controls.h"

#include <chrono>

namespace k41 {

// ---- platform

TColor TPlatform::SystemColor(int index) {
  switch (index) {
    case 0: return 0xC8C8C8;   // scroll bar
    case 5: return 0xFFFFFF;   // window
    case 8: return 0x000000;   // window text
    case 13: return 0xFF9933;  // highlight
    case 14: return 0xFFFFFF;  // highlighted text
    case 15: return 0xF0F0F0;  // button face
    case 16: return 0xA0A0A0;  // button shadow
    case 17: return 0x6D6D6D;  // grey text
    case 18: return 0x000000;  // button text
    case 20: return 0xFFFFFF;  // button highlight
    case 21: return 0x696969;  // 3-D dark shadow
    case 22: return 0xE3E3E3;  // 3-D light
    default: return 0x808080;
  }
}

// Scroll bar sizes are 17 in both directions; an index that is not listed gives 0 rather than an
// error.
int TPlatform::SystemMetric(int index) {
  switch (index) {
    case SM_CXVSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYHSCROLL: return 17;
    default: return 0;
  }
}

namespace {

// Stands in when no platform is installed. It ignores TimerChanged, so a timer fires here only if
// someone calls Tick, and its clipboard is a plain string inside the process.
class THeadlessPlatform : public TPlatform {
 public:
  uint32_t TickCount() override {
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days; compare times by
    // unsigned subtraction.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void TimerChanged(TTimer&) override {}
  // Text is measured as a fixed cell of 8 by 16 per UTF-16 unit whatever the font, so "abc" is 24
  // wide.
  TSize TextExtent(const TFont&, std::u16string_view text) override { return {int(text.size()) * 8, 16}; }
  int CaretBlinkTime() override { return FBlink; }
  void SetCaretBlinkTime(int ms) override { FBlink = ms; }
  std::u16string ClipboardText() override { return FClip; }
  void SetClipboardText(std::u16string_view text) override { FClip = text; }
  bool ClipboardHasText() override { return !FClip.empty(); }

 private:
  int FBlink = 530;
  std::u16string FClip;
};

THeadlessPlatform gHeadless;
TPlatform* gPlatform = nullptr;

}  // namespace

TPlatform& Platform() { return gPlatform ? *gPlatform : gHeadless; }

// Returns the platform installed before, or null when there was none, so a caller can put it back.
// The pointer is only stored, never deleted, and must stay valid while it is installed.
TPlatform* SetPlatform(TPlatform* p) {
  TPlatform* old = gPlatform;
  gPlatform = p;
  return old;
}

// ---- timer

TTimer::~TTimer() {
  // The flag is cleared first, so the platform sees a stopped timer and can let go of it while the
  // object still exists.
  if (FEnabled) {
    FEnabled = false;
    Platform().TimerChanged(*this);
  }
}

void TTimer::SetEnabled(bool on) {
  if (FEnabled == on) return;
  FEnabled = on;
  Platform().TimerChanged(*this);
}

void TTimer::SetInterval(unsigned ms) {
  if (FInterval == ms) return;
  FInterval = ms;
  // A stopped timer only stores the interval; the platform hears of it once the timer is enabled.
  if (FEnabled) Platform().TimerChanged(*this);
}

void TTimer::Tick() {
  // Tested again here, so a tick that arrives after the timer was disabled is dropped.
  if (FEnabled && OnTimer) OnTimer(this);
}

// ---- control

TCustomControl::TCustomControl() = default;

// Leaves the parent first, while both hosts can still be told. Children are not owned: they are
// only cut loose, directly and not through SetParent, which would erase from FChildren during the
// loop.
TCustomControl::~TCustomControl() {
  SetParent(nullptr);
  for (TCustomControl* c : FChildren) c->FParent = nullptr;
  if (FHost) FHost->ControlDestroyed();
}

void TCustomControl::SetHost(TControlHost* host) {
  FHost = host;
  if (!host) return;
  // Picks up children that were given this parent before it had a host. The opposite order is
  // handled in SetParent.
  for (TCustomControl* c : FChildren)
    if (!c->FHost) host->AdoptChild(*c);
}

void TCustomControl::SetParent(TCustomControl* parent) {
  if (parent == FParent || parent == this) return;
  if (FParent) {
    std::erase(FParent->FChildren, this);
    // Both controls need a host here, since otherwise the old parent's host never took this
    // control in.
    if (FParent->FHost && FHost) FParent->FHost->ReleaseChild(*this);
  }
  FParent = parent;
  if (!parent) return;
  parent->FChildren.push_back(this);
  if (parent->FHost && !FHost) parent->FHost->AdoptChild(*this);
}

// Negative sizes become 0. A mere move tells the host but causes neither Resize nor a repaint, and
// the host learns the new bounds before Resize handlers run.
void TCustomControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  bool resized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (FHost) FHost->BoundsChanged();
  if (resized) {
    Resize();
    Invalidate();
  }
}

// The size comes from the host itself, so BoundsChanged is not called back; that would return the
// change to its source.
void TCustomControl::HostResized(int width, int height) {
  if (width == FWidth && height == FHeight) return;
  FWidth = width;
  FHeight = height;
  Resize();
}

void TCustomControl::SetEnabled(bool on) {
  if (FEnabled == on) return;
  FEnabled = on;
  Invalidate();
}

void TCustomControl::SetVisible(bool on) {
  if (FVisible == on) return;
  FVisible = on;
  if (FHost) FHost->VisibleChanged();
}

void TCustomControl::SetColor(TColor c) {
  if (FColor == c) return;
  FColor = c;
  Invalidate();
}

void TCustomControl::Loaded() { FLoading = false; }

void TCustomControl::Invalidate() { InvalidateRect(ClientRect(), true); }

void TCustomControl::InvalidateRect(const TRect& r, bool erase) {
  if (FHost) FHost->Invalidate(r, erase);
}

void TCustomControl::Repaint() {
  Invalidate();
  if (FHost) FHost->Update();
}

void TCustomControl::SetFocus() {
  if (FHost) FHost->SetFocus();
}

void TCustomControl::CreateCaret(int width, int height) {
  if (FHost) FHost->CreateCaret(width, height);
}
void TCustomControl::DestroyCaret() {
  if (FHost) FHost->DestroyCaret();
}
void TCustomControl::ShowCaret() {
  if (FHost) FHost->ShowCaret();
}
void TCustomControl::HideCaret() {
  if (FHost) FHost->HideCaret();
}
void TCustomControl::SetCaretPos(int x, int y) {
  if (FHost) FHost->SetCaretPos(x, y);
}

namespace {
// Takes the surface away again however the paint ends.
struct TSurfaceScope {
  TCanvas& canvas;
  ~TSurfaceScope() { canvas.SetSurface(nullptr, TRect{}); }
};
}  // namespace

void TCustomControl::HostPaint(TSurface& surface, const TRect& clip, bool erase) {
  FCanvas.SetSurface(&surface, clip);
  // Created after the surface is set, so the canvas lets go of it even when Paint throws; the
  // surface belongs to the caller and is used only during this call.
  TSurfaceScope scope{FCanvas};
  if (erase) EraseBackground(FCanvas);
  Paint();
}

bool TCustomControl::EraseBackground(TCanvas& canvas) {
  // The caller's brush is put back, so Paint starts with the same canvas state whether or not the
  // background was erased.
  TBrush saved = canvas.Brush;
  canvas.Brush = TBrush{FColor, TBrushStyle::bsSolid};
  canvas.FillRect(ClientRect());
  canvas.Brush = saved;
  return true;
}

void TCustomControl::HostMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!FEnabled) return;  // a disabled window gets no input
  // The second press of a double click does not arm a click. Press, release, double press, release
  // thus gives one Click, not two.
  if (button == TMouseButton::mbLeft && !(shift & ssDouble)) FClickPending = true;
  MouseDown(button, shift, x, y);
}

void TCustomControl::HostDblClick() {
  if (FEnabled) DblClick();
}

void TCustomControl::HostMouseMove(TShiftState shift, int x, int y) {
  if (FEnabled) MouseMove(shift, x, y);
}

void TCustomControl::HostMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (!FEnabled) return;
  if (button == TMouseButton::mbLeft && FClickPending) {
    // The pending click is used up even when the button is released outside the control, where no
    // Click follows. Click comes before MouseUp, so an OnClick handler runs ahead of OnMouseUp.
    FClickPending = false;
    if (ClientRect().Contains({x, y})) Click();
  }
  MouseUp(button, shift, x, y);
}

bool TCustomControl::HostMouseWheel(TShiftState shift, int delta, TPoint pos) {
  // A disabled control reports the wheel as not handled, without calling any handler.
  return FEnabled && DoMouseWheel(shift, delta, pos);
}

void TCustomControl::HostKeyDown(uint16_t key, TShiftState shift) {
  // KeyDown takes the key by reference, so a handler can change it for the code that runs after it
  // in the control; the host's own value is not affected.
  if (FEnabled) KeyDown(key, shift);
}
void TCustomControl::HostKeyPress(char16_t key) {
  if (FEnabled) KeyPress(key);
}
void TCustomControl::HostKeyUp(uint16_t key, TShiftState shift) {
  if (FEnabled) KeyUp(key, shift);
}

void TCustomControl::HostFocusIn() {
  // Repeated reports from the host are reduced to one FocusIn per change. Unlike mouse and key
  // input, focus is tracked for a disabled control too.
  if (FFocused) return;
  FFocused = true;
  FocusIn();
}

void TCustomControl::HostFocusOut() {
  if (!FFocused) return;
  FFocused = false;
  FocusOut();
}

void TCustomControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TCustomControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TCustomControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TCustomControl::Click() {
  if (OnClick) OnClick(this);
}
void TCustomControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
bool TCustomControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  // Stays false when no handler is set, so the host can tell that the wheel was not used.
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  return handled;
}
void TCustomControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TCustomControl::KeyPress(char16_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
void TCustomControl::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TCustomControl::FocusIn() {
  if (OnEnter) OnEnter(this);
}
void TCustomControl::FocusOut() {
  if (OnExit) OnExit(this);
}
void TCustomControl::Resize() {
  if (OnResize) OnResize(this);
}

// ---- panel

void TCustomPanel::SetBevelInner(TPanelBevel b) {
  if (FBevelInner == b) return;
  FBevelInner = b;
  Invalidate();
}
void TCustomPanel::SetBevelOuter(TPanelBevel b) {
  if (FBevelOuter == b) return;
  FBevelOuter = b;
  Invalidate();
}
void TCustomPanel::SetBevelWidth(int w) {
  // The least width is 1; a panel without a bevel is made with bvNone, not with a width of 0.
  if (w < 1) w = 1;
  if (FBevelWidth == w) return;
  FBevelWidth = w;
  Invalidate();
}
void TCustomPanel::SetBorderWidth(int w) {
  if (w < 0) w = 0;
  if (FBorderWidth == w) return;
  FBorderWidth = w;
  Invalidate();
}
void TCustomPanel::SetCaption(std::u16string_view s) {
  if (FCaption == s) return;
  FCaption = s;
  Invalidate();
}

void TCustomPanel::PaintBevel(TRect& r, TPanelBevel b) {
  if (b == TPanelBevel::bvNone) return;
  bool raised = b == TPanelBevel::bvRaised;
  // Raised and lowered differ only in which of the two colours comes first.
  Frame3D(Canvas(), r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, FBevelWidth);
}

// The same rectangle is passed by reference from step to step, from the outer bevel through the
// border to the inner bevel, so the order decides how they nest.
void TCustomPanel::PaintFrame(TRect& r) {
  PaintBevel(r, FBevelOuter);
  if (FBorderWidth > 0) Frame3D(Canvas(), r, Color(), Color(), FBorderWidth);
  PaintBevel(r, FBevelInner);
}

void TCustomPanel::Paint() {
  TRect r = ClientRect();
  // Runs before the fill, because r is then what the frame leaves over, and the fill must not
  // cover the bevels.
  PaintFrame(r);
  TCanvas& c = Canvas();
  c.Brush = TBrush{Color(), TBrushStyle::bsSolid};
  c.FillRect(r);
  if (!FCaption.empty()) {
    TSize sz = c.TextExtent(FCaption);
    // A clear brush keeps the text from painting a box behind itself.
    c.Brush.Style = TBrushStyle::bsClear;
    // Centred in the whole control, not in r: text 24 wide in a panel 100 wide starts at 38. Text
    // wider than the panel starts at a negative x, so both ends are cut.
    c.TextOut((Width() - sz.cx) / 2, (Height() - sz.cy) / 2, FCaption);
  }
}

}  // namespace k41
