/*
 * Resolves colours, does rectangle arithmetic, keeps font and bitmap state, and turns canvas calls
 * into calls on the surface. Font and bitmap setters store the new value first and then run
 * Changed, which calls OnChange if one is set. TCanvas passes its current Pen, Brush or Font along
 * with a primitive, so these must be set before the call. MoveTo, LineTo and Polyline share
 * FPenPos, and Frame3D draws through the first two.
 */
#include "platform/Graphics.h"

#include <algorithm>

#include "platform/Controls.h"

namespace k41 {

// clNone has the top byte 0x1F, not 0xFF, so it takes the plain branch and comes out as 0xFFFFFF,
// the same as clWhite; a caller that gives clNone a meaning must test for it first.
TColor ColorToRGB(TColor c) {
  if (IsSystemColor(c)) return Platform().SystemColor(int(c & 0xFF)) & 0xFFFFFF;
  return c & 0xFFFFFF;
}

// Takes the larger left and top and the smaller right and bottom. Rectangles that merely touch do
// not meet: {0,0,10,10} and {10,0,20,10} give Left = Right = 10, which is empty and so returned as
// zeros.
TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return TRect{};
  return r;
}

bool RectsMeet(const TRect& a, const TRect& b) { return !IntersectRect(a, b).IsEmpty(); }

// Each side moves, so the width changes by 2 * dx. Negative values shrink and may push Right below
// Left, which IsEmpty still reports as empty.
void InflateRect(TRect& r, int dx, int dy) {
  r.Left -= dx;
  r.Right += dx;
  r.Top -= dy;
  r.Bottom += dy;
}

void OffsetRect(TRect& r, int dx, int dy) {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}

// ---- TFont

namespace {
// a * b / c rounded half away from zero, as the platform's MulDiv.
int MulDiv(int a, int b, int c) {
  // The product is formed in 64 bits because it can exceed int before the division brings it back.
  // c must be positive for the rounding to hold.
  long long p = (long long)a * b;
  long long q = (p >= 0 ? p + c / 2 : p - c / 2) / c;
  return int(q);
}
}  // namespace

// OnChange is left unset on purpose: a defaulted copy would make the new font call the handler of
// the old one.
TFont::TFont(const TFont& other)
    : FName(other.FName), FHeight(other.FHeight), FColor(other.FColor), FStyle(other.FStyle) {}

// Keeps this font's own OnChange and runs it through Assign; self-assignment gives no notice.
TFont& TFont::operator=(const TFont& other) {
  if (this != &other) Assign(other);
  return *this;
}

// Inverse of SetSize up to rounding: height -11 gives -792 / 96 = -8.25, rounded to -8, so 8
// points. A positive height gives a negative size.
int TFont::Size() const { return -MulDiv(FHeight, 72, ScreenPixelsPerInch); }

void TFont::Changed() {
  if (OnChange) OnChange(*this);
}

// The equality test here and in the other setters means that a handler setting the same value
// again does not start another round of notices.
void TFont::SetName(std::u16string_view name) {
  if (FName == name) return;
  FName = name;
  Changed();
}

void TFont::SetHeight(int height) {
  if (FHeight == height) return;
  FHeight = height;
  Changed();
}

// 8 points give 768 / 72 = 10.67, rounded to 11 and stored as -11. SetHeight does the comparison
// and the notice.
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, ScreenPixelsPerInch, 72)); }

void TFont::SetColor(TColor color) {
  if (FColor == color) return;
  FColor = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (FStyle == style) return;
  FStyle = style;
  Changed();
}

// Notifies once, after the last field is set, so a handler never sees a half-copied font. Unlike
// the setters it notifies even when nothing differs.
void TFont::Assign(const TFont& other) {
  FName = other.FName;
  FHeight = other.FHeight;
  FColor = other.FColor;
  FStyle = other.FStyle;
  Changed();
}

bool SameFont(const TFont& a, const TFont& b) {
  return a.FName == b.FName && a.FHeight == b.FHeight && a.FColor == b.FColor && a.FStyle == b.FStyle;
}

// ---- TBitmap

namespace {
// Swaps red and blue: clRed 0x0000FF becomes 0xFF0000. A system colour must be resolved first, or
// its index would be taken for red.
uint32_t ToDib(TColor c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
TColor FromDib(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
}  // namespace

TBitmap::TBitmap(const TBitmap& other) : FWidth(other.FWidth), FHeight(other.FHeight), FBits(other.FBits) {}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) Assign(other);
  return *this;
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == FWidth && height == FHeight) return;
  std::vector<uint32_t> bits(size_t(width) * size_t(height), 0);
  for (int y = 0; y < std::min(height, FHeight); ++y)
    std::copy_n(&FBits[size_t(y) * FWidth], std::min(width, FWidth), &bits[size_t(y) * width]);
  // The members change only after the rows are copied, because the copy needs the old FWidth as
  // the stride of the old rows.
  FBits.swap(bits);
  FWidth = width;
  FHeight = height;
  Changed();
}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return clBlack;
  return FromDib(FBits[size_t(y) * FWidth + x]);
}

