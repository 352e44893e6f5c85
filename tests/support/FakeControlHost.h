// A fake window system for driving the self-drawn controls in tests: a
// surface that records what is drawn, fixed font metrics, a manual clock
// whose timers fire as it advances, an in-memory clipboard, and a host that
// records invalidations, caret and focus and feeds mouse and key input.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Controls.h"

namespace k41test {

struct TDrawCall {
  enum TOp { opFill, opFrame, opLine, opPolygon, opRectangle, opEllipse, opText, opDraw };
  TOp Op = opFill;
  k41::TRect R;                    // Fill, Frame, Rectangle, Ellipse; Draw: the source part
  std::vector<k41::TPoint> Points;  // Line (2), Polygon; Text, Draw: the position
  k41::TColor Color = 0;           // Fill, Frame
  k41::TPen Pen;
  k41::TBrush Brush;               // Polygon, Rectangle, Ellipse; Text: the background
  std::u16string Text;
  k41::TFont Font;
  bool Clipped = false;
  k41::TRect Clip;
  const k41::TBitmap* Bitmap = nullptr;
};

// The calls of one kind, in order.
std::vector<TDrawCall> Only(const std::vector<TDrawCall>& calls, TDrawCall::TOp op);

// Every character is as wide as half the font's pixel height (rounded up) and
// as high as that height and a quarter; SetCell fixes both instead.
class TFakeMetrics {
 public:
  void SetCell(int w, int h) { FW = w, FH = h; }
  k41::TSize CharCell(const k41::TFont& font) const;
  k41::TSize Extent(const k41::TFont& font, std::u16string_view text) const;

 private:
  int FW = 0, FH = 0;
};

class TRecordingSurface : public k41::TSurface {
 public:
  explicit TRecordingSurface(const TFakeMetrics& m) : FMetrics(m) {}
  void FillRect(const k41::TRect& r, k41::TColor c) override;
  void FrameRect(const k41::TRect& r, k41::TColor c) override;
  void Line(k41::TPoint a, k41::TPoint b, const k41::TPen& pen) override;
  void Polygon(const std::vector<k41::TPoint>& points, const k41::TPen& pen, const k41::TBrush& brush) override;
  void Rectangle(const k41::TRect& r, const k41::TPen& pen, const k41::TBrush& brush) override;
  void Ellipse(const k41::TRect& r, const k41::TPen& pen, const k41::TBrush& brush) override;
  void Text(int x, int y, std::u16string_view text, const k41::TFont& font, const k41::TBrush& back,
            const k41::TRect* clip) override;
  void Draw(int x, int y, const k41::TBitmap& bmp, const k41::TRect& src) override;
  k41::TSize TextExtent(const k41::TFont& font, std::u16string_view text) override;

  std::vector<TDrawCall> Calls;
  std::vector<TDrawCall> Of(TDrawCall::TOp op) const;

 private:
  const TFakeMetrics& FMetrics;
};

// Installs itself as the platform for its lifetime.
class TFakePlatform : public k41::TPlatform {
 public:
  TFakePlatform();
  ~TFakePlatform() override;

  // Moves the clock on, firing every timer that falls due on the way, in
  // time order.
  void Advance(uint32_t ms);
  bool Scheduled(const k41::TTimer& t) const { return FDue.count(const_cast<k41::TTimer*>(&t)) != 0; }

  uint32_t TickCount() override { return FNow; }
  void TimerChanged(k41::TTimer& timer) override;
  k41::TSize TextExtent(const k41::TFont& font, std::u16string_view text) override {
    return Metrics.Extent(font, text);
  }
  int CaretBlinkTime() override { return BlinkTime; }
  void SetCaretBlinkTime(int ms) override { BlinkTime = ms; }
  std::u16string ClipboardText() override { return Clip; }
  void SetClipboardText(std::u16string_view text) override { Clip = text; }
  bool ClipboardHasText() override { return !Clip.empty(); }

  TFakeMetrics Metrics;
  int BlinkTime = 530;
  std::u16string Clip;

 private:
  uint32_t FNow = 0;
  std::map<k41::TTimer*, uint32_t> FDue;
  k41::TPlatform* FPrevious;
};

class TFakeHost : public k41::TControlHost {
 public:
  TFakeHost(k41::TCustomControl& control, TFakePlatform& platform);
  ~TFakeHost() override;

  struct TInvalidation {
    k41::TRect R;
    bool Erase;
  };
  struct TCaret {
    bool Created = false, Shown = false;
    int W = 0, H = 0, X = 0, Y = 0;
  };

  // Paints clip (the whole control by default) and returns what was drawn.
  std::vector<TDrawCall> Paint(bool erase = false);
  std::vector<TDrawCall> Paint(const k41::TRect& clip, bool erase = false);
  void ClearLog() { Invalidations.clear(), Updates = 0; }

  void Press(int x, int y, k41::TMouseButton b = k41::TMouseButton::mbLeft, k41::TShiftState s = 0);
  void Move(int x, int y, k41::TShiftState s = 0);
  void Release(int x, int y, k41::TMouseButton b = k41::TMouseButton::mbLeft, k41::TShiftState s = 0);
  void DoubleClick(int x, int y);  // the second press of a double click
  void Key(uint16_t vk, k41::TShiftState s = 0);  // down and up
  void Type(std::u16string_view chars);           // KeyPress for each
  void Focus() { FControl->HostFocusIn(); }
  void Blur() { FControl->HostFocusOut(); }

  void Invalidate(const k41::TRect& r, bool erase) override { Invalidations.push_back({r, erase}); }
  void Update() override { ++Updates; }
  void BoundsChanged() override { ++BoundsChanges; }
  void SetFocus() override { FControl->HostFocusIn(); }
  void CreateCaret(int w, int h) override { Caret = TCaret{true, false, w, h, Caret.X, Caret.Y}; }
  void DestroyCaret() override { Caret.Created = Caret.Shown = false; }
  void ShowCaret() override { Caret.Shown = Caret.Created; }
  void HideCaret() override { Caret.Shown = false; }
  void SetCaretPos(int x, int y) override { Caret.X = x, Caret.Y = y; }
  void AdoptChild(k41::TCustomControl& child) override;
  void ReleaseChild(k41::TCustomControl& child) override;
  void ControlDestroyed() override { FControl = nullptr; }
  // The host a child control was given on this one (nullptr when none).
  TFakeHost* ChildHost(const k41::TCustomControl& child) const;

  std::vector<TInvalidation> Invalidations;
  int Updates = 0, BoundsChanges = 0;
  TCaret Caret;

 private:
  k41::TCustomControl* FControl;
  TFakePlatform& FPlatform;
  std::vector<std::unique_ptr<TFakeHost>> FChildren;
};

}  // namespace k41test
