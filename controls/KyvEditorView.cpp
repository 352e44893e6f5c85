// The view: the visible chain through the folds, the top line, the caret and
// its movements, the tab commands, the run line, the overlay and progress.
#include <algorithm>

#include "controls/KyvEditor.h"

namespace ctl {

using namespace k41;

void TKyvEditor::SetLineSelections() {
  int32_t X1 = FView.SelX1, Y1 = FView.SelY1, X2 = FView.SelX2, Y2 = FView.SelY2;
  // Tested before OrderCorners, on the corners as the view holds them.
  bool any = X1 != X2 || Y1 != Y2;
  OrderCorners(FSelectMode, X1, Y1, X2, Y2);
  auto col16 = [](int32_t x) { return static_cast<uint16_t>(std::clamp<int32_t>(x, 0, SelToEnd)); };
  // Only the lines that the last call marked can hold columns: clear those.
  for (int32_t L = IMax(FSelLo, 1), e = IMin(FSelHi, FnLines); L <= e; ++L) Line(L).bSel = Line(L).eSel = 0;
  FSelLo = IMax(Y1, 1);
  // An upper bound of 0 marks no line now and leaves nothing for the next call to clear.
  FSelHi = any ? IMin(Y2, FnLines) : 0;
  for (int32_t L = FSelLo; L <= FSelHi; ++L) {
    TLine& r = Line(L);
    switch (FSelectMode) {
      case stStandard:
        r.bSel = L == Y1 ? col16(X1) : 1;
        r.eSel = L == Y2 ? col16(X2) : SelToEnd;
        break;
      case stColumn:
        r.bSel = col16(X1);
        r.eSel = col16(X2);
        break;
      case stLine:
        r.bSel = 1;
        r.eSel = SelToEnd;
        break;
    }
  }
}

// The chain is rebuilt from the first line written since the last rebuild,
// through the last one and on while the levels carried into the next line
// differ from what it holds. Past that every line is as the last rebuild
// left it, only moved: its numbers and links take a shift, which the store
// applies to a line when it is next reached.
void TKyvEditor::UpdateView() {
  // Returning before TakeChanged keeps the pending changes for the first rebuild that does run.
  if (!HadPaintMessageF) return;
  SetMargin(CalcMarginLayout(FVisibleFields));
  const int32_t oldTop = FView.Top, oldRow = FView.Row, oldDataV = FDataV, oldVisible = FnVisible;
  // Taken before the selection is written, so that the range holds the edits and not the marks set
  // below.
  const TLineStore::TChanged changed = FLines.TakeChanged();
  FDataV = FPage = FCurr = FnVisible = 0;
  SetLineSelections();
  // A new fold level can show or hide any line, so the old chain is no use then.
  const bool whole = !FChainBuilt || FChainNestLvl != FNestLvl;
  FChainBuilt = true;
  FChainNestLvl = FNestLvl;
  const auto last = static_cast<size_t>(FnLines);
  // With nothing changed hi is 0, and the loop below runs only if a carried level differs.
  const auto lo = whole ? 1 : static_cast<int32_t>(std::clamp<size_t>(changed.Lo, 1, last + 1));
  const auto hi = whole ? FnLines
                        : changed.Lo <= changed.Hi ? static_cast<int32_t>(std::min(changed.Hi, last)) : 0;
  auto visible = [this](int32_t L) { return (Line(L).Flags & lfVisible) != 0; };
  int32_t prevVisible = lo - 1;
  while (prevVisible >= 1 && !visible(prevVisible)) --prevVisible;
  // Numbering resumes from the last visible line before the range. If there is none, the count
  // starts at 0 and link sets a new first line.
  if (prevVisible >= 1) {
    FnVisible = Line(prevVisible).VLineNo;
    FDataV = oldDataV;
  }
  int8_t carryCom = 0, carryNest = 0;
  if (lo > 1) carryCom = Line(lo - 1).ComLo, carryNest = Line(lo - 1).Nesto;
  auto link = [this, &prevVisible](int32_t L) {
    if (prevVisible)
      Line(prevVisible).NextV = L;
    else
      FDataV = L;
    prevVisible = L;
  };
  int32_t L = lo;
  for (; L <= FnLines && (L <= hi || Line(L).ComLi != carryCom || Line(L).Nesti != carryNest); ++L) {
    TLine& r = Line(L);
    r.Flags &= static_cast<uint8_t>(~lfVisible);
    // A changed level coming in is tokenised again: shifting the level out
    // would be wrong where a close finds nothing open (it stays at 0).
    if (r.ComLi != carryCom || r.Nesti != carryNest) {
      r.ComLi = carryCom;
      r.Nesti = carryNest;
      Compress(L, true);
    }
    // A line is hidden only if it both starts and ends deeper than the fold level. At level 1 a
    // line going from 1 to 2 stays visible, one from 2 to 2 is hidden, and one from 2 to 1 is
    // visible again.
    if (r.Nesto > FNestLvl && r.Nesti > FNestLvl && !(r.Flags & lfExpanded)) {
      r.NextV = r.PrevV = 0;
    } else {
      r.VLineNo = ++FnVisible;
      r.Flags |= lfVisible;
      r.PrevV = prevVisible;
      r.NextV = 0;
      link(L);
    }
    carryCom = r.ComLo;
    carryNest = r.Nesto;
  }
  int32_t T = L;
  while (T <= FnLines && !visible(T)) ++T;
  // T is the first visible line after the rebuilt part, where the old chain is joined on. If two
  // visible lines went in before a line numbered 10, FnVisible is 11 here, T becomes 12, and
  // numbers is 2 for the total and for the lines behind it.
  if (T <= FnLines) {
    TLine& t = Line(T);
    const int32_t numbers = FnVisible + 1 - t.VLineNo;
    t.VLineNo = FnVisible + 1;
    t.PrevV = prevVisible;
    // Only the forward link is shifted; the backward one was just set to a line number that is
    // already current.
    if (t.NextV) t.NextV += static_cast<int32_t>(changed.Moved);
    link(T);
    FnVisible = oldVisible + numbers;
    FLines.ShiftChain(static_cast<size_t>(T) + 1, last + 1, changed.Moved, numbers);
  } else if (prevVisible) {
    Line(prevVisible).NextV = 0;
  }
  auto firstVisibleFrom = [&](int32_t From) {
    for (int32_t i = IMax(From, 1); i <= FnLines; ++i)
      if (visible(i)) return i;
    return 0;
  };
  // A top or caret line that is now folded away gives way to the next visible line.
  if (int32_t top = firstVisibleFrom(oldTop)) SetFirstSLine(top);
  if (int32_t row = firstVisibleFrom(oldRow)) SetCurrLine(row);
  // No visible line at or after the old row: the caret goes to the last visible one before it.
  if (!FCurr) {
    int32_t end = FnLines;
    while (end >= 1 && !visible(end)) --end;
    SetCurrLine(end);
  }
  // Nothing visible at or after the old top: start from the first line and
  // let CheckCursor bring the caret into view.
  if (!FPage) SetFirstSLine(FDataV);
  FLines.TakeChanged();  // the rebuild's own writes
  CheckCursor();
}

// Unfolds the hidden block around L, outward to the nearest visible line on each side. Lines at
// L's level or shallower are expanded and deeper ones stay folded: for L at level 3, a neighbour
// at 4 remains hidden.
void TKyvEditor::GuaranteeLineIsVisible(int32_t L) {
  if (OnFindFound) OnFindFound(this);
  // Before the first paint there is no visible chain to test against.
  if (!HadPaintMessageF || !IsValidLine(L) || (ReadLine(L).Flags & lfVisible)) return;
  auto level = [this](int32_t i) { return IMin(ReadLine(i).Nesti, ReadLine(i).Nesto); };
  int v = level(L);
  Line(L).Flags |= lfExpanded;
  for (int32_t i = L - 1; i >= 1 && !(ReadLine(i).Flags & lfVisible); --i)
    if (level(i) <= v) Line(i).Flags |= lfExpanded;
  for (int32_t i = L + 1; i <= FnLines && !(ReadLine(i).Flags & lfVisible); ++i)
    if (level(i) <= v) Line(i).Flags |= lfExpanded;
  UpdateView();
}

// Scrolls just far enough to keep the caret inside the window with a margin of FScrollThresh
// cells, at most half the window. With 80 columns, a margin of 5 and Left 1, column 76 moves Left
// to 2. Call it after each change of FCurr or FView.Column, as it also brings Row, VRow and VTop
// up to date.
void TKyvEditor::CheckCursor() {
  if (OnFindFound) OnFindFound(this);
  bool changed = false;
  // Without a window size there is nothing to scroll to.
  if (IsValidLine(FCurr) && CountX > 0 && CountY > 0) {
    int32_t hm = FScrollThresh < 0 ? 0 : IMin(FScrollThresh, CountX / 2);
    int32_t vm = FScrollThresh < 0 ? 0 : IMin(FScrollThresh, CountY / 2);
    int32_t oldLeft = FView.Left;
    if (FView.Left + hm > FView.Column)
      FView.Left = FView.Column - hm;
    else if (FView.Column - FView.Left >= CountX - hm)
      FView.Left = hm + FView.Column - CountX + 1;
    if (FView.Left < 1) FView.Left = 1;
    changed = FView.Left != oldLeft;
    // Must come before VRow is read, since a folded line has no valid place in the visible chain.
    if (!(ReadLine(FCurr).Flags & lfVisible)) {
      GuaranteeLineIsVisible(FCurr);
      changed = true;
    }
    FView.Row = FCurr;
    FView.VRow = ReadLine(FCurr).VLineNo;
    if (IsValidLine(FPage)) FView.VTop = ReadLine(FPage).VLineNo;
    // Walks the visible chain, so folded lines do not count as rows; it stops early at the first
    // visible line.
    auto above = [this](int32_t n) {
      int32_t L = FCurr;
      while (n-- > 0 && IsValidLine(ReadLine(L).PrevV)) L = ReadLine(L).PrevV;
      return L;
    };
    int32_t top = 0;
    if (FView.VTop + vm > FView.VRow)
      top = above(vm);
    else if (FView.VRow - FView.VTop >= CountY - vm)
      top = above(CountY - 1 - vm);
    if (top && top != FPage) {
      SetFirstSLine(top);
      changed = true;
    }
  }
  // Scrolled or unfolded text must be redrawn; otherwise moving the caret is enough.
  if (changed)
    Repaint();
  else
    UpdateCaret();
}

void TKyvEditor::UpdateCaret() {
  if (!HadPaintMessageF || !IsValidLine(FCurr)) return;
  int32_t x = (FView.Column - FView.Left) * FSizeX + LMarg;
  int32_t y = (ReadLine(FCurr).VLineNo - FView.VTop) * FCombinedSizeY;
  if (x < LMarg) return;  // the caret column lies left of the view
  SetCaretPos(x + 1, y);
  SetCaretPos(x, y);
}

void TKyvEditor::CharToScreenXY(int32_t cx, int32_t cy, int32_t& sX, int32_t& sY) const {
  if (FCombinedSizeY && FSizeX) {
    sX = cx * FSizeX + LMarg;
    sY = (cy - FView.Top) * FCombinedSizeY;
  } else {
    sX = sY = 0;
  }
}

// Maps a pixel to a field, a column in it and a visible line number, with Y 0 where there is no
// line. In the text, with LMarg 40, FSizeX 8 and Left 11, pixel 60 is column 13.
void TKyvEditor::ScreenToFieldXY(int32_t sX, int32_t sY, int32_t& X, int32_t& Y, TVisibleField& F) const {
  X = Y = 0;
  F = vfVoid;
  if (FCombinedSizeY == 0 || FSizeX == 0) return;
  if (sX < LMarg) {
    struct TField {
      TVisibleField f;
      int32_t lhs, rhs;
    };
    const TField fields[] = {{vfMarkers, lhsMarker, rhsMarker}, {vfDate, lhsDate, rhsDate},
                             {vfTime, lhsTime, rhsTime},       {vfSession, lhsSession, rhsSession},
                             {vfLine, lhsLine, rhsLine},       {vfError, lhsError, rhsError},
                             {vfUser, lhsUser, rhsUser},       {vfDebug, lhsDebug, rhsDebug}};
    F = vfChars;
    X = 1;
    if (rhsAuthor > 0 && sX < rhsAuthor) {
      F = vfAuthor;
      X = sX / FSizeX;
    } else {
      bool found = false;
      // The first field whose right edge lies beyond sX wins, so the order of the table matters; a
      // field with a right edge of 0 is passed over.
      for (const TField& t : fields) {
        if (t.rhs > 0 && t.rhs > sX) {
          F = t.f;
          X = (sX - t.lhs) / FSizeX;
          found = true;
          break;
        }
      }
      if (!found && rhsUser2 > 0 && sX < rhsUser2) {
        F = vfUser2;
        X = (sX - lhsUser2) / FSizeX;
      }
    }
  } else {
    F = vfChars;
    X = (sX - LMarg) / FSizeX + FView.Left;
  }
  int32_t L = GetVLine(sY / FCombinedSizeY + FView.VTop);
  Y = L ? ReadLine(L).VLineNo : 0;
  if (!L && F == vfChars) F = vfNone;
}

// Frame for the caret commands. The selection must be started or cleared before the move, while
// the old caret still holds, and extended after it. A rebuild requested through UpdateFlag is done
// once, at the end.
template <typename Move>
void TKyvEditor::MoveCommand(Move move) {
  bool shift = (KeyShift & ssShift) != 0;
  if (shift)
    StartSelect();
  else
    ClearSelect();
  move();
  if (shift) UpdateSelect();
  if (UpdateFlag) {
    UpdateFlag = false;
    UpdateView();
    Repaint();
  }
}

void TKyvEditor::CursorLeft() {
  MoveCommand([this] {
    if (FView.Column > 1) {
      --FView.Column;
      CheckCursor();
    }
  });
}

void TKyvEditor::CursorRight() {
  MoveCommand([this] {
    // There is no stop at the end of the text: the caret may stand beyond it.
    ++FView.Column;
    CheckCursor();
  });
}

void TKyvEditor::CursorUp() {
  MoveCommand([this] {
    int32_t L = GetPrevVLine(FCurr);
    if (IsValidLine(L)) {
      SetCurrLine(L);
      CheckCursor();
    }
  });
}

void TKyvEditor::CursorDown() {
  MoveCommand([this] {
    int32_t L = GetNextVLine(FCurr);
    if (IsValidLine(L)) {
      SetCurrLine(L);
      CheckCursor();
    }
  });
}

namespace {
// Rows moved by a page command. For a window of 30 rows, a threshold of -1 gives 30, 4 gives 26
// and 20 gives 15.
int32_t PageRows(int32_t CountY, int32_t Thresh) {
  if (Thresh < 0) return CountY;
  if (Thresh > CountY / 2) return CountY / 2;
  return CountY - Thresh;
}
}  // namespace

void TKyvEditor::PageUp() {
  MoveCommand([this] {
    int32_t L = FCurr;
    for (int32_t n = PageRows(CountY, FScrollThresh); n > 0 && IsValidLine(GetPrevVLine(L)); --n)
      L = GetPrevVLine(L);
    if (L != FCurr && IsValidLine(L)) {
      SetCurrLine(L);
      CheckCursor();
    }
  });
}

void TKyvEditor::PageDown() {
  MoveCommand([this] {
    int32_t L = FCurr;
    for (int32_t n = PageRows(CountY, FScrollThresh); n > 0 && IsValidLine(GetNextVLine(L)); --n)
      L = GetNextVLine(L);
    if (L != FCurr && IsValidLine(L)) {
      SetCurrLine(L);
      CheckCursor();
    }
  });
}

void TKyvEditor::MoveToSOL() {
  MoveCommand([this] {
    FView.Column = 1;
    CheckCursor();
  });
}

void TKyvEditor::MoveToEOL() {
  MoveCommand([this] {
    FView.Column = static_cast<int32_t>(GetLineText(FCurr).size()) + 1;
    CheckCursor();
  });
}

void TKyvEditor::MoveToSOF() {
  MoveCommand([this] {
    SetCurrLine(FDataV);
    FView.Column = 1;
    CheckCursor();
  });
}

void TKyvEditor::MoveToEOF() {
  MoveCommand([this] {
    // The last visible line, which differs from FnLines when the end of the text is folded.
    int32_t L = GetVLine(FnVisible);
    if (!IsValidLine(L)) return;
    SetCurrLine(L);
    FView.Column = static_cast<int32_t>(ReadLine(L).Text.size()) + 1;
    CheckCursor();
  });
}

// P counts from 1. Positions outside the string are no word characters, so the end of a line
// always separates words.
bool TKyvEditor::IsWordChar(std::string_view S, int32_t P) const {
  return P >= 1 && P <= static_cast<int32_t>(S.size()) && FIdentN.Has(S[static_cast<size_t>(P - 1)]);
}

// Goes to the start of the word before the caret, across line ends if needed. In "foo bar", column
// 7 leads to 5 and column 5 to 1. The first step back is what gets the caret off a word start it
// already stands on.
void TKyvEditor::WordLeft() {
  MoveCommand([this] {
    if (!IsValidLine(FCurr)) return;
    int32_t L = FCurr, P = FView.Column;
    const TLineStr* S = &ReadLine(L).Text;
    bool ended = false;
    auto back = [&] {
      if (P > 1) {
        --P;
      } else if (IsValidLine(ReadLine(L).PrevV)) {
        L = ReadLine(L).PrevV;
        S = &ReadLine(L).Text;
        P = static_cast<int32_t>(S->size()) + 1;
      } else {
        ended = true;
      }
    };
    back();
    while (!ended && !IsWordChar(*S, P)) back();
    while (!ended && IsWordChar(*S, P) && P >= 2) --P;
    // The scan stops one position before the word, hence P + 1, except where the word begins in
    // column 1.
    int32_t col = ended ? P : (P == 1 && IsWordChar(*S, 1)) ? 1 : P + 1;
    SetCurrLine(L);
    FView.Column = col;
    CheckCursor();
  });
}

// Leaves the current word, then skips to the next word start, going through the visible lines.
// With no further word the caret stays where the scan ran out, on the last visible line.
void TKyvEditor::WordRight() {
  MoveCommand([this] {
    if (!IsValidLine(FCurr)) return;
    int32_t L = FCurr, P = FView.Column;
    const TLineStr* S = &ReadLine(L).Text;
    bool ended = false;
    auto forward = [&] {
      if (P <= static_cast<int32_t>(S->size())) {
        ++P;
      } else if (IsValidLine(ReadLine(L).NextV)) {
        L = ReadLine(L).NextV;
        S = &ReadLine(L).Text;
        P = 1;
      } else {
        ended = true;
      }
    };
    while (!ended && IsWordChar(*S, P)) forward();
    while (!ended && !IsWordChar(*S, P)) forward();
    SetCurrLine(L);
    FView.Column = P;
    CheckCursor();
  });
}

void TKyvEditor::MoveToXY(int32_t X, int32_t Y) {
  FView.Column = std::clamp<int32_t>(X, 1, 1024);
  SetCurrLine(Y);
  CheckCursor();
}

// Y is a visible line number here, but a real line number in MoveToXY.
void TKyvEditor::MoveToVXY(int32_t X, int32_t Y) { MoveToXY(X, GetVLine(Y)); }

void TKyvEditor::EnsureLine() {
  if (FCurr == 0 && FnLines == 0) {
    CreateNewLineAfter(0);
    SetCurrLine(1);
  } else if (FCurr == 0) {
    SetCurrLine(1);
  }
}

// Moves to the next tab stop, and in insert mode pushes the text along. Blanks at the caret are
// passed first: in "a   b" from column 2 the caret reaches b at 5, and with a width of 8 four
// spaces move b to 9.
void TKyvEditor::TabForward() {
  if (IsReadOnly()) return;
  EnsureLine();
  if (!IsValidLine(FCurr)) return;
  const std::string S = ReadLine(FCurr).Text;
  auto len = static_cast<int32_t>(S.size());
  while (FView.Column < len && S[static_cast<size_t>(FView.Column - 1)] == ' ') ++FView.Column;
  int32_t P = FView.Column;
  if (FTabMode == TTabMode::Default || FTabMode == TTabMode::Fixed) {
    // A width below 1 would divide by zero: such stops are one column apart.
    int32_t w = IMax(TabWidth(), 1);
    // Stops lie at 1, 1 + w, 1 + 2w: for a width of 8, columns 1 and 5 both go to 9, and 9 goes to
    // 17.
    P = P + w - ((P - 1) % w);
  } else {
    std::string tmpl;
    if (FTabMode == TTabMode::Variable) {
      tmpl = FTabLine;
    } else {
      // The nearest line above that is not empty serves as template; its word starts are the
      // stops.
      for (int32_t L = FCurr - 1; L >= 1 && tmpl.empty(); --L) tmpl = Line(L).Text;
    }
    auto tlen = static_cast<int32_t>(tmpl.size());
    while (P <= tlen && IsWordChar(tmpl, P)) ++P;
    while (P <= tlen && !IsWordChar(tmpl, P)) ++P;
  }
  if (GetInsertMode()) {
    std::string T = S;
    PutString(RepeatChar(' ', P - FView.Column), T, FView.Column, true);
    SetLineText(FCurr, T);
    FView.Column = P;
    UpdateView();
    Repaint();
  } else {
    FView.Column = P;
    CheckCursor();
  }
}

// Removes the run of spaces from the caret rightward and leaves the caret in place: "ab   c" at
// column 3 becomes "abc". A caret past the end finds no run, so erase never gets a start outside
// the string.
void TKyvEditor::TabBackward() {
  if (IsReadOnly()) return;
  EnsureLine();
  if (!IsValidLine(FCurr)) return;
  std::string S = ReadLine(FCurr).Text;
  auto len = static_cast<int32_t>(S.size());
  int32_t c = FView.Column, n = 0;
  while (c + n < len && S[static_cast<size_t>(c + n - 1)] == ' ') ++n;
  if (n == 0) return;
  S.erase(static_cast<size_t>(c - 1), static_cast<size_t>(n));
  SetLineText(FCurr, S);
  UpdateView();
  Repaint();
}

// The flag behind pInsertModeF, if set, overrides the option; InsertOn and InsertOff therefore
// write both.
bool TKyvEditor::GetInsertMode() const { return pInsertModeF ? *pInsertModeF : FEditOptions.Contains(eoInsertMode); }

void TKyvEditor::InsertOn() {
  if (pInsertModeF) *pInsertModeF = true;
  TEditOptions o = FEditOptions;
  o.Include(eoInsertMode);
  SetEditOptions(o);
}

void TKyvEditor::InsertOff() {
  if (pInsertModeF) *pInsertModeF = false;
  TEditOptions o = FEditOptions;
  o.Exclude(eoInsertMode);
  SetEditOptions(o);
}

void TKyvEditor::InsertFlip() {
  if (GetInsertMode())
    InsertOff();
  else
    InsertOn();
}

void TKyvEditor::SetVariTabs() {
  if (IsValidLine(FCurr)) FTabLine = ReadLine(FCurr).Text;
}

// Puts the caret line FScrollPos visible rows below the top. With fewer lines above it the top is
// left alone, and CheckCursor decides. UpdateFlag leaves a rebuild and repaint to the next
// MoveCommand.
void TKyvEditor::ShiftViewToFixedPos() {
  if (FScrollPos != 0) {
    UpdateView();
    int32_t L = FCurr, n = FScrollPos;
    while (n > 0 && IsValidLine(L) && IsValidLine(ReadLine(L).PrevV)) {
      L = ReadLine(L).PrevV;
      --n;
    }
    if (n == 0 && IsValidLine(L)) SetFirstSLine(L);
  }
  CheckCursor();
  UpdateFlag = true;
}

void TKyvEditor::SetRunLine(int32_t L) {
  if (L == FRunLine) return;
  FRunLine = L;
  if (L)
    ShowLine(L);
  else
    Repaint();
}

void TKyvEditor::ShowLine(int32_t L) {
  SetCurrLine(L);
  CheckCursor();
  Repaint();
}

void TKyvEditor::SetOverlayStr(std::string_view S) {
  if (S == FOverlayStr) return;
  FOverlayStr = S;
  int32_t h = 1, run = 1, w = 1;
  // Written as i + 1 so that an empty string does not wrap the unsigned size; its box is 1 by 1.
  for (size_t i = 0; i + 1 < FOverlayStr.size(); ++i) {
    if (FOverlayStr[i] == '\r') {
      ++h;
      run = 1;
    } else {
      w = IMax(w, ++run);
    }
  }
  SetOverlayBox(w, h);
  Repaint();
}

void TKyvEditor::SetOverlayBox(int32_t MaxX, int32_t MaxY) {
  FOverlayW = MaxX * FSizeX + 6;
  FOverlayH = MaxY * FCombinedSizeY + 6;
}

void TKyvEditor::SetOverlayColor(TColor Val) {
  if (Val == FOverlayColor) return;
  FOverlayColor = Val;
  Repaint();
}

void TKyvEditor::ProgressBegin(int32_t Max) {
  FProgMax = Max;
  FProgOld = 1;
  FProgNew = 0;
  // Short jobs report no steps, and a zero Max never reaches the division in ProgressStep.
  FSlowProgress = Max > 200;
}

void TKyvEditor::ProgressStep(int32_t N) {
  if (!FSlowProgress || !OnShowProgress) return;
  // Scaled to 0 to 255 in 64 bits, since N * 255 can exceed 32: step 50 of 400 gives 31. The
  // handler is called only when this value changes, not at each step.
  FProgNew = static_cast<int32_t>(static_cast<int64_t>(N) * 255 / FProgMax);
  if (FProgNew != FProgOld) {
    FProgOld = FProgNew;
    OnShowProgress(FProgNew);
  }
}

void TKyvEditor::ProgressEnd() {
  if (OnShowProgress) OnShowProgress(0);
}

}  // namespace ctl
