// The line store: creating, deleting, moving and changing line records, the
// walkers of the visible chain, the per-line messages and the module's small
// string routines.
#include <algorithm>
#include <cctype>

#include "controls/KyvEditor.h"

namespace ctl {

namespace {

// Codes 0..32 count as trailing blanks.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

// A text shorter than n comes back whole, since substr cuts the count to what is there.
std::string Limit(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

}  // namespace

// Compares byte by byte with the C library's toupper, so a multi-byte character has to match
// exactly. The cast to unsigned char is required: toupper is undefined for negative values other
// than EOF.
bool SameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(A[i])) != std::toupper(static_cast<unsigned char>(B[i])))
      return false;
  return true;
}

// The test for N <= 0 comes before the cast, which would turn a negative count into a huge size.
std::string RepeatChar(char C, int N) { return N <= 0 ? std::string() : std::string(static_cast<size_t>(N), C); }

std::string IntToAnsi(int64_t N) { return std::to_string(N); }

// Fields gets exactly N + 1 entries, so callers can index 0..N without a check. Missing fields
// stay empty and surplus ones are dropped: "a  b c" with N = 1 gives "a" and "b", because f
// reaches 2 and ends the loop.
void SplitFields(std::string_view S, std::vector<std::string>& Fields, int N) {
  if (N < 0) N = 0;
  Fields.assign(static_cast<size_t>(N) + 1, std::string());
  size_t i = 0;
  int f = 0;
  while (i < S.size() && f <= N) {
    while (i < S.size() && (S[i] == ' ' || S[i] == '\t')) ++i;
    size_t b = i;
    while (i < S.size() && S[i] != ' ' && S[i] != '\t') ++i;
    // Trailing blanks leave i equal to b and must not count as a field.
    if (i > b) Fields[static_cast<size_t>(f++)] = std::string(S.substr(b, i - b));
  }
}

// In stStandard the corners are points in reading order and swap as pairs. In other modes they
// span a rectangle, so columns and rows are sorted separately: (5,1)-(2,3) stays as it is in
// stStandard and becomes (2,1)-(5,3) otherwise.
void OrderCorners(TSelectType Mode, int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) {
  if (Mode == stStandard) {
    if (Y1 > Y2 || (Y1 == Y2 && X1 > X2)) {
      std::swap(X1, X2);
      std::swap(Y1, Y2);
    }
    return;
  }
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
}

// Col counts from 1, and values below that mean the first column. A destination that ends before
// Col is first filled with blanks up to it.
void PutString(std::string_view Src, std::string& Dest, int Col, bool InsertMode) {
  if (Col < 1) Col = 1;
  auto c = static_cast<size_t>(Col);
  if (Dest.size() < c) Dest.resize(c, ' ');
  size_t at = c - 1;
  if (InsertMode) {
    Dest.insert(at, Src);
  } else {
    // Overwriting may run past the end, so the replaced span is cut to what exists and the rest
    // extends the text. "ab" with "xy" at Col 5 is padded to five characters, one blank is
    // replaced, and the result is "ab  xy".
    size_t keep = std::min(Src.size(), Dest.size() - at);
    Dest.replace(at, keep, Src);
  }
}

// Pos counts from 1 and is left at the start of the next line. CR, LF and the pair CR LF each end
// one line. For "ab\r\nc" the first call gives "ab", Pos 5 and Ended true; the second gives "c"
// and Ended false, which tells the caller that no break followed.
void NextTextLine(std::string_view Buf, size_t& Pos, std::string& Line, bool& Ended) {
  if (Pos < 1) Pos = 1;
  size_t i = Pos - 1, b = i;
  while (i < Buf.size() && Buf[i] != '\r' && Buf[i] != '\n') ++i;
  // A Pos beyond the buffer gives an empty line; without the min, substr would throw.
  Line.assign(Buf.substr(std::min(b, Buf.size()), i > b ? i - b : 0));
  Ended = i < Buf.size();
  if (Ended) {
    if (Buf[i] == '\r' && i + 1 < Buf.size() && Buf[i + 1] == '\n') ++i;
    ++i;
  }
  Pos = i + 1;
}

