#include <string>
#include <vector>

#include "CondTestFixture.h"
#include "assembler/AssMacro.h"

using namespace asmb;

namespace {

using Macro = CondTest;

// The names of the symbols, in creation order, that begin with `start`.
std::vector<std::string> SymbolsStartingWith(const std::string& start) {
  std::vector<std::string> out;
  for (TRec* r = FirstSymbol(); r; r = r->AllSymbolsNext) {
    const std::string name = k41::ToUtf8(r->Name);
    if (name.rfind(start, 0) == 0) out.push_back(name);
  }
  return out;
}

TEST_F(Macro, ActualTextsAreItemsNotValues) {
  EXPECT_TRUE(Run("MAC MACRO (a, b)\n:: r = a * b\nMEND\nMAC(1 + 2, 3)"));
  EXPECT_EQ(Value(u"r"), 7);
  // Brackets of either kind hold commas; parentheses hold parentheses.
  EXPECT_TRUE(Run("N MACRO (a, b)\n:: r = b\nMEND\nN({x, y}, 5)\nN(F(1, (2)), 6)"));
  EXPECT_EQ(Value(u"r"), 6);
  // Names in an actual text are the caller's, here an outer formal.
  EXPECT_TRUE(Run("IN MACRO (val)\n:: r = val\nMEND\nOUT MACRO (w)\nIN(w + 1)\nMEND\nOUT(40)"));
  EXPECT_EQ(Value(u"r"), 41);
  // Formal names match case-sensitively.
  Run("A = 100\nMAC MACRO (a)\n:: r = A + a\nMEND\nMAC(1)");
  EXPECT_EQ(Value(u"r"), 101);
  // A formal longer than eight characters, and one spelled as no keyword is.
  EXPECT_TRUE(Run("MAC MACRO (averylongformal, Ld)\n:: r = averylongformal * Ld\nMEND\nMAC(2, 3 + 4)"));
  EXPECT_EQ(Value(u"r"), 10);
}

TEST_F(Macro, BackslashMakesAKeywordFromAString) {
  EXPECT_TRUE(Run("MAC MACRO (kw)\n\\kw 3\n:: r = r + 1\nLEND\nMEND\nr = 0\nMAC(\"LOOP\")"));
  EXPECT_EQ(Value(u"r"), 3);
  // A keyword that ends its line: the step back over the look-ahead goes
  // back to that line, and the next one is read whole.
  for (const char* body : {"\\kw\n:: r = r + 5", "\\\"NOP\"\n:: r = r + 5", "\\kw ; note\n:: r = r + 5"}) {
    EXPECT_TRUE(Run(std::string("MAC MACRO (kw)\n") + body + "\nMEND\nr = 0\nMAC(\"NOP\")")) << body;
    EXPECT_EQ(Value(u"r"), 5) << body;
  }
  EXPECT_FALSE(Run("MAC MACRO (kw)\n\\kw\nMEND\nMAC(\"NOSUCH\")"));
  // The lexer reports at the statement before, line 1 here; the invocation
  // line repeats it.
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[1], At(4, "Syntax Error"));
  // An expression over two lines: the keyword's statement is on the line of
  // the backslash.
  EXPECT_FALSE(Run("MAC MACRO ()\n\\(\"LD\"\n)\nMEND\nMAC()"));
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[0], At(2, "Syntax Error"));
}

TEST_F(Macro, EveryInvocationHasItsOwnLocalLabels) {
  // Each expansion's label takes the PC its ORG moved on to; shared labels
  // would be redefined within the pass.
  const char* kStep = "STEP1 MACRO ()\nhere:\nORG here + 1\nMEND\n";
  EXPECT_TRUE(Run(std::string(kStep) + "STEP1()\nSTEP1()"));
  EXPECT_EQ(SymbolsStartingWith("STEP1["), (std::vector<std::string>{"STEP1[000001].here", "STEP1[000002].here"}));
  EXPECT_EQ(Value(u"STEP1[000002].here"), 1);
  // One invocation line run again by a loop, and inside two expansions of
  // an enclosing macro.
  EXPECT_TRUE(Run(std::string(kStep) + "LOOP 3\nSTEP1()\nLEND"));
  EXPECT_EQ(SymbolsStartingWith("STEP1[").size(), 3u);
  EXPECT_EQ(Value(u"STEP1[000003].here"), 2);
  EXPECT_TRUE(Run(std::string(kStep) + "TWICE MACRO ()\nSTEP1()\nMEND\nTWICE()\nTWICE()"));
  EXPECT_EQ(SymbolsStartingWith("STEP1["), (std::vector<std::string>{"STEP1[000002].here", "STEP1[000004].here"}));
  EXPECT_EQ(Value(u"STEP1[000004].here"), 1);
  // The same source numbers alike in every pass: a forward reference to a
  // local label settles.
  host.Detailed = true;
  EXPECT_TRUE(Run("FW MACRO ()\nr = fwd\nfwd:\nORG fwd + 1\nMEND\nFW()\nFW()"));
  EXPECT_EQ(Value(u"FW[000001].r"), 0);
  EXPECT_EQ(Value(u"FW[000002].r"), 1);
  EXPECT_EQ(host.Log.size(), 4u);  // passes 1 and 2, the final pass 3, the summary
  EXPECT_EQ(MacroExpansionPrefix(u"MAC", 0x1234567), u"MAC[1234567].");
  EXPECT_EQ(MacroExpansionPrefix(u"M", 0xFEDCBA98u), u"M[FEDCBA98].");
}

