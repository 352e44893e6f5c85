// The run loop: breakpoints, interrupts, the lock, the vertical blank, the
// trace and execution history, and the display.
#include <limits>
#include <memory>

#include "EmulatorFixture.h"
#include "assembler/Assembler.h"

namespace {

using namespace k41test;
constexpr uint32_t C = flagC;

// r1 += 1 forever, from address 0.
void PlantCounterLoop() { Plant(0, {Si(aluADD, 1, 1, false), Si(aluADD, 1, 1, false), Si(aluADD, 1, 1, false), Br(-4)}); }

TEST_F(EmulatorTest, BreakpointIsSkippedOnlyForTheFirstInstructionOfACall) {
  PlantCounterLoop();
  asmb::Asm().MemoryImage[0].Breakpoint = 1;
  m.RunEmulator(1000, nullptr);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(host.stopPc, 0u);  // the machine is up to date when the page is told
  EXPECT_EQ(R(1), 3u);
  EXPECT_EQ(Step(), 2);  // a Step leaves the breakpoint
  EXPECT_EQ(R(1), 4u);
  EXPECT_EQ(host.stops, 1);
  asmb::Asm().MemoryImage[2].Breakpoint = 1;
  m.RunEmulator(1000, nullptr);
  EXPECT_EQ(host.stops, 2);
  EXPECT_EQ(Pc(), 2u);
}

TEST_F(EmulatorTest, BudgetEndsACallAfterTheInstructionThatReachesIt) {
  PlantCounterLoop();
  m.RunEmulator(7, nullptr);  // 2, 4, 6 clocks: not there yet; 8
  EXPECT_EQ(m.InstructionClockCount, 8);
  EXPECT_EQ(Pc(), 0u);
  m.RunEmulator(0, nullptr);  // every call runs one instruction
  EXPECT_EQ(Pc(), 1u);
  m.RunEmulator(-5, nullptr);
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
    m.Regs[rPC] = c.at - 1;
    m.RunEmulator(static_cast<int32_t>(c.budget), nullptr);
    EXPECT_EQ(R(2), c.r2) << std::hex << c.at << " " << c.word;
    EXPECT_EQ(R(c.next == 1 ? 3 : 4), c.next == 1 ? 0x111u : 0x222u) << std::hex << c.word;
    EXPECT_EQ(Pc(), 0x2000 + c.next);  // the pc itself runs on
    EXPECT_EQ(m.PcTrace[2], c.next - 1);
    EXPECT_EQ(m.PcTrace[3], c.next);
  }
  // A breakpoint on the first cell stops the run coming round.
  SetUp();
  const uint32_t last = Si(aluADD, 2, 7, false);
  Plant(0x1FFE, {Si(aluADD, 1, 1, false), last});
  asmb::Asm().MemoryImage[0].Breakpoint = 1;
  m.Regs[rPC] = 0x1FFE;
  m.RunEmulator(100, nullptr);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(Pc(), 0x2000u);
  EXPECT_EQ(m.InstructionRegister, last);
  EXPECT_EQ(m.TracePosition, 2);
  EXPECT_EQ(m.PcTrace[2], 0u);
  EXPECT_EQ(m.InstructionClockCount, 4);
}

TEST_F(EmulatorTest, InterruptEntryAndReturnThroughIlr) {
  R(2) = 0x2000;
  m.Regs[rStatus] = C;
  Plant(0, {Si(aluADD, 1, 1, false), Si(aluADD, 1, 1, false)});
  Plant(15, {Mem(memLoad, 3, 2, 0), Jp(rILR, true)});
  m.WriteEmulatedMemory(0x2001, 0x02);
  m.UartReceiveByte(0x5A);
  m.UartReceiveByte(0x5B);
  EXPECT_EQ(Step(), 2 + 3);  // one instruction, then the entry
  EXPECT_EQ(Pc(), 15u);
  EXPECT_EQ(R(rILR), C << 26 | 1u);
  EXPECT_TRUE(m.InterruptActive);
  m.Regs[rStatus] = 0;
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
  EXPECT_FALSE(m.InterruptActive);
}

TEST_F(EmulatorTest, ReceiveDataWinsOverTheTimer) {
  PlantCounterLoop();
  m.WriteEmulatedMemory(0x2041, 3);
  m.WriteEmulatedMemory(0x2040, 0);
  m.WriteEmulatedMemory(0x2001, 0x02);
  m.UartReceiveByte(1);
  Step();
  EXPECT_EQ(Pc(), 15u);
}

