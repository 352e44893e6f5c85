/*
 * Turns error codes, warnings and notes into positioned text lines for the host's log and marks
 * for its editor, and lists the memory image as a hex dump. An ordinary error is counted once per
 * statement line, shown if the pass allows it, and then the rest of the line is skipped so that
 * parsing resumes at the line's end. Warnings and notes are neither counted nor followed by a
 * skip. The current pass, the statement line and the reused line buffer are all shared through
 * Asm(), so the order of calls matters.
 */
#include "assembler/Reports.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "assembler/AssemblerHost.h"
#include "assembler/MemoryImage.h"
#include "assembler/MioAsm.h"
#include "assembler/Parser.h"
#include "platform/CodePage.h"
#include "assembler/Assembler.h"

namespace asmb {

namespace {

// Indexed by code minus 201, so 237 is entry 36. The empty text at 228 keeps the later codes in
// place, and a text added at the end needs the upper bound in GetErrorMessage raised with it.
constexpr const char* kErrorTexts[] = {
    "Syntax Error",                                                       // 201
    "Integer Expected",                                                   // 202
    "Illegal String",                                                     // 203
    "Label Redefined",                                                    // 204
    "Address Error",                                                      // 205
    "Range Error",                                                        // 206
    "Missing Block Comment",                                              // 207
    "Missing Comma",                                                      // 208
    "Misuse Of Variable",                                                 // 209
    "Not allowed to plant bytes in structure",                            // 210
    "I haven't implemented this yet, sorry :(",                           // 211
    "Ran out of resources - endless loop?",                               // 212
    "Missing Loop",                                                       // 213
    "Missing Repeat",                                                     // 214
    "Missing While",                                                      // 215
    "Missing If",                                                         // 216
    "Internal Error! Orvo has screwed up :(",                             // 217
    "Divide By Zero",                                                     // 218
    "Nesting Error - can't nest procedure or macro definitions, sorry",   // 219
    "Fatal error in segment statement, can't continue",                   // 220
    "Type Mismatch",                                                      // 221
    "Label Not Found",                                                    // 222
    "Parameter Duplicated",                                               // 223
    "Too Many Parameters",                                                // 224
    "Not Enough Parameters",                                              // 225
    "Recursive Macro Expansion",                                          // 226
    "Missing Macro Definition",                                           // 227
    "",                                                                   // 228
    "Immediate Expected (#val)",                                          // 229
    "Illegal Skip (Can't correctly skip this line)",                      // 230
    "Instruction not supported by this CPU",                              // 231
    "Alignment Error",                                                    // 232
    "Invalid Register",                                                   // 233
    "Not Yet Implemented",                                                // 234
    "R0 is always zero",                                                  // 235
    "Switch_Type_Mismatch",                                               // 236
    "Run out of link registers",                                          // 237
    "Can't return, we're not in a procedure! - use JP",                   // 238
    "No link pool declared - use \"setlinkpool startreg,endreg\"",        // 239
    "No free pool declared - use \"setfreepool startreg,endreg\"",        // 240
    "Run out of free registers",                                          // 241
    "File doesn't exist",                                                 // 242
    "Bit mapping error",                                                  // 243
    "Missing For",                                                        // 244
    "Unclosed For Loop",                                                  // 245
    "Unclosed Loop",                                                      // 246
    "Unclosed Repeat",                                                    // 247
    "Unclosed While",                                                     // 248
};

// Each byte goes through uint8_t first, so one above 127 cannot be sign-extended into a wrong
// character.
std::u16string Ascii(const char* s) {
  std::u16string r;
  while (*s) r.push_back(char16_t(uint8_t(*s++)));
  return r;
}

// The digit count is a minimum: a larger value is written in full, so 0x1234567 at six digits
// takes seven places.
std::u16string Hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return Ascii(buf);
}

void Mark(int32_t slot, int32_t line, char mark, std::u16string_view text) {
  if (Host().UseEditorMarks()) Host().AddEditorMark(slot, line, mark, std::u16string(text));
}

// The rest of the physical line goes after an error; inside parentheses too,
// so the expression depth is dropped for the skip.
void SkipRestOfLine() {
  // With a depth above zero LookItem would read on past the line's end and the skip would swallow
  // the following lines.
  Asm().ParenDepth = 0;
  while (Asm().Lex.Item != I_EOL && Asm().Lex.Item != I_Null) {
    LookItem();
    // The end of line is only looked at, not taken, so it is still there for whoever reads next.
    if (Asm().Lex.Item != I_EOL) GetItem();
  }
}

// Steps 1 and 2 of every counted error; false when the line has one already.
bool CountError() {
  // A further error on the same statement is dropped whole: the callers return at once, without a
  // message or another skip.
  if (Asm().StatementLine == Asm().LastErrorLine) return false;
  Asm().LastErrorLine = Asm().StatementLine;
  ++Asm().nErrors;
  return true;
}

// What follows the quoted name in every diagnostic line's position: the
// padding, ": ", the number right-aligned in five places and a blank. Returns
// its length (at most 44).
size_t PositionTail(size_t nameSize, int32_t line, char16_t* tail) {
  // Blanks first, in whole runs: the padding and the number's are among them.
  static constexpr std::array<char16_t, 32> kBlanks = [] {
    std::array<char16_t, 32> b{};
    b.fill(u' ');
    return b;
  }();
  // Copies 32 blanks whatever the name's length, so the buffer must hold at least that many. The
  // blanks in use reach no further than index 27: 22 of padding, one after the colon and four
  // before a one-digit number.
  std::copy(kBlanks.begin(), kBlanks.end(), tail);
  // The quoted name is padded to 24 columns: a name of 4 characters takes 6 with its quotes and
  // gets 18 blanks. From 22 characters on there is no padding and the colon moves right.
  size_t k = nameSize + 2 < 24 ? 22 - nameSize : 0;
  tail[k++] = u':';
  k++;  // the blank after it
  // The number right-aligned in five places (more when longer), written
  // from its last digit back.
  char16_t digits[12];
  int n = 0;
  // Negated as unsigned, because the lowest int32_t has no positive counterpart; it comes out as
  // 2147483648. Ten digits and a sign fit the 12 places.
  uint32_t magnitude = line < 0 ? 0u - uint32_t(line) : uint32_t(line);
  do {
    digits[n++] = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (line < 0) digits[n++] = u'-';
  const size_t width = n < 5 ? 5 : size_t(n);
  for (int i = 0; i < n; ++i) tail[k + width - 1 - size_t(i)] = digits[i];
  k += width;
  tail[k++] = u' ';
  return k;
}

// "name"   : line  -- the position that every diagnostic line starts with.
void AppendSourcePosition(std::u16string& out, int32_t source, int32_t line) {
  // The cast keeps the index within 0 to 255, the range that kMaxSources spans.
  const std::u16string& shortName = Asm().Sources[uint8_t(source)].ShortName;
  char16_t tail[48];
  const size_t k = PositionTail(shortName.size(), line, tail);
  out.reserve(out.size() + shortName.size() + 2 + k);
  out += u'"';
  out += shortName;
  out += u'"';
  out.append(tail, k);
}

// One diagnostic line: position, separator, text. Built in the run's one
// line buffer, which the next line reuses, sized once and written in place.
const std::u16string& PositionLine(int32_t source, int32_t line, std::u16string_view separator,
                                   std::u16string_view text) {
  const std::u16string& shortName = Asm().Sources[uint8_t(source)].ShortName;
  char16_t tail[48];
  const size_t k = PositionTail(shortName.size(), line, tail);
  // The result refers to this shared buffer, so it must be used before the next call overwrites
  // it. Neither the separator nor the text may be a view into it, as the resize would disturb
  // them.
  std::u16string& s = Asm().LogLine;
  s.resize(shortName.size() + 2 + k + separator.size() + text.size());
  char16_t* p = s.data();
  auto put = [&p](const char16_t* from, size_t n) {
    std::char_traits<char16_t>::copy(p, from, n);
    p += n;
  };
  *p++ = u'"';
  put(shortName.data(), shortName.size());
  *p++ = u'"';
  put(tail, k);
  put(separator.data(), separator.size());
  put(text.data(), text.size());
  return s;
}

void WarnOrNote(int32_t line, std::u16string_view kind, std::u16string_view text, bool mark) {
  if (!Asm().bReportPass) return;
  if (line != 0) {
    DebugLine(PositionLine(Asm().Lex.cSourceListPos, line, kind, text));
    if (mark) Mark(Asm().Lex.cSourceListPos, Asm().StatementLine, 'W', text);
  } else {
    std::u16string s(13, u' ');
    s += text;
    DebugLine(s);
  }
}

}  // namespace

void SetAssemblerHost(AssemblerHost* host) { Asm().TheHost = host; }
// Falls back to the silent host when none is set, so callers need no null check.
AssemblerHost& Host() {
  TAssembler& a = Asm();
  return a.TheHost ? *a.TheHost : a.SilentHost;
}

std::u16string GetErrorMessage(int32_t code) {
  // Guards the table's index; an unknown code gives an empty text, and the error is still counted
  // and positioned.
  if (code < 201 || code > 248) return {};
  return Ascii(kErrorTexts[code - 201]);
}

std::u16string FormatSourcePosition(int32_t source, int32_t line) {
  std::u16string s;
  AppendSourcePosition(s, source, line);
  return s;
}

// True in just the passes in which ReportWarning and ReportNote have any effect.
bool WarningsShown() { return Asm().bReportPass; }

// Whether a counted error's text goes anywhere: the log of the final pass,
// the editor marks from the second pass on.
bool ErrorShown() { return Asm().Pass >= 2 && (Asm().bReportPass || Host().UseEditorMarks()); }

// The skip comes in every pass, shown or not, so an error moves the reading position in the same
// way each time. In a pass with marks but no report, DebugLine drops the texts and the marks alone
// appear.
void ReportError(int32_t code) {
  if (!CountError()) return;
  if (ErrorShown()) {
    const std::u16string msg = GetErrorMessage(code);
    DebugLine(PositionLine(Asm().Lex.cSourceListPos, Asm().StatementLine, u" : ", msg));
    Mark(Asm().Lex.cSourceListPos, Asm().StatementLine, 'E', msg);
    // Repeats the message at the place of each open macro invocation, from the innermost out.
    // Levels count from 1, so the loop does nothing outside a macro.
    for (int32_t level = Asm().MacroDepth; level >= 1; --level) {
      const TMacroStackEntry& e = Asm().MacroStack[size_t(level)];
      DebugLine(PositionLine(e.InvocationSrc, e.InvocationLine, u" : ", msg));
      Mark(e.InvocationSrc, e.InvocationLine, 'E', msg);
    }
  }
  SkipRestOfLine();
}

// The extra text follows the code's own message directly, so it must bring its own leading blank
// or punctuation. Enclosing macro invocations are not listed here.
void ReportErrorText(int32_t code, const std::u16string& text) {
  if (!CountError()) return;
  if (ErrorShown()) {
    const std::u16string msg = GetErrorMessage(code) + text;
    DebugLine(PositionLine(Asm().Lex.cSourceListPos, Asm().StatementLine, u" : ", msg));
    Mark(Asm().Lex.cSourceListPos, Asm().StatementLine, 'E', msg);
  }
  SkipRestOfLine();
}

void ReportFatalError(int32_t code) {
  // Set without asking CountError, so a fatal error is reported even on a line that has had an
  // error. Ordinary errors on the same statement are silenced from here on.
  Asm().LastErrorLine = Asm().StatementLine;
  ++Asm().nErrors;
  // Must come before DebugLine, which would otherwise drop the message in an earlier pass.
  Asm().bReportPass = true;
  const std::u16string msg = GetErrorMessage(code);
  DebugLine(PositionLine(Asm().Lex.cSourceListPos, Asm().StatementLine, u" : ", msg));
  Mark(Asm().Lex.cSourceListPos, Asm().StatementLine, 'E', msg);
  // No skip to the line's end here: these flags ask for the run and the source to stop instead.
  Asm().Stops.bAbortAssembly = true;
  Asm().Stops.bEndSource = true;
  Asm().bFatalErrorReported = true;
}

// The kinds as views of known length, not texts measured at every call.
constexpr std::u16string_view kWarningKind = u" : Warning! ", kNoteKind = u" : Note - ";
void ReportWarning(int32_t line, std::u16string_view text) { WarnOrNote(line, kWarningKind, text, true); }
void ReportNote(int32_t line, std::u16string_view text) { WarnOrNote(line, kNoteKind, text, false); }

void DebugLine(const std::u16string& text) {
  if (Asm().bReportPass) Host().DebugLog(text);
}

// Depends on the host's setting alone, so unlike DebugLine it can write in any pass.
void DetailLine(const std::u16string& text) {
  if (Host().DetailedReports()) Host().DebugLog(text);
}

void ShowAssemblyCounts(const std::u16string& e, const std::u16string& u, const std::u16string& r) {
  Host().ShowCounts(e, u, r);
}

void SetStatusText(const std::u16string& text) { Host().SetStatusText(text); }
void SetStatusText2(const std::u16string& text) { Host().SetStatusText2(text); }

std::u16string GetMemoCaretText(const std::u16string& memoText, int32_t selStart) {
  // Lines end at CR LF, LF or a lone CR, as the memo keeps them.
  int32_t line = 0, first = 0;
  // Limits the scan to the text; the column below is still counted from selStart itself.
  const int32_t end = std::min<int32_t>(selStart, int32_t(memoText.size()));
  for (int32_t i = 0; i < end; ++i) {
    const char16_t c = memoText[size_t(i)];
    // The CR of a CR LF pair is passed over so that the pair counts once, at its LF. In "ab", CR
    // LF, "cd" with the caret at 5, the LF sets line to 1 and first to 4, which gives "2:2".
    if (c == u'\r' && i + 1 < int32_t(memoText.size()) && memoText[size_t(i) + 1] == u'\n') continue;
    if (c == u'\r' || c == u'\n') {
      ++line;
      first = i + 1;
    }
  }
  return k41::FromUtf8(std::to_string(line + 1) + ":" + std::to_string(selStart - first + 1));
}

// Looks at the low byte alone: 0x12345641 shows as "A", and a word ending in 0x0A as a dot.
char16_t HexDumpChar(uint32_t word) {
  const uint32_t b = word & 0xFF;
  return (b >= 32 && b <= 127) ? char16_t(b) : u'.';
}

std::vector<std::u16string> OrvoCodeLines() {
  std::vector<std::u16string> lines;
  const uint32_t count = Asm().MemorySize / 8;
  // All ones marks a word with nothing planted. The bound is needed because the test below looks
  // one row ahead and may pass the image's end.
  auto planted = [](uint32_t a) { return a < kMemoryImageSize && Asm().MemoryImage[a].Value != 0xFFFFFFFFu; };
  bool skipped = false;
  for (uint32_t l = 0; l < count; ++l) {
    bool show = l == 0;
    // Covers this row and the next, so the row before a planted one is shown too. With only word
    // 32 planted, rows 0, 3 and 4 appear, and rows 1 and 2 become the dots.
    for (uint32_t a = 8 * l; !show && a < 8 * l + 16; ++a) show = planted(a);
    if (!show) {
      skipped = true;
      continue;
    }
    // Written only when a shown row follows, three dots for a gap of any length; skipped rows at
    // the end leave no trace.
    if (skipped) {
      for (int i = 0; i < 3; ++i) lines.push_back(u".");
      skipped = false;
    }
    std::u16string t = Hex(8 * l, 6) + u"  ";
    std::u16string chars;
    for (uint32_t k = 0; k < 8; ++k) {
      const uint32_t a = 8 * l + k;
      // Words beyond the image print like unplanted ones, as FFFFFFFF with a dot in the character
      // column.
      const uint32_t v = a < kMemoryImageSize ? Asm().MemoryImage[a].Value : 0xFFFFFFFFu;
      t += Hex(v, 8);
      if (k < 7) t += u' ';
      chars += HexDumpChar(v);
    }
    lines.push_back(t + u" ; " + chars);
  }
  return lines;
}

// Builds the whole listing afresh from the memory image and hands it over whatever the pass.
void ShowOrvoCode() { Host().SetCodeLines(OrvoCodeLines()); }

int32_t AddSourceFile(const std::u16string& fileName, std::u16string& tabName) {
  return Host().AddSource(fileName, tabName);
}

int32_t FindSourceTab(const std::u16string& tabName) { return Host().FindSourceTab(tabName); }

}  // namespace asmb
