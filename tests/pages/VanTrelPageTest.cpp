/*
 * Drives the link page's consoles, buttons and port settings and checks what goes out on the link.
 * With the serial port emulated, frames land in the UART ring of the emulated machine, where
 * UartFrames() decodes them. Keys typed into the first console come back as console text or as
 * calls on the host. The current machine is a global that SetUp points at the fixture's own and
 * TearDown clears; the link state is new for each test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "PagesApp.h"
#include "tools/lib/BoardMonitor.h"
#include "tests/support/TempDir.h"
#include "link/VanTrelInstrument.h"
#include "link/VanTrelState.h"
#include "link/qt/VanTrelPage.h"
#include "platform/CodePage.h"
#include "emulator/K4180_Emulator.h"

namespace {

struct LinkPageHost : lnk::VanTrelPageHost {
  int sourcePage = 0, scans = 0;
  std::vector<std::string> errors;
  void ShowSourcePage() override { ++sourcePage; }
  void ParseScanResults() override { ++scans; }
  // Collects the errors that the page reports, so a test can expect a certain number of them or
  // none.
  void HandleException(const std::exception& e) override { errors.push_back(e.what()); }
};

class VanTrelPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pagestest::App();
    emu::SetCurrentMachine(&m);  // the link feeds the window's machine
    lnk::CreateConsoleEvaluator();
    page = std::make_unique<lnk::TVanTrelPage>(host);
  }
  void TearDown() override {
    page.reset();
    emu::SetCurrentMachine(nullptr);
  }

  // The frames the link put into the emulated UART.
  std::vector<tools::BoardFrameIn> UartFrames() {
    std::vector<tools::BoardFrameIn> out;
    tools::BoardDecoder d;
    tools::BoardFrameIn f;
    // Reads from the read to the write position, wrapping at the end of the ring, and moves
    // neither. The frames stay in the ring, so a second call gives them again. The decoder is kept
    // across bytes, and Feed() is true on the byte that completes a frame.
    for (uint32_t i = m.Uart.ReadPos; i != m.Uart.WritePos; i = (i + 1) % emu::kUartRingSize)
      if (d.Feed(m.Uart.Ring[i], f)) out.push_back(f);
    return out;
  }
  void Type(const std::u16string& keys) {
    for (char16_t k : keys) page->kyvVanTrel.HostKeyPress(k);
  }

  lnk::TVanTrelState link;  // a fresh link for each test
  lnk::TVanTrelScope current{link};
  LinkPageHost host;
  std::unique_ptr<lnk::TVanTrelPage> page;
  // Members are destroyed in the reverse of this order, which would take the machine before the
  // page. The page.reset() in TearDown makes the page go first.
  const std::unique_ptr<emu::TK4180Machine> machine = std::make_unique<emu::TK4180Machine>();
  emu::TK4180Machine& m = *machine;
};

TEST_F(VanTrelPageTest, ConsolesAreEmbeddedAndTheLinkWritesThem) {
  EXPECT_NE(page->kyvVanTrel.Host(), nullptr);
  EXPECT_NE(page->kyvConsole2.Host(), nullptr);
  EXPECT_EQ(page->kyvVanTrel.cWidth(), 90);
  EXPECT_EQ(page->kyvVanTrel.cHeight(), 40);
  EXPECT_EQ(page->kyvConsole2.cHeight(), 5);
  EXPECT_EQ(page->kyvVanTrel.Font().Name(), u"Dina");
  lnk::ConsoleWriteLine(u"hello");
  lnk::Console2WriteLine(u"board");
  EXPECT_EQ(page->kyvVanTrel.ReadScreenLine(0), u"hello");
  EXPECT_EQ(page->kyvConsole2.ReadScreenLine(0), u"board");
}

TEST_F(VanTrelPageTest, TypedCommandsReachTheLink) {
  Type(u"x\r");
  EXPECT_EQ(page->kyvVanTrel.ReadScreenLine(1), u"Unknown command - not t,m,c,e,b,r or w");
  Type(u"e\r");
  EXPECT_EQ(host.sourcePage, 1);
}

TEST_F(VanTrelPageTest, ModeButtonsWriteTheModeRegisterOnlyWhenTheLinkIsUp) {
  page->ModeButtons[3]->click();  // port closed, no emulation: nothing goes out
  EXPECT_TRUE(UartFrames().empty());
  page->cbEmulateSerialPort->setChecked(true);
  EXPECT_TRUE(page->Serial().DropReceived);
  const char* names[] = {"btnStop", "btnStart_M1", "btnStart_M2", "btnStart_M3", "btnStart_M4",
                         "btnStart_M5", "btnStart_M6", "btnStart_M7", "btnStart_M8"};
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(page->ModeButtons[i]->objectName().toStdString(), names[i]);
    page->ModeButtons[i]->click();
  }
  auto frames = UartFrames();
  // Nine and not ten: the click made before the emulation was switched on left nothing behind to
  // be sent later.
  ASSERT_EQ(frames.size(), 9u);
  for (uint32_t i = 0; i < 9; ++i) {
    // The low part of the header is the number of payload words, here 2: the value 1 and the index
    // of the button. So btnStop sends mode 0 and btnStart_M8 sends mode 8.
    EXPECT_EQ(frames[i].header, 0x10000002u);
    EXPECT_EQ(frames[i].payload, (std::vector<uint32_t>{1, i}));
  }
  EXPECT_EQ(page->ModeButtons[0]->text(), "Stop (Quit)");
}

TEST_F(VanTrelPageTest, DataSendsPackTheFileFourBytesToAWord) {
  k41test::TempDir dir;
  page->cbEmulateSerialPort->setChecked(true);
  page->eData1->setText(QString::fromStdString(dir.Write("five.bin", "\x01\x02\x03\x04\x05")));
  page->eData2->setText(QString::fromStdString(dir.Write("empty.bin", "")));
  page->btnSendData1->click();
  page->btnSendData2->click();
  auto frames = UartFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].header, 0x20000003u);
  // The payload begins with the length in bytes, 5. Bytes 1 to 4 fill a word from the low end up,
  // the fifth has a word to itself with zeros above it, and the three words give the 3 in the
  // header.
  EXPECT_EQ(frames[0].payload, (std::vector<uint32_t>{5, 0x04030201, 0x05}));
  EXPECT_EQ(frames[1].header, 0x20000001u);
  // An empty file still sends its frame, with the length 0 as its one word.
  EXPECT_EQ(frames[1].payload, (std::vector<uint32_t>{0}));
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(VanTrelPageTest, AFileThatCannotBeSentSendsNothingAndIsReported) {
  k41test::TempDir dir;
  page->cbEmulateSerialPort->setChecked(true);
  page->eData1->setText(QString::fromStdString(dir / "missing.bin"));
  // One byte more than a data send may carry. Like the missing file it must be refused as a whole,
  // so not even the start of a frame may reach the ring.
  page->eData2->setText(QString::fromStdString(
      dir.Write("big.bin", std::string(static_cast<size_t>(lnk::kMaxDataSendBytes) + 1, 'x'))));
  page->btnSendData1->click();
  page->btnSendData2->click();
  EXPECT_EQ(host.errors.size(), 2u);
  EXPECT_TRUE(UartFrames().empty());
  // The largest file that fits goes out whole (more than the emulated UART
  // takes, so through a port).
  struct Port : lnk::LinkTransport {
    std::vector<uint8_t> bytes;
    bool Ready() override { return true; }
    void Send(const uint8_t* b, size_t n) override { bytes.insert(bytes.end(), b, b + n); }
  } port;
  lnk::SetLinkTransport(&port);
  // With emulation off the frame goes to the port set above and not to the UART ring.
  page->cbEmulateSerialPort->setChecked(false);
  page->eData2->setText(QString::fromStdString(
      dir.Write("max.bin", std::string(static_cast<size_t>(lnk::kMaxDataSendBytes), 'x'))));
  page->btnSendData2->click();
  tools::BoardDecoder d;
  tools::BoardFrameIn f;
  size_t frames = 0;
  // Feed() counts as 1 for the byte that ends a frame, so the sum is the number of frames.
  for (uint8_t b : port.bytes) frames += d.Feed(b, f);
  ASSERT_EQ(frames, 1u);
  // One length word and 65534 data words. 65535 is the most that the low 16 bits hold; one word
  // more would carry into the upper half of the header.
  EXPECT_EQ(f.header, 0x20000000u + 65535u);
  EXPECT_EQ(f.payload.size(), 65535u);
  // Still the two errors from above, so the largest file added none.
  EXPECT_EQ(host.errors.size(), 2u);
}

TEST_F(VanTrelPageTest, BaudButtonsSetTheUserBaudRate) {
  EXPECT_TRUE(page->BaudButtons[0]->isChecked());
  EXPECT_EQ(page->VaVanTrelComm().UserBaudrate(), 3000000);
  const int tags[] = {3000000, 1500000, 1000000, 921600, 230400, 115200};
  // Button 0 starts out checked. Going down from 5, each click picks a button that is not the
  // current one, and button 0 comes last.
  for (int i = 5; i >= 0; --i) {
    page->BaudButtons[static_cast<size_t>(i)]->click();
    EXPECT_EQ(page->VaVanTrelComm().UserBaudrate(), tags[i]);
  }
}

TEST_F(VanTrelPageTest, PortZeroClosesAndAFailedOpenLeavesTheLinkDown) {
  // The port number takes the place of %d, so port 5 opens /nonexistent/tty5.
  page->SetSerialDevice(u"/nonexistent/tty%d");
  page->TryToOpenSerialPort(5);
  EXPECT_FALSE(page->Serial().PortOpen());
  // The second console says which device failed and why.
  const std::u16string said = page->kyvConsole2.ReadScreenLine(0);
  EXPECT_EQ(said.rfind(u"Cannot open /nonexistent/tty5: ", 0), 0u) << k41::ToUtf8(said);
  // A reason must follow the device name. Its wording comes from the system and is left open.
  EXPECT_GT(said.size(), std::u16string(u"Cannot open /nonexistent/tty5: ").size());
  // Port 0 stands for no port: the link is closed and this is no error.
  page->TryToOpenSerialPort(0);
  EXPECT_FALSE(page->VaVanTrelComm().Active());
  EXPECT_TRUE(host.errors.empty());
}

}  // namespace

TEST_F(VanTrelPageTest, TheConsolesTakeTheSizeOfTheirGridBesideTheGroups) {
  // The host is known here through the control's interface only. The cast gives null if it is not
  // also a widget, so both results are tested before use.
  auto* big = dynamic_cast<QWidget*>(page->kyvVanTrel.Host());
  auto* small = dynamic_cast<QWidget*>(page->kyvConsole2.Host());
  ASSERT_NE(big, nullptr);
  ASSERT_NE(small, nullptr);
  auto* modes = page->ModeButtons[0]->parentWidget();
  // The same checks at three window widths: a console keeps the size of its character grid and
  // must not be stretched or squeezed by the layout.
  for (int width : {800, 1180, 1600}) {
    page->resize(width, 900);
    page->show();
    QCoreApplication::processEvents();
    EXPECT_GT(page->kyvVanTrel.Width(), 90 * 4);
    EXPECT_EQ(big->size(), QSize(page->kyvVanTrel.Width(), page->kyvVanTrel.Height())) << width;
    EXPECT_EQ(small->size(), QSize(page->kyvConsole2.Width(), page->kyvConsole2.Height())) << width;
    EXPECT_EQ(page->kyvConsole2.Width(), page->kyvVanTrel.Width());
    // 40 rows against 5 is a factor of 8, which holds exactly only if the height is made of rows
    // alone, without a border added.
    EXPECT_EQ(page->kyvConsole2.Height() * 8, page->kyvVanTrel.Height());
    // The second console under the first, the groups to their right.
    EXPECT_EQ(small->x(), big->x());
    EXPECT_GE(small->y(), big->y() + big->height());
    EXPECT_GE(modes->x(), big->x() + big->width());
    EXPECT_TRUE(big->isVisible());
  }
}
