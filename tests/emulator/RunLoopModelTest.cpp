// The run loop against a plain model of it built from the executor's own
// routines, one step of the machine after the other. Random programs touch
// the devices, the image and the lock; calls of every length end at awkward
// moments, bytes arrive between calls and vertical blanks fall due inside
// instructions. Both must leave the same machine, trace, display and host
// calls.
#include <memory>

#include "EmulatorFixture.h"
#include "assembler/Assembler.h"

namespace {

using namespace k41test;

// The machine step by step: fetch, condition and lock, execute or skip, the
// entry after the newest, vertical blank, timer, interrupt entry, budget.
void ModelRun(emu::TK4180Machine& m, int32_t budget, uint32_t* target, RecordingHost& host) {
  m.InstructionClockCount = 0;
  auto charge = [&m](int32_t n) {
    m.InstructionClockCount += n;
    m.FrameClockCount += n;
  };
  for (bool first = true;; first = false) {
    const uint32_t at = m.Regs[rPC] & kImageMask;
    if (!first && m.Image[at].Breakpoint) {
      host.StopEmulation();
      return;
    }
    const int32_t start = m.InstructionClockCount;
    m.PcTrace[m.TracePosition++] = at;
    m.InstructionRegister = m.Image[at].Value;
    m.Regs[rPC] += 1;
    charge(2);
    m.EvaluateCondition(Cond(m.InstructionRegister));
    m.InterruptLock = m.InterruptLock ? !m.UnlockRequest || m.LockRequest : m.LockRequest;
    if (m.ConditionResult)
      m.ExecuteInstruction();
    else
      m.SkipInstruction();
    m.PcTrace[m.TracePosition] = m.Regs[rPC] & kImageMask;
    if (m.FrameClockCount > static_cast<int32_t>(emu::kFrameClocks)) {
      m.VBlankPending = true;
      m.ResolveInterrupts();
      if (target) m.RenderEmulatorScreen(target);
      m.FrameClockCount = 0;
    }
    m.EmulatorTimer.ClockIt(m.InstructionClockCount - start);
    const int32_t n = m.PendingInterrupt;
    if (!m.InterruptLock && !m.InterruptActive && n > 0) {
      m.InterruptActive = true;
      m.Regs[rILR] = MakeLinkWord(m.Regs[rStatus], m.Regs[rPC]);
      m.Regs[rPC] = static_cast<uint32_t>(n) + 7;
      m.AcknowledgeInterrupt(n);
      charge(3);
    }
    if (m.InstructionClockCount >= budget) return;
  }
}

struct Snapshot {
  std::array<uint32_t, 128> regs;
  uint32_t ir, wf;
  int32_t clocks, frame, pending;
  bool lock, active, vblank, vblankEnable;
  std::array<uint32_t, 256> trace;
  uint8_t tp;
  uint32_t uartRead, uartWrite;
  bool uartFlags[6];
  emu::TK4180Timer timer;
  uint32_t led, videoBase, videoMode;
  std::array<uint32_t, 0x200> image, ram;
  std::vector<uint8_t> sent;
  int stops;
  uint64_t screen;  // a hash of the top rows, where the program's words show

