// The run loop's dispatch: the program's words decoded once into handlers
// and operands, threaded through computed jumps. What the instructions mean
// is K4180_Execute.h; this unit only decides how the loop gets from one to
// the next, so it can be swapped and measured on its own.
#include <algorithm>
#include <memory>

#include "emulator/K4180_Emulator.h"
#include "emulator/K4180_Execute.h"

namespace emu {

using namespace k4180;
using namespace detail;

namespace {

// ---- the decoded program ------------------------------------------------------
// Each program word is kept decoded beside the image; a cell with its
// breakpoint set runs the loop's stop instead of its handler. A word that
// changed (a new assembly, a store between calls) is decoded again when the
// next call begins; a store during a call marks its cell to be decoded again
// when it is fetched.
// Instructions that name the pc or status as an operand or destination go
// through Execute; every other one runs a handler made for its form, so the
// loop neither decodes fields nor tests for the special registers.

enum : uint8_t {
  kGeneric = 0,
  kNop,
  kBranch,  // rd = pc: pc := pc + imm14, without f
  kJl,
  kJp,
  kJpF,
  // Conditions 0-9 and 14; the instruction's own kind is in `then`.
  // Conditions 10-13 always execute and leave the lock: those words take
  // the kind of their instruction.
  kCondZ,
  kCondNZ,
  kCondFlag,  // the other flag tests
  kCondLock,  // 14: sets the lock
  kBranchZ,   // a branch on Z or NZ, one handler
  kBranchNZ,
  kWrap,      // past the end of the image: on at the cell the pc names
  kRedecode,  // written during this call: decoded at its fetch
  kBranchPc,  // a branch under another condition: the target from the pc
  kMem = 16,  // + op (0-5) + 6 with f
  kAlu = 32,  // + op + 16 * form + 48 with f
  kStop = 128,  // not a kind: the run loop's stop at a breakpoint
};
enum : uint32_t { kFormRR = 0, kFormRI = 1, kFormLong = 2 };
constexpr uint32_t kScratch = kRegisterCount;  // discarded results land here

struct TDecoded {
  const void* run = nullptr;  // the run loop's handler of `kind`, or its stop at a breakpoint
  // The handler of `then`; for kBranch, kBranchZ and kBranchNZ the entry of
  // the branch's target instead. Null: to be decoded.
  const void* runThen = nullptr;
  uint32_t word;
  uint32_t imm;
  uint8_t kind, a, b, d;  // operand A, operand B (or stored register), destination
  uint8_t wb;    // write-back register of loads and stores
  uint8_t then;  // the kind to run when a condition holds
  // The cell's address (the two entries after the image count on from its
  // end). The pc after this instruction's fetch is the loop's pc base + at + 1.
  uint16_t at;
};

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

TDecoded Decode(uint32_t w) {
  TDecoded d = DecodeKind(w);
  const uint32_t c = Cond(w);
  if (c == condAlways || (c > condNS && c < condLock)) return d;
  d.then = d.kind == kBranch ? uint8_t{kBranchPc} : d.kind;
  if (c == condLock)
    d.kind = kCondLock;
  else if (d.kind == kBranch && (c == condZ || c == condNZ))
    d.kind = c == condZ ? kBranchZ : kBranchNZ;
  else
    d.kind = c == condZ ? kCondZ : c == condNZ ? kCondNZ : kCondFlag;
  return d;
}

// Entries of the stretch trace (below). Every instruction costs at least the
// fetch's 2 clocks, so a stretch of at most twice this many clocks cannot
// overrun it.
constexpr uint32_t kStretchTrace = 16384;

}  // namespace

// Handlers are filled in by the run loop, which checks every entry against
// its cell when a call begins. The loop steps from entry to entry; the two
// entries after the image (reached from its last words, also over a long
// immediate) send it back to the start.
struct detail::TRunLoopState {
  std::array<TDecoded, kImageWords + 2> Decoded;
  // A stretch of the fast path writes its trace here, the entries it
  // fetched, without the wrap of the machine's 256 entries; leaving the fast
  // path moves the newest of them over.
  const TDecoded* StretchTrace[kStretchTrace];

