/*
 * Checks the decoding of Van Trel block files from hand-made bytes, then the small text helpers
 * used when documents are saved. A single line is decoded first, then whole files with their head
 * and line heads, then heads that must be refused. Token names depend on the processor name passed
 * along with the bytes.
 */
#include "controls/KyvEditorVanTrel.h"

#include <gtest/gtest.h>

#include "controls/KyvEditorDocs.h"
#include "platform/Exception.h"
#include "ByteText.h"

namespace ctl {
namespace {

// Small bytes stand for runs of blanks one longer than their value, 10 takes its count from the
// next byte, and 9 pads to the next multiple of 8. 254 and 255 take a token index from the next
// byte, for lower and upper case names. High bytes with no meaning appear in hex instead of being
// lost.
TEST(VanTrelBlocks, LineBytesDecode) {
  const std::pair<std::string, std::string> cases[] = {
      {Bytes({3, 'A'}), "    A"},
      {Bytes({1, 8}), std::string(2 + 9, ' ')},
      {Bytes({10, 5}), "     "},
      {Bytes({10}), ""},  // the count byte missing: 0
      {Bytes({255, 1}), "ORG"},
      {Bytes({254, 1}), "org"},
      {Bytes({254, 67}), "r3"},
      {Bytes({255, 255}), "ELSEIF"},
      {Bytes({254, 44, ' ', 254, 45}), "align time$"},
      {Bytes({254, 0, 254, 200, 'x'}), "x"},  // empty entries give nothing
      {Bytes({254}), ""},
      {Bytes({200}), "[C8]"},
      {Bytes({128, 253}), "[80][FD]"},
      {"abcdefgh" + Bytes({9, 'z'}), "abcdefgh        z"},
      {"abc" + Bytes({9, 'z'}), "abc     z"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DecodeVanTrelLine(in, "K41"), out);
  EXPECT_EQ(DecodeVanTrelLine(Bytes({254, 130, ' ', 255, 179}), "Z80"), "add LD");
  EXPECT_EQ(DecodeVanTrelLine(Bytes({254, 130}), "z80"), "");  // names compare exactly
  EXPECT_EQ(DecodeVanTrelLine(Bytes({254, 48}), "68K"), "");
  EXPECT_EQ(VanTrelTokenName(255, 28, "PIC"), "<=");
  // A processor name that matches nothing still finds a name at index 48, while "68K" above has
  // none there.
  EXPECT_EQ(VanTrelTokenName(254, 48, "anything"), "bcs");
}

TEST(VanTrelBlocks, HeadsAndLines) {
  const std::string file = Bytes({6, 0, 'x', 'x', 'x', 'x'})      // a head of 6 bytes
                           + Bytes({0, 0, 0x23, 0}) + "note" + Bytes({0})  // comment, marker 3
                           + Bytes({1, 2, 3, 4})                   // not a line head: skipped
                           + Bytes({0, 7, 0x05, 0}) + ";;ld" + Bytes({0})
                           + Bytes({0, 0, 0xA0, 0}) + ";;kept" + Bytes({0})
                           + Bytes({0, 0, 0, 0}) + Bytes({255, 2});  // ends with the file
  // The added zeros must not produce a fifth line.
  const auto lines = ReadVanTrelLines(file + Bytes({0, 0}), "K41");  // a short head at the end
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].Text, "; note");
  // The marker is the low half of the third byte: 0x23 gives 3.
  EXPECT_EQ(lines[0].Mark, 3);
  EXPECT_EQ(lines[0].Error, 0);
  EXPECT_EQ(lines[1].Text, "ld");
  EXPECT_EQ(lines[1].Error, 7);
  EXPECT_EQ(lines[1].Mark, 5);
  EXPECT_EQ(lines[2].Text, "; ;;kept");
  EXPECT_EQ(lines[3].Text, "EQU");
  // A head of 2 bytes, just its own length field, is the smallest accepted.
  EXPECT_TRUE(ReadVanTrelLines(Bytes({2, 0}), "K41").empty());
}

TEST(VanTrelBlocks, DamagedHeadsAreRefused) {
  // Refused are files too short for the length field, lengths below 2, and a length of 9 in a file
  // of 7 bytes.
  for (const std::string& file : {std::string(), Bytes({2}), Bytes({1, 0, 0, 0, 0, 0}), Bytes({0, 0}),
                                  Bytes({9, 0, 0, 0, 0, 0, 0})})
    EXPECT_THROW(ReadVanTrelLines(file, "K41"), k41::Exception) << file.size();
}

TEST(TextDocuments, TabsPrefixesAndPadding) {
  // A column already on a tab stop gets a full 8 blanks, not none.
  EXPECT_EQ(PadToTab(8), std::string(8, ' '));
  EXPECT_EQ(PadToTab(3), std::string(5, ' '));
  EXPECT_EQ(Spaces(-1), "");
  const std::pair<const char*, std::string> lines[] = {
      {"{{TAB}}x", "\tx"}, {"{{abc", "abc"}, {"}}abc", "abc"}, {"{abc", "{abc"}, {"{", "{"}, {"{{", ""},
      {"x{{", "x{{"}};
  for (const auto& [in, out] : lines) EXPECT_EQ(TextLineForSave(in), out) << in;
  EXPECT_TRUE(PrefixEqual("[A] x", "[A]", 3));
  EXPECT_FALSE(PrefixEqual("[A] x", "[a]", 3));
  EXPECT_FALSE(PrefixEqual("[A", "[A]", 3));
  EXPECT_TRUE(PrefixEqual("", "", 0));
}

}  // namespace
}  // namespace ctl
