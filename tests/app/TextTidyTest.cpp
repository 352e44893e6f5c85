/*
 * Feeds small assembler sources through the line formatter and compares the complete result. A
 * table of cases goes through one helper that opens a session, passes the lines in order and
 * closes it, because indent depth and open block comments carry over from line to line. The
 * expected texts spell out the layout: plain statements start at offset 24, conditions at 8,
 * trailing comments at 56. The last test calls the opcode lookup without a session.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TextTidy.h"
#include "platform/CodePage.h"

namespace {

std::vector<std::string> Tidy(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  app::TidyBegin();
  for (const std::string& l : lines) out.push_back(k41::ToUtf8(app::TidyLine(k41::FromUtf8(l))));
  app::TidyEnd();
  return out;
}

// Leaves a string longer than n whole; the comparison keeps the unsigned subtraction from wrapping
// to a huge count.
std::string Pad(const std::string& s, size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }
std::string Blanks(size_t n) { return std::string(n, ' '); }

// Name becomes part of the generated test name, so it must be unique in the table and a valid
// identifier part.
struct TidyCase {
  const char* Name;
  std::vector<std::string> In, Out;
};

class TidyTable : public ::testing::TestWithParam<TidyCase> {};

TEST_P(TidyTable, LinesComeOutAsExpected) {
  EXPECT_EQ(Tidy(GetParam().In), GetParam().Out);
}

// Block closers such as LEND and MEND stay at the depth of the body they end, while ENDIF lines up
// with its IF. Five stray ENDIFs step left from 8 to 6, 4 and 2, then stay at one blank, since a
// word in the first column would count as a label.
INSTANTIATE_TEST_SUITE_P(
    Cases, TidyTable,
    ::testing::Values(
        TidyCase{"StatementAfterBlanks", {"   ld r1,r2", " ld r1,r2"}, {Blanks(24) + "ld r1,r2", Blanks(24) + "ld r1,r2"}},
        TidyCase{"LabelStatementComment",
                 {"loop1 ld r1,r2 ; count"},
                 {Pad(Pad("loop1 ", 24) + "ld r1,r2 ", 56) + "; count"}},
        TidyCase{"LongLabelKeepsOneBlank", {std::string(30, 'x') + "   nop"}, {std::string(30, 'x') + " nop"}},
        TidyCase{"MacroBlocksIndent",
                 {"m MACRO", " nop", " LOOP 2", " nop", " LEND", " MEND", " nop"},
                 {Pad("m ", 24) + "MACRO", Blanks(26) + "nop", Blanks(26) + "LOOP 2", Blanks(28) + "nop",
                  Blanks(28) + "LEND", Blanks(26) + "MEND", Blanks(24) + "nop"}},
        TidyCase{"ConditionsMoveOnlyTheirOwnLines",
                 {" IF x", " nop", " IF y", " ELSE", " ENDIF", " ENDIF", " nop"},
                 {Blanks(8) + "IF x", Blanks(24) + "nop", Blanks(10) + "IF y", Blanks(10) + "ELSE",
                  Blanks(10) + "ENDIF", Blanks(8) + "ENDIF", Blanks(24) + "nop"}},
        TidyCase{"SwitchAndCase",
                 {" SWITCH x", " CASE 1", " nop", " ENDCASE", " ENDSWITCH"},
                 {Blanks(8) + "SWITCH x", Blanks(10) + "CASE 1", Blanks(24) + "nop", Blanks(12) + "ENDCASE",
                  Blanks(10) + "ENDSWITCH"}},
        TidyCase{"StructGoesToColumnEight", {" STRUCT s", " SEND"}, {Blanks(8) + "STRUCT s", Blanks(8) + "SEND"}},
        TidyCase{"QuotedSemicolonIsNoComment",
                 {" db \"a;b\" ; c", " db 'x;' ;y"},
                 {Pad(Blanks(24) + "db \"a;b\" ", 56) + "; c", Pad(Blanks(24) + "db 'x;' ", 56) + ";y"}},
        TidyCase{"CommentLines",
                 {"; at the start", "        ; eight blanks", "   ; three blanks"},
                 {"; at the start", "        ; eight blanks", Blanks(24) + "; three blanks"}},
        TidyCase{"BlockCommentsAreCopied",
                 {"/* open", "   ld r1,r2", "close */", " (* one *)", "   nop"},
                 {"/* open", "   ld r1,r2", Pad("close ", 24) + "*/", Blanks(24) + "(* one *)", Blanks(24) + "nop"}},
        TidyCase{"TabStartsALabel", {"\tnop"}, {"\tnop"}},
        TidyCase{"IfInFirstColumnIsALabel", {"IF nop"}, {Pad("IF ", 24) + "nop"}},
        TidyCase{"UnbalancedEndsDoNotUnderflow", {" ENDIF", " ENDIF", " ENDIF", " ENDIF", " ENDIF", " nop"},
                 {Blanks(6) + "ENDIF", Blanks(4) + "ENDIF", Blanks(2) + "ENDIF", " ENDIF", " ENDIF", Blanks(24) + "nop"}}),
    [](const ::testing::TestParamInfo<TidyCase>& i) { return std::string(i.param.Name); });

// The result is upper-cased, and a colon after the label leaves it empty.
TEST(TidyOpcode, WordAfterLabelAndBlanks) {
  EXPECT_EQ(app::TidyOpcodeWord(u"lab: nop"), u"");
  EXPECT_EQ(app::TidyOpcodeWord(u"  macro x"), u"MACRO");
  EXPECT_EQ(app::TidyOpcodeWord(u"$1_a  Lend"), u"LEND");
}

}  // namespace
