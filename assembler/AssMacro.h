// Macros: the definition (a label, MACRO, the formals in parentheses, the
// body and MEND), the invocation that makes the lexer read the body with each
// formal standing for the items of its actual text, and MEND.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace asmb {

struct TRec;

// Invocations met so far in this pass. Each one numbers its expansion's
// local-label prefix, so two runs of one invocation line (in a loop, or in
// two expansions of an enclosing macro) never share labels, and the same
// source numbers them alike in every pass.
void ResetMacroExpansions();

// The name, "[", the number as at least six upper-case hexadecimal digits,
// "].".
std::u16string MacroExpansionPrefix(std::u16string_view name, uint32_t number);

void DoMacro();
void InvokeMacro(const std::u16string& name);
bool ParseMacroArgs(bool bind, TRec* macro);
void DoMend();

void InstallMacroHandlers();

}  // namespace asmb
