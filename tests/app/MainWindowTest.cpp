// The main window under the offscreen platform: start-up, the Assemble
// command with its abort, the save questions and Save All.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <filesystem>

#include "app/qt/Dialogs.h"
#include "app/qt/Unit1.h"
#include "assembler/MioAsm.h"
#include "lib/TempDir.h"
#include "platform/CodePage.h"
#include "platform/KyvRegistryStore.h"
#include "platform/qt/VaComm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

// The font library keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// Readable failures for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{';
  for (const QString& s : l) *os << " \"" << s.toStdString() << '"';
  *os << " }";
}

namespace {

using app::TForm1;

QApplication& App() {
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *a;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    setenv("K41_SETTINGS_FILE", (dir / "registry.ini").c_str(), 1);
    k41::InitRegistryStore();
    TForm1::MessageBoxHook = [this](app::TBoxKind, const QString& text, QMessageBox::StandardButtons) {
      Boxes.push_back(text);
      if (Answers.empty()) return QMessageBox::No;
      const QMessageBox::StandardButton a = Answers.front();
      Answers.pop_front();
      return a;
    };
    TForm1::FileDialogHook = [this](app::TFileDialogKind kind, const QString& initial) {
      Dialogs.push_back({kind, initial});
      if (Names.empty()) return QString();
      const QString n = Names.front();
      Names.pop_front();
      return n;
    };
  }
  void TearDown() override {
    form.reset();
    TForm1::MessageBoxHook = nullptr;
    TForm1::FileDialogHook = nullptr;
    k41::InitRegistryStore();
    unsetenv("K41_SETTINGS_FILE");
  }
  TForm1& Start(const QStringList& args = {}) {
    form = std::make_unique<TForm1>(args);
    form->HistoryFiles.IniFile = k41::FromUtf8(dir / "orvo.ini");
    form->show();
    return *form;
  }
  QStringList LogLines() const { return form->mDebugMemo->toPlainText().split('\n', Qt::SkipEmptyParts); }
  // As if typed: the memo is modified.
  void SetMain(const QString& text) {
    form->SlotMemo(0)->setPlainText(text);
    form->SlotMemo(0)->document()->setModified(true);
  }

  k41test::TempDir dir;
  std::unique_ptr<TForm1> form;
  std::deque<QMessageBox::StandardButton> Answers;
  QStringList Boxes;
  std::deque<QString> Names;
  std::vector<std::pair<app::TFileDialogKind, QString>> Dialogs;
};

TEST_F(MainWindowTest, StartUpMakesThePagesAndTheNewSource) {
  TForm1& f = Start();
  const QStringList expected = {"Orvo (assembler)", "Options", "VanTrel", "Orvo Code", "Orvo Symbols",
                                "Mirel (disassembler)", "MirelCode", "Config", "tsEditorSettings", "Scan Results",
                                "Emulator"};
  QStringList captions, shown;
  for (int i = 0; i < f.pcMainApp->count(); ++i) {
    captions << f.pcMainApp->tabText(i);
    if (f.pcMainApp->isTabVisible(i)) shown << f.pcMainApp->tabText(i);
  }
  EXPECT_EQ(captions, expected);
  EXPECT_EQ(shown, (QStringList{"Orvo (assembler)", "VanTrel", "Orvo Code", "Orvo Symbols", "Config",
                                "Scan Results", "Emulator"}));
  EXPECT_EQ(f.pcMainApp->currentWidget(), f.tsSource);
  ASSERT_EQ(f.pcOrvo->count(), 1);
  EXPECT_EQ(f.pcOrvo->tabText(0), "NEWFILE.ASM");
  EXPECT_EQ(app::SourceSlots[0].ShortName, u"NEWFILE.ASM");
  EXPECT_TRUE(f.SlotMemo(0)->toPlainText().isEmpty());
  EXPECT_EQ(f.btnAssemble->text(), "Assemble");
  EXPECT_FALSE(f.cbEnableMirel->isChecked());
  EXPECT_TRUE(f.gbDebugging->isHidden());
  EXPECT_EQ(f.jceBackupCount->value(), 9);
  // "Enable Mirel" shows the disassembler's pages.
  f.cbEnableMirel->setChecked(true);
  EXPECT_TRUE(f.pcMainApp->isTabVisible(f.pcMainApp->indexOf(f.tsMirel)));
}

