// The system around the processor: device registers, UART, timer, LEDs,
// palette, the system reset with its FLASH loader, and the texts the emulator
// page shows.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "assembler/DataDirectives.h"
#include "assembler/MemoryImage.h"
#include "assembler/unFileMapping.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "emulator/K4180_Emulator.h"

namespace emu {

using namespace k4180;

const uint8_t SevenSegment[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                  0x7F, 0x67, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71};

// A constant, so "slam" reverses bits correctly even before the first reset.
const std::array<uint8_t, 256> BitReverse = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = 0;
    // Bit b moves to bit 7 - b, so $06 becomes $60.
    for (unsigned b = 0; b < 8; ++b)
      if (i & (1u << b)) r |= 0x80u >> b;
    t[i] = static_cast<uint8_t>(r);
  }
  return t;
}();

namespace {

uint32_t NextRandom(uint32_t& state) {  // 0 to 0x7FFFFFFE
  // The state wraps at 32 bits. Multiplying and keeping the high half scales it to the range: a
  // state of $80000000 gives $3FFFFFFF.
  state = state * 134775813u + 1u;
  return static_cast<uint32_t>((uint64_t{state} * 0x7FFFFFFFu) >> 32);
}

uint32_t UartReadData(TK4180Machine& m) {
  TUartState& u = m.Uart;
  // On an empty ring the byte at ReadPos is returned and the position stays, so repeated reads
  // give the same value. The mask wraps the position because the ring size is a power of two.
  const uint8_t b = u.Ring[u.ReadPos];
  if (u.WritePos != u.ReadPos) u.ReadPos = (u.ReadPos + 1) & (kUartRingSize - 1);
  m.UartUpdate();
  return b;
}

void UartWriteData(TK4180Machine& m, uint32_t value) {
  if (m.Host && m.Host->EmulateSerialPort()) m.Host->UartTransmit(static_cast<uint8_t>(value));
  m.UartUpdate();
}

// In each pair of control bits the "off" bit wins; neither leaves the enable.
void UartControl(TK4180Machine& m, uint32_t v) {
  // A value of $22 switches receive and transmit on and leaves the third enable alone; $03
  // switches receive off, as bit 0 is tested first.
  auto pair = [v](bool& enable, uint32_t offBit, uint32_t onBit) {
    if (v & offBit)
      enable = false;
    else if (v & onBit)
      enable = true;
  };
  pair(m.Uart.RxEnable, 1u << 0, 1u << 1);
  pair(m.Uart.TxEnable, 1u << 4, 1u << 5);
  pair(m.Uart.AuxEnable, 1u << 2, 1u << 3);
  m.UartUpdate();
}

char16_t HexDigit(uint32_t v) { return u"0123456789ABCDEF"[v & 15u]; }

std::u16string Hex4(uint32_t v) {
  std::u16string s(4, u'0');
  for (int i = 3; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = HexDigit(v);
  return s;
}

}  // namespace

// ---- device registers -----------------------------------------------------------

uint32_t TK4180Machine::DeviceRead(uint32_t address) {
  switch (address) {
    // This read has a side effect: it takes a byte from the ring and can change the pending
    // interrupt.
    case 0x2000: return UartReadData(*this);
    case 0x2004: return Latch2004 & 0x3FFFFu;
    case 0x2005: return 0x100;
    default: return kUnmappedRead;
  }
}

void TK4180Machine::DeviceWrite(uint32_t address, uint32_t value) {
  // The ranges are tested from the top down, so the exact addresses below are reached only under
  // 0x2200. The low eight address bits pick the palette entry: 0x2305 sets entry 5.
  if (address >= 0x2300) {
    // Has to come before the store, because a frame that is due must still be drawn with the old
    // colours.
    BeforeDisplayChange();
    Palette[address & 0xFFu] = PaletteColour(value & 0x3FFFFu);
    return;
  }
  if (address >= 0x2200) {
    // Only the two low address bits count, so these four registers repeat through 0x22FF.
    switch (address & 3u) {
      case 0: BeforeDisplayChange(); VideoBase = value; break;
      case 1: BeforeDisplayChange(); VideoMode = value; break;
      case 2: break;
      case 3: VBlankEnable = value & 1u; ResolveInterrupts(); break;
    }
    return;
  }
  switch (address) {
    case 0x2000: UartWriteData(*this, value); break;
    case 0x2001: UartControl(*this, value); break;
    case 0x2004: Latch2004 = value; break;
    case 0x2030: LedRegister = value; UpdateLedDigits(); break;
    case 0x2031: LedRegister &= ~value; UpdateLedDigits(); break;
    case 0x2032: LedRegister |= value; UpdateLedDigits(); break;
    case 0x2033: LedRegister ^= value; UpdateLedDigits(); break;
    case 0x2040: EmulatorTimer.SetCount(value); break;
    case 0x2041: EmulatorTimer.SetStatus(value); break;
    default: break;
  }
}

void TK4180Machine::UpdateLedDigits() {
  if (!Host) return;
  // Digit 1 shows bits 12 to 15 and digit 4 bits 0 to 3. For $12AB, digit 3 has a shift of 4,
  // finds 10 and gets the mask $77.
  for (int digit = 1; digit <= 4; ++digit)
    Host->SetLedDigit(digit, SevenSegment[(LedRegister >> (4 * (4 - digit))) & 15u]);
}

uint32_t PaletteColour(uint32_t rgb18) {
  // Red is in the low six bits. Each part is multiplied by 4, so the largest is 252 and not 255:
  // $3F becomes $00FC0000.
  const uint32_t r = rgb18 & 63u, g = (rgb18 >> 6) & 63u, b = (rgb18 >> 12) & 63u;
  return (r * 4) << 16 | (g * 4) << 8 | (b * 4);
}

// ---- UART --------------------------------------------------------------------------

void TK4180Machine::UartUpdate() {
  // Receive stays pending until the last waiting byte is read, while the other two are pending for
  // as long as they are enabled.
  Uart.RxPending = Uart.WritePos != Uart.ReadPos && Uart.RxEnable;
  Uart.TxPending = Uart.TxEnable;
  Uart.AuxPending = Uart.AuxEnable;
  ResolveInterrupts();
}

bool TK4180Machine::UartReceiveByte(uint8_t byte) {
  // One slot always stays free, since equal positions already mean an empty ring.
  const uint32_t next = (Uart.WritePos + 1) & (kUartRingSize - 1);
  if (next == Uart.ReadPos) return false;  // full: the waiting bytes stay
  Uart.Ring[Uart.WritePos] = byte;
  Uart.WritePos = next;
  Uart.RxPending = Uart.WritePos != Uart.ReadPos && Uart.RxEnable;
  ResolveInterrupts();
  return true;
}

// The masked unsigned difference is right across the wrap: WritePos 2 and ReadPos $1FFFF give 3.
uint32_t TK4180Machine::UartBytesWaiting() const { return (Uart.WritePos - Uart.ReadPos) & (kUartRingSize - 1); }

void TK4180Machine::UartReset() {
  Uart.RxEnable = Uart.TxEnable = Uart.AuxEnable = false;
  Uart.RxPending = Uart.TxPending = Uart.AuxPending = false;
  Uart.WritePos = Uart.ReadPos = 0;
  // A read from the empty ring after a reset then returns 0 instead of an old byte.
  Uart.Ring[0] = 0;
}

// ---- timer -----------------------------------------------------------------------------

void TK4180Timer::Create() {
  our_irq_level = 0;
  Reset();
}

void TK4180Timer::ClockIt(int32_t val) {
  if (!bTIMER_EN) return;
  // The overshoot carries into the next period: Count 100, Value 30 and 50 clocks give -20, then
  // 80. A Value of exactly 0 has not expired yet, and one call adds Count at most once.
  Value = static_cast<int32_t>(static_cast<uint32_t>(Value) - static_cast<uint32_t>(val));
  if (Value < 0) {
    Value = static_cast<int32_t>(static_cast<uint32_t>(Value) + static_cast<uint32_t>(Count));
    // Set even while the timer interrupt is disabled; SetStatus then raises it when the interrupt
    // is enabled.
    birqTIMER_I = true;
  }
  if (birqTIMER_I_En) Resolve();
}

void TK4180Timer::Reset() {
  birqTIMER_I = birqTIMER_I_En = bTIMER_EN = false;
  Count = Value = 0;
}

void TK4180Timer::SetCount(uint32_t val) {
  // A new count also restarts the period, and an expiry not yet acknowledged is dropped.
  Count = Value = static_cast<int32_t>(val);
  birqTIMER_I = false;
  if (birqTIMER_I_En) Resolve();
}

void TK4180Timer::SetStatus(uint32_t val) {
  bTIMER_EN = val & 1u;
  if (bTIMER_EN && Machine) Machine->NeedAttention();
  birqTIMER_I_En = (val >> 1) & 1u;
  if (birqTIMER_I_En) Resolve();
}

void TK4180Timer::Resolve() {
  if (Machine) Machine->ResolveInterrupts();
}

// ---- reset ---------------------------------------------------------------------------------

void TK4180Machine::ResetProcessor() {
  Regs[rPC] = 0;
  InterruptLock = false;
  InterruptActive = false;
  PendingInterrupt = 0;
  UartReset();
  LedRegister = 0;  // the digits keep their pattern until the next LED write
  VBlankPending = VBlankEnable = false;
  // This value lies outside the image, so ExecutionHistory leaves those lines empty. Entry 0 is
  // then set to address 0, the instruction that executes next.
  for (uint32_t& e : PcTrace) e = 0xFFFFFFFFu;
  TracePosition = 0;
  PcTrace[0] = 0;
}

bool TK4180Machine::LoadFlashFile(const std::u16string& name) {
  // A missing file is not reported and leaves FLASH as it is, which is why ResetEmulator erases it
  // before the call.
  if (!asmb::MappedFileExists(name)) return false;
  // The mapped file gives fewer bytes, or none, when the file cannot be read:
  // compare with what a regular file holds. Anything else (a pipe, a
  // device) is not a FLASH image we can read.
  struct stat st;
  const bool regular = ::stat(k41::NativePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  std::u16string why = u"it cannot be read";
  if (regular) {
    try {
      const asmb::TMappedFile f(name, kFlashBytes);
      // A file larger than FLASH counts as complete once FLASH is full; a shorter one leaves the
      // rest as it was before the call.
      const uint64_t expected = std::min<uint64_t>(static_cast<uint64_t>(st.st_size), kFlashBytes);
      if (f.Size() > 0) std::memcpy(Flash, f.Content(), static_cast<size_t>(f.Size()));
      if (f.Size() >= expected) return true;
    } catch (const k41::Exception& e) {
      why = e.Message();
    }
  }
  // A short read may already have copied some bytes, so FLASH is erased again before the failure
  // is reported.
  std::memset(Flash, 0xFF, sizeof Flash);
  if (Host) Host->ReportEmulatorError(u"FLASH file \"" + name + u"\": " + why + u"; emulation will presume FLASH is empty");
  return false;
}

void TK4180Machine::ResetEmulator() {
  // Comes first because a frame that is due must be drawn from the video registers, palette and
  // RAM as they were before the reset.
  BeforeDisplayChange();
  ResetProcessor();
  FrameClockCount = 0;
  VideoBase = 0;
  VideoMode = 0x80041;
  static const uint32_t kFirst16[16] = {0x00000, 0x00020, 0x00800, 0x00820, 0x20000, 0x20020, 0x20800, 0x20820,
                                        0x10410, 0x0003F, 0x00FC0, 0x00FFF, 0x3F000, 0x3F03F, 0x3FFC0, 0x3FFFF};
  for (uint32_t i = 0; i < 256; ++i) {
    // Above the first 16, the index holds three bits of red, three of green and two of blue. Index
    // 255 gives 56, 56 and 48, which PaletteColour turns into $00E0E0C0.
    const uint32_t rgb = i < 16 ? kFirst16[i] : (i & 7u) * 8 | ((i >> 3) & 7u) * 8 << 6 | ((i >> 6) & 3u) * 16 << 12;
    Palette[i] = PaletteColour(rgb);
  }
  for (uint32_t& r : Regs) r = 0;
  for (uint32_t& w : Ram) w = NextRandom(RandomState);
  std::memset(Flash, 0xFF, sizeof Flash);
  LoadFlashFile(asmb::Asm().FlashFileName);
  EmulatorTimer.Reset();
}

// ---- what the page shows ---------------------------------------------------------------------

std::array<std::u16string, 8> TK4180Machine::ExecutionHistory(const TSourceLinesFn& sourceLines) const {
  std::array<std::u16string, 8> out;
  for (unsigned k = 0; k < 8; ++k) {
    // The cast wraps the index within the 256 entries: with TracePosition 2 the lines come from
    // entries 251 to 255 and then 0 to 2.
    const uint32_t address = PcTrace[static_cast<uint8_t>(TracePosition - 7 + k)];
    if (address >= kImageWords) continue;
    const TImageCell& cell = Image[address];
    if (cell.SourceLine <= 0 || cell.SourceSlot < 0 || !sourceLines) continue;
    const std::vector<std::u16string>* lines = sourceLines(cell.SourceSlot);
    // A line number beyond the text supplied leaves the entry empty instead of reading past its
    // end.
    if (!lines || static_cast<size_t>(cell.SourceLine) > lines->size()) continue;
    out[k] = Hex4(address) + u" " + (*lines)[static_cast<size_t>(cell.SourceLine) - 1];
  }
  return out;
}

void TK4180Machine::ExtractRegisterNamesToEmulator(const std::vector<TRegisterSymbol>& registerSymbols) {
  for (int n = static_cast<int>(kRegisterCount) - 1; n >= 0; --n) {
    std::u16string& entry = EmulatorRegisterNames[static_cast<size_t>(n)];
    entry.clear();
    // The test for an empty entry lets the first symbol in the list win when several name the same
    // register. A register without a symbol gets dots and its number.
    for (const TRegisterSymbol& s : registerSymbols)
      if (s.Value == static_cast<uint32_t>(n) && entry.empty()) entry = s.Name;
    if (entry.empty()) entry = u"..........r" + k41::FromUtf8(std::to_string(n));
  }
}

// ---- the current machine ------------------------------------------------------------------------

namespace {
TK4180Machine* Current = nullptr;
}

TK4180Machine& CurrentMachine() {
  // The first use without a chosen machine selects the program's own, so Current is not null
  // below.
  if (!Current) SetCurrentMachine(nullptr);
  return *Current;
}

void SetCurrentMachine(TK4180Machine* machine) {
  // Built on the first call, even when another machine is passed, and kept until the program ends,
  // so a later null can return to it with its state intact.
  static const std::unique_ptr<TK4180Machine> own = std::make_unique<TK4180Machine>();
  Current = machine ? machine : own.get();
}

}  // namespace emu
