// The commands that change text (typing, lines, Enter, Backspace, Delete,
// blocks, the clipboard, folding, typed strings with caret commands) and the
// selection they work on.
#include <cstdio>

#include "controls/KyvEditor.h"
#include "platform/CodePage.h"

namespace ctl {

using namespace k41;

// A tab becomes at least one space, then more until the length is a multiple of the width, counted
// from the start of S. With width 4, "ab\tc" grows from 2 to 4 characters and gives "ab  c"; a tab
// already at a stop takes a full width. A width below 1 counts as 1, which keeps the modulo below
// from dividing by zero.
std::string ExpandTabs(std::string_view S, int TabWidth) {
  if (S.find('\t') == std::string_view::npos) return std::string(S);  // most lines of a load or paste
  int w = TabWidth < 1 ? 1 : TabWidth;
  std::string r;
  r.reserve(S.size() + 8);
  for (char c : S) {
    if (c != '\t') {
      r.push_back(c);
      continue;
    }
    do r.push_back(' ');
    while (r.size() % static_cast<size_t>(w) != 0);
  }
  return r;
}

namespace {

// An n past the end gives the whole text, so callers may pass a caret column that lies beyond it.
std::string Head(const std::string& s, int32_t n) {  // s[1 .. n]
  return n <= 0 ? std::string() : s.substr(0, static_cast<size_t>(n));
}
// Past the end the result is empty; the test comes first because substr throws on a start beyond
// the size. Tail("abcd", 3) is "cd".
std::string Tail(const std::string& s, int32_t from) {  // s[from .. end]
  if (from < 1) from = 1;
  return static_cast<size_t>(from - 1) >= s.size() ? std::string() : s.substr(static_cast<size_t>(from - 1));
}

}  // namespace

// Called after the text of line L has changed. If what L now hands on (ComLo, Nesto) differs from
// what the next line was given (ComLi, Nesti), the edit reaches beyond L and the view is updated;
// otherwise, or on the last line, checking the caret is enough.
void TKyvEditor::LevelCheck(int32_t L) {
  if (IsValidLine(L + 1) && (Line(L).ComLo != Line(L + 1).ComLi || Line(L).Nesto != Line(L + 1).Nesti))
    UpdateView();
  else
    CheckCursor();
  Repaint();
}

void TKyvEditor::InsertChar(char Key) {
  if (IsReadOnly()) return;
  EnsureLine();
  // Deleting the selection can move FCurr and the column, so the line is checked again and its
  // text read only after this.
  DeleteBlock();
  if (!IsValidLine(FCurr)) return;
  std::string S = Line(FCurr).Text;
  PutString(std::string_view(&Key, 1), S, FView.Column, GetInsertMode());
  ++FView.Column;
  SetLineText(FCurr, S);
  LevelCheck(FCurr);
}

// The text is copied first because the caret line is shortened before the rest is used. "abcdef"
// at column 4 becomes "abc" and "def". The caret is not moved here; Carret does that.
void TKyvEditor::SplitLine() {
  if (IsReadOnly()) return;
  EnsureLine();
  if (!IsValidLine(FCurr)) return;
  const std::string S = Line(FCurr).Text;
  int32_t L = FCurr;
  SetLineText(L, Head(S, FView.Column - 1));
  int32_t N = CreateNewLineAfter(L);
  SetLineText(N, Tail(S, FView.Column));
  UpdateView();
  Repaint();
}

// The next line's text is appended before that line is deleted. The column stays as it is, so a
// caller that wants the caret at the joint sets it beforehand, as Backspace does.
void TKyvEditor::CombineLine() {
  if (IsReadOnly() || !IsValidLine(FCurr) || !IsValidLine(FCurr + 1)) return;
  SetLineText(FCurr, Line(FCurr).Text + Line(FCurr + 1).Text);
  DelLine(FCurr + 1);
  UpdateView();
  Repaint();
}

void TKyvEditor::DeleteLine() {
  if (IsReadOnly() || !IsValidLine(FCurr)) return;
  FView.Column = 1;
  DelLine(FCurr);
  // After the last line is deleted FCurr points one past the end, so the caret goes to the new
  // last line.
  if (FCurr > FnLines) FCurr = FView.Row = FnLines;
  KeepCaretLineShown();
  UpdateView();
  Repaint();
}

void TKyvEditor::DupLine() {
  if (IsReadOnly()) return;
  EnsureLine();
  if (!IsValidLine(FCurr)) return;
  std::string S = Line(FCurr).Text;
  SetLineText(CreateNewLineAfter(FCurr), S);
  UpdateView();
  Repaint();
}

// With "abcd" and the caret at column 3, insert mode leaves "ab" and "cd". The column is set to 1
// in both modes before the caret moves down.
void TKyvEditor::Carret() {
  if (IsReadOnly() || !IsValidLine(FCurr)) return;
  if (GetInsertMode()) {
    SplitLine();
  } else if (FCurr == FnLines) {
    // Overwrite mode only moves on, but the last line gets a line after it
    // so that Enter always reaches a next line.
    CreateNewLineAfter(FCurr);
    UpdateView();
  }
  FView.Column = 1;
  CursorDown();
}

void TKyvEditor::Backspace() {
  if (IsReadOnly()) return;
  EnsureLine();
  // Deleting a selection is the whole command: when DeleteBlock reports a change, no further
  // character goes.
  if (DeleteBlock() || !IsValidLine(FCurr)) return;
  int32_t C = FView.Column;
  if (C > 1) {
    --FView.Column;
    std::string S = Line(FCurr).Text;
    // C - 2 is the zero-based index of the character left of the caret. In "abc" at column 4 this
    // erases index 2, the "c"; at column 5 there is only empty space to the left, so the caret
    // moves and the text stays.
    if (static_cast<size_t>(C - 1) <= S.size()) {
      S.erase(static_cast<size_t>(C - 2), 1);
      SetLineText(FCurr, S);
      LevelCheck(FCurr);
    } else {
      CheckCursor();
    }
  } else if (IsValidLine(FCurr - 1)) {
    int32_t P = FCurr - 1;
    // The column is taken from the previous line's length before the join, since afterwards that
    // length includes the appended text. The current line must also change first, because
    // CombineLine works on FCurr.
    FView.Column = static_cast<int32_t>(Line(P).Text.size()) + 1;
    SetCurrLine(P);
    CombineLine();
  }
}

void TKyvEditor::DeleteChar() {
  if (IsReadOnly()) return;
  if (DeleteBlock() || !IsValidLine(FCurr)) return;
  std::string S = Line(FCurr).Text;
  int32_t C = FView.Column;
  auto len = static_cast<int32_t>(S.size());
  if (C <= len) {
    S.erase(static_cast<size_t>(C - 1), 1);
    SetLineText(FCurr, S);
    LevelCheck(FCurr);
  } else if (IsValidLine(FCurr + 1)) {
    // Spaces fill the gap when the caret stands past the end, so the next line's text starts at
    // the caret. With 3 characters and column 6, two spaces are added.
    SetLineText(FCurr, S + RepeatChar(' ', C - len - 1) + Line(FCurr + 1).Text);
    DelLine(FCurr + 1);
    UpdateView();
    Repaint();
  }
}

// Removes what the per-line columns bSel and eSel cover and returns whether a line was changed. P
// carries the text before the selection from a deleted line to the next one. If "abcd" has columns
// 3 to SelToEnd and "wxyz" has 1 to 3, the first line goes with P = "ab" and the second becomes
// "ab" + "yz".
bool TKyvEditor::DeleteBlock() {
  if (IsReadOnly()) return false;
  int32_t X1 = FView.SelX1, Y1 = FView.SelY1, X2 = FView.SelX2, Y2 = FView.SelY2;
  if (X1 == X2 && Y1 == Y2) return false;
  // The walk reads the line columns: make sure they match the corners.
  SetLineSelections();
  OrderCorners(FSelectMode, X1, Y1, X2, Y2);
  FView.Row = Y1;
  FView.Column = X1 < 1 ? 1 : X1;
  ProgressBegin(Y2 - Y1 + 1);
  bool changed = false;
  std::string P;
  int32_t step = 0;
  // Only lines FSelLo .. FSelHi carry columns now, and the one after them
  // may take a prefix; the walk ends there.
  int32_t last = FSelHi;
  for (int32_t L = IMax(FSelLo, 1); L <= FnLines;) {
    if (FnLines == 1 && Line(1).Text.empty() && changed) break;
    if (L > last && P.empty()) break;
    TLine& r = Line(L);
    if (r.bSel != r.eSel) {
      ProgressStep(++step);
      int32_t b = r.bSel, e = r.eSel;
      // The columns are copied to b and e and then cleared, so the line no longer counts as
      // selected and the values outlive a DelLine that removes r.
      r.bSel = r.eSel = 0;
      const std::string S = r.Text;
      changed = true;
      // The selection ends inside this line: the text before b and from e on stays, behind any
      // prefix carried down. Column e itself is not selected.
      if (e < SelToEnd) {
        SetLineText(L, P + Head(S, b - 1) + Tail(S, e));
        P.clear();
      } else if (b <= 1) {
        // Read before DelLine, because the line count may be different afterwards.
        bool only = FnLines == 1;
        DelLine(L);
        if (only) break;
        // The following lines have moved up by one, so the end of the walk moves too and L stays,
        // now naming the next line.
        --last;
        continue;
      } else {
        P = Head(S, b - 1);
        bool only = FnLines == 1;
        DelLine(L);
        if (only) break;
        --last;
        continue;
      }
    } else if (!P.empty()) {
      // The line after the selection has no columns of its own and only takes the prefix: "ab"
      // before "wxyz" gives "abwxyz".
      SetLineText(L, P + r.Text);
      P.clear();
    }
    ++L;
  }
  // A prefix left over when the selection ran to the end of the last line
  // would be lost: it stays as the last line.
  if (!P.empty()) {
    if (FnLines == 1 && Line(1).Text.empty())
      SetLineText(1, P);
    else
      SetLineText(CreateNewLineAfter(FnLines), P);
  }
  if (FView.Row > FnLines) FView.Row = FnLines;
  FCurr = FView.Row;
  if (changed) KeepCaretLineShown();
  // Equal corners mean no selection. The line columns are rebuilt from them before the view is
  // updated.
  FView.SelX1 = FView.SelY1 = FView.SelX2 = FView.SelY2 = 1;
  SetLineSelections();
  UpdateView();
  Repaint();
  ProgressEnd();
  return changed;
}

void TKyvEditor::DeleteCmd() {
  if (FView.SelX1 == FView.SelX2 && FView.SelY1 == FView.SelY2)
    DeleteChar();
  else
    DeleteBlock();
}

// Works in a read-only document too, as the text is not touched. Pieces are collected from the
// columns SetLineSelections leaves on the lines, so that call must come before the walk.
void TKyvEditor::CopyToClip() {
  int32_t X1 = FView.SelX1, Y1 = FView.SelY1, X2 = FView.SelX2, Y2 = FView.SelY2;
  if (X1 == X2 && Y1 == Y2) return;
  SetLineSelections();
  OrderCorners(FSelectMode, X1, Y1, X2, Y2);
  ProgressBegin(Y2 - Y1 + 1);
  std::string T;
  int32_t step = 0;
  for (int32_t L = 1; L <= FnLines; ++L) {
    const TLine& r = Line(L);
    if (r.bSel == r.eSel) continue;
    ProgressStep(++step);
    // eSel is one past the last selected column. For "abcdef" with columns 3 to 5, Tail gives
    // "cdef" and Head keeps 5 - 3 = 2 characters, "cd".
    std::string piece = r.eSel == SelToEnd ? Tail(r.Text, r.bSel) : Head(Tail(r.Text, r.bSel), r.eSel - r.bSel);
    T += piece;
    // In standard mode a selection that ends inside a line gets no break after its last piece; in
    // column and line mode each piece gets one.
    if (!(FSelectMode == stStandard && r.eSel < SelToEnd)) T += "\r\n";
  }
  Clipboard().SetAsText(FromCodePage(T));
  ProgressEnd();
}

// The copy must come first, since DeleteBlock clears the corners it works from. A read-only
// document refuses the whole command, including the copy.
void TKyvEditor::CutToClip() {
  if (IsReadOnly()) return;
  CopyToClip();
  DeleteBlock();
}

// Standard mode puts the text in at the caret, column mode puts each piece at the same column of
// successive lines, and line mode adds whole lines above the caret line. The clipboard is read
// before the selection is deleted, so an empty clipboard leaves the selection alone.
void TKyvEditor::CopyFromClip() {
  if (IsReadOnly() || !Clipboard().HasText()) return;
  const std::string T = ToCodePage(Clipboard().AsText());
  DeleteBlock();
  EnsureLine();
  if (!IsValidLine(FCurr)) return;
  const int32_t L0 = FCurr, C = FView.Column;
  int32_t L = L0;
  size_t breaks = 0;
  // A CR followed by LF counts once, at the LF. "a\r\nb\rc" has two breaks.
  for (size_t i = 0; i < T.size(); ++i) breaks += T[i] == '\n' || (T[i] == '\r' && (i + 1 == T.size() || T[i + 1] != '\n'));
  // The lines to come move nothing else: they go in next to the caret line.
  FLines.Reserve(static_cast<size_t>(FnLines) + 1 + breaks, static_cast<size_t>(L0) + 1);
  size_t p = 1;
  bool first = true;
  ProgressBegin(static_cast<int32_t>(T.size()));
  while (p <= T.size()) {
    ProgressStep(static_cast<int32_t>(p));
    std::string piece;
    bool eol = false;
    NextTextLine(T, p, piece, eol);
    piece = ExpandTabs(piece, TabWidth());
    // NextTextLine has moved p behind the piece and its break, so p past the end means this was
    // the last piece.
    bool last = p > T.size();
    switch (FSelectMode) {
      case stStandard:
        if (first) {
          std::string S = Line(L).Text, B = Head(S, C - 1), R = Tail(S, C);
          // Pads with spaces when the caret stands past the end: "ab" at column 5 gives a B of 4
          // characters.
          B.resize(static_cast<size_t>(C > 1 ? C - 1 : 0), ' ');
          piece = B + piece;
          // The tail R stays on the old line and the first piece goes on a new line before it.
          // Pasting "X\nY" into "abcd" at column 3 gives "abX" and "cd"; the last piece, having no
          // break, then joins the tail as "Ycd". Pieces in between are created after L and so stay
          // above the tail.
          if (eol) {
            SetLineText(L, R);
            L = CreateNewLineBefore(L);
            SetLineText(L, piece);
            FView.Column = 1;
          } else {
            SetLineText(L, piece + R);
            FView.Column = static_cast<int32_t>(piece.size()) + 1;
          }
        } else if (last && !eol && IsValidLine(L + 1)) {
          SetLineText(L + 1, piece + Line(L + 1).Text);
          FView.Column = static_cast<int32_t>(piece.size()) + 1;
        } else {
          L = CreateNewLineAfter(L);
          SetLineText(L, piece);
          FView.Column = 1;
        }
        break;
      case stColumn: {
        // Each piece after the first goes one line down, and a line is added when the document
        // ends first.
        if (!first) {
          if (IsValidLine(L + 1)) {
            ++L;
          } else {
            L = CreateNewLineAfter(L);
          }
        }
        std::string S = Line(L).Text;
        PutString(piece, S, C, true);
        SetLineText(L, S);
        break;
      }
      case stLine:
        // Only the first piece goes before the caret line. The others follow the line just made,
        // which keeps them in clipboard order.
        L = first ? CreateNewLineBefore(L) : CreateNewLineAfter(L);
        SetLineText(L, piece);
        break;
    }
    first = false;
  }
  UpdateView();
  SetCurrLine(L0);
  CheckCursor();
  Repaint();
  ProgressEnd();
}

// Shows one level only. On a line going from 0 to 1, the walk down marks lines that start or end
// at level 1 and passes over those wholly at level 2, until a line ends below 1. A closing line
// walks up in the same way, and a line that keeps its level does nothing.
void TKyvEditor::Expand() {
  if (!IsValidLine(FCurr)) return;
  int i = Line(FCurr).Nesti, o = Line(FCurr).Nesto;
  auto mark = [this](int32_t L, int v) {
    if (Line(L).Nesti == v || Line(L).Nesto == v) Line(L).Flags |= lfExpanded;
  };
  if (o > i) {
    for (int32_t L = FCurr + 1; L <= FnLines && Line(L).Nesto >= o; ++L) mark(L, o);
  } else if (i > o) {
    for (int32_t L = FCurr - 1; L >= 1 && Line(L).Nesti >= i; --L) mark(L, i);
  } else {
    return;
  }
  UpdateView();
  Repaint();
}

void TKyvEditor::ExpandAll() {
  for (int32_t L = 1; L <= FnLines; ++L) Line(L).Flags |= lfExpanded;
  UpdateView();
  Repaint();
}

void TKyvEditor::Collapse() {
  if (!IsValidLine(FCurr)) return;
  int32_t L = FCurr;
  int ci = Line(L).Nesti;
  if (ci >= Line(L).Nesto)
    while (L > 1 && Line(L).Nesti >= ci) --L;
  int v = Line(L).Nesti;
  for (; L <= FnLines && Line(L).Nesto >= v; ++L)
    if (Line(L).Nesti >= v && Line(L).Nesto >= v) Line(L).Flags &= static_cast<uint8_t>(~lfExpanded);
  UpdateView();
  Repaint();
}

// Characters are typed through InsertChar; "^" starts a command made of an optional count and a
// letter. "ab^2l^x" types "ab", moves left twice and deletes one character. The undo group takes
// in the whole string.
void TKyvEditor::InsertText(std::string_view S) {
  if (S.empty()) return;
  BeginUndoGroup();
  bool escape = false;
  int n = 0;
  for (char ch : S) {
    if (!escape) {
      if (ch == '^') {
        escape = true;
        n = 0;
      } else {
        InsertChar(ch);
      }
      continue;
    }
    if (ch >= '0' && ch <= '9') {
      n = n * 10 + (ch - '0');
      // The cap is applied at each digit, so the next n * 10 still fits an int.
      if (n > 100000) n = 100000;  // a runaway count is not a command
      continue;
    }
    void (TKyvEditor::*cmd)() = nullptr;
    switch (ch) {
      case 'r': cmd = &TKyvEditor::CursorRight; break;
      case 'l': cmd = &TKyvEditor::CursorLeft; break;
      case 'u': cmd = &TKyvEditor::CursorUp; break;
      case 'd': cmd = &TKyvEditor::CursorDown; break;
      case 'e': cmd = &TKyvEditor::MoveToEOL; break;
      case 'x': cmd = &TKyvEditor::DeleteChar; break;
      case 'm': cmd = &TKyvEditor::Carret; break;
      default: break;
    }
    if (!cmd) continue;
    // No count and a count of 0 both run the command once.
    for (int k = n == 0 ? 1 : n; k > 0; --k) (this->*cmd)();
    n = 0;
    escape = false;
  }
  EndUndoGroup();
}

// ---- selection

bool TKyvEditor::Selected(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) const {
  if (FSelectMode == stColumn) return X1 != X2;
  return X1 != X2 || Y1 != Y2;
}

namespace {
// The format must take four integers and then one string, in that order. Longer results are cut to
// the buffer.
std::string Fmt(const char* f, int a, int b, int c, int d, bool t) {
  char buf[96];
  std::snprintf(buf, sizeof buf, f, a, b, c, d, t ? "true" : "false");
  return buf;
}
}  // namespace

void TKyvEditor::SetSelect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  // Must be worked out before the corners are overwritten: the flag is also set when only the old
  // selection held something, as its highlight has to go.
  UpdateFlag = Selected(X1, Y1, X2, Y2) || Selected(FView.SelX1, FView.SelY1, FView.SelX2, FView.SelY2);
  FView.SelX1 = X1, FView.SelY1 = Y1, FView.SelX2 = X2, FView.SelY2 = Y2;
  Report(Fmt("SetSelect  %5d,%5d,%5d,%5d, %s", X1, Y1, X2, Y2, UpdateFlag));
}

