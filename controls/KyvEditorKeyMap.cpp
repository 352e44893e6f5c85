// Key dispatch of the editor: a key under its shift state runs the action
// the key map binds to it, inside one undo group.
#include <cstdio>

#include "controls/KyvEditor.h"
#include "platform/CodePage.h"

namespace ctl {

namespace {

using TOp = void (TKyvEditor::*)();

struct TNamedOp {
  const char* Name;
  TOp Op;
};

// The editor operations behind the action names; an action without an
// operation here does nothing.
constexpr TNamedOp kOps[] = {
    {"CurUp", &TKyvEditor::CursorUp},
    {"CurDown", &TKyvEditor::CursorDown},
    {"CurLeft", &TKyvEditor::CursorLeft},
    {"CurRight", &TKyvEditor::CursorRight},
    {"PageUp", &TKyvEditor::PageUp},
    {"PageDown", &TKyvEditor::PageDown},
    {"WordLeft", &TKyvEditor::WordLeft},
    {"WordRight", &TKyvEditor::WordRight},
    {"GotoSOL", &TKyvEditor::MoveToSOL},
    {"GotoEOL", &TKyvEditor::MoveToEOL},
    {"InsertOn", &TKyvEditor::InsertOn},
    {"InsertOff", &TKyvEditor::InsertOff},
    {"InsertFlip", &TKyvEditor::InsertFlip},
    {"GotoSOF", &TKyvEditor::MoveToSOF},
    {"GotoEOF", &TKyvEditor::MoveToEOF},
    {"Tab", &TKyvEditor::TabForward},
    {"BackTab", &TKyvEditor::TabBackward},
    {"SetVariTabs", &TKyvEditor::SetVariTabs},
    {"SplitLine", &TKyvEditor::SplitLine},
    {"CombineLine", &TKyvEditor::CombineLine},
    {"DeleteLine", &TKyvEditor::DeleteLine},
    {"DupLine", &TKyvEditor::DupLine},
    {"Carret", &TKyvEditor::Carret},
    {"Backspace", &TKyvEditor::Backspace},
    {"Find", &TKyvEditor::FindStart},
    {"Replace", &TKyvEditor::ReplaceStart},
    {"FindNextUp", &TKyvEditor::FindNextUp},
    {"FindNextDown", &TKyvEditor::FindNextDown},
    {"Delete", &TKyvEditor::DeleteCmd},
    {"DeleteChar", &TKyvEditor::DeleteChar},
    {"DeleteBlock", &TKyvEditor::DeleteBlockProc},
    {"CopyToClip", &TKyvEditor::CopyToClip},
    {"CutToClip", &TKyvEditor::CutToClip},
    {"CopyFromClip", &TKyvEditor::CopyFromClip},
    {"ExpandAll", &TKyvEditor::ExpandAll},
    {"Expand", &TKyvEditor::Expand},
    {"Collapse", &TKyvEditor::Collapse},
    {"Undo", &TKyvEditor::Undo},
    {"Redo", &TKyvEditor::Redo},
    {"SelectModeColumn", &TKyvEditor::SelectModeColumn},
    {"SelectModeLine", &TKyvEditor::SelectModeLine},
    {"SelectModeStandard", &TKyvEditor::SelectModeStandard},
    {"SelectModeNext", &TKyvEditor::SelectModeNext},
    {"Debug1", &TKyvEditor::Debug1},
    {"Debug2", &TKyvEditor::Debug2},
    {"ZoomOn", &TKyvEditor::ZoomOn},
    {"ZoomOff", &TKyvEditor::ZoomOff},
    {"ZoomFlip", &TKyvEditor::ZoomToggle},
};

const std::array<TOp, kActionCount>& ActionOps() {
  static const std::array<TOp, kActionCount> ops = [] {
    std::array<TOp, kActionCount> a{};
    for (int i = 0; i < kActionCount; ++i)
      for (const TNamedOp& n : kOps)
        if (std::string_view(n.Name) == ActionName(i)) a[static_cast<size_t>(i)] = n.Op;
    return a;
  }();
  return ops;
}

}  // namespace

void TKyvEditor::SetKeyMapping(std::vector<std::string> Lines) {
  fKeyMapping = std::move(Lines);
  Keys.SetDefKeysFrom(fKeyMapping);
}

void TKyvEditor::RunKeyEvent(const Event& E) {
  if (!E.Valid) return;
  struct TGroup {
    TKyvEditor& e;
    explicit TGroup(TKyvEditor& ed) : e(ed) { e.BeginUndoGroup(); }
    ~TGroup() { e.EndUndoGroup(); }
  } group(*this);
  if (E.Other) {
    E.Other(this);
  } else if (E.Action >= 0 && E.Action < kActionCount) {
    if (TOp op = ActionOps()[static_cast<size_t>(E.Action)]) (this->*op)();
  }
}

void TKyvEditor::ProcessKey(uint16_t Key, k41::TShiftState Shift) {
  if (Key > 255) return;
  KeyShift = Shift;
  KeyValue = Key;
  const int i = TKeyMaps::ShiftIndex(Shift);
  char text[32];
  std::snprintf(text, sizeof text, "%4x %d", static_cast<unsigned>(KeyValue), i);
  Report(text);
  RunKeyEvent(Keys.Lookup(Shift, Key));
}

void TKyvEditor::KeyDown(uint16_t& Key, k41::TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  else ProcessKey(Key, Shift);
}

void TKyvEditor::KeyPress(char16_t& Key) {
  if (OnKeyPress) {
    OnKeyPress(this, Key);
    return;
  }
  // the line store holds code-page bytes; control characters go to the key map
  const unsigned char c = static_cast<unsigned char>(k41::WideToCodePage(Key));
  if (c < 32) return;
  BeginUndoGroup();
  InsertChar(static_cast<char>(c));
  EndUndoGroup();
}

}  // namespace ctl
