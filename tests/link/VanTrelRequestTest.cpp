/*
 * Follows requests from the sender to what their replies show or store. Each sender records a
 * continuation code, and the reply is handled according to it: a memory or register line on the
 * first console, the next step of a browse, or the next block of a bulk read. Pump plays the board
 * until the link falls silent; tests that need a particular reply skip it and feed a frame by
 * hand. Until a reply arrives the request stays outstanding, and browse steps are refused
 * meanwhile.
 */
#include "LinkFixture.h"
#include "platform/Exception.h"

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace lnk;
using Words = std::vector<uint32_t>;

TEST_F(LinkTest, SendersBuildTheirFramesAndRecordTheContinuation) {
  const uint32_t data[] = {7, 8, 9};
  // A continuation of 0 means that no reply is awaited, so nothing is left outstanding. The cases
  // run on one link without any replies, which also shows that the senders themselves do not wait.
  // The register number keeps its low 16 bits: 0x12345 goes out as 0x2345.
  struct Case {
    std::function<void()> send;
    uint32_t header;
    Words payload;
    uint8_t cont;
    bool outstanding;
  } cases[] = {
      {[] { SendReadMemory(0x100, 8, 1, 0); }, 0x01000002, {0x100, 8}, 1, true},
      {[&] { SendWriteMemory(0x200, 3, data, 2, 0); }, 0x02000004, {0x200, 7, 8, 9}, 2, true},
      {[] { SendCall(0x40, 0, 0); }, 0x04000001, {0x40}, 0, false},
      {[&] { SendWriteRegisters(5, 2, data, 0, 0); }, 0x10000003, {5, 7, 8}, 0, false},
      {[] { SendReadRegisters(9, 1, 4, 0); }, 0x11000002, {9, 1}, 4, true},
      {[] { SendWriteRegister(0x12345, 3, 0, 0); }, 0x10000002, {0x2345, 3}, 0, false},
  };
  for (auto& c : cases) {
    ClearSent();
    c.send();
    auto f = Sent();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].header, c.header);
    EXPECT_EQ(f[0].payload, c.payload) << std::hex << c.header;
    EXPECT_EQ(ContinuationCode(), c.cont) << std::hex << c.header;
    EXPECT_EQ(ReplyOutstanding(), c.outstanding) << std::hex << c.header;
  }
}

// A dump line of the browse memory, where each word from 0x1000 on holds its
// own address and the words below are 0.
// The caret move before it, if any, leads.
static std::u16string MemLine(uint32_t address, char16_t move = 0) {
  std::u16string s;
  if (move) s += move;
  s += u"\r\x1B";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X ", address);
  for (const char* p = buf; *p; ++p) s += char16_t(*p);
  for (uint32_t i = 0; i < 8; ++i) {
    // The test is made on the line's address, not on each word; this holds because the lines used
    // start at multiples of 8 and so never straddle 0x1000.
    std::snprintf(buf, sizeof buf, "%08X ", address < 0x1000 ? 0 : address + i);
    for (const char* p = buf; *p; ++p) s += char16_t(*p);
  }
  return s;
}

class BrowseTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    Words w(0x200);
    for (uint32_t i = 0; i < w.size(); ++i) w[i] = 0x1000 + i;
    board.SetMemory(0x1000, w);  // each word holds its own address
  }
};