TEST_F(MainWindowTest, AssembleWritesTheLogAndTheCodePage) {
  TForm1& f = Start();
  // An empty main source assembles nothing.
  f.StatusPanels[1]->setText("before");
  f.btnAssemble->click();
  EXPECT_EQ(f.StatusPanels[1]->text(), "before");
  EXPECT_TRUE(LogLines().isEmpty());

  SetMain("start:  ld r1,r2\n        orvoprint \"hello\"\n");
  f.btnAssemble->click();
  EXPECT_TRUE(f.bAssemblyOK);
  EXPECT_EQ(LogLines(), (QStringList{"hello", "nErrors = 0 nRedef = 0 nUndef = 0"}));
  EXPECT_EQ(f.L_Errors->text(), "0");
  EXPECT_FALSE(f.OrvoHexMemo->toPlainText().isEmpty());
  EXPECT_EQ(f.btnAssemble->text(), "Assemble");

  SetMain("start:  ld r1,r2\n        bogus r1\n");
  f.btnAssemble->click();
  EXPECT_FALSE(f.bAssemblyOK);
  EXPECT_EQ(LogLines().value(0), "\"NEWFILE.ASM\"           :     2  : Syntax Error");
  EXPECT_EQ(f.L_Errors->text(), "1");
}

TEST_F(MainWindowTest, AssembleThenEmulateGoesToTheEmulatorOnlyAfterSuccess) {
  TForm1& f = Start();
  SetMain("start:  ld r1,r2\n        bogus r1\n");
  f.btnAssembleThenEmulate->click();
  EXPECT_TRUE(f.VanTrelPage->cbEmulateSerialPort->isChecked());
  EXPECT_EQ(f.pcMainApp->currentWidget(), f.tsSource);
  EXPECT_FALSE(f.EmulatorPage->EmulateStartTimer->isActive());
  SetMain(" nop\n");
  f.btnAssembleThenEmulate->click();
  EXPECT_EQ(f.pcMainApp->currentWidget(), f.tsEmulator);
  EXPECT_TRUE(f.EmulatorPage->EmulateStartTimer->isActive());
}

TEST_F(MainWindowTest, AbortDuringARunAndACloseThatWaitsForIt) {
  TForm1& f = Start();
  SetMain("n = 0\n        LOOP 400000\nn = n + 1\n        LEND\n");
  f.SlotMemo(0)->document()->setModified(false);
  asmb::Pass = 0;
  int clicks = 0;
  bool closedDuringRun = false;
  QString captionAfterAbort;
  // Clicks arrive through the run's own message pumps.
  std::function<void()> poke = [&] {
    if (f.AssemblyRunning() && asmb::Pass >= 1 && clicks == 0) {
      ++clicks;
      f.close();  // deferred
      closedDuringRun = !f.isVisible();
      f.btnAssembleThenEmulate->click();  // aborts too, and must start nothing
      captionAfterAbort = f.btnAssemble->text();
      return;
    }
    if (clicks == 0) QTimer::singleShot(0, poke);
  };
  QTimer::singleShot(0, poke);
  f.btnAssemble->click();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(closedDuringRun);
  EXPECT_EQ(captionAfterAbort, "Assemble");
  EXPECT_EQ(LogLines(), QStringList{"ABORTED!"});
  EXPECT_EQ(f.pcMainApp->currentWidget(), f.tsSource);
  EXPECT_FALSE(f.EmulatorPage->EmulateStartTimer->isActive());
  EXPECT_TRUE(f.isVisible());
  QCoreApplication::processEvents();  // the deferred close
  EXPECT_FALSE(f.isVisible());
}

