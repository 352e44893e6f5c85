// "Emulate Serial Port": frames go into the emulated UART, and what the
// emulated program writes to the UART comes back as if the board had sent it.
// Here the test plays the program through the memory map, answering with the
// simulated board.
#include <memory>

#include "LinkFixture.h"
#include "emulator/K4180_Emulator.h"

namespace {

struct EmulatedRoute : emu::EmulatorHost {
  void SetLedDigit(int, uint8_t) override {}
  bool EmulateSerialPort() override { return true; }
  void UartTransmit(uint8_t byte) override { lnk::ReceiveByte(byte); }
  void StopEmulation() override {}
  void ReportEmulatorError(const std::u16string&) override {}
};

struct EmulatingRecorder : LinkRecorder {
  bool EmulateSerialPort() override { return true; }
};

class EmulatedLinkTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    lnk::SetLinkHost(&emulating);
    lnk::SetConsoleWriter(&emulating);
    // The link feeds the window's machine.
    emu::SetCurrentMachine(&m);
    m.SetEmulatorHost(&route);
  }
  void TearDown() override {
    emu::SetCurrentMachine(nullptr);
    LinkTest::TearDown();
  }
  // The program's part: reads every byte the link put into the UART and
  // transmits the board's answer.
  void RunProgram() {
    std::vector<uint8_t> in;
    while (m.UartBytesWaiting()) in.push_back(uint8_t(m.ReadEmulatedMemory(0x2000)));
    for (uint8_t b : board.Feed(in.data(), in.size())) m.WriteEmulatedMemory(0x2000, b);
  }
  EmulatingRecorder emulating;
  EmulatedRoute route;
  const std::unique_ptr<emu::TK4180Machine> machine = std::make_unique<emu::TK4180Machine>();
  emu::TK4180Machine& m = *machine;
};

}  // namespace

TEST_F(EmulatedLinkTest, FramesGoThroughTheEmulatedUartBothWays) {
  emulating.ready = false;  // the real port is closed: the emulated route needs none
  board.SetMemory(0x1000, {0xA7, 0xA6, 3});
  lnk::SendReadMemory(0, 0, 0, 0);
  std::vector<uint8_t> ring;
  while (m.UartBytesWaiting()) ring.push_back(uint8_t(m.ReadEmulatedMemory(0x2000)));
  EXPECT_EQ(ring, lnk::EncodeFrame({0x01000002, 0, 0}));

  Command(u"t 1000");
  RunProgram();
  EXPECT_EQ(emulating.console1,
            u"\r\x1B" u"001000 000000A7 000000A6 00000003 00000000 00000000 00000000 00000000 "
            u"00000000 ");
  EXPECT_TRUE(emulating.sent.empty());
}
