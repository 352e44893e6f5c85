/*
 * Checks how the lexer delivers items through macro parameters, includes and the backslash. A
 * macro test keeps the body and a MAC invocation in one slot: it saves the position of the body,
 * reads up to the "(" and passes both the parameter names and that position to
 * BeginMacroInvocation. From then on GetItem yields the body with the actual texts in place of the
 * names. The position must be saved before anything is read, as it marks the next item to be
 * taken.
 */
#include <gtest/gtest.h>

#include "AsmTestHost.h"
#include "assembler/Reports.h"
#include "assembler/Assembler.h"

using namespace asmb;

namespace {

struct StacksTest : ::testing::Test {
  TestHost host;
  void SetUp() override {
    FreshAssembler();
    SetAssemblerHost(&host);
    asmb::Asm().Pass = 1;
    asmb::Asm().StatementLine = 1;
  }
  void TearDown() override {
    // Several tests leave their invocation open, so the macro state is cleared here.
    ResetMacros();
    SetAssemblerHost(nullptr);
  }
  // Shows the current item without reading on: a line end as "$", the end of the text as "END" and
  // an integer by its value.
  std::string Item() {
    const std::string t = k41::ToUtf8(asmb::Asm().Lex.ITxt);
    switch (asmb::Asm().Lex.Item) {
      case I_Null: return "END";
      case I_EOL: return "$";
      case I_Integer: return std::to_string(asmb::Asm().Lex.INumVal);
      default: return t;
    }
  }
  std::string Take(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      GetItem();
      if (i) out += ' ';
      out += Item();
    }
    return out;
  }
  // Line 1 holds the body; reading stops at the "(" of the invocation on
  // `line`, which is looked at.
  TLexPos StartAtBody() {
    // Slot 0 is used, so the macro text has to be the first slot added.
    UseSlot(host, 0);
    ResetLexer();
    TLexPos body;
    SaveLexPos(body);  // the next item taken is the body's first
    return body;
  }
  // Reads past the body as ordinary items and only looks at the "(", leaving it to be taken later.
  // The I_Null test ends the loop if MAC never comes. A failed ASSERT leaves this helper only, and
  // the calling test goes on.
  void ReadUpToParen() {
    do GetItem();
    while (!(asmb::Asm().Lex.Item == I_Ident && asmb::Asm().Lex.ITxt == u"MAC") && asmb::Asm().Lex.Item != I_Null);
    LookItem();
    ASSERT_TRUE(ItemIsChar(u"("));
  }
};

TEST_F(StacksTest, ParameterStandsForTheItemsOfItsActualText) {
  host.AddSlot("m.asm", "Q A B a ZZ\nMAC(1+2, X)");
  const TLexPos body = StartAtBody();
  ReadUpToParen();
  ASSERT_TRUE(BeginMacroInvocation({u"A", u"B", u"ZZ"}, body, 2));
  EXPECT_EQ(asmb::Asm().MacroDepth, 1);
  // ZZ's actual text is missing: the list ends at the ")" after X.
  EXPECT_EQ(Take(8), "Q 1 + 2 X a ZZ $");
  EndMacroInvocation();
  EXPECT_EQ(asmb::Asm().MacroDepth, 0);
  EXPECT_EQ(Take(1), "$");  // after the invocation's ")"
}

TEST_F(StacksTest, CommaInsideParenthesesAndEmptyActualText) {
  host.AddSlot("m.asm", "[A] [B] [K]\nMAC(F(1,2),,{x,y})");
  const TLexPos body = StartAtBody();
  ReadUpToParen();
  ASSERT_TRUE(BeginMacroInvocation({u"A", u"B", u"K"}, body, 2));
  // A comma splits the list only outside parentheses and braces, so the actual texts are F(1,2),
  // nothing and {x,y}, the braces being part of the text.
  EXPECT_EQ(Take(14), "[ F ( 1 , 2 ) ] [ ] [ { x ,");
  EXPECT_EQ(Take(4), "y } ] $");
}

TEST_F(StacksTest, NoSubstitutionWhileSkippingOrForKeywords) {
  host.AddSlot("m.asm", "A A\nMAC(7)");
  const TLexPos body = StartAtBody();
  ReadUpToParen();
  ASSERT_TRUE(BeginMacroInvocation({u"A"}, body, 2));
  asmb::Asm().Skipping = true;
  EXPECT_EQ(Take(1), "A");
  asmb::Asm().Skipping = false;
  EXPECT_EQ(Take(2), "7 $");
}

