// The Qt side of the control layer: the platform services (clock, timers,
// metrics, caret blink time, clipboard), a surface that draws through a
// QPainter, and the one widget that hosts any TCustomControl.
#pragma once

#include <QPainter>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/Controls.h"

class QTimer;

namespace k41 {

QColor ToQColor(TColor c);  // system colours resolved
QFont ToQFont(const TFont& f);

// Installs itself as the platform for its lifetime (needs a QGuiApplication);
// make it before any control or timer, so their timers are scheduled by Qt.
class TQtPlatform : public TPlatform {
 public:
  TQtPlatform();
  ~TQtPlatform() override;

  uint32_t TickCount() override;
  void TimerChanged(TTimer& timer) override;
  TSize TextExtent(const TFont& font, std::u16string_view text) override;
  int CaretBlinkTime() override { return FBlinkTime; }
  void SetCaretBlinkTime(int ms) override { FBlinkTime = ms; }
  std::u16string ClipboardText() override;
  void SetClipboardText(std::u16string_view text) override;
  bool ClipboardHasText() override;

 private:
  std::map<TTimer*, QTimer*> FTimers;
  QTimer* FFiring = nullptr;
  int FBlinkTime;
  TPlatform* FPrevious;
};

class TQtSurface : public TSurface {
 public:
  explicit TQtSurface(QPainter& p) : FP(p) {}
  void FillRect(const TRect& r, TColor c) override;
  void FrameRect(const TRect& r, TColor c) override;
  void Line(TPoint a, TPoint b, const TPen& pen) override;
  void Polygon(const std::vector<TPoint>& points, const TPen& pen, const TBrush& brush) override;
  void Rectangle(const TRect& r, const TPen& pen, const TBrush& brush) override;
  void Ellipse(const TRect& r, const TPen& pen, const TBrush& brush) override;
  void Text(int x, int y, std::u16string_view text, const TFont& font, const TBrush& back,
            const TRect* clip) override;
  void Draw(int x, int y, const TBitmap& bmp, const TRect& src) override;
  TSize TextExtent(const TFont& font, std::u16string_view text) override;

 private:
  void Use(const TPen& pen, const TBrush& brush);
  QPainter& FP;
};

// A key event as the control layer sees it: the virtual key for KeyDown and
// KeyUp (0 when the key has none) and the characters for KeyPress.
struct TTranslatedKey {
  uint16_t Key = 0;
  TShiftState Shift = 0;
  std::u16string Chars;
};
// scanCodes: the event's native scan code is an X keycode (evdev code + 8),
// as on xcb and Wayland; it then decides the main block's digit and
// punctuation keys whatever the layout and the shift state.
TTranslatedKey TranslateKey(const QKeyEvent& e, bool scanCodes);
TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);

// Hosts one control: paints it through QPainter, feeds it mouse, wheel, key
// and focus events, and draws its caret. Every key is taken, Tab and
// shortcuts included, so they reach the control.
class TQtControlHost : public QWidget, public TControlHost {
 public:
  explicit TQtControlHost(TCustomControl& control, QWidget* parent = nullptr);
  ~TQtControlHost() override;
  // nullptr once the control has gone (the widget may outlive it briefly).
  TCustomControl* Control() const { return FControl; }

  // TControlHost
  void Invalidate(const TRect& r, bool erase) override;
  void Update() override;
  void BoundsChanged() override;
  void SetFocus() override;
  void CreateCaret(int width, int height) override;
  void DestroyCaret() override;
  void ShowCaret() override;
  void HideCaret() override;
  void SetCaretPos(int x, int y) override;
  void VisibleChanged() override;
  void AdoptChild(TCustomControl& child) override;
  void ReleaseChild(TCustomControl& child) override;
  void ControlDestroyed() override;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QRect CaretRect() const;
  void RestartBlink();

  TCustomControl* FControl;
  bool FErase = true;  // a window is erased when it first shows, as on Windows
  bool FCaretCreated = false, FCaretShown = false, FCaretOn = false;
  int FCaretW = 0, FCaretH = 0, FCaretX = 0, FCaretY = 0;
  QTimer* FBlink;
};

}  // namespace k41
