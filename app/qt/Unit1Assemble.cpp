// The Assemble command and what the assembler reads and writes of the window.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QLocale>

#include "app/qt/MemoText.h"
#include "app/qt/OurEditor.h"
#include "app/qt/Unit1.h"
#include "assembler/MioAsm.h"
#include "assembler/OutputFiles.h"
#include "assembler/Reports.h"
#include "assembler/SymbolTable.h"
#include "link/IonResults.h"
#include "link/VanTrel.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "disassembler/Disassembler_u1.h"
#include "emulator/K4180_Emulator.h"
#include "assembler/Assembler.h"

namespace app {

namespace {
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
// Button captions in Qt take a single '&' as the mark of a shortcut key, so it is doubled to show
// as itself: "A&B" becomes "A&&B" and is drawn as "A&B".
QString PlainCaption(const std::u16string& s) { return Q(s).replace('&', "&&"); }
}  // namespace

void TForm1::StopEmulation() { EmulatorPage->StopEmulation(); }

void TForm1::btnAssembleClick() {
  StopEmulation();
  // Unchecked without taking the focus: the boxes' own click handlers do not run.
  VanTrelPage->cbShowCommsWords->setChecked(false);
  VanTrelPage->cbShowCommsBytes->setChecked(false);
  // The flag outlives a run, so it is cleared here; otherwise an earlier assemble-then-emulate
  // command would start the emulator after this plain run too.
  bThenEmulate = false;
  AssBTNClick();
}

void TForm1::btnAssembleThenEmulateClick() {
  StopEmulation();
  // Set before the run starts, because EmulateSerialPort answers from this box whenever it is
  // asked.
  VanTrelPage->cbEmulateSerialPort->setChecked(true);
  VanTrelPage->cbShowCommsWords->setChecked(false);
  VanTrelPage->cbShowCommsBytes->setChecked(false);
  bThenEmulate = true;
  AssBTNClick();
}

// Gives each slot a fresh copy of its text. A free slot, or one without a text, gets an empty
// list, so no lines of an earlier run stay behind in it.
void TForm1::SnapshotSourceLines() {
  for (int32_t i = 0; i < kSourceSlotCount; ++i) {
    TSource& s = SourceSlots[size_t(i)];
    s.Lines = s.InUse && s.Text ? s.Text->GetLines() : std::vector<std::u16string>();
  }
}

// Starts a run, or aborts the one in progress. The button's caption and FRunning together hold the
// state: both are set before the first message is pumped and put back on the normal and on the
// exception path. Both assemble commands come through here and differ in bThenEmulate and the link
// page's boxes.
void TForm1::AssBTNClick() {
  StopEmulation();
  emu::CurrentMachine().ResetEmulator();
  if (UseVanTrelEditor) LoadTokenFile();
  if (cbAutoSave->isChecked()) OrvoSaveAll();
  asmb::Asm().bSilentOctal = cbSilentOctal->isChecked();
  asmb::Asm().bExecutingChecks = cbExecutingChecks->isChecked();
  asmb::Asm().bORG_Changes = cbORG_Change->isChecked();
  asmb::Asm().bDontPlantUnrefProcs = cbDontPlantUnrefProcs->isChecked();
  if (UseVanTrelEditor) ClearEditorErrors();

  // A click while a run is active only aborts it, whatever the caption says
  // by then: a second run must never start inside the first one's pumping.
  if (btnAssemble->text() != "Assemble" || FRunning) {
    asmb::RequestAbort();
    FRunAborted = true;
    // The caption goes back at once, but FRunning stays true until the aborted run has returned. A
    // further click in between finds "Assemble" on the button and still lands in this branch
    // because of FRunning.
    btnAssemble->setText("Assemble");
    return;
  }
  // The run reads copies of the texts taken now; the slots' lists do not
  // change until the run has ended.
  SnapshotSourceLines();
  // An empty or unused main source ends the command here, before the caption and FRunning change,
  // so there is nothing to undo.
  if (SourceSlots[0].Lines.empty()) return;
  btnAssemble->setText("ABORT!");
  mDebugMemo->clear();
  // Must be set before the first processEvents below: pumping can deliver clicks, and Guard and
  // the test above rely on this flag to tell that a run is active.
  FRunning = true;
  FRunAborted = false;
  bool ran = false;
  try {
    SetStatusText(u"Loading text");
    QCoreApplication::processEvents();
    SetStatusText(u"Assembling");
    QCoreApplication::processEvents();
    bAssemblyOK = asmb::Assemble();
    ran = true;
    // The code listing is shown for a failed assembly too; the output files and the emulator page
    // are touched only after a good one.
    asmb::ShowOrvoCode();
    if (bAssemblyOK) {
      asmb::WriteOutputFiles();
      if (UseVanTrelEditor) UpdateUserFields();
      emu::CurrentMachine().ResetEmulator();
      EmulatorPage->UpdateRegisterNames();
      EmulatorPage->UpdateRegisterDisplay();
      EmulatorPage->UpdateExecutionHistory();
    }
  } catch (...) {
    // The window has to leave the running state before the exception goes on, or the next click
    // would be taken for an abort.
    btnAssemble->setText("Assemble");
    FRunning = false;
    if (FCloseDeferred) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    throw;
  }
  btnAssemble->setText("Assemble");
  FRunning = false;
  if (FCloseDeferred) {
    FCloseDeferred = false;
    // Queued, so that the window closes from the event loop after this handler has returned, not
    // in the middle of it. The return below skips the focus change and the emulator start for a
    // window about to close.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  if (UseVanTrelEditor && pcMainApp->currentWidget() == tsSource)
    if (TOurEditor* e = ActiveEditor()) e->SetFocus();
  // An aborted run starts nothing, whatever its final pass gave.
  if (ran && bAssemblyOK && bThenEmulate && !FRunAborted) {
    pcMainApp->setCurrentWidget(tsEmulator);
    EmulatorPage->StartEmulationSoon();
  }
}

// ---- AssemblerHost -----------------------------------------------------------------------

void TForm1::DebugLog(const std::u16string& line) { mDebugMemo->appendPlainText(Q(line)); }

bool TForm1::DetailedReports() { return cbDetailedReports->isChecked(); }

void TForm1::ShowCounts(const std::u16string& errors, const std::u16string& undef, const std::u16string& redef) {
  L_Errors->setText(Q(errors));
  L_Undef->setText(Q(undef));
  L_Redef->setText(Q(redef));
}

void TForm1::SetStatusText(const std::u16string& text) { StatusPanels[1]->setText(Q(text)); }
void TForm1::SetStatusText2(const std::u16string& text) { StatusPanels[2]->setText(Q(text)); }

// Hands out the slot's own list, not a copy: the lines taken for the run, which may differ from
// the text now in the editor. The pointer is good as long as that list is not assigned again,
// which SnapshotSourceLines does at the next run. A free slot or a number out of range gives null.
const std::vector<std::u16string>* TForm1::SourceLines(int32_t slot) {
  if (slot < 0 || slot >= kSourceSlotCount || !SourceSlots[size_t(slot)].InUse) return nullptr;
  return &SourceSlots[size_t(slot)].Lines;
}

std::u16string TForm1::SourceShortName(int32_t slot) {
  if (slot < 0 || slot >= kSourceSlotCount) return {};
  return SourceSlots[size_t(slot)].ShortName;
}

// Gives the slot of an included file, opening one if needed, or -1 with an empty tabName when it
// could not be loaded. Whether the file is new has to be asked before AddSourceSlot, since
// afterwards the search finds it either way. A file included twice gets the same slot, and its
// list is left alone because the run may be reading it.
int32_t TForm1::AddSource(const std::u16string& fileName, std::u16string& tabName) {
  const bool isNew = FindSourceFN(CheckFilePath(fileName)) < 0;
  // A file that fails to load gets no slot; the failure goes back to the
  // include, which reports it with its reason.
  tabName = AddSourceSlot(fileName);
  const int32_t n = tabName.empty() ? -1 : FindSourceFN(CheckFilePath(fileName));
  if (n >= 0 && isNew) {
    // The run found the file it checked; a slot that found none would be an
    // empty include reported as a clean build.
    const std::u16string& opened = SourceSlots[size_t(n)].FileName;
    if (!k41::FileExists(k41::NativePath(opened))) throw k41::Exception(opened + u" does not exist");
    // A slot opened during the run gets its copy now; existing ones keep theirs.
    SourceSlots[size_t(n)].Lines = SourceSlots[size_t(n)].Text->GetLines();
  }
  return n;
}

int32_t TForm1::FindSourceTab(const std::u16string& tabName) { return FindSourceTabName(tabName); }

// Places a relative name in the main source's folder. With the main source "/w/main.src" the last
// slash is at 2, so the first 3 characters, "/w/", go before "inc/a.src" and give "/w/inc/a.src".
// A name starting with a slash stays as it is, and so does any name while the main source has no
// folder.
std::string TForm1::ResolvePath(const std::u16string& name) {
  // The name comes from a source ("\" a separator); the main source's name
  // is the file's own.
  std::u16string p = k41::SlashPath(name);
  if (!p.empty() && p[0] != u'/') {
    const std::u16string& main = SourceSlots[0].FileName;
    const size_t slash = main.find_last_of(u'/');
    if (slash != std::u16string::npos) p = main.substr(0, slash + 1) + p;
  }
  return k41::ToUtf8(p);
}

// The assembler's way to pump messages during a run; through it a click on the button reaches
// AssBTNClick and requests the abort.
void TForm1::ProcessMessages() { QCoreApplication::processEvents(); }

void TForm1::AddHighlightIdentifier(std::u16string_view name, uint32_t data) {
  // Without a trie the identifier is dropped. The trie is keyed by code-page bytes, so a lookup
  // has to convert its name the same way.
  if (IdentHashTrieK41) IdentHashTrieK41->Add(k41::ToCodePage(name), data);
}

void TForm1::ClearConsoleSymbols() { lnk::ClearConsoleSymbols(); }
void TForm1::AddConsoleSymbol(const std::u16string& name, int64_t value) { lnk::AddConsoleSymbol(name, value); }

// Register names are held twice, here for GetRegisterName and in the link for its own use.
// Clearing and setting must change both, or the two would disagree.
void TForm1::ClearRegisterNames() {
  FLinkRegisterNames.fill({});
  lnk::ClearRegisterNames();
}

void TForm1::SetRegisterName(int32_t index, const std::u16string& name) {
  // Valid indexes are 0 to 63, the size of the array. Others are ignored before either copy is
  // touched.
  if (index < 0 || index >= int32_t(FLinkRegisterNames.size())) return;
  FLinkRegisterNames[size_t(index)] = name;
  lnk::SetRegisterName(uint32_t(index), name);
}

std::u16string TForm1::GetRegisterName(int32_t index) {
  return index >= 0 && index < int32_t(FLinkRegisterNames.size()) ? FLinkRegisterNames[size_t(index)]
                                                                   : std::u16string();
}

void TForm1::SetDisassemblerRegisterName(int32_t index, const std::u16string& name) {
  emu::SetDisassemblerRegisterName(index, name);
}

// Walks the whole symbol list, keeps the symbols whose mode is register, and hands them to the
// machine in one call; with no such symbol it passes an empty list.
void TForm1::ExtractRegisterNamesToEmulator() {
  std::vector<emu::TRegisterSymbol> regs;
  for (asmb::TRec* r = asmb::FirstSymbol(); r; r = r->AllSymbolsNext)
    if (r->Mode == asmb::T_Register) regs.push_back({r->Name, uint32_t(r->IntValue)});
  emu::CurrentMachine().ExtractRegisterNamesToEmulator(regs);
}

namespace {
void SetMemoLines(QPlainTextEdit* memo, const std::vector<std::u16string>& lines) {
  TMemoText(memo).SetLines(lines);
}
}  // namespace

void TForm1::SetCodeLines(const std::vector<std::u16string>& lines) { SetMemoLines(OrvoHexMemo, lines); }
void TForm1::SetSymbolLines(const std::vector<std::u16string>& lines) { SetMemoLines(mSymbols, lines); }

void TForm1::SendWriteMemory(uint32_t address, const std::vector<uint32_t>& words) {
  // The length passed is the number of 32-bit words, not of bytes: three words give 3.
  lnk::SendWriteMemory(address, uint32_t(words.size()), words.data(), 0, 0);
}

// ---- the pages' hosts ------------------------------------------------------------------

bool TForm1::EmulateSerialPort() { return VanTrelPage->cbEmulateSerialPort->isChecked(); }

void TForm1::ShowSourcePage() { pcMainApp->setCurrentWidget(tsSource); }

void TForm1::ParseScanResults() { ScanResultsPage->ParseScanResults(); }

bool TForm1::ShowScanData() { return VanTrelPage->cbShowScanData->isChecked(); }

bool TForm1::EmulatorPageShown() { return pcMainApp->currentWidget() == tsEmulator; }

asmb::TIntEval* TForm1::Evaluator() { return lnk::ConsoleEvaluator(); }

// What the emulated program transmits reaches the link as the board's bytes.
void TForm1::UartTransmit(uint8_t byte) { lnk::ReceiveByte(byte); }

void TForm1::ReportEmulatorError(const std::u16string& text) { mDebugMemo->appendPlainText(Q(text)); }

// Replaces all sources by the given lines as a new, unnamed main source. The save question comes
// first, so Cancel returns false with everything as it was. The text is marked modified because no
// file holds it yet.
bool TForm1::CopyToMainSource(const std::vector<std::u16string>& lines) {
  if (OrvoCheckSave() == QMessageBox::Cancel) return false;
  OrvoClearSources();
  TSource& s = SourceSlots[0];
  s.FileName.clear();
  ClearEditorText(0);
  s.Text->SetLines(lines);
  s.Text->SetModified(true);
  UpdateTabName(0);
  return true;
}

std::string TForm1::DefinitionFolder() {
  const std::string p = k41::ToUtf8(DefFileName);  // the file's own name
  return std::string(k41::FolderOf(p));
}

// ---- TOptionObserver ------------------------------------------------------------------------

int32_t TForm1::OptionTextWidth(const std::u16string& text) {
  return QFontMetrics(OrvoHexMemo->font()).horizontalAdvance(Q(text));
}

// Builds the widgets for one option and records them under its address, which is how OptionFreed
// finds them. Each handler keeps a reference to the option, so the widgets must be deleted before
// the option goes. The handlers are allowed during a run; if they were dropped, a control would
// show a value its option does not hold.
void TForm1::OptionCreated(asmb::TMyOptionComp& comp) {
  QWidget* parent = comp.Parent == asmb::TOptionParent::tsOptions ? tsOptions : static_cast<QWidget*>(gbAssemble);
  std::vector<QWidget*>& ws = FOptionWidgets[&comp];
  auto place = [&](QWidget* w, const asmb::TOptionControlBounds& b) {
    w->move(b.Left, b.Top);
    // A width of 0 or less leaves the size to Qt; the height comes from the widget in either case.
    if (b.Width > 0) w->resize(b.Width, w->sizeHint().height());
    w->show();
    ws.push_back(w);
  };
  auto label = [&](const asmb::TOptionLabel& l) {
    auto* w = new QLabel(parent);
    // Keeps a caption with '<' in it from being read as rich text. The label has no buddy, so '&'
    // shows as it stands and needs no doubling.
    w->setTextFormat(Qt::PlainText);
    w->setText(Q(l.Caption));
    w->adjustSize();
    w->move(l.Left, l.Top);
    w->show();
    ws.push_back(w);
  };
  switch (comp.Kind()) {
    case asmb::TMyOptionComp::okBool: {
      auto& c = static_cast<asmb::TMyOptionBool&>(comp);
      auto* w = new QCheckBox(PlainCaption(c.CheckBox.Caption), parent);
      w->setChecked(c.CheckBox.Checked);
      connect(w, &QCheckBox::toggled, this, [this, &c](bool on) { Guard([&] { c.CheckBox.Checked = on; }, true); });
      place(w, c.CheckBox);
      break;
    }
    case asmb::TMyOptionComp::okNum: {
      auto& c = static_cast<asmb::TMyOptionNum&>(comp);
      label(c.L1);
      auto* w = new QDoubleSpinBox(parent);
      w->setLocale(QLocale::c());
      // Range and decimals are set before the value, because setValue fits it to both: with Qt's
      // defaults of 99.99 and two places, 4096 would be cut to 99.99.
      w->setRange(-1e300, 1e300);
      const bool integral = c.NumBox.DisplayFormat == u",0";
      // The option's own number of places wins; without one, the format ",0" means whole numbers
      // and anything else gets 10 places.
      w->setDecimals(c.NumBox.DecimalPlaces ? *c.NumBox.DecimalPlaces : integral ? 0 : 10);
      w->setValue(c.NumBox.Value);
      connect(w, &QDoubleSpinBox::valueChanged, this, [this, &c](double v) { Guard([&] { c.NumBox.Value = v; }, true); });
      place(w, c.NumBox);
      break;
    }
    case asmb::TMyOptionComp::okList: {
      auto& c = static_cast<asmb::TMyOptionList&>(comp);
      label(c.L1);
      auto* w = new QComboBox(parent);
      for (const std::u16string& item : c.ListBox.Items) w->addItem(Q(item));
      w->setCurrentIndex(c.ListBox.ItemIndex);
      // Connected only after the list is filled and the index set. The first addItem moves the
      // current index from -1 to 0, and a handler already in place would overwrite the stored
      // ItemIndex with 0.
      connect(w, &QComboBox::currentIndexChanged, this,
              [this, &c](int i) { Guard([&] { c.ListBox.ItemIndex = i; }, true); });
      place(w, c.ListBox);
      break;
    }
  }
}

void TForm1::OptionFreed(asmb::TMyOptionComp& comp) {
  auto it = FOptionWidgets.find(&comp);
  if (it == FOptionWidgets.end()) return;
  // Deleting a widget also ends its signal connections, so no handler is left holding a reference
  // to the freed option.
  for (QWidget* w : it->second) delete w;
  FOptionWidgets.erase(it);
}

void TForm1::OptionsPageVisibility(bool visible) {
  // Hides or shows only the tab; the page and its option widgets stay in place.
  pcMainApp->setTabVisible(pcMainApp->indexOf(tsOptions), visible);
}

void TForm1::OptionPanelHeight(int32_t height, int32_t /*delta*/) {
  // The splitter above the group gives up the room the group takes.
  gbAssemble->setFixedHeight(std::clamp(height, asmb::kOptionGroupBaseHeight, asmb::kOptionGroupMaxHeight));
}

}  // namespace app
