/*
 * Runs small sources through the whole assembler and checks how the pass driver behaves: when
 * passes stop, what is logged, how errors and aborts decide the result, and which statements the
 * grammar accepts. The fixture installs a recording host, and Run puts one source into it and
 * calls Assemble. Passes repeat until things settle or a limit is reached, and then a final pass
 * does the reporting. Several tests plug small handlers into the global assembler to force a
 * state, and take them out again afterwards.
 */
#include <gtest/gtest.h>

#include "AsmTestHost.h"
#include "assembler/ExprEval.h"
#include "assembler/MemoryImage.h"
#include "assembler/Reports.h"
#include "assembler/Assembler.h"

using namespace asmb;

namespace {

struct PassDriverTest : ::testing::Test {
  TestHost host;
  void SetUp() override {
    FreshAssembler();
    SetAssemblerHost(&host);
  }
  // The assembler keeps a pointer to the host, which dies with the fixture, so it is taken back
  // here.
  void TearDown() override { SetAssemblerHost(nullptr); }
  // Slots and log start empty, so a test can call this repeatedly. Marks and console symbols in
  // the host are not cleared here.
  bool Run(const std::string& text) {
    host.Slots.clear();
    host.AddSlot("t.asm", text);
    host.Log.clear();
    return Assemble();
  }
  // The quoted file name is padded to 24 columns and followed by a colon and a space, so cutting
  // 26 characters leaves text such as "    1  : Syntax Error". Pass lines and the summary are left
  // out.
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& l : host.Log)
      if (l.rfind("\"t.asm\"", 0) == 0) out.push_back(l.substr(26));
    return out;
  }
};

TEST_F(PassDriverTest, CleanSourceStopsAfterPassTwoAndRunsAFinalPass) {
  host.Detailed = true;
  EXPECT_TRUE(Run("; only comments\n\n   \n// and more"));
  const std::vector<std::string> expected = {"Pass = 1", "Pass = 2", "Pass = 3",
                                             "nErrors = 0 nRedef = 0 nUndef = 0"};
  // Two passes suffice to see that nothing changes; the third is the final one.
  EXPECT_EQ(host.Log, expected);
  EXPECT_EQ(asmb::Asm().MemoryImage[0].Value, 0xFFFFFFFFu);
  EXPECT_EQ(asmb::Asm().MemoryImage[0].Unplanted, 1);
  // The predefined symbols reach the console, in creation order.
  ASSERT_GE(host.ConsoleSymbols.size(), 7u);
  EXPECT_EQ(host.ConsoleSymbols[0].first, u"true");
  EXPECT_EQ(host.ConsoleSymbols[5].first, u"ORVOVER");
  EXPECT_EQ(host.ConsoleSymbols[5].second, 7);
}

TEST_F(PassDriverTest, ErrorsKeepPassingUntilTheLimitThenReportOnce) {
  host.Detailed = true;
  host.EditorMode = true;
  EXPECT_FALSE(Run("  X\nA: B:\nfine: : :"));
  // 52 pass lines, then one error and the summary. The error is met in every pass but logged only
  // in the last.
  ASSERT_EQ(host.Log.size(), 52u + 2u);
  EXPECT_EQ(host.Log[50], "Pass = 51");
  EXPECT_EQ(host.Log[51], "Pass = 52");
  EXPECT_EQ(host.Log[52], "\"t.asm\"                 :     1  : Syntax Error");
  EXPECT_EQ(host.Log[53], "nErrors = 1 nRedef = 0 nUndef = 0");
  // Marks from pass 2 on; the marks are cleared before every settling pass.
  EXPECT_EQ(host.Marks.size(), 51u);
  EXPECT_EQ(host.EditorClears, 50);
}

TEST_F(PassDriverTest, StatementGrammar) {
  // A bare label needs a colon or a statement after it on its line, while a colon alone is an
  // empty statement and also separates statements. The expected texts are in the form Errors
  // returns.
  const struct {
    const char* Source;
    std::vector<std::string> Errors;
  } cases[] = {
      {"Label\n:", {"    1  : Syntax Error"}},
      {"Label", {}},  // the source ends before its line end
      {"A B", {"    1  : Syntax Error"}},
      {"L: NOP : NOP", {}},
      {"L EQU 1\nORG 5", {}},
      {"MUL\nR5\nLLR", {"    1  : Syntax Error", "    2  : Syntax Error", "    3  : Syntax Error"}},
      {"mac(1)", {"    1  : Missing Macro Definition"}},
      {":: L1:\n:: 5\nL2 :: L3", {"    2  : Syntax Error", "    3  : Syntax Error"}},
      {"{ } \n  @", {"    2  : Syntax Error"}},
      {"(* a (* nested *) still *) B:\n/* x\n  (* */ D:", {}},
      {"(* never closed", {"    1  : Missing Block Comment"}},
      {"12", {"    1  : Syntax Error"}},
      {"'AB' X:", {"    1  : Syntax Error"}},
      {"END\nNOP", {}},
      {"L: RAND 3\nRAND 'x'", {}},  // RAND as a statement seeds
      {"RAND\nRAND \"xy\"", {"    1  : Syntax Error", "    2  : Syntax Error"}},
  };
  for (const auto& c : cases) {
    Run(c.Source);
    EXPECT_EQ(Errors(), c.Errors) << c.Source;
  }
  EXPECT_TRUE(Run("(* a (* nested *) still *) B:\n/* x\n  (* */ D:"));
  EXPECT_EQ(FindSymbol(u"D", false)->Mode, T_Addr);
  Run(":: bare:");
  EXPECT_EQ(FindSymbol(u"bare", false)->Mode, T_Addr);
}

