// The emulated system runs whatever image it is given: any words, any UART
// input, for a bounded number of clocks, must run without touching memory
// outside the machine and must end.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <vector>

#include "assembler/MemoryImage.h"
#include "emulator/K4180_Emulator.h"
#include "assembler/Assembler.h"

namespace {
struct Host : emu::EmulatorHost {
  bool emulate = false;
  void SetLedDigit(int, uint8_t) override {}
  bool EmulateSerialPort() override { return emulate; }
  void UartTransmit(uint8_t) override {}
  void StopEmulation() override {}
  void ReportEmulatorError(const std::u16string&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint32_t> screen(emu::kScreenPixels);
  Host host;
  FuzzedDataProvider in(data, size);
  host.emulate = in.ConsumeBool();
  const int32_t budget = in.ConsumeIntegralInRange<int32_t>(0, 450000);  // up to two vertical blanks
  const bool draw = in.ConsumeBool();
  std::vector<uint8_t> uart = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 64));
  std::vector<int> breakpoints;
  for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
    breakpoints.push_back(in.ConsumeIntegralInRange<int>(0, kMemoryImageSize - 1));

  ClearMemoryImage();
  for (uint32_t a = 0; a < kMemoryImageSize && in.remaining_bytes() >= 4; ++a) {
    asmb::Asm().MemoryImage[a].Value = in.ConsumeIntegral<uint32_t>();
    asmb::Asm().MemoryImage[a].Unplanted = 0;
    // Cells may name any source slot and line: the history text must cope.
    asmb::Asm().MemoryImage[a].SourceSlot = static_cast<int32_t>(asmb::Asm().MemoryImage[a].Value >> 24) - 64;
    asmb::Asm().MemoryImage[a].SourceLine = static_cast<int32_t>(asmb::Asm().MemoryImage[a].Value & 0xFFFF) - 8;
  }
  for (int b : breakpoints) asmb::Asm().MemoryImage[b].Breakpoint = 1;

  // Each input starts from a machine of its own, as the program starts.
  const auto machine = std::make_unique<emu::TK4180Machine>();
  emu::TK4180Machine& m = *machine;
  m.SetEmulatorHost(&host);
  m.ResetEmulator();
  for (uint8_t b : uart) m.UartReceiveByte(b);
  m.RunEmulator(budget, draw ? screen.data() : nullptr);
  // A few single steps, as the Step button takes them.
  for (int i = 0; i < 4; ++i) m.RunEmulator(1, nullptr);
  const std::vector<std::u16string> lines(3, u"  add r1, r2, r3");
  (void)m.ExecutionHistory([&](int32_t slot) { return slot == 0 ? &lines : nullptr; });
  return 0;
}
