// The link over the serial port, against the simulated board on a
// pseudo-terminal.
#include "link/qt/VanTrelSerial.h"
#include "tools/lib/BoardMonitor.h"
#include "tools/lib/Pty.h"
#include "tests/support/QtWait.h"
#include "../link/LinkFixture.h"

#include <QProcess>

#include <cstdlib>

#include <unistd.h>

namespace {

using tools::TestApp;
using tools::WaitUntil;

int PortNumber(const std::string& pts) { return std::stoi(pts.substr(pts.rfind('/') + 1)); }

class SerialLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(pty.Open());
    if (PortNumber(pty.slaveName) == 0) {  // port 0 means "closed": take the next
      spare.Open();
      std::swap(pty.master, spare.master);
      std::swap(pty.slave, spare.slave);
      std::swap(pty.slaveName, spare.slaveName);
      ASSERT_NE(PortNumber(pty.slaveName), 0);
    }
    comm.SetDeviceName(pty.slaveName.substr(0, pty.slaveName.rfind('/') + 1) + "%d");
    lnk::SetConsoleWriter(&rec);
    lnk::SetLinkHost(&rec);
    lnk::SetLinkTransport(&serial);
  }
  void TearDown() override {
    board.Stop();
    lnk::SetConsoleWriter(nullptr);
    lnk::SetLinkHost(nullptr);
    lnk::SetLinkTransport(nullptr);
  }
  lnk::TVanTrelState link;  // a fresh link for each test
  lnk::TVanTrelScope current{link};
  tools::PtyPair pty, spare;
  k41::TVaComm comm;
  lnk::VanTrelSerial serial{comm};
  LinkRecorder rec;
  tools::BoardMonitor board;
};

}  // namespace

TEST_F(SerialLinkTest, OpeningByPortNumber) {
  const int n = PortNumber(pty.slaveName);
  serial.TryToOpenSerialPort(n);
  EXPECT_TRUE(serial.PortOpen());
  EXPECT_TRUE(serial.Ready());

  // The port already open stays open: what it has received is still there.
  comm.OnRxChar = nullptr;  // keep the bytes waiting
  ASSERT_EQ(::write(pty.master, "abc", 3), 3);
  ASSERT_TRUE(WaitUntil([&] { return comm.InQueue() == 3; }));
  serial.TryToOpenSerialPort(n);
  EXPECT_TRUE(serial.PortOpen());
  EXPECT_EQ(comm.InQueue(), 3);

  // A failed open leaves the link without a port, though the old one is open.
  serial.TryToOpenSerialPort(999999);
  EXPECT_FALSE(serial.PortOpen());
  EXPECT_TRUE(comm.Active());
  EXPECT_EQ(comm.PortNum(), n);
  EXPECT_FALSE(serial.Ready());

  serial.TryToOpenSerialPort(n);
  EXPECT_TRUE(serial.PortOpen());
  serial.TryToOpenSerialPort(0);
  EXPECT_FALSE(serial.PortOpen());
  EXPECT_FALSE(comm.Active());
}

TEST_F(SerialLinkTest, FramesLargerThanTheWriteQueueGoOutWhole) {
  board.Start(pty.master);
  serial.TryToOpenSerialPort(PortNumber(pty.slaveName));
  ASSERT_TRUE(serial.Ready());
  // Every byte stuffed: about four times the write queue.
  lnk::SendData(std::vector<uint8_t>(262136, 0xA6));
  ASSERT_TRUE(WaitUntil([&] { return !rec.console2.empty(); }));
  EXPECT_EQ(rec.console2, u"rx: Send Data ACK\r\n");
  auto sends = board.DataSends();
  ASSERT_EQ(sends.size(), 1u);
  ASSERT_EQ(sends[0].size(), 65535u);
  EXPECT_EQ(sends[0][0], 262136u);
  EXPECT_EQ(sends[0][65534], 0xA6A6A6A6u);

  // A mode request: the board answers with its results.
  lnk::SendWriteRegister(1, 3, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return rec.scanResults == 1; }));
  EXPECT_EQ(lnk::ReceivedHeader(), 0x40000004u);
  EXPECT_EQ(lnk::PayloadArea()[1], 3u);
}

