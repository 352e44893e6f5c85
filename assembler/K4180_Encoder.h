// The K4180 instruction encoder: one instruction statement of the source into
// one instruction word, or two with a long immediate, planted through the
// emitter. The word itself is defined in isa/K4180_Instruction.h.
#pragma once

#include <cstdint>

namespace asmb {

// Operand parsers, shared with the register directives and PEND.
// A condition keyword is taken (true); otherwise the segment's lock mode
// gives the lock condition (true) or there is none (false, cond 15).
bool ParseCondition(uint32_t& cond);
// "F" gives true, "NF" false; anything else is left and f keeps its default.
bool ParseFlagSuffix(bool& f);
// R0..R127, LLR or a register name; anything else is left untaken.
bool ParseRegister(int32_t& n);
// [r], expr[r], +[r], -[r], [r]+, [r]-: mode is the op of a load.
bool ParseMemoryOperand(uint32_t& mode, int32_t& base, int32_t& disp);

// RET, and PEND's implicit return (fromPend: only no condition or LOCK).
void EncodeReturn(bool fromPend);

void InstallEncoderHandlers();

}  // namespace asmb
