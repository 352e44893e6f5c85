// One seven-segment digit with a decimal point. Value is a segment mask:
// bit 0 a (top), 1 b (upper right), 2 c (lower right), 3 d (bottom),
// 4 e (lower left), 5 f (upper left), 6 g (middle), 7 the point. An editable
// digit flips a segment under a left press.
#pragma once

#include <cstdint>

#include "platform/Controls.h"

namespace ctl {

class TKyvDigit : public k41::TCustomControl {
 public:
  TKyvDigit();

  k41::TColor OffColor() const { return fOffColor; }
  void SetOffColor(k41::TColor c);
  k41::TColor OnColor() const { return fOnColor; }
  void SetOnColor(k41::TColor c);
  int32_t SegmentSize() const { return fSegmentSize; }
  void SetSegmentSize(int32_t s);
  uint8_t Value() const { return fValue; }
  void SetValue(uint8_t v);
  bool Editable() const { return fEditable; }
  void SetEditable(bool on) { fEditable = on; }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 protected:
  void Paint() override;
  bool EraseBackground(k41::TCanvas&) override { return true; }  // the paint fills everything
  void MouseDown(k41::TMouseButton Button, k41::TShiftState Shift, int X, int Y) override;

 private:
  void EnsureLayout() const;

  k41::TColor fOffColor = 0x800000;
  uint8_t fOldValue = 0;
  k41::TColor fOnColor = 0x00FF00;
  int32_t fSegmentSize = 6;
  uint8_t fValue = 0;
  bool fEditable = true;
};

}  // namespace ctl