TEST_F(EmulatorTest, TimerInterruptAfterTheCountRunsOut) {
  PlantCounterLoop();
  Plant(4, {Br(-1)});
  m.WriteEmulatedMemory(0x2041, 3);
  m.WriteEmulatedMemory(0x2040, 9);
  for (int i = 0; i < 4; ++i) Step();  // 8 clocks: count at 1
  EXPECT_EQ(Pc(), 0u);
  Step();  // 10 clocks: expired and reloaded to 8
  EXPECT_EQ(Pc(), 11u);
  EXPECT_EQ(m.EmulatorTimer.Value, 8);
  EXPECT_FALSE(m.EmulatorTimer.birqTIMER_I);  // acknowledged on entry
}

// Started inside a long call: the timer counts the clocks of the store that
// starts it and of every instruction after.
TEST_F(EmulatorTest, TimerStartedWithinACallCountsFromTheStoreThatStartsIt) {
  R(5) = 1000;
  R(6) = 0x2040;
  R(7) = 1;
  Plant(0, {Si(aluADD, 1, 1, false), Si(aluADD, 1, 1, false), Mem(memStore, 5, 6, 0), Mem(memStore, 7, 6, 1),
            Si(aluADD, 2, 1, false), Br(-2)});
  m.RunEmulator(100, nullptr);
  ASSERT_GE(m.InstructionClockCount, 100);
  EXPECT_EQ(m.EmulatorTimer.Value, 1000 - (m.InstructionClockCount - 2 - 2 - 5));
}

TEST_F(EmulatorTest, LockHoldsOffInterruptsUntilAnUnconditionalInstruction) {
  Plant(0, {Si(aluADD, 1, 1, false, condLock), Si(aluADD, 1, 1, false, condC), Si(aluADD, 1, 1, false, 12),
            Si(aluADD, 1, 1, false)});
  m.WriteEmulatedMemory(0x2001, 0x08);  // the auxiliary interrupt is pending at once
  m.Regs[rPC] = 0;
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
  m.WriteEmulatedMemory(0x2203, 1);
  m.FrameClockCount = emu::kFrameClocks - 4;
  Step();
  Step();  // exactly 200,000: not yet
  EXPECT_FALSE(m.VBlankPending);
  EXPECT_EQ(Pc(), 2u);
  Step();
  EXPECT_EQ(Pc(), 8u);
  EXPECT_FALSE(m.VBlankPending);  // acknowledged on entry
  EXPECT_EQ(m.FrameClockCount, 3);  // the entry's clocks start the new frame
  // No count the page can leave behind overflows.
  m.FrameClockCount = std::numeric_limits<int32_t>::max();
  m.RunEmulator(std::numeric_limits<int32_t>::max(), nullptr);  // stops at the breakpoint below
  EXPECT_TRUE(m.VBlankPending);
  EXPECT_LT(m.FrameClockCount, 100);
}

TEST_F(EmulatorTest, TraceAndExecutionHistory) {
  const std::vector<std::u16string> main = {u"  add r1,1", u"  add r1,1", u"  add r1,1", u"  br loop"};
  const std::vector<std::u16string> other = {u"x"};
  auto lines = [&](int32_t slot) -> const std::vector<std::u16string>* {
    return slot == 0 ? &main : slot == 1 ? &other : nullptr;
  };
  PlantCounterLoop();
  for (int32_t i = 0; i < 4; ++i) asmb::Asm().MemoryImage[i].SourceLine = i + 1;
  auto h = m.ExecutionHistory(lines);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(h[k], u"") << k;
  EXPECT_EQ(h[7], u"0000   add r1,1");

  for (int i = 0; i < 5; ++i) Step();
  h = m.ExecutionHistory(lines);
  EXPECT_EQ(h[2], u"0000   add r1,1");
  EXPECT_EQ(h[5], u"0003   br loop");
  EXPECT_EQ(h[6], u"0000   add r1,1");
  EXPECT_EQ(h[7], u"0001   add r1,1");  // where execution goes on

  // Cells that point nowhere give empty lines.
  asmb::Asm().MemoryImage[0].SourceSlot = -1;
  asmb::Asm().MemoryImage[1].SourceSlot = 7;
  asmb::Asm().MemoryImage[2].SourceLine = 99;
  asmb::Asm().MemoryImage[3].SourceLine = 0;
  h = m.ExecutionHistory(lines);
  for (const auto& line : h) EXPECT_EQ(line, u"");
  asmb::Asm().MemoryImage[1].SourceSlot = 1;
  asmb::Asm().MemoryImage[1].SourceLine = 1;
  EXPECT_EQ(m.ExecutionHistory(lines)[7], u"0001 x");
}