TEST_F(MainWindowTest, ClosingAsksAboutModifiedSourcesAndAlwaysWritesTheSettings) {
  TForm1& f = Start();
  SetMain(" nop\n");
  Answers = {QMessageBox::Cancel};
  f.close();
  EXPECT_TRUE(f.isVisible());
  // The first start names the main source "NEWFILE.ASM", a name without a file.
  EXPECT_EQ(Boxes, QStringList{"(Orvo) Save changes to NEWFILE.ASM ?"});
  EXPECT_TRUE(std::filesystem::exists(dir / "registry.ini"));

  // Yes on a source that has no file yet: the Save dialog names it.
  const std::string saved = dir / "new.asm";
  Answers = {QMessageBox::Yes};
  Names = {Q(saved)};
  f.close();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(k41test::TempDir::Read(saved), " nop\n");
  EXPECT_EQ(f.windowTitle(), "Orvo-ish [" + Q(saved) + "]");
  // The name the source had went into the recent files before the dialog.
  EXPECT_NE(k41test::TempDir::Read(dir / "orvo.ini").find("NEWFILE.ASM"), std::string::npos);

  // The next start opens the saved file as the main source.
  form.reset();
  k41::InitRegistryStore();
  TForm1& g = Start();
  EXPECT_EQ(g.SlotMemo(0)->toPlainText(), " nop");
  EXPECT_EQ(g.windowTitle(), "OrvoK4180 [" + Q(saved) + "]");
}

TEST_F(MainWindowTest, SaveAllMakesBackupsOnlyWhenSomethingChanged) {
  const std::string main = dir.Write("main.asm", " nop\r\n");
  TForm1& f = Start({Q(main)});
  EXPECT_EQ(f.pcOrvo->tabText(0), "main.asm");
  f.jceBackupCount->setValue(2);
  f.SaveAllClick();  // nothing modified: no backup, but the definition's dialog
  EXPECT_FALSE(std::filesystem::exists(dir / "OrvoBak"));
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0].first, app::TFileDialogKind::SaveMirel);

  SetMain(" nop\n nop\n");
  f.SaveAllClick();
  EXPECT_EQ(k41test::TempDir::Read(dir / "OrvoBak/b1_main.asm"), " nop\r\n");
  EXPECT_EQ(k41test::TempDir::Read(main), " nop\r\n nop\r\n");  // its own line ending
  EXPECT_FALSE(f.SlotMemo(0)->document()->isModified());
}

TEST_F(MainWindowTest, IncludeOpensASlotAndTidyReindents) {
  dir.Write("inc.asm", " nop\n");
  const std::string main = dir.Write("main.asm", " INCLUDE \"inc.asm\"\nlab nop ; c\n");
  TForm1& f = Start({Q(main)});
  f.btnAssemble->click();
  ASSERT_EQ(f.pcOrvo->count(), 2);
  EXPECT_EQ(f.pcOrvo->tabText(1), "inc.asm");
  EXPECT_EQ(f.SlotMemo(1)->toPlainText(), " nop");
  f.mnuTextTidyClick();
  EXPECT_EQ(f.SlotMemo(0)->toPlainText().split('\n').value(1),
            QString("lab").leftJustified(24, ' ') + QString("nop ").leftJustified(32, ' ') + "; c");
  // A new main source closes the included one.
  Answers = {QMessageBox::No};
  f.New1Click();
  EXPECT_EQ(f.pcOrvo->count(), 1);
  EXPECT_EQ(f.windowTitle(), "OrvoK4180 [NEWFILE.ASM]");
}

TEST_F(MainWindowTest, OptionDirectivesMakeWidgetsWhoseValuesTheNextRunTakes) {
  TForm1& f = Start();
  SetMain("flag OPTIONBOOL 10, 40, \"Fast & loose\", 1\n"
          "speed OPTIONINT 10, 70, \"Speed\", 5\n"
          "mode OPTIONLIST 10, 100, \"Mode\", \"a\", \"b\"\n"
          " orvoprint \"flag=\", flag, \" speed=\", speed, \" mode=\", mode\n");
  f.btnAssemble->click();
  EXPECT_EQ(LogLines().value(0), "flag=1  speed=5  mode=0 ");
  EXPECT_TRUE(f.pcMainApp->isTabVisible(f.pcMainApp->indexOf(f.tsOptions)));
  auto* box = f.tsOptions->findChild<QCheckBox*>();
  auto* num = f.tsOptions->findChild<QDoubleSpinBox*>();
  auto* list = f.tsOptions->findChild<QComboBox*>();
  ASSERT_TRUE(box && num && list);
  EXPECT_EQ(box->text(), "Fast && loose");  // shown as written, no mnemonic
  box->setChecked(false);
  num->setValue(7);
  list->setCurrentIndex(1);
  f.btnAssemble->click();
  EXPECT_EQ(LogLines().value(0), "flag=0  speed=7  mode=1 ");
  // FlushOptions drops the widgets and hides the page.
  f.btnFlushOptions->click();
  EXPECT_EQ(f.tsOptions->findChild<QCheckBox*>(), nullptr);
  EXPECT_FALSE(f.pcMainApp->isTabVisible(f.pcMainApp->indexOf(f.tsOptions)));
}

