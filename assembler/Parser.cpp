#include "assembler/Parser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "assembler/Common.h"
#include "assembler/ExprEval.h"
#include "assembler/MioAsm.h"
#include "assembler/Reports.h"
#include "assembler/Assembler.h"
#include "platform/CodePage.h"

namespace asmb {



namespace {

// Backslash substitutions nest through the evaluator; source text must not be
// able to drive that recursion deep enough to exhaust the stack.
constexpr int kMaxKeywordSubstitutionDepth = 32;

// What lexing one item asks of the loop in LexItem.
enum class LexNext { Done, Substitute, ParamEnd };

inline bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}
// Letters, digits and "_", "$", "%": what continues an identifier. A table
// of every character, so a name's scan takes one load a character.
constexpr std::array<bool, 65536> kIdentChar = [] {
  std::array<bool, 65536> a{};
  for (int c = 0; c < 128; ++c)
    a[size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '$' || c == '%';
  return a;
}();
inline bool IsIdentChar(char16_t c) { return kIdentChar[c]; }
inline char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
inline uint32_t DigitValue(char16_t c) {  // c upper-cased; 99 for no digit
  if (IsDigit(c)) return c - u'0';
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}
inline bool IsRomanLetter(char16_t c) {
  switch (Upper(c)) {
    case u'C': case u'D': case u'I': case u'L': case u'M': case u'V': case u'X': return true;
    default: return false;
  }
}
// Gives LastLine its own value, before Line changes other than by lexing.
inline void LastItemLine(TLexPos& p) {
  if (!p.LastIsCurrent) return;
  p.LastIsCurrent = false;
  p.LastLine = p.Line;
}

// A look mostly starts at a printable character, which one compare rejects;
// a take mostly at a line's indentation, so a space is tested for first.
template <bool kPrintableLikely = true>
inline bool IsBlank(char16_t c) {
  if (kPrintableLikely) return c <= u' ' && (c == u' ' || c == u'\t');
  return c == u' ' || c == u'\t';
}
inline char16_t At(int32_t pos) { return Asm().Lex.LText[pos - 1]; }

// The next line that is not empty; false at the source's end. The lines
// are back to back and LText ends where line Line starts (ResetLexer starts
// with an empty text at the first line's start), so an empty line is one
// that ends there too. Those are rare: the loop over them is apart.
[[gnu::noinline]] bool ReadNextLinePastEmpty(TLexPos& lex) {
  lex.LPos = 1;
  const char16_t* const begin = lex.LText + lex.LEnd;
  const int32_t count = lex.SrcCount;
  int32_t line = lex.Line;
  while (line < count) {
    const char16_t* const end = lex.SrcText + lex.SrcEnds[line++];
    if (end != begin) {
      lex.Line = line;
      lex.LText = begin;
      lex.LEnd = int32_t(end - begin);
      return true;
    }
  }
  lex.Line = line;
  lex.LText = nullptr;
  lex.LEnd = 0;
  return false;
}

// The next line when it is not empty, read; false (nothing changed) when
// there is none or it is empty.
inline bool ReadFollowingLine(TLexPos& lex) {
  const int32_t line = lex.Line;
  const char16_t* const begin = lex.LText + lex.LEnd;
  if (line >= lex.SrcCount) return false;
  const char16_t* const end = lex.SrcText + lex.SrcEnds[line];
  if (end == begin) return false;
  lex.LPos = 1;
  lex.Line = line + 1;
  lex.LText = begin;
  lex.LEnd = int32_t(end - begin);
  return true;
}

inline bool ReadNextLine(TLexPos& lex) { return ReadFollowingLine(lex) || ReadNextLinePastEmpty(lex); }

// At the line's end: the end-of-line item, and the next line to read from;
// a second end of line at the source's end is its end.
inline void LexLineEnd(TLexPos& lex) {
  if (ReadNextLine(lex)) lex.Item = I_EOL;
  else lex.Item = lex.Item == I_EOL ? I_Null : I_EOL;
}

#if defined(__SSE2__)
// The blanks among the eight characters at `text`, two bits each. The source
// buffer goes on at least eight characters after every line.
inline unsigned BlankBits8(const char16_t* text) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  return unsigned(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u' ')), _mm_cmpeq_epi16(v, _mm_set1_epi16(u'\t')))));
}
#endif

// A take's blanks from text[pos - 1] on, a blank, mostly an indentation:
// the position after them, or one beyond the line's end (a take that
// reaches it leaves LPos to the next line's read, so it need not be the
// end's exact one).
inline int32_t TakeBlanksEnd(const char16_t* text, int32_t pos, int32_t end) {
#if defined(__SSE2__)
  for (++pos;; pos += 8) {
    const unsigned blanks = BlankBits8(text + pos - 1);
    if (blanks != 0xFFFFu) return pos + int32_t(__builtin_ctz(~blanks) / 2);
    if (pos + 8 > end) return pos + 8;
  }
#else
  while (pos <= end && IsBlank<false>(text[pos - 1])) ++pos;
  return pos;
#endif
}

// The position after the blanks from pos on; locals, so the loop does not
// go through the lexer state for every character. A look's runs are mostly
// none or one blank, tested one by one first; longer runs go eight
// characters a step.
inline int32_t BlanksEnd(int32_t pos) {
  const char16_t* const text = Asm().Lex.LText;
  const int32_t end = Asm().Lex.LEnd;
  if (pos > end || !IsBlank(text[pos - 1])) return pos;
  ++pos;
#if defined(__SSE2__)
  for (; pos <= end; pos += 8) {
    const unsigned blanks = BlankBits8(text + pos - 1);
    if (blanks != 0xFFFFu) return std::min(pos + int32_t(__builtin_ctz(~blanks) / 2), end + 1);
  }
  return end + 1;
#else
  while (pos <= end && IsBlank(text[pos - 1])) ++pos;
  return pos;
#endif
}

// The item's text is cleared by the BeginItem that comes with this.
void SkipLineBlanks() {
  TLexPos& lex = Asm().Lex;
  lex.LPos = BlanksEnd(lex.LPos);
  if (lex.LPos > lex.LEnd) lex.Item = I_EOL;
}

// Converts ITxt[from, to) in the given radix into INumVal; false when a
// character is no digit of the radix.
bool ConvertRun(size_t from, size_t to, uint32_t radix) {
  uint32_t v = 0;
  bool ok = true;
  for (size_t i = from; i < to; ++i) {
    const uint32_t d = DigitValue(Asm().Lex.ITxt[i]);
    v *= radix;
    if (d < radix) v += d; else ok = false;
  }
  Asm().Lex.INumVal = int32_t(v);
  return ok;
}

