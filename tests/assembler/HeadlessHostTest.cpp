/*
 * Checks the assembler host that works on plain files, then a whole run through it. The first test
 * loads a main source and adds includes to numbered slots, with main in slot 0; the second
 * assembles a one-line file and compares the log exactly.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "assembler/SymbolTable.h"
#include "tools/lib/HeadlessAssembler.h"
#include "tests/support/TempDir.h"
#include "platform/CodePage.h"

namespace {

TEST(HeadlessHost, IncludedFilesResolveBesideMainAndKeepTheirSlots) {
  k41test::TempDir dir;
  const std::string main = dir.Write("src/main.asm", "; main\r\n");
  dir.Write("src/sub/inc.asm", "A:\nB:\n");
  std::ostringstream log;
  tools::HeadlessAssemblerHost host({}, log);
  ASSERT_TRUE(host.LoadMain(main));
  EXPECT_EQ(host.SourceShortName(0), u"main.asm");
  // The closing CRLF ends the only line and does not start an empty second one.
  ASSERT_EQ(host.SourceText(0)->size(), 1u);
  std::u16string tab;
  EXPECT_EQ(host.AddSource(u"sub\\inc.asm", tab), 1);
  EXPECT_EQ(tab, u"inc.asm");
  const auto* lines = host.SourceText(1);
  EXPECT_EQ(host.AddSource(u"sub/inc.asm", tab), 1);  // the same file, the same slot
  // The line pointer must survive a repeated include, so the slot is reused without reloading its
  // text.
  EXPECT_EQ(host.SourceText(1), lines);
  EXPECT_EQ(host.FindSourceTab(u"inc.asm"), 1);
  // A failed include takes no slot, so slot 2 stays empty.
  EXPECT_EQ(host.AddSource(u"missing.asm", tab), -1);
  EXPECT_EQ(host.SourceText(2), nullptr);
  EXPECT_EQ(host.ResolvePath(u"/abs/x.asm"), "/abs/x.asm");
  EXPECT_FALSE(host.LoadMain(dir / "none.asm"));
}

TEST(HeadlessHost, AssembleFilePrintsTheLogAndSetsTheSwitches) {
  k41test::TempDir dir;
  const std::string main = dir.Write("m.asm", "x: [017]\n");
  std::ostringstream log;
  tools::AsmSwitches sw;
  sw.Detailed = true;
  // 017 has a leading zero, whose octal warning would otherwise appear in the exact log below.
  sw.SilentOctal = true;
  const tools::AssemblyOutcome r = tools::AssembleFile(main, sw, log);
  EXPECT_TRUE(r.Ran);
  EXPECT_TRUE(r.Success);
  EXPECT_EQ(log.str(), "Pass = 1\nPass = 2\nPass = 3\nnErrors = 0 nRedef = 0 nUndef = 0\n");
  ASSERT_EQ(r.CodeLines.size(), 1u);
  // The time of the run, as TIMESTR gives it to the source.
  const asmb::TRec* t = asmb::FindSymbol(u"TIMESTR", false);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(std::regex_match(k41::ToUtf8(t->StrValue),
                               std::regex("(0[1-9]|1[0-2]):[0-5][0-9] (am|pm) [A-Z][a-z]{2} [1-9][0-9]?/[A-Z][a-z]{2}/[0-9]{4}")))
      << k41::ToUtf8(t->StrValue);
  const tools::AssemblyOutcome missing = tools::AssembleFile(dir / "none.asm", sw, log);
  EXPECT_FALSE(missing.Ran);
  EXPECT_FALSE(missing.Error.empty());
}

}  // namespace
