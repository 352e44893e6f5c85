// The K4180 instruction decoder: one instruction of the disassembler's code
// map at its current address becomes one line of assembler source, handed to
// the disassembler's line writer.
#pragma once

#include <cstdint>
#include <string>

namespace emu {

// Decodes the instruction at the current address and moves past it (and past
// its long immediate). After "br", "jl" and "jp" an empty line follows.
// False, with a line saying why and the address unmoved, when the instruction
// does not lie whole inside the code map.
bool DecodeInstruction();

std::u16string ConditionText(uint32_t cond);
std::u16string FlagText(uint32_t word);    // "f" when the bit is set
std::u16string NoFlagText(uint32_t word);  // "nf" when the bit is clear
// With register names on, every register but 0 and 124-127 is named by
// DisassemblerRegisterNames.
std::u16string RegisterText(uint32_t n);
std::u16string OperationText(uint32_t op);
// Class-1 operand: "#" and the signed field, or for the field 64 "#$" and the
// next word in eight hex digits.
std::u16string Immediate7Text(uint32_t field, uint32_t next);
std::u16string Immediate14Text(uint32_t field);
// "%" and bits 15-0 grouped 4, 4, 2, 2, 2, 2 as "slam" reads its control word.
std::u16string BinaryText(uint32_t value);

enum TIndexMode : int { imPlain = 0, imBefore = 1, imAfter = 2 };
std::u16string IndexText(uint32_t reg, uint32_t field, int mode);

// The code-label name of an address of the code map, which becomes labelled.
// A target outside the map cannot be labelled: "br" then names it relative to
// its own address ("$+n"), "jl" by its 14-bit address, so the text
// reassembles to the same word.
std::u16string LabelReference(int32_t address);

}  // namespace emu
