// The main window's side of the editor mode: the support files and the token
// file, and the emulator's breakpoints, run line and register overlay in the
// source editors.
#include <QCheckBox>

#include "app/EditorSupport.h"
#include "app/qt/OurEditor.h"
#include "app/qt/Unit1.h"
#include "assembler/Common.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/KyvRegistryStore.h"
#include "emulator/EmulatorBreakpoints.h"

namespace app {

std::u16string TForm1::SupportFolder;

std::u16string TForm1::UserFilePath(const std::u16string& name) {
  const std::string folder = k41::SettingsFolder();
  return folder.empty() ? asmb::PathInAppFolder(name) : k41::FromUtf8(folder) + name;
}

std::u16string TForm1::EditorSupportWritePath(const std::u16string& name) const {
  if (!SupportFolder.empty()) return SupportFolder + u"/" + name;
  return UserFilePath(name);
}

std::u16string TForm1::EditorSupportPath(const std::u16string& name) const {
  if (!SupportFolder.empty()) return SupportFolder + u"/" + name;
  // The user's own copy first, then one that came with the program.
  const std::u16string own = UserFilePath(name);
  if (k41::FileExists(k41::NativePath(own))) return own;
  const std::u16string beside = asmb::PathInAppFolder(name);
  return !beside.empty() && k41::FileExists(k41::NativePath(beside)) ? beside : own;
}

void TForm1::WriteEditorSupportFiles() {
  std::vector<std::u16string> lines = k41::SplitLines(mEditorFiles->toPlainText().toStdU16String());
  // An installed program's folder is not writable: the files go beside the settings.
  if (SupportFolder.empty() && !k41::SettingsFolder().empty()) k41::ForceDirectories(k41::SettingsFolder());
  app::WriteEditorSupportFiles(lines, [this](const std::u16string& name) {
    // A copy that came with the program is the one read: none is written over it.
    const std::u16string read = EditorSupportPath(name);
    return k41::FileExists(k41::NativePath(read)) ? std::u16string() : EditorSupportWritePath(name);
  });
  LoadTokenFile();
}

void TForm1::LogOnce(const std::u16string& text) {
  if (FLoggedOnce.insert(text).second) LogFailure(text);
}

void TForm1::LoadTokenFile() {
  if (IdentHashTrieK41) app::LoadTokenFile(*IdentHashTrieK41, EditorSupportPath(u"k41.tok"));
}

// ---- breakpoints ------------------------------------------------------------------------

namespace {

// A line's image cell is kept in its User field, one up so that no cell is
// the empty field.
int32_t CellOf(const ctl::TLine& l) { return l.User ? int32_t(reinterpret_cast<intptr_t>(l.User) - 1) : emu::kNoImageCell; }

class TSlotLines : public emu::BreakpointLines {
 public:
  explicit TSlotLines(const TForm1& form) : FForm(form) {}
  int32_t SlotCount() override { return kSourceSlotCount; }
  int32_t LineCount(int32_t slot) override {
    TOurEditor* e = FForm.SlotEditor(slot);
    return e ? e->FnLines : 0;
  }
  uint32_t UserFlags(int32_t slot, int32_t line) override { return Line(slot, line).UserFlags; }
  void SetUserFlags(int32_t slot, int32_t line, uint32_t flags) override {
    Line(slot, line).UserFlags = uint16_t(flags);
  }
  int32_t User(int32_t slot, int32_t line) override { return CellOf(Line(slot, line)); }
  void SetUser(int32_t slot, int32_t line, int32_t cell) override {
    Line(slot, line).User = cell < 0 ? nullptr : reinterpret_cast<void*>(intptr_t(cell) + 1);
  }
  void SetUserMsg(int32_t slot, int32_t line, const std::string& text) override {
    Line(slot, line).UserMsg = text;
  }

