// Decoded text is source: random words of every form that has an assembler
// syntax, disassembled and assembled again, give back the same words.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "DisassemblerTestUtil.h"
#include "disassembler/MirelText.h"
#include "isa/K4180_Instruction.h"
#include "tests/support/TempDir.h"
#include "tools/lib/HeadlessAssembler.h"

namespace {

using namespace distest;
using namespace k4180;

struct Rng {
  uint64_t s;
  uint32_t Next() {
    s = s * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(s >> 32);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
};

// Fields drawn so that the edges (0, the sign bits, the long immediate, the
// named registers) come up often.
uint32_t Register(Rng& r) {
  static constexpr uint32_t kEdges[] = {0, 1, 122, 123, 124, 125, 126, 127};
  return r.Below(3) == 0 ? kEdges[r.Below(8)] : r.Below(128);
}
uint32_t Field7(Rng& r) {
  static constexpr uint32_t kEdges[] = {0, 1, 2, 63, 64, 65, 126, 127};
  return r.Below(2) == 0 ? kEdges[r.Below(8)] : r.Below(128);
}
uint32_t Field14(Rng& r) {
  static constexpr uint32_t kEdges[] = {0, 1, 2, 0x1FFF, 0x2000, 0x2001, 0x3FFE, 0x3FFF};
  return r.Below(2) == 0 ? kEdges[r.Below(8)] : r.Below(0x4000);
}
uint32_t Condition(Rng& r) {
  static constexpr uint32_t kConds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 15, 15};  // not 10-13
  return kConds[r.Below(14)];
}

// One instruction of every executable form that has an assembler syntax, as
// the assembler writes it. Left out: the ALU operation 15 and the extended
// memory operations; write-back by any step but one word and offsets from the
// pc (the decoder prints the raw step and offset); "jl" linking into register
// 0 and "jp" through register 0 or the pc (refused by the assembler); a "jp"
// is written with the pc in `rd`. A short operand with rd = ra is written as
// "op rd,#v" and reads back as the short-immediate form; a long immediate is
// written only for a value that has no shorter form.
//
// With the aliases on, also left out: the "slam" aliases (the control word
// is printed as its 16 bits, and class 1 prints ra), "or" from register 0
// between registers (read back as the register-immediate "ld") and the word
// 0 ("nop").
std::vector<uint32_t> RandomInstruction(Rng& r, bool rename) {
  const uint32_t cls = r.Below(4), cond = Condition(r);
  const bool f = r.Below(2);
  if (cls == clsMemory) {
    const uint32_t op = r.Below(8);
    if (op == memJL) return {MakeWord14(cls, cond, f, op, 1 + r.Below(127), Field14(r))};
    if (op == memJP) return {MakeWord(cls, cond, f, op, rPC, 1 + r.Below(126), 0)};
    const uint32_t ra = Register(r);
    uint32_t imm7 = Field7(r);
    if (op >= memLoadPre) imm7 = r.Below(2) ? 1 : 127;
    else if (ra == rPC) imm7 = 0;
    return {MakeWord(cls, cond, f, op, Register(r), ra, imm7)};
  }
  uint32_t op = r.Below(15);
  if (rename && op == aluSLAM && cls != clsRegReg) op = aluROR;
  const uint32_t rd = Register(r);
  if (cls == clsShortImm) return {MakeWord14(cls, cond, f, op, rd, Field14(r))};
  uint32_t ra = Register(r);
  if (cls == clsRegReg) {
    const uint32_t rb = Register(r);
    if (rename && op == aluOR && ra == 0) ra = 1;
    const uint32_t w = MakeWord(cls, cond, f, op, rd, ra, rb);
    return {rename && w == 0 ? 1u : w};
  }
  const uint32_t imm7 = Field7(r);
  if (imm7 != kLongImmediate) {
    if (ra == rd) ra = (rd + 1) & 127u;
    return {MakeWord(cls, cond, f, op, rd, ra, imm7)};
  }
  const int32_t shortest = ra == rd ? -8192 : -63, longest = ra == rd ? 8191 : 63;
  int32_t v;
  do v = r.Below(2) ? static_cast<int32_t>(r.Next()) : static_cast<int32_t>(r.Below(20000)) - 10000;
  while (v >= shortest && v <= longest);
  return {MakeWord(cls, cond, f, op, rd, ra, imm7), static_cast<uint32_t>(v)};
}

class RoundTripTest : public DisassemblerTest {
 protected:
  // Disassembles the planted image with the renaming switch as given and
  // assembles the output again; true when the run succeeded.
  bool Reassemble(uint32_t words, bool rename) {
    const std::vector<std::string> lines = Dis({"Z", "i" + k41::ToUtf8(emu::Hex(words, 1))}, {.rename = rename});
    // The decoder's fixed register names, as a source names them.
    std::string source = "rzero REG 0\nlr REG 123\nilr REG 124\nflr REG 125\nstatus REG 126\npc REG 127\n";
    for (const std::string& l : lines) source += l + "\n";
    k41test::TempDir dir;
    const std::string main = dir.Write("main.asm", source);
    ClearMemoryImage();
    std::ostringstream log;
    const tools::AssemblyOutcome outcome = tools::AssembleFile(main, tools::AsmSwitches{}, log);
    EXPECT_TRUE(outcome.Success) << log.str();
    return outcome.Success;
  }
};

TEST_F(RoundTripTest, DecodedWordsAssembleToTheSameWords) {
  Rng rng{4180};
  for (bool rename : {false, true}) {
    for (int batch = 0; batch < 8; ++batch) {
      std::vector<std::vector<uint32_t>> instructions;
      std::vector<uint32_t> image;
      while (image.size() < 2000) {
        instructions.push_back(RandomInstruction(rng, rename));
        image.insert(image.end(), instructions.back().begin(), instructions.back().end());
      }
      ClearMemoryImage();
      for (uint32_t a = 0; a < image.size(); ++a) asmb::Asm().MemoryImage[a].Value = image[a];
      ASSERT_TRUE(Reassemble(static_cast<uint32_t>(image.size()), rename));
      uint32_t a = 0;
      std::vector<std::pair<std::vector<uint32_t>, uint32_t>> wrong;  // the words and what came back
      for (const std::vector<uint32_t>& words : instructions) {
        for (uint32_t k = 0; k < words.size(); ++k)
          if (asmb::Asm().MemoryImage[a + k].Value != words[k]) {
            wrong.emplace_back(words, asmb::Asm().MemoryImage[a].Value);
            break;
          }
        a += static_cast<uint32_t>(words.size());
      }
      for (size_t i = 0; i < wrong.size() && i < 10; ++i) {
        ClearMemoryImage();
        for (uint32_t k = 0; k < wrong[i].first.size(); ++k) asmb::Asm().MemoryImage[k].Value = wrong[i].first[k];
        ADD_FAILURE() << std::hex << wrong[i].first[0] << " came back as " << wrong[i].second << ": "
                      << Dis({"Z", "i" + std::to_string(wrong[i].first.size())}, {.rename = rename}).front();
      }
      ASSERT_TRUE(wrong.empty()) << wrong.size() << " instructions came back otherwise";
    }
  }
}

}  // namespace
