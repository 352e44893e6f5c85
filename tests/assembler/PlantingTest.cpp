/*
 * Checks how single words reach the memory image: the range checks, the flags and source position
 * stored with a cell, and the movement of the PC. The fixture skips the pass driver and sets the
 * global assembler up as if a final pass were under way, so tests can call the emit functions
 * directly. Only the last test makes a real run, to see which pass plants.
 */
#include <gtest/gtest.h>

#include "AsmTestHost.h"
#include "assembler/MemoryImage.h"
#include "assembler/Reports.h"
#include "assembler/Assembler.h"

using namespace asmb;

namespace {

struct PlantingTest : ::testing::Test {
  TestHost host;
  void SetUp() override {
    FreshAssembler();
    SetAssemblerHost(&host);
    host.AddSlot("p.asm", "");
    UseSlot(host, 0);
    asmb::Asm().Lex.Item = I_EOL;
    asmb::Asm().SegmentTable[0] = TSegmentEntry{};
    // Far larger than the 8192 cells of the image, so the image edge can be tested apart from the
    // end of the segment.
    asmb::Asm().SegmentTable[0].Size = 0x10000000u;
    asmb::Asm().Pass = 3;
    asmb::Asm().StatementLine = 1;
    asmb::Asm().bOutputPass = true;
    asmb::Asm().bReportPass = true;
  }
  // The assembler is global, so flags and segment data left behind would reach later tests.
  void TearDown() override {
    asmb::Asm().bOutputPass = asmb::Asm().bReportPass = false;
    asmb::Asm().MacroDepth = 0;
    asmb::Asm().SegmentTable[0] = TSegmentEntry{};
    SetAssemblerHost(nullptr);
  }
  // Each emission on a line of its own, so each error counts.
  void Emit(int32_t pc, uint32_t value) {
    ++asmb::Asm().StatementLine;
    CurrentSegment().PC = pc;
    EmitDataWord(value);
  }
};

TEST_F(PlantingTest, ResetCellAndTheImageEdge) {
  EXPECT_EQ(asmb::Asm().MemoryImage[5].Value, 0xFFFFFFFFu);
  EXPECT_EQ(asmb::Asm().MemoryImage[5].IsCode, 1);
  EXPECT_EQ(asmb::Asm().MemoryImage[5].Unplanted, 1);
  Emit(8191, 7);
  EXPECT_EQ(asmb::Asm().nErrors, 0);
  EXPECT_EQ(asmb::Asm().MemoryImage[8191].Value, 7u);
  EXPECT_EQ(asmb::Asm().MemoryImage[8191].IsCode, 0);
  EXPECT_EQ(asmb::Asm().MemoryImage[8191].Unplanted, 0);
  EXPECT_EQ(asmb::Asm().MemoryImage[8191].SourceLine, asmb::Asm().StatementLine);
  Emit(8192, 7);  // inside the segment, beyond the image
  EXPECT_EQ(asmb::Asm().nErrors, 1);
  // The PC moves on even when the word is refused, so the addresses of later words stay right.
  EXPECT_EQ(CurrentSegment().PC, 8193);
  asmb::Asm().bOutputPass = false;  // before the output pass nothing is planted or checked there
  Emit(8192, 7);
  Emit(8190, 9);
  EXPECT_EQ(asmb::Asm().nErrors, 1);
  EXPECT_EQ(asmb::Asm().MemoryImage[8190].Value, 0xFFFFFFFFu);
  Emit(-1, 7);  // outside the segment: an error in every pass
  EXPECT_EQ(asmb::Asm().nErrors, 2);
  EXPECT_EQ(CurrentSegment().PC, 0);
}

TEST_F(PlantingTest, DisplacementFlowAndStructures) {
  CurrentSegment().Displacement = 0x100;
  CurrentSegment().PC = 0x10;
  EmitInstruction(0xAB);
  // The word lands at PC plus displacement, 0x10 + 0x100, while the PC itself counts on without
  // the displacement.
  EXPECT_EQ(asmb::Asm().MemoryImage[0x110].Value, 0xABu);
  EXPECT_EQ(asmb::Asm().MemoryImage[0x110].IsCode, 1);
  EXPECT_EQ(CurrentSegment().FlowContinues, 1);
  EmitInstructionEnd(0xCD);
  // An instruction that ends the flow clears the flag which an ordinary instruction sets.
  EXPECT_EQ(CurrentSegment().FlowContinues, 0);
  EXPECT_EQ(CurrentSegment().PC, 0x12);
  ++asmb::Asm().StatementLine;
  asmb::Asm().StructDepth = 1;
  EmitInstruction(1);
  EXPECT_EQ(asmb::Asm().nErrors, 1);
  EXPECT_EQ(CurrentSegment().PC, 0x12);  // nothing planted, the PC stays
  // The flag is set even though the instruction is refused.
  EXPECT_EQ(CurrentSegment().FlowContinues, 1);
  asmb::Asm().StructDepth = 0;
}

TEST_F(PlantingTest, WatchAreaNotes) {
  asmb::Asm().WatchLow = 0x100;
  asmb::Asm().WatchHigh = 0x110;
  Emit(0xFF, 1);
  Emit(0x100, 1);
  Emit(0x10F, 1);
  Emit(0x110, 1);
  ASSERT_EQ(host.Log.size(), 2u);
  EXPECT_EQ(host.Log[0], "\"p.asm\"                 :     3  : Note - plants code at 000100");
  EXPECT_EQ(host.Log[1], "\"p.asm\"                 :     4  : Note - plants code at 00010F");
}

TEST_F(PlantingTest, WordsOfAnExpansionBelongToTheOutermostInvocation) {
  asmb::Asm().MacroDepth = 2;
  asmb::Asm().MacroStack[1].InvocationSrc = 0;
  asmb::Asm().MacroStack[1].InvocationLine = 12;
  asmb::Asm().MacroStack[2].InvocationSrc = 3;
  asmb::Asm().MacroStack[2].InvocationLine = 40;
  asmb::Asm().Lex.cSourceListPos = 3;
  Emit(0x20, 5);
  EXPECT_EQ(asmb::Asm().MemoryImage[0x20].SourceSlot, 0);
  EXPECT_EQ(asmb::Asm().MemoryImage[0x20].SourceLine, 12);
  asmb::Asm().Lex.cSourceListPos = 0;
}

TEST_F(PlantingTest, OnlyTheFinalPassOfARunPlants) {
  SetStatementHandler(tNOP, [] {
    // The pass number goes into the word, so 0x1003 shows that the cell holds what the third and
    // final pass planted.
    EmitInstruction(0x1000u + uint32_t(asmb::Asm().Pass));
  });
  host.Slots.clear();
  host.AddSlot("p.asm", "\n  NOP\nNOP");
  EXPECT_TRUE(Assemble());
  SetStatementHandler(tNOP, nullptr);
  EXPECT_EQ(asmb::Asm().MemoryImage[0].Value, 0x1003u);
  EXPECT_EQ(asmb::Asm().MemoryImage[0].SourceLine, 2);
  EXPECT_EQ(asmb::Asm().MemoryImage[1].SourceLine, 3);
  // The two words fill cells 0 and 1 only, so the PC must start again at 0 in each pass; otherwise
  // the final words would land further up.
  EXPECT_EQ(asmb::Asm().MemoryImage[2].Unplanted, 1);
}

}  // namespace
