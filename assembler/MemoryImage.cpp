#include "assembler/MemoryImage.h"

#include <cstring>

#include "assembler/Assembler.h"

// A whole cell a copy rather than a store a field: every pass starts here.
void ClearMemoryImage() {
  static const TImageCell kClear{};
  for (TImageCell& cell : asmb::Asm().MemoryImage) std::memcpy(&cell, &kClear, sizeof cell);
}
