/*
 * Checks the link's framing in both directions. Outgoing frames are compared byte by byte or
 * decoded from the recorder by the simulated board's codec; incoming ones are built by that codec,
 * sometimes damaged, and fed in one byte at a time. Results are read from the two recorded
 * consoles, the scan counter and the receiver's word state. That state lasts from one Receive call
 * to the next, so a frame may be split over calls, and a case that needs a clean receiver starts
 * with FreshLink.
 */
#include "LinkFixture.h"

using namespace lnk;
using Bytes = std::vector<uint8_t>;

static Bytes Cat(Bytes a, const Bytes& b) {
  for (uint8_t x : b) a.push_back(x);
  return a;
}

// Inside a frame A6 is sent as A6 00 and A7 as A6 01, so a bare A7 can only mark a start. In the
// first case the sum is 0x0200014F and its negative 0xFDFFFEB1, sent low byte first.
TEST(LinkFrame, EncodesStartBytesEscapesLittleEndianWordsAndCheckWord) {
  // Payload 0xA6, 0xA7: both stuffed; check word 0 - (0x02000002 + 0xA6 + 0xA7).
  EXPECT_EQ(EncodeFrame({0x02000002, 0xA6, 0xA7}),
            (Bytes{0xFF, 0xA7, 0x02, 0x00, 0x00, 0x02, 0xA6, 0x00, 0x00, 0x00, 0x00, 0xA6, 0x01,
                   0x00, 0x00, 0x00, 0xB1, 0xFE, 0xFF, 0xFD}));
  // N = 0: the header and its two's complement.
  EXPECT_EQ(EncodeFrame({0x03000000}), (Bytes{0xFF, 0xA7, 0, 0, 0, 0x03, 0, 0, 0, 0xFD}));
  // The check word is stuffed too: 0 - 0x58A7A659 = 0xA75859A7.
  EXPECT_EQ(EncodeFrame({0x58A7A659}),
            (Bytes{0xFF, 0xA7, 0x59, 0xA6, 0x00, 0xA6, 0x01, 0x58, 0xA6, 0x01, 0x59, 0x58, 0xA6,
                   0x01}));
}

TEST_F(LinkTest, LargestFramesAreSentWhole) {
  // An 8192-word download with every byte stuffed.
  std::vector<uint32_t> image(8192, 0xA6A7A6A7);
  SendWriteMemory(0x100, 8192, image.data(), 0, 0);
  // The largest data send, every byte stuffed.
  SendData(Bytes(262136, 0xA7));
  ASSERT_EQ(rec.sent.size(), 2u);
  // Two start bytes, four each for header and address, eight for each data word since all its
  // bytes double, and four for the check word, which here needs no stuffing: 65550 bytes.
  EXPECT_EQ(rec.sent[0].size(), 2u + 4 * 2 + 8 * 8192 + 4);
  auto frames = Sent();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].header, 0x02002001u);
  EXPECT_EQ(frames[0].payload.size(), 8193u);
  EXPECT_EQ(frames[0].payload.back(), 0xA6A7A6A7u);
  // 262136 bytes fill 65534 words; with the byte count in front that is 65535, the most the low 16
  // bits of the header can hold.
  EXPECT_EQ(frames[1].header, 0x20000000u + 65535);
  EXPECT_EQ(frames[1].payload[0], 262136u);
  EXPECT_EQ(frames[1].payload.back(), 0xA7A7A7A7u);
}

TEST_F(LinkTest, DataSendPacksFourBytesToAWord) {
  SendData({1, 2, 3, 4, 5});
  SendData({});
  auto f = Sent();
  ASSERT_EQ(f.size(), 2u);
  // The byte count leads and the last word is padded with zeros: 5 bytes take two data words, so N
  // is 3. An empty send still carries its count of 0.
  EXPECT_EQ(f[0].header, 0x20000003u);
  EXPECT_EQ(f[0].payload, (std::vector<uint32_t>{5, 0x04030201, 0x05}));
  EXPECT_EQ(f[1].header, 0x20000001u);
  EXPECT_EQ(f[1].payload, (std::vector<uint32_t>{0}));
}

