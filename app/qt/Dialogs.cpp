/*
 * Builds the secondary windows and places them over another window. Placing takes two stages: a
 * first guess with a borrowed frame size before the window is up, then one correction by a
 * short-lived helper once the real frame is known. The find dialog runs modally and returns its
 * result, whereas the memo find dialog stays open and reports through the OnFind callback. The
 * other windows are hidden by their buttons, so the same objects are shown again later.
 */
#include "app/qt/Dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace app {

namespace {
// Captions are matched to buttons by position and not counted, so there must be at least as many
// captions as buttons. Each new button is stored through its pointer and belongs to the group box,
// which makes the choice exclusive within that group.
QGroupBox* RadioGroup(const QString& title, std::initializer_list<QRadioButton**> buttons,
                      std::initializer_list<const char*> captions) {
  auto* g = new QGroupBox(title);
  auto* l = new QVBoxLayout(g);
  auto c = captions.begin();
  for (QRadioButton** b : buttons) {
    *b = new QRadioButton(QString::fromUtf8(*c++), g);
    l->addWidget(*b);
  }
  return g;
}

// A secondary window: its own top-level frame, hidden rather than closed.
void MakeSecondary(QWidget* w, const QString& caption) {
  // Without this flag a widget that has a parent would be drawn inside it instead of getting a
  // frame of its own.
  w->setWindowFlags(Qt::Window);
  w->setWindowTitle(caption);
}
}  // namespace

void CentreWindow(QWidget* w, const QRect& area, const QWidget* framed) {
  QSize frame = w->frameGeometry().size();
  // Equal sizes mean that no frame is known yet. The difference between the frame and the inside
  // of `framed` then stands in for the missing title bar and borders.
  if (frame == w->size() && framed) frame += framed->frameGeometry().size() - framed->size();
  // QRect's centre rounds down, hence the -1: a 400 x 300 frame in an area of 1000 x 800 at 0,0
  // has its centre at 499,399 and goes to 300,250, with equal margins on both sides.
  w->move(area.center() - QPoint((frame.width() - 1) / 2, (frame.height() - 1) / 2));
}

namespace {
// Looks for the frame the window manager gives a window coming up, and centres
// the window by it once, as soon as it is known (not at all after a while).
class TRecentre : public QObject {
 public:
  // Being a child of the window, the helper goes away with it if the window is destroyed first.
  TRecentre(QWidget* w, std::function<QRect()> area, const QWidget* framed)
      : QObject(w), FWindow(w), FArea(std::move(area)), FFramed(framed), FTicks(new QTimer(this)) {
    connect(FTicks, &QTimer::timeout, this, [this] { Tick(); });
    // Polls every 20 ms, and the next line ends the attempt after 3 seconds whether a frame was
    // seen or not.
    FTicks->start(20);
    QTimer::singleShot(3000, this, &QObject::deleteLater);
  }

 private:
  void Tick() {
    // Frame and window size stay equal until the window manager has added its decoration, so there
    // is nothing to correct yet.
    if (!FWindow->isVisible() || FWindow->frameGeometry().size() == FWindow->size()) return;
    // The area is asked for now, not when the helper was made, so a window that has moved in
    // between is followed.
    CentreWindow(FWindow, FArea(), FFramed);
    // deleteLater acts only once control is back in the event loop; stopping the timer rules out
    // another tick, which would move the window again.
    FTicks->stop();
    deleteLater();
  }
  QWidget* FWindow;
  std::function<QRect()> FArea;
  // Not owned: it has to stay alive as long as this helper may still tick.
  const QWidget* FFramed;
  QTimer* FTicks;
};
}  // namespace

void CentreWhenFramed(QWidget* w, const std::function<QRect()>& area, const QWidget* framed) {
  CentreWindow(w, area(), framed);
  // No pointer is kept because the helper deletes itself or goes with w.
  new TRecentre(w, area, framed);
}

void ShowCentred(QWidget* w, const QWidget* over) {
  // A window that is already up keeps its place and is just raised; a hidden one is centred each
  // time it is shown. `over` is held by pointer and read again by the later correction, so it must
  // outlive that.
  if (!w->isVisible()) CentreWhenFramed(w, [over] { return over->frameGeometry(); }, over);
  w->show();
  w->raise();
}

