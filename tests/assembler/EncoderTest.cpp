/*
 * Assembles short instruction sources and compares the planted words bit for bit, along with the
 * messages and the location counter. Words and Messages describe the latest Run, so they are read
 * right after it. The first test takes accepted forms and demands that they stay silent. The
 * second looks only at the condition bits, and the third pairs each warning or error with the
 * space its statement took. A change to the encoding therefore shows up first in the tables, whose
 * expected words are written out in full.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AsmRunFixture.h"
#include "assembler/MemoryImage.h"

using namespace asmb;

namespace {

using EncoderTest = AsmRunTest;

// In ADD r1,r2,r3 the registers sit at bits 14, 7 and 0: 0x4000 + 0x100 + 3 gives the low part
// 0x4103. F sets bit 25 and NF clears it; without either, ADD sets it and LD does not.
TEST_F(EncoderTest, EveryFormAssemblesToItsWords) {
  const struct {
    const char* Source;
    // A second word holds an operand that does not fit the first. The seven-bit field takes -63 to
    // 63, because its pattern 0x40 marks the long form; that is why -64 needs two words. The
    // two-operand ADD r1 form has fourteen bits, so 8191 and -8192 fit and 8192 does not.
    std::vector<uint32_t> Words;
  } cases[] = {
      {"ADD r1,r2,r3", {0x3E004103}},
      {"ADD NC NF r1,r2", {0x04004082}},
      {"SBC r7,r8", {0x3E61C388}},
      {"ADD r1,r2,63", {0x7E00413F}},
      {"ADD r1,r2,-63", {0x7E004141}},
      {"ADD r1,r2,#64", {0x7E004140, 0x00000040}},
      {"ADD r1,r2,-64", {0x7E004140, 0xFFFFFFC0}},
      {"ADD r1,8191", {0xBE005FFF}},
      {"ADD r1,#-8192", {0xBE006000}},
      {"ADD r1,8192", {0x7E0040C0, 0x00002000}},
      {"ANDNOT r1,-8193", {0x7EE040C0, 0xFFFFDFFF}},
      {"RORC F r9,r10,r11", {0x3FC2450B}},
      {"CP r1,r2", {0x3E400082}},
      {"CPC r1,5", {0x7E600085}},
      {"TST r1,#100", {0x7E8000C0, 0x00000064}},
      {"INC r4", {0xBE010001}},
      {"DEC NF r4", {0xBC410001}},
      {"NEG r4", {0x3E410004}},
      {"COM Z r4", {0x4AC1027F}},
      {"LD r3,r4", {0x7CA0C200}},
      {"LD F r3,r4", {0x7EA0C200}},
      {"LD r3,#-5", {0x7CA0C07B}},
      {"LD r3,#1000", {0x7CA0C040, 0x000003E8}},
      {"LD r3,[r4]", {0xFC00C200}},
      {"LD r3,5[r4]", {0xFC00C205}},
      {"LD r3,-4+1[r4]", {0xFC00C27D}},
      {"LD r3,-[r4]", {0xFC40C27F}},
      {"LD r3,+[r4]", {0xFC40C201}},
      {"LD r3,[r4]+", {0xFC80C201}},
      {"LD r3,[r4]-", {0xFC80C27F}},
      {"LD [r4],r3", {0xFC20C200}},
      {"LD -[r4],r3", {0xFC60C27F}},
      {"LD [r4]+,r3", {0xFCA0C201}},
      {"LD -64[r4],r3", {0xFC20C240}},
      {"LD 2[r4],#0", {0xFC200202}},
      {"LD r1,64[r127]", {0xFC007FBF}},
      {"LD r1,-63[r127]", {0xFC007FC0}},
      {"BR 5", {0xBC1FC004}},
      {"JR Z 0", {0x881FFFFF}},
      {"BR F -8191", {0xBE1FE000}},
      {"JL 100,r123", {0xFCDEC064}},
      {"JL NC F 16383,r1", {0xC6C07FFF}},
      {"JP r123", {0xFEFFFD80}},
      {"JP M NF r5", {0xD0FFC280}},
      {"RETI", {0xFEFFFE00}},
      {"RETF", {0xFEFFFE80}},
      {"NOP", {0xBC000000}},
      {"LOCK = 1\nNOP\nADD r1,r2,r3\nADD Z r1,r2,r3\nLOCK = 0\nNOP", {0xB8000000, 0x3A004103, 0x0A004103, 0xBC000000}},
      {"ADD LOCK r1,r2,r3", {0x3A004103}},
      // Forward references settle over the passes; pc-relative values count
      // from the next word.
      {"BR fwd\nNOP\nfwd: NOP", {0xBC1FC001, 0xBC000000, 0xBC000000}},
      {"LD r1,data[r127]\nJP r9\ndata: DEFW 5", {0xFC007F81, 0xFEFFC480, 0x00000005}},
      {"JL later,r123\nlater: NOP", {0xFCDEC001, 0xBC000000}},
      {"back: NOP\nJR NZ back", {0xBC000000, 0x8C1FFFFE}},
  };
  // LOCK = 1 changes the condition bits of the statements after it, but an explicit condition such
  // as Z still wins, as the third word of that case shows.
  for (const auto& c : cases) {
    EXPECT_TRUE(Run(c.Source)) << c.Source;
    EXPECT_EQ(Words(), c.Words) << c.Source;
    EXPECT_EQ(Messages(), std::vector<std::string>{}) << c.Source;
  }
}

// Several keywords share one code, and a condition and its opposite differ in the lowest bit, such
// as Z 2 and NZ 3. The lower-case entries show that case does not matter.
TEST_F(EncoderTest, ConditionsComeFromTheirOwnTable) {
  const struct {
    const char* Keyword;
    uint32_t Cond;
  } cases[] = {
      {"C", 0},    {"ULT", 0}, {"S0T", 0}, {"NC", 1},   {"UGTE", 1}, {"S0F", 1},  {"Z", 2},
      {"S1T", 2},  {"NZ", 3},  {"S1F", 3}, {"M", 4},    {"S2T", 4},  {"P", 5},    {"S2F", 5},
      {"V", 6},    {"S3T", 6}, {"NV", 7},  {"S3F", 7},  {"S", 8},    {"SLT", 8},  {"S4T", 8},
      {"NS", 9},   {"sgte", 9}, {"S4F", 9}, {"lock", 14},
  };
  for (const auto& c : cases) {
    const std::string line = std::string("ADD ") + c.Keyword + " r1,r2,r3";
    EXPECT_TRUE(Run(line)) << line;
    // Stops here if the size is wrong, since the next check indexes the first word.
    ASSERT_EQ(Words().size(), 1u) << line;
    // The shift binds tighter than the mask, so this reads bits 26 to 29. A plain ADD has 15
    // there, a value no keyword in the table gives.
    EXPECT_EQ(Words()[0] >> 26 & 15u, c.Cond) << line;
  }
  // Keywords that are no condition.
  for (const char* line : {"ADD S5T r1,r2,r3", "ADD S5F r1,r2,r3", "SUB F NF r1,r2"}) {
    EXPECT_FALSE(Run(line)) << line;
    EXPECT_EQ(Messages(), std::vector<std::string>{"    1  : Syntax Error"}) << line;
    EXPECT_TRUE(Words().empty()) << line;
  }
}

// The branch cases sit one past the limits: the distance counts from the next word and must lie in
// -8192 to 8191, so at address 0 a BR reaches 8192 but not 8193.
TEST_F(EncoderTest, ErrorsAndWarnings) {
  // Words: what a clean run plants; Size: how far the location counter moved
  // (a word planted in spite of an error moves it too).
  const struct {
    const char* Source;
    std::vector<std::string> Messages;
    std::vector<uint32_t> Words;
    // JL 5,r0 is the case that needs this: it fails, yet its word has already moved the counter by
    // one.
    int32_t Size;
  } cases[] = {
      {"ADD r0,r1", {"    1  : Warning! R0 target cannot be written"}, {0x3E000001}, 1},
      {"LD r0,[r1]", {"    1  : Warning! R0 target cannot be written"}, {0xFC000080}, 1},
      {"INC r0", {"    1  : Warning! R0 target cannot be written"}, {0xBE000001}, 1},
      {"CP NF r1,r2", {"    1  : Warning! What is the point of this? It does nothing..."}, {0x3C400082}, 1},
      {"JP NF r124", {"    1  : Warning! This doesn't restore the flags on exit, are you REALLY sure?"},
       {0xFCFFFE00}, 1},
      {"RETF NF", {"    1  : Warning! This doesn't restore the flags on exit, are you REALLY sure?"},
       {0xFCFFFE80}, 1},
      {"ADD 5,r1", {"    1  : Syntax Error"}, {}, 0},
      {"ADD r1 r2", {"    1  : Syntax Error"}, {}, 0},
      {"CP 1,r2", {"    1  : Syntax Error"}, {}, 0},
      {"NEG", {"    1  : Syntax Error"}, {}, 0},
      {"JP r0", {"    1  : Syntax Error"}, {}, 0},
      {"JP r127", {"    1  : Syntax Error"}, {}, 0},
      {"JL 5,r0", {"    1  : Syntax Error"}, {}, 1},
      {"JL 16384,r1", {"    1  : Address Error"}, {}, 0},
      {"JL -1,r1", {"    1  : Address Error"}, {}, 0},
      {"BR 8193", {"    1  : Range Error"}, {}, 0},
      {"BR -8192", {"    1  : Range Error"}, {}, 0},
      {"LD r1,65[r127]", {"    1  : Range Error"}, {}, 0},
      {"LD r1,64[r2]", {"    1  : Range Error"}, {}, 0},
      {"LD [r1],#1", {"    1  : Syntax Error"}, {}, 0},
      {"LD [r1],5", {"    1  : Syntax Error"}, {}, 0},
      {"LOCK 1", {"    1  : Syntax Error"}, {}, 0},
      {"CALL somewhere", {"    1  : No link pool declared - use \"setlinkpool startreg,endreg\""}, {}, 0},
      {"SETLINKPOOL 100,110\nRET", {"    2  : Can't return, we're not in a procedure! - use JP"}, {}, 0},
      {"SETLINKPOOL 100,110\nADD LLR,r1", {"    2  : Can't return, we're not in a procedure! - use JP"}, {}, 0},
  };
  for (const auto& c : cases) {
    // The label on the next line records where the statement ended, and it is defined even when
    // the statement fails.
    const bool ok = Run(std::string(c.Source) + "\nafter:");
    EXPECT_EQ(Messages(), c.Messages) << c.Source;
    EXPECT_EQ(FindSymbol(u"after", false)->IntValue, c.Size) << c.Source;
    // Words are compared after a successful run only. The else branch guards the table itself: a
    // failing case must list none.
    if (ok) EXPECT_EQ(Words(), c.Words) << c.Source;
    else EXPECT_TRUE(c.Words.empty()) << c.Source;
  }
}

}  // namespace
