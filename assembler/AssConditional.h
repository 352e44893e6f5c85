// Conditional assembly (IF ... ENDIF), the assembly-time loops (REPEAT,
// WHILE, LOOP, FOR) and SWITCH ... ENDSWITCH. A false condition passes over
// source items without assembling them; a loop jumps back by restoring the
// lexer position saved when it opened.
#pragma once

#include <array>
#include <cstdint>

#include "assembler/ExprEval.h"
#include "assembler/Parser.h"

namespace asmb {

struct TRec;

// The IF stack: depth and one else-seen flag per level 1..256.
constexpr int32_t kMaxIfLevels = 256;

// The loop stacks hold levels 1..255; their depths are the pass driver's
// ForDepth, LoopDepth, RepeatDepth and WhileDepth.
constexpr int32_t kMaxLoopLevels = 255;

struct TRepeatEntry {
  TLexPos StartPos;
};
struct TWhileEntry {
  TLexPos StartPos;
};
struct TLoopEntry {
  TLexPos StartPos;
  int32_t Count = 0;  // passes through the body still to run
};
struct TForEntry {
  TRec* pForVar = nullptr;
  TLexPos StartPos;
  bool bIsInteger = true;
  int32_t StepValueI = 0;
  int32_t FinalValueI = 0;
  long double StepValueF = 0;
  long double FinalValueF = 0;
};

// SWITCH: open levels 1..255 and the sort of each level's switch value.
constexpr int32_t kMaxSwitchLevels = 255;

// Every block stack (loops, IF, macros, SWITCH) empty: at every pass start
// and at the end of an assembly.
void ResetBlockStacks();
void ResetSwitches();
bool AtEndOfSource();

void DoIf();
void DoElse();
void DoElseIf();
void DoEndIf();
void DoRepeat();
void DoUntil();
void DoWhile();
void DoWend();
void DoLoop();
void DoLend();
void DoFor();
void DoNext();
// The loop variable of a FOR, found or created; none when the FOR fails.
TRec* ParseForVariable();

void DoSwitch();
void DoCase();
void DoDefault();
void DoEndCase();
void DoEndSwitch();
// Reads one case value or range and tells whether it selects the block.
bool CaseMatches(const TExpRes& v);

// Installs the handlers of these directives and of the macro directives.
void InstallConditionalHandlers();

}  // namespace asmb
