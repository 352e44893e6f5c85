/*
 * Tests the integer expression evaluator, mostly through tables of text, radix, result and error
 * code. SetExpr loads a text and already looks at its first item; Evaluate then consumes one
 * expression and leaves the next item waiting, so several values can be read in turn. Syntax
 * errors make Evaluate return false and leave a code in Error, while division by zero throws. Most
 * tests reuse one evaluator across cases, so a leftover error, symbol or nesting count would show
 * up in a later case.
 */
#include "assembler/Evaluator.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/CodePage.h"

using namespace asmb;

namespace {

std::u16string W(const std::string& s) { return k41::FromUtf8(s); }
std::string N(const std::u16string& s) { return k41::ToUtf8(s); }

// value is compared only when ok is true; error is compared in both cases and is 0 on success.
struct EvalCase {
  int radix;
  const char* text;
  bool ok;
  int64_t value;
  int32_t error;
};

void Check(TIntEval& e, const EvalCase& c) {
  // The radix goes first because SetExpr scans the first item at once and a bare number is read in
  // the current radix.
  e.SetDefRadix(c.radix);
  e.SetExpr(W(c.text));
  bool ok = false;
  // Evaluate throws on division by zero, so an unexpected throw is reported with the case's text.
  // The assertion leaves only Check, and the caller's loop goes on to the next case.
  ASSERT_NO_THROW(ok = e.Evaluate()) << c.text;
  EXPECT_EQ(ok, c.ok) << c.text;
  EXPECT_EQ(e.Error(), c.error) << c.text;
  if (c.ok) {
    EXPECT_EQ(e.Val64, c.value) << c.text;
  }
}

}  // namespace

TEST(IntEval, NumbersAndScanner) {
  // "$" selects the radix that is not the default: $10 is 10 under radix 16, while $FF is 255
  // under radix 10. Under radix 16 a word is a number only if all of it is hex digits, so BEEF is
  // a value and F0G a name. Quoted characters pack with the first one highest: 'AB' is 0x41 * 256
  // + 0x42 = 0x4142.
  const EvalCase cases[] = {
      {16, "10", true, 16, 0},
      {16, "$10", true, 10, 0},
      {16, "FF", true, 255, 0},
      {16, "ff", true, 255, 0},
      {16, "BEEF", true, 0xBEEF, 0},
      {16, "A+1", true, 11, 0},
      {16, "F0G", false, 0, 201},  // an identifier, not defined
      {16, "B2X", false, 0, 201},
      {16, "CAFE_1", false, 0, 201},
      {16, "$-5", true, -5, 0},
      {16, "$ 12", true, 12, 0},
      {10, "$FF", true, 255, 0},
      {10, "$ff", true, 255, 0},
      {10, "FF", false, 0, 201},
      {10, "123", true, 123, 0},
      {10, "%1010 0101", true, 165, 0},
      {10, "%2", false, 0, 201},
      {10, "'AB'", true, 0x4142, 0},
      {10, "'ab'", true, 0x6162, 0},  // no upper-casing inside the quotes
      {10, "'''A'", true, 0x2741, 0},
      {10, "''", true, 0, 0},
      {10, "18446744073709551617", true, 1, 0},  // wraps modulo 2^64
      {10, "$FFFFFFFFFFFFFFFF", true, -1, 0},
      {10, "", false, 0, 201},
      {10, "   ", false, 0, 201},
      {10, "; 5", false, 0, 201},
      {10, "5 ; + 3", true, 5, 0},
      {10, "\"str\"", false, 0, 201},
      {10, "#", false, 0, 201},
  };
  TIntEval e;
  for (const EvalCase& c : cases) Check(e, c);
}

