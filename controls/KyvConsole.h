// The character console: a fixed grid of cells, each with its own colours,
// and a blinking underline caret. Text written to it obeys a few control
// codes (cursor moves, clearing, inserting and deleting); keys go to the
// owner through OnKey, or are edited locally when OnKey is not assigned, and
// Enter then hands the row to OnCommand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Controls.h"

namespace ctl {

namespace KyvConsole {

struct TAttr {
  k41::TColor Fore = k41::clBlack;
  k41::TColor Back = k41::clBtnFace;
  friend bool operator==(const TAttr&, const TAttr&) = default;
};

struct TChar {
  char16_t Char = u' ';
  TAttr Attr;
};

struct TLine {
  std::vector<TChar> Chars;  // one per column
  int32_t Top = 0;           // first pixel row
  int32_t Bottom = 0;        // last pixel row
};

struct TScreen {
  std::vector<TLine> Lines;  // one per row
  int32_t Height = 0, Width = 0;  // of the grid, in pixels
  int32_t CW = 1, CH = 1;         // one cell
};

}  // namespace KyvConsole

using KyvConsole::TAttr;
using TNotifyKey = std::function<void(char16_t Key)>;
using TNotifyCmd = std::function<void(const std::u16string& Cmd)>;

class TKyvConsole : public k41::TCustomPanel {
 public:
  TKyvConsole();
  ~TKyvConsole() override;

  int32_t cWidth() const { return FcWidth; }
  int32_t cHeight() const { return FcHeight; }
  void SetcWidth(int32_t v);
  void SetcHeight(int32_t v);
  TAttr cAttr() const { return FcAttr; }
  void SetcAttr(TAttr a);  // and clears the screen in it
  k41::TFont& Font() { return FFont; }
  void SetFont(const k41::TFont& f);
  int32_t CaretX() const { return FCaretX; }
  int32_t CaretY() const { return FCaretY; }
  void SetCaretX(int32_t x) { GotoXY(x, FCaretY); }
  void SetCaretY(int32_t y) { GotoXY(FCaretX, y); }
  const KyvConsole::TScreen& Screen() const { return FScreen; }
  bool CanBePainted() const { return CanBePainted_F; }

  // Stores S as it is (no control codes) from column X of row Y on, going on
  // at the next rows; the caret stays.
  void WriteString(int32_t X, int32_t Y, std::u16string_view S, TAttr A);
  void WriteAtCursor(char16_t C);
  void WriteChar(char16_t C);  // with the control codes
  void Write(std::u16string_view s);
  void GotoXY(int32_t X, int32_t Y);
  void MoveCursorUp();
  void MoveCursorDown();
  void MoveCursorLeft();
  void MoveCursorRight();
  void MoveCursorCRET();
  void MoveCursorHome();
  void MoveCursorIns();
  void MoveCursorBS();
  void MoveCursorDel();
  void MoveCursorPgUp() {}
  void MoveCursorPgDn() {}
  void ScrollUp();
  void ScrollDown();
  void ScrollRegion(int32_t StartX, int32_t EndX, int32_t StartY, int32_t EndY);
  void ClearLine(int32_t Y);
  void Clear();
  std::u16string ReadScreenLine(int32_t Y) const;
  void LocalKeyPress(char16_t C);
  // Font sizes that fit the grid into W x H pixels (see the definitions).
  int SuggestFitTo(int32_t& W, int32_t& H);
  void ChangeSizeTo(int32_t& W, int32_t& H);
  int SuggestBestFitTo(int32_t& W, int32_t& H, int32_t& nLines);
  void ChangeToBestFit(int32_t& W, int32_t& H, int32_t& nLines);
  void ConvGraphicXYToCharXY(int32_t x, int32_t y, int32_t& cX, int32_t& cY) const;

  TNotifyKey OnKey;
  TNotifyCmd OnCommand;

 protected:
  void Paint() override;
  bool EraseBackground(k41::TCanvas&) override { return true; }  // painting covers every cell
  void KeyDown(uint16_t& Key, k41::TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void MouseDown(k41::TMouseButton Button, k41::TShiftState Shift, int X, int Y) override;
  void FocusIn() override;
  void FocusOut() override;

 private:
  void BuildGrid();
  void CalcGeometry();
  void PlaceCaret();
  void Changed();  // a cell changed: repaint all once painting can start
  void InvalidateWritten(int32_t row, int32_t from, int32_t to);
  void BlankRow(KyvConsole::TLine& l) const;
  void KeyRoute(char16_t code);
  bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < FcWidth && y < FcHeight; }
  k41::TSize CellAt(int size) const;

  int32_t FcWidth = 0;
  int32_t FcHeight = 0;
  TAttr FcAttr;
  KyvConsole::TScreen FScreen;
  k41::TFont FFont;
  bool CanBePainted_F = false;
  int32_t FCaretHeight = 2;
  bool FCaretShown = false;
  bool FCaretCreated = false;
  int32_t FSavedBlinkTime = 0;
  int32_t FCaretX = 0;
  int32_t FCaretY = 0;
};

}  // namespace ctl
