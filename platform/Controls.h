// The control layer under the self-drawn controls. A control (TCustomControl)
// keeps its bounds and state and reacts through the familiar virtuals; the
// window it lives in is a TControlHost, and the services every control shares
// (clock, timers, text metrics, caret blink time, system colours and metrics,
// clipboard) come from one TPlatform. A toolkit adapter implements both; tests
// install fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Graphics.h"
#include "platform/VirtualKeys.h"

namespace k41 {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TShiftFlag : uint16_t {
  ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64
};
using TShiftState = uint16_t;

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;

// Indexes for TPlatform::SystemMetric (the Windows numbers).
enum : int { SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYVSCROLL = 20, SM_CXHSCROLL = 21 };

class TTimer;

class TPlatform {
 public:
  virtual ~TPlatform() = default;
  // Milliseconds from some fixed start.
  virtual uint32_t TickCount() = 0;
  // A timer's Enabled or Interval changed, or it is going away (Enabled
  // false): start, restart or stop its schedule. An enabled timer's OnTimer
  // runs every Interval milliseconds.
  virtual void TimerChanged(TTimer& timer) = 0;
  // Text metrics without a paint (the program measures on a scratch bitmap).
  virtual TSize TextExtent(const TFont& font, std::u16string_view text) = 0;
  virtual TColor SystemColor(int index);  // 0x00BBGGRR of a Windows colour index
  virtual int SystemMetric(int index);
  virtual int CaretBlinkTime() = 0;
  virtual void SetCaretBlinkTime(int ms) = 0;
  virtual std::u16string ClipboardText() = 0;
  virtual void SetClipboardText(std::u16string_view text) = 0;
  virtual bool ClipboardHasText() = 0;
};

// The platform in use. Until one is installed a headless one answers: no
// timers fire, text is 8 by 16 pixels a character, the clipboard is memory.
TPlatform& Platform();
// Installs p (nullptr goes back to the headless one); returns the previous.
TPlatform* SetPlatform(TPlatform* p);

// A periodic timer; its ticks arrive on the user-interface thread.
class TTimer : public TObject {
 public:
  TTimer() = default;
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  bool Enabled() const { return FEnabled; }
  unsigned Interval() const { return FInterval; }
  void SetEnabled(bool on);
  void SetInterval(unsigned ms);  // restarts the period when enabled
  // Called by the platform when the period has run out.
  void Tick();

  TNotifyEvent OnTimer;

 private:
  bool FEnabled = false;
  unsigned FInterval = 1000;
};

// The clipboard's text, as the program's clipboard object offers it.
struct TClipboard {
  std::u16string AsText() const { return Platform().ClipboardText(); }
  void SetAsText(std::u16string_view s) const { Platform().SetClipboardText(s); }
  bool HasText() const { return Platform().ClipboardHasText(); }
};
inline TClipboard Clipboard() { return {}; }

class TCustomControl;

// The window a control lives in. Rectangles are in the control's client
// coordinates.
class TControlHost {
 public:
  virtual ~TControlHost() = default;
  virtual void Invalidate(const TRect& r, bool erase) = 0;
  // Paint what is invalid now rather than later.
  virtual void Update() = 0;
  // The control's bounds changed from the control's side.
  virtual void BoundsChanged() = 0;
  virtual void SetFocus() = 0;
  virtual void CreateCaret(int width, int height) = 0;
  virtual void DestroyCaret() = 0;
  virtual void ShowCaret() = 0;
  virtual void HideCaret() = 0;
  virtual void SetCaretPos(int x, int y) = 0;
  virtual void VisibleChanged() {}
  // A child control was put on this host's control: give it a host of its
  // own inside this one. ReleaseChild takes that host away again.
  virtual void AdoptChild(TCustomControl& child) { (void)child; }
  virtual void ReleaseChild(TCustomControl& child) { (void)child; }
  // The control is going away before its host.
  virtual void ControlDestroyed() {}
};

class TCustomControl : public TObject {
 public:
  TCustomControl();
  ~TCustomControl() override;
  TCustomControl(const TCustomControl&) = delete;
  TCustomControl& operator=(const TCustomControl&) = delete;

  TControlHost* Host() const { return FHost; }
  // Also gives the control's children their hosts in the new one.
  void SetHost(TControlHost* host);