TEST(IntEval, GrammarAndPrecedence) {
  // Truth is -1, so (1 < 2) + 1 gives 0. AND and XOR bind tighter than *: 7 XOR 5 * 2 is (7 XOR 5)
  // * 2 = 4, and 2*3 AND 1 is 2 * (3 AND 1) = 2. Comparisons chain from the left: 1 < 2 = -1
  // compares -1 with -1. Division truncates toward zero, and overflow wraps, even for the lowest
  // value divided by -1, which plain C++ division leaves undefined.
  const EvalCase cases[] = {
      {10, "1 = 1", true, -1, 0},
      {10, "1 <> 1", true, 0, 0},
      {10, "(1 < 2) + 1", true, 0, 0},
      {10, "2 >= 2", true, -1, 0},
      {10, "3 <= 2", true, 0, 0},
      {10, "-1 < 0", true, -1, 0},  // signed comparison
      {10, "1 < 2 = -1", true, -1, 0},
      {10, "-5 / 2", true, -2, 0},
      {10, "7 XOR 5 * 2", true, 4, 0},
      {10, "2*3 AND 1", true, 2, 0},
      {10, "6 and 3 Or 8", true, 10, 0},
      {10, "1 + 2 * 3", true, 7, 0},
      {10, "10 - 2 - 3", true, 5, 0},
      {10, "(1 + 2) * 3", true, 9, 0},
      {10, "- -4", true, 4, 0},
      {10, "+4", true, 4, 0},
      {10, "$7FFFFFFFFFFFFFFF + 1", true, INT64_MIN, 0},
      {10, "$8000000000000000 / -1", true, INT64_MIN, 0},
      {10, "$100000000 * $100000000", true, 0, 0},
      {10, "(1 + 2", false, 0, 201},
      {10, "1 +", false, 0, 201},
      {10, "1 + $", false, 0, 201},  // "$" at the end is no number
      {16, "1 + $", false, 0, 201},
  };
  TIntEval e;
  for (const EvalCase& c : cases) Check(e, c);
}

TEST(IntEval, ErrorsKeepTheResultOfTheRest) {
  TIntEval e;
  // The unknown name counts as 0 and parsing goes on, so the sum is 0 + 5 even though the call
  // fails.
  e.SetExpr(u"nope + 5");
  EXPECT_FALSE(e.Evaluate());
  EXPECT_EQ(e.Error(), 201);
  EXPECT_EQ(e.Val64, 5);
}

TEST(IntEval, SymbolsAreCaseSensitiveAndLimited) {
  TIntEval e;
  e.AddSymbol(u"x", 3);
  e.AddSymbol(u"X", 40);
  e.AddSymbol(u"x", 99);  // a second x is held but never found
  const EvalCase cases[] = {
      {10, "x + X", true, 43, 0},
      {10, "x*x", true, 9, 0},
      {16, "X", true, 40, 0},
      {10, "y", false, 0, 201},
  };
  for (const EvalCase& c : cases) Check(e, c);

  e.ClearSymbols();
  EXPECT_EQ(e.SymbolCount(), 0);
  // Ten symbols more than fit are offered. The surplus is dropped without an error, so s4999 is
  // the last one found and s5000 is unknown.
  for (int i = 0; i < TIntEval::kMaxSymbols + 10; ++i) {
    std::string name = "s";
    name += std::to_string(i);
    e.AddSymbol(W(name), i);
  }
  EXPECT_EQ(e.SymbolCount(), TIntEval::kMaxSymbols);
  Check(e, {10, "s4999", true, 4999, 0});
  Check(e, {10, "s5000", false, 0, 201});
}

TEST(IntEval, DivisionByZeroIsATypedError) {
  TIntEval e;
  // The divisor is a literal zero, a computed zero, and a zero inside two parentheses. The last
  // one throws out of nested calls, so the nesting count has to recover as well.
  for (const char* text : {"1 / 0", "5 / (2 - 2)", "((7 / 0))"}) {
    e.SetExpr(W(text));
    EXPECT_THROW(e.Evaluate(), EIntEvalDivByZero) << text;
  }
  // The evaluator is still usable afterwards, nesting and all.
  e.SetExpr(u"((2)) * 3");
  EXPECT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Val64, 6);
}

