// A clean machine for each test, with a host that records what the machine
// sends to the window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "assembler/DataDirectives.h"
#include "assembler/MemoryImage.h"
#include "tests/support/K4180Words.h"
#include "emulator/K4180_Emulator.h"
#include "assembler/Assembler.h"

struct RecordingHost : emu::EmulatorHost {
  emu::TK4180Machine* machine = nullptr;  // the one whose stops are recorded
  std::array<int, 5> digits{-1, -1, -1, -1, -1};  // [1..4]
  int digitWrites = 0;
  bool emulateSerial = true;
  std::vector<uint8_t> sent;
  int stops = 0;
  uint32_t stopPc = 0;
  std::vector<std::u16string> errors;

  void SetLedDigit(int digit, uint8_t segments) override {
    digits.at(static_cast<size_t>(digit)) = segments;
    ++digitWrites;
  }
  bool EmulateSerialPort() override { return emulateSerial; }
  void UartTransmit(uint8_t byte) override { sent.push_back(byte); }
  void StopEmulation() override {
    ++stops;
    stopPc = machine->Regs[k4180::rPC];
  }
  void ReportEmulatorError(const std::u16string& text) override { errors.push_back(text); }
};

class EmulatorTest : public ::testing::Test {
 protected:
  RecordingHost host;
  const std::unique_ptr<emu::TK4180Machine> machine = std::make_unique<emu::TK4180Machine>();
  emu::TK4180Machine& m = *machine;

  void SetUp() override {
    ClearMemoryImage();
    asmb::Asm().FlashFileName.clear();
    host.machine = &m;
    m.SetEmulatorHost(&host);
    m.ResetEmulator();
  }

  uint32_t& R(uint32_t n) { return m.Regs[n]; }
  uint32_t Status() const { return m.Regs[k4180::rStatus]; }
  uint32_t Pc() const { return m.Regs[k4180::rPC]; }
  // One Step of the page: one instruction (and an interrupt entry if due).
  int32_t Step() {
    m.RunEmulator(1, nullptr);
    return m.InstructionClockCount;
  }
};
