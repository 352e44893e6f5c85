/*
 * Checks the lines that error, warning and note calls write to the host's log and editor marks,
 * and the helpers for the code dump and the caret position. No assembly run takes place: the
 * fixture opens three slots and sets pass 3, the report pass and a statement line by hand. The
 * tests then alter the pass, the line or the macro stack, make a report and read back the log, the
 * error count and the lexer's place. Since a second error on one statement line is dropped,
 * StatementLine has to move before another one is expected.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "AsmTestHost.h"
#include "assembler/MemoryImage.h"
#include "assembler/Reports.h"
#include "assembler/Assembler.h"

using namespace asmb;

namespace {

struct ReportsTest : ::testing::Test {
  TestHost host;
  void SetUp() override {
    FreshAssembler();
    SetAssemblerHost(&host);
    host.AddSlot("abc", "one two three\nfour");
    host.AddSlot("inner.asm", "");
    host.AddSlot("outer.asm", "");
    // Slots are opened in order, so source indexes 0, 1 and 2 are abc, inner.asm and outer.asm in
    // the position texts and marks.
    for (int i = 0; i < 3; ++i) UseSlot(host, i);
    ResetLexer();
    asmb::Asm().Pass = 3;
    asmb::Asm().StatementLine = 1;
    asmb::Asm().bReportPass = true;
  }
  void TearDown() override {
    // One test raises the depth by hand, with no invocation that would lower it again.
    asmb::Asm().MacroDepth = 0;
    SetAssemblerHost(nullptr);
  }
};

TEST_F(ReportsTest, PositionFormat) {
  EXPECT_EQ(k41::ToUtf8(FormatSourcePosition(0, 12)), "\"abc\"                   :    12 ");
  // A name wider than the padded column is not cut, and a six-digit line number widens its field.
  asmb::Asm().Sources[1].ShortName = u"a_name_of_thirty_characters_xy";
  EXPECT_EQ(k41::ToUtf8(FormatSourcePosition(1, 123456)), "\"a_name_of_thirty_characters_xy\": 123456 ");
  // As "%5d" writes them, also the ends of the range.
  for (int32_t line : {0, 7, 99999, -1, -2147483647 - 1, 2147483647}) {
    // The longest text, ": -2147483648 ", has 14 characters, so 16 hold it with its terminator.
    char want[16];
    std::snprintf(want, sizeof want, ": %5d ", line);
    EXPECT_EQ(k41::ToUtf8(FormatSourcePosition(0, line)), "\"abc\"                   " + std::string(want));
  }
  EXPECT_EQ(GetErrorMessage(228), u"");
  EXPECT_EQ(GetErrorMessage(239), u"No link pool declared - use \"setlinkpool startreg,endreg\"");
  EXPECT_EQ(GetErrorMessage(200), u"");
  EXPECT_EQ(GetErrorMessage(249), u"");
}

TEST_F(ReportsTest, OneCountedErrorPerLineAndTheRestOfTheLineSkipped) {
  GetItem();  // "one"
  ReportError(201);
  EXPECT_EQ(asmb::Asm().Lex.Item, I_EOL);
  ReportError(205);  // same line: dropped
  EXPECT_EQ(asmb::Asm().nErrors, 1);
  ASSERT_EQ(host.Log.size(), 1u);
  EXPECT_EQ(host.Log[0], "\"abc\"                   :     1  : Syntax Error");
  // The skip stops in front of the line end, so the first call takes that and the second takes
  // "four".
  GetItem();
  GetItem();
  EXPECT_EQ(k41::ToUtf8(asmb::Asm().Lex.ITxt), "four");
  // Error 228 carries only the position and the separator.
  asmb::Asm().StatementLine = 2;
  ReportErrorText(228, u"");
  EXPECT_EQ(host.Log.back(), "\"abc\"                   :     2  : ");
  // In pass 1 errors count but print nothing.
  asmb::Asm().Pass = 1;
  // Errors go from 2 to 3 here while the log stays at its two lines.
  asmb::Asm().StatementLine = 5;
  ReportError(201);
  EXPECT_EQ(asmb::Asm().nErrors, 3);
  EXPECT_EQ(host.Log.size(), 2u);
}

TEST_F(ReportsTest, SkipEndsAtTheLineEndEvenInsideParentheses) {
  GetItem();
  asmb::Asm().ParenDepth = 3;
  ReportError(201);
  EXPECT_EQ(asmb::Asm().ParenDepth, 0);
  GetItem();  // the end of line 1
  GetItem();
  EXPECT_EQ(k41::ToUtf8(asmb::Asm().Lex.ITxt), "four");
}

TEST_F(ReportsTest, ErrorRepeatedAtEveryActiveInvocationWithMarks) {
  host.EditorMode = true;
  asmb::Asm().MacroDepth = 2;
  asmb::Asm().MacroStack[1] = {};
  asmb::Asm().MacroStack[1].InvocationSrc = 2;
  asmb::Asm().MacroStack[1].InvocationLine = 30;
  asmb::Asm().MacroStack[2].InvocationSrc = 1;
  asmb::Asm().MacroStack[2].InvocationLine = 20;
  // With the line end already current, the report has nothing left to skip.
  asmb::Asm().Lex.Item = I_EOL;
  asmb::Asm().Lex.cSourceListPos = 0;
  asmb::Asm().StatementLine = 4;
  ReportError(218);
  const std::vector<std::string> expected = {
      "\"abc\"                   :     4  : Divide By Zero",
      "\"inner.asm\"             :    20  : Divide By Zero",
      "\"outer.asm\"             :    30  : Divide By Zero"};
  EXPECT_EQ(host.Log, expected);
  const std::vector<std::string> marks = {"E 0:4 Divide By Zero", "E 1:20 Divide By Zero",
                                          "E 2:30 Divide By Zero"};
  EXPECT_EQ(host.Marks, marks);
  // A text error names only the line itself.
  asmb::Asm().StatementLine = 5;
  ReportErrorText(222, u" : \"X\"");
  EXPECT_EQ(host.Log.back(), "\"abc\"                   :     5  : Label Not Found : \"X\"");
  // Three lines from the divide error plus one from the text error, although the macro depth is
  // still 2.
  EXPECT_EQ(host.Log.size(), 4u);
}

TEST_F(ReportsTest, WarningsNotesAndFatalErrors) {
  host.EditorMode = true;
  asmb::Asm().StatementLine = 3;
  ReportWarning(3, u"careful");
  ReportWarning(0, u"more");
  ReportNote(3, u"plants code at 000100");
  const std::vector<std::string> expected = {"\"abc\"                   :     3  : Warning! careful",
                                             "             more",
                                             "\"abc\"                   :     3  : Note - plants code at 000100"};
  EXPECT_EQ(host.Log, expected);
  EXPECT_EQ(host.Marks, std::vector<std::string>{"W 0:3 careful"});
  EXPECT_EQ(asmb::Asm().nErrors, 0);
  // Outside the report pass only a fatal error is written, at once.
  asmb::Asm().bReportPass = false;
  host.Log.clear();
  ReportWarning(3, u"quiet");
  asmb::Asm().Pass = 1;
  ReportFatalError(212);
  EXPECT_EQ(host.Log, std::vector<std::string>{"\"abc\"                   :     3  : Ran out of resources - endless loop?"});
  EXPECT_TRUE(asmb::Asm().Stops.bAbortAssembly);
  EXPECT_TRUE(asmb::Asm().Stops.bEndSource);
  EXPECT_EQ(asmb::Asm().nErrors, 1);
}

TEST_F(ReportsTest, CodeDumpLinesAndGaps) {
  ClearMemoryImage();
  asmb::Asm().MemorySize = 8192;
  EXPECT_EQ(OrvoCodeLines(),
            std::vector<std::u16string>{u"000000  FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF ; ........"});
  for (uint32_t i = 0; i < 8; ++i) asmb::Asm().MemoryImage[0x100 + i].Value = 0x41 + i;
  // Only the low byte picks the character in the text column: 0x1234 gives 0x34, which is "4".
  asmb::Asm().MemoryImage[0x107].Value = 0x1234;
  const auto lines = OrvoCodeLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], u".");
  EXPECT_EQ(lines[3], u".");
  EXPECT_EQ(lines[4].substr(0, 8), u"0000F8  ");
  EXPECT_EQ(lines[5], u"000100  00000041 00000042 00000043 00000044 00000045 00000046 00000047 00001234 ; ABCDEFG4");
  // 6 address digits, 2 blanks, 8 words of 8 digits with 7 blanks between them, " ; " and 8
  // characters make 90.
  EXPECT_EQ(lines[5].size(), 90u);
  ClearMemoryImage();
  EXPECT_EQ(HexDumpChar(0x17F), u'\x7F');
  EXPECT_EQ(HexDumpChar(0x80), u'.');
}

TEST_F(ReportsTest, MemoCaretText) {
  // Offset 5 is the "d". The pair \r\n counts as one line break, and lines and columns start at 1.
  EXPECT_EQ(GetMemoCaretText(u"ab\r\ncd\nef", 5), u"2:2");
  EXPECT_EQ(GetMemoCaretText(u"", 0), u"1:1");
}

}  // namespace
