#include <string>
#include <vector>

#include "CondTestFixture.h"

using namespace asmb;

namespace {

struct Case {
  const char* Source;
  int32_t R;  // what the source leaves in r
  std::vector<std::string> Errors;
};

void RunTable(CondTest& t, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    t.Run(std::string("r = 0\n") + c.Source);
    EXPECT_EQ(CondTest::Value(u"r"), c.R) << c.Source;
    // Line numbers below count from the case's own first line.
    std::vector<std::string> shifted;
    for (const std::string& e : t.Errors()) {
      const int line = std::stoi(e.substr(0, 5)) - 1;
      shifted.push_back(At(line, e.substr(9)));
    }
    EXPECT_EQ(shifted, c.Errors) << c.Source;
  }
}

using Conditional = CondTest;

TEST_F(Conditional, IfChoosesOnePart) {
  RunTable(*this, {
      {"IF 0\nr = 1\nELIF 1\nr = 2\nELSE\nr = 3\nENDIF", 2, {}},
      {"IF 0\nr = 1\nELSEIF 0\nr = 2\nELSE\nr = 3\nENDIF", 3, {}},
      // The ELSEIF condition after an assembled part is never evaluated.
      {"IF 1\nr = 1\nELSEIF 1/0\nr = 2\nELSE\nr = 3\nENDIF", 1, {}},
      {"IF 0\nr = 1\nENDIF", 0, {}},
      // A nested ELSE does not end the outer skip.
      {"IF 0\nIF 1\nr = 1\nELSE\nr = 2\nENDIF\nr = 3\nELSE\nr = r + 4\nENDIF", 4, {}},
      {"IF 1\nIF 0\nr = 1\nELSE\nr = 2\nENDIF\nELSE\nr = 3\nENDIF", 2, {}},
      {"IF 1 ; true\nr = 5\nENDIF ; done", 5, {}},
  });
}

TEST_F(Conditional, IfErrors) {
  RunTable(*this, {
      {"ELSE", 0, {At(1, "Missing If")}},
      {"ELIF 1", 0, {At(1, "Missing If")}},
      {"ENDIF", 0, {At(1, "Missing If")}},
      {"IF 0\nELSE\nELSE\nr = 1\nENDIF", 0, {At(3, "Syntax Error")}},
      // A second ELSE met while a false IF is passed over belongs to the
      // IF's statement.
      {"IF 0\nIF 0\nELSE\nELSE\nENDIF\nr = 1\nENDIF", 0, {At(1, "Syntax Error")}},
      // One met after an assembled part stops the skip there.
      {"IF 1\nr = 1\nELSE\nr = 2\nELSE\nr = r + 2\nENDIF", 3, {At(3, "Syntax Error")}},
      {"IF 1\nr = 1\nELSE\nr = 2\nELIF 1\nr = r + 4\nENDIF", 5, {At(3, "Syntax Error")}},
      // After an ELSEIF part only the else-seen rule applies.
      {"IF 0\nELIF 1\nr = 1\nELIF 1\nr = 2\nELSE\nr = 3\nELSE\nENDIF", 1, {At(4, "Syntax Error")}},
  });
}

TEST_F(Conditional, SkippedSourceDoesNotKnowComments) {
  // While IF and the loops pass over source a block comment is no comment:
  // its ENDIF ends the skip and the "*/" after it is assembled.
  RunTable(*this, {
      {"IF 0\n/* ENDIF */\nr = 1\nENDIF", 1, {At(2, "Syntax Error"), At(4, "Missing If")}},
      {"LOOP 0\n(* LEND *)\nr = 1", 1, {At(2, "Syntax Error")}},
      // An apostrophe or a malformed number in skipped text raises nothing.
      {"IF 0\nit's 09 \"open\nENDIF", 0, {}},
  });
}

TEST_F(Conditional, Loops) {
  RunTable(*this, {
      {"LOOP 3\nr = r + 1\nLEND", 3, {}},
      {"LOOP 0\nr = r + 1\nLOOP 2\nLEND\nLEND", 0, {}},
      {"LOOP -5\nr = r + 1\nENDL", 0, {}},
      {"LOOP 2\nLOOP 3\nr = r + 1\nLEND\nLEND", 6, {}},
      {"FOR i = 1 TO 3\nr = r * 10 + i\nNEXT", 123, {}},
      {"FOR i = 3 TO 1\nr = 1\nNEXT", 0, {}},
      {"FOR i = 3 TO 1 STEP -1\nr = r * 10 + i\nFEND", 321, {}},
      {"FOR i = 1 TO 3 STEP 0\nr = 1\nNEXT", 0, {}},
      {"FOR i = 1 TO 9 STEP 4\nr = r * 10 + i\nNEXT", 159, {}},
      {"FOR i = 1 TO 2\nFOR j = 1 TO 2\nr = r * 10 + j\nNEXT\nNEXT", 1212, {}},
      {"FOR i = 1 TO 0\nFOR j = 1 TO 2\nNEXT\nr = 1\nNEXT", 0, {}},
      {"REPEAT\nr = r + 1\nUNTIL r >= 3", 3, {}},
      {"REPEAT\nr = r + 1\nUNTIL 1", 1, {}},
      {"WHILE r < 3\nr = r + 1\nWEND", 3, {}},
      {"WHILE 0\nWHILE 1\nWEND\nr = 9\nENDW", 0, {}},
      {"WHILE r < 2\nFOR i = 1 TO 2\nr = r + 1\nNEXT\nWEND", 2, {}},
  });
  Run("FOR i = 1 TO 3\nNEXT");
  EXPECT_EQ(Value(u"i"), 4);
  EXPECT_EQ(Sym(u"i")->Mode, T_Var);
}

