// The assembly run: the pass loop, one pass, the statement grammar and the
// keyword dispatch, with the run-wide state the other units read.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "assembler/MT19937.h"
#include "assembler/Parser.h"

namespace asmb {

struct TRec;

// A segment: where words go and the location counter.
// 32 bytes, so that finding the current one is a shift.
struct TSegmentEntry {
  uint32_t Start = 0;
  uint32_t Size = 0;
  int32_t PC = 0;
  int32_t StatementPC = 0;
  int32_t ItemPC = 0;
  int32_t Displacement = 0;
  uint32_t AddressSpace = 0;
  uint8_t FlowContinues = 0;
  uint8_t LockMode = 0;
};
static_assert(sizeof(TSegmentEntry) == 32);

// The run. True when the image is complete and output may be written.
bool Assemble();
void RunPass();
void DefinePredefinedSymbols();
void ListUndefinedLabels();
void ExportSymbolsToConsole();

// The ABORT! button (through the host's message pump).
void RequestAbort();

// Start-up: keyword table, symbol table and image.
void InitAssembler();
// Every keyword's handler and the grammar's hooks back to the assembler's
// own, as InitAssembler leaves them.
void InstallHandlers();

}  // namespace asmb

namespace asmb {

// A statement handler runs with its keyword (or character) taken as the
// current item and leaves the statement's end looked at.
using TStatementHandler = void (*)();
// How a keyword that opens a statement is dispatched.
enum class KeywordRole : uint8_t { NotAStatement, TakesLabel, Ordinary };
// Later units install their handlers here; a keyword without one that may
// open a statement reports "Not Yet Implemented".
void SetStatementHandler(TToken token, TStatementHandler handler);
// The hook for an identifier followed by "(" (the name is passed).
using TMacroInvoker = void (*)(const std::u16string& name);

// A register pool (link or free): the summary line reports its use.
struct TRegisterPool {
  bool Declared = false;
  int32_t First = 0;
  int32_t Last = 0;
  int32_t Used = -1;  // link pool: highest index used; free pool: next register
};

// The summary line of the final pass.
std::u16string SummaryLine();

}  // namespace asmb

namespace asmb {

// Stores one word into the image (only ever called in the output pass).
void PlantWord(uint32_t address, uint32_t value, bool isCode);
// Plants one word at the current segment's location and moves it on.
void EmitWord(uint32_t value, bool isCode, bool flowContinues);
void EmitFlowWord(uint32_t value);
void EmitEndWord(uint32_t value);
void EmitDataWord(uint32_t value);
void EmitInstruction(uint32_t value);
void EmitInstructionEnd(uint32_t value);

}  // namespace asmb
