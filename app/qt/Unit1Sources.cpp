// The main window's source slots, file commands and settings.
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>

#include "app/TextTidy.h"
#include "app/qt/Dialogs.h"
#include "app/qt/MemoText.h"
#include "app/qt/OurEditor.h"
#include "controls/KyvEditorDocs.h"
#include "app/qt/Unit1.h"
#include "assembler/OptionComponents.h"
#include "link/qt/VanTrelSerial.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/KyvRegistryStore.h"

namespace app {

namespace {
QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::u16string U(const QString& s) { return s.toStdU16String(); }

// The editor's sunken panel asks for the room a memo asks for, so the source
// tabs and the debug log share the page as they do in the memo mode.
class TEditorPanel : public QFrame {
 public:
  explicit TEditorPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  QSize sizeHint() const override { return {256, 192}; }
  QSize minimumSizeHint() const override { return {70, 70}; }
};
}  // namespace

// ---- slots ---------------------------------------------------------------------------

void TForm1::FreeSlotControls(int32_t n) {
  // The editor goes before its tab: the tab holds the editor's host widget.
  FTexts[size_t(n)].reset();
  FEditors[size_t(n)].reset();
  delete FTabs[size_t(n)];
  FTabs[size_t(n)] = nullptr;
}

void TForm1::InitOrvoEditor() {
  for (int32_t i = 1; i < kSourceSlotCount; ++i) {
    SourceSlots[size_t(i)] = TSource();
    FTabs[size_t(i)] = nullptr;
    FTexts[size_t(i)].reset();
    FEditors[size_t(i)].reset();
  }
}

void TForm1::DestroyOrvoEditor() {
  pcOrvo->setCurrentIndex(-1);
  for (int32_t i = 0; i < kSourceSlotCount; ++i) {
    SourceSlots[size_t(i)] = TSource();
    FreeSlotControls(i);
  }
}

void TForm1::OrvoClearSources() {
  if (FTabs[0]) pcOrvo->setCurrentWidget(FTabs[0]);
  for (int32_t i = 1; i < kSourceSlotCount; ++i) {
    if (!SourceSlots[size_t(i)].InUse) continue;
    FreeSlotControls(i);
    SourceSlots[size_t(i)] = TSource();
  }
  asmb::FlushOptions();
}

void TForm1::UpdateTabName(int32_t n) {
  if (n < 0 || n >= kSourceSlotCount) return;
  UpdateSlotShortName(n);
  if (QWidget* tab = FTabs[size_t(n)]) pcOrvo->setTabText(pcOrvo->indexOf(tab), Q(SourceSlots[size_t(n)].ShortName));
}

std::u16string TForm1::CheckFilePath(const std::u16string& fileName) const {
  // A name from a source: "\" is a separator.
  return app::CheckFilePath(k41::SlashPath(fileName), AppPath());
}

std::u16string TForm1::AddSourceSlot(const std::u16string& fileName) {
  const std::u16string fn = CheckFilePath(fileName);
  const int32_t found = FindSourceFN(fn);
  if (found >= 0) return SourceSlots[size_t(found)].ShortName;
  const int32_t n = GetFreeSourceTab();
  if (n < 0) return {};
  TSource& s = SourceSlots[size_t(n)];
  auto* tab = new QWidget;
  tab->setObjectName(QString("tsSlot%1").arg(n));
  FTabs[size_t(n)] = tab;
  s = TSource();
  s.InUse = true;
  s.FileName = fn;
  UpdateSlotShortName(n);
  pcOrvo->insertTab(n, tab, Q(s.ShortName));
  auto* l = new QVBoxLayout(tab);
  l->setContentsMargins(0, 0, 0, 0);

  if (UseVanTrelEditor) {
    auto* panel = new TEditorPanel(tab);
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(2, 2, 2, 2);
    l->addWidget(panel);
    FEditors[size_t(n)] = std::make_unique<TOurEditor>(*this);
    TOurEditor& e = *FEditors[size_t(n)];
    if (n > 0 && SlotEditor(0)) e.SetTextFont(SlotEditor(0)->TextFont());
    auto* host = new k41::TQtControlHost(e, panel);
    host->setObjectName(QString("editorSlot%1").arg(n));
    host->installEventFilter(this);  // the emulator's keys, before the editor's own
    pl->addWidget(host);
    FTexts[size_t(n)] = std::make_unique<TEditorText>(e);
  } else {
    auto* memo = new QPlainTextEdit(tab);
    memo->setObjectName(QString("memoSlot%1").arg(n));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setTabChangesFocus(false);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (n > 0 && SlotMemo(0)) memo->setFont(SlotMemo(0)->font());
    l->addWidget(memo);
    FTexts[size_t(n)] = std::make_unique<TMemoText>(memo);
  }
  s.Text = FTexts[size_t(n)].get();
  try {
    LoadEditorFile(n);
  } catch (...) {
    // No slot holds a text that is not its file's: a save would put it there.
    FreeSlotControls(n);
    s = TSource();
    throw;
  }
  if (TOurEditor* e = SlotEditor(n)) {
    e->HScroll.SetPosition(0);
    if (TOurEditor* main = SlotEditor(0)) main->UpdateView();
  }
  return s.ShortName;
}

QString TForm1::AddSourceQ(const std::u16string& fileName) { return Q(AddSourceSlot(fileName)); }

int32_t TForm1::ShownSlot() const {
  QWidget* w = pcOrvo->currentWidget();
  if (!w) return -1;
  for (int32_t i = 0; i < kSourceSlotCount; ++i)
    if (FTabs[size_t(i)] == w) return i;
  return -1;
}

QPlainTextEdit* TForm1::SlotMemo(int32_t n) const {
  if (n < 0 || n >= kSourceSlotCount) return nullptr;
  auto* m = dynamic_cast<TMemoText*>(FTexts[size_t(n)].get());
  return m ? m->Memo() : nullptr;
}

TOurEditor* TForm1::SlotEditor(int32_t n) const {
  if (n < 0 || n >= kSourceSlotCount) return nullptr;
  return FEditors[size_t(n)].get();
}

TOurEditor* TForm1::ActiveEditor() const {
  if (!UseVanTrelEditor) return nullptr;
  if (pcMainApp->currentWidget() == tsSource && ShownSlot() >= 0) return SlotEditor(ShownSlot());
  return SlotEditor(0);
}

namespace {
bool IsKvxName(const std::u16string& name) {
  if (name.size() < 3) return false;
  std::u16string ext = name.substr(name.size() - 3);
  for (char16_t& c : ext)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return ext == u"KVX";
}

// The editor's documents read "\" as a separator; a name that holds one as a
// character cannot go there.
void CheckEditorDocumentName(const std::u16string& name) {
  if (name.find(u'\\') != std::u16string::npos)
    throw k41::Exception(u"\"" + name + u"\" cannot be a formatted document: its name holds a \"\\\"");
}

void SetReadOnly(ctl::TKyvEditor& e, bool on) {
  ctl::TEditOptions o = e.Options();
  if (on)
    o.Include(ctl::eoReadOnly);
  else
    o.Exclude(ctl::eoReadOnly);
  e.SetEditOptions(o);
}
}  // namespace

void TForm1::ClearEditorText(int32_t n) {
  TSource& s = SourceSlots[size_t(n)];
  if (!s.Text) return;
  s.Format = TTextFormat();
  s.Lossy = false;
  if (TOurEditor* e = SlotEditor(n)) {
    SetReadOnly(*e, false);
    e->BeginUndoGroup();
    e->SelectAll();
    e->UpdateView();
    e->DeleteBlock();
    e->EndUndoGroup();
    e->ClearChanges();
    return;
  }
  s.Text->SetLines({});
  s.Text->SetModified(false);
}

void TForm1::LoadEditorFile(int32_t n, bool bVanTrel) {
  TSource& s = SourceSlots[size_t(n)];
  if (!s.Text) return;
  TOurEditor* e = SlotEditor(n);
  if (e && (IsKvxName(s.FileName) || bVanTrel)) {
    if (!k41::FileExists(k41::ToUtf8(s.FileName))) {
      ClearEditorText(n);
      return;
    }
    CheckEditorDocumentName(s.FileName);
    // A failed load leaves the document, and so the read-only state that
    // this slot's text had, as they were.
    if (s.Lossy) SetReadOnly(*e, false);
    try {
      if (IsKvxName(s.FileName))
        e->LoadDocument(s.FileName);
      else
        e->LoadVanTrelDocument(s.FileName, "K41");
    } catch (...) {
      if (s.Lossy) SetReadOnly(*e, true);
      throw;
    }
    s.Format = TTextFormat();
    s.Lossy = false;
    e->ClearChanges();
    // A document read only in part comes in read-only; the log says where
    // it stopped.
    if (IsKvxName(s.FileName) && e->LoadStoppedAtLine() > 0) DebugLog(e->LoadDamage());
    return;
  }
  std::vector<std::u16string> lines;
  TTextFormat format;
  const bool exists = LoadSourceFile(s.FileName, lines, format);
  s.Format = exists ? format : TTextFormat();
  s.Lossy = e && !FitsCodePage(lines);
  if (e) {
    SetReadOnly(*e, s.Lossy);
    if (s.Lossy)
      DebugLog(u"\"" + s.FileName + u"\" is read-only: it holds characters the editor cannot keep, so saving it "
                                    u"would change them");
  }
  s.Text->SetLines(lines);
  if (e) {
    e->FView.Row = 1;
    e->FView.Column = 1;
    e->UpdateView();
  }
  s.Text->SetModified(false);
}

void TForm1::SaveEditorFile(int32_t n, const std::u16string& fileName) {
  TSource& s = SourceSlots[size_t(n)];
  if (!s.Text) return;
  TOurEditor* e = SlotEditor(n);
  if (e && s.Lossy) {
    // Raised so that the caller keeps the slot's name as it was.
    const std::u16string text = u"\"" + s.FileName + u"\" was not saved: the editor could not keep all of its characters";
    DebugLog(text);
    throw k41::Exception(text);
  }
  // A read-only document (one that could be read only in part, say) never
  // goes back over the file it came from.
  if (e && e->IsReadOnly() && fileName == s.FileName)
    throw k41::Exception(u"\"" + fileName + u"\" is read-only: it was not saved over");
  // A failed write raises before the flag is touched: the text stays modified.
  if (e && IsKvxName(fileName)) {
    CheckEditorDocumentName(fileName);
    e->SaveDocument(fileName, true);
  } else if (e) {
    std::vector<std::u16string> lines;
    for (int32_t L = 1; e->IsValidLine(L); ++L) lines.push_back(k41::FromCodePage(ctl::TextLineForSave(e->ReadLine(L).Text)));
    SaveSourceFile(fileName, lines, s.Format);
    e->FFileName = fileName;
  } else {
    const TTextFormat written = SaveSourceFile(fileName, s.Text->GetLines(), s.Format);
    if (written.Encoding != s.Format.Encoding)
      DebugLog(u"\"" + fileName + u"\" is written as UTF-8: it holds characters that the code page cannot keep");
    s.Format = written;
  }
  s.Text->SetModified(false);
}

bool TForm1::bEditorModified(int32_t n) const {
  if (n < 0 || n >= kSourceSlotCount || !SourceSlots[size_t(n)].Text) return false;
  return SourceSlots[size_t(n)].Text->Modified();
}

void TForm1::SetAnEditorFont(int32_t n, const std::u16string& name, int64_t size) {
  if (TOurEditor* e = SlotEditor(n)) {
    e->FTextFont.SetName(name);
    e->FTextFont.SetSize(size >= 1 && size <= 200 ? int(size) : 10);
    e->Invalidate();
  } else if (QPlainTextEdit* m = SlotMemo(n)) {
    m->setFont(EditorFontFor(name, size));
  }
}

std::u16string TForm1::GetAnEditorFontName(int32_t n) const {
  if (TOurEditor* e = SlotEditor(n)) return e->TextFont().Name();
  if (QPlainTextEdit* m = SlotMemo(n)) return U(m->font().family());
  return u"couriernew";
}

int64_t TForm1::GetAnEditorFontSize(int32_t n) const {
  if (TOurEditor* e = SlotEditor(n)) return e->TextFont().Size();
  if (QPlainTextEdit* m = SlotMemo(n)) return m->font().pointSize();
  return 10;
}

void TForm1::ShowSourceLine(int32_t n, int32_t line) {
  if (TOurEditor* e = SlotEditor(n)) {
    e->FView.Row = line;
    e->FView.Column = 1;
    e->UpdateView();
    return;
  }
  QPlainTextEdit* m = SlotMemo(n);
  if (!m || line < 1 || line > m->document()->blockCount()) return;
  pcOrvo->setCurrentWidget(FTabs[size_t(n)]);
  QTextCursor c(m->document()->findBlockByNumber(line - 1));
  m->setTextCursor(c);
  m->ensureCursorVisible();
  m->setFocus();
}

// ---- file commands ------------------------------------------------------------------------

bool TForm1::OrvoLoadMainSource(const std::u16string& fileName) {
  OrvoClearSources();
  TSource& s = SourceSlots[0];
  const std::u16string previous = s.FileName;
  const QString previousCaption = windowTitle();
  s.FileName = fileName;
  SetCaption("OrvoK4180 [", fileName);
  try {
    if (!fileName.empty()) LoadEditorFile(0);
  } catch (const std::exception& e) {
    // The text is still the previous one: it keeps its own name, so that no
    // save puts it over the file that failed to load.
    s.FileName = previous;
    UpdateTabName(0);
    setWindowTitle(previousCaption);
    ReportFileError(OpenFailureText(fileName, e));
    return false;
  }
  UpdateTabName(0);
  SetCaption("OrvoK4180 [", fileName);
  return true;
}

void TForm1::New1Click() {
  if (pcMainApp->currentWidget() != tsMirel) {
    if (OrvoCheckSave() == QMessageBox::Cancel) return;
    OrvoClearSources();
    SourceSlots[0].FileName = kNewSourceName;
    SetCaption("OrvoK4180 [", kNewSourceName);
    ClearEditorText(0);
    UpdateTabName(0);
  } else {
    if (MirelCheckSave() == QMessageBox::Cancel) return;
    DefFileName = u"NEWFILE.DEF";
    SetCaption("Mirel [", DefFileName);
    mDefn->clear();
    mDefn->document()->setModified(false);
  }
}

void TForm1::Open1Click() {
  if (pcMainApp->currentWidget() != tsMirel) {
    if (OrvoCheckSave() == QMessageBox::Cancel) return;
    const QString name = FileDialog(TFileDialogKind::OpenOrvo, Q(SourceSlots[0].FileName));
    if (name.isEmpty()) return;
    if (OrvoLoadMainSource(U(name))) HistoryFiles.UpdateList(U(name));
  } else {
    if (MirelCheckSave() == QMessageBox::Cancel) return;
    const QString name = FileDialog(TFileDialogKind::OpenMirel, Q(DefFileName));
    if (name.isEmpty()) return;
    if (LoadDefinition(U(name))) SetCaption("Mirel [", DefFileName);
  }
}

bool TForm1::LoadDefinition(const std::u16string& fileName) {
  std::vector<std::u16string> lines;
  TTextFormat f;
  try {
    LoadSourceFile(fileName, lines, f);
  } catch (const std::exception& e) {
    // The definition shown keeps its name, as the source slots do.
    ReportFileError(OpenFailureText(fileName, e));
    return false;
  }
  DefFileName = fileName;
  TMemoText(mDefn).SetLines(lines);
  mDefn->document()->setModified(false);
  return true;
}

QString TForm1::OpenFailureText(const std::u16string& fileName, const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "Cannot read " + Q(fileName) + ": out of memory";
  return QString::fromUtf8(e.what());
}

void TForm1::CheckNoOtherTabHolds(const std::u16string& fileName, int32_t own) const {
  const int32_t holder = FindSourceFN(fileName);
  if (holder >= 0 && holder != own)
    throw k41::Exception(u"Cannot save as " + fileName + u": it is open in the tab " +
                         SourceSlots[size_t(holder)].ShortName);
}

void TForm1::ReportFileError(const QString& text) {
  if (FSaveFailures)
    FSaveFailures->push_back(text);
  else
    Box(TBoxKind::Error, text, QMessageBox::Ok);
}

void TForm1::GatherSaveFailures(const QString& heading, const std::function<void()>& saves) {
  if (FSaveFailures) {  // inside another gathering: its report names these too
    saves();
    return;
  }
  QStringList failed;
  FSaveFailures = &failed;
  try {
    saves();
  } catch (...) {
    FSaveFailures = nullptr;
    throw;
  }
  FSaveFailures = nullptr;
  if (!failed.isEmpty()) ReportFileError(heading + "\n" + failed.join('\n'));
}

void TForm1::SaveClick() {
  QWidget* page = pcMainApp->currentWidget();
  if (page == tsMirel) {
    MirelSave();
  } else if (page == tsSource) {
    if (ShownSlot() >= 0) SaveOrvoFile(ShownSlot(), true);
  } else if (page == tsOrvoSyms) {
    SaveSymbolFile();
  } else if (page == tsOrvoCode) {
    Box(TBoxKind::Warning,
        "The monkey didn't teach me how to save this, sorry... Looks like binary? Try adding 'output_bin "
        "\"c:\\fred\",0,$FFFF' in the source...",
        QMessageBox::Abort);
  } else if (page == tsConfiguration) {
    Box(TBoxKind::Warning,
        "The monkey didn't teach me how to save this, sorry... Looks like configurations - I'll save them when you "
        "leave.",
        QMessageBox::Ok);
  } else if (page == tsVanTrel) {
    Box(TBoxKind::Warning,
        "The monkey didn't teach me how to save this, sorry... Looks like VanTrel - I'll save the contents when you "
        "leave.",
        QMessageBox::Ok);
  } else {
    Box(TBoxKind::Warning, "The monkey didn't teach me how to save this, sorry... Looks worth saving. Pity...",
        QMessageBox::Abort);
  }
}

void TForm1::SaveAsClick() {
  QWidget* page = pcMainApp->currentWidget();
  if (page == tsMirel) {
    SaveMirelAs();
  } else if (page == tsSource) {
    if (ShownSlot() >= 0) SaveOrvoFile(ShownSlot(), false);
  } else {
    SaveClick();  // the same notices, by page
  }
}

bool TForm1::SaveOrvoFile(int32_t n, bool bUseName) {
  TSource& s = SourceSlots[size_t(n)];
  try {
    // The new source's own name stands for no file: a file of that name in
    // the current folder is another one, never saved over unasked.
    if (bUseName && s.FileName != kNewSourceName && k41::FileExists(k41::ToUtf8(s.FileName))) {
      SaveEditorFile(n, s.FileName);
      return true;
    }
    FLastSaveDialogName = Q(s.FileName);
    HistoryFiles.UpdateList(s.FileName);
    const QString name = FileDialog(TFileDialogKind::SaveOrvo, FLastSaveDialogName);
    if (name.isEmpty()) return false;
    FLastSaveDialogName = name;
    CheckNoOtherTabHolds(U(name), n);
    SaveEditorFile(n, U(name));
    s.FileName = U(name);
    UpdateTabName(n);
    if (n == 0) SetCaption("Orvo-ish [", s.FileName);
  } catch (const std::exception& e) {
    // The old file is intact and the text stays modified.
    ReportFileError(QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

QMessageBox::StandardButton TForm1::OrvoCheckSave() {
  QMessageBox::StandardButton answer = QMessageBox::Yes;
  for (int32_t i = 0; i < kSourceSlotCount && answer != QMessageBox::Cancel; ++i) {
    TSource& s = SourceSlots[size_t(i)];
    if (!s.InUse || !s.Text || !s.Text->Modified()) continue;
    pcMainApp->setCurrentWidget(tsSource);
    pcOrvo->setCurrentWidget(FTabs[size_t(i)]);
    const bool named = !s.FileName.empty();
    answer = Box(TBoxKind::Confirmation,
                 named ? "(Orvo) Save changes to " + Q(s.FileName) + " ?" : QString("(Orvo) Save the new source ?"),
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // A save that failed or whose dialog was cancelled stops what asked, as
    // Cancel does: the text would be lost.
    if (answer == QMessageBox::Yes && !SaveOrvoFile(i, named)) answer = QMessageBox::Cancel;
  }
  return answer;
}

void TForm1::OrvoSaveAll() {
  if (!bOrvoDirtySources()) return;
  OrvoSaveBackups(jceBackupCount->value(), cbSeparateDirs->isChecked());
  // Every slot is tried; the ones that failed are reported together.
  GatherSaveFailures("These sources were not saved:", [this] {
    for (int32_t i = 0; i < kSourceSlotCount; ++i) {
      TSource& s = SourceSlots[size_t(i)];
      if (s.InUse && s.Text && s.Text->Modified()) SaveOrvoFile(i, !s.FileName.empty());
    }
  });
}

void TForm1::SaveAllClick() {
  GatherSaveFailures("Save All could not save:", [this] {
    OrvoSaveAll();
    MirelSave();
  });
}

bool TForm1::MirelSave() {
  if (DefFileName.empty() || DefFileName == u"NEWFILE.DEF") return SaveMirelAs();
  try {
    SaveTextFileCRLF(DefFileName, TMemoText(mDefn).GetLines());
  } catch (const std::exception& e) {
    ReportFileError(QString::fromUtf8(e.what()));
    return false;
  }
  mDefn->document()->setModified(false);
  return true;
}

bool TForm1::SaveMirelAs() {
  const QString name = FileDialog(TFileDialogKind::SaveMirel, Q(DefFileName));
  if (name.isEmpty()) return false;
  try {
    CheckNoOtherTabHolds(U(name), -1);
    SaveTextFileCRLF(U(name), TMemoText(mDefn).GetLines());
  } catch (const std::exception& e) {
    ReportFileError(QString::fromUtf8(e.what()));
    return false;
  }
  DefFileName = U(name);
  SetCaption("Mirel [", DefFileName);
  mDefn->document()->setModified(false);
  return true;
}

QMessageBox::StandardButton TForm1::MirelCheckSave() {
  QMessageBox::StandardButton answer = QMessageBox::Yes;
  if (!mDefn->document()->isModified()) return answer;
  pcMainApp->setCurrentWidget(tsMirel);
  answer = Box(TBoxKind::Confirmation,
               !DefFileName.empty() ? "(Mirel) Save changes to " + Q(DefFileName) + " ?"
                                    : QString("(Mirel) Save the new definition?"),
               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes && !MirelSave()) answer = QMessageBox::Cancel;
  return answer;
}

void TForm1::SaveSymbolFile() {
  QString initial = FLastSaveDialogName;
  const int dot = initial.lastIndexOf('.');
  if (dot > initial.lastIndexOf('/') && dot > initial.lastIndexOf('\\')) initial.truncate(dot);
  if (!initial.isEmpty()) initial += "*.asm";
  const QString name = FileDialog(TFileDialogKind::SaveSymbols, initial);
  if (name.isEmpty()) return;
  try {
    CheckNoOtherTabHolds(U(name), -1);
    SaveTextFileCRLF(U(name), TMemoText(mSymbols).GetLines());
  } catch (const std::exception& e) {
    ReportFileError(QString::fromUtf8(e.what()));
  }
}

bool TForm1::MainSourceGone(const std::u16string& fileName) {
  // A new source that was never saved has no file to miss.
  if (ShortNameOf(fileName) == kNewSourceName || k41::FileExists(k41::NativePath(fileName))) return false;
  const std::u16string text = u"Cannot open " + fileName + u": the file no longer exists";
  if (isVisible())
    Box(TBoxKind::Error, Q(text), QMessageBox::Ok);
  else
    DebugLog(text);  // at start-up, where no box can stand over the window yet
  return true;
}

void TForm1::HistoryFilesClickHistoryItem(const std::u16string& fileName) {
  if (MainSourceGone(fileName)) return;
  if (OrvoCheckSave() != QMessageBox::Cancel) OrvoLoadMainSource(fileName);
}

// ---- tidier and small commands ---------------------------------------------------------------

void TForm1::TidySource(int32_t n) {
  if (n < 0 || n >= kSourceSlotCount || !SourceSlots[size_t(n)].Text) return;
  TSourceText* t = SourceSlots[size_t(n)].Text;
  TOurEditor* e = SlotEditor(n);
  // A read-only text stays as it is, as it does for typing.
  if (e && e->IsReadOnly()) return;
  TidyBegin();
  if (e) {
    // The lines' texts are replaced in place: no undo step, not marked
    // changed.
    for (int32_t L = 1; e->IsValidLine(L); ++L)
      e->Line(L).Text = k41::ToCodePage(TidyLine(k41::FromCodePage(e->Line(L).Text)));
    e->Invalidate();
    TidyEnd();
    return;
  }
  std::vector<std::u16string> lines = t->GetLines();
  for (std::u16string& l : lines) l = TidyLine(l);
  // The memo's own lines are replaced, which marks it modified as any edit does.
  QPlainTextEdit* m = SlotMemo(n);
  QTextCursor c(m->document());
  c.beginEditBlock();
  c.select(QTextCursor::Document);
  c.insertText(Q(TMemoText::Text(lines)));
  c.endEditBlock();
  TidyEnd();
}

void TForm1::mnuTextTidyClick() { TidySource(ShownSlot()); }

void TForm1::mnuShrinkClick() {
  const int h = height() * 3 / 4;
  QList<int> sizes = Splitter1->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  Splitter1->setSizes({h, std::max(0, total - h)});
  pcOrvo->resize(pcOrvo->width(), h);
}

void TForm1::About1Click() { ShowCentred(AboutForm, this); }
void TForm1::mnuMirelHelpClick() { ShowCentred(MirelHelp, this); }

void TForm1::btnOptionAssembleClick() {
  pcMainApp->setCurrentWidget(tsSource);
  btnAssemble->click();
}

void TForm1::btnFlushOptionsClick() { asmb::FlushOptions(); }

// ---- settings ----------------------------------------------------------------------------------

QPoint TForm1::ReachablePlace(QPoint place, QSize frame) {
  const QRect top(place, QSize(frame.width(), 20));  // where the title bar is
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (const QScreen* screen : screens) {
    const QRect seen = screen->availableGeometry() & top;
    if (seen.width() >= 100 && seen.height() >= 10) return place;
  }
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->availableGeometry().topLeft() : place;
}

void TForm1::ExtractFromRegistry(const QStringList& args) {
  TOrvoSettings d = FPageSettings;
  d.FormLeft = x();
  d.FormTop = y();
  d.FormWidth = width();
  d.FormHeight = height();
  d.Splitter1Top = Splitter1->sizes().value(0);
  d.pcOrvoHeight = -1;  // none stored: the page's own first layout
  TOrvoSettings s;
  try {
    s = ReadSettings(d, VanTrelPage->kyvVanTrel.cHeight());
  } catch (...) {
    s = d;
  }
  FPageSettings = s;
  // The frame's place, as it was saved, and the client's size. A place whose
  // top edge no screen shows now (saved on a screen that has gone, or
  // damaged) would open the window where it cannot be reached: it opens at
  // the top left of the primary screen instead.
  const QPoint place(int(std::clamp<int64_t>(s.FormLeft, -100000, 100000)),
                     int(std::clamp<int64_t>(s.FormTop, -100000, 100000)));
  resize(int(std::clamp<int64_t>(s.FormWidth, 200, 10000)), int(std::clamp<int64_t>(s.FormHeight, 150, 10000)));
  move(ReachablePlace(place, frameGeometry().size().expandedTo(size())));
  // The source tabs' height places the splitter below them once the page is
  // laid out; before that the splitter has no height to share.
  FPendingOrvoHeight = s.pcOrvoHeight < 0 ? -1 : int(std::min<int64_t>(s.pcOrvoHeight, 10000));
  // Names from the settings read "\" as a separator; the command line's are
  // taken as they are. Either is made full, so that the sources it includes
  // and the settings find it from any folder (an older run kept names
  // relative). A remembered name that is gone or fails to load is reported
  // and forgotten, so that it is not tried again at every start.
  const bool fromSettings = args.isEmpty();
  const std::u16string initial = fromSettings ? k41::SlashPath(s.InitialFile) : U(args.first());
  if (fromSettings) SourceSlots[0].FileName = initial;
  if (!initial.empty() && initial != kNewSourceName) {
    // The command line's file is not checked first: its own load says why it failed.
    const bool loaded = !(fromSettings && MainSourceGone(initial)) && OrvoLoadMainSource(AbsoluteName(initial));
    if (!loaded) {
      SourceSlots[0].FileName = kNewSourceName;
      UpdateTabName(0);
    }
  }
  DefFileName = k41::SlashPath(s.InitialMirelFile);
  if (!DefFileName.empty() && DefFileName != u"NEWFILE.DEF" && !LoadDefinition(DefFileName))
    DefFileName = u"NEWFILE.DEF";
  mDefn->document()->setModified(false);
  cbORG_Change->setChecked(s.bORG_Changes);
  cbSilentOctal->setChecked(s.bSilentOctal);
  cbEnableMirel->setChecked(s.bEnableMirel);
  cbExecutingChecks->setChecked(s.bExecutingChecks);
  cbDetailedReports->setChecked(s.bDetailedReports);
  cbShowItems->setChecked(s.bShowItems);
  cbSyntaxHighlighting->setChecked(s.UseVanTrelEditor);
  cbAutoSave->setChecked(s.AutoSave);
  jceBackupCount->setValue(int(std::clamp<int64_t>(s.BackupFileCount, 0, 9)));
  cbSeparateDirs->setChecked(s.bBackupSeparateDirs);
  cbDontPlantUnrefProcs->setChecked(s.bDontPlantUnrefProcs);
  // Each stored choice clicks its button in turn: the last one set wins.
  const std::pair<bool, int> bauds[] = {{s.BaudRate3M, 3000000},      {s.BaudRate1M5, 1500000},
                                        {s.BaudRate1M, 1000000},      {s.BaudRate921600, 921600},
                                        {s.BaudRate115200, 115200},   {s.BaudRate230400, 230400}};
  for (const auto& [on, rate] : bauds)
    for (QRadioButton* b : VanTrelPage->BaudButtons)
      if (on && b->property("Tag").toInt() == rate) {
        b->setChecked(true);
        VanTrelPage->rbSetBaud3Click(rate);
      }
  VanTrelPage->cbEmulateSerialPort->setChecked(s.bEmulateSerialPort);
  VanTrelPage->eData1->setText(Q(s.AppData1));
  VanTrelPage->eData2->setText(Q(s.AppData2));
  VanTrelPage->cbNewIonCounter->setChecked(s.bNewIonCounter);
  EmulatorPage->UpdateRegisterNames();
  for (size_t i = 0; i < s.RegName.size() && i < EmulatorPage->cbRegName.size(); ++i)
    EmulatorPage->SetRegisterRowName(int(i), Q(s.RegName[i]));
  // A stored value over the bound shows as the bound; one that is no number
  // as the default.
  EmulatorPage->jceCPU_Speed->setText(Q(TOrvoSettings{}.CPU_Speed));
  EmulatorPage->CpuSpeedEdited();
  EmulatorPage->jceCPU_Speed->setText(Q(s.CPU_Speed));
  EmulatorPage->CpuSpeedEdited();
  SetEditorFont(s.EditorFontName, s.EditorFontSize);
  jceVanTrelPort->setValue(int(std::clamp<int64_t>(s.VanTrelPort, 1, 256)));
  VanTrelPage->SetSerialDevice(s.VanTrelDevice);
  VanTrelPage->TryToOpenSerialPort(jceVanTrelPort->value());
  ctl::TKyvConsole& con = VanTrelPage->kyvVanTrel;
  for (int32_t r = 0; r < con.cHeight() && size_t(r) < s.VanTrelTerm.size(); ++r)
    con.WriteString(0, r, s.VanTrelTerm[size_t(r)], ctl::TAttr{k41::clBlack, k41::clBtnFace});
  con.GotoXY(int32_t(s.VanTrelCaretX), int32_t(s.VanTrelCaretY));
}

namespace {
// An installed family by the stored name, blanks and case aside ("CourierNew"
// is "Courier New"); else the fixed-pitch family the system gives, so the
// font dialog and the settings hold the font that is really drawn.
QString InstalledFamily(const QString& name) {
  const auto key = [](QString s) { return s.remove(' ').toLower(); };
  const QStringList families = QFontDatabase::families();
  for (const QString& f : families)
    if (key(f) == key(name)) return f;
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  for (const QString& f : {QFontInfo(mono).family(), QStringLiteral("DejaVu Sans Mono")})
    if (families.contains(f) && QFontDatabase::isFixedPitch(f)) return f;
  for (const QString& f : families)
    if (QFontDatabase::isFixedPitch(f)) return f;
  return QFontInfo(mono).family();
}
}  // namespace

QFont TForm1::EditorFontFor(const std::u16string& name, int64_t size) {
  QFont f(InstalledFamily(Q(name)));
  f.setStyleHint(QFont::Monospace);
  f.setPointSize(size >= 1 && size <= 200 ? int(size) : 10);
  return f;
}

void TForm1::SaveToRegistry() {
  asmb::FlushOptions();
  TOrvoSettings s = FPageSettings;
  s.FormLeft = x();
  s.FormTop = y();
  s.FormWidth = width();
  s.FormHeight = height();
  s.pcOrvoHeight = pcOrvo->height();
  s.Splitter1Top = Splitter1->handle(1) ? Splitter1->handle(1)->y() : 0;
  s.InitialFile = SourceSlots[0].FileName;
  s.InitialMirelFile = DefFileName;
  if (SourceSlots[0].Text) {
    s.EditorFontName = GetAnEditorFontName(0);
    s.EditorFontSize = GetAnEditorFontSize(0);
  }
  s.bORG_Changes = cbORG_Change->isChecked();
  s.bSilentOctal = cbSilentOctal->isChecked();
  s.bEnableMirel = cbEnableMirel->isChecked();
  s.bExecutingChecks = cbExecutingChecks->isChecked();
  s.bDontPlantUnrefProcs = cbDontPlantUnrefProcs->isChecked();
  s.bDetailedReports = cbDetailedReports->isChecked();
  s.bShowItems = cbShowItems->isChecked();
  s.UseVanTrelEditor = cbSyntaxHighlighting->isChecked();
  s.AutoSave = cbAutoSave->isChecked();
  s.BackupFileCount = jceBackupCount->value();
  s.bBackupSeparateDirs = cbSeparateDirs->isChecked();
  s.VanTrelPort = jceVanTrelPort->value();
  s.bEmulateSerialPort = VanTrelPage->cbEmulateSerialPort->isChecked();
  bool* bauds[] = {&s.BaudRate3M, &s.BaudRate1M5, &s.BaudRate1M, &s.BaudRate921600, &s.BaudRate115200, &s.BaudRate230400};
  const int rates[] = {3000000, 1500000, 1000000, 921600, 115200, 230400};
  for (size_t i = 0; i < 6; ++i) {
    *bauds[i] = false;
    for (QRadioButton* b : VanTrelPage->BaudButtons)
      if (b->property("Tag").toInt() == rates[i]) *bauds[i] = b->isChecked();
  }
  s.AppData1 = U(VanTrelPage->eData1->text());
  s.AppData2 = U(VanTrelPage->eData2->text());
  s.bNewIonCounter = VanTrelPage->cbNewIonCounter->isChecked();
  for (size_t i = 0; i < s.RegName.size() && i < EmulatorPage->cbRegName.size(); ++i)
    s.RegName[i] = U(EmulatorPage->RegisterRowName(int(i)));
  s.CPU_Speed = U(EmulatorPage->jceCPU_Speed->text());
  const ctl::TKyvConsole& con = VanTrelPage->kyvVanTrel;
  s.VanTrelTerm.assign(size_t(std::max(0, con.cHeight())), std::u16string());
  for (int32_t r = 0; r < con.cHeight(); ++r) s.VanTrelTerm[size_t(r)] = con.ReadScreenLine(r);
  s.VanTrelCaretX = con.CaretX();
  s.VanTrelCaretY = con.CaretY();
  // The window is going away: the log and standard error say why the
  // settings were not kept.
  std::u16string why;
  try {
    if (!WriteSettings(s)) why = k41::FromUtf8(k41::FileErrorText(errno));
  } catch (const std::exception& e) {
    why = k41::FromUtf8(e.what());
  }
  if (!why.empty()) {
    LogFailure(u"Cannot write the settings " + k41::FromUtf8(k41::RegistryFileName()) + u": " + why);
  }
}

}  // namespace app