// The hex digits from firstDigit on, after the prefix ITxt holds; the text
// has them upper-cased. When the prefix is the character before them and no
// digit is lower-case, that is the line's own text.
void LexHexAfter(int32_t firstDigit) {
  TLexPos& lex = Asm().Lex;
  const char16_t* const text = lex.LText;
  uint32_t v = 0;
  bool lower = false;
  int32_t p = firstDigit;
  for (; p <= lex.LEnd && IsHexDigit(text[p - 1]); ++p) {
    lower |= text[p - 1] >= u'a';
    v = v * 16 + DigitValue(Upper(text[p - 1]));
  }
  if (!lower && lex.ITxt.size() == 1 && lex.ITxt[0] == text[firstDigit - 2]) {
    lex.ITxt.SetView(text + firstDigit - 2, size_t(p - firstDigit + 1));
  } else {
    for (int32_t q = firstDigit; q < p; ++q) lex.ITxt.push_back(Upper(text[q - 1]));
  }
  lex.LPos = p;
  lex.INumVal = int32_t(v);
  lex.Item = I_Integer;
}

void OctalWarning() {
  if (Asm().bSilentOctal || Asm().Skipping || Asm().Lex.INumVal < 8 || !WarningsShown()) return;
  ReportWarning(Asm().StatementLine, u"The leading-zero in \"" + Asm().Lex.ITxt.str() + u"\" means it's an octal number...");
  ReportWarning(0, u"To avoid this warning add an O (oh) or \"Q\" so I know it's deliberate -> " +
                       std::u16string(Asm().Lex.ITxt.substr(1)) + u"Q for example");
}

[[gnu::noinline]] void LexNumber() {
  const char16_t c = At(Asm().Lex.LPos);
  const char16_t n1 = Asm().Lex.LPos < Asm().Lex.LEnd ? At(Asm().Lex.LPos + 1) : 0;
  if (c == u'0' && (n1 == u'x' || n1 == u'X')) {
    if (Asm().Lex.LPos + 1 < Asm().Lex.LEnd && IsHexDigit(At(Asm().Lex.LPos + 2))) {
      Asm().Lex.ITxt = u"0";
      LexHexAfter(Asm().Lex.LPos + 2);
      return;
    }
    Asm().Lex.ITxt = u"0"; Asm().Lex.INumVal = 0; Asm().Lex.Item = I_Integer; ++Asm().Lex.LPos;
    return;
  }
  if (c == u'0' && (n1 == u'r' || n1 == u'R')) {
    if (Asm().Lex.LPos + 1 < Asm().Lex.LEnd && IsRomanLetter(At(Asm().Lex.LPos + 2))) {
      int32_t p = Asm().Lex.LPos + 2;
      while (p <= Asm().Lex.LEnd && IsRomanLetter(At(p))) Asm().Lex.ITxt.push_back(Upper(At(p++)));
      Asm().Lex.LPos = p;
      Asm().Lex.INumVal = RomanToInt(Asm().Lex.ITxt);  // the letters are checked: no exception
      Asm().Lex.Item = I_Integer;
      return;
    }
    Asm().Lex.ITxt = u"0"; Asm().Lex.INumVal = 0; Asm().Lex.Item = I_Integer; ++Asm().Lex.LPos;
    return;
  }
  TLexPos& lex = Asm().Lex;
  int32_t p = lex.LPos;
  // A plain decimal (no leading zero, no suffix, hex digit or fraction
  // after it), the common case, in one go.
  {
    const char16_t* const text = lex.LText;
    int32_t q = p;
    uint32_t v = 0;
    while (q <= lex.LEnd && IsDigit(text[q - 1])) {
      v = v * 10 + uint32_t(text[q - 1] - u'0');
      ++q;
    }
    const char16_t after = q <= lex.LEnd ? Upper(text[q - 1]) : 0;
    if ((c != u'0' || q == p + 1) && !(after >= u'A' && after <= u'F') && after != u'H' && after != u'Q' &&
        after != u'O' && after != u'.') {
      lex.ITxt.SetView(text + p - 1, size_t(q - p));
      lex.INumVal = int32_t(v);
      lex.LPos = q;
      lex.Item = I_Integer;
      return;
    }
  }
  while (p <= Asm().Lex.LEnd && IsHexDigit(At(p))) Asm().Lex.ITxt.push_back(Upper(At(p++)));
  const size_t run = Asm().Lex.ITxt.size();
  const char16_t n = p <= Asm().Lex.LEnd ? Upper(At(p)) : 0;
  bool ok;
  if (n == u'H') {
    ++p; Asm().Lex.ITxt.push_back(n);
    ok = ConvertRun(0, run, 16);
  } else if (n == u'Q' || n == u'O') {
    ++p; Asm().Lex.ITxt.push_back(n);
    ok = ConvertRun(0, run, 8);
  } else if (Asm().Lex.ITxt[run - 1] == u'B') {
    ok = ConvertRun(0, run - 1, 2);
  } else if (run >= 2 && Asm().Lex.ITxt[0] == u'0') {
    ok = ConvertRun(0, run, 8);
    Asm().Lex.LPos = p;
    Asm().Lex.Item = ok ? I_Integer : I_Unknown;
    if (ok) OctalWarning();
    return;
  } else {
    ok = ConvertRun(0, run, 10);
    if (ok && p <= Asm().Lex.LEnd && At(p) == u'.' && !(p < Asm().Lex.LEnd && At(p + 1) == u'.')) {
      Asm().Lex.ITxt.push_back(u'.');
      ++p;
      while (p <= Asm().Lex.LEnd && IsDigit(At(p))) Asm().Lex.ITxt.push_back(At(p++));
      // Read with "." whatever the locale; beyond the float range it is 0.
      std::string text(Asm().Lex.ITxt.begin(), Asm().Lex.ITxt.end());
      long double f = 0;
      std::from_chars(text.data(), text.data() + text.size(), f);
      Asm().IFloatVal = f;
      Asm().Lex.LPos = p;
      Asm().Lex.Item = I_Float;
      return;
    }
  }
  Asm().Lex.LPos = p;
  Asm().Lex.Item = ok ? I_Integer : I_Unknown;
}