TEST_F(BrowseTest, DumpThenBrowseByKeys) {
  Command(u"t1000");
  Pump();
  EXPECT_EQ(ConsoleMode(), 1);
  EXPECT_EQ(rec.console1, MemLine(0x1000));

  // Keys 2 and 13 go one line on and 1 goes one back, each leading its line with a caret move; 32
  // reads the same line again without one. The steps build on each other, so their order matters.
  struct Step {
    char16_t key;
    std::u16string expected;
  } steps[] = {
      {2, MemLine(0x1008, 2)},
      {13, MemLine(0x1010, 2)},
      {1, MemLine(0x1008, 1)},
      {32, MemLine(0x1008)},
      {5, {}},  // nine lines back, one per reply
  };
  // From 0x1008 nine steps of 8 lead back to 0xFC0, and the lines below 0x1000 show zeros.
  for (uint32_t a = 0x1000; a >= 0xFC0; a -= 8) steps[4].expected += MemLine(a, 1);
  int n = 0;
  for (auto& st : steps) {
    rec.console1.clear();
    VanTrelConsoleKey(st.key);
    Pump();
    EXPECT_EQ(rec.console1, st.expected) << "step " << n++;
  }
  rec.console1.clear();
  VanTrelConsoleKey(6);  // nine lines forward, one per reply
  Pump();
  std::u16string nine;
  for (uint32_t a = 0xFC8; a <= 0x1008; a += 8) nine += MemLine(a, 2);
  EXPECT_EQ(rec.console1, nine);

  rec.console1.clear();
  VanTrelConsoleKey(27);  // leaves the browse; the key is used up
  EXPECT_EQ(rec.console1, u"\n\x1B");
  EXPECT_EQ(ConsoleMode(), 0);
  // Outside a browse keys go to the host. Finding just "x" there shows that none of the browse
  // keys, the closing 27 included, was passed on.
  VanTrelConsoleKey(u'x');
  EXPECT_EQ(rec.localKeys, u"x");
}

TEST_F(BrowseTest, StepsWaitForTheOutstandingReply) {
  Command(u"t 1000");
  VanTrelConsoleKey(2);  // busy: nothing
  VanTrelConsoleKey(2);
  EXPECT_EQ(rec.sent.size(), 1u);
  VanTrelConsoleKey(6);  // the repeat count is taken even while busy
  Pump();
  // The dump itself and eight more: one line fewer than key 6 gives on an idle link, because the
  // step due at the key press is refused while busy.
  EXPECT_EQ(rec.sent.size(), 9u);
}

TEST_F(BrowseTest, ReplyForAnotherAddressIsNotShownButTheBrowseGoesOn) {
  board.Fault(tools::BoardFault::WrongAddress);
  Command(u"t 1000");
  Pump();
  EXPECT_EQ(rec.console1, u"");
  // The mismatched reply has still released the link, and the browse address stands at 0x1000, so
  // this key asks for 0x1008.
  VanTrelConsoleKey(2);
  Pump();
  EXPECT_EQ(rec.console1, MemLine(0x1008, 2));
}

TEST_F(BrowseTest, MemoryLineShowsOnlyTheWordsOfThisReply) {
  // The data area first holds 8 words from 0x1000; "t 100" is then answered
  // with the reply given.
  const ReplyCase cases[] = {
      {"two words", 0x02000003, {0x100, 0xA, 0xB}, u"\r\x1B" u"000100 0000000A 0000000B "},
      {"eight words", 0x02000009, {0x100, 1, 2, 3, 4, 5, 6, 7, 8},
       u"\r\x1B" u"000100 00000001 00000002 00000003 00000004 00000005 00000006 00000007 00000008 "},
      {"the address alone", 0x02000001, {0x100}, u""},
      {"an acknowledgement", 0x03000000, {}, u""},
  };
  // The last argument makes every case end with key 2, which must send another request even where
  // the reply showed nothing.
  CheckSecondReplies(cases, u"t 1000", u"t 100", true);
  // An acknowledgement answering the first read of address 0 shows nothing
  // either (the reply address starts at 0).
  FreshLink();
  rec.console1.clear();
  Command(u"t 0");
  Receive(tools::BoardFrame(0x03000000, {}));
  EXPECT_EQ(rec.console1, u"");
}

