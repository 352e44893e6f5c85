// Roman numerals and backup names come from sources and settings: any text
// and any numbers must give a result or the Roman-letter exception, never a
// fault.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "assembler/Common.h"
#include "platform/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t i = 0, count = 0;
  if (size >= 8) {
    std::memcpy(&i, data, 4);
    std::memcpy(&count, data + 4, 4);
    data += 8;
    size -= 8;
  }
  std::u16string text;
  for (size_t k = 0; k + 1 < size; k += 2) text += static_cast<char16_t>(data[k] | (data[k + 1] << 8));

  try {
    asmb::RomanToInt(text);
  } catch (const k41::Exception&) {
  }
  std::u16string roman = asmb::IntToRoman(i);
  if (i >= 1 && i <= 100000 && asmb::RomanToInt(roman) != i) __builtin_trap();
  for (bool separate : {false, true}) {
    std::u16string name = asmb::BackupFileName(text, i, count, separate);
    if (name.find(u"OrvoBak/b") == std::u16string::npos) __builtin_trap();
  }
  asmb::IsAllDigits(text);
  return 0;
}