void TKyvEditor::ClearSelect() { SetSelect(FView.Column, FView.Row, FView.Column, FView.Row); }

// Sets the fixed corner at the caret. An existing selection is left alone, so extending it keeps
// its first corner.
void TKyvEditor::StartSelect() {
  if (FView.SelX1 != FView.SelX2 || FView.SelY1 != FView.SelY2) return;
  UpdateFlag = Selected(FView.SelX1, FView.SelY1, FView.SelX2, FView.SelY2);
  FView.SelX1 = FView.SelX2 = FView.Column;
  FView.SelY1 = FView.SelY2 = FView.Row;
  Report(Fmt("StartSelect %5d,%5d,%5d,%5d, %s", FView.SelX1, FView.SelY1, FView.SelX2, FView.SelY2, UpdateFlag));
}

// Only the second corner follows the caret, so it may lie before the first. Code that needs them
// in order calls OrderCorners on copies.
void TKyvEditor::UpdateSelect() {
  UpdateFlag = Selected(FView.SelX1, FView.SelY1, FView.Column, FView.Row) ||
               Selected(FView.SelX1, FView.SelY1, FView.SelX2, FView.SelY2);
  FView.SelX2 = FView.Column;
  FView.SelY2 = FView.Row;
  char buf[64];
  std::snprintf(buf, sizeof buf, "UpdateSelect %5d,%5d, %s", FView.SelX2, FView.SelY2, UpdateFlag ? "true" : "false");
  Report(buf);
}

