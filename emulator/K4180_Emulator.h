// The emulated K4180 system on a chip: processor, memory map, UART, timer, LED
// register, video registers and palette, the run loop with its interrupts and
// the 800 x 600 display. One machine per process; its state is module-level
// and reached through the routines below. No Qt: the window is reached through
// EmulatorHost.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
void SetEmulatorHost(EmulatorHost* host);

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

// ---- processor ------------------------------------------------------------------
// r126 status, r127 pc; the word after r127 takes the results that go to rzero.
extern uint32_t Regs[k4180::kRegisterCount + 1];
extern uint32_t InstructionRegister;
extern uint32_t LongImmediate;
extern uint32_t WorkingFlags;  // keeps its value between instructions
extern bool ConditionResult, LockRequest, UnlockRequest;
extern int32_t InstructionClockCount, FrameClockCount;
extern bool InterruptLock, InterruptActive;
extern int32_t PendingInterrupt;  // 0 none, else 1, 2, 3, 4, 8
extern uint32_t PcTrace[256];
extern uint8_t TracePosition;

// Register access for the page: an index outside 0-127 reads 0 and writes
// nothing (a register list without a selection names no register).
uint32_t GetEmulatorRegister(int index);
void SetEmulatorRegister(int index, uint32_t value);

// Executor pieces (the run loop uses the same code inline).
void EvaluateCondition(uint32_t cond);
void ExecuteInstruction();  // the instruction register, condition already true
void SkipInstruction();
void FetchLongImmediate();
uint32_t AluOperation(uint32_t op, uint32_t a, uint32_t b);  // sets WorkingFlags
uint8_t SlamLane(uint32_t a, uint32_t selector, bool enable, bool reverse);

// ---- memory map and devices --------------------------------------------------------
extern uint32_t Ram[kRamWords];
extern uint8_t Flash[kFlashBytes];
extern uint32_t Sdram[kSdramWords];
extern uint32_t VideoBase, VideoMode;
extern uint32_t Palette[256];
extern bool VBlankPending, VBlankEnable;
extern uint32_t LedRegister;
extern uint32_t Latch2004;
extern const uint8_t SevenSegment[16];
extern const std::array<uint8_t, 256> BitReverse;

// Data accesses; each adds its wait clocks to both clock counts.
uint32_t ReadEmulatedMemory(uint32_t address);
void WriteEmulatedMemory(uint32_t address, uint32_t value);

struct TUartState {
  uint8_t Ring[kUartRingSize];
  uint32_t WritePos, ReadPos;
  bool RxEnable, TxEnable, AuxEnable;
  bool RxPending, TxPending, AuxPending;
};
extern TUartState Uart;
// The link's way in: one byte from the "board" into the receive ring. A full
// ring (131,071 unread bytes) refuses the byte and returns false.
bool UartReceiveByte(uint8_t byte);
uint32_t UartBytesWaiting();
void UartUpdate();
void UartReset();

class TK4180Timer {
 public:
  bool birqTIMER_I = false;
  bool birqTIMER_I_En = false;
  bool bTIMER_EN = false;
  int32_t Count = 0;
  int32_t Value = 0;
  int32_t our_irq_level = 0;

  void Create();
  void ClockIt(int32_t val);
  void Reset();
  void SetCount(uint32_t val);
  void SetStatus(uint32_t val);
};
extern TK4180Timer EmulatorTimer;
// The timer lives with the main window; creating puts it in its start state.
void CreateEmulatorTimer();
void FreeEmulatorTimer();

uint32_t PaletteColour(uint32_t rgb18);  // -> 0x00RRGGBB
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
// The page's "Clks per 16mS" value as a budget: rounded and clamped.
int32_t EmulatorBudget(double clocks);
void ResolveInterrupts();
void AcknowledgeInterrupt(int32_t number);
void RenderEmulatorScreen(uint32_t* target);

// ---- what the page shows ------------------------------------------------------------------
// Lines of a source slot, or null when the slot has none.
using TSourceLinesFn = std::function<const std::vector<std::u16string>*(int32_t slot)>;
// The eight execution-history lines, oldest first; the last is the
// instruction that executes next.
std::array<std::u16string, 8> ExecutionHistory(const TSourceLinesFn& sourceLines);

struct TRegisterSymbol {
  std::u16string Name;
  uint32_t Value;
};
extern std::array<std::u16string, k4180::kRegisterCount> EmulatorRegisterNames;
// From the register symbols of the last assembly, in symbol-list order.
void ExtractRegisterNamesToEmulator(const std::vector<TRegisterSymbol>& registerSymbols);

}  // namespace emu
