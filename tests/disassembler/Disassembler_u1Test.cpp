// The definition-file disassembler: commands, numbers, labels, messages, the
// bounds of the code map and tables, and the closing EQU lines.
#include "disassembler/Disassembler_u1.h"

#include <gmock/gmock.h>

#include <map>

#include "DisassemblerTestUtil.h"
#include "isa/K4180_Instruction.h"

namespace {

using namespace distest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using k4180::MakeWord;
using k4180::MakeWord14;

// "f" files come from memory.
class FileHost : public tools::TextDisassemblerHost {
 public:
  // Keyed by the text that follows the "f" command; a name not listed here counts as a missing
  // file.
  std::map<std::u16string, std::string> files;
  std::optional<std::string> ReadBinaryFile(const std::u16string& name, size_t maxBytes) override {
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second.substr(0, maxBytes);
  }
};

class DefinitionTest : public DisassemblerTest {
 protected:
  FileHost host;
  // Stores the bytes as the file "data" and puts "fdata" in front of the definition, so they load
  // at address 0 before its own commands run. The host is a member, so a test can still read its
  // code view afterwards.
  std::vector<std::string> DisWith(const std::string& bytes, std::vector<std::string> definition, Switches sw = {}) {
    host.files[u"data"] = bytes;
    definition.insert(definition.begin(), "fdata");
    return Dis(host, definition, sw);
  }
};

// Counts are hex: a8 takes 8 bytes, aB 11 and a32 50. A quote character is written as $22, since
// it would end the quoted text. Byte strings with zeros are built with an explicit length, or they
// would stop at the first zero.
TEST_F(DefinitionTest, StringLinesGatherPrintableRuns) {
  EXPECT_THAT(DisWith(std::string("Hello\0\"x", 8), {"a8"}), ElementsAre(Line("", R"(DEFB "Hello",$00,$22,"x")")));
  // A string opens only while the line is at most 40 characters long.
  EXPECT_THAT(DisWith(std::string(10, '\0') + "A", {"aB"}),
              ElementsAre(Line("", R"(DEFB $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,"A")")));
  // Ten $00 items with their commas take 39 characters and eleven take 43, so here the A is past
  // the limit and begins a new line.
  EXPECT_THAT(DisWith(std::string(11, '\0') + "A", {"aC"}),
              ElementsAre(Line("", "DEFB $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00"), Line("", R"(DEFB "A")")));
  // 48 items a line, and a labelled address starts a line.
  EXPECT_THAT(DisWith(std::string(50, 'z'), {"a32"}),
              ElementsAre(Line("", "DEFB \"" + std::string(48, 'z') + "\""), Line("", R"(DEFB "zz")")));
  // The label at address 2 breaks the run in two, so that its name can stand at the start of a
  // line.
  EXPECT_THAT(DisWith("ABCD", {"L2 mid", "a4"}), ElementsAre(Line("", R"(DEFB "AB")"), Line("mid", R"(DEFB "CD")")));
}

// A byte equal to a data label's value is written as the name, here $41 as capA. The second d41
// doesn't replace the first name. Eight bytes fill a line, so the ninth goes on the next.
TEST_F(DefinitionTest, ByteLinesNameDataLabelsAndShowCharacters) {
  // The literal is split because B to F are hex digits and would be read as part of the escape
  // before them.
  EXPECT_THAT(DisWith("A\x1F\x80\x7F" "BCDEF", {"d41 capA", "d41 again", "b9"}),
              ElementsAre(Line("", "DEFB capA,$1F,$80,$7F,$42,$43,$44,$45", "A..\x7F" "BCDE"),
                          Line("", "DEFB $46", "F"), Equ("capA", "$0041")));
}

// The count is in bytes, and words are stored low byte first. Five bytes hold two words with one
// byte over, so an ORG line moves the address on to $0005.
TEST_F(DefinitionTest, WordLinesLabelTheirValues) {
  // Two items of w5, then the size check; both targets get EQU lines, as
  // neither starts a line.
  EXPECT_THAT(DisWith(std::string("\x10\x00\x20\x00\x30", 5), {"w5"}),
              ElementsAre(Line("", "DEFW L0010,L0020"), Line("", "ORG $0005", "Data size error!"),
                          Equ("L0010", "$0010"), Equ("L0020", "$0020")));
  // A value beyond the code map stays a number.
  EXPECT_THAT(DisWith(std::string("\x00\x20", 2), {"w2"}), ElementsAre(Line("", "DEFW $2000")));
}

// s10 covers 16 bytes, and a fill of 1FF is cut to its low byte, $FF. A label inside the fill
// can't start a line, so it is defined back from the end: 16 - 3 gives *-13.
TEST_F(DefinitionTest, FillLinesCheckTheFill) {
  EXPECT_THAT(DisWith(std::string(16, '\xFF'), {"s10 FF"}), ElementsAre(Line("", "DEFS $0010,$FF")));
  std::string bytes(16, '\xFF');
  bytes[2] = 0;
  bytes[15] = 1;
  EXPECT_THAT(DisWith(bytes, {"L3 in", "s10 1FF", "b1"}),
              ElementsAre(Line("", "DEFS $0010,$FF"), Equ("in", "*-13"), "; Not fill value at $0002",
                          "; Not fill value at $000F", Line("", "DEFB $00", ".")));
}

// The comment and the empty line leave no output, while "c" passes its text on with the leading
// spaces and "_" gives a blank line.
TEST_F(DefinitionTest, TextEmptyLinesCommentsAndOrigins) {
  EXPECT_THAT(Dis({"; not output", "", "c  ; as it stands", "_", "o1234"}),
              ElementsAre("  ; as it stands", "", Line("", "ORG $1234")));
}

// Addresses are hex unless % makes them decimal, so o%16 is $0010. Blanks are skipped, two minus
// signs cancel out, and reading stops at the first character that can't belong to the number, as
// in 0010x. In the last case the dot stands for 3, so "b." takes 3 bytes.
TEST_F(DefinitionTest, NumberSyntax) {
  const std::pair<const char*, const char*> kOrigins[] = {
      {"o10", "ORG $0010"},     {"o%16", "ORG $0010"}, {"o 1f", "ORG $001F"}, {"o\t--1F", "ORG $001F"},
      {"o-0", "ORG $0000"},     {"o%", "ORG $0000"},   {"o0010x", "ORG $0010"},
  };
  for (const auto& [line, org] : kOrigins) EXPECT_THAT(Dis({line}), ElementsAre(Line("", org))) << line;
  // "@" turns an end address into a count, "." is the current address.
  EXPECT_THAT(DisWith("", {"o10", "b@12", "o3", "L. here", "b."}),
              ElementsAre(Line("", "ORG $0010"), Line("", "DEFB $00,$00", ".."), Line("", "ORG $0003"),
                          Line("here", "DEFB $00,$00,$00", "...")));
}

// Table and slot numbers are decimal and % makes them hex, the reverse of addresses, so t%1F picks
// table 31. The clear commands are why early and gone don't appear, and y7 has no name to print.
TEST_F(DefinitionTest, DisplacementNamesWithPlantOffsets) {
  const std::vector<std::string> def = {"y3 early", "tclear", "y3 first", "t%1F", "z+2 second",
                                        "t5",       "y1 gone", "t5clear",  "y7"};
  // Differs from Equ in the two spaces after the semicolon.
  auto slot = [](const std::string& name, const std::string& n) {
    std::string s = name + " ";
    s.resize(16, ' ');
    s += "EQU " + n;
    s.resize(48, ' ');
    return s + ";  ";
  };
  EXPECT_THAT(Dis(def, {.plantOffsets = true}), ElementsAre(slot("first", "3"), slot("second", "2"), ""));
  EXPECT_THAT(Dis(def), IsEmpty());
}

// A stop leaves its message or nothing at all; even the text of "c before", which came earlier, is
// not in the output.
TEST_F(DefinitionTest, FailuresStopTheRun) {
  EXPECT_THAT(Dis({"c before", "r", "cafter"}), ElementsAre("Didn't understand this : r"));
  // The command letter has to be the first character, so the leading space makes this line
  // unknown.
  EXPECT_THAT(Dis({" b1"}), ElementsAre("Didn't understand this :  b1"));
  EXPECT_THAT(Dis({"L10 a", "L20 a", "cafter"}), ElementsAre("Duplicate symbol a"));
  // Data and code labels share one set of names.
  EXPECT_THAT(Dis({"d10 a", "L20 a"}), ElementsAre("Duplicate symbol a"));
  // A number that cannot be read stops without a word, also a missing fill.
  for (const char* bad : {"bq", "s10", "s10 q", "t%", "o", "L", "dxyz"})
    EXPECT_THAT(Dis({"c before", bad, "cafter"}), IsEmpty()) << bad;
}

TEST_F(DefinitionTest, MissingFilesAreReportedAndTheRunGoesOn) {
  EXPECT_THAT(Dis(host, {"fmissing.bin", "f", "cafter"}),
              ElementsAre("File not found \"missing.bin\"", "File not found \"\"", "after"));
}

TEST_F(DefinitionTest, TheLabelTableStopsAboveItsLimit) {
  auto labels = [](int n) {
    std::vector<std::string> def;
    // The decimal text is read as hex, but different texts still give different addresses, so no
    // label repeats another.
    for (int i = 0; i < n; ++i) def.push_back("d" + std::to_string(i + 1) + " n" + std::to_string(i));
    return def;
  };
  // Each label gives one EQU line, so the size of the output tells how many labels were kept.
  EXPECT_EQ(Dis(labels(emu::kLabelTableLimit)).size(), static_cast<size_t>(emu::kLabelTableLimit));
  EXPECT_THAT(Dis(labels(emu::kLabelTableLimit + 1)), IsEmpty());
}

// Both runs use the same host and memory image, so a label, slot name or output line left over
// from the first would show as a difference.
TEST_F(DefinitionTest, ARunGivesTheSameOutputTwice) {
  Plant(0, {MakeWord14(2, 15, false, 0, 127, 5), MakeWord(1, 15, false, 0, 1, 1, 64), 7});
  const std::vector<std::string> def = {"Z", "L0 start", "d7 seven", "i3", "b2", "y1 yy"};
  const auto first = Dis(host, def, {.commentAddr = true, .plantOffsets = true, .rename = true});
  EXPECT_EQ(Dis(host, def, {.commentAddr = true, .plantOffsets = true, .rename = true}), first);
}

// Anything that would leave the code map or a table is said in a line of its
// own, and the run goes on.
TEST_F(DefinitionTest, OutOfRangeArgumentsAreReportedAndSkipped) {
  // The code map covers 0 to $1FFF. An origin of $2000 is still accepted as its end, but one byte
  // placed there reaches $2001 and is refused. In the last rows t32 and y64 are decimal, while
  // z%40 is hex for the same 64.
  const struct {
    std::vector<std::string> def;
    std::vector<std::string> out;
  } kCases[] = {
      {{"o2001"}, {"; The address $2001 lies outside the code map (line 1: o2001)"}},
      {{"o-1"}, {"; The address -$0001 lies outside the code map (line 1: o-1)"}},
      {{"o2000", "b1"},
       {Line("", "ORG $2000"), "; The range from $2000 to $2001 lies outside the code map (line 2: b1)"}},
      {{"o1FF0", "i20"},
       {Line("", "ORG $1FF0"), "; The range from $1FF0 to $2010 lies outside the code map (line 2: i20)"}},
      {{"b-1"}, {"; The range from $0000 to -$0001 lies outside the code map (line 1: b-1)"}},
      {{"w@2002"}, {"; The range from $0000 to $2002 lies outside the code map (line 1: w@2002)"}},
      {{"s2001 0"}, {"; The range from $0000 to $2001 lies outside the code map (line 1: s2001 0)"}},
      {{"a-%1"}, {"; The range from $0000 to -$0001 lies outside the code map (line 1: a-%1)"}},
      {{"L2000 far"}, {"; The label address $2000 lies outside the code map (line 1: L2000 far)"}},
      {{"t32"}, {"; The table number 32 lies outside 0-31 (line 1: t32)"}},
      {{"t-1"}, {"; The table number -1 lies outside 0-31 (line 1: t-1)"}},
      {{"y64 a"}, {"; The slot number 64 lies outside 0-63 (line 1: y64 a)"}},
      {{"z%40 a"}, {"; The slot number 64 lies outside 0-63 (line 1: z%40 a)"}},
  };
  for (const auto& c : kCases) {
    auto def = c.def;
    def.push_back("cnext");
    auto expected = c.out;
    expected.push_back("next");
    EXPECT_THAT(Dis(def), ElementsAreArray(expected))
        << c.def.back();
  }
}

TEST_F(DefinitionTest, ALongImmediatePastTheCountIsASizeError) {
  // The instruction at $00FF takes the word at $0100 as its immediate, although the count ends
  // there. It is decoded whole, and the ORG line then sets the address back to $0100. The cell at
  // $00FE is not planted and gives the extended op line.
  Plant(0xFF, {MakeWord(1, 15, false, 0, 1, 2, 64), 0xCAFE});
  EXPECT_THAT(Dis({"Z", "oFE", "i@100"}),
              ElementsAre(Line("", "ORG $00FE"), Code("{extended op=$F}"), Code("add nf r1,r2,#$0000CAFE"),
                          Line("", "ORG $0100", "Data size error!")));
}

TEST_F(DefinitionTest, ALongImmediatePastTheEndIsNotDecoded) {
  // 8191 is $1FFF, the last cell, so none is left for the immediate.
  Plant(8191, {MakeWord(1, 15, false, 0, 1, 1, 64)});
  EXPECT_THAT(Dis({"Z", "o1FFF", "i1", "cnext"}),
              ElementsAre(Line("", "ORG $1FFF"),
                          "; The long immediate of the instruction at $1FFF lies outside the code map; "
                          "the instruction is not decoded",
                          Line("", "ORG $2000", "Data size error!"), "next"));
}

TEST_F(DefinitionTest, AFileRunningPastTheEndLoadsWhatFits) {
  host.files[u"big"] = "ABCDE";
  // Two cells remain from $1FFE on, so A and B are loaded and the other three bytes are dropped.
  EXPECT_THAT(Dis(host, {"o1FFE", "fbig", "b2"}),
              ElementsAre("; The file runs past the end of the code map: 2 of 5 bytes loaded (line 2: fbig)",
                          Line("", "ORG $1FFE"), Line("", "DEFB $41,$42", "AB")));
}

// Labels referenced but never starting a line get EQU lines, so the output
// reassembles.
TEST_F(DefinitionTest, ReferencedLabelsAreAlwaysDefined) {
  // In 14 bits 0x3FFE is -2. The branch at 2 counts from the next address, 3, so it leads to 1,
  // which holds the first instruction's immediate and never starts a line.
  Plant(0, {MakeWord(1, 15, false, 0, 1, 1, 64), 1, MakeWord14(2, 15, false, 0, 127, 0x3FFE)});
  EXPECT_THAT(Dis({"Z", "i3"}, {.rename = true}),
              ElementsAre(Code("add nf r1,#$00000001"), Code("br L0001"), "", Equ("L0001", "$0001")));
  // Inside a "w" run, and at address 0 after an ORG line marked it placed.
  EXPECT_THAT(DisWith(std::string("\x03\x00\x05\x00", 4), {"w4"}),
              ElementsAre(Line("", "DEFW L0003,L0005"), Equ("L0003", "$0003"), Equ("L0005", "$0005")));
  // The word at $0010 is 0, the address of start. The listing begins at $0010, so an EQU line has
  // to define the name.
  EXPECT_THAT(DisWith("", {"o10", "L0 start", "w2"}),
              ElementsAre(Line("", "ORG $0010"), Line("", "DEFW start"), Equ("start", "$0000")));
  // A code label whose address never starts a line.
  EXPECT_THAT(DisWith("", {"L100 far", "b1"}), ElementsAre(Line("", "DEFB $00", "."), Equ("far", "$0100")));
}

// 768 rows of 8 cells cover $0000 to $17FF, which is less than the whole code map, so the last row
// begins at $17F8.
TEST_F(DefinitionTest, HexViewOfTheCodeMap) {
  DisWith("AB\x01", {});
  ASSERT_EQ(host.code.size(), 768u);
  EXPECT_EQ(k41::ToUtf8(host.code[0]),
            "0000  00000041 00000042 00000001 00000000 00000000 00000000 00000000 00000000 ; AB......");
  EXPECT_EQ(k41::ToUtf8(host.code[767]).substr(0, 15), "17F8  00000000 ");
  // After "Z" the view shows the planted image, with FFFFFFFF in the cells left alone. The text
  // column goes by the low byte, so 17F appears as the character 7F.
  Plant(0x10, {0x7E, 0x17F});
  Dis(host, {"Z"});
  EXPECT_EQ(k41::ToUtf8(host.code[2]),
            "0010  0000007E 0000017F FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF ; ~\x7F......");
}

}  // namespace