TEST_F(LinkTest, RegisterLines) {
  SetRegisterName(5, u"PC");
  // Names exist for registers 0 to 63, so this one is not kept, and the line of register 64 below
  // ends without a name.
  SetRegisterName(64, u"beyond");  // only 64 names
  // The float text is right-aligned in 14 characters, and the name part appears only on a line
  // with a single value. Registers are shown in hex: 70 becomes 0046.
  struct Case {
    uint32_t reg;
    Words values;
    std::u16string line;
  } cases[] = {
      {5, {0x3F800000}, u"\r\x1B" u"0005 3F800000 (    1.00000000)  ; PC"},
      {70, {0xC0490FDB}, u"\r\x1B" u"0046 C0490FDB (   -3.14159274)  ; "},
      {64, {0}, u"\r\x1B" u"0040 00000000 (    0.00000000)  ; "},
      {6, {0x7F800001}, u"\r\x1B" u"0006 7F800001  ; "},  // signalling NaN: digits alone
      {7, {0x7FC00000, 0xFF800000}, u"\r\x1B" u"0007 7FC00000 (           NAN) FF800000 (          -INF) "},
  };
  for (auto& c : cases) {
    rec.console1.clear();
    ClearSent();
    for (size_t i = 0; i < c.values.size(); ++i) board.SetRegister(c.reg + uint32_t(i), c.values[i]);
    StartRegisterBrowse(c.reg);
    // The browse asks for one register, so the board would never send two by itself. Dropping the
    // recorded request keeps a later Pump from answering it as well.
    if (c.values.size() > 1) {  // a reply of two words, as the board may send
      ClearSent();
      Words p = {c.reg};
      p.insert(p.end(), c.values.begin(), c.values.end());
      Receive(tools::BoardFrame(0x10000000 | uint32_t(p.size()), p));
    } else {
      Pump();
    }
    EXPECT_EQ(rec.console1, c.line) << c.reg;
  }
  EXPECT_EQ(ConsoleMode(), 2);
  rec.console1.clear();
  // The browse moves by one register however many words the last reply held: from 7 to 8, although
  // 8 was already on the line.
  board.SetRegister(8, 0x40000000);
  VanTrelConsoleKey(2);
  Pump();
  EXPECT_EQ(rec.console1, u"\x02\r\x1B" u"0008 40000000 (    2.00000000)  ; ");
}

TEST_F(LinkTest, RegisterLineShowsOnlyTheWordsOfThisReply) {
  // Register 5 is read once; the second read of it is answered with the reply
  // given: nothing of the first reply may show.
  board.SetRegister(5, 0x3F800000);
  // Both reads name register 5, so the address left from the first reply matches the second
  // request; the number of words received has to keep the old value off the line.
  const ReplyCase cases[] = {
      {"one word", 0x10000002, {5, 0x40000000}, u"\r\x1B" u"0005 40000000 (    2.00000000)  ; "},
      {"the address alone", 0x10000001, {5}, u""},
      {"an acknowledgement", 0x03000000, {}, u""},
  };
  CheckSecondReplies(cases, u"r 5", u"r 5", true);
}

TEST_F(LinkTest, TextReplyGoesToTheSecondConsole) {
  Receive(tools::BoardFrame(0x0C000002, {0x10048, 0x69}));  // low 16 bits only
  EXPECT_EQ(rec.console2, u"Rx: Hi\r\n");
}

TEST_F(LinkTest, DataRepliesAreBoundedByTheReplyArea) {
  board.Fault(tools::BoardFault::HugeReply);
  SendReadMemory(0, 8, 1, 0);
  Pump();
  // The reply is cut to the area, and the last slot holding board data shows that it was filled
  // right to its end.
  EXPECT_EQ(ReplyCount(), kReplyArea);
  EXPECT_EQ(ReplyData()[kReplyArea - 1], 0x22222222u);
  // A data frame with no words at all.
  Receive(tools::BoardFrame(0x02000000, {}));
  // A frame without even an address word must give a count of 0, not one that wraps below zero.
  EXPECT_EQ(ReplyCount(), 0u);
}

