// The processor and the run loop. The loop keeps the pc, the clock count, the
// working flags and the interrupt lock in locals and executes through inlined
// code: no calls, virtual dispatch or allocation per instruction, so a program
// runs far faster than the board's own clock.
#include "emulator/K4180_Emulator.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <cmath>

#include "assembler/MemoryImage.h"
#include "emulator/K4180_EmulatorInternal.h"
#include "assembler/Assembler.h"

#if defined(__GNUC__)
#define K41_INLINE inline __attribute__((always_inline))
#else
#define K41_INLINE inline
#endif

namespace emu {

using namespace k4180;

uint32_t Regs[kRegisterCount + 1];
bool detail::AttentionNeeded = false;
uint32_t InstructionRegister;
uint32_t LongImmediate;
uint32_t WorkingFlags;
bool ConditionResult, LockRequest, UnlockRequest;
int32_t InstructionClockCount, FrameClockCount;
bool InterruptLock, InterruptActive;
int32_t PendingInterrupt;
uint32_t PcTrace[256];
uint8_t TracePosition;

uint32_t GetEmulatorRegister(int index) {
  return index >= 0 && index < static_cast<int>(kRegisterCount) ? Regs[index] : 0;
}

void SetEmulatorRegister(int index, uint32_t value) {
  if (index >= 0 && index < static_cast<int>(kRegisterCount)) Regs[index] = value;
}

namespace {

// Values of Hot::lop beside the ALU ops.
constexpr uint32_t kFlagsReady = 16;      // wf is up to date
constexpr uint32_t kFlagsAreStatus = 17;  // wf is status (an ALU operation with f wrote both)
// Added to any of them: then Z and N are zn (a load or store without f set
// them; the rest of its flags are still to be worked out).
constexpr uint32_t kZnPending = 32;

// The state the loop keeps in registers; the public routines wrap it around
// the module variables.
struct Hot {
  uint32_t pc;
  uint32_t st;  // status
  int64_t clk;
  uint32_t wf;
  // An ALU operation without f leaves its flags to be worked out when a load
  // or store with f (or the end of the run) needs them: lop is its op (or
  // one of the values above), la and lb its operands, zn the Z and N of a
  // load or store since. Status is what the operation found: whatever writes
  // status first works them out.
  uint32_t lop = kFlagsReady, la = 0, lb = 0;
  uint32_t zn = 0;
  // The clock count the instruction began at, for the timer; only the run
  // loop keeps it, and only where an instruction can reach a device.
  int64_t start = 0;
  uint32_t* r = Regs;  // the register file
  // The clock count is clk + bias. The run loop counts clk up to 0 at the
  // end of its fast path, so one add both charges a fetch and tests for the
  // end; elsewhere bias is 0.
  int64_t bias = 0;
};

// The fast path ends after this instruction, the clock count kept.
K41_INLINE void EndFastPath(Hot& h) {
  if (h.clk < 0) {
    h.start -= h.clk;
    h.bias += h.clk;
    h.clk = 0;
  }
}

// From the clock count in h.clk on, h.clk counts up to 0 at the end of the
// fast path (the first test comes after the next instruction and the fetch
// after it). Hot stays out of lambdas: taken by address, it would leave the
// registers.
K41_INLINE void StartFastPath(Hot& h, int64_t end) {
  detail::AttentionNeeded = false;
  h.bias = end + 2;
  h.clk -= h.bias;
}

// A stretch of the fast path writes its trace here, without the wrap of the
// machine's 256 entries; leaving the fast path moves the newest of them over.
// Every instruction costs at least the fetch's 2 clocks, so a stretch of at
// most twice this many clocks cannot overrun it.
constexpr uint32_t kStretchTrace = 16384;
uint16_t StretchTrace[kStretchTrace];

K41_INLINE void FlushStretchTrace(uint16_t*& tr, uint8_t& tp) {
  const auto n = static_cast<uint32_t>(tr - StretchTrace);
  const uint32_t keep = std::min(n, 256u);
  tp = static_cast<uint8_t>(tp + (n - keep));
  for (const uint16_t* e = tr - keep; e != tr; ++e) PcTrace[tp++] = *e;
  tr = StretchTrace;
}

// After a device access: did the device ask for the loop's attention?
K41_INLINE void Notice(Hot& h) {
  if (detail::AttentionNeeded) EndFastPath(h);
}

// Bit s of entry c: condition c holds with status bits 4-0 equal to s.
constexpr std::array<uint32_t, 16> kCondMask = [] {
  std::array<uint32_t, 16> m{};
  for (uint32_t c = 0; c < 16; ++c)
    for (uint32_t s = 0; s < 32; ++s)
      if (ConditionHolds(c, s)) m[c] |= 1u << s;
  return m;
}();

K41_INLINE bool Holds(uint32_t cond, uint32_t status) { return (kCondMask[cond] >> (status & 31u)) & 1u; }

// Lock after an instruction of this condition: 14 sets it, 15 releases it,
// every other condition leaves it.
K41_INLINE bool NextLock(bool lock, uint32_t cond) { return cond == condLock || (lock && cond != condAlways); }

// The loop keeps the pc and status in h only: every flag-setting instruction
// reads and writes status, so a trip through memory would chain them.
K41_INLINE uint32_t GetReg(uint32_t r, const Hot& h) {
  if (__builtin_expect(r >= rStatus, 0)) return r == rPC ? h.pc : h.st;
  return Regs[r];
}

// A write to the pc must stay a branch: made a conditional move, it would put
// every result on the path to the next fetch.
K41_INLINE void SetReg(uint32_t r, uint32_t v, Hot& h) {
  if (__builtin_expect(r >= rStatus, 0)) {
    asm volatile("");
    if (r == rPC)
      h.pc = v;
    else
      h.st = v;
  } else if (r != 0) {
    Regs[r] = v;
  }
}

// A store into the image during a run: the loop takes its slow path after the
// instruction and decodes the written cell again before the next fetch. Only
// that cell is looked at (a program keeping a variable in the image stores
// into it all the time); kImageWords means more than one cell was written.
bool ImageWritten = false;
uint32_t ImageWrittenCell = kImageWords;

K41_INLINE uint32_t MemRead(uint32_t address, Hot& h) {
  const int32_t a = static_cast<int32_t>(address);
  if (a < 0x1800) {
    h.clk += 3;
    return asmb::Asm().MemoryImage[address & kImageMask].Value;
  }
  if (a >= 0x200000 && a < 0x400000) {
    h.clk += 5;
    return Ram[address & (kRamWords - 1)];
  }
  if (a < 0x2000) {
    h.clk += 3;
    return kUnmappedRead;
  }
  if (a < 0x2200) {
    h.clk += 6;
    const uint32_t v = detail::DeviceRead(address);
    Notice(h);
    return v;
  }
  if (a < 0x200000) {
    h.clk += 3;
    return kUnmappedRead;
  }
  if (a < 0x800000) {
    h.clk += 5;
    return Flash[address & (kFlashBytes - 1)];
  }
  if (a < 0xA00000) {
    h.clk += 8;
    return Sdram[address & (kSdramWords - 1)];
  }
  h.clk += 3;
  return kUnmappedRead;
}

K41_INLINE void MemWrite(uint32_t address, uint32_t value, Hot& h) {
  const int32_t a = static_cast<int32_t>(address);
  if (a < 0x1800) {
    h.clk += 3;
    const uint32_t cell = address & kImageMask;
    asmb::Asm().MemoryImage[cell].Value = value;
    ImageWrittenCell = ImageWritten && ImageWrittenCell != cell ? kImageWords : cell;
    ImageWritten = true;
    EndFastPath(h);
    return;
  }
  if (a >= 0x200000 && a < 0x400000) {
    h.clk += 3;
    const uint32_t i = address & (kRamWords - 1);
    detail::BeforeRamWrite(i);
    Ram[i] = value;
    return;
  }
  if (a >= 0xA00000) return;  // no wait clocks up there
  h.clk += 3;
  if (a >= 0x2000 && a < 0x2400) {
    detail::DeviceWrite(address, value);
    Notice(h);
  } else if (a >= 0x800000) {
    Sdram[address & (kSdramWords - 1)] = value;
  }
}

K41_INLINE uint32_t ZN(uint32_t f, uint32_t r) {
  return (f & ~(flagZ | flagN)) | (r == 0 ? flagZ : 0u) | (r >> 31) << 2;
}

// C, N, V and S of an add or subtract follow from the top bits of A, B and R
// alone (the carry or borrow into bit 31 is their xor), with or without a
// carry in, so a table of eight does the carry and overflow arithmetic.
constexpr std::array<uint8_t, 8> ArithTable(bool subtract) {
  std::array<uint8_t, 8> t{};
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t a = i & 1u, b = (i >> 1) & 1u, r = (i >> 2) & 1u;
    const uint32_t c = subtract ? (~a & b) | (~(a ^ b) & r) : (a & b) | ((a | b) & ~r);
    const uint32_t v = subtract ? (a ^ b) & (a ^ r) : ~(a ^ b) & (a ^ r);
    t[i] = static_cast<uint8_t>((c & 1u) | r << 2 | (v & 1u) << 3 | ((r ^ v) & 1u) << 4);
  }
  return t;
}
constexpr std::array<uint8_t, 8> kAddFlags = ArithTable(false), kSubFlags = ArithTable(true);

// z: the Z the operation leaves when R is 0 (adc and sbc keep it).
K41_INLINE uint32_t ArithFlags(const std::array<uint8_t, 8>& table, uint32_t f, uint32_t a, uint32_t b, uint32_t r,
                               uint32_t z) {
  return (f & ~31u) | table[a >> 31 | (b >> 31) << 1 | (r >> 31) << 2] | (r == 0 ? z : 0u);
}

K41_INLINE uint32_t Slam(uint32_t a, uint32_t b) {
  uint32_t r = 0;
  for (uint32_t i = 0; i < 4; ++i)
    r |= uint32_t{SlamLane(a, (b >> (2 * i)) & 3u, (b >> (8 + i)) & 1u, (b >> (12 + i)) & 1u)} << (8 * i);
  return r;
}

// The result of an ALU operation; f is status as the operation finds it.
K41_INLINE uint32_t AluResult(uint32_t op, uint32_t a, uint32_t b, uint32_t f) {
  const bool large = static_cast<int32_t>(b) >= 32;
  const uint32_t cnt = b & 31u;
  switch (op) {
    case aluADD: return a + b;
    case aluADC: return a + b + (f & flagC);
    case aluSUB: return a - b;
    case aluSBC: return a - b - (f & flagC);
    case aluAND: return a & b;
    case aluOR: return a | b;
    case aluXOR: return a ^ b;
    case aluANDNOT: return a & ~b;
    case aluLSL: return large ? 0 : a << cnt;
    case aluLSR: return large ? 0 : a >> cnt;
    case aluROL: return large ? a : std::rotl(a, static_cast<int>(cnt));
    case aluROR: return large ? a : std::rotr(a, static_cast<int>(cnt));
    case aluASR:
      return large ? ((a >> 31) ? 0xFFFFFFFFu : 0u) : static_cast<uint32_t>(static_cast<int32_t>(a) >> cnt);
    case aluSLAM: return Slam(a, b);
    case aluRORC:
      return large ? 0 : cnt == 0 ? a : (a >> cnt) | ((f & flagC) ? ~0u << (32 - cnt) : 0u);
    default: return 0;  // op 15
  }
}

// Shifts and rotates: the carry is an end bit of A whatever the count; a
// large count keeps it.
K41_INLINE uint32_t ShiftFlags(uint32_t f, uint32_t b, uint32_t r, uint32_t carry) {
  return ZN(static_cast<int32_t>(b) >= 32 ? f : (f & ~flagC) | carry, r);
}

// The working flags word after an ALU operation with result r.
K41_INLINE uint32_t AluFlags(uint32_t op, uint32_t a, uint32_t b, uint32_t r, uint32_t f) {
  switch (op) {
    case aluADD: return ArithFlags(kAddFlags, f, a, b, r, flagZ);
    case aluADC: return ArithFlags(kAddFlags, f, a, b, r, f & flagZ);
    case aluSUB: return ArithFlags(kSubFlags, f, a, b, r, flagZ);
    case aluSBC: return ArithFlags(kSubFlags, f, a, b, r, f & flagZ);
    case aluAND:
    case aluXOR:
    case aluANDNOT: return ZN(f & ~(flagV | flagS), r);
    case aluOR: return (f & ~flagZ) | (r == 0 ? flagZ : 0u);
    case aluLSL:
    case aluROL: return ShiftFlags(f, b, r, a >> 31);
    case aluLSR:
    case aluROR:
    case aluASR:
    case aluRORC: return ShiftFlags(f, b, r, a & 1u);
    case aluSLAM: return ZN(f, r);
    default: return (f & ~(flagC | flagZ | flagN)) | flagZ;  // op 15
  }
}

K41_INLINE uint32_t Materialize(Hot& h) {
  if (h.lop != kFlagsReady) {
    const uint32_t op = h.lop & ~kZnPending;
    uint32_t f = op == kFlagsReady       ? h.wf
                 : op == kFlagsAreStatus ? h.st
                                         : AluFlags(op, h.la, h.lb, AluResult(op, h.la, h.lb, h.st), h.st);
    if (h.lop & kZnPending) f = (f & ~(flagZ | flagN)) | h.zn;
    h.wf = f;
    h.lop = kFlagsReady;
  }
  return h.wf;
}

K41_INLINE void FetchLong(Hot& h) {
  LongImmediate = asmb::Asm().MemoryImage[h.pc & kImageMask].Value;
  h.pc += 1;
  h.clk += 2;
}

K41_INLINE void Skip(uint32_t w, Hot& h) {
  if (HasLongImmediate(w)) FetchLong(h);
}

K41_INLINE void Execute(uint32_t w, Hot& h) {
  Materialize(h);  // this instruction may write status
  const uint32_t cls = Class(w), op = Op(w), rd = Rd(w), ra = Ra(w);
  if (cls != clsMemory) {
    uint32_t a, b;
    if (cls == clsRegReg) {
      a = GetReg(ra, h);
      b = GetReg(Rb(w), h);
    } else if (cls == clsRegImm) {
      a = GetReg(ra, h);  // read before the long immediate moves the pc
      if (Imm7(w) == kLongImmediate) {
        FetchLong(h);
        b = LongImmediate;
      } else {
        b = static_cast<uint32_t>(SignExtend7(Imm7(w)));
      }
    } else {
      a = GetReg(rd, h);
      b = static_cast<uint32_t>(SignExtend14(Imm14(w)));
    }
    const uint32_t f = h.st;
    const uint32_t r = AluResult(op, a, b, f);
    if (FBit(w) || rd == rStatus) {  // the flags cannot wait for a status that changes
      h.wf = AluFlags(op, a, b, r, f);
      h.lop = kFlagsReady;
      if (FBit(w)) h.st = h.wf;
    } else {
      h.lop = op;
      h.la = a;
      h.lb = b;
    }
    SetReg(rd, r, h);
    return;
  }
  if (op <= memStorePost) {
    const uint32_t s = static_cast<uint32_t>(SignExtend7(Imm7(w)));
    const uint32_t base = GetReg(ra, h);
    const bool load = (op & 1u) == 0;
    const uint32_t address = op >= memLoadPost ? base : base + s;
    uint32_t value;
    if (load) {
      value = MemRead(address, h);
      SetReg(rd, value, h);
    } else {
      value = GetReg(rd, h);
      MemWrite(address, value, h);
    }
    h.wf = ZN(Materialize(h), value);
    if (FBit(w)) h.st = h.wf;
    if (load) SetReg(rd, value, h);
    if (op >= memLoadPre) SetReg(ra, base + s, h);
    return;
  }
  if (op == memJL) {
    if (rd != 0) SetReg(rd, MakeLinkWord(h.st, h.pc), h);
    h.pc = Imm14(w);
    h.clk += 2;
    return;
  }
  if (op == memJP) {
    const uint32_t v = GetReg(ra, h);
    h.pc = LinkAddress(v);
    if (FBit(w)) h.st = LinkFlags(v);
    if (ra == rILR) InterruptActive = false;
    h.clk += 2;
  }
  // 8-15: no operation
}

// ---- the fast path ------------------------------------------------------------
// Each program word is kept decoded beside the image; a cell with its
// breakpoint set runs the loop's stop instead of its handler. A word that
// changed (a new assembly, a store into the image) is decoded again
// when the next call begins or, for a store during a call, before the next
// fetch.
// Instructions that name the pc or status as an operand or destination go
// through Execute above; every other one runs a handler made for its form, so
// the loop neither decodes fields nor tests for the special registers.

enum : uint8_t {
  kGeneric = 0,
  kNop,
  kBranch,  // rd = pc: pc := pc + imm14, without f
  kJl,
  kJp,
  kJpF,
  kConditional,  // any condition but 15; the instruction's own kind is in `then`
  kWrap,  // past the end of the image: on at the cell the pc names
  kMem = 8,   // + op (0-5) + 6 with f
  kAlu = 32,  // + op + 16 * form + 48 with f
  kStop = 128,  // not a kind: the run loop's stop at a breakpoint
};
enum : uint32_t { kFormRR = 0, kFormRI = 1, kFormLong = 2 };
constexpr uint32_t kScratch = kRegisterCount;  // discarded results land here

struct TDecoded {
  const void* run = nullptr;   // the run loop's handler of `kind`, or its stop at a breakpoint
  const void* runThen = nullptr;  // the handler of `then`
  uint32_t word;
  uint32_t imm;
  uint8_t kind, a, b, d;  // operand A, operand B (or stored register), destination
  uint8_t wb;    // write-back register of loads and stores
  uint8_t then;  // the kind to run when a condition holds
  uint16_t at;   // the cell's address, for the trace
};

TDecoded DecodeKind(uint32_t w);

TDecoded Decode(uint32_t w) {
  TDecoded d = DecodeKind(w);
  if (Cond(w) != condAlways) {
    d.then = d.kind;
    d.kind = kConditional;
  }
  return d;
}

TDecoded DecodeKind(uint32_t w) {
  TDecoded d{};
  d.word = w;
  d.kind = kGeneric;
  const uint32_t cls = Class(w), op = Op(w), rd = Rd(w), ra = Ra(w), rb = Rb(w);
  const bool f = FBit(w);
  auto dest = [](uint32_t r) { return static_cast<uint8_t>(r == 0 ? kScratch : r); };
  if (cls != clsMemory) {
    const uint32_t a = cls == clsShortImm ? rd : ra;
    d.imm = static_cast<uint32_t>(cls == clsShortImm ? SignExtend14(Imm14(w)) : SignExtend7(Imm7(w)));
    if (cls == clsShortImm && rd == rPC && op == aluADD && !f) {
      d.kind = kBranch;
      return d;
    }
    if (rd >= rStatus || a >= rStatus || (cls == clsRegReg && rb >= rStatus)) return d;
    const uint32_t form = cls == clsRegReg ? kFormRR : HasLongImmediate(w) ? kFormLong : kFormRI;
    d.kind = static_cast<uint8_t>(kAlu + op + 16 * form + (f ? 48 : 0));
    d.a = static_cast<uint8_t>(a);
    d.b = static_cast<uint8_t>(rb);
    d.d = dest(rd);
    return d;
  }
  if (op <= memStorePost) {
    if (rd >= rStatus || ra >= rStatus) return d;
    d.kind = static_cast<uint8_t>(kMem + op + (f ? 6 : 0));
    d.a = static_cast<uint8_t>(ra);
    d.b = static_cast<uint8_t>(rd);
    d.d = dest(rd);
    d.wb = dest(ra);
    d.imm = static_cast<uint32_t>(SignExtend7(Imm7(w)));
  } else if (op == memJL) {
    if (rd >= rStatus) return d;
    d.kind = kJl;
    d.d = dest(rd);
    d.imm = Imm14(w);
  } else if (op == memJP) {
    if (ra >= rStatus) return d;
    d.kind = f ? kJpF : kJp;
    d.a = static_cast<uint8_t>(ra);
  } else {
    d.kind = kNop;
  }
  return d;
}

// Handlers are filled in by the run loop, which checks every entry against
// its cell when a call begins. The loop steps from entry to entry; the two
// entries after the image (reached from its last words, also over a long
// immediate) send it back to the start.
std::array<TDecoded, kImageWords + 2> Decoded = [] {
  std::array<TDecoded, kImageWords + 2> t;
  t.fill(Decode(0));
  for (uint32_t i = 0; i < t.size(); ++i) t[i].at = static_cast<uint16_t>(i & kImageMask);
  t[kImageWords].kind = t[kImageWords + 1].kind = kWrap;
  return t;
}();

template <uint32_t Op, uint32_t Form, bool F>
K41_INLINE void AluFast(const TDecoded& d, Hot& h) {
  const uint32_t a = h.r[d.a];
  uint32_t b;
  if constexpr (Form == kFormRR) {
    b = h.r[d.b];
  } else if constexpr (Form == kFormRI) {
    b = d.imm;
  } else {
    // The next entry holds the image's word (the two past the end too).
    b = LongImmediate = (&d)[1].word;
    h.pc += 1;
    h.clk += 2;
  }
  const uint32_t f = h.st;
  const uint32_t r = AluResult(Op, a, b, f);
  if constexpr (F) {
    h.st = AluFlags(Op, a, b, r, f);
    h.lop = kFlagsAreStatus;
  } else {
    h.lop = Op;
    h.la = a;
    h.lb = b;
  }
  h.r[d.d] = r;
}

template <uint32_t Op, bool F>
K41_INLINE void MemFast(const TDecoded& d, Hot& h) {
  h.start = h.clk - 2;  // the fetch is counted already
  constexpr bool load = (Op & 1u) == 0;
  const uint32_t base = h.r[d.a];
  const uint32_t address = Op >= memLoadPost ? base : base + d.imm;
  uint32_t value;
  if constexpr (load) {
    value = MemRead(address, h);
    h.r[d.d] = value;
  } else {
    value = h.r[d.b];
    MemWrite(address, value, h);
  }
  if constexpr (F) {
    h.wf = ZN(Materialize(h), value);
    h.st = h.wf;
  } else {
    // Only Z and N are known here; the rest can wait like the operation's.
    h.zn = ZN(0, value);
    h.lop |= kZnPending;
  }
  if constexpr (load) h.r[d.d] = value;
  if constexpr (Op >= memLoadPre) h.r[d.wb] = base + d.imm;
}

// Every cost goes to both counts; the public routines run on the globals.
template <class F>
void WithGlobals(F&& body) {
  Hot h{Regs[rPC], Regs[rStatus], 0, WorkingFlags};
  body(h);
  Regs[rPC] = h.pc;
  Regs[rStatus] = h.st;
  WorkingFlags = Materialize(h);
  const auto clocks = static_cast<uint32_t>(h.clk + h.bias);
  InstructionClockCount = static_cast<int32_t>(static_cast<uint32_t>(InstructionClockCount) + clocks);
  FrameClockCount = static_cast<int32_t>(static_cast<uint32_t>(FrameClockCount) + clocks);
}

}  // namespace

