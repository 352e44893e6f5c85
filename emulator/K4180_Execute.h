// The meaning of every instruction, written once: the executor's routines
// and the run loop both execute through these. The state a run keeps in
// registers is Hot; the machine holds the rest. Not for callers.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "emulator/K4180_Emulator.h"

#if defined(__GNUC__)
#define K41_INLINE inline __attribute__((always_inline))
#else
#define K41_INLINE inline
#endif

namespace emu::detail {

using namespace k4180;

// Values of the working flags' state (Hot::fs bits 0-7) beside the ALU ops.
constexpr uint32_t kFlagsReady = 16;      // wf is up to date
constexpr uint32_t kFlagsAreStatus = 17;  // wf is status (an ALU operation with f wrote both)
// The add of a branch without f: la is the pc's base, lb the branch's own
// part of the pc in bits 0-15 and its imm14 in bits 16-29 (the run loop
// keeps them so).
constexpr uint32_t kFlagsBranch = 18;
// The same with the pc's base not in la but still h.pc (the run loop moves
// it to la before the base changes).
constexpr uint32_t kFlagsBranchAtBase = 19;
// Added to any of them: then Z and N are those of zn, the value of a load or
// store without f (the rest of its flags are still to be worked out).
constexpr uint32_t kZnPending = 32;

// Values of the status state (Hot::fs bits 8-15) beside aluADD and aluSUB.
constexpr uint32_t kStatusReady = 16;  // st is status
// An and, xor or andnot with f: st is status with Z, N, V and S clear; Z
// and N are to come from zv, its result.
constexpr uint32_t kStatusLogic = 17;

// The state the loop keeps in registers; the public routines wrap it around
// the machine's.
struct Hot {
  TK4180Machine& m;
  uint32_t pc;
  // Status, read through Status() and written through SetStatus(). An add
  // or subtract with f leaves its flags to be worked out when something
  // reads them: bits 8-15 of fs are its op, sa is its operand A and zv its
  // result (B follows from them), st the status it found (whose bits 5-31
  // it keeps and whose flags it does not read). Whatever the state, Z is set
  // exactly when zv is 0, so the conditions on Z read it directly.
  uint32_t st;
  int64_t clk;
  uint32_t wf;
  uint32_t sa = 0;
  uint32_t zv = (st & flagZ) ^ flagZ;
  // An ALU operation without f leaves its flags to be worked out when a load
  // or store with f (or the end of the run) needs them: bits 0-7 of fs are
  // its op (or one of the values above), la and lb its operands, zn the
  // value of a load or store since, which gives Z and N. Status is what the
  // operation found: whatever writes status first works them out.
  uint32_t la = 0, lb = 0;
  // The state of the working flags in bits 0-7, of status in bits 8-15: an
  // operation with f sets both with one write.
  uint32_t fs = kFlagsReady | kStatusReady << 8;
  uint32_t zn = 0;
  uint32_t li = m.LongImmediate;  // the long immediate
  // The clock count the instruction began at, for the timer; only the run
  // loop keeps it, and only where an instruction can reach a device.
  int64_t start = 0;
  uint32_t* r = m.Regs;  // the register file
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
  h.m.AttentionNeeded = false;
  h.bias = end + 2;
  h.clk -= h.bias;
}

// After a device access: did the device ask for the loop's attention?
K41_INLINE void Notice(Hot& h) {
  if (h.m.AttentionNeeded) EndFastPath(h);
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

K41_INLINE uint32_t Status(Hot& h) {
  const uint32_t sop = h.fs >> 8;
  if (sop != kStatusReady) {
    if (sop == kStatusLogic) {
      h.st = ZN(h.st, h.zv);
    } else {
      const bool add = sop == aluADD;
      const uint32_t b = add ? h.zv - h.sa : h.sa - h.zv;
      h.st = ArithFlags(add ? kAddFlags : kSubFlags, h.st, h.sa, b, h.zv, flagZ);
    }
    h.fs = (h.fs & 0xFFu) | kStatusReady << 8;
  }
  return h.st;
}

// Status for an operation that reads only its C and Z and its bits 5-31
// (adc, sbc, and, xor, andnot): a pending add or subtract gives its carry
// or borrow by one compare, leaving N, V and S 0, which they do not read.
K41_INLINE uint32_t StatusCZ(Hot& h) {
  const uint32_t sop = h.fs >> 8;
  if (sop == kStatusReady) return h.st;
  if (sop == kStatusLogic) return h.st | (h.zv == 0 ? flagZ : 0u);
  // A + B wraps below A exactly when it carries; A - B lies above A exactly
  // when it borrows.
  const uint32_t c = sop == aluADD ? h.zv < h.sa : h.zv > h.sa;
  return (h.st & ~31u) | c | (h.zv == 0 ? flagZ : 0u);
}

// Status for an and, xor or andnot with f, which reads only its C and its
// bits 5-31 (the logic state keeps them in st as they are). fs has no bits
// above 15, so it tests the status state without taking it out.
K41_INLINE uint32_t StatusC(Hot& h) {
  if (__builtin_expect(h.fs >= kStatusReady << 8, 1)) return h.st;
  const uint32_t c = h.fs >> 8 == aluADD ? h.zv < h.sa : h.zv > h.sa;
  return (h.st & ~31u) | c;
}

K41_INLINE void SetStatus(Hot& h, uint32_t v) {
  h.st = v;
  h.fs = (h.fs & 0xFFu) | kStatusReady << 8;
  h.zv = (v & flagZ) ^ flagZ;
}

// An ALU operation with f: status and the working flags become v; zv is 0
// exactly when v has Z set (most operations' result will do).
K41_INLINE void SetFlagsAndStatus(Hot& h, uint32_t v, uint32_t zv) {
  h.st = v;
  h.fs = kFlagsAreStatus | kStatusReady << 8;
  h.zv = zv;
}

// An add or subtract with f (op aluADD or aluSUB) of a giving r:
// status and the working flags are its flags, not worked out yet.
K41_INLINE void SetFlagsAndStatusLazily(Hot& h, uint32_t op, uint32_t a, uint32_t r) {
  h.fs = kFlagsAreStatus | op << 8;
  h.sa = a;
  h.zv = r;
}

// An and, xor or andnot with f giving r, status as it found it f (of which
// it reads only C and bits 5-31): status and the working flags are its
// flags, Z and N not worked out yet.
K41_INLINE void SetFlagsAndStatusLogic(Hot& h, uint32_t f, uint32_t r) {
  h.st = f & ~(flagZ | flagN | flagV | flagS);
  h.fs = kFlagsAreStatus | kStatusLogic << 8;
  h.zv = r;
}

// An ALU operation without f leaves its working flags to be worked out.
K41_INLINE void SetFlagsLazily(Hot& h, uint32_t op, uint32_t a, uint32_t b) {
  h.fs = (h.fs & ~0xFFu) | op;
  h.la = a;
  h.lb = b;
}

// The loop keeps the pc and status in h only: every flag-setting instruction
// reads and writes status, so a trip through memory would chain them.
K41_INLINE uint32_t GetReg(uint32_t r, Hot& h) {
  if (__builtin_expect(r >= rStatus, 0)) return r == rPC ? h.pc : Status(h);
  return h.r[r];
}

// A write to the pc must stay a branch: made a conditional move, it would put
// every result on the path to the next fetch.
K41_INLINE void SetReg(uint32_t r, uint32_t v, Hot& h) {
  if (__builtin_expect(r >= rStatus, 0)) {
    asm volatile("");
    if (r == rPC)
      h.pc = v;
    else
      SetStatus(h, v);
  } else if (r != 0) {
    h.r[r] = v;
  }
}

K41_INLINE uint32_t MemRead(uint32_t address, Hot& h) {
  const int32_t a = static_cast<int32_t>(address);
  if (a < 0x1800) {
    h.clk += 3;
    return h.m.Image[address & kImageMask].Value;
  }
  if (a >= 0x200000 && a < 0x400000) {
    h.clk += 5;
    return h.m.Ram[address & (kRamWords - 1)];
  }
  if (a < 0x2000) {
    h.clk += 3;
    return kUnmappedRead;
  }
  if (a < 0x2200) {
    h.clk += 6;
    h.start = h.clk - 8;  // the timer sees the instruction's clocks from its fetch on
    const uint32_t v = h.m.DeviceRead(address);
    Notice(h);
    return v;
  }
  if (a < 0x200000) {
    h.clk += 3;
    return kUnmappedRead;
  }
  if (a < 0x800000) {
    h.clk += 5;
    return h.m.Flash[address & (kFlashBytes - 1)];
  }
  if (a < 0xA00000) {
    h.clk += 8;
    return h.m.Sdram[address & (kSdramWords - 1)];
  }
  h.clk += 3;
  return kUnmappedRead;
}

// A store into the image: the run loop takes its slow path after the
// instruction and decodes the written cell again there.
K41_INLINE void ImageWrite(uint32_t address, uint32_t value, Hot& h) {
  h.clk += 3;
  const uint32_t cell = address & kImageMask;
  h.m.Image[cell].Value = value;
  h.m.ImageWrittenCell = h.m.ImageWritten && h.m.ImageWrittenCell != cell ? kImageWords : cell;
  h.m.ImageWritten = true;
  EndFastPath(h);
}

// A store above the image.
K41_INLINE void DataWrite(uint32_t address, uint32_t value, Hot& h) {
  const int32_t a = static_cast<int32_t>(address);
  if (a >= 0x200000 && a < 0x400000) {
    h.clk += 3;
    const uint32_t i = address & (kRamWords - 1);
    h.m.BeforeRamWrite(i);
    h.m.Ram[i] = value;
    return;
  }
  if (a >= 0xA00000) return;  // no wait clocks up there
  h.clk += 3;
  if (a >= 0x2000 && a < 0x2400) {
    h.start = h.clk - 5;  // the timer sees the instruction's clocks from its fetch on
    h.m.DeviceWrite(address, value);
    Notice(h);
  } else if (a >= 0x800000) {
    h.m.Sdram[address & (kSdramWords - 1)] = value;
  }
}

K41_INLINE void MemWrite(uint32_t address, uint32_t value, Hot& h) {
  if (static_cast<int32_t>(address) < 0x1800)
    ImageWrite(address, value, h);
  else
    DataWrite(address, value, h);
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
  const uint32_t lop = h.fs & 0xFFu;
  if (lop != kFlagsReady) {
    uint32_t op = lop & ~kZnPending, a = h.la, b = h.lb;
    if (op == kFlagsBranch || op == kFlagsBranchAtBase) {
      a = (op == kFlagsBranch ? a : h.pc) + (b & 0xFFFFu);
      b = static_cast<uint32_t>(SignExtend14(b >> 16));
      op = aluADD;
    }
    uint32_t f = op == kFlagsReady       ? h.wf
                 : op == kFlagsAreStatus ? Status(h)
                                         : AluFlags(op, a, b, AluResult(op, a, b, Status(h)), Status(h));
    if (lop & kZnPending) f = ZN(f, h.zn);
    h.wf = f;
    h.fs = (h.fs & ~0xFFu) | kFlagsReady;
  }
  return h.wf;
}

K41_INLINE void FetchLong(Hot& h) {
  h.li = h.m.Image[h.pc & kImageMask].Value;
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
        b = h.li;
      } else {
        b = static_cast<uint32_t>(SignExtend7(Imm7(w)));
      }
    } else {
      a = GetReg(rd, h);
      b = static_cast<uint32_t>(SignExtend14(Imm14(w)));
    }
    const uint32_t f = Status(h);
    const uint32_t r = AluResult(op, a, b, f);
    if (FBit(w) || rd == rStatus) {  // the flags cannot wait for a status that changes
      h.wf = AluFlags(op, a, b, r, f);
      h.fs = (h.fs & ~0xFFu) | kFlagsReady;
      if (FBit(w)) SetStatus(h, h.wf);
    } else {
      SetFlagsLazily(h, op, a, b);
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
    if (FBit(w)) SetStatus(h, h.wf);
    if (load) SetReg(rd, value, h);
    if (op >= memLoadPre) SetReg(ra, base + s, h);
    return;
  }
  if (op == memJL) {
    if (rd != 0) SetReg(rd, MakeLinkWord(Status(h), h.pc), h);
    h.pc = Imm14(w);
    h.clk += 2;
    return;
  }
  if (op == memJP) {
    const uint32_t v = GetReg(ra, h);
    h.pc = LinkAddress(v);
    if (FBit(w)) SetStatus(h, LinkFlags(v));
    if (ra == rILR) h.m.InterruptActive = false;
    h.clk += 2;
  }
  // 8-15: no operation
}

}  // namespace emu::detail
