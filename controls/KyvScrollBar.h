// A scroll bar drawn entirely by the program: two end buttons, two track
// parts and a thumb that may carry a glyph, with auto-repeat on the buttons
// and tracks and thumb dragging. Options give an editor mode (the position
// runs only up to maximum minus page), an inverted thumb, minus and plus
// buttons and a read-only bar.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/Controls.h"
#include "platform/Sets.h"

namespace ctl {

enum TScrollKind { sbVert, sbHorz };
enum TScrollOption { soFixedThumb, soAltButton, soThumbInvert, soReadOnly, soEditor };
using TScrollOptions = k41::TSet<TScrollOption>;
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };

using TScrollEvent = std::function<void(k41::TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;
using TTrackDrawEvent = std::function<void(k41::TObject* Sender, k41::TCanvas& Canvas, k41::TRect Rect)>;

class TKyvScrollBar : public k41::TCustomControl {
 public:
  TKyvScrollBar();
  ~TKyvScrollBar() override;

  // Stores the four values brought into order (see the definition); no event.
  void SetScroll(int Min, int Max, int Page, int Posn);
  void SetsChange(int Value) { sChange = Value < 2 ? 1 : Value; }
  void SetlChange(int Value) { lChange = Value < 2 ? 1 : Value; }
  // One step as if part Action (1 top button, 2 top track, 4 bottom track,
  // 5 bottom button) were pressed; no repaint.
  void ScrollAction(int Action);
  void Loaded() override;

  const k41::TBitmap& ThumbGlyph() const { return Bitmap; }
  void SetThumbGlyph(const k41::TBitmap& b);
  bool ThumbTile() const { return FTile; }
  void SetThumbTile(bool on);
  int SmallChange() const { return sChange; }
  void SetSmallChange(int v) { SetsChange(v); }
  int LargeChange() const { return lChange; }
  void SetLargeChange(int v) { SetlChange(v); }
  int ScrollRepeatInit() const { return FSr_Init; }
  void SetScrollRepeatInit(int ms) { FSr_Init = ms; }
  int ScrollRepeatRate() const { return FSR_Rate; }
  void SetScrollRepeatRate(int ms) { FSR_Rate = ms; }
  bool Border() const { return FBorder; }
  void SetBorder(bool on);
  TScrollKind Kind() const { return FKind; }
  void SetKind(TScrollKind k);
  int Min() const { return FMin; }
  void SetMin(int v);
  int Max() const { return FMax; }
  void SetMax(int v);
  TScrollOptions Options() const { return FScrollOptions; }
  void SetOptions(TScrollOptions o);
  int MinThumbSize() const { return FMinThumb; }
  void SetMinThumbSize(int v);
  int MaxButtonSize() const { return FMaxBtnSize; }
  void SetMaxButtonSize(int v);
  const k41::TRect& TopButtonBounds() const { return ThumbRect[0]; }
  const k41::TRect& TopTrackBounds() const { return ThumbRect[1]; }
  const k41::TRect& ThumbBounds() const { return ThumbRect[2]; }
  const k41::TRect& BottomTrackBounds() const { return ThumbRect[3]; }
  const k41::TRect& BottomButtonBounds() const { return ThumbRect[4]; }
  int Position() const { return FPosn; }
  void SetPosition(int v);
  int PageSize() const { return FPage; }
  void SetPageSize(int v);
  bool SmallBarShown() const { return SmallBar; }
  int PressedPart() const { return SAction; }

  k41::TNotifyEvent OnChange;  // at a paint, when the position differs from the last paint's
  k41::TNotifyEvent OnUpdate;  // at a paint, when a part moved
  TScrollEvent OnScroll;       // before a new position is taken; may change it
  TTrackDrawEvent OnDrawTopTrack, OnDrawBottomTrack;

 protected:
  void Paint() override;
  void MouseDown(k41::TMouseButton Button, k41::TShiftState Shift, int X, int Y) override;
  void MouseMove(k41::TShiftState Shift, int X, int Y) override;
  void MouseUp(k41::TMouseButton Button, k41::TShiftState Shift, int X, int Y) override;
  void SysColorChange() override { RecolourGlyph(); }

 private:
  struct TLayout {
    std::array<k41::TRect, 5> R;
    int64_t Size = 0, Posn = 0;
    int T0 = 0, T1 = 0;
    bool Small = false;
  };
  TLayout CalcLayout(int pos) const;
  void Layout(int pos);  // CalcLayout, kept for painting and the handlers
  int Limit() const;
  int Clamp(int64_t pos) const;
  void Scroll(TScrollCode code, int& pos);  // OnScroll when assigned, layout first
  void TimerTick();
  void RecolourGlyph();
  void PaintButton(const k41::TRect& r, bool top, bool pressed);
  void PaintGlyph(const k41::TRect& thumb);
  k41::TRect PartRect(int along0, int along1, int across0, int across1) const;

  TScrollKind FKind = sbVert;
  int PPosn = 0;
  int FPosn = 0, FPage = 1, FMin = 0, FMax = 100;
  int MouseX = 0, MouseY = 0;
  int MLastX = 0, MLastY = 0;
  int DragX = 0, DragY = 0;
  int SPosn = 0;
  int sChange = 1, lChange = 1;
  int SAction = 0;
  bool SActive = false;
  bool Painted = false;
  bool BitmapChanging = false;
  std::array<k41::TRect, 5> ThumbRect;  // top button, top track, thumb, bottom track, bottom button
  int64_t ThumbSize = 0, ThumbPosn = 0;
  bool SmallBar = false;
  int FSr_Init = 500, FSR_Rate = 50;
  int FMaxBtnSize = 0;
  bool FBorder = true;
  int FMinThumb = 20;
  bool FTile = true;
  k41::TTimer Timer;
  k41::TBitmap Bitmap;
  TScrollOptions FScrollOptions;
};

}  // namespace ctl