uint8_t SlamLane(uint32_t a, uint32_t selector, bool enable, bool reverse) {
  if (!enable) return reverse ? 0xFF : 0x00;
  const uint8_t byte = static_cast<uint8_t>(a >> (8 * (selector & 3u)));
  return reverse ? BitReverse[byte] : byte;
}

uint32_t AluOperation(uint32_t op, uint32_t a, uint32_t b) {
  op &= 15u;
  const uint32_t f = Regs[rStatus];
  const uint32_t r = AluResult(op, a, b, f);
  WorkingFlags = AluFlags(op, a, b, r, f);
  return r;
}

void EvaluateCondition(uint32_t cond) {
  cond &= 15u;
  ConditionResult = Holds(cond, Regs[rStatus]);
  LockRequest = cond == condLock;
  UnlockRequest = cond == condAlways;
}

void ExecuteInstruction() {
  WithGlobals([](Hot& h) { Execute(InstructionRegister, h); });
}

void SkipInstruction() {
  WithGlobals([](Hot& h) { Skip(InstructionRegister, h); });
}

void FetchLongImmediate() {
  WithGlobals([](Hot& h) { FetchLong(h); });
}

uint32_t ReadEmulatedMemory(uint32_t address) {
  uint32_t v = 0;
  WithGlobals([&](Hot& h) { v = MemRead(address, h); });
  return v;
}

