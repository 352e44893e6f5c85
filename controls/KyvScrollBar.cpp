/*
 * Turns a range, page and position into five rectangles and back again. CalcLayout maps a position
 * to pixels for painting, hit tests, dragging and auto-repeat, and MouseMove inverts its formulas.
 * SAction holds the pressed part, 1 to 5 or 0 for none, and SActive tells whether the mouse still
 * acts on it. New positions from the mouse or timer pass through Scroll, where a handler may
 * change them, and are clamped afterwards. OnChange and OnUpdate come from Paint, not from the
 * setters.
 */
#include "controls/KyvScrollBar.h"

#include <algorithm>

namespace ctl {

using namespace k41;

namespace {

// Rounded division in wide arithmetic; 0 for a zero divisor.
int64_t RoundDiv(__int128 a, int64_t b) {
  if (b == 0) return 0;
  // Adding half the divisor rounds non-negative values to the nearest: 7 over 2 gives (7 + 1) / 2
  // = 4, where plain division gives 3.
  return int64_t((a + b / 2) / b);
}

}  // namespace

TKyvScrollBar::TKyvScrollBar() {
  SetBounds(0, 0, Platform().SystemMetric(SM_CXVSCROLL), 300);
  FMaxBtnSize = Platform().SystemMetric(SM_CYVSCROLL);
  Timer.OnTimer = [this](TObject*) { TimerTick(); };
  SetDoubleBuffered(true);
  Bitmap.OnChange = [this](TBitmap&) { RecolourGlyph(); };
}

// The handler captures this, so it is detached before the members go and a late bitmap change
// cannot call into a half-destroyed bar.
TKyvScrollBar::~TKyvScrollBar() { Bitmap.OnChange = nullptr; }

// Highest position that steps and drags may reach. With soEditor and soFixedThumb together the
// last page still fits, so 0 to 100 with page 10 stops at 90.
int TKyvScrollBar::Limit() const {
  bool editor = FScrollOptions.Contains(soEditor) && FScrollOptions.Contains(soFixedThumb);
  return editor ? FMax - FPage : FMax;
}

int TKyvScrollBar::Clamp(int64_t pos) const {
  if (pos > Limit()) pos = Limit();
  if (pos < FMin) pos = FMin;
  return int(pos);
}

TRect TKyvScrollBar::PartRect(int along0, int along1, int across0, int across1) const {
  return FKind == sbVert ? Rect(across0, along0, across1, along1) : Rect(along0, across0, along1, across1);
}

// Works from pos and the mouse state and stores nothing. The numbers below use a vertical bar 17
// wide and 300 high with border, button limit 17, minimum thumb 20, range 0 to 100 and page 10.
TKyvScrollBar::TLayout TKyvScrollBar::CalcLayout(int pos) const {
  TLayout L;
  const bool vert = FKind == sbVert;
  const int B = FBorder ? 1 : 0;
  const int across = vert ? Width() : Height(), along = vert ? Height() : Width();
  const int a0 = B, a1 = across - B;
  int topEnd, botStart;
  const int botEnd = along - B;
  // Square buttons when the bar is long enough for its kind; otherwise the two meet in the middle.
  // FMaxBtnSize then caps both. The example has a top button ending at 16 and a bottom one
  // starting at 285, a track of 269.
  if (vert ? across - 2 * B <= along - 2 * B : 2 * (across - 2 * B) <= along - 2 * B) {
    topEnd = across - B;
    botStart = vert ? along - across + 2 : along - across + B;
  } else {
    topEnd = botStart = along / 2;
  }
  topEnd = std::min(topEnd, B + FMaxBtnSize);
  botStart = std::max(botStart, botEnd - FMaxBtnSize);
  L.R[0] = PartRect(B, topEnd, a0, a1);
  L.R[4] = PartRect(botStart, botEnd, a0, a1);
  const int T0 = topEnd, T1 = botStart;
  L.T0 = T0;
  L.T1 = T1;
  const int64_t len = int64_t(T1) - T0;
  // No room for even the smallest thumb: Size and Posn stay 0, and Small tells Paint to fill the
  // gap as one piece.
  if (int64_t(T1) - FMinThumb <= T0) {
    L.Small = true;
    TRect gap = vert ? PartRect(T0, T0, a0, a1) : PartRect(T0, T1, a0, a1);
    L.R[1] = L.R[2] = L.R[3] = gap;
    return L;
  }
  const int64_t range = int64_t(FMax) - FMin, page = FPage, rel = int64_t(pos) - FMin;
  // While the thumb is held it follows the mouse instead of pos, and DragX or DragY keeps the
  // grabbed point under the pointer.
  const bool dragging = SAction == 3 && SActive;
  const bool fixed = FScrollOptions.Contains(soFixedThumb);
  const int64_t dragOffset = vert ? int64_t(MouseY) - DragY - T0 : int64_t(MouseX) - DragX - T0;
  int64_t size, offset;
  // A fixed thumb keeps its size and travels over len - size. The example gives size 27 and, at
  // position 50 without soEditor, offset 242 * 50 / 100 = 121. With soEditor the travel is spread
  // over range - page.
  if (fixed) {
    size = range != 0 ? RoundDiv(__int128(len) * page, range) : len;
    size = std::max<int64_t>(size, FMinThumb);
    if (dragging)
      offset = std::min(std::max<int64_t>(dragOffset, 0), len - size);
    else if (FScrollOptions.Contains(soEditor))
      offset = range != page ? RoundDiv(__int128(len - size) * rel, range - page) : 0;
    else
      offset = range != 0 ? RoundDiv(__int128(len - size) * rel, range) : 0;
  } else {
    const bool guard = vert ? range != 0 : range != page;
    if (dragging)
      offset = std::max<int64_t>(dragOffset, 0);
    else
      offset = guard ? RoundDiv(__int128(len) * rel, range) : 0;
    size = guard ? RoundDiv(__int128(len) * page, range) : len;
    size = std::max<int64_t>(size, FMinThumb);
  }
  // Trim first, restore the minimum second, shift back last. Without soFixedThumb, position 95
  // gives offset 256 and size 27; the size is cut to 13, raised to 20, and the offset moved to
  // 249.
  if (offset + size > len) size = len - offset;
  size = std::max<int64_t>(size, FMinThumb);
  if (offset + size > len) offset = len - size;
  // Inversion measures from the far end: offset 61 with size 27 starts at 285 - 61 - 27 = 197
  // instead of 77. A drag offset is left alone because it already is a screen distance.
  int64_t start = fixed && FScrollOptions.Contains(soThumbInvert) && !dragging ? T1 - offset - size : T0 + offset;
  int s0 = int(start), s1 = int(start + size);
  L.R[1] = PartRect(T0, s0, a0, a1);
  L.R[2] = PartRect(s0, s1, a0, a1);
  L.R[3] = PartRect(s1, T1, a0, a1);
  L.Size = size;
  L.Posn = offset;
  return L;
}

void TKyvScrollBar::Layout(int pos) {
  TLayout L = CalcLayout(pos);
  ThumbRect = L.R;
  ThumbSize = L.Size;
  ThumbPosn = L.Posn;
  SmallBar = L.Small;
}

// The layout for the proposed position is stored first, so a handler that asks for part bounds
// gets the new ones. It may set any position, so callers clamp the result.
void TKyvScrollBar::Scroll(TScrollCode code, int& pos) {
  if (!OnScroll) return;
  Layout(pos);
  OnScroll(this, code, pos);
}

// Each value depends on those before it: the range is settled first, the page is cut to it, and
// the position is limited last. With soEditor, 0, 100, 30 and 95 store position 70.
void TKyvScrollBar::SetScroll(int Min, int Max, int Page, int Posn) {
  int64_t m = Min, x = std::max(Min, Max);
  int64_t p = std::min<int64_t>(x - m, Page);
  int64_t q = std::max(Min, Posn);
  q = std::min(q, FScrollOptions.Contains(soEditor) ? x - p : x);
  if (m == FMin && x == FMax && p == FPage && q == FPosn) return;
  FMin = int(m);
  FMax = int(x);
  FPage = int(p);
  FPosn = int(q);
  Invalidate();
}

void TKyvScrollBar::ScrollAction(int Action) {
  int64_t pos = FPosn;
  // 6 - Action mirrors the parts, 1 with 5 and 2 with 4, so on an inverted bar the top button
  // counts up.
  if (FScrollOptions.Contains(soThumbInvert) && FScrollOptions.Contains(soFixedThumb)) Action = 6 - Action;
  TScrollCode code;
  switch (Action) {
    case 1:
      pos = std::max<int64_t>(int64_t(FPosn) - sChange, FMin);
      code = scLineUp;
      break;
    case 2:
      pos = std::max<int64_t>(int64_t(FPosn) - lChange, FMin);
      code = scPageUp;
      break;
    case 4:
      pos = std::min<int64_t>(int64_t(FPosn) + lChange, Limit());
      code = scPageDown;
      break;
    case 5:
      pos = std::min<int64_t>(int64_t(FPosn) + sChange, Limit());
      code = scLineDown;
      break;
    default: return;
  }
  int p = int(pos);
  Scroll(code, p);
  FPosn = Clamp(p);
}

void TKyvScrollBar::Loaded() {
  TCustomControl::Loaded();
  // The setters store raw values while loading, so the properties may arrive in any order; range,
  // page and position are reconciled here, in that order.
  if (FMax < FMin) std::swap(FMin, FMax);
  if (int64_t(FPage) > int64_t(FMax) - FMin) FPage = FMax - FMin;
  FPosn = std::min(std::max(FPosn, FMin), FMax);
}

// ---- properties

void TKyvScrollBar::SetThumbGlyph(const TBitmap& b) {
  Bitmap.Assign(b);
  Invalidate();
}

void TKyvScrollBar::SetThumbTile(bool on) {
  if (FTile == on) return;
  FTile = on;
  Invalidate();
}

void TKyvScrollBar::SetBorder(bool on) {
  if (FBorder == on) return;
  FBorder = on;
  Invalidate();
}

void TKyvScrollBar::SetKind(TScrollKind k) {
  if (FKind == k) return;
  FKind = k;
  if (!Loading()) SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

void TKyvScrollBar::SetMin(int v) {
  if (Loading()) {
    FMin = v;
    return;
  }
  // A minimum at or above the maximum is ignored, not adjusted. To move 0 to 100 up to 200 to 300,
  // set the maximum first, or SetMin(200) does nothing.
  if (v == FMin || v >= FMax) return;
  FMin = v;
  if (FPosn < v) FPosn = v;
  if (int64_t(FPage) > int64_t(FMax) - FMin) FPage = FMax - FMin;
  Invalidate();
}

void TKyvScrollBar::SetMax(int v) {
  if (Loading()) {
    FMax = v;
    return;
  }
  if (v == FMax || v <= FMin) return;
  FMax = v;
  if (FPosn > v) FPosn = v;
  if (int64_t(FPage) > int64_t(FMax) - FMin) FPage = FMax - FMin;
  Invalidate();
}

void TKyvScrollBar::SetOptions(TScrollOptions o) {
  if (FScrollOptions == o) return;
  FScrollOptions = o;
  Invalidate();
}

void TKyvScrollBar::SetMinThumbSize(int v) {
  if (v < 0 || v == FMinThumb) return;
  FMinThumb = v;
  Invalidate();
}

void TKyvScrollBar::SetMaxButtonSize(int v) {
  if (v < 0 || v == FMaxBtnSize) return;
  FMaxBtnSize = v;
  Invalidate();
}

void TKyvScrollBar::SetPosition(int v) {
  if (Loading()) {
    FPosn = v;
    return;
  }
  int64_t top = FScrollOptions.Contains(soEditor) ? int64_t(FMax) - FPage : FMax;
  // An out-of-range position is ignored rather than clamped: with soEditor, 0 to 100 and page 10,
  // 90 is taken and 95 is not.
  if (v == FPosn || v < FMin || v > top) return;
  FPosn = v;
  Invalidate();
}

void TKyvScrollBar::SetPageSize(int v) {
  if (Loading()) {
    FPage = v;
    return;
  }
  if (v == FPage || int64_t(v) > int64_t(FMax) - FMin) return;
  FPage = v;
  Invalidate();
}

// ---- glyph

void TKyvScrollBar::RecolourGlyph() {
  // The pixel writes below may report a change through Bitmap.OnChange, which leads back here; the
  // flag stops that recursion.
  if (BitmapChanging) return;
  if (!Bitmap.Empty()) {
    BitmapChanging = true;
    // The bottom left pixel gives the colour to replace and is read before the loop overwrites it.
    // Afterwards it holds the face colour, so a system colour change can swap the old face colour
    // for the new one.
    const TColor key = Bitmap.Pixel(0, Bitmap.Height() - 1), face = ColorToRGB(clBtnFace);
    for (int y = 0; y < Bitmap.Height(); ++y)
      for (int x = 0; x < Bitmap.Width(); ++x)
        if (Bitmap.Pixel(x, y) == key) Bitmap.SetPixel(x, y, face);
    BitmapChanging = false;
  }
  Invalidate();
}

void TKyvScrollBar::PaintGlyph(const TRect& thumb) {
  if (Bitmap.Empty()) return;
  TCanvas& c = Canvas();
  const TRect in = Rect(thumb.Left + 4, thumb.Top + 4, thumb.Right - 5, thumb.Bottom - 5);
  const int bw = Bitmap.Width(), bh = Bitmap.Height();
  if (FTile) {
    for (int y = in.Top; y < in.Bottom; y += bh)
      for (int x = in.Left; x < in.Right; x += bw) {
        int w = std::min(bw, in.Right - x), h = std::min(bh, in.Bottom - y);
        c.CopyRect(Bounds(x, y, w, h), Bitmap, Rect(0, 0, w, h));
      }
    return;
  }
  int x = thumb.Left + (thumb.Width() - bw) / 2, w = bw;
  if (in.Width() <= bw) x = in.Left, w = in.Width();
  int y = thumb.Top + (thumb.Height() - bh) / 2, h = bh;
  if (in.Height() <= bh) y = in.Top, h = in.Height();
  if (w < 1 || h < 1) return;
  c.CopyRect(Bounds(x, y, w, h), Bitmap, Rect(0, 0, w, h));
}

// ---- painting

namespace {

enum class TGlyph { Up, Down, Left, Right, Minus, Plus };

void FillShape(TCanvas& c, TColor color, const std::vector<TPoint>& pts) {
  c.Brush = TBrush{color, TBrushStyle::bsSolid};
  c.Pen.Color = color;
  c.Polygon(pts);
}

void DrawGlyph(TCanvas& c, const TRect& r, TGlyph g, TColor color, int shift) {
  const int w = r.Width(), h = r.Height(), x = r.Left + shift, y = r.Top + shift;
  auto P = [&](int px, int py) { return TPoint{x + px, y + py}; };
  auto Bar = [&](int l, int t, int rr, int b) { FillShape(c, color, {P(l, t), P(rr, t), P(rr, b), P(l, b)}); };
  switch (g) {
    case TGlyph::Up: FillShape(c, color, {P(w / 2, 3 * h / 8), P(w / 4, 5 * h / 8), P(3 * w / 4, 5 * h / 8)}); break;
    case TGlyph::Down: FillShape(c, color, {P(w / 2, 5 * h / 8), P(w / 4, 3 * h / 8), P(3 * w / 4, 3 * h / 8)}); break;
    case TGlyph::Left: FillShape(c, color, {P(3 * w / 8, h / 2), P(5 * w / 8, h / 4), P(5 * w / 8, 3 * h / 4)}); break;
    case TGlyph::Right: FillShape(c, color, {P(5 * w / 8, h / 2), P(3 * w / 8, h / 4), P(3 * w / 8, 3 * h / 4)}); break;
    // Plus is the upright bar here and the level bar of Minus below.
    case TGlyph::Plus: Bar(7 * w / 16, h / 4, 9 * w / 16, 3 * h / 4); [[fallthrough]];
    case TGlyph::Minus: Bar(w / 4, 7 * h / 16, 3 * w / 4, 9 * h / 16); break;
  }
}

}  // namespace

void TKyvScrollBar::PaintButton(const TRect& r, bool top, bool pressed) {
  if (r.IsEmpty()) return;
  TCanvas& c = Canvas();
  const bool vert = FKind == sbVert;
  TGlyph g = top ? (vert ? TGlyph::Up : TGlyph::Left) : (vert ? TGlyph::Down : TGlyph::Right);
  if (FScrollOptions.Contains(soAltButton)) {
    bool invert = FScrollOptions.Contains(soThumbInvert);
    g = top != invert ? TGlyph::Minus : TGlyph::Plus;
  }
  c.Brush = TBrush{clBtnFace, TBrushStyle::bsSolid};
  c.FillRect(r);
  TRect f = r;
  if (!Enabled()) {
    DrawGlyph(c, r, g, clBtnShadow, 0);
  } else if (pressed) {
    Frame3D(c, f, clBtnShadow, clBtnShadow, 1);
    DrawGlyph(c, r, g, clBlack, 2);
  } else {
    Frame3D(c, f, clWhite, clBlack, 1);
    DrawGlyph(c, r, g, clBlack, 0);
  }
}

void TKyvScrollBar::Paint() {
  TCanvas& c = Canvas();
  const std::array<TRect, 5> before = ThumbRect;
  c.Pen = TPen{};
  const int active = SActive ? SAction : 0;
  if (FBorder) {
    TRect all = ClientRect();
    Frame3D(c, all, clBtnShadow, clWhite, 1);
  }
  Layout(FPosn);
  PaintButton(ThumbRect[0], true, active == 1);
  if (SmallBar) {
    const TRect& t = ThumbRect[0];
    const TRect& b = ThumbRect[4];
    TRect gap = FKind == sbVert ? Rect(1, t.Bottom, Width() - 1, b.Top) : Rect(t.Right, 1, b.Left, Height() - 1);
    c.Brush = TBrush{cl3DLight, TBrushStyle::bsSolid};
    c.FillRect(gap);
  } else {
    for (int part : {1, 3}) {
      const TRect& r = ThumbRect[size_t(part)];
      if (active == part + 1 && Enabled()) {
        c.Brush = TBrush{clBlack, TBrushStyle::bsSolid};
        c.FillRect(r);
        continue;
      }
      c.Brush = TBrush{cl3DLight, TBrushStyle::bsSolid};
      c.FillRect(r);
      const TTrackDrawEvent& ev = part == 1 ? OnDrawTopTrack : OnDrawBottomTrack;
      if (Enabled() && !r.IsEmpty() && ev) ev(this, c, r);
    }
    const TRect& th = ThumbRect[2];
    if (Enabled()) {
      c.Brush = TBrush{clBtnFace, TBrushStyle::bsSolid};
      c.FillRect(th);
      PaintGlyph(th);
      TRect f = th;
      Frame3D(c, f, clWhite, clBlack, 1);
    } else {
      c.Brush = TBrush{cl3DLight, TBrushStyle::bsSolid};
      c.FillRect(th);
    }
  }
  PaintButton(ThumbRect[4], false, active == 5);
  if (OnUpdate && before != ThumbRect) OnUpdate(this);
  // The first paint reports a change even when the position equals PPosn, because Painted is still
  // false.
  if (FPosn == PPosn && Painted) return;
  PPosn = FPosn;
  if (OnChange) OnChange(this);
  Painted = true;
}

// ---- mouse

void TKyvScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (FScrollOptions.Contains(soReadOnly) || Button != TMouseButton::mbLeft) return;
  // The parts as they stand now, which is what was last painted.
  const TLayout L = CalcLayout(FPosn);
  DragX = X - L.R[2].Left;
  DragY = Y - L.R[2].Top;
  MLastX = MouseX = X;
  MLastY = MouseY = Y;
  SPosn = FPosn;
  int part = 0;
  for (int i = 0; i < 5 && !part; ++i)
    if (L.R[size_t(i)].Contains({X, Y})) part = i + 1;
  if (part == 3) {
    int p = FPosn;
    Scroll(scTrack, p);
    FPosn = Clamp(p);
  }
  if (!part) return;
  SAction = part;
  // Switching the timer off and on restarts the initial delay; the first step follows at once
  // through ScrollAction, and TimerTick supplies the rest.
  Timer.SetEnabled(false);
  Timer.SetInterval(unsigned(std::max(FSr_Init, 0)));
  Timer.SetEnabled(true);
  ScrollAction(part);
  SActive = true;
  Invalidate();
}

void TKyvScrollBar::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (FScrollOptions.Contains(soReadOnly)) return;
  MouseX = X;
  MouseY = Y;
  SActive = true;
  if (SAction != 3) return;
  int64_t pos;
  // More than 50 pixels outside the bar the drag is suspended: the starting position is reported,
  // and with SActive off the layout follows the position again.
  if (X < -50 || Y < -50 || X > Width() - 1 + 50 || Y > Height() - 1 + 50) {
    pos = SPosn;
    SActive = false;
  } else {
    const bool vert = FKind == sbVert;
    int& last = vert ? MLastY : MLastX;
    const int coord = vert ? Y : X;
    if (coord == last) return;
    last = coord;
    const TLayout L = CalcLayout(FPosn);
    const int64_t len = int64_t(L.T1) - L.T0, size = L.Size;
    // Wanted thumb start within the track. Each branch undoes the matching CalcLayout formula: for
    // a fixed thumb with len 269 and size 27, c = 121 gives 121 * 100 / 242 = 50. c may be
    // negative or past the track, hence the Clamp.
    const int64_t c = int64_t(coord) - (vert ? DragY : DragX) - L.T0;
    const int64_t range = int64_t(FMax) - FMin;
    const bool fixed = FScrollOptions.Contains(soFixedThumb), invert = FScrollOptions.Contains(soThumbInvert);
    if (fixed && FScrollOptions.Contains(soEditor)) {
      int64_t step = RoundDiv(__int128(c) * (range - FPage), len - size);
      pos = invert ? int64_t(FMax) - FPage - step : FMin + step;
    } else if (!fixed) {
      pos = FMin + RoundDiv(__int128(c) * range, len);
    } else if (invert) {
      pos = FMax - RoundDiv(__int128(c) * range, len - size);
    } else {
      pos = FMin + RoundDiv(__int128(c) * range, len - size);
    }
    pos = Clamp(pos);
  }
  int p = int(pos);
  Scroll(scTrack, p);
  FPosn = Clamp(p);
  Invalidate();
}

void TKyvScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (FScrollOptions.Contains(soReadOnly) || SAction == 0) return;
  // Cleared before Scroll, whose layout would otherwise still place the thumb by the mouse.
  SAction = 0;
  Scroll(scEndScroll, FPosn);
  FPosn = Clamp(FPosn);
  Timer.SetEnabled(false);
  Invalidate();
}

void TKyvScrollBar::TimerTick() {
  if (SAction != 1 && SAction != 2 && SAction != 4 && SAction != 5) return;
  Timer.SetInterval(unsigned(std::max(FSR_Rate, 0)));
  // Tested against a fresh layout because the thumb moves: once it reaches the mouse, the track no
  // longer contains the point and paging pauses.
  const TLayout L = CalcLayout(FPosn);
  if (L.R[size_t(SAction - 1)].Contains({MouseX, MouseY})) {
    SActive = true;
    ScrollAction(SAction);
  } else {
    SActive = false;
  }
  Invalidate();
}

}  // namespace ctl