  TRunLoopState() {
    Decoded.fill(Decode(0));
    for (uint32_t i = 0; i < Decoded.size(); ++i) Decoded[i].at = static_cast<uint16_t>(i);
    Decoded[kImageWords].kind = Decoded[kImageWords + 1].kind = kWrap;
  }
};

TK4180Machine::TK4180Machine(std::array<TImageCell, kMemoryImageSize>& image)
    : Image(image.data()), ImageWrittenCell(kImageWords), RunState(std::make_unique<detail::TRunLoopState>()) {
  EmulatorTimer.Machine = this;
  CreateEmulatorTimer();
}

TK4180Machine::~TK4180Machine() = default;

namespace {

K41_INLINE void FlushStretchTrace(const TDecoded** stretch, const TDecoded**& tr, uint8_t& tp, uint32_t* pcTrace) {
  const auto n = static_cast<uint32_t>(tr - stretch);
  const uint32_t keep = std::min(n, 256u);
  tp = static_cast<uint8_t>(tp + (n - keep));
  for (const TDecoded* const* e = tr - keep; e != tr; ++e) pcTrace[tp++] = (*e)->at & kImageMask;
  tr = stretch;
}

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
    b = h.li = (&d)[1].word;
    h.clk += 2;
  }
  // An add or subtract with f leaves its flags for later, an and, xor or
  // andnot its Z and N; the others need status only for their carry in, or
  // to keep flags.
  constexpr bool lazy = F && (Op == aluADD || Op == aluSUB);
  constexpr bool carryIn = Op == aluADC || Op == aluSBC || Op == aluRORC;
  constexpr bool logic = Op == aluAND || Op == aluXOR || Op == aluANDNOT;
  constexpr bool czOnly = Op == aluADC || Op == aluSBC || (Op == aluRORC && !F);
  const uint32_t f = logic ? StatusC(h) : czOnly ? StatusCZ(h) : carryIn || (F && !lazy) ? Status(h) : 0;
  const uint32_t r = AluResult(Op, a, b, f);
  if constexpr (lazy)
    SetFlagsAndStatusLazily(h, Op, a, r);
  else if constexpr (F && logic)
    SetFlagsAndStatusLogic(h, f, r);
  else if constexpr (F) {
    // Z is set exactly when the result is 0, but for adc and sbc, which may
    // keep it.
    const uint32_t v = AluFlags(Op, a, b, r, f);
    SetFlagsAndStatus(h, v, Op == aluADC || Op == aluSBC ? (v & flagZ) ^ flagZ : r);
  }
  else
    SetFlagsLazily(h, Op, a, b);
  h.r[d.d] = r;
}

// A store into the image from the fast path gives the written cell's entry
// the new word at once (a long immediate is read from the entry after its
// instruction) and has it decoded again when it is fetched, so the loop
// stays on its fast path. A store into its own cell leaves the fast path
// instead, keeping the word it ran as the instruction register.
template <uint32_t Op, bool F>
K41_INLINE void MemFast(const TDecoded& d, Hot& h, TImageCell* image, TDecoded* decoded, const void* redecode,
                        const void* stop) {
  constexpr bool load = (Op & 1u) == 0;
  const uint32_t base = h.r[d.a];
  const uint32_t address = Op >= memLoadPost ? base : base + d.imm;
  uint32_t value;
  if constexpr (load) {
    value = MemRead(address, h);
    h.r[d.d] = value;
  } else {
    value = h.r[d.b];
    const uint32_t cell = address & kImageMask;
    if (static_cast<int32_t>(address) >= 0x1800) {
      DataWrite(address, value, h);
    } else if (cell == d.at) {
      ImageWrite(address, value, h);
    } else {
      h.clk += 3;
      image[cell].Value = value;
      TDecoded& e = decoded[cell];
      e.word = value;
      e.runThen = nullptr;
      if (e.run != stop) e.run = redecode;
      if (cell < 2) decoded[kImageWords + cell].word = value;
    }
  }
  if constexpr (F) {
    h.wf = ZN(Materialize(h), value);
    SetStatus(h, h.wf);
  } else {
    // Only Z and N are known here; the rest can wait like the operation's.
    h.zn = value;
    h.fs |= kZnPending;
  }
  if constexpr (load) h.r[d.d] = value;
  if constexpr (Op >= memLoadPre) h.r[d.wb] = base + d.imm;
}

// Before the pc's base changes, a branch's pending flags take it along.
K41_INLINE void KeepBranchBase(Hot& h) {
  if ((h.fs & 0xFFu & ~kZnPending) == kFlagsBranchAtBase) {
    h.la = h.pc;
    h.fs ^= kFlagsBranchAtBase ^ kFlagsBranch;
  }
}

