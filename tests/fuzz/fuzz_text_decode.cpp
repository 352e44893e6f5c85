// Source files arrive as arbitrary bytes: decoding them as UTF-8 or the code
// page and splitting them into lines must accept anything.
#include "platform/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  k41::DecodedText d = k41::DecodeText(bytes);
  auto lines = k41::SplitLines(d.text);
  std::string back = k41::EncodeText(d.text, d.encoding);
  // A text that decoded as UTF-8 or the code page must come back byte for byte.
  if (back != bytes) __builtin_trap();
  size_t chars = 0;
  for (auto& l : lines) chars += l.size();
  if (chars > d.text.size()) __builtin_trap();
  return 0;
}