  static Snapshot Take(const emu::TK4180Machine& m, const RecordingHost& host, const std::vector<uint32_t>& screen) {
    Snapshot s;
    std::copy(m.Regs, m.Regs + 128, s.regs.begin());
    s.ir = m.InstructionRegister;
    s.wf = m.WorkingFlags;
    s.clocks = m.InstructionClockCount;
    s.frame = m.FrameClockCount;
    s.pending = m.PendingInterrupt;
    s.lock = m.InterruptLock;
    s.active = m.InterruptActive;
    s.vblank = m.VBlankPending;
    s.vblankEnable = m.VBlankEnable;
    std::copy(m.PcTrace, m.PcTrace + 256, s.trace.begin());
    s.tp = m.TracePosition;
    const emu::TUartState& u = m.Uart;
    s.uartRead = u.ReadPos;
    s.uartWrite = u.WritePos;
    const bool flags[6] = {u.RxEnable, u.TxEnable, u.AuxEnable, u.RxPending, u.TxPending, u.AuxPending};
    std::copy(flags, flags + 6, s.uartFlags);
    s.timer = m.EmulatorTimer;
    s.led = m.LedRegister;
    s.videoBase = m.VideoBase;
    s.videoMode = m.VideoMode;
    for (uint32_t i = 0; i < s.image.size(); ++i) s.image[i] = m.Image[i].Value;
    std::copy(m.Ram, m.Ram + s.ram.size(), s.ram.begin());
    s.sent = host.sent;
    s.stops = host.stops;
    s.screen = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < 1600; ++i) s.screen = (s.screen ^ screen[i]) * 0x100000001B3ull;
    return s;
  }
  // The first difference, for the failure message.
  std::string Differs(const Snapshot& o) const {
    const emu::TK4180Timer &t = timer, &ot = o.timer;
    const std::pair<const char*, bool> parts[] = {
        {"registers", regs != o.regs},
        {"instruction register", ir != o.ir},
        {"working flags", wf != o.wf},
        {"clocks", clocks != o.clocks || frame != o.frame},
        {"interrupt state", pending != o.pending || lock != o.lock || active != o.active || vblank != o.vblank ||
                                vblankEnable != o.vblankEnable},
        {"trace", trace != o.trace || tp != o.tp},
        {"uart", uartRead != o.uartRead || uartWrite != o.uartWrite ||
                     !std::equal(uartFlags, uartFlags + 6, o.uartFlags)},
        {"timer", t.birqTIMER_I != ot.birqTIMER_I || t.birqTIMER_I_En != ot.birqTIMER_I_En ||
                      t.bTIMER_EN != ot.bTIMER_EN || t.Count != ot.Count || t.Value != ot.Value},
        {"devices", led != o.led || videoBase != o.videoBase || videoMode != o.videoMode},
        {"image", image != o.image},
        {"ram", ram != o.ram},
        {"host", sent != o.sent || stops != o.stops},
        {"screen", screen != o.screen},
    };
    for (const auto& [name, differs] : parts)
      if (differs) return name;
    return {};
  }
};

class Random {
 public:
  explicit Random(uint64_t seed) : s_(seed) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return static_cast<uint32_t>(s_ >> 16);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint64_t s_;
};

constexpr uint32_t kCode = 0x20, kCodeWords = 0x60;

// Registers 1-8 are the program's data, 9-15 point at places worth reaching
// (the program may move them); 17-26 hold the values and pointers that drive
// the devices, which only a wholly random word may overwrite.
constexpr uint32_t kPointers[] = {0x200080, 0x2000, 0x2040, 0x2200, kCode, 0x2030, 0x200000};
constexpr uint32_t kFixed[] = {0x02, 0x10, 0x04, 0x2A, 3, 1, 0, 40, 0x2000, 0x2040, 0x2200};
enum : uint32_t { rRxOn = 17, rTxOff, rAuxOff, rAllOn, rThree, rOne, rNone, rCount, rUart, rTimer, rVideo };

// A store that starts or stops a device.
uint32_t DeviceStore(Random& rnd, uint32_t cond) {
  switch (rnd.Below(4)) {
    case 0: return Mem(memStore, rnd.Below(2) ? rRxOn : rAllOn, rUart, 1, false, cond);
    case 1: return Mem(memStore, rnd.Below(2) ? rCount : rThree, rTimer, 0, false, cond);
    case 2: return Mem(memStore, rThree + rnd.Below(3), rTimer, 1, false, cond);
    default: return Mem(memStore, rThree + rnd.Below(3), rVideo, 3, false, cond);
  }
}

