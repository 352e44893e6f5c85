#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <vector>

#include "AsmTestHost.h"
#include "assembler/Reports.h"
#include "assembler/Assembler.h"

using namespace asmb;

namespace {

std::string Describe() {
  const std::string t = k41::ToUtf8(asmb::Asm().Lex.ITxt);
  switch (asmb::Asm().Lex.Item) {
    case I_Null: return "END";
    case I_EOL: return "$";
    case I_TokenN: return "k:" + t;
    case I_Ident: return "n:" + t;
    case I_Char: return "c:" + t;
    case I_Integer: {
      char b[16];
      std::snprintf(b, sizeof b, "i%d", asmb::Asm().Lex.INumVal);
      return b;
    }
    case I_String: return "s:" + t;
    case I_Float: {
      char b[64];
      std::snprintf(b, sizeof b, "f%.6Lg", asmb::Asm().IFloatVal);
      return b;
    }
    case I_Unknown: return "?";
  }
  return "";
}

struct LexerTest : ::testing::Test {
  TestHost host;
  void SetUp() override {
    FreshAssembler();
    SetAssemblerHost(&host);
    asmb::Asm().bReportPass = true;
    asmb::Asm().Pass = 3;
  }
  void TearDown() override {
    SetAssemblerHost(nullptr);
  }
  // Every item after the reset's first end of line, up to the end of the
  // source; with lookFirst each one looked at before it is taken.
  std::string Lexed(const std::string& text, bool lookFirst = false) {
    host.Slots.clear();
    host.AddSlot("t.asm", text);
    UseSlot(host, 0);
    ResetLexer();
    std::string out;
    for (int guard = 0; guard < 200; ++guard) {
      if (lookFirst) LookItem();
      GetItem();
      if (asmb::Asm().Lex.Item == I_Null) break;
      if (!out.empty()) out += ' ';
      out += Describe();
    }
    return out;
  }
};

TEST_F(LexerTest, ItemsNumbersStringsAndComments) {
  const struct {
    const char* Source;
    const char* Items;
  } cases[] = {
      {"%1010 0101", "i165 $"},
      {"% 1", "c:% i1 $"},
      {"%2", "c:% i2 $"},
      {"x%1", "n:x%1 $"},
      {"$", "c:$ $"},
      {"$fF 0xFf", "i255 i255 $"},
      {"0x", "i0 n:x $"},
      {"0FFH 17Q 17o 101B 1BH", "i255 i15 i15 i5 i27 $"},
      {"102B", "? $"},
      {"07 1..5", "i7 i1 c:.. i5 $"},
      {"09", "? $"},
      {"1.5 12AB 1E5 1.5E3", "f1.5 ? ? f1.5 n:E3 $"},
      {"'A' ''''", "i65 i39 $"},
      {"'' 'AB' x", "? ? n:x $"},
      {"\"a\"\"b\" \"open", "s:a\"b ? $"},
      {"0rXIV 0rz 0rmcmxcix", "i14 i0 n:rz i1999 $"},
      {"$FFFFFFFF1", "i-15 $"},
      {"ADD add Add", "k:ADD k:add n:Add $"},
      {"NOP ; note\nX", "k:NOP $ $ n:X $"},
      {"a // b\n\n  \nb", "n:a $ $ $ n:b $"},
      {"(* *) <= <> >= && << >> /* */ != == := :: || ** ~", "c:(* c:*) c:<= c:<> c:>= c:&& c:<< c:>> c:/* c:*/ c:!= c:== c::= c::: c:|| c:* c:* c:~ $"},
      {"a,b)\\", "n:a c:, n:b c:) c:\\ $"},
      {"\t x_1$ _y", "n:x_1$ n:_y $"},
      {"$1f $G $1G $0", "i31 c:$ n:G i1 n:G i0 $"},
      {"12h 1a 7x 0,5", "i18 ? i7 n:x i0 c:, i5 $"},
      {"1G 2_ 3$ 4% 5[6]7", "i1 n:G i2 n:_ i3 c:$ i4 c:% i5 c:[ i6 c:] i7 $"},
      {"a;b\n;\nx", "n:a $ $ $ $ n:x $"},
  };
  for (const auto& c : cases) EXPECT_EQ(Lexed(c.Source), c.Items) << c.Source;
  // Long fractions are read whole; beyond the float range they give 0.
  EXPECT_EQ(Lexed("1" + std::string(200, '0') + ".5"), "f1e+200 $");
  EXPECT_EQ(Lexed("1" + std::string(6000, '0') + ".0"), "f0 $");
}

TEST_F(LexerTest, OctalWarningTextAndSwitch) {
  asmb::Asm().StatementLine = 7;
  EXPECT_EQ(Lexed("017"), "i15 $");
  ASSERT_EQ(host.Log.size(), 2u);
  EXPECT_EQ(host.Log[0], "\"t.asm\"                 :     7  : Warning! The leading-zero in \"017\" means it's an octal number...");
  EXPECT_EQ(host.Log[1], "             To avoid this warning add an O (oh) or \"Q\" so I know it's deliberate -> 17Q for example");
  host.Log.clear();
  Lexed("07 09");
  asmb::Asm().bSilentOctal = true;
  Lexed("017");
  asmb::Asm().Skipping = true;
  asmb::Asm().bSilentOctal = false;
  EXPECT_TRUE(host.Log.empty());
}

// The line an item starts on, through line ends, a saved position and a
// line given to one item only.
TEST_F(LexerTest, ItemLineFollowsTheItems) {
  host.Slots.clear();
  host.AddSlot("t.asm", "A\n\n  B Q\nD");
  UseSlot(host, 0);
  ResetLexer();
  TLexPos& lex = asmb::Asm().Lex;
  const std::vector<std::pair<std::string, int32_t>> expected = {{"n:A", 1}, {"$", 1}, {"n:B", 3}};
  for (const auto& [item, line] : expected) {
    GetItem();
    EXPECT_EQ(Describe(), item);
    EXPECT_EQ(lex.ItemLine(), line) << item;
  }
  TLexPos at;
  SaveLexPos(at);
  lex.SetItemLine(7);
  EXPECT_EQ(lex.ItemLine(), 7);
  GetItem();
  EXPECT_EQ(Describe(), "n:Q");
  EXPECT_EQ(lex.ItemLine(), 3);
  RestoreLexPos(at, true);
  EXPECT_EQ(lex.ItemLine(), 3);
  GetItem();
  GetItem();
  GetItem();
  EXPECT_EQ(Describe(), "n:D");
  EXPECT_EQ(lex.ItemLine(), 4);
}

TEST_F(LexerTest, EndOfSourceAndLinesAndPeeking) {
  Lexed("");
  // A blank-only line gives one end of line, empty lines none.
  EXPECT_EQ(Lexed("A\n\n   \nB"), "n:A $ $ n:B $");
  host.Slots.clear();
  host.AddSlot("t.asm", "A B\n\nQ");
  UseSlot(host, 0);
  ResetLexer();
  EXPECT_EQ(asmb::Asm().Lex.Item, I_EOL);
  LookItem();
  LookItem();
  EXPECT_EQ(Describe(), "n:A");
  EXPECT_EQ(asmb::Asm().Lex.ItemLine(), 1);
  GetItem();
  EXPECT_EQ(Describe(), "n:A");
  GetItem();
  EXPECT_EQ(Describe(), "n:B");
  // Inside parentheses an expression runs on over the line ends.
  asmb::Asm().ParenDepth = 1;
  LookItem();
  EXPECT_EQ(Describe(), "n:Q");
  EXPECT_EQ(asmb::Asm().Lex.ItemLine(), 3);
  GetItem();
  LookItem();
  EXPECT_EQ(asmb::Asm().Lex.Item, I_Null);
  asmb::Asm().ParenDepth = 0;
  // Taking past the end alternates end of line and end of source.
  GetItem();
  GetItem();
  EXPECT_EQ(asmb::Asm().Lex.Item, I_EOL);
  GetItem();
  EXPECT_EQ(asmb::Asm().Lex.Item, I_Null);
}

// Every way a line can end, passed by a look inside parentheses: one with
// no item looked at, and an end of line looked at before the parenthesis.
TEST_F(LexerTest, LooksInsideParenthesesPassEveryKindOfLineEnd) {
  for (const std::string src : {"A\nB", "A ;x\nB", "A // x\nB", "A\n  \nB", "A\n\n\nB", "A;x\n;y\n// z\n\t\nB"}) {
    for (const bool endLookedAt : {false, true}) {
      SCOPED_TRACE(src + (endLookedAt ? " (end looked at)" : ""));
      host.Slots.clear();
      host.AddSlot("t.asm", src);
      UseSlot(host, 0);
      ResetLexer();
      GetItem();
      ASSERT_EQ(Describe(), "n:A");
      if (endLookedAt) {
        LookItem();
        EXPECT_EQ(asmb::Asm().Lex.Item, I_EOL);
      }
      asmb::Asm().ParenDepth = 1;
      LookItem();
      EXPECT_EQ(Describe(), "n:B");
      EXPECT_EQ(asmb::Asm().Lex.ItemLine(), int32_t(std::count(src.begin(), src.end(), '\n')) + 1);
      GetItem();
      LookItem();
      EXPECT_EQ(asmb::Asm().Lex.Item, I_Null);
      asmb::Asm().ParenDepth = 0;
    }
  }
}

TEST_F(LexerTest, SavedPositionsCarryHandlerStateAsTheRulesSay) {
  host.AddSlot("t.asm", "A B C");
  UseSlot(host, 0);
  ResetLexer();
  GetItem();
  asmb::Asm().Lex.LabelPrefix = u"P.";
  asmb::Asm().Lex.pCurrSegment = 3;
  asmb::Asm().Lex.pParserParamStack = 2;
  TLexPos saved;
  SaveLexPos(saved);
  GetItem();
  EXPECT_EQ(Describe(), "n:B");
  asmb::Asm().Lex.LabelPrefix.clear();
  asmb::Asm().Lex.pCurrSegment = 5;
  asmb::Asm().Lex.pParserParamStack = 4;
  RestoreLexPosInSource(saved);
  EXPECT_EQ(asmb::Asm().Lex.LabelPrefix, u"P.");
  EXPECT_EQ(asmb::Asm().Lex.pCurrSegment, 5);
  EXPECT_EQ(asmb::Asm().Lex.pParserParamStack, 4);
  GetItem();
  EXPECT_EQ(Describe(), "n:B");
  RestoreLexPos(saved, false);
  EXPECT_EQ(asmb::Asm().Lex.pCurrSegment, 3);
  EXPECT_EQ(asmb::Asm().Lex.pParserParamStack, 4);
  RestoreLexPos(saved, true);
  EXPECT_EQ(asmb::Asm().Lex.pParserParamStack, 2);
  ClearLexPos(saved);
  EXPECT_TRUE(saved.LabelPrefix.empty());
  EXPECT_EQ(saved.LText, nullptr);
  EXPECT_EQ(saved.LEnd, 0);
  asmb::Asm().Lex.pParserParamStack = 0;
  asmb::Asm().Lex.LabelPrefix.clear();
  asmb::Asm().Lex.pCurrSegment = 0;
}

// Names and keywords of every length up to past two steps of eight, at the
// line's end and before what ends them, a non-ASCII letter among those.
TEST_F(LexerTest, NamesOfEveryLengthAndWhatEndsThem) {
  struct End {
    const char* after;
    const char* inName;  // what of `after` the name takes in
    const char* items;   // the items after the name
  };
  const End ends[] = {{"", "", "$"},
                      {" ", "", "$"},
                      {",x", "", "c:, n:x $"},
                      {"+1", "", "c:+ i1 $"},
                      {"\xC3\xA9", "", "c:\xC3\xA9 $"},
                      {"_$%9", "_$%9", "$"}};
  for (int n = 1; n <= 20; ++n) {
    const std::string name = std::string(size_t(n - 1), 'q') + "k";
    for (const End& e : ends)
      EXPECT_EQ(Lexed(name + e.after), "n:" + name + e.inName + " " + e.items) << name << e.after;
  }
  // A keyword's first eight characters are a name of their own.
  EXPECT_EQ(Lexed("setlinkpool SETLINKPOOL SetLinkPool nop,NOP r12345678 SETLINKP setlinkpoo"),
            "k:setlinkpool k:SETLINKPOOL n:SetLinkPool k:nop c:, k:NOP n:r12345678 n:SETLINKP n:setlinkpoo $");
  EXPECT_EQ(Lexed("  ld r127,abcdefgh;x"), "k:ld k:r127 c:, n:abcdefgh $");
}

// Every keyword, all upper and all lower case, taken and looked at, is its
// own token, and a mixed-case spelling is a name: the packed table finds
// each of its keys wherever they collide in it.
TEST_F(LexerTest, EveryKeywordInBothSpellings) {
  const auto tokensOf = [&](const std::string& text, bool look) {
    host.Slots.clear();
    host.AddSlot("t.asm", text);
    UseSlot(host, 0);
    ResetLexer();
    std::vector<int> out;
    for (int guard = 0; guard < 8; ++guard) {
      if (look) LookItem();
      GetItem();
      const asmb::TLexPos& lex = asmb::Asm().Lex;
      if (lex.Item == I_EOL || lex.Item == I_Null) break;
      out.push_back(lex.Item == I_TokenN ? int(lex.ITokVal) : -int(lex.Item));
    }
    return out;
  };
  int keywords = 0;
  for (int t = 1; t < asmb::tTokenCount; ++t) {
    const std::string upper(asmb::TokenText(asmb::TToken(t)));
    if (upper.empty()) continue;
    ++keywords;
    std::string lower = upper, mixed = upper;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::vector<int> expected{t, t};
    std::string text = upper + " " + lower;
    // the first letter upper, a later one lower
    for (size_t i = 1; i < mixed.size(); ++i) {
      if (!std::isalpha(static_cast<unsigned char>(mixed[i]))) continue;
      mixed[i] = lower[i];
      text += ',';
      text += mixed;
      expected.insert(expected.end(), {-int(I_Char), -int(I_Ident)});
      break;
    }
    for (bool look : {false, true}) EXPECT_EQ(tokensOf(text, look), expected) << text << (look ? " looked at" : "");
  }
  EXPECT_GT(keywords, 128 + 100);  // the registers and the rest
}

// A saved position keeps its item's text whether the text is a run of the
// line or composed by the lexer, however the live item changes after it.
TEST_F(LexerTest, SavedItemTextsOutliveTheLiveItem) {
  host.AddSlot("t.asm", "\"a\"\"b\" 0ffh name \"c\"\"d\" 1\n(* $ab $1F 0x1f");
  UseSlot(host, 0);
  ResetLexer();
  std::vector<TLexPos> saved;
  std::vector<std::string> seen;
  for (GetItem(); asmb::Asm().Lex.Item != I_Null; GetItem()) {
    saved.emplace_back();
    SaveLexPos(saved.back());
    seen.push_back(Describe() + "/" + k41::ToUtf8(asmb::Asm().Lex.ITxt));
  }
  ASSERT_EQ(seen.size(), 11u);
  EXPECT_EQ(seen[0], "s:a\"b/a\"b");
  EXPECT_EQ(seen[1], "i255/0FFH");
  EXPECT_EQ(seen[6], "c:(*/(*");
  EXPECT_EQ(seen[7], "i171/$AB");
  EXPECT_EQ(seen[8], "i31/$1F");
  EXPECT_EQ(seen[9], "i31/01F");
  for (size_t i = 0; i < saved.size(); ++i) {
    TLexPos copy = saved[i];  // a copy of a copy, the first one overwritten
    saved[i] = TLexPos();
    RestoreLexPos(copy, true);
    EXPECT_EQ(Describe() + "/" + k41::ToUtf8(asmb::Asm().Lex.ITxt), seen[i]) << i;
  }
}

}  // namespace