// A quoted constant: characters up to the closing quote, a doubled quote
// standing for one. Returns false when the line ends first.
bool CollectQuoted(char16_t quote, TItemText& out) {
  int32_t p = Asm().Lex.LPos + 1;
  while (p <= Asm().Lex.LEnd) {
    const char16_t c = At(p);
    if (c == quote) {
      if (p < Asm().Lex.LEnd && At(p + 1) == quote) {
        out.push_back(quote);
        p += 2;
        continue;
      }
      Asm().Lex.LPos = p + 1;
      return true;
    }
    out.push_back(c);
    ++p;
  }
  Asm().Lex.LPos = Asm().Lex.LEnd + 1;
  return false;
}

void LexCharConstant() {
  TItemText& t = Asm().Lex.ITxt;
  const bool closed = CollectQuoted(u'\'', t);
  if (closed && t.size() == 1) {
    Asm().Lex.INumVal = int32_t(uint16_t(t[0]));
    t.insert_front(u'\'');
    Asm().Lex.Item = I_Integer;
  } else {
    Asm().Lex.Item = I_Unknown;  // never the previous item's kind; reports nothing here
  }
}

void LexString() { Asm().Lex.Item = CollectQuoted(u'"', Asm().Lex.ITxt) ? I_String : I_Unknown; }

// The two-character operators: "(*" "*)" "<=" "<>" ">=" "&&" "<<" ">>" "/*"
// "*/" "!=" ".." "==" ":=" "::" "||".
inline bool IsOperatorPair(char16_t c, char16_t n) {
  switch (c) {
    case u'(': case u'/': return n == u'*';
    case u'*': return n == u')' || n == u'/';
    case u'<': return n == u'=' || n == u'>' || n == u'<';
    case u'>': return n == u'=' || n == u'>';
    case u'&': case u'|': case u'.': return n == c;
    case u'!': return n == u'=';
    case u'=': return n == u'=';
    case u':': return n == u'=' || n == u':';
    default: return false;
  }
}

void LexOperator() {
  TLexPos& lex = Asm().Lex;
  const char16_t* const text = lex.LText + (lex.LPos - 1);
  const bool pair = lex.LPos < lex.LEnd && IsOperatorPair(text[0], text[1]);
  lex.ITxt.SetView(text, pair ? 2 : 1);
  lex.LPos += pair ? 2 : 1;
  lex.Item = I_Char;
}

// Inside a macro body, "\" expression: a string that names a keyword becomes
// that keyword's item.
[[gnu::noinline]] void KeywordSubstitution() {
  const int32_t line = Asm().Lex.ItemLine();
  const int32_t physicalLine = Asm().Lex.Line, source = Asm().Lex.cSourceListPos;
  ++Asm().Lex.LPos;
  bool ok = false;
  TToken tok = tNil;
  TExpRes r;
  if (Asm().KeywordSubstitutionDepth >= kMaxKeywordSubstitutionDepth) {
    ReportError(212);
  } else {
    ++Asm().KeywordSubstitutionDepth;
    Asm().SubstitutedParam = nullptr;
    Asm().Lex.SValid = false;
    EvalExpression(r);
    --Asm().KeywordSubstitutionDepth;
    if (r.Sort == erString) tok = LookupToken(r.Str);
    ok = tok != tNil;
    if (!ok) ReportError(201);
  }
  // The expression's items lexed over the item's line: it is given back
  // (after the step back below reads the look-ahead's).
  if (!ok) {
    Asm().Lex.SetItemLine(line);
    // The rest of the line goes; the source after it is still assembled.
    if (Asm().Lex.Line == physicalLine && Asm().Lex.cSourceListPos == source) Asm().Lex.LPos = Asm().Lex.LEnd + 1;
    Asm().Lex.ITxt.clear();
    Asm().Lex.Item = I_EOL;
    return;
  }
  // Step back over the look-ahead that ended the expression.
  // LastLine is a line of the current source: every move to another source
  // starts an item there.
  if (!Asm().Lex.LastIsCurrent && Asm().Lex.Line != Asm().Lex.LastLine) {
    TLexPos& lex = Asm().Lex;
    lex.Line = lex.LastLine;
    const uint32_t begin = lex.Line > 1 ? lex.SrcEnds[lex.Line - 2] : 0;
    const uint32_t end = lex.Line > 0 ? lex.SrcEnds[lex.Line - 1] : 0;
    lex.LText = lex.SrcText + begin;
    lex.LEnd = int32_t(end - begin);
  }
  Asm().Lex.LPos = Asm().Lex.LastLPos;
  Asm().Lex.SetItemLine(line);
  Asm().Lex.Item = I_TokenN;
  Asm().Lex.ITokVal = tok;
  Asm().Lex.ITxt = r.Str;
}

const TMacroParam* FindParam(std::u16string_view name) {
  for (const TMacroParam* p = Asm().MacroStack[size_t(Asm().Lex.pActiveMacro)].LocalParameterList; p; p = p->pNext)
    if (p->Name == name) return p;
  return nullptr;
}

// What a character can start, for the items LexItem takes itself.
enum TCharClass : uint8_t { ccOther, ccBlank, ccLetter, ccDigit, ccOperator, ccTerm };
constexpr std::array<TCharClass, 65536> kCharClass = [] {
  std::array<TCharClass, 65536> a{};  // beyond ASCII: ccOther
  for (int c = 0; c < 128; ++c) {
    TCharClass k = ccOperator;
    if (c == ' ' || c == '\t') k = ccBlank;
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') k = ccLetter;
    else if (c >= '0' && c <= '9') k = ccDigit;
    else if (c == ',' || c == ')') k = ccTerm;
    // the starts of comments, numbers, quoted texts and substitutions
    else if (c == ';' || c == '$' || c == '%' || c == '\'' || c == '"' || c == '/' || c == '\\') k = ccOther;
    a[size_t(c)] = k;
  }
  return a;
}();

// The first eight characters at `text` a byte each, little-endian, as the
// keyword table keeps them; the `len` (1 to 8) of them that are the name's.
inline uint64_t PackShortName(const char16_t* text, size_t len) {
#if defined(__SSE2__)
  // The source buffer goes on at least eight characters after every line.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  static constexpr uint64_t kMask[9] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF,
                                         0xFFFFFFFFFFFFFF, ~uint64_t{0}};
  return uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(v, v))) & kMask[len];
#else
  uint64_t k = 0;
  for (size_t i = 0; i < len; ++i) k |= uint64_t(text[i]) << (8 * i);
  return k;
#endif
}

