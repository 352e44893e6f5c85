/*
 * Paints a panel from the outside in, bevels, optional border and optional fill, and hands over to
 * the owner's handler, while the erase step is answered without drawing unless the Erase option is
 * set.
 */
#include "controls/KyvNoBackgroundPanel.h"

namespace ctl {

using namespace k41;

TKyvNoBackgroundPanel::TKyvNoBackgroundPanel() { SetOpaque(true); }

void TKyvNoBackgroundPanel::SetOptions(TPanelOptions o) {
  // An unchanged set costs no repaint.
  if (o == FOptions) return;
  FOptions = o;
  Invalidate();
}

bool TKyvNoBackgroundPanel::EraseBackground(TCanvas& canvas) {
  if (FOptions.Contains(TPanelOption::Erase)) return TCustomPanel::EraseBackground(canvas);
  return true;
}

void TKyvNoBackgroundPanel::Paint() {
  TRect r = ClientRect();
  PaintBevel(r, BevelOuter());
  if (FOptions.Contains(TPanelOption::Borders) && BorderWidth() > 0)
    Frame3D(Canvas(), r, Color(), Color(), BorderWidth());
  PaintBevel(r, BevelInner());
  if (FOptions.Contains(TPanelOption::Background)) {
    Canvas().Brush = TBrush{Color(), TBrushStyle::bsSolid};
    Canvas().FillRect(r);
  }
  if (OnPaint) OnPaint(this);
}

}  // namespace ctl