// A file's lines in one buffer: the ASCII road and the decoding one give what
// decoding and splitting give, line for line.
TEST(SourceLines, FromFileBytesMatchesDecodeThenSplit) {
  const std::string cases[] = {"", "a", "a\n", "a\r\nb\rc\n\nd", "\r\r\n\n", "\r", "x\r", "a\n\rb", std::string("x\0y\n", 4),
                               "12345678abcdefgh\n12345678", "caf\xC3\xA9\r\nx", "\xEF\xBB\xBF" "bom\n",
                               "bad \xE9 byte\n", "a line without an end but with \x80"};
  for (const std::string& c : cases) {
    const asmb::TSourceLines t = asmb::TSourceLines::FromFileBytes(std::string(c));
    EXPECT_EQ(t.ToVector(), k41::SplitLines(k41::DecodeText(c).text)) << c;
    EXPECT_EQ(asmb::TSourceLines(t.ToVector()).ToVector(), t.ToVector());
  }
  // Line breaks at every place in and across the sixteen-byte steps.
  const char* const breaks[] = {"\n", "\r", "\r\n", "\n\r"};
  std::string text;
  for (int n = 0; n <= 40; ++n) text += std::string(size_t(n), char('a' + n % 26)) + breaks[n % 4];
  for (size_t cut = text.size() - 50; cut <= text.size(); ++cut) {
    const std::string c = text.substr(0, cut);
    EXPECT_EQ(asmb::TSourceLines::FromFileBytes(std::string(c)).ToVector(), k41::SplitLines(k41::DecodeText(c).text))
        << cut;
  }
}

