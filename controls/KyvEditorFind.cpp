// Find and replace within the editor's own lines; the dialog, the prompts and
// the continuation into other documents belong to the host's events.
#include <cctype>

#include "controls/KyvEditor.h"

namespace ctl {

// This and the next three requests only raise the host's event, and do nothing when no handler is
// set.
void TKyvEditor::FindStart() {
  if (OnFindRequest) OnFindRequest(this);
}
void TKyvEditor::ReplaceStart() {
  if (OnReplaceRequest) OnReplaceRequest(this);
}
void TKyvEditor::FindNextUp() {
  if (OnFindNextUpRequest) OnFindNextUpRequest(this);
}
void TKyvEditor::FindNextDown() {
  if (OnFindNextDownRequest) OnFindNextDownRequest(this);
}

// FindLine and FindPosn are where the next search starts; both count from 1.
void TKyvEditor::MoveFindToCursor() {
  FindLine = FCurr;
  FindPosn = FView.Column;
}

namespace {
bool Forward(const TFindOptions& o) { return o.FindDirection == TFindDirection::FindForward; }
}  // namespace

// The action and the start must both be set before Find, which reads them and takes no arguments.
void TKyvEditor::FindFirst() {
  FFindOptions.FindAction = TFindAction::DoSearch;
  FindSetStart();
  Find();
}

void TKyvEditor::ReplFirst() {
  FFindOptions.FindAction = TFindAction::DoReplace;
  FindSetStart();
  Find();
}

void TKyvEditor::FindSetStart() {
  bool fwd = Forward(FFindOptions);
  switch (FFindOptions.FindScope) {
    case TFindScope::FromCursor:
      MoveFindToCursor();
      break;
    case TFindScope::FromStart:
      if (fwd) {
        FindLine = FFindOptions.VisibleOnly ? FDataV : 1;
        FindPosn = 1;
      } else {
        // A backward search starts at the last character and works to the left. On an empty line
        // the position is 0, where only an empty search text matches.
        FindLine = FFindOptions.VisibleOnly ? GetVLine(FnVisible) : FnLines;
        FindPosn = static_cast<int32_t>(GetLineText(FindLine).size());
      }
      break;
    case TFindScope::Selection: {
      int32_t X1 = FView.SelX1, Y1 = FView.SelY1, X2 = FView.SelX2, Y2 = FView.SelY2;
      // Without a selection the start and end keep their earlier values.
      if (!Selected(X1, Y1, X2, Y2)) break;
      OrderCorners(FSelectMode, X1, Y1, X2, Y2);
      if (fwd) {
        // The start is the corner the search meets first, so a backward search swaps the two. Find
        // stops once it has searched EndLine.
        FindLine = Y1, FindPosn = X1, EndLine = Y2, EndPosn = X2;
      } else {
        FindLine = Y2, FindPosn = X2, EndLine = Y1, EndPosn = X1;
      }
      break;
    }
  }
}

void TKyvEditor::FindNext() {
  if (!IsValidLine(FindLine)) return;
  FFindOptions.FindAction = TFindAction::DoSearch;
  // Steps off the last hit, which would otherwise be found again. Matches may overlap: "aa" in
  // "aaa" is found at 1 and then at 2.
  FindPosn += Forward(FFindOptions) ? 1 : -1;
  Find();
}

// Does not step first, so a match at FindPosn itself is replaced.
void TKyvEditor::ReplNext() {
  if (!IsValidLine(FindLine)) return;
  FFindOptions.FindAction = TFindAction::DoReplace;
  Find();
}

// Overwrites as many characters as FindStg has at FindPosn, without checking that they match; Find
// does that before calling. Replacing "two" by "three" at position 5 of "one two" gives "one
// three" and, going forward, moves FindPosn to 10, just behind the new text.
bool TKyvEditor::Replace(std::string_view S) {
  // refused as typing is
  if (IsReadOnly() || !IsValidLine(FindLine)) return false;
  std::string T = Line(FindLine).Text;
  auto at = static_cast<size_t>(FindPosn < 1 ? 0 : FindPosn - 1);
  if (at > T.size()) T.resize(at, ' ');
  T.replace(at, FindStg.size(), S);
  UpdateFlag = true;
  SetLineText(FindLine, T);
  if (Forward(FFindOptions)) FindPosn += static_cast<int32_t>(S.size());
  return true;
}

void TKyvEditor::Find() {
  const TFindOptions& o = FFindOptions;
  // A replace in a read-only document does nothing at all, not even search.
  if (Finding || !IsValidLine(FindLine) || (o.FindAction == TFindAction::DoReplace && IsReadOnly())) return;
  // Keeps an event handler from starting a second search inside this one. The loop must be left by
  // break, not by return, so that the flag is reset at the end.
  Finding = true;
  const bool fwd = Forward(o), matchCase = o.FindCase == TFindCase::MatchCase;
  int32_t L = FindLine, count = 0;
  std::string S = ReadLine(L).Text;
  bool done = false;
  // The cast is needed because toupper is undefined for negative char values.
  auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  auto matchAt = [&](int32_t p) {
    if (p < 1) return FindStg.empty();
    auto at = static_cast<size_t>(p - 1);
    // Guards the indexing below: a match has to fit in what is left of the line.
    if (at + FindStg.size() > S.size() && !FindStg.empty()) return false;
    for (size_t k = 0; k < FindStg.size(); ++k) {
      char a = FindStg[k], b = S[at + k];
      if (matchCase ? a != b : up(a) != up(b)) return false;
    }
    size_t after = at + FindStg.size();
    if (o.WholeWordsOnly && after < S.size() && FIdentN.Has(S[after])) return false;
    if (o.FindInLine == TFindLine::AtStart && p != 1) return false;
    return true;
  };
  // Leaves the line L; false when the search is over.
  auto nextLine = [&]() -> bool {
    if (OnFindProcess) OnFindProcess(this, L, count, done);
    count = 0;
    // Tested only when a line is left, so EndLine is still searched to its end.
    if (o.FindScope == TFindScope::Selection && L == EndLine) done = true;
    if (done) return false;
    int32_t N = fwd ? (o.VisibleOnly ? GetNextVLine(L) : L + 1) : (o.VisibleOnly ? GetPrevVLine(L) : L - 1);
    if (!IsValidLine(N)) {
      // The lines have run out: the host may go on in another document, and the selection here is
      // emptied.
      if (fwd && OnFindNextDoc) OnFindNextDoc(this, TFindNextReason::fnrFind);
      if (!fwd && OnFindPrevDoc) OnFindPrevDoc(this, TFindNextReason::fnrFind);
      FView.SelX1 = FView.SelY1 = FView.SelX2 = FView.SelY2 = 1;
      UpdateView();
      return false;
    }
    L = N;
    FindLine = L;
    S = ReadLine(L).Text;
    FindPosn = fwd ? 1 : static_cast<int32_t>(S.size());
    return true;
  };
  // Tests one position per round and steps to the next, changing lines at either end.
  while (!done) {
    int32_t p = FindPosn;
    bool replaced = false;  // behind a non-empty match just replaced
    if (matchAt(p)) {
      FindLine = L;
      ++count;
      if (OnFindSuccess) {
        done = true;
        OnFindSuccess(this, L, p, done);
      } else {
        if (o.FindAction == TFindAction::DoReplace) {
          // An empty match must still step on, or it would match again.
          replaced = Replace() && !FindStg.empty();
          S = ReadLine(L).Text;
        }
        // Without OnFindProcess the first hit ends the search and is shown; with it the loop goes
        // on and counts the line's matches.
        if (!OnFindProcess) {
          done = true;
          MoveToXY(FindPosn, L);
          SetSelect(FindPosn, L, FindPosn + static_cast<int32_t>(FindStg.size()), L);
        }
      }
    }
    if (done) break;
    auto len = static_cast<int32_t>(S.size());
    if (fwd) {
      // Behind a replacement the search goes on at once: the next match may
      // start right after the inserted text.
      if (replaced ? FindPosn > len : p >= len) {
        if (!nextLine()) break;
      } else if (!replaced) {
        ++FindPosn;
      }
    } else if (p < 2) {
      if (!nextLine()) break;
    } else {
      --FindPosn;
    }
  }
  // Replacements and selection changes only set the flag; the view is brought up to date once,
  // here.
  if (UpdateFlag) {
    ShiftViewToFixedPos();
    UpdateFlag = false;
    UpdateView();
    Repaint();
  }
  Finding = false;
}

}  // namespace ctl
