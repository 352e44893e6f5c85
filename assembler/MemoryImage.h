// The assembled program: 8192 cells, one per 32-bit program word, each
// remembering the source line that planted it. Written by the assembler in its
// output pass; read by the output writers, the code dump, the emulator, the
// disassembler and the link's download.
#pragma once

#include <array>
#include <cstdint>

#include "isa/K4180_Instruction.h"

struct TImageCell {
  uint32_t Value = 0xFFFFFFFFu;
  int32_t SourceSlot = 0;
  int32_t SourceLine = 0;
  uint8_t IsCode = 1;
  uint8_t Unplanted = 1;
  uint8_t Breakpoint = 0;
};

constexpr uint32_t kMemoryImageSize = k4180::kImageWords;


// Every cell back to its reset state (breakpoints vanish too).
void ClearMemoryImage();
