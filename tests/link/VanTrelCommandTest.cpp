#include "LinkFixture.h"
#include "platform/CodePage.h"
#include "tests/support/TempDir.h"

#include <filesystem>

using namespace lnk;
using Words = std::vector<uint32_t>;

TEST_F(LinkTest, DumpAddressIsHexAndRemembered) {
  for (const char16_t* line : {u"t1000", u"t 1000", u"t", u"T 20", u"t"}) Command(line);
  auto f = Sent();
  ASSERT_EQ(f.size(), 5u);
  Words expected[] = {{0x1000, 8}, {0x1000, 8}, {0x1000, 8}, {0x20, 8}, {0x20, 8}};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(f[i].payload, expected[i]) << i;
  EXPECT_EQ(ConsoleMode(), 1);
}

TEST_F(LinkTest, ModifyWritesOneWordPerReplyWithRepeats) {
  Command(u"m 100 1 2 [ 0 ] 3 .");
  EXPECT_EQ(rec.sent.size(), 1u);  // the next word waits for the answer
  Pump();
  auto f = Sent();
  ASSERT_EQ(f.size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(f[i].header, 0x02000002u);
    EXPECT_EQ(f[i].payload[0], 0x100 + i);
  }
  EXPECT_EQ((Words{board.Memory(0x100), board.Memory(0x101), board.Memory(0x102),
                   board.Memory(0x103), board.Memory(0x104)}),
            (Words{1, 2, 0, 0, 0}));
  EXPECT_EQ(rec.console1, u"");
  EXPECT_FALSE(ReplyOutstanding());
}

TEST_F(LinkTest, ModifyNestedRepeatsAndStrings) {
  Command(u"m 200 \"AB\" [ 7 [ 8 ] 2 ] 2");
  Pump();
  auto f = Sent();
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(f[0].payload, (Words{0x200, 0x41, 0x42}));  // one frame for the string
  Words mem;
  for (uint32_t a = 0x200; a < 0x208; ++a) mem.push_back(board.Memory(a));
  EXPECT_EQ(mem, (Words{0x41, 0x42, 7, 8, 8, 7, 8, 8}));
  // At the end of the text the next word is shown, ready for more values.
  EXPECT_EQ(f.back().header, 0x01000002u);
  EXPECT_EQ(rec.console1, u"\r\x1Bm 000208 00000000");
}

TEST_F(LinkTest, ModifyTakesMBeforeEvaluating) {
  Command(u"m 100 1 m 200 2");
  Pump();
  EXPECT_EQ(board.Memory(0x100), 1u);
  EXPECT_EQ(board.Memory(0x200), 2u);
  EXPECT_EQ(rec.console1, u"\r\x1Bm 000201 00000000");
}

TEST_F(LinkTest, ModifyLineAndTheLineTypedBehindIt) {
  board.SetMemory(0x300, {0x12345678});
  Command(u"m 300");
  Pump();
  EXPECT_EQ(rec.console1, u"\r\x1Bm 000300 12345678");
  // Enter hands the whole row back: the shown value is written back unchanged.
  rec.console1.clear();
  Command(u"m 000300 12345678 9");
  Pump();
  EXPECT_EQ(board.Memory(0x300), 0x12345678u);
  EXPECT_EQ(board.Memory(0x301), 9u);
  EXPECT_EQ(rec.console1, u"\r\x1Bm 000302 00000000");
  // With no arguments the last modify address is shown again.
  rec.console1.clear();
  Command(u"m");
  Pump();
  EXPECT_EQ(rec.console1, u"\r\x1Bm 000302 00000000");
}

TEST_F(LinkTest, ModifyLineShowsOnlyTheWordOfThisReply) {
  // The word at 0x300 is read once; a second read of it answered without a
  // data word shows nothing rather than the first reply's word.
  board.SetMemory(0x300, {0x12345678});
  const ReplyCase cases[] = {
      {"one word", 0x02000002, {0x300, 0xABCD}, u"\r\x1Bm 000300 0000ABCD"},
      {"the address alone", 0x02000001, {0x300}, u""},
      {"an acknowledgement", 0x03000000, {}, u""},
  };
  CheckSecondReplies(cases, u"m 300", u"m", false);
}