TFindDlg::TFindDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Find Dialog");
  setObjectName("FindDlg");
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel("Text to Find"));
  cbFindStr = new QComboBox(this);
  cbFindStr->setObjectName("cbFindStr");
  cbFindStr->setEditable(true);
  cbFindStr->setMaxVisibleItems(12);
  // Pressing Enter in the box must not add to the list, since Accepted alone keeps the history.
  cbFindStr->setInsertPolicy(QComboBox::NoInsert);
  cbFindStr->setFont(QFont("Courier New"));
  cbFindStr->lineEdit()->setMaxLength(32);
  top->addWidget(cbFindStr);

  auto* options = new QGroupBox("Options");
  auto* ol = new QVBoxLayout(options);
  cbCaseSensitive = new QCheckBox("Case Sensitive");
  cbWholeWords = new QCheckBox("Whole Words Only");
  cbVisibleLines = new QCheckBox("Visible Lines Only");
  cbLineStart = new QCheckBox("Find at Line Start Only");
  for (QCheckBox* c : {cbCaseSensitive, cbWholeWords, cbVisibleLines, cbLineStart}) ol->addWidget(c);
  top->addWidget(options);

  auto* row = new QHBoxLayout;
  // Origin and Scope are separate group boxes, so each holds its own selection.
  row->addWidget(RadioGroup("Origin", {&rbEntireScope, &rbFromCursor, &rbSelectedText},
                            {"Entire Scope", "From Cursor", "Selected Text"}));
  row->addWidget(RadioGroup("Scope", {&rbProjectFiles, &rbOpenFiles, &rbCurrentFile},
                            {"Project Files", "Open Files", "Current File"}));
  // Set once here and not in Execute, so later openings keep what the user chose last.
  rbFromCursor->setChecked(true);
  rbOpenFiles->setChecked(true);
  top->addLayout(row);
  top->addWidget(new QLabel("Once you have found something use ctrl-pageup/down to find the next"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  top->addWidget(buttons);
  // Has to come after everything is added, because the size hint is taken from the finished
  // layout.
  setFixedSize(sizeHint());
}

void TFindDlg::Accepted() {
  const QString text = cbFindStr->currentText();
  if (text.isEmpty()) return;
  // A text already in the history stays at its position instead of moving to the top. The
  // comparison is case-sensitive, so "Mov" and "mov" are two entries.
  for (int i = 0; i < cbFindStr->count(); ++i)
    if (cbFindStr->itemText(i) == text) return;
  cbFindStr->insertItem(0, text);
  // Makes the new entry the current one, whichever was current before.
  cbFindStr->setCurrentIndex(0);
}

bool TFindDlg::Execute() {
  cbFindStr->setFocus();
  const bool ok = exec() == QDialog::Accepted;
  // Cancel leaves the history as it was.
  if (ok) Accepted();
  return ok;
}

TMemoFindDialog::TMemoFindDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Find");
  setObjectName("Find");
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* textRow = new QHBoxLayout;
  auto* findLabel = new QLabel("Fi&nd what:");
  eFindText = new QLineEdit(this);
  findLabel->setBuddy(eFindText);  // the ampersand marks its key, as it does in the platform's dialog
  textRow->addWidget(findLabel);
  eFindText->setObjectName("eFindText");
  textRow->addWidget(eFindText, 1);
  left->addLayout(textRow);
  auto* optionRow = new QHBoxLayout;
  auto* checks = new QVBoxLayout;
  cbWholeWord = new QCheckBox("Match &whole word only");
  cbMatchCase = new QCheckBox("Match &case");
  checks->addWidget(cbWholeWord);
  checks->addWidget(cbMatchCase);
  optionRow->addLayout(checks);
  QGroupBox* direction = RadioGroup("Direction", {&rbUp, &rbDown}, {"&Up", "&Down"});
  rbDown->setChecked(true);
  optionRow->addWidget(direction);
  left->addLayout(optionRow);
  top->addLayout(left, 1);
  // Disabling the group box disables the Up and Down buttons inside it too.
  for (QWidget* w : std::initializer_list<QWidget*>{cbWholeWord, cbMatchCase, direction})
    w->setEnabled(false);
  auto* buttons = new QVBoxLayout;
  btnFindNext = new QPushButton("&Find Next");
  // As the default button it is also pressed by Enter in the text field.
  btnFindNext->setDefault(true);
  // The text starts empty and textChanged fires only on a change, so the initial state has to be
  // set by hand.
  btnFindNext->setEnabled(false);
  btnCancel = new QPushButton("Cancel");
  buttons->addWidget(btnFindNext);
  buttons->addWidget(btnCancel);
  buttons->addStretch(1);
  top->addLayout(buttons);
  // As the platform's dialog: nothing to find, nothing to press.
  connect(eFindText, &QLineEdit::textChanged, this, [this](const QString& t) { btnFindNext->setEnabled(!t.isEmpty()); });
  connect(btnFindNext, &QPushButton::clicked, this, [this] { FindNextClick(); });
  // Hiding keeps the typed text for the next Execute.
  connect(btnCancel, &QPushButton::clicked, this, &QWidget::hide);
}

