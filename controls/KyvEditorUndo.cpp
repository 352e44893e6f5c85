// The undo history: fragments recorded by the line primitives, closed into
// one group per command; quick overwrites of one line join one group.
#include <cstdio>

#include "controls/KyvEditor.h"

namespace ctl {

void TKyvEditor::UndoPush(TUndoFragType t, int32_t L, bool Take) {
  if (!UndoEnabled || FLoading || FDropFragments) return;
  TUndoFragRec f;
  f.UndoFragType = t;
  f.LineNo = L;
  if (t != TUndoFragType::uftDeleteLine && IsValidLine(L)) {
    // A line about to be deleted gives up its strings, one about to be
    // overwritten its text; nothing needs copying then.
    TLine& r = Line(L);
    const bool all = Take && t == TUndoFragType::uftInsertLine;
    f.Text = Take ? std::move(r.Text) : r.Text;
    f.Flags = r.Flags, f.Mark = r.Mark, f.SMark = r.SMark;
    f.Stamp = r.Stamp, f.Session = r.Session;
    f.ErrorMsg = all ? std::move(r.ErrorMsg) : r.ErrorMsg;
    f.ErrorMsgIgnore = all ? std::move(r.ErrorMsgIgnore) : r.ErrorMsgIgnore;
    f.UserMsg = all ? std::move(r.UserMsg) : r.UserMsg;
    f.UserMsg2 = all ? std::move(r.UserMsg2) : r.UserMsg2;
    f.Changed = r.Changed;
    f.Author = r.Author;
  }
  Undo_pChanges.push_back(std::move(f));
}

void TKyvEditor::UndoRecordInsertLine(int32_t L) { UndoPush(TUndoFragType::uftInsertLine, L); }
void TKyvEditor::UndoRecordOverwriteLine(int32_t L) { UndoPush(TUndoFragType::uftOverwriteLine, L); }
void TKyvEditor::UndoRecordDeleteLine(int32_t L) { UndoPush(TUndoFragType::uftDeleteLine, L); }

void TKyvEditor::BeginUndoGroup() {
  // An Undo or Redo run outside the brackets leaves its flag set; the next
  // command's changes must still be recorded.
  bInUndoCommand = false;
  if (UndoEnabled && Undo_pChanges.empty()) UndoView = FView;
  Undo_pChanges.clear();
}

void TKyvEditor::EndUndoGroup() {
  if (bInUndoCommand) {
    bInUndoCommand = false;
    Undo_pChanges.clear();
    return;
  }
  if (Undo_pChanges.empty()) return;
  auto singleOverwrite = [](const TUndoFragList& l) {
    return l.size() == 1 && l[0].UndoFragType == TUndoFragType::uftOverwriteLine;
  };
  bool joined = false;
  if (singleOverwrite(Undo_pChanges) && UndopTop && singleOverwrite(UndopTop->UndoFragList) &&
      UndopTop->UndoFragList[0].LineNo == Undo_pChanges[0].LineNo) {
    joined = FUndoTicks < 20;
    FUndoTicks = 0;
  }
  if (joined) {
    // The joined edit still ends whatever could be redone, and the top
    // group's own redo list would no longer give the line as it now is.
    if (UndopTop->Next) UndoFreeFromEntry(UndopTop->Next.get());
    UndopTop->RedoFragList.clear();
    UndopTop->HasRedo = false;
  } else {
    FUndoTicks = 0;
    auto G = std::make_unique<TUndoRec>();
    G->UndoView = UndoView;
    G->RedoView = FView;
    G->UndoFragList = std::move(Undo_pChanges);
    AppendGroup(std::move(G));
  }
  Undo_pChanges.clear();
}

void TKyvEditor::AppendGroup(std::unique_ptr<TUndoRec> G) {
  if (UndopTop) {
    if (UndopTop->Next) UndoFreeFromEntry(UndopTop->Next.get());
    if (UndopTop) {
      G->Prev = UndopTop;
      UndopTop->Next = std::move(G);
      UndopTop = UndopTop->Next.get();
      UndopLast = UndopTop;
      return;
    }
  }
  UndoClear();
  UndopAll = std::move(G);
  UndopTop = UndopLast = UndopAll.get();
}

bool TKyvEditor::InUndoList(const TUndoRec* G) const {
  for (const TUndoRec* p = UndopAll.get(); p; p = p->Next.get())
    if (p == G) return true;
  return false;
}

void TKyvEditor::UndoFreeFromEntry(TUndoRec* G) {
  if (!G) return;
  if (G == UndopAll.get()) {
    UndopTop = UndopLast = nullptr;
    // Free iteratively: a long history must not recurse through its chain.
    std::unique_ptr<TUndoRec> chain = std::move(UndopAll);
    while (chain) chain = std::move(chain->Next);
  } else {
    TUndoRec* P = G->Prev;
    if (!P || P->Next.get() != G || !InUndoList(P)) {
      Report("UndoFreeFromEntry Failed!");
      return;
    }
    std::unique_ptr<TUndoRec> chain = std::move(P->Next);
    UndopLast = P;
    bool topGone = false;
    for (TUndoRec* q = chain.get(); q; q = q->Next.get())
      if (q == UndopTop) topGone = true;
    if (topGone) UndopTop = nullptr;
    while (chain) chain = std::move(chain->Next);
  }
  if (!UndopTop || !InUndoList(UndopTop)) UndoClear();
}

void TKyvEditor::UndoClear() {
  UndopTop = UndopLast = nullptr;
  std::unique_ptr<TUndoRec> chain = std::move(UndopAll);
  while (chain) chain = std::move(chain->Next);
  TUndoFragList().swap(Undo_pChanges);  // a long command's list keeps no capacity
  UndoEnabled = true;
}

void TKyvEditor::UndoReset() {
  UndoClear();
  UndoEnabled = false;
  bInUndoCommand = false;
  FUndoTicks = 0;
}

void TKyvEditor::RestoreView(const TUndoViewRec& V) {
  FView = V;
  if (FView.Left < 1) FView.Left = 1;
  FCurr = V.Row;
}

void TKyvEditor::ReplayFragment(const TUndoFragRec& F) {
  int32_t L = 0;
  switch (F.UndoFragType) {
    case TUndoFragType::uftInsertLine:
      L = CreateNewLineBefore(F.LineNo);
      break;
    case TUndoFragType::uftOverwriteLine:
      L = IsValidLine(F.LineNo) ? F.LineNo : 0;
      break;
    case TUndoFragType::uftDeleteLine:
      DelLine(F.LineNo);
      return;
    case TUndoFragType::uftVoid:
      return;
  }
  if (!L) return;
  SetLineText(L, F.Text);
  TLine& r = Line(L);
  r.Author = F.Author;
  r.Flags = F.Flags, r.Mark = F.Mark, r.SMark = F.SMark;
  r.Stamp = F.Stamp, r.Session = F.Session;
  r.ErrorMsg = F.ErrorMsg, r.ErrorMsgIgnore = F.ErrorMsgIgnore;
  r.UserMsg = F.UserMsg, r.UserMsg2 = F.UserMsg2;
  r.Changed = F.Changed;
}

void TKyvEditor::ReplayList(const TUndoFragList& List, bool Drop) {
  // Fragments that the replay would record only to discard them are not
  // recorded at all.
  struct TDrop {
    bool& f;
    bool was;
    ~TDrop() { f = was; }
  } drop{FDropFragments, FDropFragments};
  FDropFragments = Drop;
  for (auto it = List.rbegin(); it != List.rend(); ++it) {
    ReplayFragment(*it);
    ProgressStep(static_cast<int32_t>(++FUndoProgress));
  }
}

void TKyvEditor::Undo() {
  bInUndoCommand = true;
  ProgressBegin(UndopTop ? static_cast<int32_t>(UndopTop->UndoFragList.size()) : 0);
  FUndoProgress = 0;
  if (!UndopTop) return;
  TUndoRec* G = UndopTop;
  G->RedoView = FView;
  Undo_pChanges.clear();
  if (!G->HasRedo) {
    // The inverse fragments become the redo list: one per fragment, two for
    // a line that comes back (its creation and its text).
    size_t n = 0;
    for (const TUndoFragRec& f : G->UndoFragList) n += f.UndoFragType == TUndoFragType::uftInsertLine ? 2 : 1;
    Undo_pChanges.reserve(n);
  }
  ReplayList(G->UndoFragList, G->HasRedo);
  RestoreView(G->UndoView);
  if (!G->HasRedo) {
    G->RedoFragList = std::move(Undo_pChanges);
    G->HasRedo = true;
  }
  Undo_pChanges.clear();
  CheckCursor();
  UpdateView();
  ProgressEnd();
  Repaint();
  UndopTop = G->Prev;
}

void TKyvEditor::Redo() {
  TUndoRec* G = UndopTop ? UndopTop->Next.get() : UndopAll.get();
  if (!G) return;
  bInUndoCommand = true;
  ProgressBegin(static_cast<int32_t>(G->RedoFragList.size()));
  FUndoProgress = 0;
  ReplayList(G->RedoFragList, true);
  RestoreView(G->RedoView);
  Undo_pChanges.clear();
  CheckCursor();
  UpdateView();
  ProgressEnd();
  Repaint();
  UndopTop = G;
}

void TKyvEditor::UndoDebugReport(const TUndoRec* G) {
  if (!G) return;
  auto one = [this](const char* head, const TUndoViewRec& v) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "%s Top %5d Row %5d VTop %5d VRow %5d Left %3d Column %3d X1 %3d Y1 %5d X2 %3d Y2 %5d", head,
                  v.Top, v.Row, v.VTop, v.VRow, v.Left, v.Column, v.SelX1, v.SelY1, v.SelX2, v.SelY2);
    Report(buf);
  };
  one("Undo", G->UndoView);
  one("Redo", G->RedoView);
}

}  // namespace ctl
