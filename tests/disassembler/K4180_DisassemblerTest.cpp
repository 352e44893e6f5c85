// The instruction decoder, driven through "Z" and "i" over the program image.
#include "disassembler/K4180_Disassembler.h"

#include <gmock/gmock.h>

#include "DisassemblerTestUtil.h"
#include "disassembler/MirelText.h"
#include "isa/K4180_Instruction.h"

namespace {

using namespace distest;
using ::testing::ElementsAre;
using k4180::MakeWord;
using k4180::MakeWord14;

constexpr uint32_t A = 15;  // unconditional
// Condition 3, printed as "nz" right after the mnemonic, as in "cp nz nf r2,r3".
constexpr uint32_t NZ = 3;

// One instruction and the first line it must decode to. The f bit shows in two ways: arithmetic
// names print "nf" when it is clear, while "ld" prints "f" when it is set.
struct DecodeCase {
  const char* what;
  // `next` lands at address 1 and belongs to the instruction just when `word` takes a long
  // immediate, which is class 1 with a 7-bit field of 64. Class 3 with the same field stays one
  // word and reads as offset -64.
  uint32_t word, next;
  // Turns on the alias names: one word reads "ld r1,r3" with it and "or nf r1,rzero,r3" without.
  bool rename;
  const char* text;
};

// Every row of the text table, the edge cases and the renaming on and off.
const DecodeCase kDecodeCases[] = {
    {"zero word renamed", 0, 0, true, "nop"},
    {"zero word plain", 0, 0, false, "add c nf rzero,rzero"},
    {"or of nothing is a clear", MakeWord(0, A, true, 5, 1, 0, 0), 0, true, "ld f r1,#0"},
    {"or from rzero is a move", MakeWord(0, A, false, 5, 1, 0, 3), 0, true, "ld r1,r3"},
    {"or from rzero unrenamed", MakeWord(0, A, false, 5, 1, 0, 3), 0, false, "or nf r1,rzero,r3"},
    {"sub into rzero is cp", MakeWord(0, NZ, false, 2, 0, 2, 3), 0, true, "cp nz nf r2,r3"},
    {"sbc into rzero is cpc", MakeWord(0, A, true, 3, 0, 2, 3), 0, true, "cpc r2,r3"},
    {"two-operand form", MakeWord(0, A, true, 0, 5, 5, 6), 0, true, "add r5,r6"},
    {"three-operand form", MakeWord(0, A, false, 6, 1, 2, 3), 0, true, "xor nf r1,r2,r3"},
    {"op 15", MakeWord(0, A, false, 15, 1, 2, 3), 0, true, "{op=$F} nf r1,r2,r3"},
    {"illegal condition", MakeWord(0, 11, false, 0, 1, 2, 3), 0, true, "add {Illegal cond} nf r1,r2,r3"},
    {"lock condition", MakeWord(0, 14, true, 0, 1, 2, 3), 0, true, "add lock r1,r2,r3"},
    {"lock with nf", MakeWord(0, 14, false, 12, 1, 2, 3), 0, true, "asr lock nf r1,r2,r3"},
    {"class 1 clear", MakeWord(1, A, true, 5, 4, 0, 0), 0, true, "ld f r4,#0"},
    {"class 1 move", MakeWord(1, A, false, 5, 4, 2, 0), 0, true, "ld r4,r2"},
    {"class 1 load immediate", MakeWord(1, A, false, 5, 4, 0, 5), 0, true, "ld r4,#5"},
    {"class 1 long load", MakeWord(1, A, false, 5, 4, 0, 64), 0x12345678, true, "ld r4,#$12345678"},
    {"cp with -63", MakeWord(1, A, false, 2, 0, 3, 65), 0, true, "cp nf r3,#-63"},
    {"cpc with 63", MakeWord(1, A, false, 3, 0, 3, 63), 0, true, "cpc nf r3,#63"},
    {"slam prints ra", MakeWord(1, A, false, 13, 1, 2, 0x1B), 0, true, "slam nf r2,#%0000 0000 00 01 10 11"},
    {"slam long control", MakeWord(1, A, false, 13, 1, 2, 64), 0x0F1B, true, "slam nf r2,#%0000 1111 00 01 10 11"},
    {"slam unrenamed", MakeWord(1, A, false, 13, 1, 2, 5), 0, false, "slam nf r1,r2,#5"},
    {"class 1 two-operand", MakeWord(1, A, true, 0, 5, 5, 1), 0, true, "add r5,#1"},
    {"class 1 negative", MakeWord(1, A, false, 0, 1, 2, 127), 0, true, "add nf r1,r2,#-1"},
    {"class 1 long unrenamed", MakeWord(1, A, false, 1, 1, 2, 64), 0xFFFFFFFF, false, "adc nf r1,r2,#$FFFFFFFF"},
    {"inc", MakeWord14(2, A, false, 0, 5, 1), 0, true, "inc nf r5"},
    {"inc unrenamed", MakeWord14(2, A, false, 0, 5, 1), 0, false, "add nf r5,#1"},
    {"dec", MakeWord14(2, A, true, 2, 5, 1), 0, true, "dec r5"},
    {"class 2 slam", MakeWord14(2, A, false, 13, 3, 0x0F1B), 0, true, "slam nf r3,#%0000 1111 00 01 10 11"},
    {"class 2 slam of -1", MakeWord14(2, A, false, 13, 3, 0x3FFF), 0, true, "slam nf r3,#%1111 1111 11 11 11 11"},
    {"imm14 8191", MakeWord14(2, A, false, 0, 5, 8191), 0, true, "add nf r5,#8191"},
    {"imm14 8192", MakeWord14(2, A, false, 4, 5, 8192), 0, true, "and nf r5,#-8192"},
    {"load", MakeWord(3, A, true, 0, 1, 2, 0), 0, false, "ld f r1,[r2]"},
    {"load with offset", MakeWord(3, A, true, 0, 1, 2, 125), 0, false, "ld f r1,-3[r2]"},
    {"class 3 offset 64 is -64", MakeWord(3, A, true, 0, 1, 2, 64), 0, false, "ld f r1,-64[r2]"},
    {"store", MakeWord(3, A, false, 1, 1, 2, 5), 0, false, "ld 5[r2],r1"},
    {"load before 0", MakeWord(3, A, false, 2, 1, 2, 0), 0, false, "ld r1,[r2]"},
    {"load before +1", MakeWord(3, A, false, 2, 1, 2, 1), 0, false, "ld r1,+[r2]"},
    {"load before -1", MakeWord(3, A, false, 2, 1, 2, 127), 0, false, "ld r1,-[r2]"},
    {"load before +8", MakeWord(3, A, false, 2, 1, 2, 8), 0, false, "ld r1,+[r2,8]"},
    {"store before -8", MakeWord(3, A, false, 3, 1, 4, 120), 0, false, "ld -[r4,-8],r1"},
    {"load after +1", MakeWord(3, A, false, 4, 1, 2, 1), 0, false, "ld r1,[r2]+"},
    {"load after -1", MakeWord(3, A, false, 4, 1, 2, 127), 0, false, "ld r1,[r2]-"},
    {"load after +2", MakeWord(3, A, false, 4, 1, 2, 2), 0, false, "ld r1,[r2,2]+"},
    {"store after -2", MakeWord(3, NZ, true, 5, 4, 3, 126), 0, false, "ld nz f [r3,-2]-,r4"},
    {"jp with f", MakeWord(3, A, true, 7, 0, 124, 0), 0, false, "jp ilr"},
    {"jp without f", MakeWord(3, A, false, 7, 0, 124, 0), 0, false, "jp nf ilr"},
    {"unplanted word", 0xFFFFFFFF, 0, true, "{extended op=$F}"},
    {"extended op 8", MakeWord(3, NZ, false, 8, 1, 2, 3), 0, true, "{extended op=$8}"},
};

// Each row runs alone at address 0, and `what` names the failing form.
TEST_F(DisassemblerTest, DecodesEveryForm) {
  for (const DecodeCase& c : kDecodeCases) {
    ClearMemoryImage();
    Plant(0, {c.word, c.next});
    // The number after "i" counts words, not instructions. A long immediate needs 2; giving 2 to a
    // one-word form would decode `next` as a second line.
    const bool isLong = k4180::HasLongImmediate(c.word);
    const auto out = Dis({"Z", isLong ? "i2" : "i1"}, {.rename = c.rename});
    // Stops here on empty output, because the next check reads out[0].
    ASSERT_FALSE(out.empty()) << c.what;
    EXPECT_EQ(out[0], Code(c.text)) << c.what;
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // A jump is followed by an empty line, hence two lines.
    const bool jump = std::string(c.text).rfind("jp", 0) == 0;
    EXPECT_EQ(out.size(), jump ? 2u : 1u) << c.what;  // a long immediate is one line, no size error
  }
}

// Registers 0 and 124 to 127 print fixed names whatever the table holds; the others follow the
// table while the switch is on.
TEST_F(DisassemblerTest, RegisterNamesReplaceAllButTheFixedOnes) {
  // add r5,r123,lr / rzero / ilr..pc through the names table.
  Plant(0, {MakeWord(0, A, true, 0, 5, 123, 6), MakeWord(0, A, true, 0, 0, 124, 125),
            MakeWord(0, A, true, 0, 126, 127, 0)});
  // With the switch on, register 123 takes its table entry, r123 until it is renamed. The fixed
  // name lr appears when the switch is off.
  EXPECT_THAT(Dis({"Z", "i3"}, {.registerNames = true}),
              ElementsAre(Code("add r5,r123,r6"), Code("add rzero,ilr,flr"), Code("add status,pc,rzero")));

  emu::SetDisassemblerRegisterName(5, u"count");
  emu::SetDisassemblerRegisterName(123, u"ret");
  // Naming the fixed registers must leave the text as it was: rzero, ilr, flr, status and pc come
  // out unchanged below, while 5 and 123 change.
  for (int n : {0, 124, 125, 126, 127}) emu::SetDisassemblerRegisterName(n, u"named");
  emu::SetDisassemblerRegisterName(128, u"bad");  // ignored
  emu::SetDisassemblerRegisterName(-1, u"bad");
  EXPECT_THAT(Dis({"Z", "i3"}, {.registerNames = true}),
              ElementsAre(Code("add count,ret,r6"), Code("add rzero,ilr,flr"), Code("add status,pc,rzero")));
  // With the switch off the table is not consulted, so the same word shows r5 and lr although both
  // registers have been renamed.
  EXPECT_THAT(Dis({"Z", "i1"}, {.registerNames = false}), ElementsAre(Code("add r5,lr,r6")));

  emu::ResetDisassemblerRegisterNames();
  EXPECT_EQ(emu::Mirel().DisassemblerRegisterNames[5], u"r5");
}

// The state reached through emu::Mirel() can be swapped by a TMirelScope. The test alternates
// between two states to show that a run in one leaves the other's names and code map alone.
TEST_F(DisassemblerTest, TwoDisassemblersKeepTheirOwnNamesAndCodeMaps) {
  const uint32_t add = MakeWord(0, A, true, 0, 5, 5, 6);
  Plant(0, {add});
  emu::TMirelState other;
  emu::SetDisassemblerRegisterName(5, u"count");  // in the fixture's
  // Makes `other` current for one run; the fixture's state is back when the scope object dies at
  // the return.
  auto inOther = [&](const std::vector<std::string>& definition) {
    emu::TMirelScope use{other};
    return Dis(definition, {.registerNames = true});
  };
  // The second round would show a name lost or an image replaced by the run in `other`.
  for (int round = 0; round < 2; ++round) {
    EXPECT_THAT(Dis({"Z", "i1"}, {.registerNames = true}), ElementsAre(Code("add count,r6")));
    EXPECT_THAT(inOther({"_"}), ElementsAre(""));
  }
  // Only the fixture's took over the image.
  EXPECT_EQ(emu::MirelCodeRows()[0].substr(0, 14), u"0000  " + emu::Hex(add, 8));
  // `other` stays current to the end of the test. Its definition had no "Z", so its first cell
  // still reads zero. The 14 characters compared are a four-digit address, two spaces and eight
  // hex digits.
  emu::TMirelScope use{other};
  EXPECT_EQ(emu::MirelCodeRows()[0].substr(0, 14), u"0000  00000000");
}

TEST_F(DisassemblerTest, JumpsLabelTheirTargetsAndEndWithAnEmptyLine) {
  // A branch counts from the word after itself: 0 + 1 + 3 = 4 for the first, and 2 + 1 - 3 = 0 for
  // the third, as 0x3FFD is -3 in 14 bits. The jl field is the address itself.
  Plant(0, {MakeWord14(2, A, false, 0, 127, 3),      // br to 4
            MakeWord14(3, A, false, 6, 123, 0x10),   // jl to 16, outside the decoded range
            MakeWord14(2, NZ, true, 0, 127, 0x3FFD),  // br nz f back to 0
            0, 0});
  // The first line carries a label that is known only from the third instruction, so labels depend
  // on the whole decoded range. Address 16 has no line to carry its label, so an EQU at the end
  // defines it.
  EXPECT_THAT(Dis({"Z", "i5"}, {.rename = true}),
              ElementsAre(Code("br L0004", "L0000"), "", Code("jl L0010,lr"), "", Code("br nz f L0000"), "",
                          Code("nop"), Code("nop", "L0004"), Equ("L0010", "$0010")));
  // Unrenamed, the branch is an add to pc: no label, no empty line.
  EXPECT_THAT(Dis({"Z", "i1"}), ElementsAre(Code("add nf pc,#3")));
}

TEST_F(DisassemblerTest, TargetsOutsideTheCodeMapAreWrittenSoTheyReassemble) {
  // 0x3FFB is -5, so the target is 0 + 1 - 5 = -4. There is no line or EQU for such an address,
  // and the text gives it relative to the branch as "$-4".
  Plant(0, {MakeWord14(2, A, false, 0, 127, 0x3FFB),  // br -5 from 0: before the map
            MakeWord14(3, A, true, 6, 123, 0x2005)});  // jl f to 0x2005 (taken as negative)
  // The target is 8190 + 1 + 8191 = 16382, which is 8192 beyond the branch and prints as "$+8192".
  Plant(8190, {MakeWord14(2, A, false, 0, 127, 8191)});  // br past the end
  // The jl target prints as its plain 14-bit field, $2005, and not as the negative number that the
  // field would be when signed.
  EXPECT_THAT(Dis({"Z", "i2", "o1FFE", "i1"}, {.rename = true}),
              ElementsAre(Code("br $-4"), "", Code("jl f $2005,lr"), "", Line("", "ORG $1FFE"),
                          Code("br $+8192"), ""));
}

TEST_F(DisassemblerTest, CodeLabelsNameLinesAndCommentAddrPrefixesTheAddress) {
  // The branch sits at 0x101, so its target is 0x101 + 1 + 0x1E = 0x120. Nothing is planted there,
  // and the cleared cell decodes as an extended operation.
  Plant(0x100, {0, MakeWord14(2, A, false, 0, 127, 0x1E)});  // br to 0x120
  // The "L" name replaces a generated label at 0x100. Address 0x120 is decoded too, so its label
  // stands on that line and no EQU follows.
  const auto out = Dis({"Z", "L100 start", "o100", "i2", "o120", "i1"}, {.commentAddr = true, .rename = true});
  EXPECT_THAT(out, ElementsAre(Line("", "ORG $0100", "0000 "), Line("start", "nop", "0100  "),
                               Line("", "br L0120", "0101  "), "", Line("", "ORG $0120", "0000 "),
                               Line("L0120", "{extended op=$F}", "0120  ")));
}

}  // namespace
