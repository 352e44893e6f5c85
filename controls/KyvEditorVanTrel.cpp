/*
 * Turns the bytes of a tokenised block file into text lines. ReadVanTrelLines checks the file
 * head, cuts the rest into blocks and passes each line's bytes to DecodeVanTrelLine, which expands
 * runs of spaces and looks up two-byte keyword tokens through VanTrelTokenName. The keyword tables
 * are built once, at the first lookup, and only read after that. A bad file head raises an
 * exception, while a line or token cut short at the end is decoded as far as it goes.
 */
#include "controls/KyvEditorVanTrel.h"

#include <array>

#include "platform/Exception.h"

namespace ctl {

namespace {

using TTable = std::array<std::string, 256>;

enum TSet { sDefault, s68K, sColdFire, sZ80, sH8, sPIC, sR3000, sCount };

std::array<TTable, sCount> MakeTables() {
  // An index that no loop or assignment fills stays an empty string, so its token adds no text.
  std::array<TTable, sCount> t;
  static const char* const kCommon[] = {"org", "equ", "defb", "defw", "defl", "defs", "db", "dw", "dl", "ds",
                                        "include", "dc", "if", "else", "endif", "and", "or", "xor", "not", "mod",
                                        "<<", ">>", "=", "<>", ">", "<", ">=", "<="};
  static const char* const kCommon44[] = {"align", "time$", "def", "report"};
  for (TTable& tab : t) {
    for (int i = 0; i < 28; ++i) tab[1 + i] = kCommon[i];
    for (int i = 0; i < 4; ++i) tab[44 + i] = kCommon44[i];
  }
  TTable& def = t[sDefault];
  def[48] = "bcs";
  def[49] = "beq";
  def[50] = "bmi";
  for (int i = 0; i < 32; ++i) def[64 + i] = std::string("r").append(std::to_string(i));
  def[255] = "elseif";
  t[sZ80][130] = "add";
  t[sZ80][179] = "ld";
  return t;
}

// Names match exactly, case included; any other name gets the default table.
const TTable& TableOf(std::string_view TokenSet) {
  static const std::array<TTable, sCount> tables = MakeTables();
  static constexpr std::pair<std::string_view, TSet> kNames[] = {
      {"68K", s68K}, {"COLDFIRE", sColdFire}, {"Z80", sZ80}, {"H8", sH8}, {"PIC", sPIC}, {"R3000", sR3000}};
  for (const auto& [name, set] : kNames)
    if (TokenSet == name) return tables[set];
  return tables[sDefault];
}

}  // namespace

std::string VanTrelTokenName(int Code, int Index, std::string_view TokenSet) {
  if (Index < 0 || Index > 255) return {};
  std::string s = TableOf(TokenSet)[Index];
  if (Code == 255)
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string DecodeVanTrelLine(std::string_view Line, std::string_view TokenSet) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string r;
  for (size_t i = 0; i < Line.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(Line[i]);
    // a second byte missing at the end of the line counts as 0
    const auto next = [&]() -> uint8_t { return ++i < Line.size() ? static_cast<uint8_t>(Line[i]) : 0; };
    // Bytes 1 to 8 stand for 2 to 9 spaces. A tab fills up to the next multiple of 8 in the
    // decoded text: after 5 characters it adds 3 spaces, after 8 it adds 8.
    if (b >= 1 && b <= 8) r.append(b + 1u, ' ');
    else if (b == 9) r.append(8 - r.size() % 8, ' ');
    else if (b == 10) r.append(next(), ' ');
    else if (b >= 11 && b <= 127) r.push_back(static_cast<char>(b));
    else if (b >= 128 && b <= 253) {
      r.push_back('[');
      r.push_back(kHex[b >> 4]);
      r.push_back(kHex[b & 15]);
      r.push_back(']');
    } else if (b >= 254) {
      const uint8_t x = next();
      r += VanTrelTokenName(b, x, TokenSet);
    }
  }
  return r;
}

std::vector<TVanTrelLine> ReadVanTrelLines(std::string_view Bytes, std::string_view TokenSet) {
  if (Bytes.size() < 2) throw k41::Exception(u"The Van-Trel block file is damaged: it has no file head");
  // Low byte first: bytes 10 and 1 give 266. The length includes these two bytes, so h is also the
  // offset of the first block.
  const size_t h = static_cast<uint8_t>(Bytes[0]) | static_cast<uint8_t>(Bytes[1]) << 8;
  if (h < 2 || h > Bytes.size())
    throw k41::Exception(u"The Van-Trel block file is damaged: its file head runs past the end of the file");
  std::vector<TVanTrelLine> lines;
  // pos never passes the end of Bytes, so the unsigned subtraction in the loop condition cannot
  // wrap.
  size_t pos = h;
  // a head that is not a line head, or a short one at the end, is skipped
  while (Bytes.size() - pos >= 4) {
    const uint8_t h0 = static_cast<uint8_t>(Bytes[pos]), h1 = static_cast<uint8_t>(Bytes[pos + 1]),
                  h2 = static_cast<uint8_t>(Bytes[pos + 2]);
    pos += 4;
    if (h0 != 0) continue;
    std::string raw = ((h2 & 0xE0) == 0x20 || (h2 & 0xE0) == 0xA0) ? "; " : "";
    const size_t end = Bytes.find('\0', pos);
    const size_t stop = end == std::string_view::npos ? Bytes.size() : end;
    raw.append(Bytes.substr(pos, stop - pos));
    pos = end == std::string_view::npos ? Bytes.size() : end + 1;
    // Only a line without the added prefix can match here, as the prefix puts a space second.
    if (raw.size() >= 2 && raw[0] == ';' && raw[1] == ';') raw.erase(0, 2);
    lines.push_back({DecodeVanTrelLine(raw, TokenSet), h1, static_cast<uint8_t>(h2 & 15)});
  }
  return lines;
}

}  // namespace ctl