TEST_F(MainWindowTest, HandlersNeverLetAnExceptionOut) {
  TForm1& f = Start();
  bool after = false;
  f.Guard([] { throw std::runtime_error("dropped"); });
  f.Guard([] { throw 42; });
  // Serial errors reach the debug log while the assembler reports.
  asmb::bReportPass = true;
  f.Guard([] { throw k41::EVaCommError("port gone"); });
  asmb::bReportPass = false;
  f.Guard([] { throw k41::EVaCommError("not logged"); });
  f.Guard([&] { after = true; });
  EXPECT_TRUE(after);
  EXPECT_EQ(LogLines(), QStringList{"port gone"});
}

TEST_F(MainWindowTest, SmallCommandsAndDialogs) {
  TForm1& f = Start();
  f.resize(1180, 1000);
  QCoreApplication::processEvents();
  f.mnuShrinkClick();
  EXPECT_EQ(f.pcOrvo->height(), 750);
  EXPECT_EQ(f.btnFlushOptions->x(), f.gbAssemble->width() - 100);

  f.About1Click();
  EXPECT_TRUE(f.AboutForm->isVisible());
  f.AboutForm->btnHistoryClick();
  EXPECT_FALSE(f.AboutForm->isVisible());
  EXPECT_TRUE(f.HistoryForm->isVisible());

  app::TFindDlg& d = *f.FindDlg;
  for (const char* t : {"abc", "xyz", "abc", ""}) {
    d.cbFindStr->setEditText(t);
    d.Accepted();
  }
  QStringList items;
  for (int i = 0; i < d.cbFindStr->count(); ++i) items << d.cbFindStr->itemText(i);
  EXPECT_EQ(items, (QStringList{"xyz", "abc"}));
  EXPECT_TRUE(d.rbFromCursor->isChecked() && d.rbOpenFiles->isChecked());

  // The caret of the shown memo, or of the main source's on other pages.
  EXPECT_TRUE(f.StatusPanels[0]->text().isEmpty() || f.StatusPanels[0]->text() == "1:1");
  f.pcMainApp->setCurrentWidget(f.tsSource);
  f.SlotMemo(0)->setPlainText("ab\ncdef");
  QTextCursor c = f.SlotMemo(0)->textCursor();
  c.setPosition(5);  // line 2, after "cd"
  f.SlotMemo(0)->setTextCursor(c);
  f.pcMainApp->setCurrentWidget(f.tsVanTrel);
  f.IdleHandler();
  EXPECT_EQ(f.StatusPanels[0]->text(), "2:3");

  // Save on a page without a file of its own says so.
  f.pcMainApp->setCurrentWidget(f.tsConfiguration);
  f.SaveClick();
  EXPECT_EQ(Boxes, QStringList{"The monkey didn't teach me how to save this, sorry... Looks like configurations - "
                               "I'll save them when you leave."});
}

