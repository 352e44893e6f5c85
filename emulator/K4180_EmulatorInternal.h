// Pieces of the emulator shared between its source files, not for callers.
#pragma once

#include <cstdint>

#include "emulator/K4180_Emulator.h"

namespace emu::detail {

extern EmulatorHost* Host;

// Set, the run loop leaves its fast path after the current instruction: a
// device that starts needing attention every instruction (a pending
// interrupt, a running timer) sets it so the loop looks at once.
extern bool AttentionNeeded;
inline void NeedAttention() { AttentionNeeded = true; }

// Device registers 0x2000-0x23FF (the caller charges the clocks).
uint32_t DeviceRead(uint32_t address);
void DeviceWrite(uint32_t address, uint32_t value);

// A vertical blank inside a run only marks the frame as due; it is drawn when
// something it shows is about to change, or when the run ends. The pixels are
// those the blank would have drawn at once.
extern bool RenderPending;
extern uint32_t* RenderTarget;
void FlushPendingRender();
bool RamWordShown(uint32_t index);  // would the pending frame read this RAM word?

inline void BeforeDisplayChange() {
  if (RenderPending) FlushPendingRender();
}
inline void BeforeRamWrite(uint32_t index) {
  if (RenderPending && RamWordShown(index)) FlushPendingRender();
}

}  // namespace emu::detail
