// Small text builders of the disassembler's output: everything it writes is
// ASCII apart from names and definition text, which pass through unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace emu {

inline std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

inline void AppendAscii(std::u16string& out, std::string_view s) { out.append(s.begin(), s.end()); }

// Upper-case hexadecimal with at least minDigits digits.
inline void AppendHex(std::u16string& out, uint32_t v, int minDigits) {
  char buf[8];
  int n = 0;
  do {
    buf[n++] = "0123456789ABCDEF"[v & 15u];
    v >>= 4;
  } while (v != 0);
  for (int i = n; i < minDigits; ++i) out.push_back(u'0');
  while (n > 0) out.push_back(static_cast<char16_t>(buf[--n]));
}

inline std::u16string Hex(uint32_t v, int minDigits) {
  std::u16string s;
  AppendHex(s, v, minDigits);
  return s;
}

inline void AppendDecimal(std::u16string& out, int64_t v) { AppendAscii(out, std::to_string(v)); }

inline std::u16string Decimal(int64_t v) { return Ascii(std::to_string(v)); }

// Joins strings, literals and characters by appending; also keeps g++ 12 from
// a false -Wrestrict on "literal" + temporary.
template <class... Parts>
std::u16string Cat(const Parts&... parts) {
  std::u16string s;
  (s += ... += parts);
  return s;
}

// Pads with spaces up to `width` characters; longer text stays as it is.
inline void PadTo(std::u16string& s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), u' ');
}

inline bool IsAsciiLetterOrDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

inline bool IsNameChar(char16_t c) { return IsAsciiLetterOrDigit(c) || c == u'_'; }

}  // namespace emu
