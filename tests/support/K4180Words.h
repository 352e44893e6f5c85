// Instruction words for hand-built test and benchmark programs.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "assembler/MemoryImage.h"
#include "isa/K4180_Instruction.h"
#include "assembler/Assembler.h"

namespace k41test {

using namespace k4180;

// rd := ra op rb
constexpr uint32_t Rr(uint32_t op, uint32_t rd, uint32_t ra, uint32_t rb, bool f = true, uint32_t cond = condAlways) {
  return MakeWord(clsRegReg, cond, f, op, rd, ra, rb);
}
// rd := ra op imm7 (64: the next word)
constexpr uint32_t Ri(uint32_t op, uint32_t rd, uint32_t ra, uint32_t imm7, bool f = true, uint32_t cond = condAlways) {
  return MakeWord(clsRegImm, cond, f, op, rd, ra, imm7);
}
// rd := rd op imm14
constexpr uint32_t Si(uint32_t op, uint32_t rd, uint32_t imm14, bool f = true, uint32_t cond = condAlways) {
  return MakeWord14(clsShortImm, cond, f, op, rd, imm14);
}
// Loads, stores: op 0-5, offset imm7.
constexpr uint32_t Mem(uint32_t op, uint32_t rd, uint32_t ra, uint32_t imm7, bool f = false, uint32_t cond = condAlways) {
  return MakeWord(clsMemory, cond, f, op, rd, ra, imm7);
}
constexpr uint32_t Jl(uint32_t rd, uint32_t target, uint32_t cond = condAlways) {
  return MakeWord14(clsMemory, cond, false, memJL, rd, target);
}
constexpr uint32_t Jp(uint32_t ra, bool f = false, uint32_t cond = condAlways) {
  return MakeWord(clsMemory, cond, f, memJP, 0, ra, 0);
}
// Relative jump by adding to the pc (counts from the next instruction).
constexpr uint32_t Br(int32_t offset, uint32_t cond = condAlways) {
  return Si(aluADD, rPC, static_cast<uint32_t>(offset), false, cond);
}

// Plants words from address on, as the assembler would (line 0: no source).
inline void Plant(uint32_t address, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    TImageCell& c = asmb::Asm().MemoryImage[address++ & kImageMask];
    c.Value = w;
    c.Unplanted = 0;
  }
}

}  // namespace k41test
