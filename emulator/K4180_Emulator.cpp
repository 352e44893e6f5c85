// The executor's routines: one instruction at a time on the machine's own
// state, through the same code as the run loop.
#include <cmath>

#include "emulator/K4180_Emulator.h"
#include "emulator/K4180_Execute.h"

namespace emu {

using namespace k4180;
using namespace detail;

// The bound is kRegisterCount and not the size of Regs, so the extra word behind r127 cannot be
// reached from here.
uint32_t TK4180Machine::GetEmulatorRegister(int index) const {
  return index >= 0 && index < static_cast<int>(kRegisterCount) ? Regs[index] : 0;
}

void TK4180Machine::SetEmulatorRegister(int index, uint32_t value) {
  if (index >= 0 && index < static_cast<int>(kRegisterCount)) Regs[index] = value;
}

namespace {

// Every cost goes to both counts; the public routines run on the machine's
// own state.
template <class F>
void WithMachine(TK4180Machine& m, F&& body) {
  // The body has to work through h: the program counter, status, flags and long immediate are
  // written back from it afterwards, so a direct change to those members would be lost.
  Hot h{m, m.Regs[rPC], m.Regs[rStatus], 0, m.WorkingFlags};
  body(h);
  m.Regs[rPC] = h.pc;
  m.Regs[rStatus] = Status(h);
  m.WorkingFlags = Materialize(h);
  m.LongImmediate = h.li;
  const auto clocks = static_cast<uint32_t>(h.clk + h.bias);
  // Added as unsigned so that a full counter wraps instead of overflowing a signed value.
  m.InstructionClockCount = static_cast<int32_t>(static_cast<uint32_t>(m.InstructionClockCount) + clocks);
  m.FrameClockCount = static_cast<int32_t>(static_cast<uint32_t>(m.FrameClockCount) + clocks);
}

}  // namespace

uint8_t SlamLane(uint32_t a, uint32_t selector, bool enable, bool reverse) {
  // When disabled, reverse picks the fill value. Otherwise selector 0 is the lowest byte: a =
  // $11228044 with selector 1 gives $80, or $01 reversed.
  if (!enable) return reverse ? 0xFF : 0x00;
  const uint8_t byte = static_cast<uint8_t>(a >> (8 * (selector & 3u)));
  return reverse ? BitReverse[byte] : byte;
}

uint32_t TK4180Machine::AluOperation(uint32_t op, uint32_t a, uint32_t b) {
  op &= 15u;
  // The incoming flags come from the status register, but the new ones go to WorkingFlags alone;
  // the status register stays unchanged here.
  const uint32_t f = Regs[rStatus];
  const uint32_t r = AluResult(op, a, b, f);
  WorkingFlags = AluFlags(op, a, b, r, f);
  return r;
}

void TK4180Machine::EvaluateCondition(uint32_t cond) {
  cond &= 15u;
  ConditionResult = Holds(cond, Regs[rStatus]);
  LockRequest = cond == condLock;
  UnlockRequest = cond == condAlways;
}

void TK4180Machine::ExecuteInstruction() {
  WithMachine(*this, [this](Hot& h) { Execute(InstructionRegister, h); });
}

void TK4180Machine::SkipInstruction() {
  WithMachine(*this, [this](Hot& h) { Skip(InstructionRegister, h); });
}

void TK4180Machine::FetchLongImmediate() {
  WithMachine(*this, [](Hot& h) { FetchLong(h); });
}

uint32_t TK4180Machine::ReadEmulatedMemory(uint32_t address) {
  uint32_t v = 0;
  WithMachine(*this, [&](Hot& h) { v = MemRead(address, h); });
  return v;
}

void TK4180Machine::WriteEmulatedMemory(uint32_t address, uint32_t value) {
  WithMachine(*this, [&](Hot& h) { MemWrite(address, value, h); });
}

void TK4180Machine::ResolveInterrupts() {
  // The order of the tests is the priority, as just one number can be pending. A source that loses
  // keeps its own flag and is found by a later call.
  if (Uart.RxPending)
    PendingInterrupt = intUartRx;
  else if (EmulatorTimer.birqTIMER_I && EmulatorTimer.birqTIMER_I_En)
    PendingInterrupt = intTimer;
  else if (Uart.TxPending)
    PendingInterrupt = intUartTx;
  else if (Uart.AuxPending)
    PendingInterrupt = intUartAux;
  else if (VBlankPending && VBlankEnable)
    PendingInterrupt = intVBlank;
  else
    PendingInterrupt = 0;
  if (PendingInterrupt > 0) NeedAttention();
}

// Clears only the source's flag; PendingInterrupt keeps its number until ResolveInterrupts runs
// again. The UART sources have no case here because UartUpdate derives their flags from the ring
// and the enables.
void TK4180Machine::AcknowledgeInterrupt(int32_t number) {
  if (number == static_cast<int32_t>(intVBlank))
    VBlankPending = false;
  else if (number == static_cast<int32_t>(intTimer))
    EmulatorTimer.birqTIMER_I = false;
}

int32_t EmulatorBudget(double clocks) {
  if (!(clocks >= 0.5)) return 0;  // also NaN
  // The clamp comes before the conversion, since casting a double outside the int32_t range is
  // undefined.
  if (clocks >= static_cast<double>(kMaxBudget)) return kMaxBudget;
  return static_cast<int32_t>(std::nearbyint(clocks));  // halves to even, as the field rounds
}

}  // namespace emu
