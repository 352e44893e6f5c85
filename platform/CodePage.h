// Conversions between the program's wide strings (UTF-16), UTF-8 text and the
// 8-bit "system code page" (Windows-1252). Nothing else in the program guesses
// at encodings: every conversion goes through here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace k41 {

// Windows-1252 byte -> UTF-16 code unit. The five bytes the code page leaves
// undefined map to U+0081, U+008D, U+008F, U+0090, U+009D so every byte
// round-trips.
char16_t CodePageToWide(unsigned char b);
// UTF-16 code unit -> Windows-1252 byte; a character with no byte gives '?'.
char WideToCodePage(char16_t c);

std::u16string FromCodePage(std::string_view s);
std::string ToCodePage(std::u16string_view s);

// UTF-8 <-> UTF-16. Invalid UTF-8 sequences become U+FFFD.
std::u16string FromUtf8(std::string_view s);
std::string ToUtf8(std::u16string_view s);
bool IsValidUtf8(std::string_view s);

// How a text file was encoded, so a source can be written back the same way.
enum class TextEncoding { Utf8, Utf8Bom, CodePage };
enum class LineEnding { LF, CRLF, CR };
// The line end's own characters.
std::u16string_view LineEndText(LineEnding e);

struct DecodedText {
  std::u16string text;      // line ends kept as they were
  TextEncoding encoding = TextEncoding::Utf8;
  LineEnding lineEnding = LineEnding::LF;
};

// Text files are UTF-8 when they are valid UTF-8 (a byte-order mark is
// dropped), otherwise Windows-1252.
DecodedText DecodeText(std::string_view bytes);
std::string EncodeText(std::u16string_view text, TextEncoding enc);

// Splits text into lines on CR LF, LF or a lone CR. A final line end does not
// start another (empty) line.
std::vector<std::u16string> SplitLines(std::u16string_view text);

// Calls line(first, length) for every line of text, split as SplitLines
// splits: on CR LF, LF or a lone CR, a final line end starting no line.
template <typename CharT, typename Line>
void EachLine(std::basic_string_view<CharT> text, Line line) {
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] != CharT('\r') && text[j] != CharT('\n')) ++j;
    line(text.data() + i, j - i);
    if (j < text.size() && text[j] == CharT('\r')) {
      ++j;
      if (j < text.size() && text[j] == CharT('\n')) ++j;
    } else if (j < text.size()) {
      ++j;
    }
    i = j;
  }
}

// True when no byte is above 0x7F: UTF-8, Windows-1252 and the wide text agree.
bool IsAscii(std::string_view bytes);

}  // namespace k41