TEST_F(LinkTest, ModifyErrors) {
  std::u16string deep = u"m 100";
  for (int i = 0; i < 102; ++i) deep += u" [";
  struct Case {
    std::u16string line;
    std::u16string console;
    size_t writes;
  } cases[] = {
      {u"m 100 ]", u"MODIFY ERROR! missing repeat count\r\n", 0},
      {u"m 100 ] 3", u"MODIFY ERROR! ] without [\r\n", 0},
      {u"m 100 5 ,", u"MODIFY ERROR! wanted data and had unexpected Char {,}\r\n", 1},
      {u"m 100 zz 5", u"MODIFY ERROR! wanted data and had unexpected Integer {$5}\r\n", 0},
      {deep, u"MODIFY ERROR! too many nested repeats\r\n", 0},
      {u"m 100 1 4/0", u"Division by zero\r\n", 1},
  };
  for (auto& c : cases) {
    rec.console1.clear();
    ClearSent();
    Command(c.line);
    Pump();
    EXPECT_EQ(rec.console1, c.console) << k41::ToUtf8(c.line);
    EXPECT_EQ(Sent().size(), c.writes) << k41::ToUtf8(c.line);
  }
}

TEST_F(LinkTest, RepeatsThatWriteNothingEndAtOnce) {
  // Each line reads the word it ends at, and that is all it sends.
  const struct {
    const char16_t* line;
    uint32_t shown;
  } cases[] = {
      {u"m 10 [] 10000000", 0x10},
      {u"m 10 [ ] FFFFFFFF", 0x10},
      {u"m 10 [ [ ] FFFFFF ] FFFF", 0x10},
      {u"m 10 [ m 20 ] 7FFFFFFF", 0x20},
      {u"m 10 1 [ [ ] 7FFFFFFF 2 ] 3", 0x14},  // the outer group writes: it runs 3 times
  };
  for (const auto& c : cases) {
    ClearSent();
    rec.console1.clear();
    Command(c.line);
    Pump();
    const auto f = Sent();
    ASSERT_FALSE(f.empty()) << k41::ToUtf8(c.line);
    EXPECT_EQ(f.back().payload, (Words{c.shown, 1})) << k41::ToUtf8(c.line);
    EXPECT_EQ(rec.console1.find(u"MODIFY ERROR!"), std::u16string::npos) << k41::ToUtf8(c.line);
  }
  EXPECT_EQ(board.Memory(0x10), 1u);
  EXPECT_EQ((Words{board.Memory(0x11), board.Memory(0x12), board.Memory(0x13)}), (Words{2, 2, 2}));
}

TEST_F(LinkTest, AModifyCommandsWorkIsBounded) {
  link.ModifyStepLimit = 50;  // the program's bound, scaled down
  Command(u"m 10 [ 0 ] 1000");
  Pump();
  EXPECT_EQ(rec.console1, u"MODIFY ERROR! too many repeats\r\n");
  const size_t writes = Sent().size();
  EXPECT_GT(writes, 10u);
  EXPECT_LT(writes, 50u);
  EXPECT_FALSE(ReplyOutstanding());
  // The next command starts with the whole bound again.
  ClearSent();
  rec.console1.clear();
  Command(u"m 10 [ 1 ] 5");
  Pump();
  EXPECT_EQ(Sent().size(), 6u);  // five writes and the read at the end
  EXPECT_EQ(rec.console1, u"\r\x1Bm 000015 00000000");
}

