/*
 * Runs the disassembler page by filling its definition box and clicking its button, then compares
 * the output lines, the hex view and what is handed to the host. Run() replaces the whole
 * definition and Output() splits the result into lines. Each test has its own disassembler state,
 * but the memory image and the working folder are shared by the process and have to be reset.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>

#include "PagesApp.h"
#include "assembler/MemoryImage.h"
#include "tests/support/K4180Words.h"
#include "tests/support/TempDir.h"
#include "disassembler/qt/MirelPage.h"

namespace {

struct MirelHost : emu::MirelPageHost {
  std::string folder;
  std::vector<std::vector<std::u16string>> copies;
  // Keeps a copy of each hand-over, so a test can check the number of calls as well as the lines.
  bool CopyToMainSource(const std::vector<std::u16string>& lines) override {
    copies.push_back(lines);
    return true;
  }
  std::string DefinitionFolder() override { return folder; }
  void HandleException(const std::exception&) override { ADD_FAILURE() << "exception escaped"; }
};

class MirelPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pagestest::App();
    ClearMemoryImage();
    page = std::make_unique<emu::TMirelPage>(host);
  }
  QStringList Output() const { return page->mOutput->toPlainText().split('\n'); }
  void Run(const QString& definition) {
    page->mDefn->setPlainText(definition);
    page->btnDisassemble->click();
  }

  emu::TMirelState mirel;  // a fresh disassembler for each test
  // Puts mirel in force for the length of the test. It follows mirel here, so it is destroyed
  // before the state it refers to.
  emu::TMirelScope current{mirel};
  MirelHost host;
  std::unique_ptr<emu::TMirelPage> page;
};

TEST_F(MirelPageTest, SwitchesStartCheckedAndShapeTheOutput) {
  for (QCheckBox* c : {page->cbCommentAddr, page->cbPlantOffsets, page->cbUseRegisterNames, page->cbRenameInstructions})
    EXPECT_TRUE(c->isChecked()) << c->text().toStdString();
  EXPECT_EQ(page->cbCommentAddr->toolTip(), "Add the address as a comment");
  EXPECT_EQ(page->cbPlantOffsets->toolTip(), "Declare the y/z offsets");

  k41test::Plant(0, {0});  // nop
  Run("Z\ni1");
  EXPECT_TRUE(Output().contains(QRegularExpression("^\\s+nop\\s+; 0000  $"))) << Output().join('|').toStdString();
  // The same word 0 with two switches off: the address behind the semicolon is gone, and nop is
  // written as the add that it is encoded as.
  page->cbCommentAddr->setChecked(false);
  page->cbRenameInstructions->setChecked(false);
  Run("Z\ni1");
  EXPECT_TRUE(Output().contains(QRegularExpression("^\\s+add c nf rzero,rzero\\s+;  $")))
      << Output().join('|').toStdString();
  // "Z" showed the image in the code view.
  EXPECT_TRUE(page->MirelHexMemo->toPlainText().startsWith("0000  00000000 FFFFFFFF"));
  EXPECT_EQ(page->MirelHexMemo->document()->blockCount(), 768);
}

TEST_F(MirelPageTest, FilesAreReadFromTheDefinitionsFolder) {
  k41test::TempDir dir;
  dir.Write("sub/data.bin", "AB\x01");
  host.folder = dir.Path();
  // The backslash must work as a folder separator to find sub/data.bin. Of the three bytes, $41
  // and $42 show as A and B in the comment, and $01, which cannot be printed, as a dot.
  Run("fsub\\data.bin\nb3");
  EXPECT_TRUE(Output().contains(QRegularExpression("^\\s+DEFB \\$41,\\$42,\\$01\\s+; 0000 AB\\.$")))
      << Output().join('|').toStdString();
  // Without a definition folder a name is read from the working folder, a
  // one-letter name too.
  dir.Write("a", "Z");
  host.folder.clear();
  // The working folder belongs to the whole process, so it is put back before the result is
  // checked.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  Run("fa\nb1");
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(Output().contains(QRegularExpression("^\\s+DEFB \\$5A\\s+; 0000 Z$"))) << Output().join('|').toStdString();
  Run("fmissing.bin");
  // The message comes first and gives the name as it was typed.
  EXPECT_EQ(Output().first(), "File not found \"missing.bin\"");
  EXPECT_TRUE(page->MirelHexMemo->toPlainText().startsWith("0000  00000000"));
}

TEST_F(MirelPageTest, OutputIsRebuiltWithTheCaretKept) {
  Run("_\n_\n_\ncsecond");
  QTextCursor c(page->mOutput->document()->findBlockByNumber(2));
  page->mOutput->setTextCursor(c);
  Run("_\n_\n_\ncsecond");
  EXPECT_EQ(page->mOutput->textCursor().blockNumber(), 2);
  Run("q");
  EXPECT_EQ(Output(), QStringList({"Didn't understand this : q"}));
  EXPECT_EQ(page->mOutput->textCursor().blockNumber(), 0);
}

TEST_F(MirelPageTest, CopyToOrvoHandsTheOutputLinesOver) {
  // A line that begins with c puts the rest of its text into the output, so cone gives "one".
  Run("cone\nctwo");
  page->btnCopyToOrvo->click();
  ASSERT_EQ(host.copies.size(), 1u);
  // After the empty line that ends the (empty) offset declarations.
  EXPECT_EQ(host.copies[0], (std::vector<std::u16string>{u"", u"one", u"two"}));
}

}  // namespace