TEST_F(Macro, InvokedBeforeItsDefinition) {
  host.Detailed = true;
  EXPECT_TRUE(Run("r = 0\nLATE(5)\nLATE MACRO (val)\n:: r = r + val\nMEND"));
  EXPECT_EQ(Value(u"r"), 5);
  const std::vector<std::string> expected = {"Pass = 1", "Pass = 2", "Pass = 3", "nErrors = 0 nRedef = 0 nUndef = 0"};
  EXPECT_EQ(host.Log, expected);
}

TEST_F(Macro, Errors) {
  const struct {
    const char* Source;
    std::vector<std::string> Errors;
  } cases[] = {
      {"MAC MACRO (1)\nMEND", {At(1, "I haven't implemented this yet, sorry :(")}},
      {"MAC MACRO (a, b, a)\nMEND", {At(1, "Parameter Duplicated")}},
      {"MAC MACRO (a, b)\nMEND\nMAC(1, 2, 3)", {At(3, "Too Many Parameters")}},
      {"MAC MACRO (a, b)\nMEND\nMAC(1)", {At(3, "Not Enough Parameters")}},
      {"MAC MACRO (a, b)\nMEND\nMAC(, 2)", {At(3, "Syntax Error")}},
      {"MAC MACRO (a)\nMEND\nMAC(1", {At(3, "Syntax Error")}},
      {"nowhere(1, 2)", {At(1, "Missing Macro Definition")}},
      {"nowhere(1", {At(1, "Syntax Error")}},
      {"L:\nL(1)", {At(2, "Syntax Error")}},
      {"MEND", {At(1, "Syntax Error")}},
      {"MACRO ()\nMEND", {At(1, "Syntax Error"), At(2, "Syntax Error")}},
      {"MAC MACRO a\nMEND", {At(1, "Syntax Error"), At(2, "Syntax Error")}},
      {"MAC MACRO (a\nMEND", {At(1, "Syntax Error")}},
      {"MAC MACRO ()\nMEND\nMAC MACRO ()\nMEND", {At(3, "Label Redefined")}},
      {"X = 1\nX MACRO ()\nMEND", {At(2, "Syntax Error")}},
      // A definition inside an expansion is refused; its MEND then ends the
      // expansion. Errors in an expansion repeat at the invocation line.
      {"A MACRO ()\nB MACRO ()\nMEND\nMEND\nA()",
       {At(2, "Nesting Error - can't nest procedure or macro definitions, sorry"),
        At(5, "Nesting Error - can't nest procedure or macro definitions, sorry")}},
      {"PR PROC\nMAC MACRO ()\nMEND", {At(2, "Nesting Error - can't nest procedure or macro definitions, sorry"),
                                    At(3, "Syntax Error")}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Run(c.Source)) << c.Source;
    EXPECT_EQ(Errors(), c.Errors) << c.Source;
  }
  // Without formals the list must be empty; the expansion still takes place.
  Run("MAC MACRO ()\n:: r = 9\nMEND\nMAC(1)");
  EXPECT_EQ(Errors(), std::vector<std::string>{At(4, "Too Many Parameters")});
  EXPECT_EQ(Value(u"r"), 9);
}

TEST_F(Macro, ErrorRepeatsAtEveryActiveInvocation) {
  EXPECT_FALSE(Run("IN MACRO ()\n  bogus bogus\nMEND\nOUT MACRO ()\nIN()\nMEND\nOUT()"));
  EXPECT_EQ(Errors(), (std::vector<std::string>{At(2, "Syntax Error"), At(5, "Syntax Error"), At(7, "Syntax Error")}));
}

TEST_F(Macro, EndlessSelfInvocationIsFatalAtTheNextLevelAfter250) {
  EXPECT_FALSE(Run("n = 0\nMAC MACRO (x)\n:: n = n + x\nMAC(x)\nMEND\nMAC(1)"));
  EXPECT_EQ(Value(u"n"), 250);
  ASSERT_GE(host.Log.size(), 2u);
  EXPECT_EQ(host.Log.front().substr(26), At(4, "Ran out of resources - endless loop?"));
  EXPECT_EQ(host.Log.back(), "ABORTED!");
}

}  // namespace