TEST_F(MainWindowTest, TheWindowsSettingsComeBackAtTheNextStart) {
  TForm1& f = Start();
  f.cbExecutingChecks->setChecked(true);
  f.cbAutoSave->setChecked(true);
  f.jceBackupCount->setValue(4);
  f.jceVanTrelPort->setValue(12);
  f.resize(1000, 700);
  f.VanTrelPage->kyvVanTrel.WriteString(0, 3, u"> r 100", {});
  f.VanTrelPage->kyvVanTrel.GotoXY(5, 3);
  for (QRadioButton* b : f.VanTrelPage->BaudButtons)
    if (b->property("Tag").toInt() == 1000000) b->click();
  ASSERT_GT(f.EmulatorPage->cbRegName[2]->count(), 5);
  f.EmulatorPage->cbRegName[2]->setCurrentIndex(5);
  const QString regName = f.EmulatorPage->cbRegName[2]->currentText();
  f.EmulatorPage->jceCPU_Speed->setText("5000");
  f.close();
  EXPECT_TRUE(Boxes.isEmpty());  // nothing modified: no question
  form.reset();
  k41::InitRegistryStore();
  TForm1& g = Start({"NEWFILE.ASM"});  // that name loads nothing
  EXPECT_TRUE(g.cbExecutingChecks->isChecked());
  EXPECT_FALSE(g.cbEnableMirel->isChecked());
  EXPECT_TRUE(g.cbAutoSave->isChecked());
  EXPECT_EQ(g.jceBackupCount->value(), 4);
  EXPECT_EQ(g.jceVanTrelPort->value(), 12);
  EXPECT_EQ(g.width(), 1000);
  EXPECT_EQ(g.pcOrvo->tabText(0), "NEWFILE.ASM");
  EXPECT_EQ(g.VanTrelPage->kyvVanTrel.ReadScreenLine(3).substr(0, 7), u"> r 100");
  EXPECT_EQ(g.VanTrelPage->kyvVanTrel.CaretX(), 5);
  QString checked;
  for (QRadioButton* b : g.VanTrelPage->BaudButtons)
    if (b->isChecked()) checked = b->text();
  EXPECT_EQ(checked, "1,000,000");
  EXPECT_EQ(g.EmulatorPage->cbRegName[2]->currentText(), regName);
  EXPECT_EQ(g.EmulatorPage->jceCPU_Speed->text(), "5000");
}

TEST_F(MainWindowTest, OpenEntersTheRecentFilesAndAPickOpensAgain) {
  const std::string a = dir.Write("a.asm", " nop\n");
  const std::string b = dir.Write("b.asm", " halt\n");
  TForm1& f = Start();
  for (const std::string& p : {a, b}) {
    Names = {Q(p)};
    f.Open1Click();
  }
  EXPECT_EQ(f.SlotMemo(0)->toPlainText(), " halt");
  EXPECT_EQ(f.windowTitle(), "OrvoK4180 [" + Q(b) + "]");
  QStringList items;
  for (QAction* act : f.mnuReopen->actions()) items << act->text();
  EXPECT_EQ(items, (QStringList{"&1 " + Q(b), "&2 " + Q(a)}));
  // A pick answered Cancel at the save question changes nothing.
  SetMain(" edited\n");
  Answers = {QMessageBox::Cancel};
  f.mnuReopen->actions()[1]->trigger();
  EXPECT_EQ(f.SlotMemo(0)->toPlainText(), " edited\n");
  Answers = {QMessageBox::No};
  f.mnuReopen->actions()[1]->trigger();
  EXPECT_EQ(f.SlotMemo(0)->toPlainText(), " nop");
}

// ---- the Edit menu, the memo find, the debug log's jump, fonts, tool events ----------

TEST_F(MainWindowTest, EditMenuActsOnTheShownTextAndOnSlotZeroElsewhere) {
  TForm1& f = Start();
  SetMain("hello world");
  QTextCursor c = f.SlotMemo(0)->textCursor();
  c.setPosition(0);
  c.setPosition(5, QTextCursor::KeepAnchor);
  f.SlotMemo(0)->setTextCursor(c);
  // The link page has no text of its own: slot 0's memo it is.
  f.pcMainApp->setCurrentWidget(f.tsVanTrel);
  EXPECT_EQ(f.ActiveMemo(), f.SlotMemo(0));
  f.Copy1Click();
  EXPECT_EQ(QApplication::clipboard()->text(), "hello");
  f.Cut1Click();
  EXPECT_EQ(f.SlotMemo(0)->toPlainText(), " world");
  QApplication::clipboard()->setText("XY");
  f.Paste1Click();
  EXPECT_EQ(f.SlotMemo(0)->toPlainText(), "XY world");

  const std::pair<QWidget*, QPlainTextEdit*> pages[] = {{f.tsOrvoCode, f.OrvoHexMemo},
                                                        {f.tsOrvoSyms, f.mSymbols},
                                                        {f.tsMirel, f.mDefn},
                                                        {f.tsMirelCode, f.MirelPage->MirelHexMemo},
                                                        {f.tsConfiguration, f.SlotMemo(0)}};
  for (const auto& [page, memo] : pages) {
    f.pcMainApp->setCurrentWidget(page);
    EXPECT_EQ(f.ActiveMemo(), memo) << f.pcMainApp->tabText(f.pcMainApp->indexOf(page)).toStdString();
  }
  // Two sources of one file name: the shown tab's own memo, not the first
  // one of that name.
  const std::string a = dir.Write("one/x.asm", "first\n");
  const std::string b = dir.Write("two/x.asm", "second\n");
  f.AddSourceSlot(k41::FromUtf8(a));
  f.AddSourceSlot(k41::FromUtf8(b));
  f.pcMainApp->setCurrentWidget(f.tsSource);
  f.pcOrvo->setCurrentIndex(2);
  ASSERT_EQ(f.pcOrvo->tabText(1), f.pcOrvo->tabText(2));
  EXPECT_EQ(f.ActiveMemo(), f.SlotMemo(2));
  f.ActiveMemo()->selectAll();
  f.Cut1Click();
  EXPECT_EQ(f.SlotMemo(1)->toPlainText(), "first");
  EXPECT_TRUE(f.SlotMemo(2)->toPlainText().isEmpty());
}

