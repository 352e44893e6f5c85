// The processor: ALU results and flags, operand forms, loads and stores,
// jumps, conditions and clock costs.
#include "EmulatorFixture.h"
#include "assembler/Assembler.h"

namespace {

using namespace k41test;

struct AluCase {
  const char* name;
  uint32_t op, a, b, statusIn, result, statusOut;
};

constexpr uint32_t C = flagC, Z = flagZ, N = flagN, V = flagV, S = flagS, X = flagX;

const AluCase kAluCases[] = {
    {"add carry to zero", aluADD, 0xFFFFFFFF, 1, 0, 0, C | Z},
    {"add signed overflow", aluADD, 0x7FFFFFFF, 1, 0, 0x80000000, N | V},
    {"adc adds carry", aluADC, 1, 1, C, 3, 0},
    {"adc zero keeps Z set", aluADC, 0xFFFFFFFF, 0, C | Z, 0, C | Z},
    {"adc zero keeps Z clear", aluADC, 0xFFFFFFFF, 0, C, 0, C},
    {"adc non-zero clears Z", aluADC, 1, 1, Z, 2, 0},
    {"sub borrow", aluSUB, 0, 1, 0, 0xFFFFFFFF, C | N | S},
    {"sub equal", aluSUB, 7, 7, C, 0, Z},
    {"sub signed overflow", aluSUB, 0x80000000, 1, 0, 0x7FFFFFFF, V | S},
    {"sbc borrow with carry", aluSBC, 5, 5, C, 0xFFFFFFFF, C | N | S},
    {"sbc zero keeps Z", aluSBC, 5, 4, C | Z, 0, Z},
    {"sbc zero with Z clear", aluSBC, 5, 4, C, 0, 0},
    {"sbc exact borrow of B+C", aluSBC, 0, 0xFFFFFFFF, C, 0, C},
    {"and clears V S keeps C", aluAND, 0xFFFFFFFF, 0x80000000, C | V | S, 0x80000000, C | N},
    {"xor to zero", aluXOR, 0x1234, 0x1234, C | V | S, 0, C | Z},
    {"andnot", aluANDNOT, 0xFF, 0x0F, N | V, 0xF0, 0},
    {"or keeps N V S C", aluOR, 0, 0, C | N | V | S, 0, C | Z | N | V | S},
    {"or non-zero clears Z", aluOR, 1, 0, Z | N, 1, N},
    {"lsl carry is bit 31", aluLSL, 0x80000001, 1, 0, 2, C},
    {"lsl by 0 still sets carry", aluLSL, 0x80000000, 0, 0, 0x80000000, C | N},
    {"lsl by 32 keeps C", aluLSL, 0x80000000, 32, V, 0, V | Z},
    {"lsl by -1 shifts 31", aluLSL, 1, 0xFFFFFFFF, 0, 0x80000000, N},
    {"lsr carry is bit 0", aluLSR, 1, 1, 0, 0, C | Z},
    {"lsr large", aluLSR, 0xFFFFFFFF, 100, C, 0, C | Z},
    {"rol", aluROL, 0x80000000, 1, 0, 1, C},
    {"rol large gives A", aluROL, 0x12345678, 32, 0, 0x12345678, 0},
    {"ror", aluROR, 1, 1, 0, 0x80000000, C | N},
    {"asr large", aluASR, 0x80000000, 40, 0, 0xFFFFFFFF, N},
    {"asr by 0", aluASR, 0x80000002, 0, C, 0x80000002, N},
    {"asr by -1 shifts 31", aluASR, 0x80000000, 0xFFFFFFFF, 0, 0xFFFFFFFF, N},
    {"rorc fills with old carry", aluRORC, 2, 1, C, 0x80000001, N},
    {"rorc by 4 without carry", aluRORC, 0xF1, 4, 0, 0x0F, C},
    {"rorc by 0", aluRORC, 5, 0, 0, 5, C},
    {"rorc large", aluRORC, 5, 32, 0, 0, Z},
    {"slam byte swap", aluSLAM, 0x11223344, 0x0F1B, 0, 0x44332211, 0},
    {"slam disabled lanes fill FF", aluSLAM, 0x11223344, 0xF000, 0, 0xFFFFFFFF, N},
    {"slam nothing", aluSLAM, 0x11223344, 0, C, 0, C | Z},
    {"slam reversed lane", aluSLAM, 0x00000001, 0x1100, 0, 0x80, 0},
    {"op 15", aluNone15, 5, 6, C | N | V | S, 0, Z | V | S},
    {"X and high bits pass through", aluADD, 1, 1, 0xFFFFFF00 | X, 2, 0xFFFFFF00 | X},
};

void PrintTo(const AluCase& c, std::ostream* os) { *os << c.name; }

class AluTest : public EmulatorTest, public ::testing::WithParamInterface<AluCase> {};

TEST_P(AluTest, ResultAndFlags) {
  const AluCase& c = GetParam();
  R(1) = c.a;
  R(2) = c.b;
  m.Regs[rStatus] = c.statusIn;
  Plant(0, {Rr(c.op, 3, 1, 2, true), Rr(c.op, 4, 1, 2, false)});
  Step();
  EXPECT_EQ(R(3), c.result);
  EXPECT_EQ(Status(), c.statusOut);
  m.Regs[rStatus] = c.statusIn;
  Step();  // without f status stays, but the working flags are the same
  EXPECT_EQ(R(4), c.result);
  EXPECT_EQ(Status(), c.statusIn);
  EXPECT_EQ(m.WorkingFlags, c.statusOut);
}

INSTANTIATE_TEST_SUITE_P(Ops, AluTest, ::testing::ValuesIn(kAluCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           std::replace_if(n.begin(), n.end(), [](char ch) { return !isalnum(ch); }, '_');
                           return n;
                         });

TEST_F(EmulatorTest, ImmediateFormsAndRegisterZero) {
  R(1) = 100;
  Plant(0, {Ri(aluADD, 2, 1, 63), Ri(aluADD, 3, 1, 65), Si(aluADD, 4, 8191), Si(aluADD, 5, 8192),
            Ri(aluADD, 6, 1, 64), 0x12345678, Rr(aluADD, 0, 1, 1), Ri(aluADD, 7, 0, 1)});
  for (int i = 0; i < 7; ++i) Step();
  EXPECT_EQ(R(2), 163u);
  EXPECT_EQ(R(3), 37u);                          // 65 is -63
  EXPECT_EQ(R(4), 8191u);
  EXPECT_EQ(R(5), static_cast<uint32_t>(-8192));  // class 2 adds to rd itself
  EXPECT_EQ(R(6), 100u + 0x12345678u);
  EXPECT_EQ(R(0), 0u);  // a compare into rzero is discarded
  EXPECT_EQ(R(7), 1u);
  EXPECT_EQ(Pc(), 8u);
}

// A class-1 instruction reads the pc as its first operand before the long
// immediate is fetched: the pc then points at the long immediate.
TEST_F(EmulatorTest, PcOperandOfLongImmediateIsReadBeforeTheFetch) {
  m.Regs[rPC] = 10;
  Plant(10, {Ri(aluADD, 1, rPC, 64), 0, Ri(aluADD, 2, rPC, 0), Rr(aluADD, 3, rPC, 0)});
  Step();
  EXPECT_EQ(R(1), 11u);
  EXPECT_EQ(Pc(), 12u);
  Step();
  Step();
  EXPECT_EQ(R(2), 13u);
  EXPECT_EQ(R(3), 14u);
}

TEST_F(EmulatorTest, WritingThePcJumpsAndRelativeArithmeticCountsFromTheNextWord) {
  Plant(0, {Br(5), 0});
  Plant(6, {Si(aluSUB, rPC, 7, false)});
  Step();
  EXPECT_EQ(Pc(), 6u);
  Step();
  EXPECT_EQ(Pc(), 0u);
}

TEST_F(EmulatorTest, StoresIntoTheImageChangeTheProgram) {
  R(4) = Si(aluADD, 3, 100, false);
  Plant(0, {Si(aluADD, 3, 1, false), Mem(memStore, 4, 0, 0), Br(-3)});
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(R(3), 101u);
  asmb::Asm().MemoryImage[0].Value = Si(aluSUB, 3, 1, false);  // as a new assembly would
  m.Regs[rPC] = 0;
  Step();
  EXPECT_EQ(R(3), 100u);
}

// Inside one call: a store rewrites the next word before its fetch, and a
// store that rewrites itself still finishes as the word it was.
TEST_F(EmulatorTest, StoresIntoTheImageChangeTheProgramWithinOneCall) {
  R(4) = Si(aluADD, 3, 100, false);
  R(5) = Si(aluADD, 6, 7, false);
  R(7) = 2;
  Plant(0, {Mem(memStore, 4, 0, 1), Si(aluADD, 3, 1, false), Mem(memStorePost, 5, 7, 1), Br(-4)});
  m.RunEmulator(23, nullptr);  // 5 + 2 + 5 + 2, then 5 + 2 + 2
  EXPECT_EQ(R(3), 200u);
  EXPECT_EQ(R(7), 3u);
  EXPECT_EQ(R(6), 7u);
  EXPECT_EQ(Pc(), 3u);
  EXPECT_EQ(m.InstructionRegister, Si(aluADD, 6, 7, false));
}

// Within one call the loop has decoded every word already: a store must
// reach a later instruction's long immediate, also the one read over the end
// of the image, and a cell with its breakpoint set.
TEST_F(EmulatorTest, StoresWithinOneCallReachWordsDecodedAlready) {
  R(4) = 0x77;
  Plant(0, {Mem(memStore, 4, 0, 3), Si(aluADD, 2, 1), Ri(aluADD, 1, 0, 64), 0x11, Br(-1)});
  m.RunEmulator(100, nullptr);
  EXPECT_EQ(R(1), 0x77u);

  ClearMemoryImage();
  m.Regs[rPC] = 0x10;
  R(1) = 0;
  Plant(0x10, {Mem(memStore, 4, 0, 0), Jl(0, 0x1FFF)});
  Plant(0x1FFF, {Ri(aluADD, 1, 0, 64), 0x11, Br(-1)});  // its long immediate is word 0
  m.RunEmulator(100, nullptr);
  EXPECT_EQ(R(1), 0x77u);
  EXPECT_EQ(Pc(), 0x2001u);  // the pc runs on past the image

  ClearMemoryImage();
  m.Regs[rPC] = 0;
  R(1) = 0;
  R(4) = Si(aluADD, 1, 100);
  Plant(0, {Mem(memStore, 4, 0, 3), Si(aluADD, 1, 1), Si(aluADD, 1, 1), Si(aluADD, 1, 5), Br(-5)});
  asmb::Asm().MemoryImage[3].Breakpoint = 1;
  m.RunEmulator(1000, nullptr);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(Pc(), 3u);
  EXPECT_EQ(R(1), 2u);
  Step();  // the breakpoint's word as stored
  EXPECT_EQ(R(1), 102u);
  EXPECT_EQ(m.InstructionRegister, Si(aluADD, 1, 100));
}

TEST_F(EmulatorTest, FailedConditionSkipsTheLongImmediate) {
  Plant(0, {Ri(aluADD, 1, 0, 64, true, condC), 0x55, Ri(aluADD, 2, 0, 64, true, condNC), 0x66});
  EXPECT_EQ(Step(), 4);  // fetch 2 + skipped word 2
  EXPECT_EQ(Pc(), 2u);
  EXPECT_EQ(R(1), 0u);
  EXPECT_EQ(Step(), 4);
  EXPECT_EQ(R(2), 0x66u);
}

TEST_F(EmulatorTest, ConditionsTestStatusFlags) {
  struct Case {
    uint32_t cond, status;
    bool runs;
  };
  const Case cases[] = {{condC, C, true},   {condC, 0, false},  {condNC, C, false}, {condZ, Z, true},
                        {condNZ, Z, false}, {condM, N, true},   {condP, N, false},  {condV, V, true},
                        {condNV, 0, true},  {condS, S, true},   {condNS, S, false}, {10, 0, true},
                        {13, 0, true},      {condLock, 0, true}, {condAlways, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cond);
    m.Regs[rPC] = 0;
    R(1) = 0;
    m.Regs[rStatus] = c.status;
    Plant(0, {Ri(aluADD, 1, 0, 1, false, c.cond)});
    Step();
    EXPECT_EQ(R(1), c.runs ? 1u : 0u);
  }
  // Word 0 of an empty program (0) is "add" with condition "c": it does nothing.
  m.Regs[rPC] = 0;
  m.Regs[rStatus] = C;
  Plant(0, {0});
  Step();
  EXPECT_EQ(Status(), C);
  EXPECT_EQ(Pc(), 1u);
}

struct MemCase {
  const char* name;
  uint32_t op;
  uint32_t offset;  // imm7
  uint32_t access;  // RAM address touched
  uint32_t base;    // base register afterwards
};

TEST_F(EmulatorTest, LoadAndStoreWriteBackForms) {
  const uint32_t B = 0x200100;
  const MemCase cases[] = {
      {"load", memLoad, 3, B + 3, B},          {"store", memStore, 3, B + 3, B},
      {"load pre", memLoadPre, 3, B + 3, B + 3}, {"store pre", memStorePre, 127, B - 1, B - 1},
      {"load post", memLoadPost, 3, B, B + 3},   {"store post", memStorePost, 64, B, B - 64},
  };
  for (const MemCase& c : cases) {
    SCOPED_TRACE(c.name);
    m.Regs[rPC] = 0;
    R(1) = B;
    R(2) = 0xABCD;
    R(3) = 0;
    const bool load = (c.op & 1) == 0;
    m.Ram[c.access & 0x1FFFF] = load ? 0x1234u : 0u;
    Plant(0, {Mem(c.op, load ? 3 : 2, 1, c.offset)});
    EXPECT_EQ(Step(), load ? 7 : 5);
    if (load)
      EXPECT_EQ(R(3), 0x1234u);
    else
      EXPECT_EQ(m.Ram[c.access & 0x1FFFF], 0xABCDu);
    EXPECT_EQ(R(1), c.base);
  }
}

TEST_F(EmulatorTest, WriteBackWinsOverTheLoadedValueAndRegisterZeroIsNotWritten) {
  R(1) = 0x200010;
  m.Ram[0x10] = 77;
  m.Ram[0x12] = 88;
  Plant(0, {Mem(memLoadPost, 1, 1, 2), Mem(memLoadPre, 0, 0, 5)});
  Step();
  EXPECT_EQ(R(1), 0x200012u);
  Step();  // load from 5 into rzero with write-back into rzero: nothing written
  EXPECT_EQ(R(0), 0u);
}

TEST_F(EmulatorTest, LoadsCommitTheWorkingFlagsOfTheLastAluOperation) {
  R(1) = 0xFFFFFFFF;
  R(2) = 1;
  m.Ram[0] = 0x80000000;
  Plant(0, {Rr(aluADD, 3, 1, 2, false), Mem(memLoad, 4, 5, 0, true)});
  R(5) = 0x200000;
  Step();
  EXPECT_EQ(Status(), 0u);
  Step();
  EXPECT_EQ(Status(), C | N);  // the add's carry, the load's N and Z
}

TEST_F(EmulatorTest, WorkingFlagsComeFromStatusAsTheOperationFoundIt) {
  R(1) = 0xFFFFFFFF;
  R(2) = 1;
  R(5) = 0x200000;
  m.Ram[0] = 0x80000000;
  m.Regs[rStatus] = X;
  // The add writes its result 0 into status without f; its flags still
  // carry the X it found there.
  Plant(0, {Rr(aluADD, rStatus, 1, 2, false), Mem(memLoad, 4, 5, 0, true)});
  Step();
  EXPECT_EQ(Status(), 0u);
  Step();
  EXPECT_EQ(Status(), X | C | N);
  // And through the fast forms: a jump without f changes nothing, one with f
  // replaces status before the next load.
  m.Regs[rPC] = 0;
  m.Regs[rStatus] = X;
  R(7) = 0x04000003;  // flags C, jump to 3
  Plant(0, {Rr(aluADD, 3, 1, 2, false), Jp(7, true)});
  Plant(3, {Mem(memLoad, 4, 5, 0, true)});
  Step();
  Step();
  EXPECT_EQ(Status(), C);
  Step();
  EXPECT_EQ(Status(), X | C | N);  // the add's flags, worked out from X
}

TEST_F(EmulatorTest, LoadIntoStatusWithFlagsKeepsTheLoadedValue) {
  m.Ram[0] = 0x12345600;
  R(5) = 0x200000;
  Plant(0, {Mem(memLoad, rStatus, 5, 0, true)});
  Step();
  EXPECT_EQ(Status(), 0x12345600u);
}

TEST_F(EmulatorTest, JumpAndLinkAndJumpThroughRegister) {
  m.Regs[rStatus] = C | X;
  Plant(0, {Jl(rLR, 0x2100)});  // targets beyond the image wrap in the fetch
  Plant(0x100, {Jp(rLR, true)});
  EXPECT_EQ(Step(), 4);
  EXPECT_EQ(R(rLR), (C | X) << 26 | 1u);
  EXPECT_EQ(Pc(), 0x2100u);
  m.Regs[rStatus] = 0xFFFF0000;
  EXPECT_EQ(Step(), 4);
  EXPECT_EQ(Pc(), 1u);
  EXPECT_EQ(Status(), C | X);  // the high bits of status are cleared

  R(7) = 0xFC000042;
  Plant(1, {Jl(0, 0x50)});
  Plant(0x50, {Jp(7, true)});
  Step();
  EXPECT_EQ(R(0), 0u);
  Step();
  EXPECT_EQ(Pc(), 0x42u);
  EXPECT_EQ(Status(), 0x3Fu);

  m.Regs[rStatus] = N;
  R(8) = 0xFC000010;
  Plant(0x42, {Jp(8, false)});
  Step();
  EXPECT_EQ(Pc(), 0x10u);
  EXPECT_EQ(Status(), N);
}

TEST_F(EmulatorTest, ConditionalJumpsAndBranches) {
  m.Regs[rStatus] = Z;
  R(7) = 0x0C000005;  // flags C and Z, address 5
  Plant(0, {Jp(7, true, condZ)});
  Plant(5, {Br(-6, condNZ), Br(-7, condZ)});
  Step();
  EXPECT_EQ(Pc(), 5u);
  EXPECT_EQ(Status(), C | Z);
  Step();
  EXPECT_EQ(Pc(), 6u);
  Step();
  EXPECT_EQ(Pc(), 0u);
}

struct CostCase {
  const char* name;
  uint32_t word;
  uint32_t address;  // in r1
  int32_t clocks;
};

TEST_F(EmulatorTest, ClockCosts) {
  const CostCase cases[] = {
      {"alu", Rr(aluADD, 2, 0, 0), 0, 2},
      {"long immediate", Ri(aluADD, 2, 0, 64), 0, 4},
      {"jl", Jl(0, 0), 0, 4},
      {"jl not taken", Jl(0, 0, condC), 0, 2},
      {"extended op", MakeWord(3, 15, false, 9, 0, 0, 0), 0, 2},
      {"load image", Mem(memLoad, 2, 1, 0), 0x100, 5},
      {"load device", Mem(memLoad, 2, 1, 0), 0x2005, 8},
      {"load video reg", Mem(memLoad, 2, 1, 0), 0x2200, 5},
      {"load RAM", Mem(memLoad, 2, 1, 0), 0x200000, 7},
      {"load FLASH", Mem(memLoad, 2, 1, 0), 0x400000, 7},
      {"load SDRAM", Mem(memLoad, 2, 1, 0), 0x800000, 10},
      {"load unmapped", Mem(memLoad, 2, 1, 0), 0xA00000, 5},
      {"store RAM", Mem(memStore, 2, 1, 0), 0x200000, 5},
      {"store ignored", Mem(memStore, 2, 1, 0), 0x400000, 5},
      {"store high", Mem(memStore, 2, 1, 0), 0xA00000, 2},
  };
  for (const CostCase& c : cases) {
    SCOPED_TRACE(c.name);
    m.Regs[rPC] = 0x10;
    R(1) = c.address;
    Plant(0x10, {c.word});
    EXPECT_EQ(Step(), c.clocks);
  }
}

TEST_F(EmulatorTest, SlamLaneAndBitReverseTable) {
  EXPECT_EQ(emu::BitReverse[0x01], 0x80);
  EXPECT_EQ(emu::BitReverse[0xC4], 0x23);
  EXPECT_EQ(emu::SlamLane(0xAABBCCDD, 2, true, false), 0xBB);
  EXPECT_EQ(emu::SlamLane(0xAABBCCDD, 0, true, true), emu::BitReverse[0xDD]);
  EXPECT_EQ(emu::SlamLane(0, 0, false, false), 0x00);
  EXPECT_EQ(emu::SlamLane(0, 0, false, true), 0xFF);
}

TEST_F(EmulatorTest, PublicExecutorRoutinesChargeBothCounts) {
  m.InstructionClockCount = 0;
  m.FrameClockCount = 10;
  m.Regs[rPC] = 5;
  Plant(5, {0xCAFE});
  m.InstructionRegister = Ri(aluADD, 1, 0, 64);
  m.EvaluateCondition(Cond(m.InstructionRegister));
  EXPECT_TRUE(m.ConditionResult);
  EXPECT_TRUE(m.UnlockRequest);
  m.ExecuteInstruction();
  EXPECT_EQ(R(1), 0xCAFEu);
  EXPECT_EQ(Pc(), 6u);
  m.WriteEmulatedMemory(0x200000, 1);
  EXPECT_EQ(m.ReadEmulatedMemory(0x800000), 0u);
  EXPECT_EQ(m.InstructionClockCount, 2 + 3 + 8);
  EXPECT_EQ(m.FrameClockCount, 10 + 2 + 3 + 8);
  m.EvaluateCondition(condLock);
  EXPECT_TRUE(m.LockRequest);
  EXPECT_FALSE(m.UnlockRequest);
}

}  // namespace

