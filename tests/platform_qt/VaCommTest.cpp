/*
 * Drives a serial port object against a pseudo-terminal: the port opens the slave end by name
 * while the test plays the peer on the master end with plain reads and writes. Whatever arrives
 * through callbacks is awaited with WaitUntil, which runs Qt's event loop until the result shows.
 * The cases cover line settings, traffic both ways, the error class, a full write queue and a
 * handler that throws.
 */
#include "platform/qt/VaComm.h"
#include "tools/lib/Pty.h"
#include "tests/support/QtWait.h"

#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

using k41::EVaCommError;
using k41::TVaComm;

namespace {

using tools::TestApp;
using tools::WaitUntil;

// Members are destroyed in reverse order, so comm goes first, while the terminal it has open still
// exists.
class VaCommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(pty.Open());
    // Open by number through the template, as the link opens "COM%d".
    size_t slash = pty.slaveName.rfind('/');
    comm.SetDeviceName(pty.slaveName.substr(0, slash + 1) + "%d");
    // A slave named /dev/pts/5 gives the template /dev/pts/%d and port number 5.
    comm.SetPortNum(std::stoi(pty.slaveName.substr(slash + 1)));
  }
  tools::PtyPair pty;
  TVaComm comm;
};

}  // namespace

TEST_F(VaCommTest, OpensByNumberWithTheLinkSettingsAndCarriesBytesBothWays) {
  EXPECT_EQ(comm.DevicePath(), pty.slaveName);
  comm.SetUserBaudrate(230400);
  comm.Open();
  ASSERT_TRUE(comm.Active());
  termios t{};
  // The settings belong to the terminal, not to a descriptor, so the test's own slave descriptor
  // shows what comm has set.
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B230400));

  std::string got;
  int announced = 0;
  comm.OnRxChar = [&](int count) {
    announced += count;
    char buf[64];
    got.append(buf, comm.ReadBuf(buf, sizeof buf));
  };
  const char out[] = "\xFF\xA7\x00\x11";
  ASSERT_EQ(::write(pty.master, out, 4), 4);
  ASSERT_TRUE(WaitUntil([&] { return got.size() >= 4; }));
  // The data holds a zero byte, so the expected string needs its explicit length; built from the
  // pointer alone it would end after two bytes.
  EXPECT_EQ(got, std::string(out, 4));
  EXPECT_GE(announced, 4);

  comm.WriteBuf("\xA6\x01", 2);
  std::string back;
  ASSERT_TRUE(WaitUntil([&] {
    char buf[16];
    // WaitUntil tests the condition before it runs the loop, so events are also processed here to
    // let queued output go out before the read.
    TestApp().processEvents();
    ssize_t n = ::read(pty.master, buf, sizeof buf);
    if (n > 0) back.append(buf, static_cast<size_t>(n));
    return back.size() >= 2;
  }));
  EXPECT_EQ(back, "\xA6\x01");

  comm.SetUserBaudrate(3000000);  // a rate of the user's, on the open port
  comm.Close();
  EXPECT_FALSE(comm.Active());
}

TEST_F(VaCommTest, ErrorsAreItsOwnClass) {
  comm.SetDeviceName("/nonexistent/tty%d");
  EXPECT_THROW(comm.Open(), EVaCommError);
  EXPECT_FALSE(comm.Active());
  EXPECT_THROW(comm.WriteBuf("x", 1), EVaCommError);
}

TEST_F(VaCommTest, FullWriteQueueRaises) {
  comm.Open();
  std::string big(TVaComm::Buffers + 1, 'x');
  try {
    comm.WriteBuf(big.data(), static_cast<int>(big.size()));
    FAIL() << "no error";
  } catch (const EVaCommError& e) {
    EXPECT_STREQ(e.what(), "Output buffer is full. Please check comm status.");
  }
  // The queue takes a whole buffer while nobody reads; then it is full.
  comm.WriteBuf(big.data(), TVaComm::Buffers - 16);
  // With Buffers - 16 bytes just queued, 8192 more could fit only if 8176 of them had already
  // left.
  EXPECT_THROW(comm.WriteBuf(big.data(), 8192), EVaCommError);
}

TEST_F(VaCommTest, HandlerErrorsStayOnThisSideOfTheEventLoop) {
  comm.Open();
  std::string caught;
  comm.OnRxChar = [&](int) {
    char buf[16];
    comm.ReadBuf(buf, sizeof buf);
    // Qt's event loop does not support exceptions passing through it, so the error has to come
    // back through OnHandlerError instead.
    throw std::runtime_error("handler failed");
  };
  comm.OnHandlerError = [&](const std::exception& e) { caught = e.what(); };
  ASSERT_EQ(::write(pty.master, "z", 1), 1);
  ASSERT_TRUE(WaitUntil([&] { return !caught.empty(); }));
  EXPECT_EQ(caught, "handler failed");
}