// The bound is the size of the store, not FnLines, because new slots are initialised before the
// line count is raised. The visible number survives the reset; the remaining fields start from
// their defaults or from the current time, session and author.
void TKyvEditor::InitLine(int32_t L) {
  if (L < 1 || static_cast<size_t>(L) >= FLines.size()) return;
  TLine& r = Line(L);
  int32_t v = r.VLineNo;
  r = TLine();
  r.VLineNo = v;
  r.Flags = lfExpanded;
  r.Stamp = static_cast<int32_t>(TimeDate);
  r.Session = static_cast<int32_t>(FSession);
  r.Author = FAuthor;
  FStamp = static_cast<uint32_t>(r.Stamp);
}

int32_t TKyvEditor::StartNewLine() {
  if (static_cast<int64_t>(FLines.size()) - 3 < FnLines) FLines.resize(FLines.size() + 500);
  if (FnLines != 0) return 0;
  InitLine(1);
  FnLines = 1;
  // The history is cleared before the caller records the new line, so that record becomes the
  // first entry.
  UndoClear();
  return 1;
}

// Keeps the range FSelLo..FSelHi on the same records when a line is inserted (Delta 1) or removed
// (Delta -1) at L. For 5..8, inserting at 5 gives 6..9 and deleting 5 gives 5..7. Deleting the
// single line of 5..5 gives 5..4, which counts as empty.
void TKyvEditor::CarrySelRange(int32_t L, int32_t Delta) {
  if (FSelLo > FSelHi) return;
  if (Delta > 0 ? L <= FSelLo : L < FSelLo) FSelLo += Delta;
  // INT32_MAX is an open end; adding to it would overflow.
  if (L <= FSelHi && FSelHi != INT32_MAX) FSelHi += Delta;
}

// A new slot L (at most FnLines + 1) as the array of records gives it: the
// lines from L on move up one over the spare slot after the last line, and
// the new slot keeps the visible number of the record that stood there. The
// store holds spare slots only after an unload; without them the move is one
// step of the gap.
void TKyvEditor::OpenSlot(int32_t L) {
  CarrySelRange(L, 1);
  const auto next = static_cast<size_t>(FnLines) + 1;
  // Appending moves no record, so a slot is added just when no spare one is held there.
  if (static_cast<size_t>(L) == next) {
    if (FLines.Held() <= next) FLines.Insert(next, 1);
    return;
  }
  // Taking out the spare slot first lets the insertion below push the lines into its place, while
  // the slots after it keep their indexes. It lies behind L, so L still names the same record.
  if (FLines.Held() > next) FLines.Erase(next, 1);
  const int32_t v = Line(L).VLineNo;
  FLines.Insert(static_cast<size_t>(L), 1);
  Line(L).VLineNo = v;
}

int32_t TKyvEditor::CreateNewLineBefore(int32_t L) {
  int32_t result = StartNewLine();
  if (!result && (IsValidLine(L) || L == FnLines + 1)) {
    OpenSlot(L);
    InitLine(L);
    ++FnLines;
    result = L;
  }
  // The undo entry for a creation is the opposite step, a deletion of the line at its final
  // number.
  if (result) UndoRecordDeleteLine(result);
  return result;
}

// In an empty store L may be 0, which is how AddLine makes the first line by passing FnLines.
int32_t TKyvEditor::CreateNewLineAfter(int32_t L) {
  int32_t result = StartNewLine();
  if (!result && IsValidLine(L)) {
    OpenSlot(L + 1);
    InitLine(L + 1);
    ++FnLines;
    result = L + 1;
  }
  if (result) UndoRecordDeleteLine(result);
  return result;
}

// The last remaining line is emptied instead of removed, so deleting does not bring the count to
// zero.
void TKyvEditor::DelLine(int32_t L) {
  if (!IsValidLine(L)) return;
  if (FnLines != 1) {
    // Must come before FreeLine, while the record still has its strings.
    UndoPush(TUndoFragType::uftInsertLine, L, true);
    FStamp = TimeDate;
    FDocChanged = true;
    EditChangedF = true;
    FreeLine(L);
    // The lines after L move down one; the slot left after the last line
    // owns nothing, and spare slots after it stay where they are.
    FLines.Erase(static_cast<size_t>(L), 1);
    CarrySelRange(L, -1);
    // FnLines is still the old count here. With 10 lines and slots 0..14 held, the erase pulls
    // slot 11 down to 10; a fresh slot at 10 puts it back. Without spare slots the test fails and
    // nothing is added.
    if (FLines.Held() > static_cast<size_t>(FnLines)) FLines.Insert(static_cast<size_t>(FnLines), 1);
    --FnLines;
  } else if (!Line(L).Text.empty()) {
    SetLineText(L, "");
  }
}