TEST_F(PassDriverTest, OrvoAbortFailsWithQuestionMarks) {
  // Keeps the three count texts, which the plain host log does not show.
  struct Counts : TestHost {
    std::u16string e, u, r;
    void ShowCounts(const std::u16string& a, const std::u16string& b, const std::u16string& c) override {
      e = a; u = b; r = c;
    }
  } counting;
  counting.AddSlot("t.asm", "A:\nORVOABORT\nNOP");
  SetAssemblerHost(&counting);
  EXPECT_FALSE(Assemble());
  EXPECT_EQ(counting.Log, std::vector<std::string>{"ABORTED!"});
  // The run was cut short, so question marks stand in for counts, and the log has no summary line.
  EXPECT_EQ(counting.e, u"?");
  EXPECT_EQ(counting.r, u"?");
}

TEST_F(PassDriverTest, AbortClickAtPassStartIsNotLost) {
  int pumps = 0;
  int pass2Statements = -1;
  // The host is pumped at the start of a pass. At the third pump, before the final pass, the
  // statement count still holds what pass 2 reached, which is why it is read there.
  host.OnProcessMessages = [&] {
    ++pumps;
    if (pumps == 2) RequestAbort();  // during the pump at the start of pass 2
    if (pumps == 3) pass2Statements = asmb::Asm().StatementCount();
  };
  // The final pass after a user's abort assembles the whole source and
  // decides the result.
  host.Detailed = true;
  // Unlike ORVOABORT, an abort by the user ends only the settling passes. The run still succeeds
  // because the final pass is complete and free of errors.
  EXPECT_TRUE(Run("A:\nB:"));
  const std::vector<std::string> expected = {"Pass = 1", "Pass = 2", "Pass = 3", "ABORTED!"};
  EXPECT_EQ(host.Log, expected);
  EXPECT_EQ(pass2Statements, 0);  // pass 2 ended at once
  EXPECT_EQ(asmb::Asm().StatementCount(), 7);   // the final pass ran the whole source
  // The callback refers to local variables of this test, so it must not stay in the host.
  host.OnProcessMessages = nullptr;
}

TEST_F(PassDriverTest, FatalErrorFailsTheRunEvenWhenTheFinalPassIsClean) {
  SetStatementHandler(tNOP, [] {
    // The error occurs in pass 1 only, so the false result must come from a failure that is
    // remembered across passes. It is also logged, although ordinary errors wait for the final
    // pass.
    if (asmb::Asm().Pass == 1) ReportFatalError(217);
  });
  EXPECT_FALSE(Run("NOP"));
  SetStatementHandler(tNOP, nullptr);
  ASSERT_EQ(host.Log.size(), 2u);
  EXPECT_EQ(host.Log[0], "\"t.asm\"                 :     1  : Internal Error! Orvo has screwed up :(");
  EXPECT_EQ(host.Log[1], "ABORTED!");
}

TEST_F(PassDriverTest, EndOfPassReportsUnclosedLoops) {
  // The handlers raise the depths and nothing lowers them, so the check at the end of the pass
  // finds both loops open.
  SetStatementHandler(tFOR, [] { ++asmb::Asm().ForDepth; });
  SetStatementHandler(tWHILE, [] { ++asmb::Asm().WhileDepth; });
  EXPECT_FALSE(Run("FOR\nWHILE"));
  SetStatementHandler(tFOR, nullptr);
  SetStatementHandler(tWHILE, nullptr);
  // Both are reported at the last statement's line: only the first counts.
  EXPECT_EQ(Errors(), std::vector<std::string>{"    2  : Unclosed For Loop"});
}

TEST_F(PassDriverTest, ForwardReferenceSettlesInPassTwo) {
  host.Detailed = true;
  // In pass 1 the label is still unknown, which is no error yet; pass 2 knows its address, and
  // pass 3 is the final one.
  EXPECT_TRUE(Run("[later + 1]\nlater:"));
  const std::vector<std::string> expected = {"Pass = 1", "Pass = 2", "Pass = 3",
                                             "nErrors = 0 nRedef = 0 nUndef = 0"};
  EXPECT_EQ(host.Log, expected);
  EXPECT_FALSE(Run("[nowhere]"));  // from pass 3 on an error
  EXPECT_EQ(Errors(), std::vector<std::string>{"    1  : Label Not Found : \"nowhere\""});
  // An unknown name in an expression counts both as an error and as an undefined label.
  EXPECT_EQ(host.Log.back(), "nErrors = 1 nRedef = 0 nUndef = 1");
  EXPECT_FALSE(Run("[1"));
  EXPECT_EQ(Errors(), std::vector<std::string>{"    1  : Syntax Error"});
}

