// The main window under the offscreen platform: the application, the
// message-box and file-dialog hooks, and a settings file of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTextCursor>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <filesystem>

#include "app/Settings.h"
#include "app/qt/Dialogs.h"
#include "app/qt/OurEditor.h"
#include "app/qt/Unit1.h"
#include "assembler/MioAsm.h"
#include "tests/support/TempDir.h"
#include "platform/CodePage.h"
#include "platform/KyvRegistry.h"
#include "platform/KyvRegistryStore.h"
#include "platform/qt/VaComm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

// Readable failures for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stand in the global namespace
// with Qt's types.
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{';
  for (const QString& s : l) *os << " \"" << s.toStdString() << '"';
  *os << " }";
}

namespace k41test {

using app::TForm1;

// Makes the one QApplication at the first call and keeps it to the end of the process.
// QApplication holds on to argc and argv, so both are static.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_app";
  static char* argv[] = {name, nullptr};
  static QApplication* a = [] {
    // Offscreen unless the caller names a platform (xcb under xvfb-run, say).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *a;
}

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// Runs a window without a user: a test queues Answers and Names beforehand, and reads Boxes and
// Dialogs afterwards to see what was asked.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    setenv("K41_SETTINGS_FILE", (dir / "registry.ini").c_str(), 1);
    k41::InitRegistryStore();
    // The text is recorded before the answer is chosen. With Answers = {Cancel} the first box gets
    // Cancel and a second one No.
    TForm1::MessageBoxHook = [this](app::TBoxKind, const QString& text, QMessageBox::StandardButtons) {
      Boxes.push_back(text);
      if (Answers.empty()) return QMessageBox::No;
      const QMessageBox::StandardButton a = Answers.front();
      Answers.pop_front();
      return a;
    };
    TForm1::FileDialogHook = [this](app::TFileDialogKind kind, const QString& initial) {
      Dialogs.push_back({kind, initial});
      // An empty name stands for a cancelled dialog.
      if (Names.empty()) return QString();
      const QString n = Names.front();
      Names.pop_front();
      return n;
    };
  }
  // The window goes first, while the hooks can still answer it. The hooks are static and capture
  // this fixture, so they must be cleared before it is destroyed.
  void TearDown() override {
    form.reset();
    TForm1::MessageBoxHook = nullptr;
    TForm1::FileDialogHook = nullptr;
    k41::InitRegistryStore();
    unsetenv("K41_SETTINGS_FILE");
  }
  TForm1& Start(const QStringList& args = {}) {
    // The new window is built before the old one is released; reset form first if the two must not
    // overlap.
    form = std::make_unique<TForm1>(args);
    form->HistoryFiles.IniFile = k41::FromUtf8(dir / "orvo.ini");
    form->show();
    return *form;
  }
  // Empty lines are dropped, so an index counts only lines with text.
  QStringList LogLines() const { return form->mDebugMemo->toPlainText().split('\n', Qt::SkipEmptyParts); }
  // As if typed: the memo is modified.
  void SetMain(const QString& text) {
    form->SlotMemo(0)->setPlainText(text);
    // Comes after setPlainText, which leaves the document unmodified.
    form->SlotMemo(0)->document()->setModified(true);
  }

  k41test::TempDir dir;
  std::unique_ptr<TForm1> form;
  std::deque<QMessageBox::StandardButton> Answers;
  QStringList Boxes;
  std::deque<QString> Names;
  std::vector<std::pair<app::TFileDialogKind, QString>> Dialogs;
};

// The same window in the editor mode, its support files in a folder of the
// test's own.
class EditorWindowTest : public MainWindowTest {
 protected:
  // The base goes first, so that the editor setting lands in the test's own settings file; a test
  // calls Start only after both are in place.
  void SetUp() override {
    MainWindowTest::SetUp();
    k41::RegWriteBool(app::kRegBase, app::kRegVersion, u"UseVanTrelEditor", true, app::kRegUser);
    std::filesystem::create_directories(dir / "prog");
    TForm1::SupportFolder = k41::FromUtf8(dir / "prog");
  }
  // The folder's name is cleared only once the base has destroyed the window.
  void TearDown() override {
    MainWindowTest::TearDown();
    TForm1::SupportFolder.clear();
  }
  app::TOurEditor& Editor(int32_t n) {
    app::TOurEditor* e = form->SlotEditor(n);
    // Thrown so that an empty slot fails the test with a message instead of a null dereference.
    if (!e) throw std::runtime_error("no editor in the slot");
    return *e;
  }
};

}  // namespace k41test
