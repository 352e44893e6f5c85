// The main window's commands on the shown text: the Edit menu, the memo
// find, the editors' tool events and insert mode, switching source tabs,
// the find across the open sources, the assembler's marks on editor lines,
// the jump from a diagnostic to its line, and the editor font.
#include <QFontDatabase>
#include <QFontDialog>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTextBlock>
#include <QTimer>

#include "app/qt/Dialogs.h"
#include "app/qt/MemoText.h"
#include "app/qt/OurEditor.h"
#include "app/qt/Unit1.h"
#include "assembler/Parser.h"
#include "platform/CodePage.h"
#include "assembler/Assembler.h"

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
  ctl::TKyvEditor* ed = SlotEditor(SourceMarkSlot(Source, asmb::Asm().Sources[size_t(Source)].ShortName));
  if (!ed) return;
  std::string mark(1, Letter);
  mark += k41::ToCodePage(Text);
  ed->SetErrorStr(Line, mark);
  ed->Invalidate();
}

void TForm1::ClearEditorErrors() {
  for (ctl::TKyvEditor* ed : SlotEditors())
    if (ed) ed->ClearErrors();
}

void TForm1::ClearEditorUser() {
  for (ctl::TKyvEditor* ed : SlotEditors())
    if (ed) ed->ClearUser();
}

void TForm1::AddEditorMark(int32_t slot, int32_t line, char mark, const std::u16string& text) {
  AddVanTrelError(slot, line, text, mark);
}

// ---- fonts ---------------------------------------------------------------------------------------

void TForm1::SetEditorFont(const std::u16string& Name, int64_t Size) {
  for (int32_t i = 0; i < kSourceSlotCount; ++i) SetAnEditorFont(i, Name, Size);
  OrvoHexMemo->setFont(EditorFontFor(Name, Size));
  for (QPlainTextEdit* m : {mSymbols, mDefn, MirelPage->MirelHexMemo, MirelPage->mOutput, mDebugMemo})
    m->setFont(OrvoHexMemo->font());
}

namespace {
// The family's upright style of normal weight, the one the text is shown in.
QString UprightStyle(const QString& family) {
  for (const QString& style : QFontDatabase::styles(family)) {
    const QFont f = QFontDatabase::font(family, style, 10);  // italic() misses oblique styles
    if (f.style() == QFont::StyleNormal && f.weight() == QFont::Normal) return style;
  }
  return {};
}
}  // namespace

void TForm1::btnSetFontClick() {
  QFont font = EditorFontFor(GetAnEditorFontName(0), GetAnEditorFontSize(0));
  // A font that names no style starts the dialog on the family's first style,
  // an oblique one for some families.
  font.setStyleName(UprightStyle(font.family()));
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
  const TMemoFindResult r = MemoFindFind(FSelPos, Find->bFindNext, TMemoText::Text(m), find);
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
    // The focus waits until the newly shown tab has had its paint. The
    // event comes on every caret update, from the editor's own painting
    // too, so the window's messages are not pumped from in here.
    QTimer::singleShot(0, this, [this, n, Sender] {
      Guard([this, n, Sender] {
        if (SlotEditor(n) == Sender && Sender->HadPaintMessageF) FocusEditor(Sender);
      });
    });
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

}  // namespace app