template <bool F>
K41_INLINE void JpFast(const TDecoded& d, Hot& h) {
  const uint32_t v = h.r[d.a];
  KeepBranchBase(h);
  h.pc = LinkAddress(v);
  if constexpr (F) {
    Materialize(h);
    SetStatus(h, LinkFlags(v));
  }
  if (d.a == rILR) h.m.InterruptActive = false;
  h.clk += 2;
}

}  // namespace

// The handlers of the ALU kinds, in kind order: op, then form, then f.
#define K41_ALU_FORM(X, form, f)                                                                           \
  X(0, form, f) X(1, form, f) X(2, form, f) X(3, form, f) X(4, form, f) X(5, form, f) X(6, form, f)        \
  X(7, form, f) X(8, form, f) X(9, form, f) X(10, form, f) X(11, form, f) X(12, form, f) X(13, form, f)   \
  X(14, form, f) X(15, form, f)
#define K41_ALU_ALL(X) \
  K41_ALU_FORM(X, 0, 0) K41_ALU_FORM(X, 1, 0) K41_ALU_FORM(X, 2, 0) K41_ALU_FORM(X, 0, 1) K41_ALU_FORM(X, 1, 1) K41_ALU_FORM(X, 2, 1)
#define K41_MEM_ALL(X) X(0, 0) X(1, 0) X(2, 0) X(3, 0) X(4, 0) X(5, 0) X(0, 1) X(1, 1) X(2, 1) X(3, 1) X(4, 1) X(5, 1)

