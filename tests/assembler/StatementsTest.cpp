// Labels, assignments, ORG and DISP, procedures, segments and structures,
// through whole assembly runs.
#include <gtest/gtest.h>

#include "AsmTestHost.h"
#include "assembler/MemoryImage.h"
#include "assembler/Reports.h"
#include "assembler/Statements.h"
#include "assembler/Assembler.h"

using namespace asmb;

namespace {

// The handler is a plain function that cannot reach the fixture, so its calls are recorded here
// and cleared by SetUp before each test.
int PendReturns = 0;
std::vector<int32_t> PendReturnPasses;
// Stands in for the encoder's return: one word, the flow ends.
void FakePendReturn() {
  ++PendReturns;
  PendReturnPasses.push_back(asmb::Asm().Pass);
  EmitInstructionEnd(0xCAFE);
}

// Runs whole sources with the encoder's return replaced by the fake one, so that PEND plants a
// known word and needs no link pool. The real handler is kept in encoderReturn, for TearDown and
// for the one test that wants it.
struct StatementsTest : ::testing::Test {
  TestHost host;
  TStatementHandler encoderReturn = nullptr;
  void SetUp() override {
    FreshAssembler();
    SetAssemblerHost(&host);
    encoderReturn = asmb::Asm().PendReturnHandler;
    asmb::Asm().PendReturnHandler = FakePendReturn;
    PendReturns = 0;
    PendReturnPasses.clear();
    asmb::Asm().bDontPlantUnrefProcs = false;
  }
  void TearDown() override {
    SetAssemblerHost(nullptr);
    asmb::Asm().PendReturnHandler = encoderReturn;
    asmb::Asm().bDontPlantUnrefProcs = false;
  }
  bool Run(const std::string& text) { return host.Run(text); }
  std::vector<std::string> Messages() const { return host.Messages(); }
  // A missing or undefined symbol gives -999999, so a wrong name fails the comparison instead of
  // reading through null. The lookup passes false so that it does not count as a reference.
  static int64_t Value(const char16_t* name) {
    const TRec* r = FindSymbol(name, false);
    return r && r->Mode != T_Undef ? r->IntValue : -999999;
  }
};

TEST_F(StatementsTest, LabelsAndAssignmentsTakeTheirValues) {
  // A label on an ORG line takes the new address, 0x20 for L1, not the old one. A uses B before
  // its EQU and still settles at 3 + 1 = 4. With := and = a symbol may change, so x goes from 1 to
  // 2 and y becomes 20. The second ORG operand does not shift labels: L stays 0x10.
  const struct {
    const char* Source;
    std::vector<std::pair<const char16_t*, int64_t>> Values;
  } cases[] = {
      {"L1 ORG 0x20\nL2 DEFW 1\nL3:", {{u"L1", 0x20}, {u"L2", 0x20}, {u"L3", 0x21}}},
      {"A EQU B + 1\nB EQU 3", {{u"A", 4}, {u"B", 3}}},
      {"x = 1\nx := x + 1\ny = x * 10", {{u"x", 2}, {u"y", 20}}},
      {"ORG 0x10, 0x100\nL DEFW 7\nL2 DEFW 8", {{u"L", 0x10}, {u"L2", 0x11}}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Run(c.Source)) << c.Source;
    for (const auto& [name, value] : c.Values) EXPECT_EQ(Value(name), value) << c.Source;
  }
  Run("ORG 0x10, 0x100\nL DEFW 7");
  EXPECT_EQ(asmb::Asm().MemoryImage[0x110].Value, 7u);  // planted at PC + displacement
  // The cell at the label's own address was never planted and still reads as all ones.
  EXPECT_EQ(asmb::Asm().MemoryImage[0x10].Value, 0xFFFFFFFFu);
  Run("T1 EQU \"text\"\nF1 EQU 2.5");
  EXPECT_EQ(FindSymbol(u"T1", false)->StrValue, u"text");
  EXPECT_TRUE(FindSymbol(u"T1", false)->bReadOnly);
  EXPECT_EQ(FindSymbol(u"F1", false)->Mode, T_Float);
}

TEST_F(StatementsTest, StatementErrors) {
  // Messages leave out the source name and start at the line number. The whole list is compared,
  // so a follow-up message would fail a case too. In the structure case, DEFS with a fill value
  // counts as planting, while a plain DEFS only reserves space.
  const struct {
    const char* Source;
    std::vector<std::string> Messages;
  } cases[] = {
      {"  EQU 1", {"    1  : Syntax Error"}},
      {"  = 1", {"    1  : Syntax Error"}},
      {"ORG -1\nDEFW 1", {"    1  : Address Error", "    2  : Address Error"}},
      {"A EQU 1\nA EQU 2", {"    2  : Label Redefined"}},
      {"pr PROC\nqr PROC\n PEND", {"    2  : Nesting Error - can't nest procedure or macro definitions, sorry"}},
      {"  PROC", {"    1  : Syntax Error"}},
      {" SEND", {"    1  : Syntax Error"}},
      {" STRUCT [\"regs\"]\n SEND", {"    1  : Syntax Error"}},
      {" STRUCT\n DEFW 1\n DEFS 2, 0\n SEND",
       {"    2  : Not allowed to plant bytes in structure", "    3  : Not allowed to plant bytes in structure"}},
      // A fatal error is logged at once and again by the final pass.
      {" SEGMENT 5\n DEFW 1",
       {"    1  : Fatal error in segment statement, can't continue",
        "    1  : Fatal error in segment statement, can't continue"}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Run(c.Source)) << c.Source;
    EXPECT_EQ(Messages(), c.Messages) << c.Source;
  }
}

TEST_F(StatementsTest, FullFixedTablesGive212) {
  std::string structs;
  for (int i = 0; i < 257; ++i) structs += " STRUCT\n";
  EXPECT_FALSE(Run(structs));
  EXPECT_EQ(Messages(), std::vector<std::string>{"  257  : Ran out of resources - endless loop?"});

  std::string segments;
  for (int i = 1; i <= 256; ++i) segments += " SEGMENT s" + std::to_string(i) + " = 0, 10\n";
  EXPECT_FALSE(Run(segments));
  EXPECT_EQ(Messages(), std::vector<std::string>{"  256  : Ran out of resources - endless loop?"});
}

TEST_F(StatementsTest, ProceduresPrefixTheirLabelsAndEndWithAReturn) {
  // Both procedures have a label L, kept apart as pr.L = 0 and qr.L = 1. The "::" leaves G without
  // a prefix. NOFLOW plants nothing, so G and qr both lie at 1, and the last DEFW fills cells 2 to
  // 4 with 0, 1 and 1.
  EXPECT_TRUE(Run("pr PROC\nL: DEFW 1\n:: G: NOFLOW\n PEND\nqr PROC\nL: DEFW 2\n PEND\n DEFW pr.L, qr.L, G"));
  EXPECT_EQ(Value(u"pr"), 0);
  EXPECT_EQ(Value(u"pr.L"), 0);
  EXPECT_EQ(Value(u"G"), 1);
  EXPECT_EQ(Value(u"qr"), 1);
  EXPECT_EQ(Value(u"qr.L"), 1);
  EXPECT_EQ(FindSymbol(u"pr", false)->Mode, T_Proc);
  // p ended its flow with NOFLOW: no return; q ends on data too. Both fell
  // silent, so the return routine never ran.
  EXPECT_EQ(PendReturns, 0);
  EXPECT_EQ(asmb::Asm().MemoryImage[2].Value, 0u);

  // A label on PEND names the PEND's own address, where the return goes.
  EXPECT_TRUE(Run("pr PROC\n DEFW 5\nfin PEND\n DEFW pr.fin"));
  EXPECT_EQ(Value(u"pr.fin"), 1);
  EXPECT_EQ(asmb::Asm().MemoryImage[1].Value, 0xCAFEu);
  EXPECT_EQ(asmb::Asm().MemoryImage[2].Value, 1u);
}

TEST_F(StatementsTest, OrgEndsTheFlowInEveryPass) {
  EXPECT_TRUE(Run("pr PROC\n ORG 5\n PEND"));
  EXPECT_EQ(PendReturns, 0);
  // Flow that continues up to PEND gets its return in every pass.
  EXPECT_TRUE(Run("pr PROC\n PEND"));
  // The return has to take its word in passes 1 and 2 as well, or labels behind it would move
  // between passes. The first run added nothing to this list, which is not cleared between the
  // two.
  EXPECT_EQ(PendReturnPasses, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(StatementsTest, OrgWarnsAndNotesInTheFinalPassOnly) {
  asmb::Asm().bORG_Changes = true;
  // The flow is still on at the first ORG, which draws the warning and ends it, so the later ones
  // do not warn. The second ORG stays at 0x10 and gives no note.
  EXPECT_TRUE(Run("pr PROC\n ORG 0x10\n ORG 0x10\n ORG 0x1234"));
  asmb::Asm().bORG_Changes = false;
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{
                "    2  : Warning!  - this creates data or space that could be executed. (Use noflow?)",
                "    2  : Note - PC moved from 0000 to 0010", "    4  : Note - PC moved from 0010 to 1234"}));
}

TEST_F(StatementsTest, PendsReturnNeedsALinkPool) {
  // Puts the real return back, which reports an error because the source declares no link pool.
  asmb::Asm().PendReturnHandler = encoderReturn;
  EXPECT_FALSE(Run("pr PROC\n PEND"));
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "    2  : No link pool declared - use \"setlinkpool startreg,endreg\""});
}

