// Word planting: every statement that produces words goes through EmitWord.
#include <cstdio>

#include "assembler/MemoryImage.h"
#include "assembler/MioAsm.h"
#include "assembler/Reports.h"
#include "platform/CodePage.h"
#include "assembler/Assembler.h"

namespace asmb {


void PlantWord(uint32_t address, uint32_t value, bool isCode) {
  if (int64_t(Asm().WatchLow) <= int64_t(address) && int64_t(address) < int64_t(Asm().WatchHigh)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", address);
    ReportNote(Asm().StatementLine, u"plants code at " + k41::FromUtf8(buf));
  }
  if (address >= kMemoryImageSize) {
    ReportError(205);
    return;
  }
  TImageCell& cell = Asm().MemoryImage[address];
  cell.Value = value;
  cell.IsCode = isCode ? 1 : 0;
  cell.Unplanted = 0;
  if (Asm().MacroDepth == 0) {
    cell.SourceSlot = Asm().Lex.cSourceListPos;
    cell.SourceLine = Asm().StatementLine;
  } else {
    // Every word of an expansion belongs to the invoking line of the user's
    // source: the outermost invocation.
    cell.SourceSlot = Asm().MacroStack[1].InvocationSrc;
    cell.SourceLine = Asm().MacroStack[1].InvocationLine;
  }
}

void EmitWord(uint32_t value, bool isCode, bool flowContinues) {
  if (Asm().StructDepth > 0) {
    ReportError(210);
    return;
  }
  TSegmentEntry& seg = CurrentSegment();
  const int32_t address = int32_t(uint32_t(seg.PC) + uint32_t(seg.Displacement));
  const bool inside = address >= 0 && uint64_t(seg.Start) <= uint64_t(address) &&
                      uint64_t(address) < uint64_t(seg.Start) + seg.Size;
  if (Asm().bOutputPass && inside) PlantWord(uint32_t(address), value, isCode);
  if (!inside) ReportError(205);
  seg.PC = int32_t(uint32_t(seg.PC) + 1);
  seg.FlowContinues = flowContinues ? 1 : 0;
}

void EmitFlowWord(uint32_t value) { EmitWord(value, true, true); }
void EmitEndWord(uint32_t value) { EmitWord(value, true, false); }
void EmitDataWord(uint32_t value) { EmitWord(value, false, false); }

void EmitInstruction(uint32_t value) {
  EmitFlowWord(value);
  CurrentSegment().FlowContinues = 1;
}

void EmitInstructionEnd(uint32_t value) {
  EmitEndWord(value);
  CurrentSegment().FlowContinues = 0;
}

}  // namespace asmb