TEST_F(PassDriverTest, StopsWhenOnlyTheLinkRegistersKeepGrowing) {
  host.Detailed = true;
  SetStatementHandler(tNOP, [] {
    // The need grows with the pass number and so never settles, yet the driver gives up after pass
    // 3 instead of going on to the limit. The result is false even though the three counts are
    // zero.
    asmb::Asm().LinkNeeded = asmb::Asm().Pass;
    // The last field of the link pool is the highest index used, so 10 and 2 mean r10 to r12. In
    // the free pool it is the next register to hand out, so 20 and 21 mean that only r20 is used.
    asmb::Asm().LinkPool = {true, 10, 20, 2};
    asmb::Asm().FreePool = {true, 20, 30, 21};
  });
  EXPECT_FALSE(Run("NOP"));
  SetStatementHandler(tNOP, nullptr);
  const std::vector<std::string> expected = {
      "Pass = 1", "Pass = 2", "Pass = 3", "Pass = 4",
      "nErrors = 0 nRedef = 0 nUndef = 0 and link registers r10 to r12 used and free register r20 used"};
  EXPECT_EQ(host.Log, expected);
  asmb::Asm().LinkPool = {true, 4, 8, 0};
  asmb::Asm().FreePool = {true, 20, 30, 23};
  asmb::Asm().nErrors = asmb::Asm().nRedef = asmb::Asm().nUndef = 0;
  // The summary is built straight from the fields set above, without a run, to check the singular
  // and plural wording the other way round.
  EXPECT_EQ(k41::ToUtf8(SummaryLine()),
            "nErrors = 0 nRedef = 0 nUndef = 0 and link register r4 used and free registers r20 to r22 used");
}

TEST_F(PassDriverTest, UndefinedLabelsNameTheSourceTheyWereMetIn) {
  host.Slots.clear();
  host.AddSlot("main.asm", "");
  host.AddSlot("inc.asm", "");
  UseSlot(host, 0);
  UseSlot(host, 1);
  asmb::Asm().bReportPass = true;
  // Removes the predefined symbols, so only the names added here can be listed.
  ClearSymbols();
  asmb::Asm().Lex.cSourceListPos = 1;
  asmb::Asm().Lex.SetItemLine(4);
  // The reference records the current source and line, so the two labels are reported at different
  // places.
  AddReferencedSymbol(u"first");
  asmb::Asm().Lex.cSourceListPos = 0;
  asmb::Asm().Lex.SetItemLine(9);
  AddReferencedSymbol(u"second");
  // Never referenced, so it is missing from the list although it has no definition.
  AddSymbol(u"unused");
  host.Log.clear();
  ListUndefinedLabels();
  const std::vector<std::string> expected = {
      "\"inc.asm\"               :     4  : Label first is undefined",
      "\"main.asm\"              :     9  : Label second is undefined"};
  EXPECT_EQ(host.Log, expected);
  asmb::Asm().bReportPass = false;
  ClearSymbols();
}

TEST_F(PassDriverTest, LaterHandlersPlugIntoTheGrammar) {
  // A lambda without captures cannot reach a local variable, but it can reach a static one.
  static std::u16string invoked;
  asmb::Asm().MacroInvocationHandler = [](const std::u16string& name) {
    invoked = name;
    while (asmb::Asm().Lex.Item != I_EOL) GetItem();  // pass over the arguments
  };
  asmb::Asm().AssignStatementHandler = [] {
    // The value 9 differs from the 3 in the source, which proves that the handler defined the
    // label. Clearing PendingLabel marks it as dealt with, and GetIntExpr then reads past the
    // expression.
    DefineInteger(asmb::Asm().PendingLabel, 9);
    asmb::Asm().PendingLabel = nullptr;
    GetIntExpr();
  };
  SetStatementHandler(tORG, [] { CurrentSegment().PC = GetIntExpr(); });
  asmb::Asm().Lex.LabelPrefix.clear();
  EXPECT_TRUE(Run("val = 3\nat: mac(1, 2)\nstart ORG 100")) << ::testing::PrintToString(host.Log);
  EXPECT_EQ(invoked, u"mac");
  EXPECT_EQ(FindSymbol(u"val", false)->IntValue, 9);
  EXPECT_EQ(FindSymbol(u"at", false)->Mode, T_Addr);
  // The handler sets only the PC and leaves the label alone, so a label in front of ORG takes the
  // PC as it stands after the statement.
  EXPECT_EQ(FindSymbol(u"start", false)->IntValue, 100);
  asmb::Asm().MacroInvocationHandler = nullptr;
  asmb::Asm().AssignStatementHandler = nullptr;
  SetStatementHandler(tORG, nullptr);
}

}  // namespace
