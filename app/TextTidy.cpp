/*
 * Lays out assembler lines with a small state machine that takes one character at a time. TidyLine
 * resets the per-line fields, picks the opcode column from the opcode word and the current
 * nesting, then feeds the characters through. The nesting depths and the block-comment flag carry
 * over from line to line, so lines must come in source order after a TidyBegin. All of it sits in
 * one shared variable, so two runs cannot be interleaved.
 */
#include "app/TextTidy.h"

#include <initializer_list>

namespace app {

namespace {

struct TTidyState {
  std::u16string Output;
  int BlankCount = 0;
  size_t OpcodeColumn = 24;
  size_t CommentColumn = 56;
  // The quote character that is open, 0 outside a string.
  char16_t Quote = 0;
  int BlockDepth = 0;
  int ConditionDepth = 0;
  bool InBlockComment = false;
  // 1 is the line start, 2 leading blanks, 3 a label, 4 the gap after it, 5 opcode and operands, 6
  // and 7 a comment.
  int State = 1;
};
TTidyState T;

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsLabelChar(char16_t c) { return IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'$' || c == u'%' || c == u'_'; }

bool OneOf(const std::u16string& w, std::initializer_list<const char16_t*> words) {
  for (const char16_t* x : words)
    if (w == x) return true;
  return false;
}

// A negative depth (an ENDIF without its IF) must not pull the column below 0.
size_t Column(int depth, int base) {
  // Two columns per level: depth 2 on base 24 gives 28, while depth -5 on base 8 would give -2 and
  // is held at 0.
  const long long c = (long long)depth * 2 + base;
  return c > 0 ? size_t(c) : 0;
}

void FillTo(size_t n) {
  while (T.Output.size() < n) T.Output += u' ';
}

void Feed(char16_t c) {
  const bool blank = c == u' ';
  switch (T.State) {
    case 1:
      if (c == u';') {
        T.Output += c;
        T.State = 6;
      } else if (blank) {
        ++T.BlankCount;
        T.State = 2;
      } else {
        T.Output += c;
        T.State = 3;
      }
      break;
    case 2:
      if (blank) {
        ++T.BlankCount;
      } else if (c == u';' && T.BlankCount == 8) {
        // A comment behind exactly eight blanks keeps its place; with any other number of leading
        // blanks it moves to the opcode column.
        T.Output.append(8, u' ');
        T.Output += c;
        T.State = 7;
      } else {
        // This blank counts when the opcode column is 0: without it the opcode would start the
        // line and read as a label.
        T.Output += u' ';
        FillTo(T.OpcodeColumn);
        T.Output += c;
        T.State = c == u';' ? 7 : 5;
      }
      break;
    case 3:
      if (blank) {
        // At least one blank follows the label, even one that already reaches past the opcode
        // column, where FillTo adds nothing.
        T.Output += u' ';
        FillTo(T.OpcodeColumn);
        T.State = 4;
      } else {
        T.Output += c;
      }
      break;
    case 4:
      if (!blank) {
        ++T.BlankCount;
        T.Output += c;
        T.State = 5;
      }
      break;
    case 5:
      // Inside a string a ";" or the other kind of quote is plain text, so DB ';' does not start a
      // comment.
      if (T.Quote) {
        if (c == T.Quote) T.Quote = 0;
        T.Output += c;
      } else if (c == u'\'' || c == u'"') {
        T.Quote = c;
        T.Output += c;
      } else if (c == u';') {
        FillTo(T.CommentColumn);
        T.Output += c;
        T.State = 7;
      } else {
        T.Output += c;
      }
      break;
    default:  // 6, 7: the rest of the line as it stands
      T.Output += c;
      break;
  }
}

}  // namespace

void TidyBegin() {
  T = TTidyState();
}

// Nothing is left to flush, as TidyLine returns each line complete.
void TidyEnd() {}

std::u16string TidyOpcodeWord(const std::u16string& line) {
  // A word at the very start counts as the label: "IF X" without a leading blank gives "X", not
  // "IF".
  size_t i = 0;
  while (i < line.size() && IsLabelChar(line[i])) ++i;
  while (i < line.size() && line[i] == u' ') ++i;
  std::u16string w;
  for (; i < line.size() && IsLetter(line[i]); ++i) w += char16_t(line[i] >= u'a' ? line[i] - 32 : line[i]);
  return w;
}

std::u16string TidyLine(const std::u16string& line) {
  T.Output.clear();
  T.BlankCount = 0;
  T.State = 1;
  T.Quote = 0;
  T.OpcodeColumn = Column(T.BlockDepth, 24);

  // The end mark is looked for after the start mark, so a comment opened and closed on one line
  // leaves the flag off and that line is tidied.
  if (line.find(u"(*") != std::u16string::npos || line.find(u"/*") != std::u16string::npos) T.InBlockComment = true;
  if (line.find(u"*/") != std::u16string::npos || line.find(u"*)") != std::u16string::npos) T.InBlockComment = false;
  if (T.InBlockComment) return line;

  const std::u16string op = TidyOpcodeWord(line);
  if (OneOf(op, {u"STRUCT", u"SEND"})) T.OpcodeColumn = 8;
  // These step back before the layout, and all but ENDIF step forward again after it, so ELSE
  // lines up with its IF: both at column 8 on the outer level, 10 one level in.
  if (OneOf(op, {u"ELSE", u"ELIF", u"ELSEIF", u"ENDIF"})) --T.ConditionDepth;
  if (OneOf(op, {u"IF", u"ELSE", u"ELIF", u"ELSEIF", u"ENDIF", u"SWITCH", u"CASE", u"DEFAULT", u"ENDCASE",
                 u"ENDSWITCH"}))
    T.OpcodeColumn = Column(T.ConditionDepth, 8);

  for (char16_t c : line) Feed(c);

  // Block depth changes after the layout: MACRO stands at 24, its body at 26, MEND still at 26,
  // and the next line is back at 24.
  if (OneOf(op, {u"MACRO", u"LOOP", u"REPEAT", u"WHILE"})) ++T.BlockDepth;
  if (OneOf(op, {u"MEND", u"LEND", u"UNTIL", u"WEND"})) --T.BlockDepth;
  if (OneOf(op, {u"IF", u"ELSE", u"ELIF", u"ELSEIF", u"SWITCH", u"CASE"})) ++T.ConditionDepth;
  // Stepping back after the layout puts SWITCH at 8, CASE at 10, ENDCASE at 12 and ENDSWITCH at
  // 10.
  if (OneOf(op, {u"ENDCASE", u"ENDSWITCH"})) --T.ConditionDepth;
  return T.Output;
}

}  // namespace app