TEST_F(Conditional, ForVariables) {
  // A loop over a float variable is a float loop; its bounds must be floats.
  Run("fv = 0.0\nn = 0\nFOR fv = 0.5 TO 1.5 STEP 0.5\nn = n + 1\nNEXT");
  EXPECT_EQ(Value(u"n"), 3);
  EXPECT_EQ(Sym(u"fv")->FltValue, 2.0);
  EXPECT_EQ(Sym(u"fv")->Mode, T_Float);
  RunTable(*this, {
      {"fv = 0.0\nFOR fv = 1 TO 2.0\nr = 1\nNEXT", 1, {At(2, "Syntax Error"), At(4, "Missing For")}},
      {"fv = 0.0\nFOR fv = 1.0 TO 2\nr = 1\nNEXT", 0, {At(2, "Syntax Error")}},  // the end counts as 0.0
      // An assigned integer keeps its kind and takes the loop's values.
      {"k = 7\nFOR k = 1 TO 2\nr = r + k\nNEXT", 3, {}},
      {"L:\nFOR L = 1 TO 2\nNEXT", 0, {At(2, "Syntax Error"), At(3, "Missing For")}},
      // A member of a procedure or structure, written with its dot.
      {"PR PROC\ncnt = 0\nNOFLOW\nPEND\nFOR PR.cnt = 1 TO 3\nr = r + PR.cnt\nNEXT", 6, {}},
      {"FOR PR.nothing = 1 TO 3\nNEXT", 0, {At(1, "Syntax Error"), At(2, "Missing For")}},
      {"FOR = 1 TO 2", 0, {At(1, "Syntax Error")}},
      {"FOR i 1 TO 2", 0, {At(1, "Syntax Error")}},
      {"FOR i = 1 2", 0, {At(1, "Syntax Error")}},
      {"FOR s. = 1 TO 2", 0, {At(1, "Syntax Error")}},
  });
}

TEST_F(Conditional, ForEndsInsteadOfWrappingPastTheIntegerRange) {
  RunTable(*this, {
      {"FOR i = $7FFFFFFD TO $7FFFFFFF\nr = r + 1\nNEXT", 3, {}},
      {"FOR i = 0 TO $7FFFFFFF STEP $40000000\nr = r + 1\nNEXT", 2, {}},
      {"FOR i = -$7FFFFFFF TO -$7FFFFFFF - 1 STEP -1\nr = r + 1\nNEXT", 2, {}},
  });
  EXPECT_EQ(Value(u"i"), int32_t(0x80000000u));  // the last value, not wrapped
}

TEST_F(Conditional, LoopErrors) {
  RunTable(*this, {
      {"UNTIL 1", 0, {At(1, "Missing Repeat")}},
      {"WEND", 0, {At(1, "Missing While")}},
      {"LEND", 0, {At(1, "Missing Loop")}},
      {"NEXT\nr = 1\nFEND", 1, {At(1, "Missing For"), At(3, "Missing For")}},
      // Left open at the end of the pass.
      {"FOR i = 1 TO 2\nr = 1", 1, {At(2, "Unclosed For Loop")}},
      {"LOOP 2\nr = 1", 1, {At(2, "Unclosed Loop")}},
      {"REPEAT\nr = 1", 1, {At(2, "Unclosed Repeat")}},
      {"WHILE 1\nr = 1", 1, {At(2, "Unclosed While")}},
      // An IF left open is not reported.
      {"IF 1\nr = 1", 1, {}},
  });
}

