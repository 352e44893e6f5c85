/*
 * Checks the directives that name registers and declare pools, and the link registers chosen for
 * procedures. Small sources run through the whole assembler by way of the shared fixture, and the
 * tests compare the log, the values of register names and the planted words. Free registers are
 * handed out one after another, while a procedure's link register depends on the procedures it
 * calls, so it may take further passes to settle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsmRunFixture.h"
#include "assembler/MemoryImage.h"
#include "assembler/Assembler.h"

using namespace asmb;

namespace {

using RegisterPoolsTest = AsmRunTest;

TEST_F(RegisterPoolsTest, FreeRegistersAreHandedOutInOrderUntilThePoolRunsOut) {
  // The pool holds two registers, so the third request fails and its name stays without a
  // register.
  EXPECT_FALSE(Run("SETFREEPOOL 50,51\na FREEREG\nb FREEREG\nthird FREEREG"));
  EXPECT_EQ(Register(u"a"), 50);
  EXPECT_EQ(Register(u"b"), 51);
  EXPECT_EQ(Register(u"third"), -1);
  const std::vector<std::string> expected = {
      "    4  : Run out of free registers",
      "nErrors = 1 nRedef = 0 nUndef = 0 and free registers r50 to r51 used"};
  EXPECT_EQ(Log(), expected);

  EXPECT_TRUE(Run("SETFREEPOOL 50,60\nacc FREEREG\nADD acc,acc,r1"));
  // Register numbers are seven bits wide: bits 14 to 20 and bits 7 to 13 both hold 50 for acc, and
  // the low seven bits hold 1.
  EXPECT_EQ(asmb::Asm().MemoryImage[0].Value, 0x3E0C9901u);  // add r50 := r50 + r1
  EXPECT_EQ(Log().back(), "nErrors = 0 nRedef = 0 nUndef = 0 and free register r50 used");
}

TEST_F(RegisterPoolsTest, DirectiveErrors) {
  // A refused pool is silent by itself, so those cases add a CALL or FREEREG whose complaint shows
  // that no pool exists. Bounds are refused when they start at 0, run backwards or reach too high,
  // such as 124.
  const struct {
    const char* Source;
    std::vector<std::string> Messages;
  } cases[] = {
      {"a FREEREG", {"    1  : No free pool declared - use \"setfreepool startreg,endreg\""}},
      {"FREEREG", {"    1  : Syntax Error"}},
      {"REG r5", {"    1  : Syntax Error"}},
      {"a REG nowhere", {"    1  : Label Not Found : \"nowhere\""}},  // the evaluator reports first
      {"a REG \"r5\"", {"    1  : Syntax Error"}},
      // A number beyond the register file is refused rather than cut to 7 bits.
      {"a REG 128", {"    1  : Invalid Register"}},
      {"a REG -1", {"    1  : Invalid Register"}},
      {"a ALIASREG 200", {"    1  : Invalid Register"}},
      // Invalid bounds declare nothing, silently.
      {"SETLINKPOOL 0,5\nCALL x", {"    2  : No link pool declared - use \"setlinkpool startreg,endreg\""}},
      {"SETLINKPOOL 120,124\nCALL x", {"    2  : No link pool declared - use \"setlinkpool startreg,endreg\""}},
      {"SETLINKPOOL 10,5\nCALL x", {"    2  : No link pool declared - use \"setlinkpool startreg,endreg\""}},
      {"SETFREEPOOL 0,5\na FREEREG", {"    2  : No free pool declared - use \"setfreepool startreg,endreg\""}},
      {"SETLINKPOOL 100\nCALL x",
       {"    1  : Syntax Error", "    2  : No link pool declared - use \"setlinkpool startreg,endreg\""}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Run(c.Source)) << c.Source;
    EXPECT_EQ(Messages(), c.Messages) << c.Source;
    // A failed directive must not leave the name bound to a register; -1 stands for none.
    EXPECT_EQ(Register(u"a"), -1) << c.Source;
  }
}

TEST_F(RegisterPoolsTest, WarningsForPoolsAndNamedRegisters) {
  // Pool bounds are inclusive: 100 to 110 and 110 to 120 share r110 and draw a warning, while 90
  // to 99 beside 100 to 110 does not. ALIASREG names a register in a pool without a warning.
  const struct {
    const char* Source;
    std::vector<std::string> Warnings;
  } cases[] = {
      {"SETLINKPOOL 100,110\na REG r105", {"    2  : Warning! Are you sure? This register is in the link pool"}},
      {"SETLINKPOOL 100,110\na REG 105", {"    2  : Warning! Are you sure? This register is in the link pool"}},
      {"SETLINKPOOL 100,110\na ALIASREG r105", {}},
      {"SETFREEPOOL 40,50\na REG r40", {"    2  : Warning! Are you sure? This register is in the free pool"}},
      {"SETFREEPOOL 40,50\na REG r51", {}},
      {"SETLINKPOOL 100,110\nSETLINKPOOL 1,2",
       {"    2  : Warning! Not sure having more than one link pool is a good idea..."}},
      {"SETFREEPOOL 100,110\nSETFREEPOOL 1,2",
       {"    2  : Warning! Not sure having more than one free pool is a good idea..."}},
      {"SETLINKPOOL 100,110\nSETFREEPOOL 110,120", {"    2  : Warning! Are you sure? This overlaps the link pool"}},
      {"SETFREEPOOL 100,110\nSETLINKPOOL 90,100", {"    2  : Warning! Are you sure? This overlaps the free pool"}},
      {"SETFREEPOOL 100,110\nSETLINKPOOL 90,99", {}},
  };
  for (const auto& c : cases) {
    // A warning is logged like an error but does not make the run fail.
    EXPECT_TRUE(Run(c.Source)) << c.Source;
    EXPECT_EQ(Messages(), c.Warnings) << c.Source;
  }
}

TEST_F(RegisterPoolsTest, RegisterNamesStandForTheirNumbers) {
  EXPECT_TRUE(Run("base REG r9\nptr ALIASREG base\nfive REG 2+3\nLD five,4[ptr]\nLD [ptr]+,five"));
  EXPECT_EQ(Register(u"ptr"), 9);
  EXPECT_EQ(Register(u"five"), 5);
  // Bits 14 to 20 hold 5 for the name five, bits 7 to 13 hold 9 for ptr, and the low bits hold the
  // offset 4.
  EXPECT_EQ(asmb::Asm().MemoryImage[0].Value, 0xFC014484u);
  EXPECT_EQ(asmb::Asm().MemoryImage[1].Value, 0xFCA14481u);
  // The two LD statements count, but the definition does not, and repeated passes do not add up.
  EXPECT_EQ(FindSymbol(u"ptr", false)->ReferenceCount, 2);
}

TEST_F(RegisterPoolsTest, EachProcedureLinksThroughARegisterNoCalleeUses) {
  // The link register is the pool start plus an index: 0 for a procedure that calls nothing,
  // otherwise above the index of the procedure it calls. In a CALL word it sits in bits 14 to 20
  // with the target in the low bits, so 0xFCD94002 links through r101 to address 2. In a return
  // word it sits in bits 7 to 13, so 0xFEFFF200 returns through r100.
  const struct {
    const char* Source;
    std::vector<uint32_t> Words;
  } cases[] = {
      // A calls nothing: r100. B calls A: r101. PEND after NOP plants the return.
      {"SETLINKPOOL 100,110\nA PROC\n NOP\nPEND\nB PROC\n CALL A\nPEND\n CALL B",
       {0xBC000000, 0xFEFFF200, 0xFCD90000, 0xFEFFF280, 0xFCD94002}},
      // B before A: B's index rises once A's is known, and a further pass
      // makes every link agree.
      {"SETLINKPOOL 100,110\nB PROC\n CALL A\nPEND\nA PROC\n NOP\nPEND\n CALL B",
       {0xFCD90002, 0xFEFFF280, 0xBC000000, 0xFEFFF200, 0xFCD94000}},
      // LLR is the procedure's own link register; PEND after RET plants nothing.
      {"SETLINKPOOL 100,110\nA PROC\n LD LLR,r5\n RET\nPEND", {0x7CB90280, 0xFEFFF200}},
      {"SETLINKPOOL 100,110\nA PROC\n NOP\nPEND LOCK NF", {0xBC000000, 0xF8FFF200}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Run(c.Source)) << c.Source;
    EXPECT_EQ(Words(), c.Words) << c.Source;
  }
  Run("SETLINKPOOL 100,110\nA PROC\n NOP\nPEND\nB PROC\n CALL A\nPEND");
  // The range runs up to the highest link register used, here r101 for B, and not to the end of
  // the pool.
  EXPECT_EQ(Log().back(), "nErrors = 0 nRedef = 0 nUndef = 0 and link registers r100 to r101 used");
}

TEST_F(RegisterPoolsTest, LinkErrors) {
  // An unknown CALL target is not an error at its line: nErrors stays 0, nUndef rises, and the
  // label is listed after the summary, yet the run fails. A plain address label as target is a
  // syntax error instead, because it is no procedure.
  const struct {
    const char* Source;
    std::vector<std::string> Log;
  } cases[] = {
      // A procedure that calls itself climbs until the pool ends.
      {"SETLINKPOOL 100,102\nA PROC\n CALL A\nPEND",
       {"    3  : Run out of link registers",
        "nErrors = 1 nRedef = 0 nUndef = 0 and link registers r100 to r102 used"}},
      // LLR needs the pool even inside a procedure, rather than reading as r0.
      {"A PROC\n ADD r1,LLR\n RETI\nPEND",
       {"    2  : No link pool declared - use \"setlinkpool startreg,endreg\"", "nErrors = 1 nRedef = 0 nUndef = 0"}},
      {"A PROC\n NOP\nPEND",
       {"    3  : No link pool declared - use \"setlinkpool startreg,endreg\"", "nErrors = 1 nRedef = 0 nUndef = 0"}},
      {"SETLINKPOOL 100,110\nA PROC\n NOP\nPEND Z",
       {"    4  : Syntax Error", "nErrors = 1 nRedef = 0 nUndef = 0 and link register r100 used"}},
      {"x: NOP\nSETLINKPOOL 1,5\nCALL x", {"    3  : Syntax Error", "nErrors = 1 nRedef = 0 nUndef = 0"}},
      {"SETLINKPOOL 1,5\nCALL x.", {"    2  : Syntax Error", "nErrors = 1 nRedef = 0 nUndef = 0"}},
      {"SETLINKPOOL 1,5\nCALL nowhere",
       {"nErrors = 0 nRedef = 0 nUndef = 1 and link register r1 used", "    2  : Label nowhere is undefined"}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Run(c.Source)) << c.Source;
    // The whole log is compared, including the summary, so the registers reported as used are
    // checked along with the messages.
    EXPECT_EQ(Log(), c.Log) << c.Source;
  }
}

}  // namespace