TEST_F(MainWindowTest, MemoFindSelectsEachMatchThenSaysThereAreNoMore) {
  TForm1& f = Start();
  SetMain("ab cd\nab");
  f.Find1Click();
  ASSERT_TRUE(f.Find->isVisible());
  EXPECT_FALSE(f.Find->cbMatchCase->isEnabled());
  EXPECT_FALSE(f.Find->cbWholeWord->isEnabled());
  EXPECT_FALSE(f.Find->rbUp->isEnabled());
  EXPECT_TRUE(f.Find->rbDown->isChecked());
  f.Find->eFindText->setText("ab");
  auto selection = [&] {
    const QTextCursor c = f.SlotMemo(0)->textCursor();
    return std::pair<int, int>{c.selectionStart(), c.selectionEnd()};
  };
  f.Find->btnFindNext->click();
  EXPECT_EQ(selection(), (std::pair<int, int>{0, 2}));
  f.Find->btnFindNext->click();
  EXPECT_EQ(selection(), (std::pair<int, int>{6, 8}));
  EXPECT_TRUE(Boxes.isEmpty());
  f.Find->btnFindNext->click();
  EXPECT_EQ(Boxes, QStringList{"There are no further occurences of \"ab\" in Memo1."});
  f.Find->btnFindNext->click();  // from the top again
  EXPECT_EQ(selection(), (std::pair<int, int>{0, 2}));
  f.Find->eFindText->setText("AB");
  f.Find->btnFindNext->click();
  f.Find->btnFindNext->click();
  EXPECT_EQ(Boxes.value(1), "There are no further occurences of \"AB\" in Memo1.");
  EXPECT_EQ(Boxes.value(2), "Could not find \"AB\" in Memo1.");
}

