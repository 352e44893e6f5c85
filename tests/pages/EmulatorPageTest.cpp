/*
 * Drives the emulator page through its fields, buttons and key codes, and checks the machine
 * registers, widget texts and host calls that result. Each test gets its own machine and page,
 * while the assembler's memory image is global, so SetUp clears it and plants a loop of three
 * instructions. Timer handlers are called directly: a tick happens when the test asks for it and
 * no test waits for real time. The host gives the page its source lines and expression evaluator,
 * and records where the run line was put.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

#include "PagesApp.h"
#include "assembler/Evaluator.h"
#include "assembler/MemoryImage.h"
#include "tests/support/K4180Words.h"
#include "emulator/qt/EmulatorPage.h"
#include "assembler/Assembler.h"

using namespace k41test;

namespace {

struct PageHost : emu::EmulatorPageHost {
  bool shown = true;
  asmb::TIntEval eval;
  // The texts of the planted loop, one for each address from 0 to 2. The history view shows them
  // behind the address.
  std::vector<std::u16string> source{u"start: add r1,#1", u"  add r1,#1", u"  br start"};
  std::vector<std::pair<int32_t, int32_t>> runLines;
  int clears = 0;

  bool EmulatorPageShown() override { return shown; }
  asmb::TIntEval* Evaluator() override { return &eval; }
  const std::vector<std::u16string>* SourceLines(int32_t slot) override { return slot == 0 ? &source : nullptr; }
  void SetRunLine(int32_t slot, int32_t line) override { runLines.emplace_back(slot, line); }
  void ClearRunLine() override { ++clears; }
  bool EmulateSerialPort() override { return false; }
  void UartTransmit(uint8_t) override {}
  void ReportEmulatorError(const std::u16string&) override {}
  void HandleException(const std::exception&) override { ADD_FAILURE() << "exception escaped"; }
};

class EmulatorPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pagestest::App();
    // The image outlives a test, so the words of the one before have to go first. Br(-3) sits at
    // address 2 and counts from the address after it: 3 - 3 = 0.
    ClearMemoryImage();
    // 0: r1 += 1; 1: r1 += 1; 2: br 0, each planted by its source line.
    Plant(0, {Si(aluADD, 1, 1), Si(aluADD, 1, 1), Br(-3)});
    for (int i = 0; i < 3; ++i) asmb::Asm().MemoryImage[static_cast<size_t>(i)].SourceLine = i + 1;
    m.ExtractRegisterNamesToEmulator({{u"acc", 1}});
    page = std::make_unique<emu::TEmulatorPage>(host, m);
    page->btnRestartClick();
    // A list index is a register number: the first row now reads and writes r1, which the loop
    // adds to.
    page->cbRegName[0]->setCurrentIndex(1);
  }
  // The page was built on host and m, so it goes while both still exist.
  void TearDown() override { page.reset(); }

  uint32_t Pc() const { return m.Regs[rPC]; }

  PageHost host;
  // m below is bound to *machine, so machine has to be declared before it.
  const std::unique_ptr<emu::TK4180Machine> machine = std::make_unique<emu::TK4180Machine>();
  emu::TK4180Machine& m = *machine;
  std::unique_ptr<emu::TEmulatorPage> page;
};

TEST_F(EmulatorPageTest, RegisterFieldsAreHexExpressionsOverTheSymbols) {
  Plant(0x104, {Si(aluADD, 1, 1)});
  host.eval.AddSymbol(u"there", 0x104);
  struct Case {
    const char16_t* pc;
    uint32_t startsAt;
  } cases[] = {{u"100+4", 0x104}, {u"there", 0x104}, {u"(+", 0x104}, {u"1/0", 0x104}};
  // Each pass ends with the pc at 0x105, one past the planted add. "100+4" is hexadecimal and
  // gives 0x104 like the symbol; the last two texts cannot be evaluated.
  for (const Case& c : cases) {
    page->eRegPC->setText(QString::fromStdU16String(c.pc));
    page->btnStepClick();
    EXPECT_EQ(Pc(), c.startsAt + 1) << QString::fromStdU16String(c.pc).toStdString();
    // Sets the start for the next pass. With "(+" and "1/0" the step begins here, because a field
    // that fails to evaluate leaves its register as it was.
    m.Regs[rPC] = 0x104;
    page->UpdateRegisterDisplay();
  }
  // The display update has written the register over the failed "1/0", in eight hex digits.
  EXPECT_EQ(page->eRegPC->text(), "00000104");
  // A field that does not evaluate leaves the others to be read.
  page->eRegPC->setText("1/0");
  page->eReg[0]->setText("41");
  page->btnStepClick();
  // "41" is read as hex, and the add at 0x104 makes it 0x42. The failed pc field did not stop this
  // row from being taken.
  EXPECT_EQ(m.Regs[1], 0x42u);
}

TEST_F(EmulatorPageTest, RowsWriteTheirSelectedRegistersAndShowThem) {
  // Hex again: 0xFF goes into r1 before the step, and the add at address 0 carries it to 0x100.
  page->eReg[0]->setText("ff");
  page->btnStepClick();
  EXPECT_EQ(m.Regs[1], 0x100u);
  EXPECT_EQ(page->eReg[0]->text(), "00000100");
  EXPECT_EQ(page->cbRegName[0]->currentText(), "acc");
  // A register without a name shows its number, filled up with dots on the left.
  EXPECT_EQ(page->cbRegName[0]->itemText(7), "..........r7");
}

TEST_F(EmulatorPageTest, ListsKeepTheirSelectionByName) {
  // The second row holds r9 while r9 has no name. Once it is called "nine" the old text is in the
  // list no more, which is the case of the index that stays.
  page->cbRegName[1]->setCurrentIndex(9);
  m.ExtractRegisterNamesToEmulator({{u"acc", 3}, {u"nine", 9}});
  page->UpdateRegisterNames();
  EXPECT_EQ(page->cbRegName[0]->currentIndex(), 3);   // "acc" moved to r3
  EXPECT_EQ(page->cbRegName[1]->currentIndex(), 9);   // no match: the index stays
}

TEST_F(EmulatorPageTest, FlagBoxesEditStatusAtOnce) {
  // Sets the six flag bits, and the display update must tick the boxes from them, or the clicks
  // below would set flags instead of clearing them. Box 5 is bit 0, so 0x3F becomes 0x3E; box 0 is
  // bit 5, so 0x3E less 0x20 leaves 0x1E.
  m.Regs[rStatus] = 0x3F;
  page->UpdateRegisterDisplay();
  QCheckBox* c = page->cbFlags[5];
  ASSERT_EQ(c->text(), "C");
  c->click();
  EXPECT_EQ(m.Regs[rStatus], 0x3Eu);
  EXPECT_EQ(page->eRegStatus->text(), "0000003E");
  page->cbFlags[0]->click();  // X
  EXPECT_EQ(m.Regs[rStatus], 0x1Eu);
}

TEST_F(EmulatorPageTest, RunTogglesAndTheTimerStopsOnceStopped) {
  page->jceCPU_Speed->setText("10");
  page->btnRunClick();
  EXPECT_TRUE(page->Running());
  EXPECT_TRUE(page->EmulationTimer->isActive());
  page->EmulationTimerTimer();
  EXPECT_GT(m.Regs[1], 0u);
  page->UpdateRunCaption();
  EXPECT_EQ(page->btnRun->text(), "Stop");

  page->btnRunClick();
  EXPECT_FALSE(page->Running());
  const uint32_t r1 = m.Regs[1];
  // The second click ended the run but left the timer to its next tick. That tick executes
  // nothing, as r1 shows, and switches the timer off.
  page->EmulationTimerTimer();
  EXPECT_EQ(m.Regs[1], r1);
  EXPECT_FALSE(page->EmulationTimer->isActive());
  page->UpdateRunCaption();
  EXPECT_EQ(page->btnRun->text(), "Run");
}

// One tick blocks the window while it runs: a field over the bound is
// clamped to it, and the field shows the value taken.
TEST_F(EmulatorPageTest, ClocksPerTickAreBounded) {
  // The first is one more than a 32-bit int can hold and must not turn negative; the second is
  // written with an exponent.
  for (const char* huge : {"2147483648", "1e12"}) {
    page->jceCPU_Speed->setText(huge);
    page->btnRunClick();
    page->EmulationTimerTimer();
    EXPECT_EQ(page->jceCPU_Speed->text(), QString::number(emu::kMaxTickClocks)) << huge;
    // Ends the run, so that the click in the next pass starts one and does not stop this one.
    page->btnRunClick();
  }
  page->jceCPU_Speed->setText("3000000");
  // Emits the signal by hand, as if the field had been left. The bound applies here without a run:
  // 3000000 is below it and stays, 60000000 comes back as 50000000.
  page->jceCPU_Speed->editingFinished();
  EXPECT_EQ(page->jceCPU_Speed->text(), "3000000");
  page->jceCPU_Speed->setText("60000000");
  page->jceCPU_Speed->editingFinished();
  EXPECT_EQ(page->jceCPU_Speed->text(), "50000000");
}

// A text that is no number runs at the last number the field held (not one
// instruction a tick) and is put back when the field is left.
TEST_F(EmulatorPageTest, AClockCountThatIsNoNumberKeepsTheLastOne) {
  page->jceCPU_Speed->setText("300");
  page->jceCPU_Speed->editingFinished();
  page->btnRunClick();
  for (const char* text : {"2,000,000", "abc", "", "nan"}) {
    page->jceCPU_Speed->setText(text);
    const uint32_t r1 = m.Regs[1];
    page->EmulationTimerTimer();
    // Two of the loop's three instructions add to r1, so growing by more than 50 takes over 75
    // instructions in the one tick.
    EXPECT_GT(m.Regs[1] - r1, 50u) << text;  // 300 clocks are many instructions
    page->jceCPU_Speed->editingFinished();
    EXPECT_EQ(page->jceCPU_Speed->text(), "300") << text;
  }
  page->btnRunClick();
}

TEST_F(EmulatorPageTest, BreakpointStopsTheRunAndShowsTheRunLineAway) {
  asmb::Asm().MemoryImage[2].Breakpoint = 1;
  // A run begun while the page is not shown counts as started away, and StartedAway() says so
  // until StopF9.
  host.shown = false;
  page->jceCPU_Speed->setText("1000");
  page->RunF8();
  page->EmulationTimerTimer();
  EXPECT_FALSE(page->Running());
  // The adds at 0 and 1 have run; the run stops before the instruction that has the breakpoint, so
  // the pc still points at it.
  EXPECT_EQ(Pc(), 2u);
  EXPECT_TRUE(page->StartedAway());
  ASSERT_FALSE(host.runLines.empty());
  EXPECT_EQ(host.runLines.back(), std::make_pair(0, 3));
  EXPECT_EQ(page->mExecutionHistory->toPlainText().split('\n').last(), "0002   br start");

  // Run again executes the breakpoint instruction and runs on.
  page->RunF8();
  page->EmulationTimerTimer();
  EXPECT_FALSE(page->Running());
  EXPECT_EQ(Pc(), 2u);
  // The br went first, then both adds, and the breakpoint at 2 ended the loop a second time. If it
  // also held up the first instruction of a run, r1 would not grow.
  EXPECT_GT(m.Regs[1], 2u);

  page->StopF9();
  EXPECT_FALSE(page->StartedAway());
  // Counted over the whole test: neither the restart in SetUp nor the two breakpoint stops may
  // clear the run line.
  EXPECT_EQ(host.clears, 1);
}

TEST_F(EmulatorPageTest, FunctionKeysAndHistoryAfterReset) {
  // After a restart the instruction about to run is the last line, with seven empty lines above it
  // in place of a history.
  EXPECT_EQ(page->mExecutionHistory->toPlainText().split('\n'),
            QStringList({"", "", "", "", "", "", "", "0000 start: add r1,#1"}));
  EXPECT_TRUE(page->FormKeyDown(118));  // F7
  EXPECT_EQ(Pc(), 1u);
  // A key without a function here is reported as not taken.
  EXPECT_FALSE(page->FormKeyDown('A'));
  EXPECT_TRUE(page->FormKeyDown(119));  // F8
  EXPECT_TRUE(page->Running());
  EXPECT_TRUE(page->FormKeyDown(120));  // F9
  EXPECT_FALSE(page->Running());
}

TEST_F(EmulatorPageTest, AssembleThenEmulateStartsARunAfterItsTimer) {
  page->StartEmulationSoon();
  EXPECT_TRUE(page->EmulateStartTimer->isActive());
  EXPECT_EQ(page->EmulateStartTimer->interval(), 300);
  // Called by hand in place of the 300 ms wait. The handler switches its own timer off, so the
  // start happens once.
  page->EmulateStartTimerTimer();
  EXPECT_FALSE(page->EmulateStartTimer->isActive());
  EXPECT_TRUE(page->Running());
}

}  // namespace

namespace {

TEST_F(EmulatorPageTest, TheLedRegisterShowsOnTheFourDigits) {
  for (const ctl::TKyvDigit& d : page->KyvDigit) {
    EXPECT_EQ(d.Width(), 49);
    EXPECT_EQ(d.Height(), 73);
    EXPECT_NE(d.Host(), nullptr);
  }
  // The write alone changes the digits, with no tick or display update between. The highest hex
  // digit is on the left: 0x1239 puts 1 on digit 0, 2 on digit 1 and 9 on digit 3.
  m.WriteEmulatedMemory(0x2030, 0x1239);
  EXPECT_EQ(page->KyvDigit[0].Value(), emu::SevenSegment[1]);
  EXPECT_EQ(page->KyvDigit[1].Value(), emu::SevenSegment[2]);
  EXPECT_EQ(page->KyvDigit[3].Value(), 0x67);  // 9 without its bottom segment
}

}  // namespace

TEST_F(EmulatorPageTest, TheHistoryShowsItsEightLinesWithTheNextOneLast) {
  // The rectangles measured below need a real layout, which the widget gets when it is shown and
  // its events are processed.
  page->resize(1180, 790);
  page->show();
  QCoreApplication::processEvents();
  page->btnRestartClick();
  // Three steps go once round the loop, 0, 1, 2 and back to 0, so address 0 is next again.
  for (int i = 0; i < 3; ++i) page->btnStepClick();
  QCoreApplication::processEvents();
  // This m is the text widget and hides the fixture's machine of that name.
  QPlainTextEdit* m = page->mExecutionHistory;
  ASSERT_EQ(m->document()->blockCount(), 8);
  EXPECT_EQ(m->document()->lastBlock().text(), "0000 start: add r1,#1");
  // Every line is in view, the last one included.
  const QRect lastLine = m->cursorRect(QTextCursor(m->document()->lastBlock()));
  const QRect firstLine = m->cursorRect(QTextCursor(m->document()->firstBlock()));
  // Cursor rectangles are relative to the viewport: a negative top would mean that the first line
  // has scrolled out.
  EXPECT_GE(firstLine.top(), 0);
  EXPECT_LE(lastLine.bottom(), m->viewport()->height());
}