 private:
  // Only called for lines 1 to LineCount of a slot with an editor.
  ctl::TLine& Line(int32_t slot, int32_t line) { return FForm.SlotEditor(slot)->Line(line); }
  const TForm1& FForm;
};

int32_t SlotOf(const TForm1& form, const ctl::TKyvEditor* editor) {
  for (int32_t i = 0; i < kSourceSlotCount; ++i)
    if (editor && form.SlotEditor(i) == editor) return i;
  return -1;
}

}  // namespace

void TForm1::DrawUserArea(ctl::TKyvEditor* Editor, int Line, k41::TCanvas& Canvas, k41::TRect MarginR,
                          bool& bShowText) {
  bShowText = false;
  if (!Editor || !Editor->IsValidLine(Line)) return;
  const ctl::TLine& l = Editor->ReadLine(Line);
  emu::DrawUserArea(Canvas, MarginR, l.UserFlags, CellOf(l));
}

void TForm1::UserAreaDblClk(ctl::TKyvEditor* Sender, int Line, k41::TShiftState, ctl::TUserEvent Event) {
  const int32_t slot = SlotOf(*this, Sender);
  if (slot < 0) return;
  const emu::TUserEvent e = Event == ctl::TUserEvent::ueMouseDown ? emu::ueMouseDown
                            : Event == ctl::TUserEvent::ueDblClk  ? emu::ueDblClk
                                                                  : emu::ueMouseMove;
  TSlotLines lines(*this);
  if (emu::UserAreaDblClk(lines, slot, Line, e)) Sender->Invalidate();
}

void TForm1::UpdateUserFields() {
  ClearEditorUser();
  TSlotLines lines(*this);
  emu::UpdateUserFields(lines, cbShowAssemblyData->isChecked());
  for (int32_t i = 0; i < kSourceSlotCount; ++i)
    if (TOurEditor* e = SlotEditor(i)) e->Invalidate();
}

void TForm1::cbShowAssemblyDataClick() {
  for (int32_t i = 0; i < kSourceSlotCount; ++i)
    if (TOurEditor* e = SlotEditor(i)) {
      ctl::TVisibleFields f = e->VisibleFields();
      if (cbShowAssemblyData->isChecked())
        f.Include(ctl::vfUser);
      else
        f.Exclude(ctl::vfUser);
      e->SetVisibleFields(f);
      e->Invalidate();
    }
}

void TForm1::puShowCodeClick() { cbShowAssemblyData->setChecked(!cbShowAssemblyData->isChecked()); }

// ---- run line and overlay ------------------------------------------------------------------

void TForm1::SetRunLine(int32_t slot, int32_t line) {
  for (int32_t i = 0; i < kSourceSlotCount; ++i)
    if (TOurEditor* e = SlotEditor(i)) e->SetRunLine(i == slot ? line : 0);
}

void TForm1::ClearRunLine() {
  for (int32_t i = 0; i < kSourceSlotCount; ++i)
    if (TOurEditor* e = SlotEditor(i)) e->SetRunLine(0);
}

void TForm1::UpdateDebugOverlay() {
  if (!UseVanTrelEditor) return;
  TOurEditor* e = ActiveEditor();
  if (!e) return;
  // Once stopped, or once the text has scrolled under a still mouse, a shown
  // value would name a register that is not under the mouse any more.
  if (!EmulatorPage->StartedAway() || !e->MouseWordCurrent()) {
    e->SetOverlayStr("");
    return;
  }
  if (!e->IsValidLine(e->MouseLine)) return;
  const std::optional<emu::TDebugOverlay> o =
      emu::DebugOverlayText(k41::FromCodePage(e->MouseStrLine), e->MouseCol);
  if (!o) return;
  const ctl::TLine& l = e->ReadLine(e->MouseLine);
  if (!(l.Flags & ctl::lfVisible)) return;
  e->SetOverlayColor(emu::kDebugOverlayColor);
  int32_t x = 0, y = 0;
  e->CharToScreenXY(o->Column, l.VLineNo, x, y);
  if (x != e->OverlayX || y != e->OverlayY) {
    e->OverlayX = x;
    e->OverlayY = y;
    e->Invalidate();
  }
  e->SetOverlayStr(k41::ToCodePage(o->Text));
}

}  // namespace app