class BulkTest : public LinkTest {
 protected:
  std::string path = ::testing::TempDir() + "k41_bulk_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
  void TearDown() override {
    std::remove(path.c_str());
    LinkTest::TearDown();
  }
  // Widens byte by byte, which is right only for an ASCII path.
  std::u16string Name() const { return std::u16string(path.begin(), path.end()); }
  std::string File() const {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  bool Exists() const { return std::ifstream(path).good(); }
};

TEST_F(BulkTest, ReadsInBlocksAndWritesLittleEndianWords) {
  Words w(600);
  for (uint32_t i = 0; i < 600; ++i) w[i] = 0xA7A60000 + i;
  board.SetMemory(0x4000, w);
  StartBulkRead(0x4000, 600, Name());
  Pump();
  auto f = Sent();
  ASSERT_EQ(f.size(), 3u);
  // 600 words are asked for as 256, 256 and 88, each block starting where the one before ended.
  EXPECT_EQ(f[0].payload, (Words{0x4000, 256}));
  EXPECT_EQ(f[1].payload, (Words{0x4100, 256}));
  EXPECT_EQ(f[2].payload, (Words{0x4200, 88}));
  EXPECT_EQ(rec.console1, u"ok");
  std::string bytes = File();
  ASSERT_EQ(bytes.size(), 2400u);
  // The last word is 0xA7A60000 + 599 = 0xA7A60257, stored low byte first.
  EXPECT_EQ(bytes.substr(4 * 599, 4), std::string("\x57\x02\xA6\xA7", 4));
}

// The file appears only once the read is complete, so a failed or waiting read leaves none. Zero
// words complete at once with an empty file and no request, and the surplus of an overlong block
// is left out: 300 words give 1200 bytes.
TEST_F(BulkTest, Outcomes) {
  struct Case {
    const char* name;
    std::vector<tools::BoardFault> faults;
    uint32_t count;
    std::u16string console;
    size_t fileSize;  // (size_t)-1: no file
    size_t frames;
  } cases[] = {
      {"zero words", {}, 0, u"ok", 0, 0},
      {"wrong address", {tools::BoardFault::WrongAddress}, 10, u"failed", size_t(-1), 1},
      {"empty block", {tools::BoardFault::EmptyReply}, 10, u"failed", size_t(-1), 1},
      {"block longer than asked", {tools::BoardFault::LongReply}, 300, u"ok", 1200, 2},
      {"count of 2^31", {}, 0x80000000u, u"failed", size_t(-1), 0},
      {"lost block waits", {tools::BoardFault::NoReply}, 10, u"", size_t(-1), 1},
  };
  for (auto& c : cases) {
    // A file left by the case before would otherwise be taken for this one's result.
    std::remove(path.c_str());
    rec.console1.clear();
    ClearSent();
    // Ends any read the previous case left waiting. The board is kept, but each case's fault is
    // used up by its single faulty reply.
    FreshLink();
    for (auto fault : c.faults) board.Fault(fault);
    StartBulkRead(0x100, c.count, Name());
    Pump();
    EXPECT_EQ(rec.console1, c.console) << c.name;
    EXPECT_EQ(rec.sent.size(), c.frames) << c.name;
    if (c.fileSize == size_t(-1)) EXPECT_FALSE(Exists()) << c.name;
    else EXPECT_EQ(File().size(), c.fileSize) << c.name;
  }
}

TEST_F(BulkTest, LateBlockAfterTheEndIsIgnored) {
  StartBulkRead(0x100, 4, Name());
  Pump();
  ASSERT_EQ(rec.console1, u"ok");
  // Address 0x104 is exactly where the finished read ended, so this frame would fit as its next
  // block; it must cause neither a request nor a second "ok".
  Receive(tools::BoardFrame(0x02000005, {0x104, 1, 2, 3, 4}));
  EXPECT_EQ(rec.sent.size(), 1u);
  EXPECT_EQ(rec.console1, u"ok");
}

TEST_F(BulkTest, FileThatCannotBeCreatedRaises) {
  // With a count of 0 the file is created within this call, so the exception comes out here; a
  // longer read would first have to wait for its blocks.
  EXPECT_THROW(StartBulkRead(0x100, 0, u"/nonexistent-dir/x.bin"), k41::Exception);
  EXPECT_EQ(rec.console1, u"");
}