TEST_F(LinkTest, ReceiverAcceptsRejectsAndRecovers) {
  const Bytes hi = tools::BoardFrame(0x0C000002, {0x48, 0x69});
  // Seven bytes are the two start bytes, the header and the first byte of the payload, so the next
  // frame begins in the middle of a word.
  Bytes cut(hi.begin(), hi.begin() + 7);
  Bytes bad = tools::BoardFrame(0x0C000002, {0x48, 0x69}, 1);
  struct Case {
    const char* name;
    Bytes stream;
    std::u16string console2;
  } cases[] = {
      {"plain", hi, u"Rx: Hi\r\n"},
      {"lead byte and noise while idle", Cat({0x12, 0xFF, 0xA6}, hi), u"Rx: Hi\r\n"},
      {"unknown escape passes the byte", {0xFF, 0xA7, 0x01, 0, 0, 0x0C, 0xA6, 0x05, 0, 0, 0, 0xFA, 0xFF, 0xFF, 0xF3}, u"Rx: \x05\r\n"},
      {"A6 A7 starts a new frame", Cat({0xFF, 0xA7, 0x01, 0xA6}, Bytes(hi.begin() + 1, hi.end())), u"Rx: Hi\r\n"},
      {"bad check word dropped", bad, u""},
      {"cut short, then whole", Cat(cut, hi), u"Rx: Hi\r\n"},
  };
  for (auto& c : cases) {
    rec.console2.clear();
    // The recorder outlives the fresh link, which is why its console is cleared separately.
    FreshLink();
    Receive(c.stream);
    EXPECT_EQ(rec.console2, c.console2) << c.name;
    EXPECT_EQ(WordState(), TWordState::Idle) << c.name;
  }
}

TEST_F(LinkTest, FrameLargerThanThePayloadAreaIsDropped) {
  std::vector<uint32_t> big(kPayloadArea + 1, 0x48);
  Receive(tools::BoardFrame(0x0C000000 | (kPayloadArea + 1), big));
  EXPECT_EQ(rec.console2, u"");
  // The largest that fits is taken.
  big.pop_back();
  Receive(tools::BoardFrame(0x0C000000 | kPayloadArea, big));
  // One character for each payload word, between the four of "Rx: " and the closing line break.
  EXPECT_EQ(rec.console2.size(), 4 + kPayloadArea + 2);
}

TEST_F(LinkTest, SendingDropsAFramePartlyReceived) {
  Bytes hi = tools::BoardFrame(0x0C000002, {0x48, 0x69});
  // Eight bytes end two bytes into the first payload word. After the send resets the receiver, the
  // rest has no start byte and passes as noise.
  Receive(Bytes(hi.begin(), hi.begin() + 8));
  EXPECT_EQ(WordState(), TWordState::Payload);
  SendCall(0x40, 0, 0);
  EXPECT_EQ(WordState(), TWordState::Idle);
  Receive(Bytes(hi.begin() + 8, hi.end()));
  EXPECT_EQ(rec.console2, u"");
}

TEST_F(LinkTest, DispatchByCommandCode) {
  // The top byte of the header selects the handler. Code 0x20 reports an ACK only when it has no
  // words, an empty text reply prints nothing, not even "Rx: ", and 0x77 has no visible effect.
  struct Case {
    uint32_t header;
    std::vector<uint32_t> payload;
    std::u16string console2;
    int scans;
  } cases[] = {
      {0x20000000, {}, u"rx: Send Data ACK\r\n", 0},
      {0x20000001, {7}, u"", 0},
      {0x30000000, {}, u"rx: Send Scan Definition ACK\r\n", 0},
      {0x40000002, {0, 1}, u"", 1},
      {0x0C000000, {}, u"", 0},
      {0x77000001, {1}, u"", 0},
  };
  for (auto& c : cases) {
    rec.console2.clear();
    rec.scanResults = 0;
    Receive(tools::BoardFrame(c.header, c.payload));
    EXPECT_EQ(rec.console2, c.console2) << std::hex << c.header;
    EXPECT_EQ(rec.scanResults, c.scans) << std::hex << c.header;
  }
}

TEST_F(LinkTest, CommsLogging) {
  rec.words = rec.bytes = true;
  SendCall(0xA7, 0, 0);
  EXPECT_EQ(rec.console1,
            u"tx (words): 04000001 000000A7 FBFFFF58 \r\n"
            u"tx (bytes): FF A7 01 00 00 04 A6 01 00 00 00 58 FF FF FB \r\n");
  rec.console1.clear();
  rec.bytes = false;
  // Ten payload words are too many for the log line, which stops after the header and seven of
  // them; the shorter frame is shown through to its check word.
  Receive(tools::BoardFrame(0x7700000A, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  Receive(tools::BoardFrame(0x77000003, {1, 2, 3}));
  EXPECT_EQ(rec.console1,
            u"rx (words): 7700000A 00000001 00000002 00000003 00000004 00000005 00000006 "
            u"00000007  .. \r\n"
            u"rx (words): 77000003 00000001 00000002 00000003 88FFFFF7 \r\n");
}

TEST_F(LinkTest, ClosedLinkSendsAndLogsNothing) {
  rec.ready = false;
  rec.words = rec.bytes = true;
  Command(u"t 100");
  SendCall(2, 0, 0);
  EXPECT_TRUE(rec.sent.empty());
  EXPECT_EQ(rec.console1, u"");
  // A request that was never sent must not count as outstanding, since no reply would come to
  // clear it.
  EXPECT_FALSE(ReplyOutstanding());
}