// Runs OnChange for each pixel inside the bitmap; for many pixels, write through ScanLine and call
// Changed once.
void TBitmap::SetPixel(int x, int y, TColor c) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  FBits[size_t(y) * FWidth + x] = ToDib(ColorToRGB(c));
  Changed();
}

// The pointer covers FWidth words and must not be kept across SetSize or Assign, which may replace
// the storage.
uint32_t* TBitmap::ScanLine(int y) {
  if (y < 0 || y >= FHeight) return nullptr;
  return &FBits[size_t(y) * FWidth];
}

const uint32_t* TBitmap::ScanLine(int y) const {
  if (y < 0 || y >= FHeight) return nullptr;
  return &FBits[size_t(y) * FWidth];
}

void TBitmap::Assign(const TBitmap& other) {
  FWidth = other.FWidth;
  FHeight = other.FHeight;
  FBits = other.FBits;
  Changed();
}

void TBitmap::Changed() {
  if (OnChange) OnChange(*this);
}

// ---- TCanvas

void TCanvas::FillRect(const TRect& r) {
  if (FSurface && !r.IsEmpty()) FSurface->FillRect(r, Brush.Color);
}

void TCanvas::FrameRect(const TRect& r) {
  if (FSurface && !r.IsEmpty()) FSurface->FrameRect(r, Brush.Color);
}

void TCanvas::MoveTo(int x, int y) { FPenPos = {x, y}; }

// The pen position moves even without a surface, so PenPos does not depend on whether anything was
// drawn.
void TCanvas::LineTo(int x, int y) {
  if (FSurface) FSurface->Line(FPenPos, {x, y}, Pen);
  FPenPos = {x, y};
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.empty()) return;
  MoveTo(points[0].X, points[0].Y);
  for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (FSurface && !points.empty()) FSurface->Polygon(points, Pen, Brush);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (FSurface) FSurface->Rectangle(Rect(x1, y1, x2, y2), Pen, Brush);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (FSurface) FSurface->Ellipse(Rect(x1, y1, x2, y2), Pen, Brush);
}

void TCanvas::TextOut(int x, int y, std::u16string_view text) {
  if (FSurface) FSurface->Text(x, y, text, Font, Brush, nullptr);
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::u16string_view text) {
  if (FSurface) FSurface->Text(x, y, text, Font, Brush, &r);
}

void TCanvas::Draw(int x, int y, const TBitmap& bmp) {
  if (FSurface && !bmp.Empty()) FSurface->Draw(x, y, bmp, Rect(0, 0, bmp.Width(), bmp.Height()));
}

// Cuts src to the bitmap first, then to dest's size. With a 10x10 bitmap, src {8,0,20,4} and a
// dest 5 wide, s becomes {8,0,10,4}, so two columns are drawn.
void TCanvas::CopyRect(const TRect& dest, const TBitmap& bmp, const TRect& src) {
  TRect s = IntersectRect(src, Rect(0, 0, bmp.Width(), bmp.Height()));
  s.Right = std::min(s.Right, s.Left + dest.Width());
  s.Bottom = std::min(s.Bottom, s.Top + dest.Height());
  if (FSurface && !s.IsEmpty()) FSurface->Draw(dest.Left, dest.Top, bmp, s);
}

TSize TCanvas::TextExtent(std::u16string_view text) const {
  return FSurface ? FSurface->TextExtent(Font, text) : Platform().TextExtent(Font, text);
}

// Changes the canvas pen and does not restore it. Stops early once r is empty, so a width larger
// than the rectangle does no harm.
void Frame3D(TCanvas& canvas, TRect& r, TColor topColor, TColor bottomColor, int width) {
  canvas.Pen.Width = 1;
  canvas.Pen.Style = TPenStyle::psSolid;
  for (; width > 0 && !r.IsEmpty(); --width) {
    int right = r.Right - 1, bottom = r.Bottom - 1;
    canvas.Pen.Color = topColor;
    canvas.MoveTo(r.Left, bottom);
    canvas.LineTo(r.Left, r.Top);
    canvas.LineTo(right, r.Top);
    canvas.Pen.Color = bottomColor;
    canvas.LineTo(right, bottom);
    // Ends at Left - 1 because the end point is not drawn. For {0,0,10,10} this line covers x = 9
    // down to 0 at y = 9, so the bottom-left pixel, first drawn in topColor, ends in bottomColor.
    canvas.LineTo(r.Left - 1, bottom);
    InflateRect(r, -1, -1);
  }
}

}  // namespace k41
