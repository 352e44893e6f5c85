// The secondary windows made at start: the find dialog, About, the version
// history and the disassembler's syntax help. Closing one only hides it.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace app {

// Places a window so that the centre of its frame is the centre of area. A
// window whose frame is not known yet (never shown) is given the frame of
// `framed`, a window of ours that is up.
void CentreWindow(QWidget* w, const QRect& area, const QWidget* framed);
// The same for a window about to be shown, and again by its real frame at the
// first move the window manager reports once it is up (within a few seconds).
void CentreWhenFramed(QWidget* w, const std::function<QRect()>& area, const QWidget* framed);
// Shows a secondary window over the middle of `over` the first time, and
// brings it up where the user left it after that.
void ShowCentred(QWidget* w, const QWidget* over);

class TFindDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TFindDlg(QWidget* parent = nullptr);
  // Modal; true for OK. A new non-empty text goes to the top of the history.
  bool Execute();
  // What Execute does with the result, apart from showing the dialog.
  void Accepted();

  QComboBox* cbFindStr;
  QCheckBox *cbCaseSensitive, *cbWholeWords, *cbVisibleLines, *cbLineStart;
  QRadioButton *rbEntireScope, *rbFromCursor, *rbSelectedText;
  QRadioButton *rbProjectFiles, *rbOpenFiles, *rbCurrentFile;
};

// The memo mode's plain find dialog: a text, "Find Next" and "Cancel". It
// stays open beside the window; the search always runs down and matches case,
// so those choices are shown disabled.
class TMemoFindDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TMemoFindDialog(QWidget* parent = nullptr);
  // Shows it, not modally.
  void Execute();
  QString FindText() const;
  // Each press of "Find Next" sets the find-next option, then runs OnFind;
  // the handler may take the option off again.
  void FindNextClick();
  bool bFindNext = false;
  std::function<void()> OnFind;

  QLineEdit* eFindText;
  QPushButton *btnFindNext, *btnCancel;
  QCheckBox *cbMatchCase, *cbWholeWord;
  QRadioButton *rbUp, *rbDown;
};

class THistoryForm : public QWidget {
  Q_OBJECT
 public:
  explicit THistoryForm(QWidget* parent = nullptr);
  QPlainTextEdit* Memo;
};

class TAboutForm : public QWidget {
  Q_OBJECT
 public:
  TAboutForm(THistoryForm* history, QWidget* parent = nullptr);
  void btnCloseClick();
  void btnHistoryClick();
  // The history window comes up over the middle of this one (the main window).
  QWidget* CentreOver = nullptr;

 private:
  THistoryForm* FHistory;
};

class TMirelHelp : public QWidget {
  Q_OBJECT
 public:
  explicit TMirelHelp(QWidget* parent = nullptr);
  QPlainTextEdit* Memo;
};

}  // namespace app
