// Key dispatch of the editor: a key under its shift state runs the action
// the key map binds to it, inside one undo group.
#include <cstdio>

#include "controls/KyvEditor.h"
#include "platform/CodePage.h"

namespace ctl {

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
  } else if (E.Action >= 0 && static_cast<size_t>(E.Action) < EditorActions().size()) {
    // the key maps register the actions in the table's order
    EditorActions()[static_cast<size_t>(E.Action)].Run(*this);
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