void WriteEmulatedMemory(uint32_t address, uint32_t value) {
  WithGlobals([&](Hot& h) { MemWrite(address, value, h); });
}

void ResolveInterrupts() {
  if (Uart.RxPending)
    PendingInterrupt = intUartRx;
  else if (EmulatorTimer.birqTIMER_I && EmulatorTimer.birqTIMER_I_En)
    PendingInterrupt = intTimer;
  else if (Uart.TxPending)
    PendingInterrupt = intUartTx;
  else if (Uart.AuxPending)
    PendingInterrupt = intUartAux;
  else if (VBlankPending && VBlankEnable)
    PendingInterrupt = intVBlank;
  else
    PendingInterrupt = 0;
  if (PendingInterrupt > 0) detail::NeedAttention();
}

void AcknowledgeInterrupt(int32_t number) {
  if (number == static_cast<int32_t>(intVBlank))
    VBlankPending = false;
  else if (number == static_cast<int32_t>(intTimer))
    EmulatorTimer.birqTIMER_I = false;
}

int32_t EmulatorBudget(double clocks) {
  if (!(clocks >= 0.5)) return 0;  // also NaN
  if (clocks >= static_cast<double>(kMaxBudget)) return kMaxBudget;
  return static_cast<int32_t>(std::nearbyint(clocks));  // halves to even, as the field rounds
}