// The keyword of a name of one to eight characters, packed. A name holds no
// NUL, so its bytes give its length, and a longer keyword's K0 is marked.
inline TToken LookupShortName(uint64_t k0) {
  const std::array<TFastKey, kFastSlots>& keys = Asm().FastKeys;
  for (size_t i = FastSlot(k0, 0);; i = (i + 1) & (kFastSlots - 1)) {
    const TFastKey& f = keys[i];
    if (f.K0 == k0 || f.Len == 0) return f.Token;  // an empty slot's is tNil
  }
}

// The length of the name at `first`, at most `room`. The source buffer ends
// in characters that continue no name, so the scan needs no bound; what it
// passes of the next line is cut off after it.
inline size_t ScanName(const char16_t* first, int32_t room) {
  const char16_t* p = first + 1;
  while (IsIdentChar(*p)) ++p;
  return std::min(size_t(p - first), size_t(room));
}

// The name's item, a keyword's when tok is one. True for a keyword.
inline bool SetNameItem(TLexPos& lex, TToken tok) {
  if (tok != tNil) {
    lex.Item = I_TokenN;
    lex.ITokVal = tok;
    return true;
  }
  lex.Item = I_Ident;
  return false;
}

// The identifier at LPos (its first character a letter or "_"), a keyword's
// item or a name's. True for a keyword.
bool LexName(TLexPos& lex) {
  const char16_t* const first = lex.LText + (lex.LPos - 1);
  const size_t len = ScanName(first, lex.LEnd - lex.LPos + 1);
  lex.ITxt.SetView(first, len);
  lex.LPos += int32_t(len);
  return SetNameItem(lex, len <= 8 ? LookupShortName(PackShortName(first, len)) : LookupToken(lex.ITxt));
}

// "," and ")": what ends a macro's actual text.
inline void LexTerm(TLexPos& lex) {
  lex.ITxt.SetView(lex.LText + (lex.LPos - 1), 1);
  ++lex.LPos;
  lex.Item = I_Char;
  TAssembler& a = Asm();
  a.LexTermLine = lex.Line;
  a.LexTermSrc = lex.cSourceListPos;
  a.LexTermPos = lex.LPos;
}

LexNext LexOne() {
  TLexPos& lex = Asm().Lex;
  for (;;) {
    if (lex.LPos > lex.LEnd) {
      LexLineEnd(lex);
      return LexNext::Done;
    }
    const char16_t c = At(lex.LPos);
    if (c == u' ' || c == u'\t') {
      lex.LPos = BlanksEnd(lex.LPos + 1);
      continue;
    }
    if (IsLetter(c) || c == u'_') {
      if (LexName(lex)) return LexNext::Done;
      if (!Asm().Skipping && lex.pActiveMacro > 0) {
        if (const TMacroParam* prm = FindParam(lex.ITxt)) {
          Asm().SubstitutedParam = prm;
          return LexNext::Substitute;
        }
      }
      return LexNext::Done;
    }
    if (IsDigit(c)) {
      LexNumber();
      return LexNext::Done;
    }
    switch (c) {
      case u';':
        lex.LPos = lex.LEnd + 1;
        lex.Item = I_EOL;
        return LexNext::Done;
      case u'$':
        if (lex.LPos < lex.LEnd && IsHexDigit(At(lex.LPos + 1))) {
          lex.ITxt = u"$";
          LexHexAfter(lex.LPos + 1);
        } else {
          LexOperator();
        }
        return LexNext::Done;
      case u'%':
        if (lex.LPos < lex.LEnd && (At(lex.LPos + 1) == u'0' || At(lex.LPos + 1) == u'1')) {
          lex.ITxt = u"%";
          uint32_t v = 0;
          int32_t p = lex.LPos + 1;
          while (p <= lex.LEnd && (At(p) == u'0' || At(p) == u'1' || At(p) == u' ')) {
            if (At(p) != u' ') {
              v = (v << 1) | uint32_t(At(p) - u'0');
              lex.ITxt.push_back(At(p));
            }
            ++p;
          }
          lex.LPos = p;
          lex.INumVal = int32_t(v);
          lex.Item = I_Integer;
        } else {
          LexOperator();
        }
        return LexNext::Done;
      case u'\'':
        LexCharConstant();
        return LexNext::Done;
      case u'"':
        LexString();
        return LexNext::Done;
      case u'/':
        if (lex.LPos < lex.LEnd && At(lex.LPos + 1) == u'/') {
          lex.LPos = lex.LEnd + 1;
          lex.Item = I_EOL;
          return LexNext::Done;
        }
        LexOperator();
        return LexNext::Done;
      case u',':
      case u')': {
        LexTerm(lex);
        if (lex.pParserParamStack > 0) {
          const TParserParamPtr& top = Asm().ParamStack[size_t(lex.pParserParamStack)];
          if (top.LexTermLine == lex.Line && top.LexTermPos == lex.LPos &&
              top.LexTermSrc == lex.cSourceListPos)
            return LexNext::ParamEnd;
        }
        return LexNext::Done;
      }
      case u'\\':
        if (!Asm().Skipping && lex.pActiveMacro != 0) {
          KeywordSubstitution();
          return LexNext::Done;
        }
        LexOperator();
        return LexNext::Done;
      default:
        LexOperator();
        return LexNext::Done;
    }
  }
}

void BeginItem() {
  TLexPos& lex = Asm().Lex;
  ++lex.cItem;
  lex.ITxt.clear();
  lex.LastLPos = lex.LPos;
  lex.LastIsCurrent = false;
  lex.LastLine = lex.Line;
}

// One item. Parameter substitutions and their ends move the reading position
// and lex again here, in a loop, so no source can nest them on the C++ stack.
[[gnu::noinline]] void LexItemLoop() {
  for (;;) {
    const LexNext next = LexOne();
    if (next == LexNext::Done) return;
    if (next == LexNext::Substitute) {
      if (Asm().Lex.pParserParamStack >= kMaxParamLevels) {
        ReportFatalError(212);
        return;  // the identifier stands
      }
      const TMacroParam* prm = Asm().SubstitutedParam;
      TParserParamPtr& top = Asm().ParamStack[size_t(++Asm().Lex.pParserParamStack)];
      SaveLexPos(top.ReturnPos);
      top.LexTermLine = prm->LexTermLine;
      top.LexTermPos = prm->LexTermPos;
      top.LexTermSrc = prm->LexTermSrc;
      RestoreLexPosInSource(prm->Pos);
      Asm().Lex.SValid = false;
      BeginItem();
      SkipLineBlanks();
    } else {  // the actual text ended: back into the body after the name
      const int32_t level = Asm().Lex.pParserParamStack;
      RestoreLexPosInSource(Asm().ParamStack[size_t(level)].ReturnPos);
      Asm().Lex.pParserParamStack = level - 1;
      BeginItem();
    }
  }
}

