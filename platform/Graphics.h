// Drawing for the self-drawn controls: colours, rectangles, fonts, pens,
// brushes, bitmaps and the canvas. The canvas keeps the drawing state and
// hands each primitive to a TSurface, which a toolkit adapter (or a test's
// recorder) implements. Nothing here knows a toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace k41 {

// 0x00BBGGRR as the program writes its constants. A top byte of 0xFF marks a
// system colour whose low byte is the Windows colour index; it stays symbolic
// until a surface draws it (ColorToRGB).
using TColor = uint32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;

constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clWindow = clSystemColor | 5, clWindowText = clSystemColor | 8,
                 clHighlight = clSystemColor | 13, clHighlightText = clSystemColor | 14,
                 clBtnFace = clSystemColor | 15, clBtnShadow = clSystemColor | 16,
                 clGrayText = clSystemColor | 17, clBtnText = clSystemColor | 18,
                 clBtnHighlight = clSystemColor | 20, cl3DDkShadow = clSystemColor | 21,
                 cl3DLight = clSystemColor | 22;
constexpr TColor clNone = 0x1FFFFFFF;

constexpr bool IsSystemColor(TColor c) { return (c & 0xFF000000u) == clSystemColor; }
constexpr uint8_t GetRValue(TColor c) { return c & 0xFF; }
constexpr uint8_t GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr uint8_t GetBValue(TColor c) { return (c >> 16) & 0xFF; }
constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (TColor(b) << 16); }

// The plain 0x00BBGGRR value: system colours through the platform's table,
// other values with their top byte dropped.
TColor ColorToRGB(TColor c);

struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0, cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Right and Bottom are exclusive, as the program computes them.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }
inline TRect Bounds(int l, int t, int w, int h) { return TRect{l, t, l + w, t + h}; }
// The common part; empty (all zero) when the two do not meet.
TRect IntersectRect(const TRect& a, const TRect& b);
bool RectsMeet(const TRect& a, const TRect& b);
void InflateRect(TRect& r, int dx, int dy);
void OffsetRect(TRect& r, int dx, int dy);

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

// Screen resolution the point sizes are reckoned at.
constexpr int ScreenPixelsPerInch = 96;

// A font by face, height and style. Height is in pixels and negative for a
// character height without the leading, as the program's forms write it;
// Size is in points and derived from it. OnChange runs after every change of
// an attribute; copies do not take it over.
class TFont {
 public:
  TFont() = default;
  TFont(const TFont& other);
  TFont& operator=(const TFont& other);

  const std::u16string& Name() const { return FName; }
  int Height() const { return FHeight; }
  int Size() const;
  TColor Color() const { return FColor; }
  TFontStyles Style() const { return FStyle; }
  // The pixel height of a character cell's glyphs (the absolute height).
  int PixelHeight() const { return FHeight < 0 ? -FHeight : FHeight; }

  void SetName(std::u16string_view name);
  void SetHeight(int height);
  void SetSize(int points);
  void SetColor(TColor color);
  void SetStyle(TFontStyles style);
  // Takes name, height, colour and style in one change.
  void Assign(const TFont& other);

  std::function<void(TFont&)> OnChange;

  friend bool SameFont(const TFont& a, const TFont& b);

 private:
  void Changed();
  std::u16string FName = u"MS Sans Serif";
  int FHeight = -11;
  TColor FColor = clWindowText;
  TFontStyles FStyle = 0;
};

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psClear };
struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
  friend bool operator==(const TPen&, const TPen&) = default;
};

// bsDiagCross hatches in the brush colour over what is already there.
enum class TBrushStyle : uint8_t { bsSolid, bsClear, bsDiagCross };
struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