void TKyvEditor::FreeLine(int32_t L) {
  if (!IsValidLine(L)) return;
  TLine& r = Line(L);
  r.Text.clear(), r.Data.clear(), r.ErrorMsg.clear(), r.ErrorMsgIgnore.clear();
  r.UserMsg.clear(), r.UserMsg2.clear(), r.Author.clear();
}

// The records move with their strings; nothing is copied.
void TKyvEditor::MoveLinesDown(int32_t FromLine, int32_t ToLine, int32_t Count) {
  // FromLine and ToLine name the last record of the block and its last destination. Copying runs
  // from the end, so overlapping ranges work: 5 to 7 with Count 3 moves 5 to 7, 4 to 6, then 3 to
  // 5.
  if (Count <= 0 || ToLine <= FromLine || FromLine - Count + 1 < 1) return;
  if (static_cast<size_t>(ToLine) >= FLines.size()) FLines.resize(static_cast<size_t>(ToLine) + 1);
  FSelLo = 1, FSelHi = INT32_MAX;  // any record may have moved anywhere
  for (int32_t k = 0; k < Count; ++k) Line(ToLine - k) = std::move(Line(FromLine - k));
}

// Here FromLine and ToLine name the first record, and the loop runs forwards for the same overlap
// reason: 5 to 3 with Count 3 moves 5 to 3, 6 to 4, then 7 to 5.
void TKyvEditor::MoveLinesUp(int32_t FromLine, int32_t ToLine, int32_t Count) {
  if (Count <= 0 || ToLine >= FromLine || ToLine < 1) return;
  if (static_cast<size_t>(FromLine + Count) > FLines.size()) return;
  FSelLo = 1, FSelHi = INT32_MAX;
  for (int32_t k = 0; k < Count; ++k) Line(ToLine + k) = std::move(Line(FromLine + k));
}

// With QuickF the view is not refreshed, so a caller that adds many lines has to do it once at the
// end.
void TKyvEditor::AddLine(std::string_view S, bool QuickF) {
  int32_t L = CreateNewLineAfter(FnLines);
  SetLineText(L, S);
  if (!QuickF) {
    UpdateView();
    Repaint();
  }
}

void TKyvEditor::SetLineText(int32_t L, std::string_view S) {
  if (!IsValidLine(L)) return;
  S = TrimRight(S);
  TLine& r = Line(L);
  UndoPush(TUndoFragType::uftOverwriteLine, L, true);  // the old text goes to the fragment
  r.Text.assign(S);
  if (L == FCurr) KeepCaretLineShown();
  r.Stamp = static_cast<int32_t>(TimeDate);
  r.Changed = true;
  r.Session = static_cast<int32_t>(FSession);
  r.Author = FAuthor;
  FStamp = static_cast<uint32_t>(r.Stamp);
  FDocChanged = true;
  EditChangedF = true;
  // Comes after the assignment, so that it works on the new text.
  Compress(L, true);
}

std::string TKyvEditor::GetLineText(int32_t L) const { return IsValidLine(L) ? Line(L).Text : std::string(); }
std::string TKyvEditor::GetLineData(int32_t L) const { return IsValidLine(L) ? Line(L).Data : std::string(); }
void* TKyvEditor::GetLineUser(int32_t L) const { return IsValidLine(L) ? Line(L).User : nullptr; }
void TKyvEditor::SetLineUser(int32_t L, void* P) {
  if (IsValidLine(L)) Line(L).User = P;
}

void TKyvEditor::SetTabWidth(int32_t v) {
  if (FpTabWidth) *FpTabWidth = v;
  FTabWidth = v;
}