// The ends of LexItem's roads that call out, each a tail call (the line's
// end inline), so the common items are lexed without a stack frame. A look
// marks its item valid when it is complete.
template <bool kLook>
inline void ItemDone(TLexPos& lex) {
  if (kLook) lex.SValid = true;
}

void LookPastLineEnds(TLexPos& lex);

// The ends of the roads that can give an end of line. Inside parentheses a
// look goes on past it (kPassEnds: the look LookItem asks for; the loop in
// LookPastLineEnds does that itself).
template <bool kLook, bool kPassEnds>
inline void LineEndItemDone(TLexPos& lex) {
  ItemDone<kLook>(lex);
  if (kPassEnds && lex.Item == I_EOL && Asm().ParenDepth >= 1) return LookPastLineEnds(lex);
}

// At the line's end (blanks passed): the end-of-line item; a look marks it
// one before the next line is read, so at the source's end a look gives its
// end at once.
template <bool kLook, bool kPassEnds>
[[gnu::noinline]] void LexLineEndPastEmpty(TLexPos& lex) {
  if (kLook) lex.Item = ReadNextLinePastEmpty(lex) ? I_EOL : I_Null;
  else if (ReadNextLinePastEmpty(lex)) lex.Item = I_EOL;
  else lex.Item = lex.Item == I_EOL ? I_Null : I_EOL;
  LineEndItemDone<kLook, kPassEnds>(lex);
}

template <bool kLook, bool kPassEnds>
[[gnu::always_inline]] inline void LexAtLineEnd(TLexPos& lex) {
  LastItemLine(lex);
  lex.ITxt.clear();
  if (!ReadFollowingLine(lex)) return LexLineEndPastEmpty<kLook, kPassEnds>(lex);
  lex.Item = I_EOL;
  LineEndItemDone<kLook, kPassEnds>(lex);
}

// The items the general lexers take: LexNumber, LexItemLoop.
// A take leaves SValid false, as GetItem expects: the look-ahead of a
// keyword substitution's expression would have set it.
template <bool kLook, void (*kLexer)(), bool kPassEnds = false>
[[gnu::noinline]] void LexFromScratch(TLexPos& lex) {
  LastItemLine(lex);
  lex.ITxt.clear();
  kLexer();
  if (!kLook) lex.SValid = false;
  LineEndItemDone<kLook, kPassEnds>(lex);
}

// A number the fast roads read whole: its own text, value, and the position
// after it.
template <bool kLook>
[[gnu::always_inline]] inline void IntegerItemDone(TLexPos& lex, const char16_t* first, int32_t pos, int32_t after,
                                                   uint32_t value) {
  lex.ITxt.SetView(first, size_t(after - pos));
  lex.INumVal = int32_t(value);
  lex.LPos = after;
  lex.Item = I_Integer;
  ItemDone<kLook>(lex);
}

// A name that is no keyword may stand for a macro parameter: lexed again
// from its start (at pos) by the loop that substitutes it. Keywords never do.
inline bool MayBeParameter(const TLexPos& lex) { return lex.pActiveMacro > 0 && !Asm().Skipping; }

template <bool kLook, bool kPassEnds>
[[gnu::noinline]] void LexParameterName(TLexPos& lex, int32_t pos);

template <bool kLook, bool kPassEnds>
[[gnu::noinline]] void LexLongName(TLexPos& lex, int32_t pos) {
  if (!SetNameItem(lex, LookupToken(lex.ITxt)) && MayBeParameter(lex))
    return LexParameterName<kLook, kPassEnds>(lex, pos);
  ItemDone<kLook>(lex);
}


// What may follow the digits of a plain decimal: none of the letters that
// make it hex, octal, binary, another radix's prefix or a float (upper or
// lower case), nor ".".
constexpr uint32_t kNotAfterDecimal = [] {
  uint32_t m = 0;
  for (char c : std::string_view("abcdefhoqrx")) m |= 1u << (c - 'a');
  return m;
}();
inline bool EndsDecimal(char16_t c) {
  const uint32_t l = uint32_t(c | 0x20) - u'a';
  if (l < 26) return !((kNotAfterDecimal >> l) & 1);
  return c != u'.';
}

// A plain decimal (no leading zero, no suffix, radix letter or fraction
// after it), the common case, in one go; any other number from scratch.
template <bool kLook>
[[gnu::noinline]] void LexDecimal(TLexPos& lex, const char16_t* first, int32_t pos, int32_t end) {
  const char16_t* const lineEnd = first + (end - pos + 1);
  const char16_t* p = first + 1;
  uint32_t v = uint32_t(*first - u'0');
  while (p != lineEnd && IsDigit(*p)) v = v * 10 + uint32_t(*p++ - u'0');
  if ((*first == u'0' && p != first + 1) || (p != lineEnd && !EndsDecimal(*p)))
    return LexFromScratch<kLook, LexNumber>(lex);
  IntegerItemDone<kLook>(lex, first, pos, pos + int32_t(p - first), v);
}

// "$" and upper-case hex digits, the line's own text; anything else after a
// "$" from scratch.
template <bool kLook>
[[gnu::noinline]] void LexDollarHex(TLexPos& lex, const char16_t* first, int32_t pos, int32_t end) {
  uint32_t v = 0;
  int32_t p = pos + 1;
  for (; p <= end; ++p) {
    const char16_t d = first[p - pos];
    if (IsDigit(d)) v = v * 16 + uint32_t(d - u'0');
    else if (d >= u'A' && d <= u'F') v = v * 16 + uint32_t(d - u'A' + 10);
    else if (d >= u'a' && d <= u'f') return LexFromScratch<kLook, LexItemLoop>(lex);
    else break;
  }
  if (p == pos + 1) return LexFromScratch<kLook, LexItemLoop>(lex);
  IntegerItemDone<kLook>(lex, first, pos, p, v);
}

