// The emulated K4180 system on a chip: processor, memory map, UART, timer, LED
// register, video registers and palette, the run loop with its interrupts and
// the 800 x 600 display. The whole machine is one TK4180Machine: a fresh one
// is the machine as the program starts, and two in one process do not see
// each other. The window's routines run on the current machine. No Qt: the
// window is reached through EmulatorHost.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assembler/Assembler.h"
#include "assembler/MemoryImage.h"
#include "isa/K4180_Instruction.h"

namespace emu {

// What the machine needs from the window around it. Every call is optional:
// with no host set, LED writes and transmitted bytes go nowhere.
class EmulatorHost {
 public:
  virtual ~EmulatorHost() = default;
  // Digit 1 (leftmost) to 4 (rightmost) gets a seven-segment mask.
  virtual void SetLedDigit(int digit, uint8_t segments) = 0;
  // The "Emulate Serial Port" box.
  virtual bool EmulateSerialPort() = 0;
  // A byte the program wrote to the UART, while EmulateSerialPort() holds;
  // it goes to the link as if the board had sent it.
  virtual void UartTransmit(uint8_t byte) = 0;
  // A breakpoint stopped the run loop (the page's StopEmulation). Machine
  // state and the display are up to date when this is called.
  virtual void StopEmulation() = 0;
  // A reset could not load the FLASH file (FLASH stays erased).
  virtual void ReportEmulatorError(const std::u16string& text) = 0;
};

// ---- sizes ---------------------------------------------------------------------
constexpr uint32_t kRamWords = 0x20000;
constexpr uint32_t kFlashBytes = 0x400000;
constexpr uint32_t kSdramWords = 0x200000;
constexpr uint32_t kUartRingSize = 0x20000;
constexpr int kScreenWidth = 800, kScreenHeight = 600;
constexpr int kScreenPixels = kScreenWidth * kScreenHeight;
constexpr uint32_t kFrameClocks = 200000;  // a vertical blank after more than this
constexpr uint32_t kUnmappedRead = 0xDEADDEAD;
// Largest budget of one call; keeps every clock counter clear of overflow.
constexpr int32_t kMaxBudget = 0x7FFFFFFF - 0x100;

// ---- constant tables and plain functions -------------------------------------------
extern const uint8_t SevenSegment[16];
extern const std::array<uint8_t, 256> BitReverse;
uint8_t SlamLane(uint32_t a, uint32_t selector, bool enable, bool reverse);
uint32_t PaletteColour(uint32_t rgb18);  // -> 0x00RRGGBB
// The page's "Clks per 16mS" value as a budget: rounded and clamped.
int32_t EmulatorBudget(double clocks);

class TK4180Machine;

struct TUartState {
  uint8_t Ring[kUartRingSize];
  uint32_t WritePos, ReadPos;
  bool RxEnable, TxEnable, AuxEnable;
  bool RxPending, TxPending, AuxPending;
};

class TK4180Timer {
 public:
  bool birqTIMER_I = false;
  bool birqTIMER_I_En = false;
  bool bTIMER_EN = false;
  int32_t Count = 0;
  int32_t Value = 0;
  int32_t our_irq_level = 0;
  // The machine whose interrupts the timer raises (none: it raises nothing).
  TK4180Machine* Machine = nullptr;

  void Create();
  void ClockIt(int32_t val);
  void Reset();
  void SetCount(uint32_t val);
  void SetStatus(uint32_t val);

 private:
  void Resolve();
};

// Lines of a source slot, or null when the slot has none.
using TSourceLinesFn = std::function<const std::vector<std::u16string>*(int32_t slot)>;

struct TRegisterSymbol {
  std::u16string Name;
  uint32_t Value;
};

namespace detail {
struct TRunLoopState;  // the run loop's decoded program and trace stretch
}

// The machine's memories make it large (some 13 MB): keep it on the heap
// (std::make_unique<TK4180Machine>()). It is neither copied nor moved.
class TK4180Machine {
 public:
  // Everything as the program starts: memories and registers 0, the timer
  // created, no host; ResetEmulator then makes it the machine after a reset.
  // The program image is both the instruction memory and the lowest data
  // region; it is the assembler's unless the machine is given another.
  explicit TK4180Machine(std::array<TImageCell, kMemoryImageSize>& image = asmb::Asm().MemoryImage);
  ~TK4180Machine();
  TK4180Machine(const TK4180Machine&) = delete;
  TK4180Machine& operator=(const TK4180Machine&) = delete;

  void SetEmulatorHost(EmulatorHost* host) { Host = host; }

  TImageCell* const Image;  // kMemoryImageSize cells

  // ---- processor ----------------------------------------------------------------
  // r126 status, r127 pc; the word after r127 takes the results that go to rzero.
  uint32_t Regs[k4180::kRegisterCount + 1] = {};
  uint32_t InstructionRegister = 0;
  uint32_t LongImmediate = 0;
  uint32_t WorkingFlags = 0;  // keeps its value between instructions
  bool ConditionResult = false, LockRequest = false, UnlockRequest = false;
  int32_t InstructionClockCount = 0, FrameClockCount = 0;
  bool InterruptLock = false, InterruptActive = false;
  int32_t PendingInterrupt = 0;  // 0 none, else 1, 2, 3, 4, 8
  uint32_t PcTrace[256] = {};
  uint8_t TracePosition = 0;