// A 32-bit-per-pixel bitmap. Rows hold 0x00RRGGBB words, the layout of a
// 32-bit device-independent bitmap, so a row can be written directly
// (ScanLine); Pixel and SetPixel speak TColor. OnChange runs after changes
// made through the bitmap's own routines (not after writes through ScanLine
// until Changed is called).
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth <= 0 || FHeight <= 0; }
  void SetSize(int width, int height);  // new pixels are black
  TColor Pixel(int x, int y) const;     // clBlack outside
  void SetPixel(int x, int y, TColor c);
  uint32_t* ScanLine(int y);
  const uint32_t* ScanLine(int y) const;
  void Assign(const TBitmap& other);
  void Changed();

  std::function<void(TBitmap&)> OnChange;

 private:
  int FWidth = 0, FHeight = 0;
  std::vector<uint32_t> FBits;
};

// What a toolkit (or a test) draws on. Colours arrive as the canvas holds
// them, system colours still symbolic; the surface resolves them.
class TSurface {
 public:
  virtual ~TSurface() = default;
  virtual void FillRect(const TRect& r, TColor c) = 0;
  virtual void FrameRect(const TRect& r, TColor c) = 0;
  // From a to b, the end point itself not drawn.
  virtual void Line(TPoint a, TPoint b, const TPen& pen) = 0;
  virtual void Polygon(const std::vector<TPoint>& points, const TPen& pen, const TBrush& brush) = 0;
  virtual void Rectangle(const TRect& r, const TPen& pen, const TBrush& brush) = 0;
  virtual void Ellipse(const TRect& r, const TPen& pen, const TBrush& brush) = 0;
  // Text with its top-left at (x, y); the background is the brush's colour
  // unless the brush is clear; nothing outside clip when one is given.
  virtual void Text(int x, int y, std::u16string_view text, const TFont& font, const TBrush& back,
                    const TRect* clip) = 0;
  // The part src of the bitmap with its top-left at (x, y).
  virtual void Draw(int x, int y, const TBitmap& bmp, const TRect& src) = 0;
  virtual TSize TextExtent(const TFont& font, std::u16string_view text) = 0;
};

// The drawing state and the drawing routines the controls use. Between
// paints it has no surface: drawing does nothing, measuring asks the
// platform.
class TCanvas {
 public:
  TBrush Brush;
  TPen Pen;
  TFont Font;

  TSurface* Surface() const { return FSurface; }
  void SetSurface(TSurface* s, const TRect& clip) {
    FSurface = s;
    FClip = clip;
  }
  // The part being painted.
  const TRect& ClipRect() const { return FClip; }
  TPoint PenPos() const { return FPenPos; }

  void FillRect(const TRect& r);   // with the brush
  void FrameRect(const TRect& r);  // one pixel in the brush's colour
  void MoveTo(int x, int y);
  void LineTo(int x, int y);       // with the pen, the end point not drawn
  void Polyline(const std::vector<TPoint>& points);  // MoveTo the first, LineTo the rest
  void Polygon(const std::vector<TPoint>& points);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void Ellipse(int x1, int y1, int x2, int y2);
  void TextOut(int x, int y, std::u16string_view text);
  // Text at (x, y) clipped to r; the background fills only the text's cells.
  void TextRect(const TRect& r, int x, int y, std::u16string_view text);
  void Draw(int x, int y, const TBitmap& bmp);
  void CopyRect(const TRect& dest, const TBitmap& bmp, const TRect& src);  // no scaling: dest's top-left
  TSize TextExtent(std::u16string_view text) const;
  int TextWidth(std::u16string_view text) const { return TextExtent(text).cx; }
  int TextHeight(std::u16string_view text) const { return TextExtent(text).cy; }

 private:
  TSurface* FSurface = nullptr;
  TRect FClip;
  TPoint FPenPos;
};

// The 3-D frame of the program's panels and buttons: top and left lines in
// topColor, bottom and right lines in bottomColor, width pixels deep; r
// shrinks by the frame.
void Frame3D(TCanvas& canvas, TRect& r, TColor topColor, TColor bottomColor, int width);

}  // namespace k41
