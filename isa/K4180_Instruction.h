// The K4180 instruction word, register file and status flags: the one
// definition shared by the assembler's encoder, the emulator's executor and
// run loop, and the disassembler's decoder.
//
// Every instruction is one 32-bit program word; a class-1 instruction whose
// imm7 field holds 64 takes the next program word as its operand (the long
// immediate). Program words are addressed by word.
#pragma once

#include <cstdint>

namespace k4180 {

// ---- fields -------------------------------------------------------------
constexpr unsigned kClassShift = 30, kCondShift = 26, kFShift = 25, kOpShift = 21;
constexpr unsigned kRdShift = 14, kRaShift = 7, kRbShift = 0;

constexpr uint32_t Class(uint32_t w) { return w >> kClassShift; }
constexpr uint32_t Cond(uint32_t w) { return (w >> kCondShift) & 15u; }
constexpr bool FBit(uint32_t w) { return (w >> kFShift) & 1u; }
constexpr uint32_t Op(uint32_t w) { return (w >> kOpShift) & 15u; }
constexpr uint32_t Rd(uint32_t w) { return (w >> kRdShift) & 127u; }
constexpr uint32_t Ra(uint32_t w) { return (w >> kRaShift) & 127u; }
constexpr uint32_t Rb(uint32_t w) { return w & 127u; }
constexpr uint32_t Imm7(uint32_t w) { return w & 127u; }
constexpr uint32_t Imm14(uint32_t w) { return w & 0x3FFFu; }

// Two's-complement sign extension of the 7- and 14-bit immediates.
constexpr int32_t SignExtend7(uint32_t v) { return static_cast<int32_t>((v & 127u) ^ 64u) - 64; }
constexpr int32_t SignExtend14(uint32_t v) { return static_cast<int32_t>((v & 0x3FFFu) ^ 0x2000u) - 0x2000; }

// imm7 = 64 in class 1 means "the operand is the next program word".
constexpr uint32_t kLongImmediate = 64;
constexpr bool HasLongImmediate(uint32_t w) { return Class(w) == 1 && Imm7(w) == kLongImmediate; }

constexpr uint32_t MakeWord(uint32_t cls, uint32_t cond, bool f, uint32_t op, uint32_t rd, uint32_t ra,
                            uint32_t rb) {
  return (cls & 3u) << kClassShift | (cond & 15u) << kCondShift | (f ? 1u : 0u) << kFShift |
         (op & 15u) << kOpShift | (rd & 127u) << kRdShift | (ra & 127u) << kRaShift | (rb & 127u);
}
// Class 2 (and "jl"): rd, then a 14-bit immediate in bits 13-0.
constexpr uint32_t MakeWord14(uint32_t cls, uint32_t cond, bool f, uint32_t op, uint32_t rd, uint32_t imm14) {
  return (cls & 3u) << kClassShift | (cond & 15u) << kCondShift | (f ? 1u : 0u) << kFShift |
         (op & 15u) << kOpShift | (rd & 127u) << kRdShift | (imm14 & 0x3FFFu);
}

// ---- classes --------------------------------------------------------------
enum InstrClass : uint32_t { clsRegReg = 0, clsRegImm = 1, clsShortImm = 2, clsMemory = 3 };

// ---- conditions -------------------------------------------------------------
enum Condition : uint32_t {
  condC = 0, condNC = 1, condZ = 2, condNZ = 3, condM = 4, condP = 5, condV = 6, condNV = 7,
  condS = 8, condNS = 9,  // 10-13 are illegal and always execute
  condLock = 14,          // always; sets the interrupt lock
  condAlways = 15,        // always; releases the interrupt lock
};
// Decoder text of a condition: "c" ... "ns", "{Illegal cond}", "lock", "".
const char* ConditionText(uint32_t cond);

// ---- operations -------------------------------------------------------------
enum AluOp : uint32_t {
  aluADD = 0, aluADC, aluSUB, aluSBC, aluAND, aluOR, aluXOR, aluANDNOT,
  aluLSL, aluLSR, aluROL, aluROR, aluASR, aluSLAM, aluRORC, aluNone15,
};
// "add" ... "rorc"; nullptr for op 15 (printed "{op=$F}").
const char* AluOpText(uint32_t op);

enum MemOp : uint32_t {
  memLoad = 0, memStore = 1, memLoadPre = 2, memStorePre = 3, memLoadPost = 4, memStorePost = 5,
  memJL = 6, memJP = 7,  // 8-15: no operation ("{extended op=$N}")
};

// ---- registers --------------------------------------------------------------
constexpr unsigned kRegisterCount = 128;
enum Register : uint32_t { rZero = 0, rLR = 123, rILR = 124, rFLR = 125, rStatus = 126, rPC = 127 };
// "rzero", "r1" ... "r122", "lr", "ilr", "flr", "status", "pc".
const char* RegisterText(uint32_t reg);

// ---- flags in status ----------------------------------------------------------
enum Flag : uint32_t { flagC = 1, flagZ = 2, flagN = 4, flagV = 8, flagS = 16, flagX = 32 };
constexpr uint32_t kFlagMask = 63;

// Does `cond` let the instruction execute with these flags?
constexpr bool ConditionHolds(uint32_t cond, uint32_t status) {
  switch (cond & 15u) {
    case condC: return status & flagC;
    case condNC: return !(status & flagC);
    case condZ: return status & flagZ;
    case condNZ: return !(status & flagZ);
    case condM: return status & flagN;
    case condP: return !(status & flagN);
    case condV: return status & flagV;
    case condNV: return !(status & flagV);
    case condS: return status & flagS;
    case condNS: return !(status & flagS);
    default: return true;
  }
}

// ---- link word ------------------------------------------------------------------
// Bits 31-26 carry status bits 5-0, bits 25-0 the return address.
constexpr uint32_t MakeLinkWord(uint32_t status, uint32_t returnPc) {
  return (status & kFlagMask) << 26 | (returnPc & 0x03FFFFFFu);
}
constexpr uint32_t LinkAddress(uint32_t link) { return link & 0x03FFFFFFu; }
constexpr uint32_t LinkFlags(uint32_t link) { return link >> 26; }

// ---- program image ----------------------------------------------------------------
constexpr uint32_t kImageWords = 8192;
constexpr uint32_t kImageMask = kImageWords - 1;
// What a cell holds when nothing planted it: class 3, op 15, a no-operation.
constexpr uint32_t kUnplantedWord = 0xFFFFFFFFu;

// ---- interrupts ---------------------------------------------------------------------
// Numbers in priority order; the vector is number + 7.
enum Interrupt : uint32_t { intUartRx = 8, intTimer = 4, intUartTx = 3, intUartAux = 2, intVBlank = 1 };
constexpr uint32_t InterruptVector(uint32_t number) { return number + 7; }

}  // namespace k4180
