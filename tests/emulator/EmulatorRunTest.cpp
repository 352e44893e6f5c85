// The run loop: breakpoints, interrupts, the lock, the vertical blank, the
// trace and execution history, and the display.
#include <limits>

#include "EmulatorFixture.h"
#include "assembler/Assembler.h"

namespace {

using namespace k41test;
using emu::Regs;
using emu::WriteEmulatedMemory;
constexpr uint32_t C = flagC;

// r1 += 1 forever, from address 0.
void PlantCounterLoop() { Plant(0, {Si(aluADD, 1, 1, false), Si(aluADD, 1, 1, false), Si(aluADD, 1, 1, false), Br(-4)}); }

TEST_F(EmulatorTest, BreakpointIsSkippedOnlyForTheFirstInstructionOfACall) {
  PlantCounterLoop();
  asmb::Asm().MemoryImage[0].Breakpoint = 1;
  emu::RunEmulator(1000, nullptr);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(host.stopPc, 0u);  // the machine is up to date when the page is told
  EXPECT_EQ(R(1), 3u);
  EXPECT_EQ(Step(), 2);  // a Step leaves the breakpoint
  EXPECT_EQ(R(1), 4u);
  EXPECT_EQ(host.stops, 1);
  asmb::Asm().MemoryImage[2].Breakpoint = 1;
  emu::RunEmulator(1000, nullptr);
  EXPECT_EQ(host.stops, 2);
  EXPECT_EQ(Pc(), 2u);
}

TEST_F(EmulatorTest, BudgetEndsACallAfterTheInstructionThatReachesIt) {
  PlantCounterLoop();
  emu::RunEmulator(7, nullptr);  // 2, 4, 6 clocks: not there yet; 8
  EXPECT_EQ(emu::InstructionClockCount, 8);
  EXPECT_EQ(Pc(), 0u);
  emu::RunEmulator(0, nullptr);  // every call runs one instruction
  EXPECT_EQ(Pc(), 1u);
  emu::RunEmulator(-5, nullptr);
  EXPECT_EQ(Pc(), 2u);
}

// Off the end of the image the run goes on at its start, also over a long
// immediate taken from either end.
TEST_F(EmulatorTest, RunGoesOnFromTheImageEndAtItsStart) {
  struct Case {
    uint32_t at, word, budget, r2, next;
  };
  const uint32_t first = Si(aluADD, 3, 0x111, false), second = Si(aluADD, 4, 0x222, false);
  const Case cases[] = {
      {0x1FFF, Ri(aluADD, 2, 0, 5), 6, 5, 1},
      {0x1FFF, Ri(aluADD, 2, 0, 64), 8, first, 2},
      {0x1FFF, Ri(aluADD, 2, 0, 64, false, condC + 1), 8, first, 2},  // through the conditional handler
      {0x1FFE, Ri(aluADD, 2, 0, 64), 8, 0xCAFE, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    Plant(0, {first, second});
    Plant(c.at - 1, {Si(aluADD, 1, 1, false), c.word});
    if (c.at == 0x1FFE) Plant(0x1FFF, {0xCAFE});
    Regs[rPC] = c.at - 1;
    emu::RunEmulator(static_cast<int32_t>(c.budget), nullptr);
    EXPECT_EQ(R(2), c.r2) << std::hex << c.at << " " << c.word;
    EXPECT_EQ(R(c.next == 1 ? 3 : 4), c.next == 1 ? 0x111u : 0x222u) << std::hex << c.word;
    EXPECT_EQ(Pc(), 0x2000 + c.next);  // the pc itself runs on
    EXPECT_EQ(emu::PcTrace[2], c.next - 1);
    EXPECT_EQ(emu::PcTrace[3], c.next);
  }
  // A breakpoint on the first cell stops the run coming round.
  SetUp();
  const uint32_t last = Si(aluADD, 2, 7, false);
  Plant(0x1FFE, {Si(aluADD, 1, 1, false), last});
  asmb::Asm().MemoryImage[0].Breakpoint = 1;
  Regs[rPC] = 0x1FFE;
  emu::RunEmulator(100, nullptr);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(Pc(), 0x2000u);
  EXPECT_EQ(emu::InstructionRegister, last);
  EXPECT_EQ(emu::TracePosition, 2);
  EXPECT_EQ(emu::PcTrace[2], 0u);
  EXPECT_EQ(emu::InstructionClockCount, 4);
}

TEST_F(EmulatorTest, InterruptEntryAndReturnThroughIlr) {
  R(2) = 0x2000;
  Regs[rStatus] = C;
  Plant(0, {Si(aluADD, 1, 1, false), Si(aluADD, 1, 1, false)});
  Plant(15, {Mem(memLoad, 3, 2, 0), Jp(rILR, true)});
  WriteEmulatedMemory(0x2001, 0x02);
  emu::UartReceiveByte(0x5A);
  emu::UartReceiveByte(0x5B);
  EXPECT_EQ(Step(), 2 + 3);  // one instruction, then the entry
  EXPECT_EQ(Pc(), 15u);
  EXPECT_EQ(R(rILR), C << 26 | 1u);
  EXPECT_TRUE(emu::InterruptActive);
  Regs[rStatus] = 0;
  Step();
  EXPECT_EQ(R(3), 0x5Au);
  EXPECT_EQ(Pc(), 16u);  // still pending, but the handler is active
  Step();                // the return restores the flags and re-enters at once
  EXPECT_EQ(Pc(), 15u);
  EXPECT_EQ(R(rILR), C << 26 | 1u);
  EXPECT_EQ(Status(), C);
  Step();
  Step();
  EXPECT_EQ(R(3), 0x5Bu);
  EXPECT_EQ(Pc(), 1u);
  EXPECT_FALSE(emu::InterruptActive);
}

TEST_F(EmulatorTest, ReceiveDataWinsOverTheTimer) {
  PlantCounterLoop();
  WriteEmulatedMemory(0x2041, 3);
  WriteEmulatedMemory(0x2040, 0);
  WriteEmulatedMemory(0x2001, 0x02);
  emu::UartReceiveByte(1);
  Step();
  EXPECT_EQ(Pc(), 15u);
}

TEST_F(EmulatorTest, TimerInterruptAfterTheCountRunsOut) {
  PlantCounterLoop();
  Plant(4, {Br(-1)});
  WriteEmulatedMemory(0x2041, 3);
  WriteEmulatedMemory(0x2040, 9);
  for (int i = 0; i < 4; ++i) Step();  // 8 clocks: count at 1
  EXPECT_EQ(Pc(), 0u);
  Step();  // 10 clocks: expired and reloaded to 8
  EXPECT_EQ(Pc(), 11u);
  EXPECT_EQ(emu::EmulatorTimer.Value, 8);
  EXPECT_FALSE(emu::EmulatorTimer.birqTIMER_I);  // acknowledged on entry
}

// Started inside a long call: the timer counts the clocks of the store that
// starts it and of every instruction after.
TEST_F(EmulatorTest, TimerStartedWithinACallCountsFromTheStoreThatStartsIt) {
  R(5) = 1000;
  R(6) = 0x2040;
  R(7) = 1;
  Plant(0, {Si(aluADD, 1, 1, false), Si(aluADD, 1, 1, false), Mem(memStore, 5, 6, 0), Mem(memStore, 7, 6, 1),
            Si(aluADD, 2, 1, false), Br(-2)});
  emu::RunEmulator(100, nullptr);
  ASSERT_GE(emu::InstructionClockCount, 100);
  EXPECT_EQ(emu::EmulatorTimer.Value, 1000 - (emu::InstructionClockCount - 2 - 2 - 5));
}

TEST_F(EmulatorTest, LockHoldsOffInterruptsUntilAnUnconditionalInstruction) {
  Plant(0, {Si(aluADD, 1, 1, false, condLock), Si(aluADD, 1, 1, false, condC), Si(aluADD, 1, 1, false, 12),
            Si(aluADD, 1, 1, false)});
  WriteEmulatedMemory(0x2001, 0x08);  // the auxiliary interrupt is pending at once
  Regs[rPC] = 0;
  Step();
  EXPECT_EQ(Pc(), 1u);
  Step();  // a skipped conditional keeps the lock
  EXPECT_EQ(Pc(), 2u);
  Step();
  EXPECT_EQ(Pc(), 3u);
  Step();
  EXPECT_EQ(Pc(), 9u);
}

TEST_F(EmulatorTest, VerticalBlankComesAboveTheFrameLength) {
  PlantCounterLoop();
  asmb::Asm().MemoryImage[9].Breakpoint = 1;
  WriteEmulatedMemory(0x2203, 1);
  emu::FrameClockCount = emu::kFrameClocks - 4;
  Step();
  Step();  // exactly 200,000: not yet
  EXPECT_FALSE(emu::VBlankPending);
  EXPECT_EQ(Pc(), 2u);
  Step();
  EXPECT_EQ(Pc(), 8u);
  EXPECT_FALSE(emu::VBlankPending);  // acknowledged on entry
  EXPECT_EQ(emu::FrameClockCount, 3);  // the entry's clocks start the new frame
  // No count the page can leave behind overflows.
  emu::FrameClockCount = std::numeric_limits<int32_t>::max();
  emu::RunEmulator(std::numeric_limits<int32_t>::max(), nullptr);  // stops at the breakpoint below
  EXPECT_TRUE(emu::VBlankPending);
  EXPECT_LT(emu::FrameClockCount, 100);
}

TEST_F(EmulatorTest, TraceAndExecutionHistory) {
  const std::vector<std::u16string> main = {u"  add r1,1", u"  add r1,1", u"  add r1,1", u"  br loop"};
  const std::vector<std::u16string> other = {u"x"};
  auto lines = [&](int32_t slot) -> const std::vector<std::u16string>* {
    return slot == 0 ? &main : slot == 1 ? &other : nullptr;
  };
  PlantCounterLoop();
  for (int32_t i = 0; i < 4; ++i) asmb::Asm().MemoryImage[i].SourceLine = i + 1;
  auto h = emu::ExecutionHistory(lines);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(h[k], u"") << k;
  EXPECT_EQ(h[7], u"0000   add r1,1");

  for (int i = 0; i < 5; ++i) Step();
  h = emu::ExecutionHistory(lines);
  EXPECT_EQ(h[2], u"0000   add r1,1");
  EXPECT_EQ(h[5], u"0003   br loop");
  EXPECT_EQ(h[6], u"0000   add r1,1");
  EXPECT_EQ(h[7], u"0001   add r1,1");  // where execution goes on

  // Cells that point nowhere give empty lines.
  asmb::Asm().MemoryImage[0].SourceSlot = -1;
  asmb::Asm().MemoryImage[1].SourceSlot = 7;
  asmb::Asm().MemoryImage[2].SourceLine = 99;
  asmb::Asm().MemoryImage[3].SourceLine = 0;
  h = emu::ExecutionHistory(lines);
  for (const auto& line : h) EXPECT_EQ(line, u"");
  asmb::Asm().MemoryImage[1].SourceSlot = 1;
  asmb::Asm().MemoryImage[1].SourceLine = 1;
  EXPECT_EQ(emu::ExecutionHistory(lines)[7], u"0001 x");
}

// A long run without a device keeps the trace of its last instructions.
TEST_F(EmulatorTest, LongRunKeepsTheNewestTrace) {
  PlantCounterLoop();
  emu::RunEmulator(100000, nullptr);  // 50,000 instructions of 2 clocks
  EXPECT_EQ(R(1), 37500u);
  EXPECT_EQ(emu::TracePosition, 50000 % 256);
  for (uint32_t j = 0; j < 256; ++j) EXPECT_EQ(emu::PcTrace[j], j % 4) << j;  // the loop is 4 long
}

TEST_F(EmulatorTest, RegisterAccessOutsideTheFileIsIgnored) {
  emu::SetEmulatorRegister(-1, 5);
  emu::SetEmulatorRegister(128, 5);
  emu::SetEmulatorRegister(0, 9);  // only the page may write rzero
  EXPECT_EQ(emu::GetEmulatorRegister(-1), 0u);
  EXPECT_EQ(emu::GetEmulatorRegister(128), 0u);
  EXPECT_EQ(emu::GetEmulatorRegister(0), 9u);
}

TEST_F(EmulatorTest, RegisterNamesFirstSymbolWins) {
  emu::ExtractRegisterNamesToEmulator({{u"count", 5}, {u"other", 5}, {u"ilr", 124}, {u"far", 300}});
  EXPECT_EQ(emu::EmulatorRegisterNames[5], u"count");
  EXPECT_EQ(emu::EmulatorRegisterNames[124], u"ilr");
  EXPECT_EQ(emu::EmulatorRegisterNames[0], u"..........r0");
  EXPECT_EQ(emu::EmulatorRegisterNames[127], u"..........r127");
}

TEST_F(EmulatorTest, BudgetFromTheClockRateField) {
  struct Case {
    double in;
    int32_t out;
  };
  const Case cases[] = {{2000000, 2000000}, {1.6, 2}, {2.5, 2}, {3.5, 4}, {0.2, 0}, {-7, 0}, {1e300, emu::kMaxBudget},
                        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), emu::kMaxBudget}};
  for (const Case& c : cases) EXPECT_EQ(emu::EmulatorBudget(c.in), c.out) << c.in;
}