void TMemoFindDialog::Execute() {
  show();
  raise();
  // show does nothing for a dialog that is already open, so raising and activating it brings it
  // forward for typing.
  activateWindow();
  eFindText->setFocus();
}

QString TMemoFindDialog::FindText() const { return eFindText->text(); }

void TMemoFindDialog::FindNextClick() {
  // Tested again because this method is public and can be called without the button, whose
  // disabled state would otherwise stop an empty search.
  if (eFindText->text().isEmpty()) return;
  // Set before the callback so that the handler finds it on and its own change to it lasts.
  bFindNext = true;
  // Calling an empty std::function would throw, so a dialog without a handler does nothing.
  if (OnFind) OnFind();
}

THistoryForm::THistoryForm(QWidget* parent) : QWidget(parent) {
  MakeSecondary(this, "Orvo K4180 History");
  auto* l = new QVBoxLayout(this);
  Memo = new QPlainTextEdit(this);
  Memo->setReadOnly(true);
  Memo->setPlainText(
      "v7.0  The assembler, the disassembler, the emulator and the link in one window.\n"
      "      Sources in plain text boxes; the syntax highlighting editor is optional.\n"
      "      Rotating backups before every save of all sources.\n"
      "      Settings are kept between runs.");
  l->addWidget(Memo);
  auto* bye = new QGroupBox("Bye bye...");
  auto* bl = new QHBoxLayout(bye);
  auto* close = new QPushButton("Close");
  bl->addWidget(close);
  l->addWidget(bye);
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
  resize(480, 360);
}

// The history window is only referred to, not owned, and must outlive this one.
TAboutForm::TAboutForm(THistoryForm* history, QWidget* parent) : QWidget(parent), FHistory(history) {
  MakeSecondary(this, "Orvo K4180 cross-assembler v7.0");
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel("Orvo K4180 cross-assembler and Mirel - an K4180 disassembler"));
  auto* picture = new QLabel;
  picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
  l->addWidget(picture);
  l->addWidget(new QLabel("Written for the K4180 SoC and the ion-counter board.\nBuilt again for Linux with Qt."));
  auto* row = new QHBoxLayout;
  auto* hist = new QPushButton("History");
  auto* close = new QPushButton("Close");
  row->addWidget(hist);
  row->addWidget(close);
  l->addLayout(row);
  connect(hist, &QPushButton::clicked, this, &TAboutForm::btnHistoryClick);
  connect(close, &QPushButton::clicked, this, &TAboutForm::btnCloseClick);
  setFixedSize(sizeHint());
}

void TAboutForm::btnCloseClick() { hide(); }

void TAboutForm::btnHistoryClick() {
  // Hidden first so that ShowCentred takes it for a window coming up and centres it again, even if
  // it was already open elsewhere.
  FHistory->hide();
  ShowCentred(FHistory, CentreOver ? CentreOver : this);
  // Comes last because, without CentreOver, this window's own frame is what the history is centred
  // over.
  hide();
}

TMirelHelp::TMirelHelp(QWidget* parent) : QWidget(parent) {
  MakeSecondary(this, "Mirel Help");
  auto* l = new QVBoxLayout(this);
  Memo = new QPlainTextEdit(this);
  Memo->setReadOnly(true);
  // A fixed-width font keeps the command column and its explanations aligned.
  Memo->setFont(QFont("Courier New"));
  Memo->setPlainText(
      "Mirel turns a raw binary image back into source, driven by a definition\n"
      "text: one command per line, told by its first character. The text is read\n"
      "twice: the first pass collects labels and jump targets, the second writes\n"
      "the output.\n"
      "\n"
      ";            a comment line\n"
      "f name       load the raw binary file\n"
      "Z            take over the assembler's program image\n"
      "o address    set the current address\n"
      "i count      that many words of instructions\n"
      "w count      that many data words\n"
      "b count      that many words as bytes\n"
      "a count      that many words as text\n"
      "s count,fill that many words of fill\n"
      "l / L / d    labels (read in the first pass)\n"
      "t            a table\n"
      "y / z        name slots\n"
      "c text       copy the text into the output\n"
      "_            an empty output line\n"
      "\n"
      "Check \"Enable Mirel\" on the Config page to show the disassembler's pages.");
  l->addWidget(Memo);
  auto* options = new QGroupBox("Options");
  auto* ol = new QHBoxLayout(options);
  auto* exit = new QPushButton("Exit");
  ol->addWidget(exit);
  l->addWidget(options);
  connect(exit, &QPushButton::clicked, this, &QWidget::hide);
  resize(560, 420);
}

}  // namespace app