// The item at LPos. A look starts it after the blanks, a take before them;
// that is where a keyword substitution steps back to. The items that need
// nothing of LexItemLoop's (names where no macro parameter can stand,
// operators, a "," or ")" outside a parameter, numbers, the line's end) are
// lexed here; the rest go to the loop with the blanks passed.
template <bool kLook, bool kPassEnds = false>
[[gnu::always_inline]] inline void LexItem(TLexPos& lex) {
  const char16_t* const text = lex.LText;
  const int32_t end = lex.LEnd;
  const int32_t start = lex.LPos;
  int32_t pos = start;
  char16_t c = 0;
  if (!kLook && pos <= end) {
    // A take's blanks are mostly an indentation: the character after them
    // is the one the vector loop stopped at.
    c = text[pos - 1];
    if (IsBlank<false>(c)) {
      pos = TakeBlanksEnd(text, pos, end);
      if (pos <= end) c = text[pos - 1];
    }
  } else if (kLook && pos <= end && IsBlank(text[pos - 1])) {
    pos = BlanksEnd(pos + 1);
  }
  ++lex.cItem;
  lex.LastLPos = kLook ? pos : start;
  lex.LastIsCurrent = true;
  lex.LPos = pos;
  if (pos > end) return LexAtLineEnd<kLook, kPassEnds>(lex);
  const char16_t* const first = text + (pos - 1);
  if (kLook) c = *first;
  const TCharClass cls = kCharClass[c];
  if (cls == ccLetter) {
    const size_t len = ScanName(first, end - pos + 1);
    lex.ITxt.SetView(first, len);
    // A statement's keyword is mostly followed by one space: a take passes
    // it here rather than the look after it. Only lexing reads LPos, and
    // lexing passes blanks wherever it starts.
    const int32_t after = pos + int32_t(len);
    lex.LPos = !kLook && after <= end && first[len] == u' ' ? after + 1 : after;
    if (len > 8) return LexLongName<kLook, kPassEnds>(lex, pos);
    if (!SetNameItem(lex, LookupShortName(PackShortName(first, len))) && MayBeParameter(lex))
      return LexParameterName<kLook, kPassEnds>(lex, pos);
    return ItemDone<kLook>(lex);
  }
  switch (cls) {
    case ccDigit:
      // A lone digit, the commonest number, without a call.
      if (pos == end || (!IsDigit(first[1]) && EndsDecimal(first[1])))
        return IntegerItemDone<kLook>(lex, first, pos, pos + 1, uint32_t(c - u'0'));
      return LexDecimal<kLook>(lex, first, pos, end);
    case ccOperator: {
      const bool pair = pos < end && IsOperatorPair(c, first[1]);
      lex.ITxt.SetView(first, pair ? 2 : 1);
      lex.LPos = pos + (pair ? 2 : 1);
      lex.Item = I_Char;
      return ItemDone<kLook>(lex);
    }
    case ccTerm:
      if (lex.pParserParamStack > 0) return LexFromScratch<kLook, LexItemLoop, kPassEnds>(lex);
      LexTerm(lex);
      return ItemDone<kLook>(lex);
    default:
      if (c == u';') {  // a comment: the line's end, the next line not read yet
        lex.ITxt.clear();
        lex.LPos = end + 1;
        lex.Item = I_EOL;
        return LineEndItemDone<kLook, kPassEnds>(lex);
      }
      if (c == u'$') return LexDollarHex<kLook>(lex, first, pos, end);
      return LexFromScratch<kLook, LexItemLoop, kPassEnds>(lex);
  }
}

template <bool kLook, bool kPassEnds>
[[gnu::noinline]] void LexParameterName(TLexPos& lex, int32_t pos) {
  lex.LPos = pos;
  LexFromScratch<kLook, LexItemLoop, kPassEnds>(lex);
}

// Inside parentheses a look passes the ends of lines: with an end of line
// looked at, or none looked at.
[[gnu::noinline]] void LookPastLineEnds(TLexPos& lex) {
  do {
    if (!lex.SValid) LexItem<true>(lex);
    if (lex.Item == I_EOL) lex.SValid = false;
  } while (lex.Item == I_EOL);
}

}  // namespace

// LexItem never changes the current assembler.
void LookItemLexing() { LexItem<true, true>(Asm().Lex); }

void LookPastLineEndLexing() { LookPastLineEnds(Asm().Lex); }

void GetItemLexing() { LexItem<false>(Asm().Lex); }

TSourceLines::TSourceLines(const std::vector<std::u16string>& lines) {
  size_t chars = 0;
  for (const std::u16string& l : lines) chars += l.size();
  Reserve(chars, lines.size());
  for (const std::u16string& l : lines) Append(l);
}

TSourceLines& TSourceLines::operator=(TSourceLines&& o) noexcept {
  Text = std::move(o.Text);
  Ends = std::move(o.Ends);
  Chars = std::exchange(o.Chars, 0);
  Capacity = std::exchange(o.Capacity, 0);
  Lines = std::exchange(o.Lines, 0);
  EndsCapacity = std::exchange(o.EndsCapacity, 0);
  return *this;
}

void TSourceLines::Reserve(size_t chars, size_t lines) {
  Extend(chars);
  ReserveEnds(lines);
}

char16_t* TSourceLines::Extend(size_t more) {
  const size_t need = Chars + more + kPadding;
  if (need > Capacity) {
    const size_t capacity = std::max(need, Capacity + Capacity / 2);
    k41::TBigBlock text(capacity * sizeof(char16_t));
    if (Chars) std::memcpy(text.data(), Text.data(), Chars * sizeof(char16_t));
    Text = std::move(text);
    Capacity = capacity;
  }
  return TextRoom() + Chars;
}

void TSourceLines::Pad() { std::fill_n(TextRoom() + Chars, kPadding, u'\0'); }

void TSourceLines::ReserveEnds(size_t lines) {
  if (lines <= EndsCapacity) return;
  k41::TBigBlock ends(lines * sizeof(uint32_t));
  if (Lines) std::memcpy(ends.data(), Ends.data(), Lines * sizeof(uint32_t));
  Ends = std::move(ends);
  EndsCapacity = lines;
}

void TSourceLines::AddEnd(size_t end) {
  if (Lines == EndsCapacity) ReserveEnds(std::max<size_t>(16, EndsCapacity + EndsCapacity / 2));
  EndsRoom()[Lines++] = uint32_t(end);
}

void TSourceLines::Append(std::u16string_view line) {
  char16_t* const to = Extend(line.size());
  std::copy(line.begin(), line.end(), to);
  Chars += line.size();
  AddEnd(Chars);
  Pad();
}