  // The control this one lies on (bounds are in its client coordinates);
  // parents do not own their children.
  TCustomControl* Parent() const { return FParent; }
  void SetParent(TCustomControl* parent);
  const std::vector<TCustomControl*>& Children() const { return FChildren; }

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  void SetWidth(int w) { SetBounds(FLeft, FTop, w, FHeight); }
  void SetHeight(int h) { SetBounds(FLeft, FTop, FWidth, h); }

  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool on);
  bool Visible() const { return FVisible; }
  void SetVisible(bool on);
  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool on) { FShowHint = on; }
  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool on) { FDoubleBuffered = on; }
  // The control paints every pixel itself; the host paints nothing behind it.
  bool Opaque() const { return FOpaque; }

  // Between BeginLoading and Loaded the control is being read from its
  // settings: setters only store.
  bool Loading() const { return FLoading; }
  void BeginLoading() { FLoading = true; }
  virtual void Loaded();

  TCanvas& Canvas() { return FCanvas; }
  void Invalidate();
  void InvalidateRect(const TRect& r, bool erase);
  void Repaint();  // invalidate and paint at once
  bool Focused() const { return FFocused; }
  void SetFocus();

  // The system caret of this control's window.
  void CreateCaret(int width, int height);
  void DestroyCaret();
  void ShowCaret();
  void HideCaret();
  void SetCaretPos(int x, int y);

  TNotifyEvent OnClick, OnDblClick, OnResize, OnEnter, OnExit;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // What a host calls. A press after a first one quickly enough is a double
  // click: HostDblClick, then HostMouseDown with ssDouble in the shift state.
  void HostPaint(TSurface& surface, const TRect& clip, bool erase);
  void HostMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void HostDblClick();
  void HostMouseMove(TShiftState shift, int x, int y);
  void HostMouseUp(TMouseButton button, TShiftState shift, int x, int y);
  bool HostMouseWheel(TShiftState shift, int delta, TPoint pos);
  void HostKeyDown(uint16_t key, TShiftState shift);
  void HostKeyPress(char16_t key);
  void HostKeyUp(uint16_t key, TShiftState shift);
  void HostFocusIn();
  void HostFocusOut();
  void HostResized(int width, int height);  // the host sized the window
  void HostSysColorChange() { SysColorChange(); }

 protected:
  virtual void Paint() {}
  // Called before Paint when the invalid part asked for an erase; answers
  // whether it is done. The default fills with Color.
  virtual bool EraseBackground(TCanvas& canvas);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void Click();
  virtual void DblClick();
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(char16_t& Key);
  virtual void KeyUp(uint16_t& Key, TShiftState Shift);
  virtual void FocusIn();
  virtual void FocusOut();
  virtual void Resize();
  virtual void SysColorChange() {}
  void SetOpaque(bool on) { FOpaque = on; }

 private:
  TControlHost* FHost = nullptr;
  TCustomControl* FParent = nullptr;
  std::vector<TCustomControl*> FChildren;
  TCanvas FCanvas;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TColor FColor = clBtnFace;
  bool FEnabled = true, FVisible = true, FShowHint = false, FDoubleBuffered = false, FOpaque = false;
  bool FLoading = false, FFocused = false, FClickPending = false;
};

enum class TPanelBevel : uint8_t { bvNone, bvLowered, bvRaised };

// A control with the panel's bevels and border. Its Paint draws the outer
// bevel, the border and the inner bevel, fills the rest with Color and
// centres the caption on it.
class TCustomPanel : public TCustomControl {
 public:
  TPanelBevel BevelInner() const { return FBevelInner; }
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  int BevelWidth() const { return FBevelWidth; }
  int BorderWidth() const { return FBorderWidth; }
  const std::u16string& Caption() const { return FCaption; }
  void SetBevelInner(TPanelBevel b);
  void SetBevelOuter(TPanelBevel b);
  void SetBevelWidth(int w);
  void SetBorderWidth(int w);
  void SetCaption(std::u16string_view s);

 protected:
  void Paint() override;
  // The bevels and border; r shrinks to what they leave.
  void PaintFrame(TRect& r);
  void PaintBevel(TRect& r, TPanelBevel b);

 private:
  TPanelBevel FBevelInner = TPanelBevel::bvNone, FBevelOuter = TPanelBevel::bvRaised;
  int FBevelWidth = 1, FBorderWidth = 0;
  std::u16string FCaption;
};

}  // namespace k41