// A source of several large pages read into a block, which gives its bytes
// back while the text grows: every line as from a string, the ones after
// each give-back too; a non-ASCII source of that size decodes alike.
TEST(SourceLines, FromABlockMatchesFromAString) {
  std::string ascii;
  for (int n = 0; ascii.size() < 7 * k41::TBigBlock::kMapFrom; ++n)
    ascii += "L" + std::to_string(n) + ": ADD r1,r2," + std::to_string(n % 977) + (n % 3 ? "\n" : "\r\n");
  for (const std::string& c : {ascii, ascii + "caf\xC3\xA9 end"}) {
    k41::TBigBlock block(c.size() + 5);
    std::memcpy(block.data(), c.data(), c.size());
    const asmb::TSourceLines fromBlock = asmb::TSourceLines::FromFileBytes(std::move(block), c.size());
    const asmb::TSourceLines fromString = asmb::TSourceLines::FromFileBytes(std::string(c));
    ASSERT_EQ(fromBlock.size(), fromString.size());
    for (size_t i = 0; i < fromBlock.size(); ++i) ASSERT_EQ(fromBlock[i], fromString[i]) << i;
    EXPECT_EQ(block.size(), 0u);  // given back
  }
}

// Runs of blanks of every length up to past two blocks of eight, spaces and
// tabs mixed, before, between and after items, and a line of blanks only.
TEST_F(LexerTest, BlankRunsOfEveryLength) {
  for (int n = 0; n <= 20; ++n) {
    std::string blanks;
    for (int k = 0; k < n; ++k) blanks += (k % 5 == 3) ? '\t' : ' ';
    SCOPED_TRACE(n);
    EXPECT_EQ(Lexed(blanks + "a" + blanks + ",b" + blanks + "\n" + blanks), "n:a c:, n:b $");
    EXPECT_EQ(asmb::Asm().Lex.ItemLine(), 2);
    // A keyword and a name, taken and looked at, before blanks, an item, the
    // line's end and a line that starts with blanks. (A look at the source's
    // end gives that end at once.)
    if (n == 0) continue;
    for (const bool look : {false, true}) {
      EXPECT_EQ(Lexed(blanks + "NOP" + blanks + "x" + blanks + "\n" + blanks + "y" + blanks + "NOP\n" + blanks + ",",
                      look),
                look ? "k:NOP n:x $ n:y k:NOP $ c:," : "k:NOP n:x $ n:y k:NOP $ c:, $");
    }
  }
}