// Line numbers start at 1, so 0 stands for no line in these walkers. These two step through the
// store; the V versions follow the visible chain.
int32_t TKyvEditor::GetNextLine(int32_t L) const { return IsValidLine(L) && IsValidLine(L + 1) ? L + 1 : 0; }
int32_t TKyvEditor::GetPrevLine(int32_t L) const { return IsValidLine(L) && IsValidLine(L - 1) ? L - 1 : 0; }
int32_t TKyvEditor::GetNextVLine(int32_t L) const { return IsValidLine(L) ? Line(L).NextV : 0; }
int32_t TKyvEditor::GetPrevVLine(int32_t L) const { return IsValidLine(L) ? Line(L).PrevV : 0; }
// The Scr versions stay on L at the end of the chain instead of returning 0.
int32_t TKyvEditor::GetNextVLineScr(int32_t L) const {
  if (!IsValidLine(L)) return 0;
  return Line(L).NextV ? Line(L).NextV : L;
}
int32_t TKyvEditor::GetPrevVLineScr(int32_t L) const {
  if (!IsValidLine(L)) return 0;
  return Line(L).PrevV ? Line(L).PrevV : L;
}

// Walks the chain from its head, so the cost grows with N. With three visible lines and N = 5 the
// walk stops with N at 3, and the result is 0; an N below 1 also gives 0.
int32_t TKyvEditor::GetVLine(int32_t N) const {
  int32_t L = FDataV;
  while (N > 1 && IsValidLine(L) && IsValidLine(Line(L).NextV)) {
    L = Line(L).NextV;
    --N;
  }
  return N == 1 && IsValidLine(L) ? L : 0;
}

// Invalid numbers are ignored, so callers may pass the 0 that GetVLine returns. Row and VRow are
// set together to keep the stored and visible positions in step.
void TKyvEditor::SetCurrLine(int32_t L) {
  if (!IsValidLine(L)) return;
  if (L != FCurr) Repaint();
  FCurr = L;
  FView.Row = L;
  FView.VRow = ReadLine(L).VLineNo;
}

void TKyvEditor::SetFirstSLine(int32_t L) {
  if (!IsValidLine(L)) return;
  FPage = L;
  FView.Top = L;
  FView.VTop = ReadLine(L).VLineNo;
}

void TKyvEditor::SetNestLevel(int32_t Level) {
  FNestLvl = Level;
  for (int32_t L = 1; L <= FnLines; ++L) Line(L).Flags &= static_cast<uint8_t>(~lfExpanded);
  UpdateView();
  Repaint();
}

// Messages and their ignored copies are cut to the same 255 bytes, so a long message still equals
// its copy when the error jumps compare them.
void TKyvEditor::SetErrorStr(int32_t L, std::string_view S) {
  if (IsValidLine(L)) Line(L).ErrorMsg = Limit(S, 255);
}
void TKyvEditor::SetErrorIgnoreStr(int32_t L, std::string_view S) {
  if (IsValidLine(L)) Line(L).ErrorMsgIgnore = Limit(S, 255);
}
std::string TKyvEditor::GetErrorStr(int32_t L) const { return IsValidLine(L) ? Line(L).ErrorMsg : std::string(); }
std::string TKyvEditor::GetErrorIgnoreStr(int32_t L) const {
  return IsValidLine(L) ? Line(L).ErrorMsgIgnore : std::string();
}
void TKyvEditor::ClearErrorStr(int32_t L) {
  if (IsValidLine(L)) Line(L).ErrorMsg.clear();
}
void TKyvEditor::ClearErrorIgnoreStr(int32_t L) {
  if (IsValidLine(L)) Line(L).ErrorMsgIgnore.clear();
}
void TKyvEditor::ClearUserStr(int32_t L) {
  if (!IsValidLine(L)) return;
  Line(L).UserMsg.clear();
  Line(L).UserMsg2.clear();
}
void TKyvEditor::ClearErrors() {
  for (int32_t L = 1; L <= FnLines; ++L) Line(L).ErrorMsg.clear();
  Repaint();
}
void TKyvEditor::ClearErrorIgnores() {
  for (int32_t L = 1; L <= FnLines; ++L) Line(L).ErrorMsgIgnore.clear();
  Repaint();
}
void TKyvEditor::ClearUser() {
  for (int32_t L = 1; L <= FnLines; ++L) {
    Line(L).UserMsg.clear();
    Line(L).UserMsg2.clear();
    // The pointer is dropped, not freed; what it points to is not owned by the line.
    Line(L).User = nullptr;
  }
  Repaint();
}

}  // namespace ctl
