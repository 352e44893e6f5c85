/*
 * Draws a digit as seven bars and a dot, each lit by one bit of fValue, and can let the user
 * switch them by mouse. Paint and MouseDown share the rectangles in gLayout, which EnsureLayout
 * computes from the control's size when gLayoutValid is false. Whatever changes those measures
 * must clear that flag.
 */
#include "controls/KyvDigit.h"

#include <array>

namespace ctl {

using namespace k41;

namespace {

struct TSegment {
  uint8_t Mask;
  int32_t XFrom, XTo, YFrom, YTo;
};

// One layout for every digit: the program shows digits of one size only.
std::array<TSegment, 8> gLayout;
bool gLayoutValid = false;

}  // namespace

TKyvDigit::TKyvDigit() {
  SetColor(clBlack);
  SetBounds(Left(), Top(), 92, 34);
  gLayoutValid = false;
}

void TKyvDigit::SetOffColor(TColor c) {
  if (c == fOffColor) return;
  fOffColor = c;
  Invalidate();
}

void TKyvDigit::SetOnColor(TColor c) {
  if (c == fOnColor) return;
  fOnColor = c;
  Invalidate();
}

void TKyvDigit::SetSegmentSize(int32_t s) {
  if (s == fSegmentSize) return;
  fSegmentSize = s;
  gLayoutValid = false;
  Invalidate();
}

void TKyvDigit::SetValue(uint8_t v) {
  if (v == fValue) return;
  fValue = v;
  Invalidate();
}

void TKyvDigit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // A digit resized after the layout was made would draw with the old one.
  if (AWidth != Width() || AHeight != Height()) gLayoutValid = false;
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// fValue is a bit mask, not a number: 0x06 lights the two right-hand bars and shows a 1. With the
// 92 by 34 size and a segment size of 4, m is 15 and the middle bar spans y 13 to 17.
void TKyvDigit::EnsureLayout() const {
  if (gLayoutValid) return;
  const int32_t s = fSegmentSize, r = Width() - 2, b = Height() - 2, m = (Height() - 3) / 2, h = s / 2;
  gLayout = {{
      {0x01, 1 + s, r - 2 * s, 1, 1 + s},
      {0x02, r - 2 * s, r - s, 1, m},
      {0x04, r - 2 * s, r - s, m, b},
      {0x08, 1 + s, r - 2 * s, b - s, b},
      {0x10, 1, 1 + s, m, b},
      {0x20, 1, 1 + s, 1, m},
      {0x40, 1 + s, r - 2 * s, m - h, m + h},
      {0x80, r - s + 1, r, b - s, b},
  }};
  gLayoutValid = true;
}

void TKyvDigit::Paint() {
  TCanvas& c = Canvas();
  c.Brush = TBrush{Color(), TBrushStyle::bsSolid};
  c.FillRect(ClientRect());
  EnsureLayout();
  for (const TSegment& seg : gLayout) {
    TColor col = (fValue & seg.Mask) ? fOnColor : fOffColor;
    c.Brush.Color = col;
    c.Pen.Color = col;
    c.Rectangle(seg.XFrom, seg.YFrom, seg.XTo, seg.YTo);
  }
  fOldValue = fValue;
}

void TKyvDigit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || !Enabled() || !fEditable) return;
  // A click may come before the first painting.
  EnsureLayout();
  for (const TSegment& seg : gLayout)
    if (X >= seg.XFrom && X <= seg.XTo && Y >= seg.YFrom && Y <= seg.YTo) {
      // Edges are inclusive and neighbours share them, so the first match wins and one click
      // switches one segment.
      fValue ^= seg.Mask;
      Invalidate();
      return;
    }
}

}  // namespace ctl