void TKyvEditor::SelectWord() {
  if (!IsValidLine(FCurr)) return;
  const std::string& S = Line(FCurr).Text;
  int32_t c = FView.Column;
  if (!IsWordChar(S, c)) return;
  // b ends on the word's first character and e one past its last. In "foo bar" at column 6 they
  // become 5 and 8.
  int32_t b = c, e = c;
  while (b > 1 && IsWordChar(S, b - 1)) --b;
  while (IsWordChar(S, e)) ++e;
  SetSelect(b, FCurr, e, FCurr);
}

void TKyvEditor::SelectLine() { SetSelect(1, FCurr, SelToEnd, FCurr); }

// The block reaches up and down to the nearest empty lines or the ends of the document, stepping
// through GetPrevVLine and GetNextVLine. The caret line's own text is not tested.
void TKyvEditor::SelectBlock() {
  if (!IsValidLine(FCurr)) return;
  int32_t top = FCurr, bottom = FCurr;
  while (IsValidLine(GetPrevVLine(top)) && !Line(GetPrevVLine(top)).Text.empty()) top = GetPrevVLine(top);
  while (IsValidLine(GetNextVLine(bottom)) && !Line(GetNextVLine(bottom)).Text.empty())
    bottom = GetNextVLine(bottom);
  SetSelect(1, top, SelToEnd, bottom);
}

void TKyvEditor::SelectAll() { SetSelect(1, 1, SelToEnd, FnLines); }

}  // namespace ctl
