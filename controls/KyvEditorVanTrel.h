// The Van-Trel tokenised block file: a word giving the length of the file
// head, then line blocks, each a 4-byte head and the line's bytes up to a 0
// byte. Keywords are one-byte indexes into the keyword table of a token set.
// Read only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ctl {

// Keyword Index (0 .. 255) of the table named TokenSet; upper case when Code
// is 255.
std::string VanTrelTokenName(int Code, int Index, std::string_view TokenSet);

// The text of one line's bytes.
std::string DecodeVanTrelLine(std::string_view Line, std::string_view TokenSet);

struct TVanTrelLine {
  std::string Text;
  uint8_t Error = 0;  // error number, 0 = none
  uint8_t Mark = 0;   // marker number, 0 = none
};

// Every line of a block file. A file too short for its head word, or whose
// head runs past its end, raises k41::Exception.
std::vector<TVanTrelLine> ReadVanTrelLines(std::string_view Bytes, std::string_view TokenSet);

}  // namespace ctl
