// The main window's commands on the shown text that need no window: which
// slot an editor sits in and its neighbours, what a tool event asks for, the
// find settings an editor takes from the find dialog, the continuation of a
// search into the next or previous document, the memo's plain find, and the
// position part of a diagnostic line in the debug log.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/SourceSlots.h"
#include "controls/KyvEditor.h"

namespace app {

// The editor of each slot; nullptr where a slot has none (all of them in
// the memo mode).
using TSlotEditors = std::array<ctl::TKyvEditor*, kSourceSlotCount>;

// The lowest slot whose editor is Editor; -1 when none is.
int32_t EditorSlotOf(const TSlotEditors& editors, const ctl::TKyvEditor* editor);
// The first slot above (below) slot that has an editor, without wrapping;
// -1 when there is none or slot itself is -1.
int32_t NextEditorSlot(const TSlotEditors& editors, int32_t slot);
int32_t PrevEditorSlot(const TSlotEditors& editors, int32_t slot);

// The slot that takes an assembler mark for its source number Source, whose
// short name the assembler knows as name: the slot of that number while it
// still carries the name, else the lowest slot of that tab name; -1 for a
// source without a slot.
int32_t SourceMarkSlot(int32_t source, const std::u16string& name);

// What the shell does with an editor's tool event.
enum class TToolAction : uint8_t { None, Assemble, ToggleInsert, SetInsert, PrevTab, NextTab };
TToolAction ToolEventAction(int32_t event);

// The find dialog's settings as the editors take them.
enum class TFindOrigin : uint8_t { EntireScope, FromCursor, SelectedText };
enum class TFindDocScope : uint8_t { ProjectFiles, OpenFiles, CurrentFile };
struct TFindSettings {
  std::u16string Text;
  bool CaseSensitive = false, WholeWords = false, VisibleLines = false, LineStart = false;
  TFindOrigin Origin = TFindOrigin::FromCursor;
  TFindDocScope Scope = TFindDocScope::OpenFiles;
};
void CopyFindSettings(const TFindSettings& settings, ctl::TKyvEditor& editor);

// An editor ran off the end (down) or the start (not down) of its document
// while searching or navigating: carry on in the next (previous) slot's
// editor. Clears bFindFoundMuted first and sets it once the other document
// has been searched; a find with the "Current File" scope stops at once.
void ContinueInNextDoc(const TSlotEditors& editors, ctl::TKyvEditor* sender, ctl::TFindNextReason reason,
                       bool down, TFindDocScope scope, bool& bFindFoundMuted);

// The memo's find (case-sensitive). FSelPos is the 1-based position of the
// last match in the whole text, 0 for none. bFindNext is the dialog's
// find-next option, dropped when there is no last match.
struct TMemoFindResult {
  bool Found = false;
  int32_t SelStart = 0, SelLength = 0;  // the match, 0-based
  std::u16string Message;               // the error box's text when not found
};
TMemoFindResult MemoFindFind(int32_t& FSelPos, bool& bFindNext, const std::u16string& text,
                             const std::u16string& findText);

// The source position of a debug-log line when Column (from 0) lies in its
// position part (at most just behind the colon before the message): the
// quoted name and the line number. False for anything else.
bool DiagnosticPosition(const std::u16string& text, int32_t column, std::u16string& name, int32_t& line);

}  // namespace app