TEST_F(LinkTest, CommandsAndTheirErrorLines) {
  AddConsoleSymbol(u"start", 0x4000);
  struct Case {
    std::u16string line;
    std::u16string console;
    uint32_t header;  // 0: nothing sent
    Words payload;
  } cases[] = {
      {u"c 40", u"", 0x04000001, {0x40}},
      {u"c start", u"", 0x04000001, {0x4000}},
      {u"c", u"Invalid address\r\n", 0, {}},
      {u"c nosuch", u"Invalid address\r\n", 0, {}},
      {u"b", u"", 0x04000001, {2}},
      {u"B", u"", 0x04000001, {2}},
      {u"r 5", u"", 0x11000002, {5, 1}},
      {u"w 10 1 2 3", u"", 0x10000004, {0x10, 1, 2, 3}},
      {u"w 10", u"Invalid register value\r\n", 0, {}},
      {u"w", u"Invalid register address\r\n", 0, {}},
      {u"> 100", u"", 0, {}},
      {u"x 1", u"Unknown command - not t,m,c,e,b,r or w\r\n", 0, {}},
      {u" t 100", u"Unknown command - not t,m,c,e,b,r or w\r\n", 0, {}},
      {u"t 10/0", u"Division by zero\r\n", 0, {}},
      {u"", u"", 0, {}},
  };
  for (auto& c : cases) {
    rec.console1.clear();
    ClearSent();
    Command(c.line);
    EXPECT_EQ(rec.console1, c.console) << k41::ToUtf8(c.line);
    auto f = Sent();
    ASSERT_EQ(f.size(), c.header ? 1u : 0u) << k41::ToUtf8(c.line);
    if (c.header) {
      EXPECT_EQ(f[0].header, c.header) << k41::ToUtf8(c.line);
      EXPECT_EQ(f[0].payload, c.payload) << k41::ToUtf8(c.line);
    }
  }
  Command(u"e");
  EXPECT_EQ(rec.sourcePage, 1);
}

TEST_F(LinkTest, RegisterWriteKeepsAtMost101Values) {
  std::u16string line = u"w 0";
  for (int i = 0; i < 150; ++i) line += u" 1";
  Command(line);
  auto f = Sent();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].header, 0x10000000u + 102);
}

TEST_F(LinkTest, BulkCommandTakesTheRestOfTheLineAsTheFileName) {
  k41test::TempDir dir;
  std::filesystem::create_directories(dir / "sub folder");
  board.SetMemory(0x10, {0x11223344, 0x55667788});
  const std::string expected("\x44\x33\x22\x11\x88\x77\x66\x55");
  const struct {
    std::string operands, file;  // after "> 10 "
  } cases[] = {
      {"2 " + (dir / "sub folder/a b.bin"), dir / "sub folder/a b.bin"},  // bare, to the end of the line
      {"2\t \"" + (dir / "q.bin") + "\"", dir / "q.bin"},                  // between quotes
      {"1+1 \"" + (dir / "sub folder/x\"y") + "\"", dir / "sub folder/x"},  // up to the closing quote
      {"2 \"" + (dir / "open.bin"), dir / "open.bin"},                   // no closing quote
  };
  for (const auto& c : cases) {
    rec.console1.clear();
    Command(k41::FromUtf8("> 10 " + c.operands));
    Pump();
    EXPECT_EQ(rec.console1, u"ok") << c.operands;
    EXPECT_EQ(k41test::TempDir::Read(c.file), expected) << c.operands;
  }
}

TEST_F(LinkTest, TwoLinksKeepTheirOwnState) {
  // A second link, its own recorder and board, used alternately with the
  // fixture's: the modify address, the console mode, the reply and the
  // continuation of one never reach the other.
  LinkRecorder otherRec;
  tools::BoardMonitor otherBoard;
  TVanTrelState other;
  size_t otherPumped = 0;
  auto inOther = [&](const std::u16string& line) {
    TVanTrelScope use{other};
    if (!ConsoleEvaluator()) {
      SetConsoleWriter(&otherRec);
      SetLinkTransport(&otherRec);
      SetLinkHost(&otherRec);
      CreateConsoleEvaluator();
    }
    VanTrelCommand(line);
    for (; otherPumped < otherRec.sent.size(); ++otherPumped) {
      const std::vector<uint8_t> frame = otherRec.sent[otherPumped];
      for (uint8_t b : otherBoard.Feed(frame.data(), frame.size())) ReceiveByte(b);
    }
  };
  board.SetMemory(0x100, {0x11, 1, 2, 3, 4, 5, 6, 7});
  otherBoard.SetMemory(0x200, {0x22});
  Command(u"m 100");
  inOther(u"m 200");
  Pump();
  Command(u"t 100");
  inOther(u"m");
  Pump();
  EXPECT_EQ(rec.console1, u"\r\x1Bm 000100 00000011\r\x1B"
                          u"000100 00000011 00000001 00000002 00000003 00000004 00000005 00000006 00000007 ");
  EXPECT_EQ(otherRec.console1, u"\r\x1Bm 000200 00000022\r\x1Bm 000200 00000022");
  EXPECT_EQ(ConsoleMode(), 1);
  EXPECT_EQ(other.ConsoleMode, 0);
}