// Quiet programs start no device, so long runs stay on the loop's fast path.
uint32_t RandomWord(Random& rnd, bool quiet) {
  static constexpr uint32_t kConds[] = {condAlways, condAlways, condAlways, condAlways, condLock,
                                        0, 1, 2, 3, 4, 5, 8, 9, 12};
  const uint32_t cond = kConds[rnd.Below(std::size(kConds))];
  const bool f = rnd.Below(2);
  auto reg = [&] { return 1 + rnd.Below(rnd.Below(8) == 0 ? 15 : 8); };
  auto special = [&] { return rnd.Below(6) == 0 ? rStatus : reg(); };
  switch (rnd.Below(12)) {
    case 0: return rnd.Next();  // anything at all
    case 1:
    case 2: return Rr(rnd.Below(16), special(), special(), special(), f, cond);
    case 3: return Ri(rnd.Below(16), reg(), special(), rnd.Below(5) == 0 ? 64 : rnd.Below(128), f, cond);
    case 4: return Si(rnd.Below(16), special(), rnd.Below(0x4000), f, cond);
    case 5: return Br(static_cast<int32_t>(rnd.Below(16)) - 10, cond);
    case 6:
    case 7: return Mem(rnd.Below(6), reg(), 9 + rnd.Below(7), rnd.Below(8), f, cond);
    case 8: return Mem(memStore, reg(), 9 + rnd.Below(7), rnd.Below(4), f, cond);
    case 9: return Jl(rnd.Below(3) == 0 ? 0 : reg(), kCode + rnd.Below(kCodeWords), cond);
    case 10: return quiet ? Rr(aluXOR, reg(), reg(), reg(), f, cond) : DeviceStore(rnd, cond);
    default:
      if (rnd.Below(2)) return Jp(rILR, f, cond);
      return Ri(aluADD, rPC, rPC, static_cast<uint32_t>(-static_cast<int32_t>(rnd.Below(6))) & 127u, false, cond);
  }
}

// Vectors 8-15 jump to handlers that service their device (or not) and
// return through ilr; the program fills the code area.
void PlantProgram(Random& rnd, bool quiet) {
  ClearMemoryImage();
  Plant(0x10, {Jp(rILR, true),                             // vertical blank, acknowledged on entry
               Mem(memStore, rAuxOff, rUart, 1), Jp(rILR),  // auxiliary: turned off
               Mem(memStore, rTxOff, rUart, 1), Jp(rILR),   // transmit: turned off
               Jp(rILR, true),                             // timer, acknowledged on entry
               Jp(rILR),                                   // the rest
               Mem(memLoad, 16, rUart, 0), Jp(rILR)});     // receive data
  Plant(8, {Jl(0, 0x10), Jl(0, 0x11), Jl(0, 0x13), Jl(0, 0x15), Jl(0, 0x16), Jl(0, 0x16), Jl(0, 0x16), Jl(0, 0x17)});
  for (uint32_t i = 0; i < kCodeWords; ++i) asmb::Asm().MemoryImage[kCode + i].Value = RandomWord(rnd, quiet);
  asmb::Asm().MemoryImage[0].Value = Jl(0, kCode);
}

// Some programs run over the image's end instead, the pc's upper bits set:
// their code is the last words of the image and the first eight, where
// branches, long immediates and skips cross from one to the other.
constexpr uint32_t kEndWords = 24;

uint32_t CodeCell(Random& rnd, bool acrossEnd) {
  return acrossEnd ? (kImageWords - kEndWords + rnd.Below(kEndWords + 8)) & kImageMask
                   : kCode + rnd.Below(kCodeWords);
}

void PlantAcrossEnd(Random& rnd, bool quiet) {
  for (uint32_t i = 0; i < kEndWords + 8; ++i)
    asmb::Asm().MemoryImage[(kImageWords - kEndWords + i) & kImageMask].Value = RandomWord(rnd, quiet);
}

