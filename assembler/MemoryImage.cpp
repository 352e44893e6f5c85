#include "assembler/MemoryImage.h"

std::array<TImageCell, kMemoryImageSize> MemoryImage;

void ClearMemoryImage() { MemoryImage.fill(TImageCell{}); }
