#include "assembler/Parser.h"

#include <charconv>

#include "assembler/Common.h"
#include "assembler/ExprEval.h"
#include "assembler/MioAsm.h"
#include "assembler/Reports.h"

namespace asmb {

TLexPos Lex;
long double IFloatVal = 0;
int32_t LexTermLine = 0, LexTermPos = 0, LexTermSrc = 0;
bool Skipping = false;
int32_t ParenDepth = 0;
std::array<TSource, kMaxSources> Sources;

std::array<TSourceRef, 256> SourceRefs;
int32_t IncludeDepth = 0;
std::array<TMacroStackEntry, kMaxMacroLevels + 1> MacroStack;
int32_t MacroDepth = 0;
std::array<TParserParamPtr, kMaxParamLevels + 1> ParamStack;

namespace {

// Backslash substitutions nest through the evaluator; source text must not be
// able to drive that recursion deep enough to exhaust the stack.
constexpr int kMaxKeywordSubstitutionDepth = 32;
int KeywordSubstitutionDepth = 0;

// What lexing one item asks of the loop in LexItem.
enum class LexNext { Done, Substitute, ParamEnd };
const TMacroParam* SubstitutedParam = nullptr;

inline bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}
// Letters, digits and "_", "$", "%": what continues an identifier.
constexpr std::array<bool, 128> kIdentChar = [] {
  std::array<bool, 128> a{};
  for (int c = 0; c < 128; ++c)
    a[size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '$' || c == '%';
  return a;
}();
inline bool IsIdentChar(char16_t c) { return c < 128 && kIdentChar[c]; }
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
inline char16_t At(int32_t pos) { return Lex.lTxt[size_t(pos - 1)]; }

[[gnu::noinline]] bool ReadNextLine() {
  Lex.lTxt = {};
  Lex.LPos = 1;
  Lex.LEnd = 0;
  const std::vector<std::u16string>* lines = Sources[uint8_t(Lex.cSourceListPos)].SourceLines;
  if (!lines) return false;
  const int32_t count = int32_t(lines->size());
  while (Lex.LEnd == 0 && Lex.Line < count) {
    Lex.lTxt = (*lines)[size_t(Lex.Line)];
    Lex.LEnd = int32_t(Lex.lTxt.size());
    ++Lex.Line;
  }
  return Lex.LEnd > 0;
}

// The position after the blanks from pos on; locals, so the loop does not
// go through the lexer state for every character.
inline int32_t BlanksEnd(int32_t pos) {
  const char16_t* const text = Lex.lTxt.data();
  const int32_t end = Lex.LEnd;
  while (pos <= end && (text[pos - 1] == u' ' || text[pos - 1] == u'\t')) ++pos;
  return pos;
}

// The item's text is cleared by the BeginItem that comes with this.
void SkipLineBlanks() {
  Lex.LPos = BlanksEnd(Lex.LPos);
  if (Lex.LPos > Lex.LEnd) Lex.Item = I_EOL;
}

// Converts ITxt[from, to) in the given radix into INumVal; false when a
// character is no digit of the radix.
bool ConvertRun(size_t from, size_t to, uint32_t radix) {
  uint32_t v = 0;
  bool ok = true;
  for (size_t i = from; i < to; ++i) {
    const uint32_t d = DigitValue(Lex.ITxt[i]);
    v *= radix;
    if (d < radix) v += d; else ok = false;
  }
  Lex.INumVal = int32_t(v);
  return ok;
}

void LexHexAfter(int32_t firstDigit) {
  uint32_t v = 0;
  int32_t p = firstDigit;
  while (p <= Lex.LEnd && IsHexDigit(At(p))) {
    const char16_t c = Upper(At(p));
    Lex.ITxt.push_back(c);
    v = v * 16 + DigitValue(c);
    ++p;
  }
  Lex.LPos = p;
  Lex.INumVal = int32_t(v);
  Lex.Item = I_Integer;
}

void OctalWarning() {
  if (bSilentOctal || Skipping || Lex.INumVal < 8) return;
  ReportWarning(StatementLine, u"The leading-zero in \"" + Lex.ITxt + u"\" means it's an octal number...");
  ReportWarning(0, u"To avoid this warning add an O (oh) or \"Q\" so I know it's deliberate -> " +
                       Lex.ITxt.substr(1) + u"Q for example");
}

[[gnu::noinline]] void LexNumber() {
  const char16_t c = At(Lex.LPos);
  const char16_t n1 = Lex.LPos < Lex.LEnd ? At(Lex.LPos + 1) : 0;
  if (c == u'0' && (n1 == u'x' || n1 == u'X')) {
    if (Lex.LPos + 1 < Lex.LEnd && IsHexDigit(At(Lex.LPos + 2))) {
      Lex.ITxt = u"0";
      LexHexAfter(Lex.LPos + 2);
      return;
    }
    Lex.ITxt = u"0"; Lex.INumVal = 0; Lex.Item = I_Integer; ++Lex.LPos;
    return;
  }
  if (c == u'0' && (n1 == u'r' || n1 == u'R')) {
    if (Lex.LPos + 1 < Lex.LEnd && IsRomanLetter(At(Lex.LPos + 2))) {
      int32_t p = Lex.LPos + 2;
      while (p <= Lex.LEnd && IsRomanLetter(At(p))) Lex.ITxt.push_back(Upper(At(p++)));
      Lex.LPos = p;
      Lex.INumVal = RomanToInt(Lex.ITxt);  // the letters are checked: no exception
      Lex.Item = I_Integer;
      return;
    }
    Lex.ITxt = u"0"; Lex.INumVal = 0; Lex.Item = I_Integer; ++Lex.LPos;
    return;
  }
  int32_t p = Lex.LPos;
  while (p <= Lex.LEnd && IsHexDigit(At(p))) Lex.ITxt.push_back(Upper(At(p++)));
  const size_t run = Lex.ITxt.size();
  const char16_t n = p <= Lex.LEnd ? Upper(At(p)) : 0;
  bool ok;
  if (n == u'H') {
    ++p; Lex.ITxt.push_back(n);
    ok = ConvertRun(0, run, 16);
  } else if (n == u'Q' || n == u'O') {
    ++p; Lex.ITxt.push_back(n);
    ok = ConvertRun(0, run, 8);
  } else if (Lex.ITxt[run - 1] == u'B') {
    ok = ConvertRun(0, run - 1, 2);
  } else if (run >= 2 && Lex.ITxt[0] == u'0') {
    ok = ConvertRun(0, run, 8);
    Lex.LPos = p;
    Lex.Item = ok ? I_Integer : I_Unknown;
    if (ok) OctalWarning();
    return;
  } else {
    ok = ConvertRun(0, run, 10);
    if (ok && p <= Lex.LEnd && At(p) == u'.' && !(p < Lex.LEnd && At(p + 1) == u'.')) {
      Lex.ITxt.push_back(u'.');
      ++p;
      while (p <= Lex.LEnd && IsDigit(At(p))) Lex.ITxt.push_back(At(p++));
      // Read with "." whatever the locale; beyond the float range it is 0.
      std::string text(Lex.ITxt.begin(), Lex.ITxt.end());
      long double f = 0;
      std::from_chars(text.data(), text.data() + text.size(), f);
      IFloatVal = f;
      Lex.LPos = p;
      Lex.Item = I_Float;
      return;
    }
  }
  Lex.LPos = p;
  Lex.Item = ok ? I_Integer : I_Unknown;
}

// A quoted constant: characters up to the closing quote, a doubled quote
// standing for one. Returns false when the line ends first.
bool CollectQuoted(char16_t quote, std::u16string& out) {
  int32_t p = Lex.LPos + 1;
  while (p <= Lex.LEnd) {
    const char16_t c = At(p);
    if (c == quote) {
      if (p < Lex.LEnd && At(p + 1) == quote) {
        out.push_back(quote);
        p += 2;
        continue;
      }
      Lex.LPos = p + 1;
      return true;
    }
    out.push_back(c);
    ++p;
  }
  Lex.LPos = Lex.LEnd + 1;
  return false;
}

void LexCharConstant() {
  std::u16string& t = Lex.ITxt;
  const bool closed = CollectQuoted(u'\'', t);
  if (closed && t.size() == 1) {
    Lex.INumVal = int32_t(uint16_t(t[0]));
    t.insert(t.begin(), u'\'');
    Lex.Item = I_Integer;
  } else {
    Lex.Item = I_Unknown;  // never the previous item's kind; reports nothing here
  }
}

void LexString() { Lex.Item = CollectQuoted(u'"', Lex.ITxt) ? I_String : I_Unknown; }

// The two-character operators: "(*" "*)" "<=" "<>" ">=" "&&" "<<" ">>" "/*"
// "*/" "!=" ".." "==" ":=" "::" "||".
bool IsOperatorPair(char16_t c, char16_t n) {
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
  const char16_t c = At(Lex.LPos);
  Lex.ITxt.assign(1, c);
  ++Lex.LPos;
  if (Lex.LPos <= Lex.LEnd && IsOperatorPair(c, At(Lex.LPos))) {
    Lex.ITxt.push_back(At(Lex.LPos));
    ++Lex.LPos;
  }
  Lex.Item = I_Char;
}

// Inside a macro body, "\" expression: a string that names a keyword becomes
// that keyword's item.
[[gnu::noinline]] void KeywordSubstitution() {
  const int32_t line = Lex.ILine;
  const int32_t physicalLine = Lex.Line, source = Lex.cSourceListPos;
  ++Lex.LPos;
  bool ok = false;
  TToken tok = tNil;
  TExpRes r;
  if (KeywordSubstitutionDepth >= kMaxKeywordSubstitutionDepth) {
    ReportError(212);
  } else {
    ++KeywordSubstitutionDepth;
    SubstitutedParam = nullptr;
    Lex.SValid = false;
    EvalExpression(r);
    --KeywordSubstitutionDepth;
    if (r.Sort == erString) tok = LookupToken(r.Str);
    ok = tok != tNil;
    if (!ok) ReportError(201);
  }
  Lex.ILine = line;
  if (!ok) {
    // The rest of the line goes; the source after it is still assembled.
    if (Lex.Line == physicalLine && Lex.cSourceListPos == source) Lex.LPos = Lex.LEnd + 1;
    Lex.ITxt.clear();
    Lex.Item = I_EOL;
    return;
  }
  // Step back over the look-ahead that ended the expression.
  if (Lex.Line != Lex.LastLine) {
    Lex.Line = Lex.LastLine;
    Lex.lTxt = Lex.LastLTxt;
    Lex.LEnd = int32_t(Lex.lTxt.size());
  }
  Lex.LPos = Lex.LastLPos;
  Lex.Item = I_TokenN;
  Lex.ITokVal = tok;
  Lex.ITxt = r.Str;
}

const TMacroParam* FindParam(std::u16string_view name) {
  for (const TMacroParam* p = MacroStack[size_t(Lex.pActiveMacro)].LocalParameterList; p; p = p->pNext)
    if (p->Name == name) return p;
  return nullptr;
}

LexNext LexOne() {
  for (;;) {
    if (Lex.LPos > Lex.LEnd) {
      if (ReadNextLine()) Lex.Item = I_EOL;
      else Lex.Item = Lex.Item == I_EOL ? I_Null : I_EOL;
      return LexNext::Done;
    }
    const char16_t c = At(Lex.LPos);
    if (c == u' ' || c == u'\t') {
      Lex.LPos = BlanksEnd(Lex.LPos + 1);
      continue;
    }
    if (IsLetter(c) || c == u'_') {
      // Identifier characters are ASCII: the keyword key is packed while
      // the name is scanned.
      const char16_t* const text = Lex.lTxt.data();
      const size_t first = size_t(Lex.LPos - 1), end = size_t(Lex.LEnd);
      uint64_t k0 = c, k1 = 0;
      size_t i = first + 1;
      for (; i < end && IsIdentChar(text[i]); ++i) {
        const size_t n = i - first;
        if (n < 8) k0 |= uint64_t(text[i]) << (8 * n);
        else if (n < kPackedKeyLength) k1 |= uint64_t(text[i]) << (8 * (n - 8));
      }
      const size_t len = i - first;
      // clear and append: the text reuses the buffer without assign's general path
      Lex.ITxt.clear();
      Lex.ITxt.append(text + first, len);
      Lex.LPos = int32_t(i + 1);
      const TToken tok = len <= kPackedKeyLength ? LookupPackedToken(k0, k1, len) : LookupToken(Lex.ITxt);
      if (tok != tNil) {
        Lex.Item = I_TokenN;
        Lex.ITokVal = tok;
        return LexNext::Done;
      }
      Lex.Item = I_Ident;
      if (!Skipping && Lex.pActiveMacro > 0) {
        if (const TMacroParam* prm = FindParam(Lex.ITxt)) {
          SubstitutedParam = prm;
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
        Lex.LPos = Lex.LEnd + 1;
        Lex.Item = I_EOL;
        return LexNext::Done;
      case u'$':
        if (Lex.LPos < Lex.LEnd && IsHexDigit(At(Lex.LPos + 1))) {
          Lex.ITxt = u"$";
          LexHexAfter(Lex.LPos + 1);
        } else {
          LexOperator();
        }
        return LexNext::Done;
      case u'%':
        if (Lex.LPos < Lex.LEnd && (At(Lex.LPos + 1) == u'0' || At(Lex.LPos + 1) == u'1')) {
          Lex.ITxt = u"%";
          uint32_t v = 0;
          int32_t p = Lex.LPos + 1;
          while (p <= Lex.LEnd && (At(p) == u'0' || At(p) == u'1' || At(p) == u' ')) {
            if (At(p) != u' ') {
              v = (v << 1) | uint32_t(At(p) - u'0');
              Lex.ITxt.push_back(At(p));
            }
            ++p;
          }
          Lex.LPos = p;
          Lex.INumVal = int32_t(v);
          Lex.Item = I_Integer;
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
        if (Lex.LPos < Lex.LEnd && At(Lex.LPos + 1) == u'/') {
          Lex.LPos = Lex.LEnd + 1;
          Lex.Item = I_EOL;
          return LexNext::Done;
        }
        LexOperator();
        return LexNext::Done;
      case u',':
      case u')': {
        Lex.ITxt.assign(1, c);
        ++Lex.LPos;
        Lex.Item = I_Char;
        LexTermLine = Lex.Line;
        LexTermPos = Lex.LPos;
        LexTermSrc = Lex.cSourceListPos;
        if (Lex.pParserParamStack > 0) {
          const TParserParamPtr& top = ParamStack[size_t(Lex.pParserParamStack)];
          if (top.LexTermLine == Lex.Line && top.LexTermPos == Lex.LPos &&
              top.LexTermSrc == Lex.cSourceListPos)
            return LexNext::ParamEnd;
        }
        return LexNext::Done;
      }
      case u'\\':
        if (!Skipping && Lex.pActiveMacro != 0) {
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
  Lex.ILine = Lex.Line;
  ++Lex.cItem;
  Lex.ITxt.clear();
  Lex.LastLPos = Lex.LPos;
  Lex.LastLine = Lex.Line;
  Lex.LastLTxt = Lex.lTxt;
}

// One item. Parameter substitutions and their ends move the reading position
// and lex again here, in a loop, so no source can nest them on the C++ stack.
void LexItem() {
  BeginItem();
  for (;;) {
    const LexNext next = LexOne();
    if (next == LexNext::Done) return;
    if (next == LexNext::Substitute) {
      if (Lex.pParserParamStack >= kMaxParamLevels) {
        ReportFatalError(212);
        return;  // the identifier stands
      }
      const TMacroParam* prm = SubstitutedParam;
      TParserParamPtr& top = ParamStack[size_t(++Lex.pParserParamStack)];
      SaveLexPos(top.ReturnPos);
      top.LexTermLine = prm->LexTermLine;
      top.LexTermPos = prm->LexTermPos;
      top.LexTermSrc = prm->LexTermSrc;
      RestoreLexPosInSource(prm->Pos);
      Lex.SValid = false;
      BeginItem();
      SkipLineBlanks();
    } else {  // the actual text ended: back into the body after the name
      const int32_t level = Lex.pParserParamStack;
      RestoreLexPosInSource(ParamStack[size_t(level)].ReturnPos);
      Lex.pParserParamStack = level - 1;
      BeginItem();
    }
  }
}

}  // namespace

void LookItemLexing() {
  if (ParenDepth < 1) {
    if (Lex.SValid) return;
    SkipLineBlanks();
    LexItem();
    Lex.SValid = true;
    return;
  }
  do {
    if (!Lex.SValid) {
      SkipLineBlanks();
      LexItem();
      Lex.SValid = true;
    }
    if (Lex.Item == I_EOL) Lex.SValid = false;
  } while (Lex.Item == I_EOL);
}

void GetItemLexing() { LexItem(); }

void ResetLexer() {
  Lex.Line = 0;
  Lex.LPos = 1;
  Lex.LEnd = 0;
  Lex.SValid = false;
  Skipping = false;
  GetItem();
}

void SaveLexPos(TLexPos& p) { p = Lex; }

void RestoreLexPos(const TLexPos& p, bool withParamStack) {
  const int32_t params = Lex.pParserParamStack;
  Lex = p;
  if (!withParamStack) Lex.pParserParamStack = params;
}

void RestoreLexPosInSource(const TLexPos& p) {
  TRec* proc = Lex.cProcLabel;
  const int32_t segment = Lex.pCurrSegment;
  const int32_t params = Lex.pParserParamStack;
  Lex = p;
  Lex.cProcLabel = proc;
  Lex.pCurrSegment = segment;
  Lex.pParserParamStack = params;
}

void ClearLexPos(TLexPos& p) {
  p.lTxt = {};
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
  ClearLexPos(MacroStack[size_t(level)].ReturnPos);
  FreeParamList(MacroStack[size_t(level)].LocalParameterList);
}

void UnwindMacroStack() {
  while (MacroDepth > 0) {
    FreeMacroStackEntry(MacroDepth);
    --MacroDepth;
  }
}

void ResetMacroTables() {
  Lex.pParserParamStack = 0;
  Lex.pActiveMacro = 0;
  MacroDepth = 0;
  Lex.cSourceListPos = 0;
  IncludeDepth = 0;
  Lex.ITxt.clear();
  for (auto& e : ParamStack) ClearLexPos(e.ReturnPos);
  for (auto& e : MacroStack) {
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
  Lex.lTxt = {};
  Lex.LastLTxt = {};
  for (auto& s : Sources) s.SourceLines = nullptr;
  for (auto& r : SourceRefs) ClearLexPos(r.ReturnLexPos);
}

bool PushInclude(int32_t slot) {
  for (int32_t i = 0; i <= IncludeDepth; ++i)
    if (SourceRefs[size_t(i)].RefListIndex == slot) {
      ReportError(201);  // a source cannot include itself, directly or through others
      return false;
    }
  if (IncludeDepth >= kMaxIncludeDepth) {
    ReportError(212);
    return false;
  }
  ++IncludeDepth;
  SourceRefs[size_t(IncludeDepth)].RefListIndex = slot;
  SaveLexPos(SourceRefs[size_t(IncludeDepth)].ReturnLexPos);
  Lex.cSourceListPos = slot;
  ResetLexer();
  return true;
}

bool PopInclude() {
  if (IncludeDepth <= 0) return false;
  TSourceRef& r = SourceRefs[size_t(IncludeDepth)];
  RestoreLexPos(r.ReturnLexPos, false);
  ClearLexPos(r.ReturnLexPos);
  --IncludeDepth;
  return true;
}

bool BeginMacroInvocation(const std::vector<std::u16string>& formals, const TLexPos& body,
                          int32_t invocationLine) {
  if (MacroDepth >= kMaxMacroNesting) return false;
  ++MacroDepth;
  TMacroStackEntry& e = MacroStack[size_t(MacroDepth)];
  e.InvocationSrc = Lex.cSourceListPos;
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
      if (Lex.Item == I_EOL || Lex.Item == I_Null) break;
      if (Lex.Item == I_Char) {
        if (Lex.ITxt == u")" && parens == 0) break;
        if (Lex.ITxt == u"," && parens == 0 && braces == 0) break;
        if (Lex.ITxt == u"(") ++parens;
        else if (Lex.ITxt == u")") --parens;
        else if (Lex.ITxt == u"{") ++braces;
        else if (Lex.ITxt == u"}") --braces;
      }
      GetItem();
    }
    prm->LexTermLine = LexTermLine;
    prm->LexTermPos = LexTermPos;
    prm->LexTermSrc = LexTermSrc;
  }
  if (ItemIsChar(u")")) GetItem();
  SaveLexPos(e.ReturnPos);
  RestoreLexPosInSource(body);
  Lex.pActiveMacro = MacroDepth;
  return true;
}

void EndMacroInvocation() {
  if (MacroDepth <= 0) return;
  RestoreLexPos(MacroStack[size_t(MacroDepth)].ReturnPos, true);
  FreeMacroStackEntry(MacroDepth);
  --MacroDepth;
}

}  // namespace asmb