TEST_F(StacksTest, ManyEmptyParameterUsesDoNotNestOnTheStack) {
  std::string bodyLine;
  for (int i = 0; i < 20000; ++i) bodyLine += "E ";
  // MAC() gives E an empty text, unlike a missing one, so a single GetItem must pass 20000 uses to
  // reach Z.
  host.AddSlot("m.asm", bodyLine + "Z\nMAC()");
  const TLexPos body = StartAtBody();
  ReadUpToParen();
  ASSERT_TRUE(BeginMacroInvocation({u"E"}, body, 2));
  EXPECT_EQ(Take(1), "Z");
  EXPECT_EQ(asmb::Asm().Lex.pParserParamStack, 0);
}

TEST_F(StacksTest, IncludeRefusesItselfAndReturnsToTheIncluder) {
  host.AddSlot("main.asm", "A\nB");
  host.AddSlot("inc.asm", "X");
  UseSlot(host, 0);
  UseSlot(host, 1);
  ResetLexer();
  asmb::Asm().SourceRefs[0].RefListIndex = 0;
  GetItem();  // A
  EXPECT_TRUE(PushInclude(1));
  EXPECT_EQ(asmb::Asm().Lex.cSourceListPos, 1);
  EXPECT_EQ(Take(1), "X");
  // Source 0 is still open below inc.asm, so including it would never end. The refusal counts an
  // error and leaves the lexer in source 1.
  EXPECT_FALSE(PushInclude(0));  // through the includer
  EXPECT_EQ(asmb::Asm().nErrors, 1);
  EXPECT_EQ(asmb::Asm().Lex.cSourceListPos, 1);
  EXPECT_TRUE(PopInclude());
  EXPECT_EQ(asmb::Asm().Lex.cSourceListPos, 0);
  // Reading resumes right after A, and a line end follows B although the text has no newline
  // there.
  EXPECT_EQ(Take(3), "$ B $");
  EXPECT_FALSE(PopInclude());
}

}  // namespace

namespace {

TEST_F(StacksTest, BackslashBuildsAKeywordFromAStringParameter) {
  host.AddSlot("m.asm", "\\ X Q\nMAC(\"NOP\")");
  const TLexPos body = StartAtBody();
  ReadUpToParen();
  ASSERT_TRUE(BeginMacroInvocation({u"X"}, body, 2));
  // The content of the string is looked up as a keyword, so the item is the NOP token and not a
  // string.
  GetItem();
  EXPECT_EQ(asmb::Asm().Lex.Item, I_TokenN);
  EXPECT_EQ(asmb::Asm().Lex.ITokVal, tNOP);
  EXPECT_EQ(asmb::Asm().Lex.ITxt, u"NOP");
  EXPECT_EQ(Take(2), "Q $");
  EXPECT_EQ(asmb::Asm().nErrors, 0);
}

TEST_F(StacksTest, FailedBackslashEndsOnlyItsLine) {
  host.AddSlot("m.asm", "\\ 5 Q\nZ\nMAC(1)");
  const TLexPos body = StartAtBody();
  ReadUpToParen();
  ASSERT_TRUE(BeginMacroInvocation({u"X"}, body, 3));
  EXPECT_EQ(Take(3), "$ Z $");
  EXPECT_EQ(asmb::Asm().nErrors, 1);
  // A chain of backslashes stops at a fixed depth.
  host.Slots.clear();
  ResetMacros();
  host.AddSlot("m.asm", std::string(5000, '\\') + "\nZ\nMAC(1)");
  const TLexPos body2 = StartAtBody();
  ReadUpToParen();
  ASSERT_TRUE(BeginMacroInvocation({u"X"}, body2, 3));
  // The statement line is still 1, so without this the next error would be dropped as a repeat.
  asmb::Asm().LastErrorLine = -1;
  asmb::Asm().nErrors = 0;
  host.Log.clear();
  GetItem();
  EXPECT_EQ(asmb::Asm().Lex.Item, I_EOL);
  EXPECT_EQ(asmb::Asm().nErrors, 1);
  // Only line ends stand between it and the next line's statement.
  std::string rest = Take(4);
  EXPECT_NE(rest.find("Z"), std::string::npos) << rest;
  EXPECT_EQ(rest.substr(0, rest.find("Z")).find_first_not_of("$ "), std::string::npos) << rest;
}

}  // namespace
