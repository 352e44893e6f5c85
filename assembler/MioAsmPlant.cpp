// Word planting: every statement that produces words goes through EmitWord.
#include <cstdio>

#include "assembler/MemoryImage.h"
#include "assembler/MioAsm.h"
#include "assembler/Reports.h"
#include "platform/CodePage.h"
#include "assembler/Assembler.h"

namespace asmb {


namespace {

[[gnu::noinline]] void NoteWatchedWord(uint32_t address) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", address);
  ReportNote(Asm().StatementLine, u"plants code at " + k41::FromUtf8(buf));
}

inline void PlantCell(TAssembler& a, uint32_t address, uint32_t value, bool isCode) {
  if (int64_t(a.WatchLow) <= int64_t(address) && int64_t(address) < int64_t(a.WatchHigh)) NoteWatchedWord(address);
  if (address >= kMemoryImageSize) {
    ReportError(205);
    return;
  }
  TImageCell& cell = a.MemoryImage[address];
  cell.Value = value;
  cell.IsCode = isCode ? 1 : 0;
  cell.Unplanted = 0;
  if (a.MacroDepth == 0) {
    cell.SourceSlot = a.Lex.cSourceListPos;
    cell.SourceLine = a.StatementLine;
  } else {
    // Every word of an expansion belongs to the invoking line of the user's
    // source: the outermost invocation.
    cell.SourceSlot = a.MacroStack[1].InvocationSrc;
    cell.SourceLine = a.MacroStack[1].InvocationLine;
  }
}

// EmitWord, inline in the emitters every instruction and data word goes
// through. Its segment entry is the one current when the word was planted,
// even where an error's skip moved the lexer on.
inline void EmitWordTo(TAssembler& a, uint32_t value, bool isCode, bool flowContinues) {
  if (a.StructDepth > 0) {
    ReportError(210);
    return;
  }
  TSegmentEntry& seg = a.SegmentTable[uint8_t(a.Lex.pCurrSegment)];
  const int32_t address = int32_t(uint32_t(seg.PC) + uint32_t(seg.Displacement));
  const bool inside = address >= 0 && uint64_t(seg.Start) <= uint64_t(address) &&
                      uint64_t(address) < uint64_t(seg.Start) + seg.Size;
  if (inside) {
    if (a.bOutputPass) PlantCell(a, uint32_t(address), value, isCode);
  } else {
    ReportError(205);
  }
  seg.PC = int32_t(uint32_t(seg.PC) + 1);
  seg.FlowContinues = flowContinues ? 1 : 0;
}

}  // namespace

void PlantWord(uint32_t address, uint32_t value, bool isCode) { PlantCell(Asm(), address, value, isCode); }

void EmitWord(uint32_t value, bool isCode, bool flowContinues) { EmitWordTo(Asm(), value, isCode, flowContinues); }

void EmitFlowWord(uint32_t value) { EmitWordTo(Asm(), value, true, true); }
void EmitEndWord(uint32_t value) { EmitWordTo(Asm(), value, true, false); }
void EmitDataWord(uint32_t value) { EmitWordTo(Asm(), value, false, false); }

void EmitInstruction(uint32_t value) {
  TAssembler& a = Asm();
  EmitWordTo(a, value, true, true);
  CurrentSegment().FlowContinues = 1;
}

void EmitInstructionEnd(uint32_t value) {
  TAssembler& a = Asm();
  EmitWordTo(a, value, true, false);
  CurrentSegment().FlowContinues = 0;
}

}  // namespace asmb