namespace {
// Widens the bytes up to the first CR or LF (or all n) to `to` and returns
// how many there were. May write up to fifteen characters beyond them: `to`
// has that room.
[[gnu::always_inline]] inline size_t CopyToLineBreak(const char* from, size_t n, char16_t* to) {
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; k + 16 <= n; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k + 8), _mm_unpackhi_epi8(v, zero));
    const unsigned breaks = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
    if (breaks) return k + size_t(__builtin_ctz(breaks));
  }
#endif
  for (; k < n && from[k] != '\n' && from[k] != '\r'; ++k) to[k] = char16_t(static_cast<unsigned char>(from[k]));
  return k;
}

// Counts the CR and LF bytes of data into breaks; false (breaks unset) when
// a byte is not ASCII. One pass over the bytes for both.
bool CountAsciiLineBreaks(const char* data, size_t size, size_t& breaks) {
  size_t count = 0, k = 0;
  unsigned high = 0;
#if defined(__SSE2__)
  // A byte is at most one of the two: each block adds 0 or -1 to a lane,
  // and the lanes are summed before any could wrap (255 blocks).
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
  __m128i any = zero;
  while (k + 16 <= size) {
    __m128i lanes = zero;
    const size_t stop = std::min(size - 15, k + 255 * 16);
    for (; k < stop; k += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k));
      any = _mm_or_si128(any, v);
      lanes = _mm_sub_epi8(lanes, _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += size_t(_mm_cvtsi128_si32(sums)) + size_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
  high = unsigned(_mm_movemask_epi8(any));
#endif
  for (; k < size; ++k) {
    high |= static_cast<unsigned char>(data[k]) & 0x80u;
    count += size_t(data[k] == '\n') + size_t(data[k] == '\r');
  }
  if (high) return false;
  breaks = count;
  return true;
}
}  // namespace

TSourceLines TSourceLines::FromFileBytes(std::string&& bytes) {
  return FromBytes(bytes, [&bytes](size_t upTo) {
    if (upTo >= bytes.size()) std::string().swap(bytes);
  });
}

TSourceLines TSourceLines::FromFileBytes(k41::TBigBlock&& bytes, size_t size) {
  size = std::min(size, bytes.size());
  return FromBytes(std::string_view(bytes.data(), size), [&bytes, size](size_t upTo) {
    if (upTo >= size) bytes.Release(); else bytes.Discard(upTo);
  });
}

template <class Release>
TSourceLines TSourceLines::FromBytes(std::string_view bytes, Release release) {
  // One buffer for the whole source, sized before it is filled; plain ASCII
  // goes straight from the bytes, anything else is decoded first.
  TSourceLines t;
  size_t breaks = 0;
  if (CountAsciiLineBreaks(bytes.data(), bytes.size(), breaks)) {
    const char* const data = bytes.data();
    const size_t size = bytes.size();
    // Every line ends at a CR or an LF, or at the end: at most that many;
    // the text is the bytes without those, sized once and filled line by line.
    t.ReserveEnds(breaks + 1);
    const size_t chars = size - breaks;
    char16_t* const out = t.Extend(chars + 16);  // CopyToLineBreak's room
    size_t filled = 0;
    // One scan: sixteen bytes a step are widened and searched for a CR or
    // an LF together; split as EachLine splits. The bytes read are given
    // back as the text grows, so the two are never both held whole.
    constexpr size_t kGiveBackStep = size_t(2) << 20;
    // Locals only in the loop: the vector stores may alias any object.
    uint32_t* const ends = t.EndsRoom();
    size_t lines = 0, i = 0, giveBackAt = kGiveBackStep;
    while (i < size) {
      if (i >= giveBackAt) {
        release(i);
        giveBackAt = i + kGiveBackStep;
      }
      const size_t j = i + CopyToLineBreak(data + i, size - i, out + filled);
      filled += j - i;
      ends[lines++] = uint32_t(filled);
      i = j;
      if (i < size && data[i] == '\r') {
        ++i;
        if (i < size && data[i] == '\n') ++i;
      } else if (i < size) {
        ++i;
      }
    }
    t.Lines = lines;
    t.Chars = filled;
    t.Pad();
    release(size);
    return t;
  }
  const std::u16string text = k41::DecodeText(bytes).text;
  release(bytes.size());
  size_t lines = 0;
  k41::EachLine(std::u16string_view(text), [&lines](const char16_t*, size_t) { ++lines; });
  t.Reserve(text.size(), lines);
  k41::EachLine(std::u16string_view(text), [&t](const char16_t* p, size_t n) { t.Append({p, n}); });
  return t;
}

std::vector<std::u16string> TSourceLines::ToVector() const {
  std::vector<std::u16string> lines;
  lines.reserve(size());
  for (size_t i = 0; i < size(); ++i) lines.emplace_back((*this)[i]);
  return lines;
}

const TSourceLines* CopySourceLines(int32_t slot, const std::vector<std::u16string>& lines) {
  TAssembler& a = Asm();
  auto& copy = a.SourceCopies[uint8_t(slot)];
  copy = std::make_unique<TSourceLines>(lines);
  a.SourceCopied[uint8_t(slot)] = true;
  a.Sources[uint8_t(slot)].SourceLines = copy.get();
  return copy.get();
}

const TSourceLines* RunSourceLines(int32_t slot) {
  if (slot < 0 || slot >= kMaxSources) return nullptr;
  if (const TSourceLines* own = Host().SourceText(slot)) return own;
  TAssembler& a = Asm();
  if (a.SourceCopied[size_t(slot)]) return a.SourceCopies[size_t(slot)].get();
  const std::vector<std::u16string>* lines = Host().SourceLines(slot);
  if (!lines) return nullptr;
  return CopySourceLines(slot, *lines);
}

void ResetLexer() {
  LastItemLine(Asm().Lex);
  const TSourceLines* lines = Asm().Sources[uint8_t(Asm().Lex.cSourceListPos)].SourceLines;
  Asm().Lex.SrcText = lines ? lines->TextData() : nullptr;
  Asm().Lex.SrcEnds = lines ? lines->LineEnds() : nullptr;
  Asm().Lex.SrcCount = lines ? int32_t(lines->size()) : 0;
  Asm().Lex.Line = 0;
  Asm().Lex.LText = Asm().Lex.SrcText;
  Asm().Lex.LPos = 1;
  Asm().Lex.LEnd = 0;
  Asm().Lex.SValid = false;
  Asm().Skipping = false;
  GetItem();
}