// A long run without a device keeps the trace of its last instructions.
TEST_F(EmulatorTest, LongRunKeepsTheNewestTrace) {
  PlantCounterLoop();
  m.RunEmulator(100000, nullptr);  // 50,000 instructions of 2 clocks
  EXPECT_EQ(R(1), 37500u);
  EXPECT_EQ(m.TracePosition, 50000 % 256);
  for (uint32_t j = 0; j < 256; ++j) EXPECT_EQ(m.PcTrace[j], j % 4) << j;  // the loop is 4 long
}

TEST_F(EmulatorTest, RegisterAccessOutsideTheFileIsIgnored) {
  m.SetEmulatorRegister(-1, 5);
  m.SetEmulatorRegister(128, 5);
  m.SetEmulatorRegister(0, 9);  // only the page may write rzero
  EXPECT_EQ(m.GetEmulatorRegister(-1), 0u);
  EXPECT_EQ(m.GetEmulatorRegister(128), 0u);
  EXPECT_EQ(m.GetEmulatorRegister(0), 9u);
}

TEST_F(EmulatorTest, RegisterNamesFirstSymbolWins) {
  m.ExtractRegisterNamesToEmulator({{u"count", 5}, {u"other", 5}, {u"ilr", 124}, {u"far", 300}});
  EXPECT_EQ(m.EmulatorRegisterNames[5], u"count");
  EXPECT_EQ(m.EmulatorRegisterNames[124], u"ilr");
  EXPECT_EQ(m.EmulatorRegisterNames[0], u"..........r0");
  EXPECT_EQ(m.EmulatorRegisterNames[127], u"..........r127");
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
    std::fill(std::begin(m.Ram), std::end(m.Ram), 0u);
  }
  uint32_t Pal(uint32_t i) const { return m.Palette[i]; }
};

TEST_F(ScreenTest, ResetModeDrawsEightNibblesPerWord) {
  m.Ram[0] = 0x01234567;
  m.Ram[99] = 0xF0000000;
  m.Ram[100] = 0x9;
  m.RenderEmulatorScreen(screen.data());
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
  m.Ram[0] = 0x12345678;
  m.Ram[2] = 0x80000000;
  m.Ram[0x1FFFF] = 0xFFFFFFFF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.VideoMode = c.mode;
    m.VideoBase = c.base;
    m.RenderEmulatorScreen(screen.data());
    for (auto [i, entry] : c.pixels) EXPECT_EQ(screen[i], Pal(entry)) << i;
  }
}

TEST_F(ScreenTest, FrameStopsInsideARepeatAtTheLastRow) {
  m.VideoMode = 0x10007;  // 8 bits, one pixel per word, each 7 times
  for (uint32_t i = 0; i < emu::kRamWords; ++i) m.Ram[i] = (i & 0xFF) << 24;
  m.RenderEmulatorScreen(screen.data());
  const uint32_t last = (emu::kScreenPixels - 1) / 7;  // 68571, partly drawn
  EXPECT_EQ(screen.back(), Pal(last & 0xFF));
  EXPECT_EQ(screen[7], Pal(1));
}