TEST_F(SerialLinkTest, EmulatingDropsWhatThePortReceives) {
  board.Start(pty.master);
  serial.TryToOpenSerialPort(PortNumber(pty.slaveName));
  serial.DropReceived = true;
  const std::u16string text = u"dropped";
  board.PushText(text);
  const uint64_t size =
      tools::BoardFrame(0x0C000007, std::vector<uint32_t>(text.begin(), text.end())).size();
  ASSERT_TRUE(WaitUntil([&] { return serial.BytesRead() == size; }));
  EXPECT_EQ(rec.console2, u"");
  serial.DropReceived = false;
  board.PushText(u"shown");
  ASSERT_TRUE(WaitUntil([&] { return !rec.console2.empty(); }));
  EXPECT_EQ(rec.console2, u"Rx: shown\r\n");
}

// A peer that stops reading never holds up the caller: the frame waits in
// the queue, and once nothing has gone out for the stall time it is dropped
// with the message; a frame the queue cannot take is refused at once.
TEST_F(SerialLinkTest, ADeafPeerNeverBlocksASend) {
  serial.TryToOpenSerialPort(PortNumber(pty.slaveName));  // nobody reads the other end
  ASSERT_TRUE(serial.Ready());
  std::vector<std::string> errors;
  comm.OnHandlerError = [&](const std::exception& e) { errors.push_back(e.what()); };
  serial.SetStallMs(200);
  lnk::SendData(std::vector<uint8_t>(262136, 0xA6));
  EXPECT_GT(serial.Pending(), 0u);  // returned with the frame still waiting
  EXPECT_THROW(serial.Send(std::vector<uint8_t>(lnk::VanTrelSerial::kMaxPending).data(),
                           lnk::VanTrelSerial::kMaxPending),
               k41::EVaCommError);
  ASSERT_TRUE(WaitUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(errors, std::vector<std::string>{"Output buffer is full. Please check comm status."});
  EXPECT_EQ(serial.Pending(), 0u);
}

// The device named by K41_SERIAL_DEVICE is opened whatever the port number,
// here the pseudo-terminal of k41board as a user would try it.
TEST(SerialDevice, TheVariableNamesTheDeviceOfEveryPort) {
  TestApp();
  QProcess k41board;
  k41board.start(QString(K41_BIN_DIR) + "/k41board", QStringList());
  ASSERT_TRUE(k41board.waitForStarted());
  ASSERT_TRUE(WaitUntil([&] { return k41board.canReadLine(); }));
  const std::string device = k41board.readLine().trimmed().toStdString();

  lnk::TVanTrelState link;
  lnk::TVanTrelScope current{link};
  LinkRecorder rec;
  k41::TVaComm comm;
  comm.SetUserBaudrate(230400);
  setenv(lnk::kSerialDeviceVariable, device.c_str(), 1);
  lnk::VanTrelSerial serial{comm};
  serial.SetDeviceTemplate("/dev/ttyS%d");  // the variable wins over the template
  unsetenv(lnk::kSerialDeviceVariable);
  lnk::SetConsoleWriter(&rec);
  lnk::SetLinkHost(&rec);
  lnk::SetLinkTransport(&serial);
  lnk::CreateConsoleEvaluator();

  serial.TryToOpenSerialPort(7);
  ASSERT_TRUE(serial.PortOpen()) << serial.OpenError();
  EXPECT_EQ(comm.DevicePath(), device);
  lnk::VanTrelCommand(u"t 100");
  ASSERT_TRUE(WaitUntil([&] { return !rec.console1.empty(); }));
  std::u16string zeros;
  for (int i = 0; i < 8; ++i) zeros += u"00000000 ";
  EXPECT_EQ(rec.console1, u"\r\x1B" u"000100 " + zeros);
  serial.TryToOpenSerialPort(0);
  k41board.closeWriteChannel();
  EXPECT_TRUE(k41board.waitForFinished());
}

// Without the variable the template gives the device, and a failed open says
// which one and why.
TEST(SerialDevice, TheTemplateMapsThePortNumber) {
  TestApp();
  k41::TVaComm comm;
  lnk::VanTrelSerial serial{comm};
  serial.SetDeviceTemplate("/nonexistent/ttyUSB%d");
  serial.TryToOpenSerialPort(3);
  EXPECT_FALSE(serial.PortOpen());
  EXPECT_EQ(serial.OpenError().rfind("Cannot open /nonexistent/ttyUSB3: ", 0), 0u) << serial.OpenError();
  serial.TryToOpenSerialPort(0);
  EXPECT_EQ(serial.OpenError(), "");
}
