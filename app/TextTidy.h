// The source tidier: re-indents assembler lines one at a time. Labels stay at
// the start of the line, the opcode goes to a column that grows with the
// nesting of macro and loop blocks (conditional and switch lines use their own
// columns) and a trailing comment goes to the comment column. Block comments
// and everything after a comment start are left as they are.
//
// State is kept between lines, so a run is TidyBegin, TidyLine for each line
// in order, TidyEnd.
#pragma once

#include <string>

namespace app {

void TidyBegin();
std::u16string TidyLine(const std::u16string& line);
void TidyEnd();

// The upper-cased opcode word of a line: after the label characters and the
// blanks that follow them, the run of letters; empty when none follows.
std::u16string TidyOpcodeWord(const std::u16string& line);

}  // namespace app