TEST_F(StatementsTest, UnreferencedProceduresAreDropped) {
  asmb::Asm().bDontPlantUnrefProcs = true;
  // Nothing refers to pr, so its body takes no space: the DEFW 2 lands in cell 0 and the inner
  // label is not even entered.
  EXPECT_TRUE(Run("pr PROC\ninner: DEFW 1\n PEND NF\n DEFW 2"));
  EXPECT_EQ(asmb::Asm().MemoryImage[0].Value, 2u);
  EXPECT_EQ(FindSymbol(u"pr.inner", false), nullptr);
  // Called only from later in the source: assembled from pass 2 on.
  EXPECT_TRUE(Run("pr PROC\n DEFW 1\n NOFLOW\n PEND\n DEFW pr"));
  // Pass 1 meets the reference only after the procedure. Once pr is kept, its DEFW fills cell 0
  // and its address, 0, goes to cell 1.
  EXPECT_EQ(asmb::Asm().MemoryImage[0].Value, 1u);
  EXPECT_EQ(asmb::Asm().MemoryImage[1].Value, 0u);
}

TEST_F(StatementsTest, SegmentsKeepTheirOwnLocation) {
  // Either = or := declares a segment with its start and size, and the bare name selects it. Going
  // back to code continues at 0x101, behind its first word, and not at its start.
  EXPECT_TRUE(Run(" SEGMENT code = 0x100, 0x10\n SEGMENT data := 0x200, 0x10\n SEGMENT code\n DEFW 1\n"
                  " SEGMENT data\n DEFW 2\n SEGMENT code\nL DEFW 3"));
  EXPECT_EQ(asmb::Asm().MemoryImage[0x100].Value, 1u);
  EXPECT_EQ(asmb::Asm().MemoryImage[0x101].Value, 3u);
  EXPECT_EQ(asmb::Asm().MemoryImage[0x200].Value, 2u);
  EXPECT_EQ(Value(u"L"), 0x101);
  EXPECT_EQ(FindSymbol(u"code", false)->Mode, T_Segment);
  // The segment covers 0x10 cells from 0x100, so 0x300 lies outside it.
  EXPECT_FALSE(Run(" SEGMENT code = 0x100, 0x10\n SEGMENT code\n ORG 0x300"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"    3  : Address Error"});
}