TEST_F(EmulatorTest, RunLoopAgreesWithTheMachineStepByStep) {
  std::vector<uint32_t> screen(emu::kScreenPixels), modelScreen(emu::kScreenPixels);
  const auto ram0 = std::make_unique<std::array<uint32_t, emu::kRamWords>>();
  std::copy(m.Ram, m.Ram + emu::kRamWords, ram0->begin());
  const auto palette0 = std::to_array(m.Palette);
  // The receive ring too: reading it empty gives the byte left where it stands.
  const auto uart0 = std::make_unique<emu::TUartState>(m.Uart);
  for (uint64_t program = 1; program <= 210; ++program) {
    Random rnd(program * 0x9E3779B97F4A7C15ull);
    const bool quiet = program % 3 == 0, acrossEnd = program > 150;
    PlantProgram(rnd, quiet);
    if (acrossEnd) PlantAcrossEnd(rnd, quiet);
    std::array<uint32_t, 128> regs0{};
    for (uint32_t r = 1; r <= 8; ++r) regs0[r] = rnd.Below(3) == 0 ? rnd.Below(4) : rnd.Next();
    for (uint32_t i = 0; i < std::size(kPointers); ++i) regs0[9 + i] = kPointers[i];
    for (uint32_t i = 0; i < std::size(kFixed); ++i) regs0[rRxOn + i] = kFixed[i];
    if (acrossEnd) regs0[rPC] = (rnd.Next() & ~kImageMask) | CodeCell(rnd, true);
    const auto image0 = asmb::Asm().MemoryImage;
    const uint32_t videoBase0 = 0x80 - 1 - rnd.Below(3);
    const uint64_t eventSeed = rnd.Next();
    auto runAll = [&](auto&& run, std::vector<uint32_t>& out) {
      Random events(eventSeed);
      std::vector<Snapshot> shots;
      for (int call = 0; call < 40; ++call) {
        switch (events.Below(8)) {
          case 0: m.UartReceiveByte(static_cast<uint8_t>(events.Next())); break;
          case 1: m.FrameClockCount = static_cast<int32_t>(emu::kFrameClocks - events.Below(12)); break;
          case 2: asmb::Asm().MemoryImage[CodeCell(events, acrossEnd)].Breakpoint ^= 1; break;
          case 3:
            if (!quiet) m.EmulatorTimer.SetStatus(events.Below(4));
            break;
          default: break;
        }
        static constexpr int32_t kBudgets[] = {1, 2, 3, 5, 8, 13, 40, 300, 3000};
        // Drawing is slow under the sanitizers: one program in four shows its frames.
        run(kBudgets[events.Below(std::size(kBudgets))], program % 4 == 0 ? out.data() : nullptr);
        shots.push_back(Snapshot::Take(m, host, out));
      }
      return shots;
    };
    // The machine as the program starts, for either run.
    auto restore = [&] {
      m.ResetProcessor();
      m.FrameClockCount = 0;
      m.EmulatorTimer.Reset();
      std::copy(regs0.begin(), regs0.end(), m.Regs);
      std::copy(ram0->begin(), ram0->end(), m.Ram);
      asmb::Asm().MemoryImage = image0;
      std::copy(palette0.begin(), palette0.end(), m.Palette);
      m.Uart = *uart0;
      m.VideoMode = 0x10011;  // one word per pixel: the program's stores show at once
      m.VideoBase = videoBase0;
      m.WorkingFlags = 0;  // the reset leaves it
      host.sent.clear();
      host.stops = 0;
    };
    restore();
    std::fill(screen.begin(), screen.end(), 0);
    const auto fast = runAll([this](int32_t b, uint32_t* t) { m.RunEmulator(b, t); }, screen);
    restore();
    std::fill(modelScreen.begin(), modelScreen.end(), 0);
    const auto model = runAll([&](int32_t b, uint32_t* t) { ModelRun(m, b, t, host); }, modelScreen);
    for (size_t k = 0; k < fast.size(); ++k) {
      const std::string d = fast[k].Differs(model[k]);
      if (!d.empty()) {
        ADD_FAILURE() << "program " << program << ", call " << k << ": " << d << " differ";
        return;
      }
    }
  }
}

