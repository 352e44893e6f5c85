// The main window as a second start meets it: where the window and the
// debug log come back, the main source named on the command line, the
// sources the settings name, captions, dialogs and fonts.
#include "tests/app/MainWindowFixture.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QThread>

#include <unistd.h>

#include "platform/KyvRegistry.h"

namespace {

using app::TForm1;
using k41test::MainWindowTest;
using k41test::Q;

class MainWindowStartTest : public MainWindowTest {
 protected:
  void TearDown() override {
    if (!FOldCwd.empty()) (void)chdir(FOldCwd.c_str());
    MainWindowTest::TearDown();
  }
  void ChangeDir(const std::string& to) {
    if (FOldCwd.empty()) FOldCwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(to.c_str()), 0);
  }
  // Closes the window (which writes the settings) and starts it again.
  TForm1& Restart(const QStringList& args = {}) {
    form->close();
    form.reset();
    k41::InitRegistryStore();
    TForm1& f = Start(args);
    WaitStill();
    return f;
  }
  static void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Under a window manager the window is placed and framed a moment after it
  // is asked: wait until its place and frame stay put.
  void WaitStill() {
    QRect frame, client;
    int still = 0;
    QElapsedTimer t;
    t.start();
    while (still < 5 && t.elapsed() < 4000) {
      Settle();
      // Framed (the frame is known) and unmoved for a few rounds.
      const bool framed = form->frameGeometry() != form->geometry();
      still = framed && form->frameGeometry() == frame && form->geometry() == client ? still + 1 : 0;
      frame = form->frameGeometry();
      client = form->geometry();
      if (still < 5) QThread::msleep(20);
    }
  }
  std::u16string StoredString(const char16_t* name) {
    return k41::RegReadString(app::kRegBase, app::kRegVersion, name, u"", app::kRegUser);
  }

 private:
  std::string FOldCwd;
};

TEST_F(MainWindowStartTest, TheWindowComesBackWhereItWasAtEveryStart) {
  TForm1& f = Start();
  Settle();
  WaitStill();
  f.move(130, 90);
  f.resize(1000, 700);
  WaitStill();
  const QPoint where = f.pos();
  const QRect client = f.geometry();
  for (int start = 0; start < 3; ++start) {
    TForm1& g = Restart();
    EXPECT_EQ(g.pos(), where) << "start " << start;
    EXPECT_EQ(g.geometry(), client) << "start " << start;
  }
}

TEST_F(MainWindowStartTest, TheDebugLogKeepsItsHeightAtEveryStart) {
  TForm1& f = Start();
  Settle();
  const int log = f.mDebugMemo->height();
  const int tabs = f.pcOrvo->height();
  ASSERT_GT(log, 40);
  for (int start = 0; start < 3; ++start) {
    TForm1& g = Restart();
    EXPECT_EQ(g.mDebugMemo->height(), log) << "start " << start;
    EXPECT_EQ(g.pcOrvo->height(), tabs) << "start " << start;
  }
  // A height the user gave the source tabs comes back too.
  form->Splitter1->setSizes({300, form->Splitter1->sizes().value(0) + form->Splitter1->sizes().value(1) - 300});
  Settle();
  TForm1& h = Restart();
  EXPECT_EQ(h.pcOrvo->height(), 300);
}

TEST_F(MainWindowStartTest, AnIncludeBesideTheMainSourceIsFoundFromARelativeCommandLineName) {
  dir.Write("src/inc.asm", "value   equ 7\n");
  const std::string main = dir.Write("src/main.asm", "        include \"inc.asm\"\n        orvoprint value\n");
  ChangeDir(dir / "src");
  TForm1& f = Start({"main.asm"});
  EXPECT_EQ(app::SourceSlots[0].FileName, k41::FromUtf8(main));
  EXPECT_EQ(f.windowTitle(), "OrvoK4180 [" + Q(main) + "]");
  f.btnAssemble->click();
  ASSERT_EQ(f.pcOrvo->count(), 2);
  EXPECT_EQ(f.SlotMemo(1)->toPlainText(), "value   equ 7");
  EXPECT_EQ(app::SourceSlots[1].FileName, k41::FromUtf8(dir / "src/inc.asm"));
  EXPECT_TRUE(f.bAssemblyOK);
  EXPECT_EQ(LogLines(), (QStringList{"7 ", "nErrors = 0 nRedef = 0 nUndef = 0"}));
  // The recent files and the settings keep the full name: the next start
  // finds it from anywhere.
  f.SaveAsClick();  // the dialog, cancelled, has entered the name the source had
  EXPECT_EQ(f.mnuReopen->actions().value(0)->text(), "&1 " + Q(main));
  ChangeDir(dir.Path());
  TForm1& g = Restart();
  EXPECT_EQ(StoredString(u"InitialFile"), k41::FromUtf8(main));
  EXPECT_EQ(g.SlotMemo(0)->toPlainText().split('\n').value(0), "        include \"inc.asm\"");
}

TEST_F(MainWindowStartTest, AnIncludeInAFolderIsNamedFromTheMainSourcesFolder) {
  dir.Write("src/lib/inc.asm", "        orvoprint 5\n");
  const std::string main = dir.Write("src/main.asm", "        include \"lib/inc.asm\"\n        nop\n");
  ChangeDir(dir.Path());  // not the main source's folder
  TForm1& f = Start({Q(main)});
  f.btnAssemble->click();
  ASSERT_EQ(f.pcOrvo->count(), 2);
  EXPECT_EQ(app::SourceSlots[1].FileName, k41::FromUtf8(dir / "src/lib/inc.asm"));
  EXPECT_EQ(f.SlotMemo(1)->toPlainText(), "        orvoprint 5");
  EXPECT_EQ(LogLines(), (QStringList{"5 ", "nErrors = 0 nRedef = 0 nUndef = 0"}));
}