TEST(IntEval, ExpressionsFollowOneAnother) {
  TIntEval e;
  e.SetDefRadix(16);
  e.SetExpr(u"10 1 2");
  // Nothing separates the values but blanks, and each call stops where the next expression begins.
  // The call at the end of the text fails, which ends the loop.
  std::vector<int64_t> got;
  while (e.Evaluate()) got.push_back(e.Val64);
  EXPECT_EQ(got, (std::vector<int64_t>{16, 1, 2}));
  EXPECT_EQ(e.Item(), eiEOL);

  // Commas between values, the way console commands are written.
  e.SetExpr(u"100, 2 : 3");
  EXPECT_TRUE(e.Evaluate());
  // Radix 16 is still set from above, so 100 is read as 0x100.
  EXPECT_EQ(e.Value, 0x100);
  e.SkipComma();
  EXPECT_TRUE(e.Evaluate());
  e.SkipColon();
  EXPECT_EQ(e.Error(), 0);
  EXPECT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Value, 3);
  // The text is used up and no "#" follows, so a required separator that is missing sets the
  // syntax error.
  e.SkipHash();
  EXPECT_EQ(e.Error(), 201);

  e.SetExpr(u"1 2");
  // The optional form does nothing when the next item is no comma: the 1 is still there to be
  // evaluated.
  e.SkipCommaIfPresent();
  EXPECT_TRUE(e.Evaluate());
  e.SkipCommaIfPresent();
  EXPECT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Val64, 2);
}

TEST(IntEval, ValueIsTheLow32Bits) {
  TIntEval e;
  e.SetExpr(u"$123456789");
  EXPECT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Val64, 0x123456789);
  // Val64 keeps all of $123456789, while Value drops the leading 1 that lies above bit 31.
  EXPECT_EQ(e.Value, 0x23456789);
  e.SetExpr(u"-1");
  EXPECT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Value, -1);
}

TEST(IntEval, ItemsIndexAndShowItem) {
  struct Case {
    int radix;
    const char* text;
    TEvalItem item;
    const char* shown;
  };
  // Only the first item of each text counts: 12x stops before the x, and =< yields just "=", since
  // only <=, <> and >= are joined. Hex numbers are shown upper-cased with a "$" whichever way they
  // were written, and a doubled quote stands for one.
  const Case cases[] = {
      {10, "", eiEOL, "EOL"},
      {10, "  abc_1$%+", eiIdent, "Ident{abc_1$%}"},
      {10, "<=", eiChar, "Char {<=}"},
      {10, "<>", eiChar, "Char {<>}"},
      {10, ">=1", eiChar, "Char {>=}"},
      {10, "(*", eiChar, "Char {(*}"},
      {10, "*)", eiChar, "Char {*)}"},
      {10, "=<", eiChar, "Char {=}"},
      {10, "12x", eiInteger, "Integer {12}"},
      {16, "1f", eiInteger, "Integer {$1F}"},
      {10, "$ab", eiInteger, "Integer {$AB}"},
      {10, "'it''s'", eiInteger, "Integer {'it's}"},
      {10, "\"say \"\"hi\"\"\"", eiString, "String {say \"hi\"}"},
      {10, "$", eiUnknown, "Unknown"},
      {16, "$", eiUnknown, "Unknown"},
      {10, "$G", eiUnknown, "Unknown"},
      {10, "%", eiUnknown, "Unknown"},
  };
  TIntEval e;
  for (const Case& c : cases) {
    e.SetDefRadix(c.radix);
    e.SetExpr(W(c.text));
    EXPECT_EQ(e.Item(), c.item) << c.text;
    EXPECT_EQ(N(e.ShowItem()), c.shown) << c.text;
  }

  e.SetDefRadix(10);
  e.SetExpr(u"  12 + x");
  // Positions count from 1 and point at the item itself, past the blanks: 12 starts at 3, + at 6
  // and x at 8.
  EXPECT_EQ(e.Index(), 3);
  EXPECT_EQ(N(e.RemainingStr()), "12 + x");
  // Taking an item does not scan the next one; LookItem does, and moves Index on to the +.
  e.GetItem();
  e.LookItem();
  EXPECT_EQ(e.Index(), 6);
  EXPECT_EQ(N(e.RemainingStr()), "+ x");
  e.SetIndex(8);
  EXPECT_EQ(N(e.ShowItem()), "Ident{x}");
  // A position before the text is pulled back to its start, and the blanks are then skipped again,
  // giving 3. One past the end gives the end of line.
  e.SetIndex(-3);
  EXPECT_EQ(e.Index(), 3);
  e.SetIndex(100);
  EXPECT_EQ(e.Item(), eiEOL);
  EXPECT_EQ(N(e.RemainingStr()), "");
}

