// The shell's file paths as a user walks them: the save questions and what
// each answer keeps.
#include "tests/app/MainWindowFixture.h"

#include <sys/stat.h>

#include "app/SourceSlots.h"

namespace {

using app::TForm1;
using k41test::Q;
using k41test::TempDir;
namespace fs = std::filesystem;

using ShellFilesTest = k41test::MainWindowTest;
using EditorShellFilesTest = k41test::EditorWindowTest;

// Yes to a save question, then Cancel in the Save dialog: nothing was saved,
// so whatever asked stops as it would on Cancel and the typed text stays.
TEST_F(ShellFilesTest, ACancelledSaveDialogAfterYesKeepsTheText) {
  const std::string other = dir.Write("other.asm", " other\n");
  const std::pair<const char*, std::function<void(TForm1&)>> askers[] = {
      {"close", [](TForm1& f) { f.close(); }},
      {"New", [](TForm1& f) { f.New1Click(); }},
      {"Open", [&](TForm1& f) {
         Names.push_back(Q(other));  // the Open dialog's name, after the Save dialog's cancel
         f.Open1Click();
       }},
      {"recent file", [&](TForm1& f) { f.HistoryFilesClickHistoryItem(k41::FromUtf8(other)); }},
  };
  for (const auto& [what, ask] : askers) {
    TForm1& f = Start();  // the new source "NEWFILE.ASM", which has no file yet
    SetMain(" typed\n");
    Answers = {QMessageBox::Yes};
    Names = {QString()};
    ask(f);
    EXPECT_TRUE(f.isVisible()) << what;
    EXPECT_EQ(f.SlotMemo(0)->toPlainText(), " typed\n") << what;
    EXPECT_TRUE(f.bEditorModified(0)) << what;
    EXPECT_EQ(app::SourceSlots[0].FileName, u"NEWFILE.ASM") << what;
    form.reset();
  }
  // The definition's question the same way, at the close.
  TForm1& f = Start();
  f.mDefn->setPlainText("b4\n");
  f.mDefn->document()->setModified(true);
  Answers = {QMessageBox::Yes};
  f.close();
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.mDefn->document()->isModified());
}

// A read-only source is not saved over: the save says why and the text
// stays modified, so the close waits.
TEST_F(ShellFilesTest, AReadOnlySourceIsNotSavedOver) {
  const std::string main = dir.Write("main.asm", " old\n");
  chmod(main.c_str(), 0444);
  TForm1& f = Start({Q(main)});
  SetMain(" new\n");
  f.SaveClick();
  EXPECT_EQ(Boxes, QStringList{"Cannot write " + Q(main) + ": Permission denied"});
  EXPECT_TRUE(f.bEditorModified(0));
  EXPECT_EQ(TempDir::Read(main), " old\n");
  Answers = {QMessageBox::Yes};
  f.close();
  EXPECT_TRUE(f.isVisible());
}

// What the box holds is what is saved and assembled: a no-break space stays
// one and a line separator stays inside its line, in either encoding.
TEST_F(ShellFilesTest, TheBoxsOwnCharactersAreSavedAndAssembledAsTheyAre) {
  const std::pair<std::string, std::string> files[] = {
      {" org 0x10\n defw \"a\xC2\xA0" "b\", \"c\xE2\x80\xA8" "d\"\n", "00000061 000000A0 00000062 00000063 00002028 00000064"},
      {" org 0x10\r\n defw \"a\xA0" "b\"\r\n", "00000061 000000A0 00000062 FFFFFFFF"},  // Windows-1252
  };
  for (const auto& [bytes, words] : files) {
    const std::string main = dir.Write("main.asm", bytes);
    TForm1& f = Start({Q(main)});
    f.btnAssemble->click();
    EXPECT_TRUE(f.bAssemblyOK) << bytes;
    EXPECT_TRUE(f.OrvoHexMemo->toPlainText().contains(Q(words))) << bytes;
    f.SlotMemo(0)->document()->setModified(true);
    f.SaveClick();
    EXPECT_EQ(TempDir::Read(main), bytes);
    form.reset();
  }
}

