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

inline void FillCell(const TAssembler& a, TImageCell& cell, uint32_t value, bool isCode) {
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

inline void PlantCell(TAssembler& a, uint32_t address, uint32_t value, bool isCode) {
  if (int64_t(a.WatchLow) <= int64_t(address) && int64_t(address) < int64_t(a.WatchHigh)) NoteWatchedWord(address);
  if (address >= kMemoryImageSize) {
    ReportError(205);
    return;
  }
  FillCell(a, a.MemoryImage[address], value, isCode);
}

// Where the words of the current statement go.
[[gnu::noinline]] void EmitWordTo(TAssembler& a, uint32_t value, bool isCode, bool flowContinues) {
  if (a.StructDepth > 0) {
    ReportError(210);
    return;
  }
  // The entry stays the one current when the word was planted, even where
  // an error's skip moved the lexer on.
  TSegmentEntry& seg = a.SegmentTable[uint8_t(a.Lex.pCurrSegment)];
  const int32_t address = int32_t(uint32_t(seg.PC) + uint32_t(seg.Displacement));
  const bool inside = address >= 0 && uint64_t(seg.Start) <= uint64_t(address) &&
                      uint64_t(address) < uint64_t(seg.Start) + seg.Size;
  if (a.bOutputPass && inside) PlantCell(a, uint32_t(address), value, isCode);
  if (!inside) ReportError(205);
  seg.PC = int32_t(uint32_t(seg.PC) + 1);
  seg.FlowContinues = flowContinues ? 1 : 0;
}

// EmitWordTo for the common word: outside a structure, inside its segment,
// in the image and away from the watch area. Nothing here reports, so it
// needs no frame; false leaves the word to EmitWordTo.
inline bool EmitPlainWord(TAssembler& a, uint32_t value, bool isCode, bool flowContinues) {
  TSegmentEntry& seg = a.SegmentTable[uint8_t(a.Lex.pCurrSegment)];
  const int64_t address = int32_t(uint32_t(seg.PC) + uint32_t(seg.Displacement));
  // negative addresses too come out far above any segment's size
  if (a.StructDepth > 0 || uint64_t(address - int64_t(seg.Start)) >= uint64_t(seg.Size)) return false;
  if (a.bOutputPass) {
    if (address >= int64_t(kMemoryImageSize) || (a.WatchLow <= address && address < a.WatchHigh)) return false;
    FillCell(a, a.MemoryImage[size_t(address)], value, isCode);
  }
  seg.PC = int32_t(uint32_t(seg.PC) + 1);
  seg.FlowContinues = flowContinues ? 1 : 0;
  return true;
}

inline void Emit(uint32_t value, bool isCode, bool flowContinues) {
  TAssembler& a = Asm();
  if (!EmitPlainWord(a, value, isCode, flowContinues)) EmitWordTo(a, value, isCode, flowContinues);
}

}  // namespace

void PlantWord(uint32_t address, uint32_t value, bool isCode) { PlantCell(Asm(), address, value, isCode); }

void EmitWord(uint32_t value, bool isCode, bool flowContinues) { Emit(value, isCode, flowContinues); }

void EmitFlowWord(uint32_t value) { Emit(value, true, true); }
void EmitEndWord(uint32_t value) { Emit(value, true, false); }
void EmitDataWord(uint32_t value) { Emit(value, false, false); }

// After an error's skip the segment may be another one: it is set again.
void EmitInstruction(uint32_t value) {
  TAssembler& a = Asm();
  if (EmitPlainWord(a, value, true, true)) return;
  EmitWordTo(a, value, true, true);
  CurrentSegment().FlowContinues = 1;
}

void EmitInstructionEnd(uint32_t value) {
  TAssembler& a = Asm();
  if (EmitPlainWord(a, value, true, false)) return;
  EmitWordTo(a, value, true, false);
  CurrentSegment().FlowContinues = 0;
}

}  // namespace asmb
