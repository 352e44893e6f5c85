// The statement-level building blocks the directive handlers share: peek and
// take routines for punctuation, label assignments, ORG and DISP, procedures,
// segments and structures.
#pragma once

#include <cstdint>

#include "assembler/MioAsm.h"

namespace asmb {

// Peek and take routines on the next item. The Is... routines take nothing;
// the Skip... routines take the next item and report 201 unless it fits.
bool IsComma();
void SkipComma();
bool IsRangeDots();
void SkipRangeDots();
bool IsHash();
void SkipHash();
bool IsPlus();
bool IsMinus();
bool IsOpenBracket();
bool IsCloseBracket();
bool TakeEquals();  // "=" taken when it is next
bool TakeTo();      // the keyword TO taken when it is next
bool IsStep();
bool TakeStep();
// The next item ends the statement: end of line, end of source or ":".
bool AtEndOfStatement();
// " - this creates data or space that could be executed. (Use noflow?)",
// unless the executable-data checks are switched off.
void WarnExecutableData();

// Handlers, entered with their keyword (or character) as the current item.
void DoEqu();
void DoAssign();  // "=" and ":="
void DoOrg();
void DoDisp();
void DoProc();
void DoPend();
void DoSegment();
void SetSegmentBounds(int32_t segment);
void DoStruct();
void DoSend();
void ResetStructures();

// The structure stack's depth limit; one more STRUCT is error 212.
constexpr int32_t kMaxStructDepth = 256;
// What a structure keeps of the segment it interrupts.
struct TStructEntry {
  int32_t PC = 0, StatementPC = 0, ItemPC = 0;
  uint8_t FlowContinues = 0, LockMode = 0;
};

void InstallStatementHandlers();

}  // namespace asmb