// Each construct nests to its limit; one level more is error 212 at the
// opener that would go beyond it.
TEST_F(Conditional, NestingLimits) {
  struct Limit {
    const char* Open;
    const char* Close;
    int Levels;
  } limits[] = {
      {"LOOP 1", "LEND", 255},           {"REPEAT", "UNTIL 1", 255},
      {"FOR i = 1 TO 1", "NEXT", 255},   {"WHILE w == 0", "WEND", 255},
      {"IF 1", "ENDIF", 256},            {"SWITCH 1\nDEFAULT", "ENDSWITCH", 255},
  };
  for (const Limit& l : limits) {
    for (int extra = 0; extra <= 1; ++extra) {
      const int levels = l.Levels + extra;
      std::string src = "w = 0\n";
      for (int i = 0; i < levels; ++i) src += std::string(l.Open) + "\n";
      src += "w = 1\n";
      for (int i = 0; i < levels; ++i) src += std::string(l.Close) + "\n";
      Run(src);
      const std::vector<std::string> errors = Errors();
      if (!extra) {
        EXPECT_TRUE(errors.empty()) << l.Open << " " << errors.front();
      } else {
        // The opener of the extra level, counted in source lines.
        const int perOpen = std::string(l.Open).find('\n') == std::string::npos ? 1 : 2;
        ASSERT_FALSE(errors.empty()) << l.Open;
        EXPECT_EQ(errors.front(), At(2 + l.Levels * perOpen, "Ran out of resources - endless loop?")) << l.Open;
      }
    }
  }
}

TEST_F(Conditional, SwitchSelectsOneBlock) {
  RunTable(*this, {
      {"SWITCH 3\nCASE 1\nr = 1\nENDCASE\nCASE 2 .. 4\nr = 2\nENDCASE\nDEFAULT\nr = 3\nENDSWITCH", 2, {}},
      // Without ENDCASE a block runs on into the next.
      {"SWITCH 3\nCASE 1\nr = 1\nCASE 2 .. 4\nr = r * 10 + 2\nDEFAULT\nr = r * 10 + 3\nENDSWITCH", 23, {}},
      {"SWITCH 9\nCASE 1\nr = 1\nENDCASE\nDEFAULT\nr = 3\nENDSWITCH", 3, {}},
      // A DEFAULT before a matching CASE wins.
      {"SWITCH 1\nDEFAULT\nr = 3\nENDCASE\nCASE 1\nr = 1\nENDSWITCH", 3, {}},
      {"SWITCH -2\nCASE -5 .. -1\nr = 1\nENDSWITCH", 1, {}},
      {"SWITCH \"abc\"\nCASE \"ABC\"\nr = 1\nENDCASE\nCASE \"abc\"\nr = 2\nENDSWITCH", 2, {}},
      {"SWITCH 1.5\nCASE 1.0 .. 2.0\nr = 1\nENDSWITCH", 1, {}},
      // No match and no DEFAULT: nothing, and the level is closed again.
      {"SWITCH 9\nCASE 1\nr = 1\nENDSWITCH\nENDSWITCH", 0, {At(5, "Syntax Error")}},
      // A nested SWITCH in a passed-over block keeps to itself.
      {"SWITCH 2\nCASE 1\nSWITCH 2\nCASE 2\nr = 7\nENDSWITCH\nCASE 2\nr = 2\nENDSWITCH", 2, {}},
      {"SWITCH 2\nCASE 2\nSWITCH 5\nCASE 5\nr = 5\nENDCASE\nENDSWITCH\nr = r + 1\nENDSWITCH", 6, {}},
  });
}

TEST_F(Conditional, SwitchKnowsComments) {
  RunTable(*this, {
      {"SWITCH 2\n(* CASE 2 *)\nr = 1\n/* CASE 2\n*/\nCASE 2\nr = r + 2\nENDSWITCH", 2, {}},
      {"SWITCH 1\nCASE 1\nr = 1\nENDCASE\n(* ENDSWITCH *)\nr = 5\nENDSWITCH", 1, {}},
  });
}

TEST_F(Conditional, SwitchErrors) {
  RunTable(*this, {
      // A sort mismatch is reported at the CASE, not at the SWITCH.
      {"SWITCH 1.5\nCASE 1\nr = 1\nENDCASE\nCASE 1.5\nr = 2\nENDSWITCH", 2, {At(2, "Switch_Type_Mismatch")}},
      {"SWITCH 1\nCASE 0 .. 1.5\nr = 1\nENDSWITCH", 0, {At(2, "Switch_Type_Mismatch")}},
      // A CASE reached by running on is only checked.
      {"SWITCH 1\nCASE 1\nr = 1\nCASE \"x\"\nr = r + 1\nENDSWITCH", 2, {At(4, "Switch_Type_Mismatch")}},
      {"CASE 1", 0, {At(1, "Syntax Error")}},
      {"DEFAULT", 0, {At(1, "Syntax Error")}},
      {"ENDCASE", 0, {At(1, "Syntax Error")}},
      {"ENDSWITCH", 0, {At(1, "Syntax Error")}},
      {"SWITCH 1\nCASE 1\nr = 1\nENDCASE", 1, {At(4, "Syntax Error")}},
      // Running off the end while selecting reports nothing.
      {"SWITCH 1\nCASE 2", 0, {}},
  });
}

}  // namespace