TEST_F(StatementsTest, EverySegmentStartsAPassWithFlowAndLockOff) {
  // A procedure left open at the end of the source would otherwise carry its
  // flow into the next pass's first data word of that segment.
  for (int s = 0; s < 256; ++s) asmb::Asm().SegmentTable[size_t(s)].LockMode = 1;
  EXPECT_TRUE(Run(" SEGMENT cs = 0x10, 0x100\n SEGMENT cs\n DEFW 1\npr PROC"));
  EXPECT_TRUE(host.Log.size() == 1) << host.Log[0];
  for (int s = 2; s < 256; ++s) EXPECT_EQ(asmb::Asm().SegmentTable[size_t(s)].LockMode, 0);
}

TEST_F(StatementsTest, StructuresGiveOffsetsAndNameRegisters) {
  // Fields count from the operand of STRUCT: a is 4 and b is 4 + 2 = 6. SEND brings back the
  // location from before the structure, so after is 0x40.
  EXPECT_TRUE(Run(" ORG 0x40\n STRUCT 4\na: DEFS 2\nb: SEND\nafter: DEFW 1"));
  EXPECT_EQ(Value(u"a"), 4);
  EXPECT_EQ(Value(u"b"), 6);
  EXPECT_EQ(Value(u"after"), 0x40);

  // Here each field names the register at its offset, starting from 0. The label on SEND gets the
  // value 2 but names no register.
  EXPECT_TRUE(Run(" STRUCT [\"registers\"]\nacc: DEFS 1\nptr: DEFS 1\nend_: SEND\n"));
  EXPECT_EQ(host.RegisterNames[0], u"acc");
  EXPECT_EQ(host.RegisterNames[1], u"ptr");
  EXPECT_EQ(host.RegisterNames[2], u"");  // one past the last field is emptied
  EXPECT_EQ(Value(u"end_"), 2);
}

}  // namespace