// A frame drawn later than its vertical blank must show the memory as the
// blank found it, even when the program goes on writing the display.
TEST_F(ScreenTest, FrameShownIsTheOneOfTheLastVerticalBlank) {
  auto plant = [this] {
    ClearMemoryImage();
    Plant(0, {Si(aluADD, 1, 1, false), Mem(memStore, 1, 2, 0), Mem(memStore, 1, 3, 0), Br(-4)});
    m.Regs[2] = 0x200000;  // RAM word 0, shown top left
    m.Regs[3] = 0x2301;    // palette entry 1
  };
  plant();
  m.Ram[1] = 0x11111111;
  m.RunEmulator(450000, screen.data());
  const uint32_t endCount = R(1);

  m.ResetEmulator();
  std::fill(std::begin(m.Ram), std::end(m.Ram), 0u);
  m.Ram[1] = 0x11111111;
  plant();
  std::vector<uint32_t> eager(emu::kScreenPixels, 0);
  int64_t clocks = 0;
  while (clocks < 450000) {
    clocks += Step();
    if (m.VBlankPending) {
      m.RenderEmulatorScreen(eager.data());
      m.VBlankPending = false;
    }
  }
  EXPECT_EQ(R(1), endCount);
  EXPECT_TRUE(screen == eager);
  std::vector<uint32_t> now(emu::kScreenPixels, 0);
  m.RenderEmulatorScreen(now.data());
  EXPECT_FALSE(screen == now);
}

// Two machines in one process, each running its own image, take turns: each
// ends every call as it would have alone (registers, clocks, trace, memory,
// devices, the calls to its window).
TEST_F(EmulatorTest, TwoMachinesTakingTurnsDoNotSeeEachOther) {
  using Image = std::array<TImageCell, kMemoryImageSize>;
  struct Board {
    std::unique_ptr<Image> image = std::make_unique<Image>();
    std::unique_ptr<emu::TK4180Machine> m;
    RecordingHost host;
  };
  // Counts in r1 and stores it to RAM, into its own image and to a device:
  // the LED register, or the UART with a running timer.
  auto make = [](uint32_t step, bool uart) {
    auto b = std::make_unique<Board>();
    ClearMemoryImage();
    Plant(0, {Si(aluADD, 1, step, false), Mem(memStore, 1, 2, 0), Mem(memStore, 1, 3, 0), Mem(memStore, 1, 4, 0),
              Br(-5)});
    *b->image = asmb::Asm().MemoryImage;
    b->m = std::make_unique<emu::TK4180Machine>(*b->image);
    b->host.machine = b->m.get();
    b->m->SetEmulatorHost(&b->host);
    b->m->ResetEmulator();
    b->m->Regs[2] = 0x200010;
    b->m->Regs[3] = uart ? 0x101 : 0x100;
    b->m->Regs[4] = uart ? 0x2000 : 0x2030;
    if (uart) {
      b->m->EmulatorTimer.SetCount(50);
      b->m->EmulatorTimer.SetStatus(1);
    }
    return b;
  };
  auto state = [](const Board& b) {
    const emu::TK4180Machine& m = *b.m;
    std::vector<uint32_t> s(m.Regs, m.Regs + 128);
    s.insert(s.end(), m.PcTrace, m.PcTrace + 256);
    const uint32_t more[] = {static_cast<uint32_t>(m.InstructionClockCount), static_cast<uint32_t>(m.FrameClockCount),
                             m.TracePosition, m.Ram[0x10], b.image->at(0x100).Value, b.image->at(0x101).Value,
                             m.LedRegister, static_cast<uint32_t>(m.EmulatorTimer.Value), m.VBlankPending,
                             static_cast<uint32_t>(b.host.digitWrites)};
    s.insert(s.end(), std::begin(more), std::end(more));
    s.insert(s.end(), b.host.sent.begin(), b.host.sent.end());
    return s;
  };
  const auto a = make(1, false), b = make(3, true), aAlone = make(1, false), bAlone = make(3, true);
  static constexpr int32_t kBudgets[] = {1, 7, 300, 5000, 250000, 2, 40000};
  for (int32_t budget : kBudgets) {
    a->m->RunEmulator(budget, nullptr);
    b->m->RunEmulator(budget, nullptr);
  }
  for (int32_t budget : kBudgets) aAlone->m->RunEmulator(budget, nullptr);
  for (int32_t budget : kBudgets) bAlone->m->RunEmulator(budget, nullptr);
  EXPECT_EQ(state(*a), state(*aAlone));
  EXPECT_EQ(state(*b), state(*bAlone));
  EXPECT_NE(a->m->Regs[1], b->m->Regs[1]);
  EXPECT_GT(b->host.sent.size(), 0u);
  EXPECT_TRUE(a->host.sent.empty());
}

TEST_F(ScreenTest, NoVerticalBlankLeavesTheTargetAlone) {
  PlantCounterLoop();
  m.RunEmulator(1000, screen.data());
  EXPECT_EQ(screen[0], 0xDEADu);
}

}  // namespace