TEST_F(MainWindowTest, AClickOnADiagnosticShowsItsLineInTheIncludedSource) {
  dir.Write("inc.asm", " nop\n nop\n bogus r1\n nop\n");
  const std::string main = dir.Write("main.asm", " INCLUDE \"inc.asm\"\n nop\n");
  TForm1& f = Start({Q(main)});
  f.btnAssemble->click();
  ASSERT_EQ(f.pcOrvo->count(), 2);
  const int row = int(LogLines().indexOf(QRegularExpression("^\"inc.asm\" .*Syntax Error$")));
  ASSERT_GE(row, 0) << LogLines().join('|').toStdString();
  f.pcOrvo->setCurrentIndex(0);
  QCoreApplication::processEvents();
  // A real click on the file name, as the memo receives it.
  QTextCursor at(f.mDebugMemo->document()->findBlockByNumber(row));
  at.setPosition(at.position() + 3);
  const QPointF p = f.mDebugMemo->cursorRect(at).center() + QPointF(1, 0);
  QWidget* vp = f.mDebugMemo->viewport();
  QMouseEvent press(QEvent::MouseButtonPress, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(vp, &press);
  QApplication::sendEvent(vp, &release);
  EXPECT_EQ(f.ShownSlot(), 1);
  EXPECT_EQ(f.SlotMemo(1)->textCursor().blockNumber(), 2);
  EXPECT_EQ(f.SlotMemo(1)->textCursor().positionInBlock(), 0);
  EXPECT_EQ(f.StatusPanels[2]->text(), "3");

  // On the message text nothing happens; just behind the colon before it, it jumps.
  const QString text = f.mDebugMemo->document()->findBlockByNumber(row).text();
  const int colon = int(text.lastIndexOf(" : ")) + 1;
  auto clickAt = [&](int column) {
    f.pcOrvo->setCurrentIndex(0);
    f.StatusPanels[2]->clear();
    QTextCursor c(f.mDebugMemo->document()->findBlockByNumber(row));
    c.setPosition(c.position() + column);
    f.mDebugMemo->setTextCursor(c);
    f.DebugMemoClick();
    return f.ShownSlot();
  };
  EXPECT_EQ(clickAt(colon + 2), 0);
  EXPECT_TRUE(f.StatusPanels[2]->text().isEmpty());
  EXPECT_EQ(clickAt(colon + 1), 1);
  // A line past the end of the source shows nothing.
  f.mDebugMemo->appendPlainText("\"inc.asm\"                 :    99  : Syntax Error");
  f.pcOrvo->setCurrentIndex(0);
  f.mDebugMemo->setTextCursor(QTextCursor(f.mDebugMemo->document()->lastBlock()));
  f.DebugMemoClick();
  EXPECT_EQ(f.ShownSlot(), 0);
  EXPECT_EQ(f.StatusPanels[2]->text(), "99");
}

TEST_F(MainWindowTest, SetEditorFontReachesEverySourceAndTheTextPages) {
  dir.Write("inc.asm", " nop\n");
  const std::string main = dir.Write("main.asm", " INCLUDE \"inc.asm\"\n");
  TForm1& f = Start({Q(main)});
  f.btnAssemble->click();
  ASSERT_NE(f.SlotMemo(1), nullptr);
  f.SetEditorFont(u"Courier New", 13);
  QFont offered;
  int asked = 0;
  TForm1::FontDialogHook = [&](QFont& font) {
    offered = font;
    font = QFont("DejaVu Sans Mono", 15);
    return ++asked == 1;
  };
  f.btnSetFontClick();
  EXPECT_EQ(offered.family(), "Courier New");
  EXPECT_EQ(offered.pointSize(), 13);
  for (QPlainTextEdit* m : {f.SlotMemo(0), f.SlotMemo(1), f.OrvoHexMemo, f.mSymbols, f.mDefn,
                            f.MirelPage->MirelHexMemo, f.MirelPage->mOutput, f.mDebugMemo}) {
    EXPECT_EQ(m->font().family(), "DejaVu Sans Mono") << m->objectName().toStdString();
    EXPECT_EQ(m->font().pointSize(), 15) << m->objectName().toStdString();
  }
  f.SlotMemo(0)->setFont(QFont("Courier New", 11));
  f.btnSetFontClick();  // cancelled
  EXPECT_EQ(f.SlotMemo(0)->font().pointSize(), 11);
  EXPECT_EQ(f.mDebugMemo->font().pointSize(), 15);
  TForm1::FontDialogHook = nullptr;
}

TEST_F(MainWindowTest, ToolEventsSetTheInsertModeAndAssemble) {
  TForm1& f = Start();
  EXPECT_TRUE(f.bInsertMode);
  struct Step {
    int event;
    bool insert;
    const char* panel;
  };
  for (const Step& s : {Step{46, false, "over"}, Step{46, true, "ins"}, Step{46, false, "over"},
                        Step{47, true, "ins"}, Step{47, true, "ins"}, Step{8, true, "ins"}}) {
    f.EditorToolEvent(nullptr, s.event);
    EXPECT_EQ(f.bInsertMode, s.insert) << s.event;
    EXPECT_EQ(f.StatusPanels[1]->text(), s.panel) << s.event;
  }
  SetMain(" nop\n");
  for (int e : {7, 9, 37, 45, 50, 0}) f.EditorToolEvent(nullptr, e);
  EXPECT_TRUE(LogLines().isEmpty());
  f.EditorToolEvent(nullptr, 36);
  EXPECT_TRUE(f.bAssemblyOK);
  EXPECT_FALSE(LogLines().isEmpty());
}

}  // namespace