// ---- display ----------------------------------------------------------------------

class ScreenTest : public EmulatorTest {
 protected:
  std::vector<uint32_t> screen = std::vector<uint32_t>(emu::kScreenPixels, 0xDEAD);
  void SetUp() override {
    EmulatorTest::SetUp();
    std::fill(std::begin(emu::Ram), std::end(emu::Ram), 0u);
  }
  uint32_t Pal(uint32_t i) const { return emu::Palette[i]; }
};

TEST_F(ScreenTest, ResetModeDrawsEightNibblesPerWord) {
  emu::Ram[0] = 0x01234567;
  emu::Ram[99] = 0xF0000000;
  emu::Ram[100] = 0x9;
  emu::RenderEmulatorScreen(screen.data());
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(screen[i], Pal(i));
  EXPECT_EQ(screen[792], Pal(15));  // 100 words per row
  EXPECT_EQ(screen[800 + 7], Pal(9));
  EXPECT_EQ(screen.back(), Pal(0));
}

TEST_F(ScreenTest, ModesByDepthSkipPixelsAndRepeat) {
  struct Case {
    const char* name;
    uint32_t mode, base;
    std::vector<std::pair<uint32_t, uint32_t>> pixels;  // index, palette entry
  };
  const Case cases[] = {
      {"one bit per word", 0x10011, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 0}}},
      {"skip one nibble, repeat 16", 0x80140, 0, {{0, 2}, {15, 2}, {16, 3}, {6 * 16, 8}, {7 * 16, 0}, {8 * 16, 0}}},
      {"eight bits", 0x40001, 0, {{0, 0x12}, {1, 0x34}, {2, 0x56}, {3, 0x78}, {4, 0}}},
      {"two bits", 0x40021, 0, {{0, 0}, {1, 1}, {2, 0}, {3, 2}, {4, 0}}},
      {"no pixel count means one", 0x00041, 0, {{0, 1}, {1, 0}, {2, 8}}},
      {"base wraps around RAM", 0x80041, 0x1FFFF, {{0, 15}, {7, 15}, {8, 1}, {9, 2}}},
  };
  emu::Ram[0] = 0x12345678;
  emu::Ram[2] = 0x80000000;
  emu::Ram[0x1FFFF] = 0xFFFFFFFF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emu::VideoMode = c.mode;
    emu::VideoBase = c.base;
    emu::RenderEmulatorScreen(screen.data());
    for (auto [i, entry] : c.pixels) EXPECT_EQ(screen[i], Pal(entry)) << i;
  }
}