  // Register access for the page: an index outside 0-127 reads 0 and writes
  // nothing (a register list without a selection names no register).
  uint32_t GetEmulatorRegister(int index) const;
  void SetEmulatorRegister(int index, uint32_t value);

  // Executor pieces (the run loop uses the same code inline).
  void EvaluateCondition(uint32_t cond);
  void ExecuteInstruction();  // the instruction register, condition already true
  void SkipInstruction();
  void FetchLongImmediate();
  uint32_t AluOperation(uint32_t op, uint32_t a, uint32_t b);  // sets WorkingFlags

  // ---- memory map and devices --------------------------------------------------------
  uint32_t Ram[kRamWords] = {};
  uint8_t Flash[kFlashBytes] = {};
  uint32_t Sdram[kSdramWords] = {};
  uint32_t VideoBase = 0, VideoMode = 0;
  uint32_t Palette[256] = {};
  bool VBlankPending = false, VBlankEnable = false;
  uint32_t LedRegister = 0;
  uint32_t Latch2004 = 0;
  TUartState Uart = {};
  TK4180Timer EmulatorTimer;

  // Data accesses; each adds its wait clocks to both clock counts.
  uint32_t ReadEmulatedMemory(uint32_t address);
  void WriteEmulatedMemory(uint32_t address, uint32_t value);

  // The link's way in: one byte from the "board" into the receive ring. A full
  // ring (131,071 unread bytes) refuses the byte and returns false.
  bool UartReceiveByte(uint8_t byte);
  uint32_t UartBytesWaiting() const;
  void UartUpdate();
  void UartReset();

  // The timer lives with the main window; creating puts it in its start state.
  void CreateEmulatorTimer() { EmulatorTimer.Create(); }
  void FreeEmulatorTimer() { EmulatorTimer.Reset(); }

  void UpdateLedDigits();
  void ResetProcessor();
  void ResetEmulator();
  // Copies the file into FLASH; false when there is no such file or it could
  // not be read (FLASH then stays erased). The reset loads the file that the
  // assembler's FLASH_FILE named (asmb::FlashFileName).
  bool LoadFlashFile(const std::u16string& name);

  // ---- run loop, interrupts, display ----------------------------------------------------
  // The display: kScreenPixels 32-bit pixels (0x00RRGGBB), row after row.
  // Runs until the budget is used or a breakpoint is met (never before the first
  // instruction of the call; at a breakpoint the host's StopEmulation is called
  // before this returns). Every vertical blank draws its frame into target, so
  // on return target shows the last blank's frame; target may be null. Host
  // calls made during a run (LED digits, transmitted bytes) must not run or
  // reset the machine.
  void RunEmulator(int32_t budget, uint32_t* target);
  void ResolveInterrupts();
  void AcknowledgeInterrupt(int32_t number);
  void RenderEmulatorScreen(uint32_t* target) const;

  // ---- what the page shows ------------------------------------------------------------------
  // The eight execution-history lines, oldest first; the last is the
  // instruction that executes next.
  std::array<std::u16string, 8> ExecutionHistory(const TSourceLinesFn& sourceLines) const;
  std::array<std::u16string, k4180::kRegisterCount> EmulatorRegisterNames;
  // From the register symbols of the last assembly, in symbol-list order.
  void ExtractRegisterNamesToEmulator(const std::vector<TRegisterSymbol>& registerSymbols);

  // ---- the emulator's own units share these; not for callers --------------------------
  EmulatorHost* Host = nullptr;
  // Set, the run loop leaves its fast path after the current instruction: a
  // device that starts needing attention every instruction (a pending
  // interrupt, a running timer) sets it so the loop looks at once.
  bool AttentionNeeded = false;
  void NeedAttention() { AttentionNeeded = true; }
  // Device registers 0x2000-0x23FF (the caller charges the clocks).
  uint32_t DeviceRead(uint32_t address);
  void DeviceWrite(uint32_t address, uint32_t value);
  // A vertical blank inside a run only marks the frame as due; it is drawn when
  // something it shows is about to change, or when the run ends. The pixels are
  // those the blank would have drawn at once.
  bool RenderPending = false;
  uint32_t* RenderTarget = nullptr;
  void FlushPendingRender();
  bool RamWordShown(uint32_t index) const;  // would the pending frame read this RAM word?
  void BeforeDisplayChange() {
    if (RenderPending) FlushPendingRender();
  }
  void BeforeRamWrite(uint32_t index) {
    if (RenderPending && RamWordShown(index)) FlushPendingRender();
  }
  // The run-time generator that fills RAM at reset; it runs on across
  // resets, so every reset leaves different contents.
  uint32_t RandomState = 0x2545F491u;
  // A store into the image during a run: the loop decodes the written cell
  // again before the next fetch. Only that cell is looked at (a program
  // keeping a variable in the image stores into it all the time);
  // kImageWords means more than one cell was written.
  bool ImageWritten = false;
  uint32_t ImageWrittenCell;
  std::unique_ptr<detail::TRunLoopState> RunState;
};

// The machine the window's routines run on: the emulator page, the assemble
// command, the link's emulated serial port. The program's own machine unless
// one was made current.
TK4180Machine& CurrentMachine();
// Makes machine current; null makes the program's own machine current again.
// The caller keeps machine alive while it is current.
void SetCurrentMachine(TK4180Machine* machine);

}  // namespace emu
