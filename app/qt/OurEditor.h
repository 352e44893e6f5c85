// The editor control as the main window uses it in the editor mode: its
// settings, colours, key map and the window's handlers it reports to; and the
// slot's view of it as a source text.
#pragma once

#include "app/SourceSlots.h"
#include "controls/KyvEditor.h"

namespace app {

class TForm1;

class TOurEditor : public ctl::TKyvEditor {
 public:
  explicit TOurEditor(TForm1& AOwner);

  // The word under the mouse belongs to the view it was taken in: once the
  // text scrolls under a still mouse, it names what is no longer there.
  bool MouseWordCurrent() const { return FMouseTop == FView.Top && FMouseLeft == FView.Left; }

 protected:
  void MouseMove(k41::TShiftState Shift, int X, int Y) override;

 private:
  int32_t FMouseTop = 1, FMouseLeft = 1;  // the view a new editor starts in
};

// The editor's lines as the slot table sees them: 8-bit code page lines,
// wide strings outside.
class TEditorText : public TSourceText {
 public:
  explicit TEditorText(TOurEditor& editor) : FEditor(editor) {}
  TOurEditor& Editor() const { return FEditor; }

  std::vector<std::u16string> GetLines() const override;
  void SetLines(const std::vector<std::u16string>& lines) override;
  bool Modified() const override { return FEditor.FDocChanged; }
  void SetModified(bool modified) override;

 private:
  TOurEditor& FEditor;
};

}  // namespace app