TEST(IntEval, ReportSpaces) {
  TIntEval e;
  // Blanks are normally skipped between items; with this flag the one between a and b becomes an
  // item of its own.
  e.SetReportSpacesF(true);
  e.SetExpr(u"a b");
  std::vector<std::string> shown;
  for (int i = 0; i < 4; ++i) {
    e.LookItem();
    shown.push_back(N(e.ShowItem()));
    e.GetItem();
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Ident{a}", "Char { }", "Ident{b}", "EOL"}));
}

TEST(IntEval, RadixChangeRescansOnlyAnItemNotTaken) {
  TIntEval e;
  e.SetExpr(u"10");  // looked at under radix 10
  // The 10 has been looked at but not taken, so the new radix scans it again and it now means 16.
  e.SetDefRadix(16);
  EXPECT_EQ(N(e.ITxt()), "$10");
  EXPECT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Val64, 16);

  // A taken item is not read again: the string stays behind us.
  e.SetDefRadix(10);
  e.SetExpr(u"\"s\" 7");
  e.GetItem();
  EXPECT_EQ(e.Item(), eiString);
  e.SetDefRadix(16);
  // Had the radix change gone back to the string, Evaluate would have met "s" and failed instead
  // of reaching 7.
  EXPECT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Val64, 7);
}

TEST(IntEval, UnterminatedQuoteKeepsError203) {
  TIntEval e;
  // In ''' the second and third quotes form one escaped quote, so the text never closes. Code 203
  // must not be overwritten by the 201 of the syntax error that follows from it.
  for (const char* text : {"'ab", "\"ab", "'''", "1 + 'x"}) {
    e.SetExpr(W(text));
    EXPECT_FALSE(e.Evaluate()) << text;
    EXPECT_EQ(e.Error(), 203) << text;
  }
  // Set from the look-ahead before Evaluate ran, and after a radix change.
  e.SetExpr(u"'ab");
  e.SetDefRadix(16);
  EXPECT_FALSE(e.Evaluate());
  EXPECT_EQ(e.Error(), 203);
}

TEST(IntEval, DeepNestingIsASyntaxError) {
  TIntEval e;
  // Each parenthesis nests one level deeper, so the evaluator must give up at a limit instead of
  // exhausting the stack.
  e.SetExpr(std::u16string(100000, u'(') + u"1");
  EXPECT_FALSE(e.Evaluate());
  EXPECT_EQ(e.Error(), 201);
  // A chain of signs nests in the same way and needs the same limit.
  e.SetExpr(std::u16string(100000, u'-') + u"1");
  EXPECT_FALSE(e.Evaluate());
  // 200 levels are still accepted, which also shows that the two failures before left no nesting
  // behind.
  e.SetExpr(std::u16string(200, u'(') + u"1" + std::u16string(200, u')'));
  EXPECT_TRUE(e.Evaluate());
  EXPECT_EQ(e.Val64, 1);
}
