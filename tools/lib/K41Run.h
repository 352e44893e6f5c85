// The headless run driver's machine side: its command line, and one run of the
// emulated system over the image the assembler left, printed as text.
//   k41run [--reg N=HEX]... [--uart-in HEXBYTES] [--steps N | --budget CLOCKS]
//          [--screen FILE] MAIN
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "emulator/K4180_Emulator.h"

namespace tools {

struct RunOptions {
  std::vector<std::pair<int, uint32_t>> Registers;  // in command-line order
  std::vector<uint8_t> UartIn;
  enum class Mode { None, Steps, Budget } RunMode = Mode::None;
  int64_t Steps = 0;
  int32_t Budget = 0;
  std::string ScreenFile;
  std::string MainFile;
};

// False with `error` set on a usage error.
bool ParseRunOptions(int argc, const char* const* argv, RunOptions& options, std::string& error);
extern const char* const kRunUsage;

// What the window would show of the machine, kept for printing.
class RunHost : public emu::EmulatorHost {
 public:
  uint8_t Digits[5] = {0, 0, 0, 0, 0};  // [1..4], as the digit controls start
  std::vector<uint8_t> Sent;
  std::vector<std::u16string> Errors;

  void SetLedDigit(int digit, uint8_t segments) override;
  bool EmulateSerialPort() override { return true; }
  void UartTransmit(uint8_t byte) override { Sent.push_back(byte); }
  void StopEmulation() override {}
  void ReportEmulatorError(const std::u16string& text) override { Errors.push_back(text); }
};

// Resets the machine, sets the registers, feeds the UART, runs as the Step
// button or one emulation tick does, and prints the registers, LEDs, sent
// bytes and execution history. The display goes to options.ScreenFile when
// one is named. Returns the exit code (0, or 2 when the screen file cannot
// be written).
int RunMachine(const RunOptions& options, const emu::TSourceLinesFn& sourceLines, std::ostream& out,
               std::ostream& err);

// The display as a binary PPM (P6, 800 x 600).
bool WriteScreenPpm(const std::string& path, const std::vector<uint32_t>& pixels);

}  // namespace tools