// Save As onto a file that another tab holds is refused: the next build
// would read that tab's text, not the one just saved.
TEST_F(ShellFilesTest, SaveAsOntoAFileAnotherTabHoldsIsRefused) {
  const std::string inc = dir.Write("inc.asm", " ld r2, #6\n");
  const std::string other = dir.Write("other.asm", " ld r3, #7\n");
  const std::string main = dir.Write("main.asm", " org 0x10\n include \"inc.asm\"\n include \"other.asm\"\n");
  TForm1& f = Start({Q(main)});
  f.btnAssemble->click();
  ASSERT_EQ(f.pcOrvo->count(), 3);
  f.pcOrvo->setCurrentIndex(2);
  f.SlotMemo(2)->setPlainText(" ld r4, #8\n");
  f.SlotMemo(2)->document()->setModified(true);
  for (const std::string& taken : {inc, main}) {
    Boxes.clear();
    Names = {Q(taken)};
    f.SaveAsClick();
    EXPECT_EQ(Boxes, QStringList{"Cannot save as " + Q(taken) + ": it is open in the tab " +
                                 Q(fs::path(taken).filename())});
  }
  EXPECT_EQ(TempDir::Read(inc), " ld r2, #6\n");
  EXPECT_EQ(app::SourceSlots[2].FileName, k41::FromUtf8(other));
  EXPECT_TRUE(f.bEditorModified(2));
  // Its own name, or a free one, saves as before.
  Names = {Q(other)};
  f.SaveAsClick();
  EXPECT_EQ(TempDir::Read(other), " ld r4, #8\n");
  // Nor do the symbol listing and the definition go over a source in a tab.
  for (QWidget* page : {f.tsOrvoSyms, f.tsMirel}) {
    Boxes.clear();
    f.pcMainApp->setCurrentWidget(page);
    Names = {Q(main)};
    f.SaveAsClick();
    EXPECT_EQ(Boxes, QStringList{"Cannot save as " + Q(main) + ": it is open in the tab main.asm"});
  }
  EXPECT_EQ(TempDir::Read(main), " org 0x10\n include \"inc.asm\"\n include \"other.asm\"\n");
}

// A tidy in the editor mode replaces the lines without marking the text
// changed (the close asks nothing and the file stays as it was); a text that
// is read-only (it holds a character the editor cannot keep) is not tidied.
TEST_F(EditorShellFilesTest, ATidiedEditorTextIsNotMarkedModifiedAndAReadOnlyOneIsLeft) {
  const std::pair<std::string, bool> files[] = {{"start: nop\n", true}, {"start: nop ; \xCE\xA9\n", false}};
  for (const auto& [bytes, tidied] : files) {
    const std::string main = dir.Write("main.asm", bytes);
    TForm1& f = Start({Q(main)});
    const std::string before = f.SlotEditor(0)->Line(1).Text;
    f.mnuTextTidyClick();
    EXPECT_FALSE(f.bEditorModified(0)) << bytes;
    EXPECT_EQ(f.SlotEditor(0)->Line(1).Text != before, tidied) << bytes;
    if (tidied) EXPECT_EQ(f.SlotEditor(0)->Line(1).Text, "start:" + std::string(18, ' ') + "nop");
    Boxes.clear();
    f.close();
    EXPECT_TRUE(Boxes.empty()) << bytes;
    EXPECT_EQ(TempDir::Read(main), bytes);
    form.reset();
  }
}

// A formatted document is not read as text, in the memo mode or under a
// name that is not a document's: written back as text it would be lost.
TEST_F(EditorShellFilesTest, AFormattedDocumentOpensOnlyAsOne) {
  const std::string doc = dir / "doc.kvx";
  {
    TForm1& f = Start();
    Editor(0).LoadTextStrings({u" nop"});
    Editor(0).FDocChanged = true;
    Names = {Q(doc)};
    f.SaveAsClick();
    form.reset();
  }
  const std::string bytes = TempDir::Read(doc);
  const std::string renamed = dir.Write("doc.asm", bytes);
  const std::string main = dir.Write("main.asm", " include \"doc.kvx\"\n");
  k41::RegWriteBool(app::kRegBase, app::kRegVersion, u"UseVanTrelEditor", false, app::kRegUser);
  TForm1& f = Start({Q(main)});
  for (const std::string& name : {doc, renamed}) {
    Boxes.clear();
    Names = {Q(name)};
    f.Open1Click();
    EXPECT_EQ(Boxes, QStringList{"Cannot read " + Q(name) + ": it is a formatted document, which only the editor mode opens"});
    EXPECT_EQ(app::SourceSlots[0].FileName, k41::FromUtf8(main));
    f.SaveClick();
  }
  EXPECT_EQ(TempDir::Read(renamed), bytes);
  f.btnAssemble->click();
  EXPECT_FALSE(f.bAssemblyOK);
  EXPECT_EQ(f.pcOrvo->count(), 1);
  EXPECT_EQ(TempDir::Read(doc), bytes);
}

// A new source is saved through the dialog even when the current folder holds
// a file of its placeholder name: that file is another one.
TEST_F(ShellFilesTest, ANewSourceNeverGoesOverAFileOfItsPlaceholderName) {
  const std::string earlier = dir.Write("NEWFILE.ASM", " earlier\n");
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.Path());
  TForm1& f = Start();
  f.New1Click();
  SetMain(" typed\n");
  f.SaveClick();
  Answers = {QMessageBox::Yes};
  f.close();  // the question's Yes shows the dialog too
  fs::current_path(cwd);
  ASSERT_EQ(Dialogs.size(), 2u);
  EXPECT_EQ(Dialogs[0].first, app::TFileDialogKind::SaveOrvo);
  EXPECT_EQ(Dialogs[0].second, "NEWFILE.ASM");
  EXPECT_EQ(TempDir::Read(earlier), " earlier\n");
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.bEditorModified(0));
}

}  // namespace
