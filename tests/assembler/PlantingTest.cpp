#include <gtest/gtest.h>

#include "AsmTestHost.h"
#include "assembler/MemoryImage.h"
#include "assembler/Reports.h"

using namespace asmb;

namespace {

struct PlantingTest : ::testing::Test {
  TestHost host;
  void SetUp() override {
    InitOnce();
    SetAssemblerHost(&host);
    host.AddSlot("p.asm", "");
    UseSlot(host, 0);
    ResetMacroTables();
    ClearMemoryImage();
    Lex.Item = I_EOL;
    Lex.pCurrSegment = 0;
    SegmentTable[0] = TSegmentEntry{};
    SegmentTable[0].Size = 0x10000000u;
    StructDepth = 0;
    WatchLow = 0x7FFFFFFF;
    WatchHigh = 0;
    Pass = 3;
    nErrors = 0;
    LastErrorLine = -1;
    StatementLine = 1;
    bOutputPass = true;
    bReportPass = true;
  }
  void TearDown() override {
    bOutputPass = bReportPass = false;
    MacroDepth = 0;
    SegmentTable[0] = TSegmentEntry{};
    ClearMemoryImage();
    SetAssemblerHost(nullptr);
  }
  // Each emission on a line of its own, so each error counts.
  void Emit(int32_t pc, uint32_t value) {
    ++StatementLine;
    CurrentSegment().PC = pc;
    EmitDataWord(value);
  }
};

TEST_F(PlantingTest, ResetCellAndTheImageEdge) {
  EXPECT_EQ(MemoryImage[5].Value, 0xFFFFFFFFu);
  EXPECT_EQ(MemoryImage[5].IsCode, 1);
  EXPECT_EQ(MemoryImage[5].Unplanted, 1);
  Emit(8191, 7);
  EXPECT_EQ(nErrors, 0);
  EXPECT_EQ(MemoryImage[8191].Value, 7u);
  EXPECT_EQ(MemoryImage[8191].IsCode, 0);
  EXPECT_EQ(MemoryImage[8191].Unplanted, 0);
  EXPECT_EQ(MemoryImage[8191].SourceLine, StatementLine);
  Emit(8192, 7);  // inside the segment, beyond the image
  EXPECT_EQ(nErrors, 1);
  EXPECT_EQ(CurrentSegment().PC, 8193);
  bOutputPass = false;  // before the output pass nothing is planted or checked there
  Emit(8192, 7);
  Emit(8190, 9);
  EXPECT_EQ(nErrors, 1);
  EXPECT_EQ(MemoryImage[8190].Value, 0xFFFFFFFFu);
  Emit(-1, 7);  // outside the segment: an error in every pass
  EXPECT_EQ(nErrors, 2);
  EXPECT_EQ(CurrentSegment().PC, 0);
}

TEST_F(PlantingTest, DisplacementFlowAndStructures) {
  CurrentSegment().Displacement = 0x100;
  CurrentSegment().PC = 0x10;
  EmitInstruction(0xAB);
  EXPECT_EQ(MemoryImage[0x110].Value, 0xABu);
  EXPECT_EQ(MemoryImage[0x110].IsCode, 1);
  EXPECT_EQ(CurrentSegment().FlowContinues, 1);
  EmitInstructionEnd(0xCD);
  EXPECT_EQ(CurrentSegment().FlowContinues, 0);
  EXPECT_EQ(CurrentSegment().PC, 0x12);
  ++StatementLine;
  StructDepth = 1;
  EmitInstruction(1);
  EXPECT_EQ(nErrors, 1);
  EXPECT_EQ(CurrentSegment().PC, 0x12);  // nothing planted, the PC stays
  EXPECT_EQ(CurrentSegment().FlowContinues, 1);
  StructDepth = 0;
}

TEST_F(PlantingTest, WatchAreaNotes) {
  WatchLow = 0x100;
  WatchHigh = 0x110;
  Emit(0xFF, 1);
  Emit(0x100, 1);
  Emit(0x10F, 1);
  Emit(0x110, 1);
  ASSERT_EQ(host.Log.size(), 2u);
  EXPECT_EQ(host.Log[0], "\"p.asm\"                 :     3  : Note - plants code at 000100");
  EXPECT_EQ(host.Log[1], "\"p.asm\"                 :     4  : Note - plants code at 00010F");
}

TEST_F(PlantingTest, WordsOfAnExpansionBelongToTheOutermostInvocation) {
  MacroDepth = 2;
  MacroStack[1].InvocationSrc = 0;
  MacroStack[1].InvocationLine = 12;
  MacroStack[2].InvocationSrc = 3;
  MacroStack[2].InvocationLine = 40;
  Lex.cSourceListPos = 3;
  Emit(0x20, 5);
  EXPECT_EQ(MemoryImage[0x20].SourceSlot, 0);
  EXPECT_EQ(MemoryImage[0x20].SourceLine, 12);
  Lex.cSourceListPos = 0;
}

TEST_F(PlantingTest, OnlyTheFinalPassOfARunPlants) {
  SetStatementHandler(tNOP, [] {
    EmitInstruction(0x1000u + uint32_t(Pass));
  });
  host.Slots.clear();
  host.AddSlot("p.asm", "\n  NOP\nNOP");
  EXPECT_TRUE(Assemble());
  SetStatementHandler(tNOP, nullptr);
  EXPECT_EQ(MemoryImage[0].Value, 0x1003u);
  EXPECT_EQ(MemoryImage[0].SourceLine, 2);
  EXPECT_EQ(MemoryImage[1].SourceLine, 3);
  EXPECT_EQ(MemoryImage[2].Unplanted, 1);
}

}  // namespace