TEST_F(MainWindowStartTest, AStoredNameThatNoLongerExistsSaysSo) {
  const std::string gone = dir / "gone.asm";
  k41::RegWriteString(app::kRegBase, app::kRegVersion, u"InitialFile", k41::FromUtf8(gone), app::kRegUser);
  TForm1& f = Start();
  EXPECT_EQ(f.pcOrvo->tabText(0), "NEWFILE.ASM");
  EXPECT_EQ(LogLines(), QStringList{"Cannot open " + Q(gone) + ": the file no longer exists"});

  // A recent file that has gone: a box, and the main source stays as it was.
  const std::string a = dir.Write("a.asm", " nop\n");
  Names = {Q(a)};
  f.Open1Click();
  f.HistoryFiles.UpdateList(k41::FromUtf8(gone));
  ASSERT_EQ(f.mnuReopen->actions().value(0)->text(), "&1 " + Q(gone));
  f.mnuReopen->actions()[0]->trigger();
  EXPECT_EQ(Boxes, QStringList{"Cannot open " + Q(gone) + ": the file no longer exists"});
  EXPECT_EQ(app::SourceSlots[0].FileName, k41::FromUtf8(a));
  EXPECT_EQ(f.SlotMemo(0)->toPlainText(), " nop");
}

TEST_F(MainWindowStartTest, TheFontDialogStartsFromAFontThatExists) {
  TForm1& f = Start();
  QFont offered;
  TForm1::FontDialogHook = [&](QFont& font) {
    offered = font;
    return false;
  };
  f.btnSetFontClick();
  TForm1::FontDialogHook = nullptr;
  EXPECT_TRUE(QFontDatabase::families().contains(offered.family())) << offered.family().toStdString();
  EXPECT_TRUE(QFontDatabase::isFixedPitch(offered.family()));
  EXPECT_EQ(offered.family(), QFontInfo(f.SlotMemo(0)->font()).family());
  EXPECT_EQ(offered.pointSize(), 10);
}

TEST_F(MainWindowStartTest, BoxesAndSecondaryWindowsAreCentred) {
  TForm1& f = Start();
  WaitStill();
  // The real box, answered once it is up.
  TForm1::MessageBoxHook = nullptr;
  // Under a window manager the frame is known a moment after the window is up.
  const auto offCentre = [&](QWidget* w, const QRect& area) {
    QElapsedTimer t;
    t.start();
    int off = 0;
    do {
      Settle();
      off = (w->frameGeometry().center() - area.center()).manhattanLength();
    } while (off > 2 && t.elapsed() < 4000);
    return off;
  };
  int boxOff = -1;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        boxOff = offCentre(box, f.screen()->geometry());
        box->done(QMessageBox::Ok);
      }
  });
  f.pcMainApp->setCurrentWidget(f.tsConfiguration);
  f.SaveClick();
  EXPECT_TRUE(boxOff >= 0 && boxOff <= 2) << boxOff;

  f.move(40, 30);
  WaitStill();
  f.About1Click();
  EXPECT_LE(offCentre(f.AboutForm, f.frameGeometry()), 2);
  f.AboutForm->btnHistoryClick();
  EXPECT_TRUE(f.HistoryForm->isVisible());
  EXPECT_LE(offCentre(f.HistoryForm, f.frameGeometry()), 2);
}

TEST_F(MainWindowTest, TheMemoFindsLabelIsAMnemonicOfItsField) {
  TForm1& f = Start();
  f.Find1Click();
  QLabel* label = nullptr;
  for (QLabel* l : f.Find->findChildren<QLabel*>())
    if (l->text() == "Fi&nd what:") label = l;
  ASSERT_NE(label, nullptr);
  // Without a buddy the ampersand is shown as it stands.
  EXPECT_EQ(label->buddy(), f.Find->eFindText);
}

TEST_F(MainWindowStartTest, TheHistoryIsInViewAndTheLinkConsolesHaveTheirSizeInTheWindow) {
  TForm1& f = Start();
  Settle();
  const auto inView = [&](QWidget* page, QWidget* w) {
    f.pcMainApp->setCurrentWidget(page);
    Settle();
    auto* area = qobject_cast<QScrollArea*>(page);
    if (!area) return false;
    const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    return !w->size().isEmpty() && area->viewport()->rect().contains(r);
  };
  EXPECT_TRUE(inView(f.tsEmulator, f.EmulatorPage->mExecutionHistory));
  // The link console from its first row; the second console below it, at its
  // grid's size, where the page scrolls to when the font is a tall one.
  auto* big = dynamic_cast<QWidget*>(f.VanTrelPage->kyvVanTrel.Host());
  auto* small = dynamic_cast<QWidget*>(f.VanTrelPage->kyvConsole2.Host());
  ASSERT_TRUE(big && small);
  f.pcMainApp->setCurrentWidget(f.tsVanTrel);
  Settle();
  EXPECT_TRUE(big->isVisible() && small->isVisible());
  EXPECT_EQ(big->size(), QSize(f.VanTrelPage->kyvVanTrel.Width(), f.VanTrelPage->kyvVanTrel.Height()));
  EXPECT_EQ(small->size(), QSize(f.VanTrelPage->kyvConsole2.Width(), f.VanTrelPage->kyvConsole2.Height()));
  EXPECT_GT(small->height(), 0);
  EXPECT_GE(small->y(), big->y() + big->height());
}

}  // namespace
