/*
 * Keeps a grid of coloured character cells and shows it as a text terminal with a caret.
 * Characters arrive through Write or, from the keyboard, through KeyRoute; WriteChar turns each
 * into a cell change or a caret move, and a move past an edge wraps or scrolls. Writing only
 * alters FScreen and invalidates; Paint later draws from it. BuildGrid has to run when the number
 * of columns or rows changes and CalcGeometry when the font does, since pixel positions derive
 * from the cell size kept in FScreen.
 */
#include "controls/KyvConsole.h"

#include <algorithm>

namespace ctl {

using namespace k41;
using KyvConsole::TChar;
using KyvConsole::TLine;

TKyvConsole::TKyvConsole() {
  FFont.SetName(u"Courier New");
  FFont.SetSize(12);
  FFont.SetStyle(0);
  FFont.SetColor(clBlack);
  FcAttr = TAttr{clBlack, clBtnFace};
  // Hooked up after the first font settings, so the geometry is first worked out by BuildGrid
  // below, when the grid size is known.
  FFont.OnChange = [this](TFont&) { CalcGeometry(); };
  FcWidth = 80;
  FcHeight = 25;
  BuildGrid();
}

TKyvConsole::~TKyvConsole() {
  OnCommand = nullptr;
  // Leaving with the focus would leave the system's blink time at ours.
  if (FCaretCreated) Platform().SetCaretBlinkTime(FSavedBlinkTime);
}

void TKyvConsole::SetcWidth(int32_t v) {
  if (v == FcWidth) return;
  FcWidth = v;
  BuildGrid();
}

void TKyvConsole::SetcHeight(int32_t v) {
  if (v == FcHeight) return;
  FcHeight = v;
  BuildGrid();
}

void TKyvConsole::SetcAttr(TAttr a) {
  FcAttr = a;
  Clear();
}

void TKyvConsole::SetFont(const TFont& f) {
  FFont.Assign(f);
  CalcGeometry();
  Invalidate();
}

// Makes every cell anew, so a change of width or height loses the text on the screen.
void TKyvConsole::BuildGrid() {
  // A negative size is no grid at all; an empty grid keeps no old rows.
  FcWidth = std::max(FcWidth, 0);
  FcHeight = std::max(FcHeight, 0);
  // The cell size is never 0, even without a grid, because ConvGraphicXYToCharXY divides by it.
  FScreen.CW = FScreen.CH = 1;
  if (FcWidth > 0 && FcHeight > 0) {
    FScreen.Lines.assign(size_t(FcHeight), TLine{});
    for (TLine& l : FScreen.Lines) l.Chars.assign(size_t(FcWidth), TChar{});
    CalcGeometry();
    Clear();
  } else {
    FScreen.Lines.clear();
    FScreen.Width = FScreen.Height = 0;
  }
  // The caret stays on the grid, or writing would go nowhere until a GotoXY.
  GotoXY(FCaretX, FCaretY);
}

// Measures one cell in the current font, or in the given size if that is above 0. The trial size
// is set on a copy, so the Suggest methods can try many sizes without touching FFont.
TSize TKyvConsole::CellAt(int size) const {
  TFont f(FFont);
  if (size > 0) f.SetSize(size);
  TSize s = Platform().TextExtent(f, u"W");
  return {std::max(s.cx, 1), std::max(s.cy, 1)};
}

void TKyvConsole::CalcGeometry() {
  CanBePainted_F = true;
  TSize cell = CellAt(0);
  FScreen.CW = cell.cx;
  FScreen.CH = cell.cy;
  // Bottom is inclusive: with cells 16 pixels high, row 2 runs from 32 to 47. Code that needs an
  // exclusive edge adds 1.
  for (size_t r = 0; r < FScreen.Lines.size(); ++r) {
    FScreen.Lines[r].Top = int32_t(r) * FScreen.CH;
    FScreen.Lines[r].Bottom = int32_t(r + 1) * FScreen.CH - 1;
  }
  FScreen.Width = int32_t(FScreen.Lines.empty() ? 0 : FcWidth) * FScreen.CW;
  FScreen.Height = int32_t(FScreen.Lines.size()) * FScreen.CH;
  SetBounds(Left(), Top(), FScreen.Width, FScreen.Height);
  PlaceCaret();
}

void TKyvConsole::Changed() {
  if (CanBePainted_F) Invalidate();
}

void TKyvConsole::BlankRow(TLine& l) const {
  for (TChar& c : l.Chars) c = TChar{u' ', FcAttr};
}

// Repaints columns from up to but not including to, with one pixel more on either side. An empty
// range does nothing.
void TKyvConsole::InvalidateWritten(int32_t row, int32_t from, int32_t to) {
  if (!CanBePainted_F || from >= to) return;
  const TLine& l = FScreen.Lines[size_t(row)];
  InvalidateRect(Rect(FScreen.CW * from - 1, l.Top, FScreen.CW * to + 1, l.Bottom + 1), false);
}

void TKyvConsole::WriteString(int32_t X, int32_t Y, std::u16string_view S, TAttr A) {
  if (FcWidth <= 0 || FcHeight <= 0) return;
  // 64 bits, so that negating the lowest X or adding the wrapped rows to Y cannot overflow.
  int64_t x = X, y = Y;
  if (x < 0) {
    // Characters left of column 0 are dropped: with X = -3, "abcdef" starts with "d" in column 0.
    if (uint64_t(-x) >= S.size()) return;
    S.remove_prefix(size_t(-x));
    x = 0;
  }
  // A column past the right edge counts on into later rows: at width 80, X = 165 and Y = 2 start
  // at row 4, column 5.
  y += x / FcWidth;
  x %= FcWidth;
  if (y < 0 || y >= FcHeight) return;
  int32_t from = int32_t(x);
  for (char16_t ch : S) {
    FScreen.Lines[size_t(y)].Chars[size_t(x)] = TChar{ch, A};
    if (++x == FcWidth) {
      InvalidateWritten(int32_t(y), from, FcWidth);
      x = 0;
      from = 0;
      if (++y == FcHeight) return;
    }
  }
  // If the text ended exactly at the right edge, from and x are both 0 here and nothing more is
  // invalidated.
  InvalidateWritten(int32_t(y), from, int32_t(x));
}

void TKyvConsole::WriteAtCursor(char16_t C) {
  if (!Inside(FCaretX, FCaretY)) return;
  FScreen.Lines[size_t(FCaretY)].Chars[size_t(FCaretX)] = TChar{C, FcAttr};
  Changed();
}

void TKyvConsole::WriteChar(char16_t C) {
  // Only the low byte selects the action, but a printable character is stored whole.
  switch (C & 0xFF) {
    case 1: MoveCursorUp(); break;
    case 2:
    case 10: MoveCursorDown(); break;
    case 3: MoveCursorLeft(); break;
    case 4: MoveCursorRight(); break;
    // Start right of end shifts the row to the right, which opens a blank cell at the caret.
    case 5: ScrollRegion(FcWidth - 1, FCaretX, FCaretY, FCaretY); break;
    case 8: MoveCursorBS(); break;
    case 12:
    case 128:
      Clear();
      MoveCursorHome();
      break;
    case 13: MoveCursorCRET(); break;
    case 15:
    case 22: MoveCursorDel(); break;
    case 23:
      // Goes just behind the last non-blank character; on a full row it stays in the last column.
      FCaretX = std::min(int32_t(ReadScreenLine(FCaretY).size()), std::max(FcWidth - 1, 0));
      PlaceCaret();
      break;
    case 27:
      ClearLine(FCaretY);
      MoveCursorCRET();
      break;
    default:
      if ((C & 0xFF) >= 32 && (C & 0xFF) <= 127) {
        WriteAtCursor(C);
        MoveCursorRight();
      }
      break;
  }
}

void TKyvConsole::Write(std::u16string_view s) {
  for (char16_t c : s) WriteChar(c);
}

void TKyvConsole::GotoXY(int32_t X, int32_t Y) {
  // The lower limit is applied last, so an empty grid, whose upper limit is -1, still gives 0.
  FCaretX = std::max(std::min(X, FcWidth - 1), 0);
  FCaretY = std::max(std::min(Y, FcHeight - 1), 0);
  PlaceCaret();
}

void TKyvConsole::PlaceCaret() {
  // Puts the two-pixel caret on the bottom of the cell: in row 0 with cells 16 high, y is 14.
  if (FCaretShown) SetCaretPos(FCaretX * FScreen.CW, (FCaretY + 1) * FScreen.CH - 2);
}

void TKyvConsole::MoveCursorUp() {
  if (FCaretY > 0)
    --FCaretY;
  else
    ScrollDown();
  PlaceCaret();
}

void TKyvConsole::MoveCursorDown() {
  if (FCaretY < FcHeight - 1)
    ++FCaretY;
  else
    ScrollUp();
  PlaceCaret();
}

void TKyvConsole::MoveCursorLeft() {
  if (FCaretX > 0) {
    --FCaretX;
    PlaceCaret();
  } else {
    // Wraps to the end of the row above. In row 0 MoveCursorUp scrolls the text down instead, so a
    // backspace in the top left corner does so too.
    FCaretX = std::max(FcWidth - 1, 0);
    MoveCursorUp();
  }
}

void TKyvConsole::MoveCursorRight() {
  if (FCaretX < FcWidth - 1) {
    ++FCaretX;
    PlaceCaret();
  } else {
    // Filling the last cell of the bottom row therefore scrolls the screen at once.
    FCaretX = 0;
    MoveCursorDown();
  }
}

void TKyvConsole::MoveCursorCRET() {
  FCaretX = 0;
  PlaceCaret();
}

void TKyvConsole::MoveCursorHome() {
  FCaretX = FCaretY = 0;
  PlaceCaret();
}

void TKyvConsole::MoveCursorIns() { MoveCursorHome(); }

void TKyvConsole::MoveCursorBS() {
  MoveCursorLeft();
  WriteAtCursor(u' ');
}

void TKyvConsole::MoveCursorDel() { ScrollRegion(FCaretX, FcWidth - 1, FCaretY, FCaretY); }

void TKyvConsole::ScrollUp() {
  if (FScreen.Lines.empty()) return;
  // Only the cells change places; Top and Bottom belong to the position on the screen and must
  // stay. The old first row ends up last and is blanked for reuse.
  for (size_t r = 0; r + 1 < FScreen.Lines.size(); ++r) FScreen.Lines[r].Chars.swap(FScreen.Lines[r + 1].Chars);
  BlankRow(FScreen.Lines.back());
  Changed();
}

void TKyvConsole::ScrollDown() {
  if (FScreen.Lines.empty()) return;
  for (size_t r = FScreen.Lines.size() - 1; r > 0; --r) FScreen.Lines[r].Chars.swap(FScreen.Lines[r - 1].Chars);
  BlankRow(FScreen.Lines.front());
  Changed();
}

// Moves cells by one column towards StartX if it is the smaller, else away from EndX, and blanks
// EndX. On "abcd", 1 to 3 gives "acd " and 3 to 1 gives "a bc".
void TKyvConsole::ScrollRegion(int32_t StartX, int32_t EndX, int32_t StartY, int32_t EndY) {
  (void)EndY;  // every caller works on one row
  if (FcWidth <= 0 || FcHeight <= 0) return;
  auto clampX = [&](int32_t x) { return std::max(std::min(x, FcWidth - 1), 0); };
  StartX = clampX(StartX);
  EndX = clampX(EndX);
  StartY = std::max(std::min(StartY, FcHeight - 1), 0);
  if (StartX == EndX) return;
  std::vector<TChar>& row = FScreen.Lines[size_t(StartY)].Chars;
  if (StartX < EndX)
    std::move(row.begin() + StartX + 1, row.begin() + EndX + 1, row.begin() + StartX);
  else
    std::move_backward(row.begin() + EndX, row.begin() + StartX, row.begin() + StartX + 1);
  row[size_t(EndX)] = TChar{u' ', FcAttr};
  Changed();
}

void TKyvConsole::ClearLine(int32_t Y) {
  if (Y < 0 || Y >= FcHeight || FScreen.Lines.empty()) return;
  BlankRow(FScreen.Lines[size_t(Y)]);
  Changed();
}

void TKyvConsole::Clear() {
  for (TLine& l : FScreen.Lines) BlankRow(l);
  Changed();
}

// Trailing blanks are cut off and leading ones kept; a blank row or one outside the grid gives an
// empty string.
std::u16string TKyvConsole::ReadScreenLine(int32_t Y) const {
  if (Y < 0 || size_t(Y) >= FScreen.Lines.size()) return {};
  std::u16string s;
  for (const TChar& c : FScreen.Lines[size_t(Y)].Chars) s += c.Char;
  size_t end = s.find_last_not_of(u' ');
  s.resize(end == std::u16string::npos ? 0 : end + 1);
  return s;
}

void TKyvConsole::LocalKeyPress(char16_t C) {
  WriteChar(C);
  if (C != 13) return;
  // On the bottom row this scrolls, so the row just entered is above the caret in either case. The
  // new row is cleared before the command runs, since it may hold older text.
  MoveCursorDown();
  ClearLine(FCaretY);
  if (OnCommand) OnCommand(ReadScreenLine(FCaretY - 1));
}

// Takes the largest font whose whole grid fits and returns in W and H the pixels it really uses.
// Without a fit, the result and both sizes are 0.
int TKyvConsole::SuggestFitTo(int32_t& W, int32_t& H) {
  for (int size = 127; size >= 1; --size) {
    TSize c = CellAt(size);
    int64_t w = int64_t(FcWidth) * c.cx, h = int64_t(FcHeight) * c.cy;
    if (w <= W && h <= H) {
      W = int32_t(w);
      H = int32_t(h);
      return size;
    }
  }
  W = H = 0;
  return 0;
}

void TKyvConsole::ChangeSizeTo(int32_t& W, int32_t& H) {
  int size = SuggestFitTo(W, H);
  if (size > 0) FFont.SetSize(size);  // no size fits: keep the font rather than a zero-sized one
  CalcGeometry();
}

// Here only the width limits the font, and the height decides the rows: with H = 410 and cells 16
// high, nLines is 25 and H becomes 400.
int TKyvConsole::SuggestBestFitTo(int32_t& W, int32_t& H, int32_t& nLines) {
  for (int size = 127; size >= 1; --size) {
    TSize c = CellAt(size);
    int64_t w = int64_t(FcWidth) * c.cx;
    if (w <= W) {
      W = int32_t(w);
      nLines = H / c.cy;
      H = nLines * c.cy;
      return size;
    }
  }
  W = H = nLines = 0;
  return 0;
}

void TKyvConsole::ChangeToBestFit(int32_t& W, int32_t& H, int32_t& nLines) {
  int size = SuggestBestFitTo(W, H, nLines);
  if (size == 0 || (W == FScreen.Width && nLines == FcHeight)) return;
  // The font goes first, so that the grid rebuilt by SetcHeight is measured with it.
  FFont.SetSize(size);
  SetcHeight(nLines);
  SetBounds(Left(), Top(), W, H);
  Invalidate();
}

void TKyvConsole::ConvGraphicXYToCharXY(int32_t x, int32_t y, int32_t& cX, int32_t& cY) const {
  cX = x / FScreen.CW;
  cY = y / FScreen.CH;
}

void TKyvConsole::Paint() {
  if (!CanBePainted_F) return;
  TCanvas& c = Canvas();
  const TRect clip = c.ClipRect();
  c.Font.Assign(FFont);
  c.Brush.Style = TBrushStyle::bsSolid;
  const int32_t cw = FScreen.CW;
  for (const TLine& l : FScreen.Lines) {
    if (l.Bottom < clip.Top || l.Top >= clip.Bottom) continue;
    size_t n = l.Chars.size();
    for (size_t first = 0; first < n;) {
      // Neighbouring cells with equal colours are drawn in one call. Blanks are drawn too, as
      // nothing else erases the background.
      size_t last = first;
      while (last + 1 < n && l.Chars[last + 1].Attr == l.Chars[first].Attr) ++last;
      std::u16string run;
      for (size_t i = first; i <= last; ++i) run += l.Chars[i].Char;
      c.Font.SetColor(l.Chars[first].Attr.Fore);
      c.Brush.Color = l.Chars[first].Attr.Back;
      c.TextRect(Rect(cw * int32_t(first), l.Top, cw * int32_t(last + 1), l.Bottom + 1), cw * int32_t(first),
                 l.Top, run);
      first = last + 1;
    }
  }
}

void TKyvConsole::KeyRoute(char16_t code) {
  if (OnKey)
    OnKey(code);
  else
    LocalKeyPress(code);
}

void TKyvConsole::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomPanel::KeyDown(Key, Shift);
  // 0 means no special key; ordinary characters arrive through KeyPress instead. F1 to F12 give
  // 128 to 139.
  char16_t code = 0;
  switch (Key) {
    case VK_PRIOR: code = 5; break;
    case VK_NEXT: code = 6; break;
    case VK_END: code = 23; break;
    case VK_HOME: code = 22; break;
    case VK_LEFT: code = 3; break;
    case VK_UP: code = 1; break;
    case VK_RIGHT: code = 4; break;
    case VK_DOWN: code = 2; break;
    case VK_INSERT: code = 14; break;
    case VK_DELETE: code = 15; break;
    default:
      if (Key >= VK_F1 && Key <= VK_F12) code = char16_t(128 + (Key - VK_F1));
      break;
  }
  if (code) KeyRoute(code);
}

void TKyvConsole::KeyPress(char16_t& Key) {
  TCustomPanel::KeyPress(Key);
  KeyRoute(Key);
}

void TKyvConsole::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomPanel::MouseDown(Button, Shift, X, Y);
  if (!Focused()) SetFocus();
}

void TKyvConsole::FocusIn() {
  TCustomPanel::FocusIn();
  FCaretHeight = 2;
  CreateCaret(FScreen.CW, FCaretHeight);
  FCaretCreated = true;
  FSavedBlinkTime = Platform().CaretBlinkTime();
  Platform().SetCaretBlinkTime(200);
  // Has to be set before PlaceCaret, which does nothing while the caret is not shown.
  FCaretShown = true;
  PlaceCaret();
  ShowCaret();
}

void TKyvConsole::FocusOut() {
  TCustomPanel::FocusOut();
  Platform().SetCaretBlinkTime(FSavedBlinkTime);
  HideCaret();
  DestroyCaret();
  // Clearing FCaretCreated keeps the destructor from restoring the blink time again.
  FCaretShown = FCaretCreated = false;
}

}  // namespace ctl
