/*
 * Pins the layout and decoding rules of the 32-bit instruction word with hand-worked values.
 * Fields are packed and read back, immediates sign-extended, conditions tried against flag sets,
 * and the texts for registers, conditions and operations compared. The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "isa/K4180_Instruction.h"

using namespace k4180;

namespace {

TEST(InstructionWord, FieldsSitWhereTheWordPutsThem) {
  // class 1, cond 9, f, op 13, rd 100, ra 45, imm7 64
  const uint32_t w = 0x67B90000u | 45u << 7 | 64u;
  // From the top bit the field widths are 2, 4, 1, 4, 7, 7 and 7. Rd starts at bit 14, so 100 puts
  // 100 << 14 = 0x190000 into the literal.
  EXPECT_EQ(Class(w), 1u);
  EXPECT_EQ(Cond(w), 9u);
  EXPECT_TRUE(FBit(w));
  EXPECT_EQ(Op(w), 13u);
  EXPECT_EQ(Rd(w), 100u);
  EXPECT_EQ(Ra(w), 45u);
  EXPECT_EQ(Imm7(w), 64u);
  // Compared with the literal, since a round trip would miss a shift that is wrong the same way in
  // both directions.
  EXPECT_EQ(MakeWord(1, 9, true, 13, 100, 45, 64), w);
  EXPECT_TRUE(HasLongImmediate(w));
  // The same imm7 is an ordinary offset of -64 in class 3.
  EXPECT_FALSE(HasLongImmediate(MakeWord(3, 15, false, memLoad, 1, 2, 64)));
  // Fields never spill into their neighbours.
  EXPECT_EQ(MakeWord(0, 0, false, 0, 128, 0, 0), 0u);
  EXPECT_EQ(MakeWord14(2, 15, false, 0, 1, 0x4001), MakeWord14(2, 15, false, 0, 1, 1));
}

TEST(InstructionWord, SignExtension) {
  const struct {
    uint32_t Field;
    int32_t Imm7, Imm14;
  } cases[] = {
      {0, 0, 0}, {63, 63, 63}, {64, -64, 64}, {65, -63, 65}, {127, -1, 127},
      {8191, -1, 8191}, {8192, 0, -8192}, {16383, -1, -1},
  };
  // Bits above the field are ignored: 8191 has its low seven bits set, giving -1, while its bit 13
  // is clear, so the 14-bit result stays 8191.
  for (const auto& c : cases) {
    EXPECT_EQ(SignExtend7(c.Field), c.Imm7) << c.Field;
    EXPECT_EQ(SignExtend14(c.Field), c.Imm14) << c.Field;
  }
}

TEST(InstructionWord, ConditionsAgainstTheFlags) {
  const struct {
    uint32_t Cond, Flag;
    const char* Text;
  } cases[] = {
      {condC, flagC, "c"}, {condZ, flagZ, "z"}, {condM, flagN, "m"}, {condV, flagV, "v"}, {condS, flagS, "s"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(ConditionHolds(c.Cond, c.Flag)) << c.Text;
    // Every other flag is set, so testing a wrong bit fails here. Cond + 1 is the same test
    // negated.
    EXPECT_FALSE(ConditionHolds(c.Cond, kFlagMask & ~c.Flag)) << c.Text;
    EXPECT_FALSE(ConditionHolds(c.Cond + 1, c.Flag)) << c.Text;
    EXPECT_TRUE(ConditionHolds(c.Cond + 1, kFlagMask & ~c.Flag)) << c.Text;
    EXPECT_EQ(std::string(ConditionText(c.Cond)), c.Text);
  }
  for (uint32_t cond = 10; cond <= 15; ++cond) {
    EXPECT_TRUE(ConditionHolds(cond, 0)) << cond;
    EXPECT_TRUE(ConditionHolds(cond, kFlagMask)) << cond;
  }
  // Condition 12 holds in the loop above; only its text marks it as illegal.
  EXPECT_EQ(std::string(ConditionText(12)), "{Illegal cond}");
  EXPECT_EQ(std::string(ConditionText(condLock)), "lock");
  EXPECT_EQ(std::string(ConditionText(condAlways)), "");
}

TEST(InstructionWord, LinkWordRegistersAndTheUnplantedWord) {
  const uint32_t link = MakeLinkWord(flagX | flagC, 0x0ABCDEFu);
  EXPECT_EQ(link, 0x84ABCDEFu);  // X in bit 31, C in bit 26
  EXPECT_EQ(LinkAddress(link), 0x0ABCDEFu);
  EXPECT_EQ(LinkFlags(link), uint32_t(flagX | flagC));
  // An address keeps 26 bits; the six above them carry the flags.
  EXPECT_EQ(LinkAddress(MakeLinkWord(0, 0xFFFFFFFFu)), 0x03FFFFFFu);

  EXPECT_EQ(std::string(RegisterText(0)), "rzero");
  EXPECT_EQ(std::string(RegisterText(122)), "r122");
  EXPECT_EQ(std::string(RegisterText(rLR)), "lr");
  EXPECT_EQ(std::string(RegisterText(rStatus)), "status");
  EXPECT_EQ(std::string(RegisterText(rPC)), "pc");
  EXPECT_EQ(AluOpText(aluRORC), std::string("rorc"));
  // No name gives null, not an empty text, so callers must check before building a string.
  EXPECT_EQ(AluOpText(15), nullptr);

  // Nothing planted: class 3, op 15, an extended no-operation.
  EXPECT_EQ(Class(kUnplantedWord), uint32_t(clsMemory));
  EXPECT_EQ(Op(kUnplantedWord), 15u);
  // Word 0: add with condition c, f clear, every register rzero.
  EXPECT_EQ(Class(0), uint32_t(clsRegReg));
  EXPECT_EQ(Cond(0), uint32_t(condC));
  EXPECT_EQ(Op(0), uint32_t(aluADD));
  EXPECT_EQ(InterruptVector(intUartRx), 15u);
  EXPECT_EQ(InterruptVector(intVBlank), 8u);
}

}  // namespace