template <bool F>
K41_INLINE void JpFast(const TDecoded& d, Hot& h) {
  const uint32_t v = h.r[d.a];
  h.pc = LinkAddress(v);
  if constexpr (F) {
    Materialize(h);
    h.st = LinkFlags(v);
  }
  if (d.a == rILR) InterruptActive = false;
  h.clk += 2;
}

// Threaded dispatch: every handler ends in its own copy of the bookkeeping
// and of the jump to the next handler, so each jump predicts from the
// handler it leaves rather than all sharing one hard-to-predict jump. Rare
// work (vertical blank, a running timer, a pending interrupt, the end of the
// budget) leaves the common path by one combined test. An instruction that
// does not jump steps to the next decoded entry without going back to the
// pc, and a breakpoint is its cell's handler, so the common path looks for
// neither.
void RunEmulator(int32_t budget, uint32_t* target) {
  static void* const kTargets[kStop + 1] = {
      &&L_generic, &&L_nop, &&L_branch, &&L_jl,
      &&L_jp, &&L_jpf, &&L_conditional, &&L_wrap,
      &&L_mem_0_0, &&L_mem_1_0, &&L_mem_2_0, &&L_mem_3_0,
      &&L_mem_4_0, &&L_mem_5_0, &&L_mem_0_1, &&L_mem_1_1,
      &&L_mem_2_1, &&L_mem_3_1, &&L_mem_4_1, &&L_mem_5_1,
      &&L_generic, &&L_generic, &&L_generic, &&L_generic,
      &&L_generic, &&L_generic, &&L_generic, &&L_generic,
      &&L_generic, &&L_generic, &&L_generic, &&L_generic,
      &&L_alu_0_0_0, &&L_alu_1_0_0, &&L_alu_2_0_0, &&L_alu_3_0_0,
      &&L_alu_4_0_0, &&L_alu_5_0_0, &&L_alu_6_0_0, &&L_alu_7_0_0,
      &&L_alu_8_0_0, &&L_alu_9_0_0, &&L_alu_10_0_0, &&L_alu_11_0_0,
      &&L_alu_12_0_0, &&L_alu_13_0_0, &&L_alu_14_0_0, &&L_alu_15_0_0,
      &&L_alu_0_1_0, &&L_alu_1_1_0, &&L_alu_2_1_0, &&L_alu_3_1_0,
      &&L_alu_4_1_0, &&L_alu_5_1_0, &&L_alu_6_1_0, &&L_alu_7_1_0,
      &&L_alu_8_1_0, &&L_alu_9_1_0, &&L_alu_10_1_0, &&L_alu_11_1_0,
      &&L_alu_12_1_0, &&L_alu_13_1_0, &&L_alu_14_1_0, &&L_alu_15_1_0,
      &&L_alu_0_2_0, &&L_alu_1_2_0, &&L_alu_2_2_0, &&L_alu_3_2_0,
      &&L_alu_4_2_0, &&L_alu_5_2_0, &&L_alu_6_2_0, &&L_alu_7_2_0,
      &&L_alu_8_2_0, &&L_alu_9_2_0, &&L_alu_10_2_0, &&L_alu_11_2_0,
      &&L_alu_12_2_0, &&L_alu_13_2_0, &&L_alu_14_2_0, &&L_alu_15_2_0,
      &&L_alu_0_0_1, &&L_alu_1_0_1, &&L_alu_2_0_1, &&L_alu_3_0_1,
      &&L_alu_4_0_1, &&L_alu_5_0_1, &&L_alu_6_0_1, &&L_alu_7_0_1,
      &&L_alu_8_0_1, &&L_alu_9_0_1, &&L_alu_10_0_1, &&L_alu_11_0_1,
      &&L_alu_12_0_1, &&L_alu_13_0_1, &&L_alu_14_0_1, &&L_alu_15_0_1,
      &&L_alu_0_1_1, &&L_alu_1_1_1, &&L_alu_2_1_1, &&L_alu_3_1_1,
      &&L_alu_4_1_1, &&L_alu_5_1_1, &&L_alu_6_1_1, &&L_alu_7_1_1,
      &&L_alu_8_1_1, &&L_alu_9_1_1, &&L_alu_10_1_1, &&L_alu_11_1_1,
      &&L_alu_12_1_1, &&L_alu_13_1_1, &&L_alu_14_1_1, &&L_alu_15_1_1,
      &&L_alu_0_2_1, &&L_alu_1_2_1, &&L_alu_2_2_1, &&L_alu_3_2_1,
      &&L_alu_4_2_1, &&L_alu_5_2_1, &&L_alu_6_2_1, &&L_alu_7_2_1,
      &&L_alu_8_2_1, &&L_alu_9_2_1, &&L_alu_10_2_1, &&L_alu_11_2_1,
      &&L_alu_12_2_1, &&L_alu_13_2_1, &&L_alu_14_2_1, &&L_alu_15_2_1,
      &&L_breakpoint,
  };
  if (budget > kMaxBudget) budget = kMaxBudget;
  detail::RenderTarget = target;
  detail::RenderPending = false;
  Hot h{Regs[rPC], Regs[rStatus], 0, WorkingFlags};
  bool lock = InterruptLock;
  uint8_t tp = TracePosition;
  uint16_t* tr = StretchTrace;
  // Hidden from the optimiser, the register file's address stays in a
  // register instead of being rebuilt in every handler.
  asm("" : "+r"(h.r));
  // In the slow path h.clk is the clock count (bias 0). The frame count is
  // FrameClockCount + clock count - frameStart; a blank is due above
  // kFrameClocks.
  int64_t frameStart = -int64_t{FrameClockCount};
  int64_t vblankAt = frameStart + kFrameClocks;
  const int64_t end = budget;
  // The fast path runs until the budget ends or a blank is due, unless a
  // device needs a look after every instruction (it then ends after one).
  auto fastPathEnd = [&](int64_t now) {
    return EmulatorTimer.bTIMER_EN || PendingInterrupt > 0 || lock
               ? now
               : std::min({end, vblankAt + 1, now + int64_t{2 * kStretchTrace}});
  };
  // Nothing but the program's own stores changes the image or its
  // breakpoints during a call, so the decoded words are checked against the
  // image here and after such a store, never at a fetch.
  auto checkCell = [](uint32_t i) {
    TDecoded& e = Decoded[i];
    const TImageCell& c = asmb::Asm().MemoryImage[i];
    if (__builtin_expect(e.word != c.Value || !e.runThen, 0)) {
      e = Decode(c.Value);
      e.at = static_cast<uint16_t>(i);
      e.runThen = kTargets[e.then];
    }
    e.run = kTargets[c.Breakpoint ? uint8_t{kStop} : e.kind];
    if (i < 2) {
      Decoded[kImageWords + i].run = kTargets[kWrap];
      Decoded[kImageWords + i].word = c.Value;
    }
  };
  auto checkDecoded = [&] {
    for (uint32_t i = 0; i < kImageWords; ++i) checkCell(i);
    ImageWritten = false;
  };
  auto checkWritten = [&] {
    if (ImageWrittenCell < kImageWords)
      checkCell(ImageWrittenCell);
    else
      checkDecoded();
    ImageWritten = false;
  };
  checkDecoded();
  StartFastPath(h, fastPathEnd(h.clk));
  uint32_t at = h.pc & kImageMask, w = 0;  // w: the last word executed, once the loop has left
  TDecoded* d = nullptr;
  bool stopped = false;

  // The bookkeeping of a fetch (its 2 clocks with the test for the end of
  // the fast path, the stretch's trace entry, the pc) is done before the
  // jump to the entry's handler; the handlers that can reach a device note
  // the clock count their instruction began at, for the timer.
#define K41_STEP(entry)                             \
  do {                                              \
    h.clk += 2;                                     \
    if (__builtin_expect(h.clk >= 0, 0)) goto slow; \
    d = (entry);                                    \
    *tr++ = d->at;                                  \
    h.pc += 1;                                      \
    goto* d->run;                                   \
  } while (0)
  // On with the next word, past a long immediate, or wherever the pc went.
#define K41_NEXT() K41_STEP(d + 1)
#define K41_NEXT_LONG() K41_STEP(d + 2)
#define K41_JUMPED() K41_STEP(&Decoded[h.pc & kImageMask])

fetch:  // the first instruction of a call runs even at a breakpoint
  h.start = h.clk;
  d = &Decoded[at];
  *tr++ = d->at;
  h.pc += 1;
  h.clk += 2;
  goto* kTargets[d->kind];

L_breakpoint:
  // The fetch of a cell with its breakpoint set, never the first of a call:
  // undone, and the loop stops. The entry before the newest is the
  // instruction that led here (had it stored into the image, the slow path
  // would have run instead), so its word is still decoded.
  FlushStretchTrace(tr, tp);
  tp -= 1;
  h.pc -= 1;
  h.clk -= 2;
  w = Decoded[PcTrace[static_cast<uint8_t>(tp - 1)]].word;
  stopped = true;
  goto done;

L_wrap:  // the fetch is done: only the entry changes
  d = &Decoded[d->at];
  goto* d->run;

L_conditional:
  // The lock changes before the instruction runs, taken or not. While it is
  // held every instruction takes the slow path, where the next one with
  // condition 15 releases it; the fast path never looks at it.
  lock = NextLock(lock, Cond(d->word));
  if (lock) EndFastPath(h);
  if (Holds(Cond(d->word), h.st)) goto* d->runThen;
  Skip(d->word, h);
  K41_JUMPED();

  L_mem_0_0:
    MemFast<0, false>(*d, h);
    K41_NEXT();
  L_mem_0_1:
    MemFast<0, true>(*d, h);
    K41_NEXT();
  L_mem_1_0:
    MemFast<1, false>(*d, h);
    K41_NEXT();
  L_mem_1_1:
    MemFast<1, true>(*d, h);
    K41_NEXT();
  L_mem_2_0:
    MemFast<2, false>(*d, h);
    K41_NEXT();
  L_mem_2_1:
    MemFast<2, true>(*d, h);
    K41_NEXT();
  L_mem_3_0:
    MemFast<3, false>(*d, h);
    K41_NEXT();
  L_mem_3_1:
    MemFast<3, true>(*d, h);
    K41_NEXT();
  L_mem_4_0:
    MemFast<4, false>(*d, h);
    K41_NEXT();
  L_mem_4_1:
    MemFast<4, true>(*d, h);
    K41_NEXT();
  L_mem_5_0:
    MemFast<5, false>(*d, h);
    K41_NEXT();
  L_mem_5_1:
    MemFast<5, true>(*d, h);
    K41_NEXT();
  L_alu_0_0_0:
    AluFast<0, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_1_0_0:
    AluFast<1, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_2_0_0:
    AluFast<2, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_3_0_0:
    AluFast<3, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_4_0_0:
    AluFast<4, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_5_0_0:
    AluFast<5, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_6_0_0:
    AluFast<6, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_7_0_0:
    AluFast<7, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_8_0_0:
    AluFast<8, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_9_0_0:
    AluFast<9, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_10_0_0:
    AluFast<10, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_11_0_0:
    AluFast<11, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_12_0_0:
    AluFast<12, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_13_0_0:
    AluFast<13, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_14_0_0:
    AluFast<14, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_15_0_0:
    AluFast<15, kFormRR, false>(*d, h);
    K41_NEXT();
  L_alu_0_1_0:
    AluFast<0, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_1_1_0:
    AluFast<1, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_2_1_0:
    AluFast<2, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_3_1_0:
    AluFast<3, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_4_1_0:
    AluFast<4, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_5_1_0:
    AluFast<5, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_6_1_0:
    AluFast<6, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_7_1_0:
    AluFast<7, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_8_1_0:
    AluFast<8, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_9_1_0:
    AluFast<9, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_10_1_0:
    AluFast<10, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_11_1_0:
    AluFast<11, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_12_1_0:
    AluFast<12, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_13_1_0:
    AluFast<13, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_14_1_0:
    AluFast<14, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_15_1_0:
    AluFast<15, kFormRI, false>(*d, h);
    K41_NEXT();
  L_alu_0_2_0:
    AluFast<0, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_1_2_0:
    AluFast<1, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_2_2_0:
    AluFast<2, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_3_2_0:
    AluFast<3, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_4_2_0:
    AluFast<4, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_5_2_0:
    AluFast<5, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_6_2_0:
    AluFast<6, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_7_2_0:
    AluFast<7, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_8_2_0:
    AluFast<8, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_9_2_0:
    AluFast<9, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_10_2_0:
    AluFast<10, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_11_2_0:
    AluFast<11, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_12_2_0:
    AluFast<12, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_13_2_0:
    AluFast<13, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_14_2_0:
    AluFast<14, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_15_2_0:
    AluFast<15, kFormLong, false>(*d, h);
    K41_NEXT_LONG();
  L_alu_0_0_1:
    AluFast<0, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_1_0_1:
    AluFast<1, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_2_0_1:
    AluFast<2, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_3_0_1:
    AluFast<3, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_4_0_1:
    AluFast<4, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_5_0_1:
    AluFast<5, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_6_0_1:
    AluFast<6, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_7_0_1:
    AluFast<7, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_8_0_1:
    AluFast<8, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_9_0_1:
    AluFast<9, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_10_0_1:
    AluFast<10, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_11_0_1:
    AluFast<11, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_12_0_1:
    AluFast<12, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_13_0_1:
    AluFast<13, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_14_0_1:
    AluFast<14, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_15_0_1:
    AluFast<15, kFormRR, true>(*d, h);
    K41_NEXT();
  L_alu_0_1_1:
    AluFast<0, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_1_1_1:
    AluFast<1, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_2_1_1:
    AluFast<2, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_3_1_1:
    AluFast<3, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_4_1_1:
    AluFast<4, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_5_1_1:
    AluFast<5, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_6_1_1:
    AluFast<6, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_7_1_1:
    AluFast<7, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_8_1_1:
    AluFast<8, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_9_1_1:
    AluFast<9, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_10_1_1:
    AluFast<10, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_11_1_1:
    AluFast<11, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_12_1_1:
    AluFast<12, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_13_1_1:
    AluFast<13, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_14_1_1:
    AluFast<14, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_15_1_1:
    AluFast<15, kFormRI, true>(*d, h);
    K41_NEXT();
  L_alu_0_2_1:
    AluFast<0, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_1_2_1:
    AluFast<1, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_2_2_1:
    AluFast<2, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_3_2_1:
    AluFast<3, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_4_2_1:
    AluFast<4, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_5_2_1:
    AluFast<5, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_6_2_1:
    AluFast<6, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_7_2_1:
    AluFast<7, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_8_2_1:
    AluFast<8, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_9_2_1:
    AluFast<9, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_10_2_1:
    AluFast<10, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_11_2_1:
    AluFast<11, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_12_2_1:
    AluFast<12, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_13_2_1:
    AluFast<13, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_14_2_1:
    AluFast<14, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_alu_15_2_1:
    AluFast<15, kFormLong, true>(*d, h);
    K41_NEXT_LONG();
  L_branch: {
    const uint32_t r = h.pc + d->imm;
    h.lop = aluADD;
    h.la = h.pc;
    h.lb = d->imm;
    h.pc = r;
    K41_JUMPED();
  }
  L_jl:
    h.r[d->d] = MakeLinkWord(h.st, h.pc);
    h.pc = d->imm;
    h.clk += 2;
    K41_JUMPED();
  L_jp:
    JpFast<false>(*d, h);
    K41_JUMPED();
  L_jpf:
    JpFast<true>(*d, h);
    K41_JUMPED();
  L_nop:
    K41_NEXT();
  L_generic:
    h.start = h.clk - 2;
    Execute(d->word, h);
    K41_JUMPED();

slow:
  // In the order of the machine: vertical blank, timer, interrupt entry,
  // then the end of the budget and the breakpoint of the next instruction.
  h.clk += h.bias - 2;  // the next fetch is not made yet
  h.start += h.bias;
  h.bias = 0;
  FlushStretchTrace(tr, tp);
  w = d->word;
  if (ImageWritten) checkWritten();
  if (Cond(w) == condAlways) lock = false;
  if (h.clk > vblankAt) {
    VBlankPending = true;
    ResolveInterrupts();
    if (target) detail::RenderPending = true;
    frameStart = h.clk;
    vblankAt = h.clk + kFrameClocks;
  }
  if (EmulatorTimer.bTIMER_EN) EmulatorTimer.ClockIt(static_cast<int32_t>(h.clk - h.start));
  if (PendingInterrupt > 0 && !lock && !InterruptActive) {
    // The entry after the newest keeps where the program goes on once the
    // handler returns.
    PcTrace[tp] = h.pc & kImageMask;
    InterruptActive = true;
    Regs[rILR] = MakeLinkWord(h.st, h.pc);
    h.pc = static_cast<uint32_t>(PendingInterrupt) + 7;
    AcknowledgeInterrupt(PendingInterrupt);
    h.clk += 3;
    if (h.clk >= end) goto done;
    at = h.pc & kImageMask;
    if (asmb::Asm().MemoryImage[at].Breakpoint) {
      stopped = true;
      goto done;
    }
    StartFastPath(h, fastPathEnd(h.clk));
    goto fetch;
  }
  at = h.pc & kImageMask;
  if (h.clk >= end) {
    PcTrace[tp] = at;
    goto done;
  }
  if (!asmb::Asm().MemoryImage[at].Breakpoint) {
    StartFastPath(h, fastPathEnd(h.clk));
    goto fetch;
  }
  stopped = true;
  PcTrace[tp] = at;

done:
#undef K41_JUMPED
#undef K41_NEXT_LONG
#undef K41_NEXT
#undef K41_STEP
  InstructionRegister = w;
  TracePosition = tp;
  Regs[rPC] = h.pc;
  Regs[rStatus] = h.st;
  WorkingFlags = Materialize(h);
  InterruptLock = lock;
  InstructionClockCount = static_cast<int32_t>(h.clk + h.bias);
  FrameClockCount = static_cast<int32_t>(h.clk + h.bias - frameStart);
  detail::FlushPendingRender();
  detail::RenderTarget = nullptr;
  if (stopped && detail::Host) detail::Host->StopEmulation();
}

}  // namespace emu
