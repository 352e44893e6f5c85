// The main window's commands on the shown text: the Edit menu, the memo
// find, the editors' tool events and insert mode, switching source tabs,
// the find across the open sources, the assembler's marks on editor lines,
// the jump from a diagnostic to its line, and the editor font.
#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTextBlock>

#include "app/qt/Dialogs.h"
#include "app/qt/MemoText.h"
#include "app/qt/Unit1.h"
#include "assembler/Parser.h"
#include "platform/CodePage.h"

namespace app {

std::function<bool(QFont& font)> TForm1::FontDialogHook;

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// The widget that shows an editor, once it is hosted.
QWidget* EditorWidget(const ctl::TKyvEditor* ed) { return ed ? dynamic_cast<QWidget*>(ed->Host()) : nullptr; }

// Focus for an editor that can take it: one whose page is shown.
void FocusEditor(ctl::TKyvEditor* ed) {
  QWidget* w = EditorWidget(ed);
  if (w && w->isVisible()) w->setFocus(Qt::OtherFocusReason);
}

// The debug log's clicks, after the memo has placed its caret.
class TDebugMemoClicks : public QObject {
 public:
  explicit TDebugMemoClicks(TForm1* form) : QObject(form), FForm(form) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if ((e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      // The memo moves its caret on the press; for a double click its own
      // handling would select a word first, so the caret is read before it.
      FForm->Guard([f = FForm] { f->DebugMemoClick(); });
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  TForm1* FForm;
};

}  // namespace

void TForm1::ConnectEditCommands() {
  Find = new TMemoFindDialog(this);
  Find->OnFind = [this] { Guard([this] { FindFind(); }); };
  mDebugMemo->viewport()->installEventFilter(new TDebugMemoClicks(this));
}

// ---- which text is shown -----------------------------------------------------------------

QPlainTextEdit* TForm1::ActiveMemo() const {
  QWidget* page = pcMainApp->currentWidget();
  if (page == tsOrvoCode) return OrvoHexMemo;
  if (page == tsOrvoSyms) return mSymbols;
  if (page == tsMirel) return mDefn;
  if (page == tsMirelCode) return MirelPage->MirelHexMemo;
  if (UseVanTrelEditor) return nullptr;
  // The shown tab's own slot: two sources may carry one tab name, and an
  // edit must reach the one in view.
  if (page == tsSource && ShownSlot() >= 0) return SlotMemo(ShownSlot());
  return SlotMemo(0);
}

ctl::TKyvEditor* TForm1::ActiveEditor() const {
  if (!UseVanTrelEditor) return nullptr;
  if (pcMainApp->currentWidget() == tsSource && ShownSlot() >= 0) return SlotEditor(ShownSlot());
  return SlotEditor(0);
}

ctl::TKyvEditor* TForm1::SlotEditor(int32_t n) const {
  if (!UseVanTrelEditor || n < 0 || n >= kSourceSlotCount) return nullptr;
  // The editor control is not hosted in the slots of this build yet: the
  // editor mode falls back to the memos at start-up (FormCreate).
  return nullptr;
}

TSlotEditors TForm1::SlotEditors() const {
  TSlotEditors r{};
  for (int32_t i = 0; i < kSourceSlotCount; ++i) r[size_t(i)] = SlotEditor(i);
  return r;
}

std::u16string TForm1::GetEditorPosition(const ctl::TKyvEditor* Editor) {
  if (!Editor) return {};
  return k41::FromUtf8(std::to_string(Editor->FView.Row) + ":" + std::to_string(Editor->FView.Column));
}

// ---- insert mode and source tabs ------------------------------------------------------------

void TForm1::SetINS_Mode(bool On) {
  bInsertMode = On;
  StatusPanels[1]->setText(On ? "ins" : "over");
}

void TForm1::actEditINS_ToggleExecute() { SetINS_Mode(!bInsertMode); }
void TForm1::actEditINS_SetExecute() { SetINS_Mode(true); }

namespace {
void ShowSlotEditor(TForm1& f, int32_t n, QWidget* tab) {
  f.pcMainApp->setCurrentWidget(f.tsSource);
  if (tab) f.pcOrvo->setCurrentWidget(tab);
  FocusEditor(f.SlotEditor(n));
}
}  // namespace

void TForm1::actEditNextTabExecute(ctl::TKyvEditor* Editor) {
  const TSlotEditors eds = SlotEditors();
  const int32_t n = NextEditorSlot(eds, EditorSlotOf(eds, Editor));
  if (n >= 0) ShowSlotEditor(*this, n, FTabs[size_t(n)]);
}

void TForm1::actEditPrevTabExecute(ctl::TKyvEditor* Editor) {
  const TSlotEditors eds = SlotEditors();
  const int32_t n = PrevEditorSlot(eds, EditorSlotOf(eds, Editor));
  if (n >= 0) ShowSlotEditor(*this, n, FTabs[size_t(n)]);
}

void TForm1::EditorToolEvent(k41::TObject* Sender, int Event) {
  auto* ed = dynamic_cast<ctl::TKyvEditor*>(Sender);
  switch (ToolEventAction(Event)) {
    case TToolAction::Assemble: AssBTNClick(); break;
    case TToolAction::ToggleInsert: actEditINS_ToggleExecute(); break;
    case TToolAction::SetInsert: actEditINS_SetExecute(); break;
    case TToolAction::PrevTab: actEditPrevTabExecute(ed); break;
    case TToolAction::NextTab: actEditNextTabExecute(ed); break;
    case TToolAction::None: break;
  }
}

// ---- the assembler's marks -------------------------------------------------------------------

void TForm1::AddVanTrelError(int32_t Source, int32_t Line, const std::u16string& Text, char Letter) {
  if (Source < 0 || Source >= asmb::kMaxSources) return;
  ctl::TKyvEditor* ed = SlotEditor(SourceMarkSlot(Source, asmb::Sources[size_t(Source)].ShortName));
  if (!ed) return;
  std::string mark(1, Letter);
  mark += k41::ToCodePage(Text);
  ed->SetErrorStr(Line, mark);
}

void TForm1::ClearEditorErrors() {
  for (ctl::TKyvEditor* ed : SlotEditors())
    if (ed) ed->ClearErrors();
}

void TForm1::ClearEditorUser() {
  for (ctl::TKyvEditor* ed : SlotEditors())
    if (ed) ed->ClearUser();
}

bool TForm1::UseEditorMarks() { return UseVanTrelEditor; }

void TForm1::AddEditorMark(int32_t slot, int32_t line, char mark, const std::u16string& text) {
  AddVanTrelError(slot, line, text, mark);
}

// ---- fonts ---------------------------------------------------------------------------------------

void TForm1::SetAnEditorFont(int32_t N, const std::u16string& Name, int Size) {
  if (ctl::TKyvEditor* ed = SlotEditor(N)) {
    ed->FTextFont.SetName(Name);
    ed->FTextFont.SetSize(Size);
  } else if (QPlainTextEdit* m = SlotMemo(N)) {
    m->setFont(EditorFontFor(Name, Size));
  }
}

void TForm1::SetEditorFont(const std::u16string& Name, int Size) {
  for (int32_t i = 0; i < kSourceSlotCount; ++i) SetAnEditorFont(i, Name, Size);
  OrvoHexMemo->setFont(EditorFontFor(Name, Size));
  for (QPlainTextEdit* m : {mSymbols, mDefn, MirelPage->MirelHexMemo, MirelPage->mOutput, mDebugMemo})
    m->setFont(OrvoHexMemo->font());
}

void TForm1::btnSetFontClick() {
  QFont font;
  if (const ctl::TKyvEditor* ed = SlotEditor(0))
    font = EditorFontFor(ed->TextFont().Name(), ed->TextFont().Size());
  else if (const QPlainTextEdit* m = SlotMemo(0))
    font = m->font();
  bool ok = false;
  if (FontDialogHook) {
    ok = FontDialogHook(font);
  } else {
    font = QFontDialog::getFont(&ok, font, this);
  }
  if (ok) SetEditorFont(font.family().toStdU16String(), font.pointSize());
}

// ---- the Edit menu -------------------------------------------------------------------------------

void TForm1::Cut1Click() {
  if (QPlainTextEdit* m = ActiveMemo()) m->cut();
}

void TForm1::Copy1Click() {
  if (QPlainTextEdit* m = ActiveMemo()) m->copy();
}

void TForm1::Paste1Click() {
  if (QPlainTextEdit* m = ActiveMemo()) m->paste();
}

void TForm1::Find1Click() {
  if (UseVanTrelEditor) {
    if (ctl::TKyvEditor* ed = ActiveEditor()) EditorFindRequest(ed);
    return;
  }
  Find->Execute();
}

void TForm1::FindFind() {
  QPlainTextEdit* m = ActiveMemo();
  if (!m) return;
  const std::u16string find = Find->FindText().toStdU16String();
  const TMemoFindResult r = MemoFindFind(FSelPos, Find->bFindNext, m->toPlainText().toStdU16String(), find);
  if (!r.Found) {
    Box(TBoxKind::Error, Q(r.Message), QMessageBox::Ok);
    return;
  }
  QTextCursor c = m->textCursor();
  c.setPosition(r.SelStart);
  c.setPosition(r.SelStart + r.SelLength, QTextCursor::KeepAnchor);
  m->setTextCursor(c);
  m->setFocus(Qt::OtherFocusReason);
}

// ---- find in the editor mode --------------------------------------------------------------------

TFindSettings TForm1::FindDlgSettings() const {
  const TFindDlg& d = *FindDlg;
  TFindSettings s;
  s.Text = d.cbFindStr->currentText().toStdU16String();
  s.CaseSensitive = d.cbCaseSensitive->isChecked();
  s.WholeWords = d.cbWholeWords->isChecked();
  s.VisibleLines = d.cbVisibleLines->isChecked();
  s.LineStart = d.cbLineStart->isChecked();
  s.Origin = d.rbFromCursor->isChecked()     ? TFindOrigin::FromCursor
             : d.rbSelectedText->isChecked() ? TFindOrigin::SelectedText
                                             : TFindOrigin::EntireScope;
  s.Scope = d.rbCurrentFile->isChecked()    ? TFindDocScope::CurrentFile
            : d.rbProjectFiles->isChecked() ? TFindDocScope::ProjectFiles
                                            : TFindDocScope::OpenFiles;
  return s;
}

void TForm1::EditorFindRequest(ctl::TKyvEditor* Sender) {
  if (!Sender) return;
  if (FindDlg->Execute()) {
    const TFindSettings s = FindDlgSettings();
    const TSlotEditors eds = SlotEditors();
    for (auto it = eds.rbegin(); it != eds.rend(); ++it)
      if (*it) CopyFindSettings(s, **it);
    Sender->FindFirst();
  }
  FocusEditor(Sender);
}

void TForm1::EditorFindNextUpRequest(ctl::TKyvEditor* Sender) {
  if (!Sender) return;
  Sender->FindOptions().FindDirection = ctl::TFindDirection::FindReverse;
  Sender->MoveFindToCursor();
  Sender->FindNext();
}

void TForm1::EditorFindNextDownRequest(ctl::TKyvEditor* Sender) {
  if (!Sender) return;
  Sender->FindOptions().FindDirection = ctl::TFindDirection::FindForward;
  Sender->MoveFindToCursor();
  Sender->FindNext();
}

void TForm1::EditorFindNextDoc(ctl::TKyvEditor* Sender, ctl::TFindNextReason Reason) {
  ContinueInNextDoc(SlotEditors(), Sender, Reason, true, FindDlgSettings().Scope, bFindFoundMuted);
}

void TForm1::EditorFindPrevDoc(ctl::TKyvEditor* Sender, ctl::TFindNextReason Reason) {
  ContinueInNextDoc(SlotEditors(), Sender, Reason, false, FindDlgSettings().Scope, bFindFoundMuted);
}

void TForm1::EditorOnFindFound(ctl::TKyvEditor* Sender) {
  if (bFindFoundMuted || btnAssemble->text() != "Assemble") return;
  try {
    const int32_t n = EditorSlotOf(SlotEditors(), Sender);
    if (n < 0) return;
    pcMainApp->setCurrentWidget(tsSource);
    if (FTabs[size_t(n)]) pcOrvo->setCurrentWidget(FTabs[size_t(n)]);
    // The newly shown tab paints; input waits, as the editor is mid-command.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (Sender->HadPaintMessageF) FocusEditor(Sender);
  } catch (...) {
  }
}

// ---- the jump from the debug log ---------------------------------------------------------------

void TForm1::DebugMemoClick() {
  const QTextCursor c = mDebugMemo->textCursor();
  const QTextBlock block = c.block();
  if (!block.isValid()) return;
  std::u16string name;
  int32_t line = 0;
  if (!DiagnosticPosition(block.text().toStdU16String(), c.positionInBlock(), name, line)) return;
  SetStatusText2(k41::FromUtf8(std::to_string(line)));
  bFindFoundMuted = false;
  ShowSourceLine(FindSourceTabName(name), line);
}

void TForm1::ShowSourceLine(int32_t N, int32_t Line) {
  if (ctl::TKyvEditor* ed = SlotEditor(N)) {
    ed->FView.Row = Line;
    ed->FView.Column = 1;
    ed->UpdateView();
    return;
  }
  QPlainTextEdit* m = SlotMemo(N);
  if (!m || Line < 1) return;
  // The memo's lines, as its line list counts them: no line after a final line end.
  int32_t count = m->document()->blockCount();
  if (count > 0 && m->document()->lastBlock().text().isEmpty()) --count;
  if (Line > count) return;
  pcOrvo->setCurrentWidget(FTabs[size_t(N)]);
  QTextCursor c(m->document()->findBlockByNumber(Line - 1));
  m->setTextCursor(c);
  m->ensureCursorVisible();
  m->setFocus(Qt::OtherFocusReason);
}

}  // namespace app
