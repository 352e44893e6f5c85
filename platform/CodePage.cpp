/*
 * Converts between UTF-16, UTF-8 and Windows-1252, and recognises which of the two byte encodings
 * a text file uses. DecodeText tries strict UTF-8 first and falls back to the code page, which
 * accepts any byte, so decoding always yields text. It also records the encoding and the first
 * line end, which EncodeText and LineEndText need to write the text back in the same form. The
 * UTF-8 readers share Utf8SeqLen, so validation and decoding agree on what is valid.
 */
#include "platform/CodePage.h"

#include <cstring>

namespace k41 {

namespace {
// 0x80..0x9F of Windows-1252; the undefined bytes map to their own C1 code.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

// Only 0x80 to 0x9F need the table: 0x80 gives U+20AC, while 0xE9 gives U+00E9 directly.
char16_t CodePageToWide(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) return kHigh[b - 0x80];
  return b;
}

// The reverse search through kHigh turns U+20AC, at index 0, back into 0x80. U+0080 is not in the
// table and so becomes '?'.
char WideToCodePage(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

std::u16string FromCodePage(std::string_view s) {
  std::u16string r;
  r.reserve(s.size());
  for (unsigned char b : s) r.push_back(CodePageToWide(b));
  return r;
}

std::string ToCodePage(std::u16string_view s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    // A surrogate pair is one character with no byte: one '?'.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) ++i;
    r.push_back(WideToCodePage(c));
  }
  return r;
}

namespace {
// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
size_t Utf8SeqLen(std::string_view s, size_t i, char32_t* out) {
  // Stores the code point in out only on success; a caller must not read it after a result of 0.
  unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) { *out = b; return 1; }
  size_t n;
  char32_t cp, min;
  if ((b & 0xE0) == 0xC0) { n = 2; cp = b & 0x1F; min = 0x80; }
  else if ((b & 0xF0) == 0xE0) { n = 3; cp = b & 0x0F; min = 0x800; }
  else if ((b & 0xF8) == 0xF0) { n = 4; cp = b & 0x07; min = 0x10000; }
  else return 0;
  // A sequence cut off by the end of the text is invalid, and this test keeps the loop below
  // inside s.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    unsigned char c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Rejects overlong forms, values beyond Unicode and encoded surrogates. C0 80 decodes to 0,
  // below the minimum of 0x80 for two bytes, and ED A0 80 gives U+D800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
  *out = cp;
  return n;
}
}  // namespace

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t n = Utf8SeqLen(s, i, &cp);
    if (!n) return false;
    i += n;
  }
  return true;
}

std::u16string FromUtf8(std::string_view s) {
  std::u16string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t n = Utf8SeqLen(s, i, &cp);
    // Only one byte is skipped, so decoding picks up again at the next valid start. A lone E2 82
    // therefore gives two U+FFFD.
    if (!n) { r.push_back(0xFFFD); ++i; continue; }
    i += n;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 make the pair D83D
      // DE00.
      cp -= 0x10000;
      r.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      r.push_back(static_cast<char16_t>(cp));
    }
  }
  return r;
}

std::string ToUtf8(std::u16string_view s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      // Undoes the split in FromUtf8: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
      // The extra step of i consumes the low half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;  // lone surrogate
    }
    if (cp < 0x80) r.push_back(static_cast<char>(cp));
    else if (cp < 0x800) { r.push_back(static_cast<char>(0xC0 | (cp >> 6))); r.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
    else if (cp < 0x10000) {
      // U+20AC, for example, becomes E2 82 AC.
      r.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      r.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      r.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      r.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return r;
}

DecodedText DecodeText(std::string_view bytes) {
  DecodedText d;
  // The mark counts only when the rest is valid UTF-8. Otherwise the whole input, mark included,
  // is decoded as Windows-1252. Empty input ends as Utf8 with LF.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF" && IsValidUtf8(bytes.substr(3))) {
    d.encoding = TextEncoding::Utf8Bom;
    d.text = FromUtf8(bytes.substr(3));
  } else if (IsValidUtf8(bytes)) {
    d.encoding = TextEncoding::Utf8;
    d.text = FromUtf8(bytes);
  } else {
    d.encoding = TextEncoding::CodePage;
    d.text = FromCodePage(bytes);
  }
  // The first line end decides how the file is written back.
  for (size_t i = 0; i < d.text.size(); ++i) {
    // The search stops at the first line end, so "a\r\nb\n" is reported as CRLF although the text
    // keeps both kinds.
    if (d.text[i] == u'\n') { d.lineEnding = LineEnding::LF; break; }
    if (d.text[i] == u'\r') {
      d.lineEnding = (i + 1 < d.text.size() && d.text[i + 1] == u'\n') ? LineEnding::CRLF : LineEnding::CR;
      break;
    }
  }
  return d;
}

std::u16string_view LineEndText(LineEnding e) {
  switch (e) {
    case LineEnding::CRLF: return u"\r\n";
    case LineEnding::CR: return u"\r";
    default: return u"\n";
  }
}

// Line ends are written as they stand in text. With CodePage, characters that have no byte are
// lost as '?'.
std::string EncodeText(std::u16string_view text, TextEncoding enc) {
  switch (enc) {
    case TextEncoding::Utf8Bom: return "\xEF\xBB\xBF" + ToUtf8(text);
    case TextEncoding::CodePage: return ToCodePage(text);
    case TextEncoding::Utf8: break;
  }
  return ToUtf8(text);
}

// ORs all bytes together, eight at a time, and tests the top bits once at the end. The memcpy
// allows data at any alignment, and the remaining bytes fall into the lowest byte, which the mask
// covers too. Empty input gives true.
bool IsAscii(std::string_view bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  uint64_t any = 0;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    any |= w;
  }
  for (; n > 0; ++p, --n) any |= static_cast<unsigned char>(*p);
  return (any & 0x8080808080808080ull) == 0;
}

// Each line is copied, so the result does not depend on text staying alive. "a\r\n\r\nb\n" gives
// "a", an empty line and "b".
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  EachLine(text, [&lines](const char16_t* p, size_t n) { lines.emplace_back(p, n); });
  return lines;
}

}  // namespace k41
