/*
 * Evaluates expression texts directly, without an assembly run, and compares each result as a
 * short string. SetUp defines an integer, a string, a float, a register and some addresses for the
 * expressions to use. Source makes the text the only source line and clears the error state, and
 * Eval evaluates it and turns the value, the error or any unread rest into text. Check feeds whole
 * tables through Eval. Pass, label prefix, segment and memory image are global, so a test that
 * changes one puts it back before later cases depend on it.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "AsmTestHost.h"
#include "assembler/ExprEval.h"
#include "assembler/MemoryImage.h"
#include "assembler/Reports.h"
#include "assembler/Assembler.h"

using namespace asmb;

namespace {

struct ExprEvalTest : ::testing::Test {
  TestHost host;
  void SetUp() override {
    FreshAssembler();
    SetAssemblerHost(&host);
    // In pass 2 an undefined name still counts as 0 without a message; the test for undefined
    // names moves to pass 3 to see the error.
    asmb::Asm().Pass = 2;
    asmb::Asm().bReportPass = true;
    DefineInternalInteger(u"A", 5);
    DefineInternalString(u"STR", u"hello");
    // AddSymbol leaves the new entry in CurSym, and the define call after it fills that entry, so
    // the two must stay together.
    AddSymbol(u"FL");
    DefineFloatSymbol(asmb::Asm().CurSym, 2.5L);
    AddSymbol(u"L");
    DefineAddress(asmb::Asm().CurSym, 0x40);
    AddSymbol(u"R");
    DefineRegisterSymbol(asmb::Asm().CurSym, 3);
    AddSymbol(u"Pr.loc");
    DefineAddress(asmb::Asm().CurSym, 7);
    AddSymbol(u"zero");
    DefineAddress(asmb::Asm().CurSym, 0);
  }
  void TearDown() override {
    // One test sets a prefix, which would change how names are looked up later.
    asmb::Asm().Lex.LabelPrefix.clear();
    SetAssemblerHost(nullptr);
  }
  // The result as "i<n>", "f<g>", "s:<text>", or "E<message>" after an error;
  // "+rest" when the expression left items before the line end.
  // The text as the one source line, its reading begun.
  void Source(const std::string& text) {
    host.Slots.clear();
    host.Log.clear();
    host.AddSlot("e.asm", text);
    UseSlot(host, 0);
    ResetLexer();
    asmb::Asm().nErrors = 0;
    asmb::Asm().LastErrorLine = -1;
    asmb::Asm().StatementLine = 1;
    asmb::Asm().ParenDepth = 0;
  }
  std::string Eval(const std::string& text, TExpRes* out = nullptr) {
    Source(text);
    TExpRes r;
    EvalExpression(r);
    if (out) *out = r;
    // An error outranks whatever value was left in the result.
    if (asmb::Asm().nErrors) {
      const std::string& l = host.Log.empty() ? std::string() : host.Log.back();
      // The message text starts after 35 characters of prefix; a shorter line is kept whole.
      return "E" + (l.size() > 35 ? l.substr(35) : l);
    }
    // Brings up the item after the expression, so the check below can tell whether the evaluator
    // stopped early.
    LookItem();
    std::string s;
    char b[64];
    switch (r.Sort) {
      case erInteger: std::snprintf(b, sizeof b, "i%d", r.Int); s = b; break;
      // Fifteen digits hide the last rounding noise of a long double, and a whole number prints
      // without a point, so 3.0 reads f3.
      case erFloat: std::snprintf(b, sizeof b, "f%.15Lg", r.Float); s = b; break;
      case erString: s = "s:" + k41::ToUtf8(r.Str); break;
      default: s = "error"; break;
    }
    if (asmb::Asm().Lex.Item != I_EOL && asmb::Asm().Lex.Item != I_Null) s += "+rest";
    return s;
  }
};

struct Case {
  const char* Expr;
  const char* Result;
};

void Check(ExprEvalTest& t, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(t.Eval(c.Expr), c.Result) << c.Expr;
}

// Shifts and the bit operator & rank with multiplication and run from left to right: 1 + 2 << 3 is
// 1 + 16 = 17, and 6 & 3 * 2 is 2 * 2 = 4. Comparisons come last and yield 1 or 0. Shift counts
// wrap at 32, so 1 << 33 is 2, and >> fills with zeros, so -1 >> 28 is 15.
TEST_F(ExprEvalTest, PrecedenceIsTheAssemblersOwn) {
  Check(*this, {
      {"1 + 2 * 3", "i7"}, {"2 * 3 << 1", "i12"}, {"1 << 2 & 3", "i4"}, {"6 & 3 * 2", "i4"},
      {"1 << 33", "i2"}, {"1 SHL 4 SHR 2", "i4"}, {"10 - 2 - 3", "i5"}, {"- - 5", "i5"},
      {"1 < 2 = 1", "i1"}, {"7 AND 3 OR 8", "i11"}, {"5 XOR 1 ^ 1", "i5"}, {"-1 >> 28", "i15"},
      {"(1 + 2) * 3", "i9"}, {"(1 +\n 2)", "i3"}, {"NOT 0 + INV 0", "i0"}, {"! 3", "i0"},
      {"1 < 2 < 3", "i1"}, {"3 >= 3", "i1"}, {"2 <> 2", "i0"}, {"2 != 3", "i1"}, {"4 <= 3", "i0"},
      {"1 - 2 * 3 + 4", "i-1"}, {"1 + 2 << 3", "i17"}, {"10 - 3 = 7", "i1"}, {"1 + 2 * 1.5", "f4"},
  });
}

// The lowest integer divided by -1 has no 32-bit result and would be undefined in C++, so it wraps
// back to itself. Division truncates toward zero and the remainder takes the sign of the left
// operand. A count of -1 shifts by 31.
TEST_F(ExprEvalTest, IntegerArithmeticWrapsWithoutUndefinedBehaviour) {
  Check(*this, {
      {"7 / 2", "i3"}, {"-7 / 2", "i-3"}, {"-7 % 2", "i-1"}, {"7 MOD 4", "i3"},
      {"$80000000 / -1", "i-2147483648"}, {"$80000000 % -1", "i0"}, {"$7FFFFFFF + 1", "i-2147483648"},
      {"$10000 * $10000", "i0"}, {"-$80000000", "i-2147483648"}, {"1 << -1", "i-2147483648"},
      {"7 / 0", "EDivide By Zero"}, {"7 % 0", "EDivide By Zero"}, {"7 / 0.0", "EDivide By Zero"},
      {"ABS(-$80000000)", "i-2147483648"}, {"ABS(-3)", "i3"},
  });
}

// A one-character string can stand for its character code, so "a" + 1 is 98, while longer strings
// beside a number mostly mismatch. A float is rounded where an integer is needed: 1 << 1.5 shifts
// by 2, and 2.5 = 2 holds. With a float on the left, % and << are not taken at all, which leaves
// "+rest". String comparison ignores case.
TEST_F(ExprEvalTest, SortCombinations) {
  Check(*this, {
      {"7 / 2.0", "f3.5"}, {"1 + 0.5", "f1.5"}, {"1.5 * 2", "f3"}, {"FL + 1", "f3.5"},
      {"\"ab\" + \"cd\"", "s:abcd"}, {"\"a\" + 1", "i98"}, {"1 + \"a\"", "i98"}, {"\"ab\" + 1", "EType Mismatch"},
      {"1 + \"ab\"", "EType Mismatch"}, {"1 + 2 * \"ab\"", "EType Mismatch"}, {"\"b\" - \"a\"", "i1"}, {"\"ab\" - \"a\"", "ESyntax Error"},
      {"\"a\" * 2", "i194"}, {"\"a\" * 0.5", "f48.5"}, {"\"ab\" * 2", "EType Mismatch"}, {"2 * \"ab\"", "EType Mismatch"},
      {"5 % \"ab\"", "i5"}, {"5 % 1.5", "EType Mismatch"}, {"9 / \"\x03\"", "i3"},
      {"\"A\" | \"B\"", "i67"}, {"\"A\" & \"B\"", "i64"}, {"\"A\" ^ \"B\"", "i3"}, {"1 & 1.0", "EType Mismatch"},
      {"1.5 % 2", "f1.5+rest"}, {"1.5 << 1", "f1.5+rest"}, {"1 << 1.5", "i4"}, {"1 << \"\x02\"", "i4"},
      {"\"abc\" = \"ABC\"", "i1"}, {"1.4 = 1", "i1"}, {"2.5 = 2", "i1"}, {"1 = 1.6", "i0"}, {"\"a\" = 1", "EType Mismatch"},
      {"-\"a\"", "i-97"}, {"+\"a\"", "i97"}, {"INV \"a\"", "i-98"}, {"NOT \"a\"", "EType Mismatch"},
      {"-1.5", "f-1.5"}, {"NOT 0.0", "i1"}, {"INV 1.0", "EType Mismatch"}, {"-\"ab\"", "EType Mismatch"},
  });
}

// Slices count from 1 and include both ends, so STR[2..4] is "ell". Bounds outside the text are
// clipped, and a reversed range gives an empty string.
TEST_F(ExprEvalTest, NamesSlicesAndLocations) {
  Check(*this, {
      {"A + L", "i69"}, {"STR", "s:hello"}, {"STR[2..4]", "s:ell"}, {"STR[5]", "s:o"}, {"STR[4..2]", "s:"},
      {"STR[0..99]", "s:hello"}, {"\"hello\"[2]", "s:e"}, {"R", "ESyntax Error"}, {"::A", "i5"},
      {"::R", "ESyntax Error"}, {":: 5", "ESyntax Error"}, {"Pr.loc", "i7"}, {"Pr.", "ESyntax Error"},
      {"$ + . + *", "i0"}, {"12AB", "ESyntax Error"}, {"", "ESyntax Error"},
  });
  // With the prefix set, loc finds Pr.loc, while A has no prefixed entry and is still found as it
  // stands.
  asmb::Asm().Lex.LabelPrefix = u"Pr.";
  EXPECT_EQ(Eval("loc"), "i7");
  EXPECT_EQ(Eval("A"), "i5");
  asmb::Asm().Lex.LabelPrefix.clear();
  CurrentSegment().StatementPC = 0x10;
  CurrentSegment().ItemPC = 0x12;
  // $ is the statement's address, 0x10, so the product is 32; the dot and the final * are both the
  // same location and cancel out. A * is an operator after a value and a location where an operand
  // is due.
  EXPECT_EQ(Eval("$ * 2 + . - *"), "i32");
  CurrentSegment() = TSegmentEntry{};
}

TEST_F(ExprEvalTest, UndefinedNamesCountAndReportFromPassThree) {
  // The first use enters the name as undefined with value 0, so the sum is 1.
  EXPECT_EQ(Eval("later + 1"), "i1");
  EXPECT_TRUE(asmb::Asm().UndefUsed);
  EXPECT_EQ(asmb::Asm().nUndef, 1);
  TRec* s = FindSymbol(u"later", false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Mode, T_Undef);
  EXPECT_FALSE(s->Referenced);  // entered, and counted from its next use on
  // From here an unknown name is an error, and ::nowhere is reported without being entered in the
  // table.
  asmb::Asm().Pass = 3;
  EXPECT_EQ(Eval("later"), "ELabel Not Found : \"later\"");
  EXPECT_TRUE(s->Referenced);
  EXPECT_EQ(Eval("::nowhere"), "ELabel Not Found : \"nowhere\"");
  EXPECT_EQ(FindSymbol(u"nowhere", false), nullptr);
  asmb::Asm().Pass = 2;
  // The name later is in the table but has no value, so DEF gives 0, while its use in pass 3 makes
  // REFERENCED give 1. ENABLED also needs a value other than zero.
  Check(*this, {{"DEF A", "i1"}, {"DEF later", "i0"}, {"DEF", "i0"}, {"DEF 5", "i0+rest"},
                {"ENABLED A", "i1"}, {"ENABLED zero", "i0"}, {"ENABLED STR", "i0"}, {"ENABLED", "ESyntax Error"},
                {"REFERENCED later", "i1"}, {"REFERENCED nothing", "i0"}});
}

// HIGH takes the whole expression after it: HIGH(A) + 1 is the high byte of 6, hence 0. SQRT(-1),
// LN(0) and ACOS(2) give integer 0 instead of an error. In BITMAP, H and 1 set a bit while L and
// the dot clear it, so HHLL..11 is binary 11000011, or 195. INVBITMAP flips only the dots and
// digits, which makes the low byte 11001100.
TEST_F(ExprEvalTest, Functions) {
  Check(*this, {
      {"LOW $1234", "i52"}, {"HIGH $1234", "i18"}, {"WORD $12345", "i9029"}, {"LOW $1234 + 1", "i53"},
      {"HIGH(A) + 1", "i0"}, {"LOW \"ab\"", "ESyntax Error"},
      {"ROUND(2.5)", "i2"}, {"ROUND(3.5)", "i4"}, {"ROUND(1e)", "ESyntax Error"}, {"ROUND 2", "ESyntax Error"},
      {"ROUND(1.0 * $7FFFFFFF * $7FFFFFFF * 4)", "ERange Error"},
      {"FLT(3)", "f3"}, {"FLOAT(A)", "f5"}, {"FLT(\"a\")", "ESyntax Error"}, {"SQRT(-1)", "i0"},
      {"SQRT(16)", "f4"}, {"LN(0)", "i0"}, {"LOG(100)", "f2"}, {"EXP(0)", "f1"}, {"INT(-2.7)", "f-2"},
      {"FRAC(-2.5)", "f-0.5"}, {"SIN(0)", "f0"}, {"COS(0)", "f1"}, {"ATAN(0)", "f0"}, {"ACOS(2)", "i0"},
      {"ABS(-2.5)", "f2.5"}, {"ABS \"x\"", "i0+rest"}, {"ABS(\"x\")", "ESyntax Error"},
      {"LENGTH(STR)", "i5"}, {"LENGTH(3)", "ESyntax Error"}, {"LENGTH", "i0"},
      {"BITMAP(\"HHLL..11\", 1)", "i195"}, {"INVBITMAP(\"HHLL..11\", 1)", "i-52"},
      {"BITMAP(\"HHLL..1\", 1)", "EBit mapping error"}, {"INVBITMAP(\"HHLL..1\", 1)", "ERange Error"},
      {"BITMAP(\"zzzzzzzA\", 10)", "i1"}, {"BITMAP(\"HHLL..1?\", 1)", "EBit mapping error"},
      {"BITMAP(\"HHLL..11\" 1)", "ESyntax Error"},
      {"BITMAP(\"HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH\", 1)", "EBit mapping error"},
      {"BITMAP(\"HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH\", 1)", "i-1"},
  });
  ClearMemoryImage();
  // Two known words, 1 and 3, give the sum 4 and the exclusive or 2.
  asmb::Asm().MemoryImage[0].Value = 1;
  asmb::Asm().MemoryImage[1].Value = 3;
  Check(*this, {{"SUM_FLASH(0, 2)", "i4"}, {"XOR_FLASH(0, 2)", "i2"}, {"SUM_FLASH", "i0"},
                {"SUM_FLASH(0 2)", "ESyntax Error"}});
  ClearMemoryImage();
}

TEST_F(ExprEvalTest, TypedWrappers) {
  // Loads the text before calling the wrapper, so each call starts with a fresh line and an error
  // count of zero.
  const auto run = [&](const char* text, auto f) {
    Source(text);
    return f();
  };
  EXPECT_EQ(run("2.5", [] { return GetIntExpr(); }), 2);
  EXPECT_EQ(run("3.5", [] { return GetIntExpr(); }), 4);
  EXPECT_EQ(run("\"\u0100\"", [] { return GetIntExpr(); }), 256);
  EXPECT_EQ(run("\"ab\"", [] { return GetIntExpr(); }), 0);
  EXPECT_EQ(asmb::Asm().nErrors, 1);
  // Both signed and unsigned bytes are accepted, -128 to 255; 256 is an error and returns 0.
  EXPECT_EQ(run("-128", [] { return GetByteExpr(); }), -128);
  EXPECT_EQ(run("255", [] { return GetByteExpr(); }), 255);
  EXPECT_EQ(run("256", [] { return GetByteExpr(); }), 0);
  EXPECT_EQ(asmb::Asm().nErrors, 1);
  // An integer is not converted here: 3 is an error and the result is 0.
  EXPECT_EQ(run("3", [] { return GetFloatExpr(); }), 0.0L);
  EXPECT_EQ(asmb::Asm().nErrors, 1);
  EXPECT_EQ(run("1.25", [] { return GetFloatExpr(); }), 1.25L);
  // The old text shows that a failed read empties the string instead of leaving it untouched.
  std::u16string s = u"old";
  run("5", [&] { GetStrExpr(s); return 0; });
  EXPECT_EQ(s, u"");
  EXPECT_EQ(asmb::Asm().nErrors, 1);
}

// Nested parentheses and chains of signs both count toward a depth limit, so input of any length
// ends in an error before the stack runs out. The last two cases keep that limit from being set
// too low for ordinary sources.
TEST_F(ExprEvalTest, DeepNestingStopsWithAnErrorNotACrash) {
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_EQ(Eval(deep), "ERan out of resources - endless loop?");
  EXPECT_EQ(Eval(std::string(100000, '-') + "1"), "ERan out of resources - endless loop?");
  EXPECT_EQ(Eval(std::string(50, '(') + "1" + std::string(50, ')')), "i1");
  EXPECT_EQ(Eval(std::string(150, '-') + "1"), "i1");
}

}  // namespace
