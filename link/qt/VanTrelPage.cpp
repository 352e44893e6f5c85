/*
 * Builds the page's controls and joins them to the link. Clicks and console input run inside Guard
 * and end in link functions such as SendModeChange, SendDataFile and VanTrelCommand, or in the
 * port's baud rate. In the other direction the link writes its text through the page, asks it for
 * the state of the check boxes and uses FSerial as its transport. Those three registrations are
 * made at the end of the constructor and withdrawn first in the destructor, so the link holds
 * pointers to the page only while its widgets exist.
 */
#include "link/qt/VanTrelPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "link/VanTrelInstrument.h"
#include "platform/CodePage.h"
#include "platform/qt/QtControlHost.h"
#include "platform/qt/SlotGuard.h"

namespace lnk {

// The position in this table is also the grid row and the index into ModeButtons, and it is what a
// click passes to ModeButtonClick. Value is what goes to the instrument, so the two may differ if
// rows are reordered. The header fixes the length at nine for this table and for ModeButtons
// alike.
const std::array<TModeButton, 9> kModeButtons = {{
    {"btnStop", "Stop (Quit)", 0, "No magnet scanning\nRegister control of DACs, etc."},
    {"btnStart_M1", "Mode1 - Calibrate", 1, "Magnet scanning. 20,000 counts\nRegister control of DACs, etc."},
    {"btnStart_M2", "Mode 2 - Linked Scan", 2,
     "Linked Scan Mode\nTable control of DACs, etc.\nNew table driven IC+Magnet"},
    {"btnStart_M3", "Mode 3 - Linked Idle", 3, "Linked Scan finished or failed\nMagnet scanning in overload"},
    {"btnStart_M4", "Mode 4 - E Scan", 4, "E Scan Mode\nTable control of DACs, etc."},
    {"btnStart_M5", "Mode 5 - E Scan Idle", 5, "E Scan finished or failed"},
    {"btnStart_M6", "Mode 6 - Servo", 6, "No magnet scanning\nRegister control of DACs, etc."},
    {"btnStart_M7", "Mode 7 - E Scan2", 7, "E Scan2 Mode (1mS samples)\nTable control of DACs, etc."},
    {"btnStart_M8", "Mode 8 - E Scan2 Idle", 8, "E Scan2 finished or failed"},
}};

// Tag is the rate itself and is handed unchanged to SetUserBaudrate. The first row is the one
// checked at start-up, so it has to stay the rate that the constructor gives the port.
const std::array<TBaudButton, 6> kBaudButtons = {{
    {"rbSetBaud3", "3,000,000", 3000000},
    {"rbSetBaud15", "1,500,000", 1500000},
    {"rbSetBaud1", "1,000,000", 1000000},
    {"rbSetBaud0", "921,600", 921600},
    {"rbSetBaud5", "230,400", 230400},
    {"rbSetBaud4", "115,200", 115200},
}};

namespace {

// Font and grid together decide the console's size, so this must run before the constructor reads
// Width and Height to fix the size of the host widget.
void SetupConsole(ctl::TKyvConsole& console, int columns, int rows) {
  k41::TFont font;
  font.SetName(u"Dina");
  font.SetHeight(-13);
  font.SetColor(k41::clBlack);
  console.SetFont(font);
  console.SetcWidth(columns);
  console.SetcHeight(rows);
}

}  // namespace

// FComm is declared before FSerial because the route keeps a reference to the port. Destruction
// runs in reverse, so the route can still detach its event handlers from a live port.
TVanTrelPage::TVanTrelPage(VanTrelPageHost& host, QWidget* parent)
    : QWidget(parent), FHost(host), FComm(std::make_unique<k41::TVaComm>()),
      FSerial(std::make_unique<VanTrelSerial>(*FComm)) {
  FComm->SetUserBaudrate(3000000);
  FComm->SetPortNum(1);
  // Errors raised inside port events have no caller to catch them. The stall timer of
  // VanTrelSerial reports through this handler too.
  FComm->OnHandlerError = [this](const std::exception& e) { FHost.HandleException(e); };

  SetupConsole(kyvVanTrel, 90, 40);
  SetupConsole(kyvConsole2, 90, 5);
  kyvVanTrel.OnKey = [this](char16_t key) { Guard([=] { VanTrelConsoleKey(key); }); };
  kyvVanTrel.OnCommand = [this](const std::u16string& cmd) { Guard([&] { VanTrelCommand(cmd); }); };

  // A console is as large as its grid in its font: a layout left to itself
  // would give a widget without a size hint no room at all.
  auto* consoles = new QVBoxLayout;
  for (ctl::TKyvConsole* c : {&kyvVanTrel, &kyvConsole2}) {
    auto* host = new k41::TQtControlHost(*c, this);
    host->setFixedSize(c->Width(), c->Height());
    consoles->addWidget(host);
  }
  consoles->addStretch(1);

  auto* modes = new QGroupBox(QStringLiteral("Mode  change requests"), this);
  auto* modeGrid = new QGridLayout(modes);
  for (size_t i = 0; i < kModeButtons.size(); ++i) {
    const TModeButton& m = kModeButtons[i];
    auto* b = new QPushButton(QString::fromLatin1(m.Caption), modes);
    b->setObjectName(QString::fromLatin1(m.Name));
    ModeButtons[i] = b;
    modeGrid->addWidget(b, static_cast<int>(i), 0);
    modeGrid->addWidget(new QLabel(QString::fromLatin1(m.Labels), modes), static_cast<int>(i), 1);
    // The index is captured by value, because the loop variable is gone by the time a click
    // arrives.
    connect(b, &QPushButton::clicked, this, [this, i] { Guard([=, this] { ModeButtonClick(i); }); });
  }

  auto* scan = new QGroupBox(QStringLiteral("Scan data"), this);
  auto* scanGrid = new QGridLayout(scan);
  btnSendData1 = new QPushButton(QStringLiteral("Send"), scan);
  btnSendData2 = new QPushButton(QStringLiteral("Send"), scan);
  eData1 = new QLineEdit(scan);
  eData2 = new QLineEdit(scan);
  scanGrid->addWidget(btnSendData1, 0, 0);
  scanGrid->addWidget(eData1, 0, 1);
  scanGrid->addWidget(btnSendData2, 1, 0);
  scanGrid->addWidget(eData2, 1, 1);
  connect(btnSendData1, &QPushButton::clicked, this, [this] { Guard([this] { btnSendData1Click(); }); });
  connect(btnSendData2, &QPushButton::clicked, this, [this] { Guard([this] { btnSendData2Click(); }); });

  auto* baud = new QGroupBox(QStringLiteral("Baud-Rate"), this);
  auto* baudBox = new QVBoxLayout(baud);
  for (size_t i = 0; i < kBaudButtons.size(); ++i) {
    const TBaudButton& r = kBaudButtons[i];
    auto* b = new QRadioButton(QString::fromLatin1(r.Caption), baud);
    b->setObjectName(QString::fromLatin1(r.Name));
    b->setProperty("Tag", r.Tag);
    BaudButtons[i] = b;
    baudBox->addWidget(b);
    const int tag = r.Tag;
    connect(b, &QRadioButton::clicked, this, [this, tag] { Guard([=, this] { rbSetBaud3Click(tag); }); });
  }
  // setChecked does not emit clicked, so this only marks the button; the matching rate was set on
  // the port at the top of the constructor.
  BaudButtons[0]->setChecked(true);
  // The box acts in two places: its toggled signal sets DropReceived, also when code changes the
  // box, and the link reads it through EmulateSerialPort.
  cbEmulateSerialPort = new QCheckBox(QStringLiteral("Emulate Serial Port"), baud);
  baudBox->addWidget(cbEmulateSerialPort);
  // Bytes from the real port are read and dropped while the UART is emulated.
  connect(cbEmulateSerialPort, &QCheckBox::toggled, this, [this](bool on) { FSerial->DropReceived = on; });

  cbNewIonCounter = new QCheckBox(QStringLiteral("New Ion Counter + Mag Control"), this);
  cbShowCommsWords = new QCheckBox(QStringLiteral("Show Comms Words"), this);
  cbShowCommsBytes = new QCheckBox(QStringLiteral("Show Comms Bytes"), this);
  cbShowScanData = new QCheckBox(QStringLiteral("Show Scan Data"), this);
  // A click on one of these boxes takes the keyboard focus, so it is handed back to the link
  // console and typing can go on.
  for (QCheckBox* c : {cbShowCommsWords, cbShowCommsBytes, cbShowScanData})
    connect(c, &QCheckBox::clicked, this, [this] { Guard([this] { FocusConsole(); }); });

  auto* side = new QVBoxLayout;
  side->addWidget(modes);
  side->addWidget(scan);
  side->addWidget(baud);
  for (QCheckBox* c : {cbNewIonCounter, cbShowCommsWords, cbShowCommsBytes, cbShowScanData}) side->addWidget(c);
  side->addStretch(1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(consoles);
  top->addLayout(side);

  // The link has no reply time-out; the timer's tick does nothing.
  SerialTOTimer = new QTimer(this);
  connect(SerialTOTimer, &QTimer::timeout, this, [this] { Guard([] { SerialTimeout(); }); });

  // Done last, since the link may call the page from here on and its answers read check boxes
  // created above.
  SetConsoleWriter(this);
  SetLinkTransport(FSerial.get());
  SetLinkHost(this);
}

// The link is detached before the port is closed and before any member is destroyed, so it cannot
// reach a half-destroyed page.
TVanTrelPage::~TVanTrelPage() {
  SetConsoleWriter(nullptr);
  SetLinkTransport(nullptr);
  SetLinkHost(nullptr);
  if (FComm->Active()) FComm->Close();
}

// Qt does not support exceptions that leave a slot, so the handlers wrap their work in this and
// the page's host gets the error.
void TVanTrelPage::Guard(const std::function<void()>& f) {
  k41::GuardSlot([this](const std::exception& e) { FHost.HandleException(e); }, f);
}

void TVanTrelPage::SetSerialDevice(const std::u16string& deviceTemplate) {
  FSerial->SetDeviceTemplate(k41::ToUtf8(deviceTemplate));
}

// The route catches a failed open and clears its error text at the start of the next attempt, so
// an empty text here means that there is nothing to report.
void TVanTrelPage::TryToOpenSerialPort(int n) {
  FSerial->TryToOpenSerialPort(n);
  if (!FSerial->OpenError().empty()) WriteConsole2(k41::FromUtf8(FSerial->OpenError()) + u"\r\n");
}

// An index of 9 or more makes at() throw before anything is sent. Index 3, for example, sends the
// value 3 of btnStart_M3.
void TVanTrelPage::ModeButtonClick(size_t index) {
  SendModeChange(kModeButtons.at(index).Value);
  FocusConsole();
}

void TVanTrelPage::SendDataOf(QLineEdit* edit) {
  SendDataFile(edit->text().toStdU16String());
  FocusConsole();
}

void TVanTrelPage::btnSendData1Click() { SendDataOf(eData1); }
void TVanTrelPage::btnSendData2Click() { SendDataOf(eData2); }

// Serves all six baud buttons, despite its name; the tag tells them apart, so 921600 arrives from
// rbSetBaud0.
void TVanTrelPage::rbSetBaud3Click(int tag) { FComm->SetUserBaudrate(tag); }

bool TVanTrelPage::EmulateSerialPort() { return cbEmulateSerialPort->isChecked(); }
bool TVanTrelPage::ShowCommsWords() { return cbShowCommsWords->isChecked(); }
bool TVanTrelPage::ShowCommsBytes() { return cbShowCommsBytes->isChecked(); }

}  // namespace lnk
