#include "assembler/MemoryImage.h"

#include "assembler/Assembler.h"

void ClearMemoryImage() { asmb::Asm().MemoryImage.fill(TImageCell{}); }