// Threaded dispatch: every handler ends in its own copy of the bookkeeping
// and of the jump to the next handler, so each jump predicts from the
// handler it leaves rather than all sharing one hard-to-predict jump. Rare
// work (vertical blank, a running timer, a pending interrupt, the end of the
// budget) leaves the common path by one combined test. An instruction that
// does not jump steps to the next decoded entry without going back to the
// pc, and a breakpoint is its cell's handler, so the common path looks for
// neither.
void TK4180Machine::RunEmulator(int32_t budget, uint32_t* target) {
#define K41_ALU_TARGET(op, form, f) &&L_alu_##op##_##form##_##f,
#define K41_MEM_TARGET(op, f) &&L_mem_##op##_##f,
  static void* const kTargets[kStop + 1] = {
      &&L_generic, &&L_nop, &&L_branch, &&L_jl, &&L_jp, &&L_jpf, &&L_cond_z, &&L_cond_nz,
      &&L_cond_flag, &&L_cond_lock, &&L_branch_z, &&L_branch_nz, &&L_wrap, &&L_redecode, &&L_branch_pc, &&L_generic,
      K41_MEM_ALL(K41_MEM_TARGET)
      &&L_generic, &&L_generic, &&L_generic, &&L_generic,
      K41_ALU_ALL(K41_ALU_TARGET)
      &&L_breakpoint,
  };
#undef K41_MEM_TARGET
#undef K41_ALU_TARGET
  if (budget > kMaxBudget) budget = kMaxBudget;
  RenderTarget = target;
  RenderPending = false;
  Hot h{*this, Regs[rPC], Regs[rStatus], 0, WorkingFlags};
  bool lock = InterruptLock;
  uint8_t tp = TracePosition;
  TDecoded* const decoded = RunState->Decoded.data();
  const TDecoded** const stretch = RunState->StretchTrace;
  const TDecoded** tr = stretch;
  const void* const redecode = kTargets[kRedecode];
  const void* const stop = kTargets[kStop];
  // Hidden from the optimiser, the register file's address stays in a
  // register instead of being rebuilt in every handler. The flag state
  // named in K41_IN_REGISTERS goes through every dispatch in registers too:
  // left to itself the compiler keeps it on the stack, for the calls of the
  // rare paths (the operand A of an add or subtract with f is better left
  // there, measured).
  asm("" : "+r"(h.r));
#define K41_IN_REGISTERS(h) asm("" : "+r"((h).r), "+r"((h).zv), "+r"((h).st))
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
  // image here, and a stored cell again when it is fetched.
  TImageCell* const image = Image;
  auto checkCell = [decoded, image](uint32_t i) {
    TDecoded& e = decoded[i];
    const TImageCell& c = image[i];
    if (__builtin_expect(e.word != c.Value || !e.runThen, 0)) {
      e = Decode(c.Value);
      e.at = static_cast<uint16_t>(i);
      e.runThen = kTargets[e.then];
      if (e.kind == kBranch || e.kind == kBranchZ || e.kind == kBranchNZ) {
        // A branch keeps the loop's pc base only when its target lies in
        // the image's addresses; past them it goes by the pc.
        const uint32_t to = i + 1 + e.imm;
        if (to < kImageWords) {
          e.runThen = &decoded[to];
          e.imm = (i + 1) | Imm14(c.Value) << 16;  // as its flags keep it
        } else {
          e.kind = e.kind == kBranch ? uint8_t{kBranchPc} : e.kind == kBranchZ ? uint8_t{kCondZ} : uint8_t{kCondNZ};
          e.then = kBranchPc;
          e.runThen = kTargets[kBranchPc];
        }
      }
    }
    e.run = kTargets[c.Breakpoint ? uint8_t{kStop} : e.kind];
    if (i < 2) {
      decoded[kImageWords + i].run = kTargets[kWrap];
      decoded[kImageWords + i].word = c.Value;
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
  // On the fast path the pc is worked out from the entry (TDecoded::at) and
  // h.pc is its base: an instruction that does not jump leaves it alone.
  // Once the loop has gone to its slow path, d is the entry to be fetched
  // next and the newest in the stretch's trace the instruction that ran last.
  const TDecoded* d = nullptr;
  bool stopped = false;

  // The bookkeeping of a fetch (its 2 clocks with the test for the end of
  // the fast path, the stretch's trace entry) is done before the jump to
  // the entry's handler; the handlers that can reach a device note the
  // clock count their instruction began at, for the timer.
#define K41_STEP(entry)                             \
  do {                                              \
    d = (entry);                                    \
    h.clk += 2;                                     \
    if (__builtin_expect(h.clk >= 0, 0)) goto slow; \
    *tr++ = d;                                      \
    K41_IN_REGISTERS(h);                            \
    goto* d->run;                                   \
  } while (0)
  // On with the next word, past a long immediate, or wherever the pc went
  // (h.pc the whole pc, made a base here).
#define K41_NEXT() K41_STEP(d + 1)
#define K41_NEXT_LONG() K41_STEP(d + 2)
#define K41_JUMPED()                   \
  do {                                 \
    const uint32_t to = h.pc;          \
    h.pc = to & ~kImageMask;           \
    K41_STEP(&decoded[to & kImageMask]); \
  } while (0)
  // The pc after the current instruction's fetch.
#define K41_PC() (h.pc + d->at + 1)
  // A condition that fails skips the instruction, fetching its long
  // immediate.
#define K41_SKIP()                   \
  do {                               \
    if (HasLongImmediate(d->word)) { \
      h.li = d[1].word;              \
      h.clk += 2;                    \
      K41_NEXT_LONG();               \
    }                                \
    K41_NEXT();                      \
  } while (0)

fetch:  // the first instruction of a call runs even at a breakpoint
  h.start = h.clk;
  d = &decoded[at];
  h.pc &= ~kImageMask;
  *tr++ = d;
  h.clk += 2;
  goto* kTargets[d->kind];

L_breakpoint:
  // The fetch of a cell with its breakpoint set, never the first of a call:
  // undone, and the loop stops. The entry before the newest is the
  // instruction that led here (had it stored into its own cell, the slow
  // path would have run instead), so its word is the one it ran.
  FlushStretchTrace(stretch, tr, tp, PcTrace);
  tp -= 1;
  KeepBranchBase(h);
  h.pc += d->at;
  h.clk -= 2;
  w = decoded[PcTrace[static_cast<uint8_t>(tp - 1)]].word;
  stopped = true;
  goto done;

L_wrap:  // the fetch is done: the entry changes, and the pc base
  KeepBranchBase(h);
  h.pc += kImageWords;
  d = &decoded[d->at & kImageMask];
  goto* d->run;

L_redecode:  // the fetch is done: the entry is made again
  checkCell(d->at);
  goto* d->run;

  // The lock changes before the instruction runs, taken or not; only
  // condition 14 changes it here (15 is no condition, and releases it in the
  // slow path). While it is held every instruction takes the slow path.
L_cond_lock:
  lock = true;
  EndFastPath(h);
  goto* d->runThen;
L_cond_z:
  if (h.zv == 0) goto* d->runThen;
  K41_SKIP();
L_cond_nz:
  if (h.zv != 0) goto* d->runThen;
  K41_SKIP();
L_cond_flag:
  if (Holds(Cond(d->word), Status(h))) goto* d->runThen;
  K41_SKIP();
L_branch_z:
  if (h.zv == 0) goto L_branch;
  K41_NEXT();
L_branch_nz:
  if (h.zv != 0) goto L_branch;
  K41_NEXT();

#define K41_MEM_HANDLER(op, f)                                            \
  L_mem_##op##_##f : MemFast<op, f>(*d, h, image, decoded, redecode, stop); \
  K41_NEXT();
  K41_MEM_ALL(K41_MEM_HANDLER)
#undef K41_MEM_HANDLER

#define K41_ALU_HANDLER(op, form, f)                         \
  L_alu_##op##_##form##_##f : AluFast<op, form, f>(*d, h); \
  if constexpr (form == kFormLong)                         \
    K41_NEXT_LONG();                                       \
  else                                                     \
    K41_NEXT();
  K41_ALU_ALL(K41_ALU_HANDLER)
#undef K41_ALU_HANDLER

  // A branch goes to the entry it was decoded with, the pc going along.
L_branch:
  h.fs = (h.fs & ~0xFFu) | kFlagsBranchAtBase;
  h.lb = d->imm;
  K41_STEP(static_cast<const TDecoded*>(d->runThen));
L_branch_pc:
  h.pc = K41_PC();
  SetFlagsLazily(h, aluADD, h.pc, d->imm);
  h.pc += d->imm;
  K41_JUMPED();
L_jl:
  h.r[d->d] = MakeLinkWord(Status(h), K41_PC());
  KeepBranchBase(h);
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
  KeepBranchBase(h);
  h.pc = K41_PC();
  Execute(d->word, h);
  K41_JUMPED();

slow:
  // In the order of the machine: vertical blank, timer, interrupt entry,
  // then the end of the budget and the breakpoint of the next instruction.
  KeepBranchBase(h);
  h.pc += d->at;
  h.clk += h.bias - 2;  // the next fetch is not made yet
  h.start += h.bias;
  h.bias = 0;
  w = tr[-1]->word;
  FlushStretchTrace(stretch, tr, tp, PcTrace);
  if (ImageWritten) checkWritten();
  if (Cond(w) == condAlways) lock = false;
  if (h.clk > vblankAt) {
    VBlankPending = true;
    ResolveInterrupts();
    if (target) RenderPending = true;
    frameStart = h.clk;
    vblankAt = h.clk + kFrameClocks;
  }
  if (EmulatorTimer.bTIMER_EN) EmulatorTimer.ClockIt(static_cast<int32_t>(h.clk - h.start));
  if (PendingInterrupt > 0 && !lock && !InterruptActive) {
    // The entry after the newest keeps where the program goes on once the
    // handler returns.
    PcTrace[tp] = h.pc & kImageMask;
    InterruptActive = true;
    Regs[rILR] = MakeLinkWord(Status(h), h.pc);
    h.pc = static_cast<uint32_t>(PendingInterrupt) + 7;
    AcknowledgeInterrupt(PendingInterrupt);
    h.clk += 3;
    if (h.clk >= end) goto done;
    at = h.pc & kImageMask;
    if (image[at].Breakpoint) {
      stopped = true;
      goto done;
    }
    checkCell(at);  // it may have been written since it was last checked
    StartFastPath(h, fastPathEnd(h.clk));
    goto fetch;
  }
  at = h.pc & kImageMask;
  if (h.clk >= end) {
    PcTrace[tp] = at;
    goto done;
  }
  if (!image[at].Breakpoint) {
    checkCell(at);  // it may have been written since it was last checked
    StartFastPath(h, fastPathEnd(h.clk));
    goto fetch;
  }
  stopped = true;
  PcTrace[tp] = at;

done:
#undef K41_SKIP
#undef K41_PC
#undef K41_JUMPED
#undef K41_IN_REGISTERS
#undef K41_NEXT_LONG
#undef K41_NEXT
#undef K41_STEP
  InstructionRegister = w;
  LongImmediate = h.li;
  TracePosition = tp;
  Regs[rPC] = h.pc;
  Regs[rStatus] = Status(h);
  WorkingFlags = Materialize(h);
  InterruptLock = lock;
  InstructionClockCount = static_cast<int32_t>(h.clk + h.bias);
  FrameClockCount = static_cast<int32_t>(h.clk + h.bias - frameStart);
  FlushPendingRender();
  RenderTarget = nullptr;
  if (stopped && Host) Host->StopEmulation();
}

#undef K41_MEM_ALL
#undef K41_ALU_ALL
#undef K41_ALU_FORM

}  // namespace emu