namespace {

// The run loop executes most instructions through handlers made for their
// form; the executor's own routines take every instruction the general way.
// Random pairs of words must leave the same machine either way.
TEST_F(EmulatorTest, RunLoopAgreesWithTheExecutorRoutines) {
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return static_cast<uint32_t>(seed);
  };
  struct Machine {
    std::array<uint32_t, 128> regs;
    uint32_t wf;
    int32_t clocks;
    std::array<uint32_t, 0x400> ram;
    bool operator==(const Machine&) const = default;
  };
  auto capture = [this] {
    Machine s;
    std::copy(m.Regs, m.Regs + 128, s.regs.begin());
    s.wf = m.WorkingFlags;
    s.clocks = m.InstructionClockCount;
    std::copy(m.Ram, m.Ram + 0x400, s.ram.begin());
    return s;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    uint32_t words[2], longs[2], regs[128];
    for (int k = 0; k < 2; ++k) {
      words[k] = next();
      if ((words[k] >> 30) == 3) words[k] &= ~(0xCu << 21);  // class 3: loads, stores, jumps only
      longs[k] = next();
    }
    for (uint32_t& r : regs) r = 0x200100 + (next() & 0x7F);  // bases and values inside the RAM window
    regs[rStatus] = next();
    const uint32_t wf = next();
    std::array<uint32_t, kImageWords> image;
    auto setUp = [&] {
      std::copy(regs, regs + 128, m.Regs);
      m.Regs[rPC] = 0x100;
      m.WorkingFlags = wf;
      m.InterruptActive = false;
      m.UartReset();
      m.EmulatorTimer.Reset();
      m.VBlankEnable = false;
      m.PendingInterrupt = 0;
      std::fill(m.Ram, m.Ram + 0x400, 0x5A5A0000u);
      for (uint32_t i = 0; i < kImageWords; ++i) asmb::Asm().MemoryImage[i].Value = image[i];
    };
    Plant(0x100, {words[0], longs[0], words[1], longs[1]});
    for (uint32_t i = 0; i < kImageWords; ++i) image[i] = asmb::Asm().MemoryImage[i].Value;
    setUp();
    Machine fast[2];
    bool interrupted = false;
    for (int k = 0; k < 2; ++k) {
      m.RunEmulator(1, nullptr);
      interrupted |= m.InterruptActive;  // a device the words enabled: no reference for that
      fast[k] = capture();
    }
    if (interrupted) continue;
    setUp();
    for (int k = 0; k < 2; ++k) {
      const uint32_t at = m.Regs[rPC] & kImageMask;
      m.InstructionRegister = asmb::Asm().MemoryImage[at].Value;
      m.Regs[rPC] += 1;
      m.InstructionClockCount = 2;
      m.EvaluateCondition(Cond(m.InstructionRegister));
      if (m.ConditionResult)
        m.ExecuteInstruction();
      else
        m.SkipInstruction();
      if (!(capture() == fast[k])) {
        ADD_FAILURE() << "trial " << trial << " word " << k << std::hex << ": " << words[0] << " " << words[1];
        return;
      }
    }
  }
}

}  // namespace
