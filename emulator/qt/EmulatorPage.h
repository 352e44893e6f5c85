// The "Emulator" page: runs, steps, stops and restarts the emulated K4180
// system, shows and edits 16 chosen registers, the pc, status and its flags,
// the last eight executed source lines, the display and the LED digits, and
// sets the clock rate. The main window embeds it as a tab and serves it
// through EmulatorPageHost. The digits need the Qt platform of the control
// layer (k41::TQtPlatform) installed first.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "controls/KyvDigit.h"
#include "emulator/K4180_Emulator.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace asmb {
class TIntEval;
}

namespace emu {

class EmulatorPageHost {
 public:
  virtual ~EmulatorPageHost() = default;
  // The main window shows this page now.
  virtual bool EmulatorPageShown() = 0;
  // The one evaluator of the symbols of the last assembly (null: fields are
  // not read).
  virtual asmb::TIntEval* Evaluator() = 0;
  // The lines of a source slot as the assembler read them, or null.
  virtual const std::vector<std::u16string>* SourceLines(int32_t slot) = 0;
  // The run line in the source editors (editor mode).
  virtual void SetRunLine(int32_t slot, int32_t line) = 0;
  virtual void ClearRunLine() = 0;
  // The link's "Emulate Serial Port" box, and a byte the program sent.
  virtual bool EmulateSerialPort() = 0;
  virtual void UartTransmit(uint8_t byte) = 0;
  virtual void ReportEmulatorError(const std::u16string& text) = 0;
  // An exception escaped a handler of the page.
  virtual void HandleException(const std::exception& e) = 0;
};

// The most clocks one 16 ms tick runs: the window is blocked while it runs,
// and at this bound a tick of the slowest kind of program (one that stores
// into its image) takes about 0.1 s here.
constexpr int32_t kMaxTickClocks = 50000000;

class TEmulatorPage : public QWidget, public EmulatorHost {
  Q_OBJECT

 public:
  static constexpr int kRegisterRows = 16;

  // The page runs machine, which outlives it.
  TEmulatorPage(EmulatorPageHost& host, TK4180Machine& machine, QWidget* parent = nullptr);
  ~TEmulatorPage() override;

  bool Running() const { return FRunning; }
  bool StartedAway() const { return FStartedAway; }

  // Handlers of the page (the main window's key and timer routes call them).
  void btnRestartClick();
  void btnRunClick();
  void btnStepClick();
  void StopEmulation() override;  // also a breakpoint and the Assemble command
  void EmulationTimerTimer();
  void EmulateStartTimerTimer();
  void StepF7();
  void RunF8();
  void StopF9();
  // F7, F8, F9 (virtual-key codes 118-120); true when the key was taken.
  bool FormKeyDown(uint16_t key);
  // "Assemble Then Emulate": a run starts 300 ms from now.
  void StartEmulationSoon();
  // The idle handler's part: "Stop" while running, else "Run".
  void UpdateRunCaption();

  void UpdateRegisterNames();
  // A row's register by name, as the settings keep it. A name the list lacks
  // (a symbol of an assembly not yet run in this session) is kept and shown
  // until an assembly brings it into the list, so the row is not lost.
  void SetRegisterRowName(int row, const QString& name);
  QString RegisterRowName(int row) const;
  void UpdateRegisterDisplay();
  void InputEmulatorValues();
  void UpdateExecutionHistory();
  void RedrawDisplay();

  const std::vector<uint32_t>& Screen() const { return FScreen; }
  // The field's clocks per tick, at most kMaxTickClocks: a larger value is
  // put back into the field as that bound. A text that is no number (a
  // half-typed one, "2,000,000") runs at the last number the field held.
  double CpuSpeed();
  // The field was left (or set from the settings): a text that is no number
  // is replaced by the last number the field held.
  void CpuSpeedEdited();

  // Controls, by the program's names.
  QPushButton *btnRestart, *btnRun, *btnStep;
  QLineEdit *eRegPC, *eRegStatus;
  std::array<QCheckBox*, 6> cbFlags;  // X, S, V, N, Z, C from left to right
  std::array<QComboBox*, kRegisterRows> cbRegName;
  std::array<QLineEdit*, kRegisterRows> eReg;
  QLabel* Image1;
  QPlainTextEdit* mExecutionHistory;
  QLineEdit* jceCPU_Speed;
  QTimer *EmulationTimer, *EmulateStartTimer;
  std::array<ctl::TKyvDigit, 4> KyvDigit;  // KyvDigit1 .. KyvDigit4, left to right

 private:
  // EmulatorHost
  void SetLedDigit(int digit, uint8_t segments) override;
  bool EmulateSerialPort() override { return FHost.EmulateSerialPort(); }
  void UartTransmit(uint8_t byte) override { FHost.UartTransmit(byte); }
  void ReportEmulatorError(const std::u16string& text) override { FHost.ReportEmulatorError(text); }

  void Guard(const std::function<void()>& f);
  void NoteWhereStarted() { FStartedAway = !FHost.EmulatorPageShown(); }
  void cbFlagClick(int box);
  bool ReadField(QLineEdit* field, uint32_t& value);
  void ShowScreen();  // the display buffer into Image1

  EmulatorPageHost& FHost;
  TK4180Machine& FMachine;
  bool FRunning = false;
  bool FStartedAway = false;
  QString FCpuSpeedText;  // the field's last text that was a number
  double FCpuSpeed = 0;   // and its value
  std::vector<uint32_t> FScreen;
};

}  // namespace emu
