// Markers, the jumps to lines that carry something in a margin field, and the
// numbered tool events.
#include <cctype>
#include <cstdint>

#include "controls/KyvEditor.h"

namespace ctl {

using namespace k41;

// Mark 255 is the general marker, which many lines may carry. It toggles against any marker on the
// caret line, so a line with marker 3 is cleared, not changed to 255.
void TKyvEditor::SetMarker(int Mark) {
  if (IsValidLine(FCurr)) {
    TLine& caret = Line(FCurr);
    if (Mark == 255) {
      caret.Mark = caret.Mark == 0 ? 255 : 0;
    } else {
      // Numbered markers are unique: setting one takes it from any other line,
      // and setting the caret line's own marker removes it.
      bool had = caret.Mark == Mark;
      for (int32_t L = 1; L <= FnLines; ++L)
        if (Line(L).Mark == Mark) Line(L).Mark = 0;
      // had was read before the loop, which has by now cleared the caret line's marker as well.
      if (!had) caret.Mark = static_cast<uint8_t>(Mark);
    }
  }
  Repaint();
}

void TKyvEditor::GotoMarker(int Mark) {
  int32_t found = 0;
  for (int32_t L = 1; L <= FnLines && !found; ++L)
    if (ReadLine(L).Mark == Mark) found = L;
  // SMark holds the marker number plus one, so Mark 3 looks for 4. This pass runs only if no line
  // has the marker in Mark.
  for (int32_t L = 1; L <= FnLines && !found; ++L)
    if (ReadLine(L).SMark == Mark + 1) found = L;
  if (!found) return;
  SetCurrLine(found);
  FView.Column = 1;
  ShiftViewToFixedPos();
}

void TKyvEditor::Navigate(bool down, bool bCtrl, int32_t From, TFindNextReason Reason,
                          const std::function<bool(const TLine&)>& Qualifies) {
  // With Shift the selection is anchored at the old caret before the move and extended by
  // UpdateSelect after it; otherwise it is cleared even if nothing is found.
  bool shift = (KeyShift & ssShift) != 0;
  if (shift)
    StartSelect();
  else
    ClearSelect();
  int32_t found = 0;
  if (down) {
    for (int32_t L = IMax(From + 1, 1); L <= FnLines && !found; ++L)
      if (Qualifies(ReadLine(L))) found = L;
  } else {
    // A From beyond the end is lowered to the last line, so FnLines + 1 searches the whole store
    // upwards.
    for (int32_t L = IMin(From - 1, FnLines); L >= 1 && !found; --L)
      if (Qualifies(ReadLine(L))) found = L;
  }
  if (found) {
    // The host is told before the caret moves, so it still sees the old position.
    if (OnFindFound) OnFindFound(this);
    SetCurrLine(found);
    GuaranteeLineIsVisible(found);
    ShiftViewToFixedPos();
    if (shift) UpdateSelect();
  } else if (bCtrl) {
    // With nothing left in this direction, the Ctrl form collapses the selection and asks the host
    // for another document, passing the reason so that it can continue the same kind of search.
    FView.SelX1 = FView.SelY1 = FView.SelX2 = FView.SelY2 = 1;
    if (down && OnFindNextDoc) OnFindNextDoc(this, Reason);
    if (!down && OnFindPrevDoc) OnFindPrevDoc(this, Reason);
  }
  if (UpdateFlag) {
    UpdateFlag = false;
    UpdateView();
    Repaint();
  }
}

namespace {
bool HasMarker(const TLine& r) { return r.Mark != 0; }
// An ignored message is a copy of the error text. Once the error text changes, the two differ and
// the line qualifies again.
bool HasError(const TLine& r) { return !r.ErrorMsg.empty() && r.ErrorMsg != r.ErrorMsgIgnore; }
// UserMsg alone does not make a line a target; UserMsg2 decides.
bool HasUserMsg(const TLine& r) { return !r.UserMsg2.empty(); }
bool HasUser2(const TLine& r) { return r.UserFlags != 0; }
}  // namespace

void TKyvEditor::MoveDownToNextMarkerFrom(bool bCtrl, int32_t L) {
  Navigate(true, bCtrl, L, TFindNextReason::fnrMarker, HasMarker);
}
void TKyvEditor::MoveUpToNextMarkerFrom(bool bCtrl, int32_t L) {
  Navigate(false, bCtrl, L, TFindNextReason::fnrMarker, HasMarker);
}
void TKyvEditor::MoveDownToNextErrorFrom(bool bCtrl, int32_t L) {
  Navigate(true, bCtrl, L, TFindNextReason::fnrError, HasError);
}
void TKyvEditor::MoveUpToNextErrorFrom(bool bCtrl, int32_t L) {
  Navigate(false, bCtrl, L, TFindNextReason::fnrError, HasError);
}
void TKyvEditor::MoveDownToNextUserMsgFrom(bool bCtrl, int32_t L) {
  Navigate(true, bCtrl, L, TFindNextReason::fnrUserMsg, HasUserMsg);
}
void TKyvEditor::MoveUpToNextUserMsgFrom(bool bCtrl, int32_t L) {
  Navigate(false, bCtrl, L, TFindNextReason::fnrUserMsg, HasUserMsg);
}
void TKyvEditor::MoveDownToNextUser2From(bool bCtrl, int32_t L) {
  Navigate(true, bCtrl, L, TFindNextReason::fnrUser2, HasUser2);
}
void TKyvEditor::MoveUpToNextUser2From(bool bCtrl, int32_t L) {
  Navigate(false, bCtrl, L, TFindNextReason::fnrUser2, HasUser2);
}

// The frame of the session, time and author jumps: Target 0 moves nothing.
void TKyvEditor::NavigateTo(int32_t Target) {
  // The selection and any pending view update are handled for Target 0 too, which is why the jumps
  // below call this even when they have no line to go to.
  bool shift = (KeyShift & ssShift) != 0;
  if (shift)
    StartSelect();
  else
    ClearSelect();
  if (IsValidLine(Target)) {
    SetCurrLine(Target);
    GuaranteeLineIsVisible(Target);
    ShiftViewToFixedPos();
    if (shift) UpdateSelect();
  }
  if (UpdateFlag) {
    UpdateFlag = false;
    UpdateView();
    Repaint();
  }
}

namespace {

// The first line whose key equals want; else the first line holding the
// nearest key beyond want (greater or smaller by the direction).
template <typename Key>
int32_t NearestKey(const TKyvEditor& ed, Key key, int64_t want, bool greater) {
  for (int32_t L = 1; L <= ed.FnLines; ++L)
    if (key(ed.ReadLine(L)) == want) return L;
  int32_t best = 0;
  for (int32_t L = 1; L <= ed.FnLines; ++L) {
    int64_t k = key(ed.ReadLine(L));
    // best 0 means nothing found yet and must be tested before its line is read. The strict
    // comparison keeps the first line among equal keys.
    if (greater ? k > want && (!best || k < key(ed.Line(best))) : k < want && (!best || k > key(ed.Line(best))))
      best = L;
  }
  return best;
}

// Widened to 64 bits so that adding or subtracting one cannot overflow.
int64_t SessionOf(const TLine& r) { return r.Session; }
// Stamps compare as the unsigned packed form: later times are greater.
int64_t StampOf(const TLine& r) { return static_cast<uint32_t>(r.Stamp); }

}  // namespace

// Finds the nearest line above the caret with its session number; lines of other sessions between
// them are skipped.
void TKyvEditor::MoveUpToSameSession() {
  int32_t t = 0;
  if (IsValidLine(FCurr))
    for (int32_t L = FCurr - 1; L >= 1 && !t; --L)
      if (ReadLine(L).Session == ReadLine(FCurr).Session) t = L;
  NavigateTo(t);
}

void TKyvEditor::MoveDownToSameSession() {
  int32_t t = 0;
  if (IsValidLine(FCurr))
    for (int32_t L = FCurr + 1; L <= FnLines && !t; ++L)
      if (ReadLine(L).Session == ReadLine(FCurr).Session) t = L;
  NavigateTo(t);
}

// Next means the next higher session number, not the next line: the search covers the whole store
// and may land above the caret. From session 4 with 6 and 9 present it goes to 6.
void TKyvEditor::MoveDownToNextSession() {
  NavigateTo(IsValidLine(FCurr) ? NearestKey(*this, SessionOf, SessionOf(ReadLine(FCurr)) + 1, true) : 0);
}

void TKyvEditor::MoveUpToNextSession() {
  NavigateTo(IsValidLine(FCurr) ? NearestKey(*this, SessionOf, SessionOf(ReadLine(FCurr)) - 1, false) : 0);
}

void TKyvEditor::MoveDownToNextTime() {
  if (!IsValidLine(FCurr)) return NavigateTo(0);
  int64_t T = StampOf(ReadLine(FCurr));
  int32_t L = FCurr;
  while (L <= FnLines && StampOf(ReadLine(L)) == T) ++L;
  while (L <= FnLines && StampOf(ReadLine(L)) != T) ++L;
  NavigateTo(L <= FnLines ? L : NearestKey(*this, StampOf, T + 1, true));
}

// The same-stamp step looks upward, the mirror of the downward jump: the run
// of the caret's stamp, then the nearer line above with that stamp again.
void TKyvEditor::MoveUpToNextTime() {
  if (!IsValidLine(FCurr)) return NavigateTo(0);
  int64_t T = StampOf(ReadLine(FCurr));
  int32_t L = FCurr;
  while (L >= 1 && StampOf(ReadLine(L)) == T) --L;
  while (L >= 1 && StampOf(ReadLine(L)) != T) --L;
  // For stamp 0 the wanted key is -1; no stamp is that low, so the target becomes 0.
  NavigateTo(L >= 1 ? L : NearestKey(*this, StampOf, T - 1, false));
}

// Lands on the first line below whose author differs, ignoring case.
void TKyvEditor::MoveDownToNextAuthor() {
  if (!IsValidLine(FCurr)) return NavigateTo(0);
  const std::string A = ReadLine(FCurr).Author;
  int32_t L = FCurr;
  while (L <= FnLines && SameText(ReadLine(L).Author, A)) ++L;
  NavigateTo(L <= FnLines ? L : 0);
}

void TKyvEditor::MoveUpToNextAuthor() {
  if (!IsValidLine(FCurr)) return NavigateTo(0);
  const std::string A = ReadLine(FCurr).Author;
  int32_t L = FCurr;
  while (L >= 1 && SameText(ReadLine(L).Author, A)) --L;
  if (L < 1) return NavigateTo(0);
  const std::string B = ReadLine(L).Author;
  while (L > 1 && SameText(ReadLine(L - 1).Author, B)) --L;
  NavigateTo(L);
}

}  // namespace ctl