void SaveLexPos(TLexPos& p) { p = Asm().Lex; }

void RestoreLexPos(const TLexPos& p, bool withParamStack) {
  const int32_t params = Asm().Lex.pParserParamStack;
  Asm().Lex = p;
  if (!withParamStack) Asm().Lex.pParserParamStack = params;
}

void RestoreLexPosInSource(const TLexPos& p) {
  TRec* proc = Asm().Lex.cProcLabel;
  const int32_t segment = Asm().Lex.pCurrSegment;
  const int32_t params = Asm().Lex.pParserParamStack;
  Asm().Lex = p;
  Asm().Lex.cProcLabel = proc;
  Asm().Lex.pCurrSegment = segment;
  Asm().Lex.pParserParamStack = params;
}

void ClearLexPos(TLexPos& p) {
  LastItemLine(p);
  p.LText = nullptr;
  p.LEnd = 0;
  p.ITxt.clear();
  p.LabelPrefix.clear();
  p.cProcLabel = nullptr;
}


// ---- stacks ----

namespace {
void FreeParamList(TMacroParam*& head) {
  while (head) {
    TMacroParam* next = head->pNext;
    delete head;
    head = next;
  }
}
}  // namespace

void FreeMacroStackEntry(int32_t level) {
  if (level <= 0 || level > kMaxMacroLevels) return;
  ClearLexPos(Asm().MacroStack[size_t(level)].ReturnPos);
  FreeParamList(Asm().MacroStack[size_t(level)].LocalParameterList);
}

void UnwindMacroStack() {
  while (Asm().MacroDepth > 0) {
    FreeMacroStackEntry(Asm().MacroDepth);
    --Asm().MacroDepth;
  }
}

void ResetMacroTables() {
  Asm().Lex.pParserParamStack = 0;
  Asm().Lex.pActiveMacro = 0;
  Asm().MacroDepth = 0;
  Asm().Lex.cSourceListPos = 0;
  Asm().IncludeDepth = 0;
  Asm().Lex.ITxt.clear();
  for (auto& e : Asm().ParamStack) ClearLexPos(e.ReturnPos);
  for (auto& e : Asm().MacroStack) {
    ClearLexPos(e.ReturnPos);
    FreeParamList(e.LocalParameterList);  // owned: never leak a list left behind
  }
}

void ResetMacros() {
  UnwindMacroStack();
  ResetMacroTables();
}

void ParserDone() {
  ResetMacros();
  LastItemLine(Asm().Lex);
  Asm().Lex.LText = nullptr;
  Asm().Lex.LEnd = 0;
  for (auto& s : Asm().Sources) s.SourceLines = nullptr;
  Asm().Lex.SrcText = nullptr;
  Asm().Lex.SrcEnds = nullptr;
  Asm().Lex.SrcCount = 0;
  // The next run takes new copies of the hosts' line lists.
  Asm().SourceCopied.fill(false);
  for (auto& c : Asm().SourceCopies) c.reset();
  for (auto& r : Asm().SourceRefs) ClearLexPos(r.ReturnLexPos);
}

bool PushInclude(int32_t slot) {
  for (int32_t i = 0; i <= Asm().IncludeDepth; ++i)
    if (Asm().SourceRefs[size_t(i)].RefListIndex == slot) {
      ReportError(201);  // a source cannot include itself, directly or through others
      return false;
    }
  if (Asm().IncludeDepth >= kMaxIncludeDepth) {
    ReportError(212);
    return false;
  }
  ++Asm().IncludeDepth;
  Asm().SourceRefs[size_t(Asm().IncludeDepth)].RefListIndex = slot;
  SaveLexPos(Asm().SourceRefs[size_t(Asm().IncludeDepth)].ReturnLexPos);
  Asm().Lex.cSourceListPos = slot;
  ResetLexer();
  return true;
}

bool PopInclude() {
  if (Asm().IncludeDepth <= 0) return false;
  TSourceRef& r = Asm().SourceRefs[size_t(Asm().IncludeDepth)];
  RestoreLexPos(r.ReturnLexPos, false);
  ClearLexPos(r.ReturnLexPos);
  --Asm().IncludeDepth;
  return true;
}

bool BeginMacroInvocation(const std::vector<std::u16string>& formals, const TLexPos& body,
                          int32_t invocationLine) {
  if (Asm().MacroDepth >= kMaxMacroNesting) return false;
  ++Asm().MacroDepth;
  TMacroStackEntry& e = Asm().MacroStack[size_t(Asm().MacroDepth)];
  e.InvocationSrc = Asm().Lex.cSourceListPos;
  e.InvocationLine = invocationLine;
  FreeParamList(e.LocalParameterList);
  TMacroParam** tail = &e.LocalParameterList;
  LookItem();
  for (const std::u16string& formal : formals) {
    if (!(ItemIsChar(u"(") || ItemIsChar(u","))) break;
    auto* prm = new TMacroParam;
    prm->Name = formal;
    SaveLexPos(prm->Pos);
    prm->Pos.SValid = false;
    *tail = prm;
    tail = &prm->pNext;
    GetItem();
    int parens = 0, braces = 0;
    for (;;) {
      LookItem();
      if (Asm().Lex.Item == I_EOL || Asm().Lex.Item == I_Null) break;
      if (Asm().Lex.Item == I_Char) {
        if (Asm().Lex.ITxt == u")" && parens == 0) break;
        if (Asm().Lex.ITxt == u"," && parens == 0 && braces == 0) break;
        if (Asm().Lex.ITxt == u"(") ++parens;
        else if (Asm().Lex.ITxt == u")") --parens;
        else if (Asm().Lex.ITxt == u"{") ++braces;
        else if (Asm().Lex.ITxt == u"}") --braces;
      }
      GetItem();
    }
    prm->LexTermLine = Asm().LexTermLine;
    prm->LexTermPos = Asm().LexTermPos;
    prm->LexTermSrc = Asm().LexTermSrc;
  }
  if (ItemIsChar(u")")) GetItem();
  SaveLexPos(e.ReturnPos);
  RestoreLexPosInSource(body);
  Asm().Lex.pActiveMacro = Asm().MacroDepth;
  return true;
}

void EndMacroInvocation() {
  if (Asm().MacroDepth <= 0) return;
  RestoreLexPos(Asm().MacroStack[size_t(Asm().MacroDepth)].ReturnPos, true);
  FreeMacroStackEntry(Asm().MacroDepth);
  --Asm().MacroDepth;
}

}  // namespace asmb
