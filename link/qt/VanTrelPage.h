// The "VanTrel" page: the link console and the second console, the serial
// port with its baud rates, the instrument's mode buttons, the two scan-data
// sends and the logging switches. The page is the link's console writer and
// host; the main window embeds it as a tab and serves it through
// VanTrelPageHost. The consoles need the Qt platform of the control layer
// (k41::TQtPlatform) installed first.
#pragma once

#include <QWidget>

#include <array>
#include <exception>
#include <functional>
#include <memory>

#include "controls/KyvConsole.h"
#include "link/VanTrel.h"
#include "link/qt/VanTrelSerial.h"
#include "platform/qt/VaComm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace lnk {

class VanTrelPageHost {
 public:
  virtual ~VanTrelPageHost() = default;
  // The console's "e" command.
  virtual void ShowSourcePage() = 0;
  // A scan-results frame has arrived (the receiver holds its payload).
  virtual void ParseScanResults() = 0;
  virtual void HandleException(const std::exception& e) = 0;
};

struct TModeButton {
  const char* Name;
  const char* Caption;
  uint32_t Value;
  const char* Labels;  // the label texts beside the button, "\n" between them
};
extern const std::array<TModeButton, 9> kModeButtons;

struct TBaudButton {
  const char* Name;
  const char* Caption;
  int Tag;
};
extern const std::array<TBaudButton, 6> kBaudButtons;

class TVanTrelPage : public QWidget, public ConsoleWriter, public LinkHost {
  Q_OBJECT

 public:
  explicit TVanTrelPage(VanTrelPageHost& host, QWidget* parent = nullptr);
  ~TVanTrelPage() override;

  k41::TVaComm& VaVanTrelComm() { return *FComm; }
  VanTrelSerial& Serial() { return *FSerial; }
  // The device template of the settings ("%d" the port number).
  void SetSerialDevice(const std::u16string& deviceTemplate);
  // Opens the link on port n (0 closes it); a failure is written to the
  // second console, naming the device and the reason.
  void TryToOpenSerialPort(int n);

  void ModeButtonClick(size_t index);  // btnStopClick, btnStart_M1Click ..
  void btnSendData1Click();
  void btnSendData2Click();
  void rbSetBaud3Click(int tag);

  ctl::TKyvConsole kyvVanTrel, kyvConsole2;
  std::array<QPushButton*, 9> ModeButtons;  // btnStop, btnStart_M1 .. btnStart_M8
  QPushButton *btnSendData1, *btnSendData2;
  QLineEdit *eData1, *eData2;
  std::array<QRadioButton*, 6> BaudButtons;  // rbSetBaud3 .. rbSetBaud4
  QCheckBox *cbEmulateSerialPort, *cbNewIonCounter, *cbShowCommsWords, *cbShowCommsBytes, *cbShowScanData;
  QTimer* SerialTOTimer;

  // ConsoleWriter
  void WriteLinkConsole(std::u16string_view text) override { kyvVanTrel.Write(text); }
  void WriteConsole2(std::u16string_view text) override { kyvConsole2.Write(text); }
  void LinkConsoleLocalKey(char16_t key) override { kyvVanTrel.LocalKeyPress(key); }
  // LinkHost
  bool EmulateSerialPort() override;
  bool ShowCommsWords() override;
  bool ShowCommsBytes() override;
  void ShowSourcePage() override { FHost.ShowSourcePage(); }
  void ParseScanResults() override { FHost.ParseScanResults(); }

 private:
  void Guard(const std::function<void()>& f);
  void SendDataOf(QLineEdit* edit);
  void FocusConsole() { kyvVanTrel.SetFocus(); }

  VanTrelPageHost& FHost;
  std::unique_ptr<k41::TVaComm> FComm;
  std::unique_ptr<VanTrelSerial> FSerial;
};

}  // namespace lnk