// Programs that keep changing what they run within one call, or leave a
// branch's flags to be worked out after the pc's upper bits have changed:
// the trace, the flags and the rest after one call of each budget, against
// the model.
TEST_F(EmulatorTest, RunLoopAgreesWithTheMachineOnRewrittenWordsAndBranchFlags) {
  constexpr uint32_t kEnd = kImageWords - 2;
  const uint32_t longWord = Ri(aluADD, 3, 3, 64, false), shortWord = Rr(aluADD, 6, 6, 7, false);
  const uint32_t loadF = Mem(memLoad, 1, 10, 0, true);
  struct Case {
    const char* what;
    uint32_t at, pc;  // where the words go, where the run starts
    std::vector<uint32_t> words;
    uint32_t r5;  // the word stored, or a jump's address
    int breakpoint = -1;  // on words[breakpoint]
  };
  const Case cases[] = {
      {"a long immediate's word stored short, then run", 0x20, 0x20,
       {longWord, 0x12345, Mem(memStore, 5, 9, 0), Br(-4)}, shortWord},
      {"a short word stored long, then run", 0x20, 0x20,
       {shortWord, Si(aluADD, 4, 1), Mem(memStore, 5, 9, 0), Br(-4)}, longWord},
      {"a branch's flags read after running over the image's end", kEnd, 0x7FFFE000 + kEnd,
       {Br(0), Mem(8, 0, 0, 0), loadF, Br(-1)}, 0},
      {"a branch's flags read after a jl", kEnd, 0x80000000 + kEnd, {Br(0), Jl(0, 0x20)}, 0},
      {"a branch's flags read after a jp", 0x20, 0x80000000 + 0x20, {Br(0), Jp(5)}, 0x30},
      {"a branch's flags read by a load from the pc, then at the call's end", kEnd - 10, 0x7FFFE000 + kEnd - 10,
       {Br(0), Mem(memLoad, 5, rPC, 0, true), Br(-1)}, 0},
      {"a branch's flags at a breakpoint", kEnd - 10, 0x7FFFE000 + kEnd - 10, {Br(0), Br(-1)}, 0, 1},
  };
  const std::vector<uint32_t> screen(emu::kScreenPixels);
  for (const Case& c : cases) {
    for (int32_t budget : {5, 9, 14, 60, 400}) {
      auto run = [&](bool fast) {
        ClearMemoryImage();
        Plant(0x20, {loadF, Br(-1)});  // where the jumps go
        Plant(0x30, {loadF, Br(-1)});
        for (uint32_t i = 0; i < c.words.size(); ++i) asmb::Asm().MemoryImage[(c.at + i) & kImageMask].Value = c.words[i];
        if (c.breakpoint >= 0) asmb::Asm().MemoryImage[c.at + static_cast<uint32_t>(c.breakpoint)].Breakpoint = 1;
        m.ResetProcessor();
        m.FrameClockCount = 0;
        m.WorkingFlags = 0;
        std::fill(m.Regs, m.Regs + kRegisterCount, 0);
        std::fill(m.PcTrace, m.PcTrace + 256, 0);
        host.stops = 0;
        m.Regs[rPC] = c.pc;
        m.Regs[5] = c.r5;
        m.Regs[9] = 0x20;
        m.Regs[10] = 0x200000;
        if (fast)
          m.RunEmulator(budget, nullptr);
        else
          ModelRun(m, budget, nullptr, host);
        return Snapshot::Take(m, host, screen);
      };
      const Snapshot fast = run(true), model = run(false);
      EXPECT_EQ(fast.Differs(model), "") << c.what << ", budget " << budget;
    }
  }
}

}  // namespace
