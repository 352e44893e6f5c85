// The main window under the offscreen platform: start-up, the Assemble
// command with its abort, the save questions and Save All.
#include "tests/app/MainWindowFixture.h"

#include <QGuiApplication>
#include <QScreen>

#include "assembler/Assembler.h"
#include "emulator/K4180_Emulator.h"

// The font library keeps its caches to the end of the process; so does the
// message bus library that Qt's X platform opens.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace {

using app::TForm1;
using k41test::MainWindowTest;
using k41test::Q;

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
  asmb::Asm().Pass = 0;
  int clicks = 0;
  bool closedDuringRun = false;
  QString captionAfterAbort;
  // Clicks arrive through the run's own message pumps.
  std::function<void()> poke = [&] {
    if (f.AssemblyRunning() && asmb::Asm().Pass >= 1 && clicks == 0) {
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

TEST_F(MainWindowTest, ShowSourceLinePutsTheCaretOnAnExistingLineOnly) {
  dir.Write("inc.asm", " nop\n nop\n nop\n");
  const std::string main = dir.Write("main.asm", " INCLUDE \"inc.asm\"\n");
  TForm1& f = Start({Q(main)});
  f.btnAssemble->click();
  ASSERT_EQ(f.pcOrvo->count(), 2);
  f.ShowSourceLine(1, 3);
  EXPECT_EQ(f.ShownSlot(), 1);
  EXPECT_EQ(f.SlotMemo(1)->textCursor().blockNumber(), 2);
  EXPECT_EQ(f.SlotMemo(1)->textCursor().positionInBlock(), 0);
  f.pcOrvo->setCurrentIndex(0);
  f.ShowSourceLine(1, 5);
  EXPECT_EQ(f.ShownSlot(), 0);
  EXPECT_EQ(f.SlotMemo(1)->textCursor().blockNumber(), 2);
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

// An exception that escapes a handler never ends the program and never goes
// unsaid: the debug log and one box name it (serial errors get no box), and
// the next handler runs.
TEST_F(MainWindowTest, HandlersNeverLetAnExceptionOut) {
  TForm1& f = Start();
  bool after = false;
  f.Guard([] { throw std::runtime_error("Cannot write /x/y.asm: No space left on device"); });
  f.Guard([] { throw 42; });
  f.Guard([] { throw std::bad_alloc(); });
  asmb::Asm().bReportPass = false;
  f.Guard([] { throw k41::EVaCommError("port gone"); });
  f.Guard([&] { after = true; });
  EXPECT_TRUE(after);
  EXPECT_EQ(Boxes, (QStringList{"Cannot write /x/y.asm: No space left on device", "An unknown error occurred",
                                "Out of memory"}));
  EXPECT_EQ(LogLines(), (QStringList{"Cannot write /x/y.asm: No space left on device", "An unknown error occurred",
                                     "Out of memory", "port gone"}));
  // A failure inside the box's own event loop is not shown over it.
  Boxes.clear();
  TForm1::MessageBoxHook = [&](app::TBoxKind, const QString& text, QMessageBox::StandardButtons) {
    Boxes.push_back(text);
    f.Guard([] { throw std::runtime_error("inner"); });
    return QMessageBox::Ok;
  };
  f.Guard([] { throw std::runtime_error("outer"); });
  EXPECT_EQ(Boxes, QStringList{"outer"});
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

// A stored clock count over the bound of one tick shows as that bound.
// One that is no number shows as the default.
TEST_F(MainWindowTest, AStoredClockCountOverTheBoundShowsTheBound) {
  const std::pair<const char16_t*, QString> cases[] = {{u"2147483648", "50000000"}, {u"2,000,000", "1000000"}};
  for (const auto& [stored, shown] : cases) {
    k41::RegWriteString(app::kRegBase, app::kRegVersion, u"CPU_Speed", stored, app::kRegUser);
    k41::RegFlush();
    EXPECT_EQ(Start().EmulatorPage->jceCPU_Speed->text(), shown);
    form.reset();
  }
}

// One start of the program as a new process makes it: on a machine of its
// own, which knows no register names yet. The window goes first.
struct FreshStart {
  std::unique_ptr<TForm1>& form;
  std::unique_ptr<emu::TK4180Machine> machine = std::make_unique<emu::TK4180Machine>();
  explicit FreshStart(std::unique_ptr<TForm1>& f) : form(f) { emu::SetCurrentMachine(machine.get()); }
  ~FreshStart() {
    form.reset();
    emu::SetCurrentMachine(nullptr);
  }
};

// A stored place that no screen shows (a screen that has gone, a damaged
// value) opens the window at the top left of the primary screen; one whose
// top edge a screen shows is kept.
TEST_F(MainWindowTest, AStoredPlaceNoScreenShowsOpensAtTheTopLeft) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    int64_t left, top;
    QPoint expected;
  } cases[] = {
      {screen.left() + 20, screen.top() + 30, screen.topLeft() + QPoint(20, 30)},
      {screen.left() - 300, screen.top() + 5, screen.topLeft() + QPoint(-300, 5)},
      {screen.right() + 2000, screen.top() + 10, screen.topLeft()},
      {screen.left() + 10, screen.bottom() + 500, screen.topLeft()},
      {-99999999999, screen.top(), screen.topLeft()},
  };
  for (const auto& c : cases) {
    k41::RegWriteInt64(app::kRegBase, app::kRegVersion, u"FormLeft", c.left, app::kRegUser);
    k41::RegWriteInt64(app::kRegBase, app::kRegVersion, u"FormTop", c.top, app::kRegUser);
    k41::RegWriteInt64(app::kRegBase, app::kRegVersion, u"FormWidth", 600, app::kRegUser);
    k41::RegFlush();
    EXPECT_EQ(Start().pos(), c.expected) << c.left << "," << c.top;
    form.reset();
  }
}

// Before the first assembly every name is empty: a Restart then keeps each
// row on its register rather than moving all of them to the last one.
TEST_F(MainWindowTest, RestartBeforeTheFirstAssemblyKeepsTheRows) {
  FreshStart run(form);
  TForm1& f = Start();
  f.EmulatorPage->cbRegName[3]->setCurrentIndex(5);
  f.EmulatorPage->btnRestartClick();
  EXPECT_EQ(f.EmulatorPage->cbRegName[0]->currentIndex(), 0);
  EXPECT_EQ(f.EmulatorPage->cbRegName[3]->currentIndex(), 5);
}

// Rows chosen by the names of the last assembly's registers: a new start
// (a machine that knows none of those names) has not assembled yet, so the
// names are kept until its first assembly, and a close before that keeps
// them too.
TEST_F(MainWindowTest, RegisterRowsChosenByNameComeBackAfterTheNextAssembly) {
  const std::string src = dir.Write("regs.asm", "counter reg r7\n org 0\n inc counter\n");
  const QStringList args{Q(src)};
  const std::pair<int, QString> rows[] = {{0, "counter"}, {4, "..........r3"}};
  {
    FreshStart run(form);
    TForm1& f = Start(args);
    f.btnAssemble->click();
    for (const auto& [row, name] : rows)
      f.EmulatorPage->cbRegName[size_t(row)]->setCurrentIndex(f.EmulatorPage->cbRegName[size_t(row)]->findText(name));
    f.close();
  }
  for (int start = 0; start < 2; ++start) {
    FreshStart run(form);
    k41::InitRegistryStore();
    TForm1& g = Start(args);
    if (start == 1) {  // the first start closes before it assembles
      g.btnAssemble->click();
      for (const auto& [row, name] : rows) EXPECT_EQ(g.EmulatorPage->cbRegName[size_t(row)]->currentText(), name);
    }
    g.close();
  }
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

// An edit at the top of a source and a save: the rest of the file comes back
// byte for byte, its blank last lines (after a tidy too) and the definition's.
TEST_F(MainWindowTest, ASaveKeepsTheBlankLinesAtTheEndOfAFile) {
  TForm1& f = Start();
  for (const std::string& text : {std::string(" nop\r\n\r\n"), std::string(" nop\n\n\n"), std::string("\n"),
                                  std::string(" nop\n\n nop"), std::string(" nop\n"), std::string(" nop"),
                                  std::string(" nop\r nop\r\r")}) {
    SCOPED_TRACE(text);
    const std::string name = dir.Write("main.asm", text);
    Names = {Q(name)};
    f.Open1Click();
    QTextCursor c(f.SlotMemo(0)->document());
    c.insertText(";");
    f.SaveClick();
    EXPECT_EQ(k41test::TempDir::Read(name), ";" + text);
    EXPECT_FALSE(f.SlotMemo(0)->document()->isModified());
  }
  // The tidier's rewrite of the text keeps them too.
  const std::string tidy = dir.Write("tidy.asm", " nop\n\n");
  Names = {Q(tidy)};
  f.Open1Click();
  f.mnuTextTidyClick();
  f.SaveClick();
  EXPECT_EQ(k41test::TempDir::Read(tidy), std::string(24, ' ') + "nop\n\n");
  const std::string def = dir.Write("main.def", "a0\r\n\r\n");
  Names = {Q(def)};
  f.pcMainApp->setCurrentWidget(f.tsMirel);
  f.Open1Click();
  QTextCursor(f.mDefn->document()).insertText("b");
  f.SaveClick();
  EXPECT_EQ(k41test::TempDir::Read(def), "ba0\r\n\r\n");
}

// A character typed into a source read in the code page is saved, not
// replaced by "?": the file goes to UTF-8, stays so, and the log says so.
TEST_F(MainWindowTest, ACharacterTheCodePageLacksIsSavedAsTyped) {
  const std::string name = dir.Write("main.asm", "; caf\xE9\r\n nop\r\n");
  TForm1& f = Start({Q(name)});
  QTextCursor c(f.SlotMemo(0)->document());
  c.insertText(QString::fromUtf16(u"\u03A9"));
  f.SaveClick();
  EXPECT_EQ(k41test::TempDir::Read(name), "\xCE\xA9; caf\xC3\xA9\r\n nop\r\n");
  EXPECT_TRUE(LogLines().join('\n').contains("UTF-8")) << LogLines().join('\n').toStdString();
  c.deletePreviousChar();  // and it stays UTF-8
  f.SaveClick();
  EXPECT_EQ(k41test::TempDir::Read(name), "; caf\xC3\xA9\r\n nop\r\n");
}

}  // namespace
