// Word planting: every statement that produces words goes through EmitWord.
#include <cstdio>

#include "assembler/MemoryImage.h"
#include "assembler/MioAsm.h"
#include "assembler/Reports.h"
#include "platform/CodePage.h"

namespace asmb {

int32_t WatchLow = 0x7FFFFFFF, WatchHigh = 0;

void PlantWord(uint32_t address, uint32_t value, bool isCode) {
  if (int64_t(WatchLow) <= int64_t(address) && int64_t(address) < int64_t(WatchHigh)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", address);
    ReportNote(StatementLine, u"plants code at " + k41::FromUtf8(buf));
  }
  if (address >= kMemoryImageSize) {
    ReportError(205);
    return;
  }
  TImageCell& cell = MemoryImage[address];
  cell.Value = value;
  cell.IsCode = isCode ? 1 : 0;
  cell.Unplanted = 0;
  if (MacroDepth == 0) {
    cell.SourceSlot = Lex.cSourceListPos;
    cell.SourceLine = StatementLine;
  } else {
    // Every word of an expansion belongs to the invoking line of the user's
    // source: the outermost invocation.
    cell.SourceSlot = MacroStack[1].InvocationSrc;
    cell.SourceLine = MacroStack[1].InvocationLine;
  }
}

void EmitWord(uint32_t value, bool isCode, bool flowContinues) {
  if (StructDepth > 0) {
    ReportError(210);
    return;
  }
  TSegmentEntry& seg = CurrentSegment();
  const int32_t address = int32_t(uint32_t(seg.PC) + uint32_t(seg.Displacement));
  const bool inside = address >= 0 && uint64_t(seg.Start) <= uint64_t(address) &&
                      uint64_t(address) < uint64_t(seg.Start) + seg.Size;
  if (bOutputPass && inside) PlantWord(uint32_t(address), value, isCode);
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