TEST_F(ScreenTest, FrameStopsInsideARepeatAtTheLastRow) {
  emu::VideoMode = 0x10007;  // 8 bits, one pixel per word, each 7 times
  for (uint32_t i = 0; i < emu::kRamWords; ++i) emu::Ram[i] = (i & 0xFF) << 24;
  emu::RenderEmulatorScreen(screen.data());
  const uint32_t last = (emu::kScreenPixels - 1) / 7;  // 68571, partly drawn
  EXPECT_EQ(screen.back(), Pal(last & 0xFF));
  EXPECT_EQ(screen[7], Pal(1));
}

// A frame drawn later than its vertical blank must show the memory as the
// blank found it, even when the program goes on writing the display.
TEST_F(ScreenTest, FrameShownIsTheOneOfTheLastVerticalBlank) {
  auto plant = [] {
    ClearMemoryImage();
    Plant(0, {Si(aluADD, 1, 1, false), Mem(memStore, 1, 2, 0), Mem(memStore, 1, 3, 0), Br(-4)});
    Regs[2] = 0x200000;  // RAM word 0, shown top left
    Regs[3] = 0x2301;    // palette entry 1
  };
  plant();
  emu::Ram[1] = 0x11111111;
  emu::RunEmulator(450000, screen.data());
  const uint32_t endCount = R(1);

  emu::ResetEmulator();
  std::fill(std::begin(emu::Ram), std::end(emu::Ram), 0u);
  emu::Ram[1] = 0x11111111;
  plant();
  std::vector<uint32_t> eager(emu::kScreenPixels, 0);
  int64_t clocks = 0;
  while (clocks < 450000) {
    clocks += Step();
    if (emu::VBlankPending) {
      emu::RenderEmulatorScreen(eager.data());
      emu::VBlankPending = false;
    }
  }
  EXPECT_EQ(R(1), endCount);
  EXPECT_TRUE(screen == eager);
  std::vector<uint32_t> now(emu::kScreenPixels, 0);
  emu::RenderEmulatorScreen(now.data());
  EXPECT_FALSE(screen == now);
}

TEST_F(ScreenTest, NoVerticalBlankLeavesTheTargetAlone) {
  PlantCounterLoop();
  emu::RunEmulator(1000, screen.data());
  EXPECT_EQ(screen[0], 0xDEADu);
}

}  // namespace
