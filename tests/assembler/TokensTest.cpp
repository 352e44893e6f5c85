/*
 * Checks which spellings the keyword lookup accepts and that the keyword table can be cleared and
 * filled again.
 */
#include <gtest/gtest.h>

#include "AsmTestHost.h"
#include "assembler/Tokens.h"

using namespace asmb;

TEST(Tokens, MatchOnlyAllUpperOrAllLowerWithAliases) {
  FreshAssembler();
  const struct {
    const char16_t* Text;
    TToken Token;
  } cases[] = {
      {u"ADD", tADD}, {u"add", tADD}, {u"Add", tNil}, {u"ENDM", tMEND}, {u"endmacro", tMEND},
      {u"MEND", tMEND}, {u"ENDP", tPEND}, {u"endw", tWEND}, {u"ENDL", tLEND}, {u"DEFF", tDF},
      {u"OUTPUT_MOTOROLA", tOUTPUT_SREC}, {u"REG", t_REG}, {u"aliasreg", t_ALIASREG},
      {u"R5", TToken(tR0 + 5)}, {u"r5", TToken(tR0 + 5)}, {u"R127", tR127}, {u"R128", tNil},
      {u"EXP", tEXP}, {u"exp", tEXP}, {u"LLR", tLLR}, {u"S5F", tS5F}, {u"FEND", tFEND},
      {u"x", tNil}, {u"", tNil}, {u"ADD\u0100", tNil}, {u"OUTPUT_MOTOROLAX", tNil},
  };
  for (const auto& c : cases) EXPECT_EQ(LookupToken(c.Text), c.Token) << k41::ToUtf8(c.Text);
}

TEST(Tokens, FirstEntryWinsAndTableIsRebuiltClean) {
  FreshAssembler();
  EnterToken("ADD", tSUB);  // a second entry is ignored
  EXPECT_EQ(LookupToken(u"ADD"), tADD);
  EXPECT_EQ(LookupToken(u"add"), tADD);
  // The run of skip and condition tokens that the condition parser walks.
  EXPECT_LT(tS0T, tS4F);
  EXPECT_LT(tC, tSGTE);
  EXPECT_EQ(TokenText(tMEND), "MEND");
  ClearTokens();
  EXPECT_EQ(LookupToken(u"ADD"), tNil);
  // Lookups find nothing after clearing until this call enters the keywords again.
  InitTokens();
  EXPECT_EQ(LookupToken(u"ADD"), tADD);
  EXPECT_EQ(TokenHash(""), 0xFFFFFFFFu);
}
