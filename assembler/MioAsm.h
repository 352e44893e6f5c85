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

// Run-wide state.
extern int32_t Pass;
extern int32_t nErrors, nRedef, nUndef;
extern int32_t StatementCount;
extern int32_t LinkNeeded;
extern bool bAbortAssembly;
extern bool bEndSource;
extern bool bOutputPass;
extern bool bReportPass;
extern std::u16string TimeStr;
// StoredSeed: see MT19937.h
extern int32_t SegmentCounter;
extern uint32_t MemorySize;
extern bool bHighlight;  // the highlight switch: new symbols go to the editors' trie

// Per statement.
extern TRec* PendingLabel;
extern int32_t StatementLine;

// The option switches, copied from the window's check boxes before a run.
extern bool bSilentOctal;
extern bool bExecutingChecks;
extern bool bORG_Changes;
extern bool bDontPlantUnrefProcs;

// A segment: where words go and the location counter.
struct TSegmentEntry {
  uint32_t Start = 0;
  uint32_t Size = 0;
  int32_t PC = 0;
  int32_t StatementPC = 0;
  int32_t ItemPC = 0;
  int32_t Displacement = 0;
  uint8_t FlowContinues = 0;
  uint32_t AddressSpace = 0;
  uint8_t LockMode = 0;
};
extern std::array<TSegmentEntry, 256> SegmentTable;
inline TSegmentEntry& CurrentSegment() { return SegmentTable[uint8_t(Lex.pCurrSegment)]; }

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
// Later units install their handlers here; a keyword without one that may
// open a statement reports "Not Yet Implemented".
void SetStatementHandler(TToken token, TStatementHandler handler);
// "=" and ":=" after a label, and an identifier followed by "(" (the name is
// passed); without them these statements report "Not Yet Implemented".
extern TStatementHandler AssignStatementHandler;
using TMacroInvoker = void (*)(const std::u16string& name);
extern TMacroInvoker MacroInvocationHandler;

// Set by a fatal error: the run then fails whatever its final pass does.
extern bool bFatalErrorReported;

// Open blocks of the loop directives, checked at the end of every pass.
extern int32_t ForDepth, LoopDepth, RepeatDepth, WhileDepth;

// The structure state that the label rule reads.
extern int32_t StructDepth;
extern bool bRegistersStruct;

// A register pool (link or free): the summary line reports its use.
struct TRegisterPool {
  bool Declared = false;
  int32_t First = 0;
  int32_t Last = 0;
  int32_t Used = -1;  // link pool: highest index used; free pool: next register
};
extern TRegisterPool LinkPool, FreePool;

// The summary line of the final pass.
std::u16string SummaryLine();

}  // namespace asmb

namespace asmb {

// The watch area: words planted at WatchLow <= address < WatchHigh raise a
// note. Empty (0x7FFFFFFF, 0) at every pass start.
extern int32_t WatchLow, WatchHigh;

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
