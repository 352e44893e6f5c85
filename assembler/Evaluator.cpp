/*
 * Evaluates integer expressions typed as text, using a scanner with one item of lookahead and a
 * recursive-descent parser. SetExpr loads the text and scans the first item; Evaluate then
 * descends from Comparison through Sum, Product, Logical and Sign to Primary, each level handling
 * operators that bind tighter than the last. LookItem shows the waiting item and GetItem takes it,
 * with FSValid telling the two states apart. Symbols must be added before the expression that uses
 * them is evaluated. Syntax errors are recorded and parsing goes on, but division by zero leaves
 * by exception.
 */
#include "assembler/Evaluator.h"

#include <algorithm>
#include <climits>

namespace asmb {

namespace {

// Deeper nesting of brackets or signs than any typed command needs is a
// syntax error, not a stack overflow.
constexpr int32_t kMaxNesting = 256;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? c - 0x20 : c; }
bool IsHexDigit(char16_t c) { return IsDigit(c) || (Upper(c) >= u'A' && Upper(c) <= u'F'); }
bool ContinuesIdent(char16_t c) {
  return IsLetter(c) || IsDigit(c) || c == u'_' || c == u'$' || c == u'%';
}

// Only a is raised to upper case, so b must already be in capitals. Both must end together, which
// keeps ORG from matching OR.
bool SameNoCase(const std::u16string& a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (Upper(a[i]) != b[i]) return false;
  return i == a.size() && !b[i];
}

}  // namespace

// Reads the normalised text the scanner builds, where a prefix selects the base: "$1F" is 31,
// "%101" is 5 and "'AB" is 0x4142. Overflow wraps modulo 2^64, and characters without meaning in
// the current mode are skipped.
int64_t IntItemValue(const std::u16string& text) {
  enum { Decimal, Hex, Binary, Character } mode = Decimal;
  bool negative = false;
  uint64_t v = 0;
  for (char16_t c : text) {
    // Tested first, so digits, signs and quotes after the opening quote count as character codes
    // and keep their case.
    if (mode == Character) {
      v = v * 256 + c;
      continue;
    }
    c = Upper(c);
    if (c == u'$') {
      mode = Hex;
    } else if (c == u'%') {
      mode = Binary;
    } else if (c == u'\'') {
      mode = Character;
    } else if (c == u'+') {
      negative = false;
    } else if (c == u'-') {
      negative = true;
    } else if (IsDigit(c)) {
      uint64_t d = c - u'0';
      v = mode == Hex ? v * 16 + d : mode == Binary ? v * 2 + d : v * 10 + d;
    } else if (c >= u'A' && c <= u'F' && mode == Hex) {
      v = v * 16 + (c - u'A' + 10);
    }
  }
  if (negative) v = 0 - v;
  return static_cast<int64_t>(v);
}

TIntEval::TIntEval() { SetExpr(u""); }

void TIntEval::SetExpr(const std::u16string& text) {
  FExpr = text;
  FIndex = 1;
  FPreviousIndex = 1;
  // The cap leaves room for FLength + 1, the position just past the end, in an int32_t.
  FLength = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX - 1));
  FSValid = false;
  LookItem();
}

void TIntEval::SetIndex(int32_t position) {
  FIndex = std::max(position, 1);
  FSValid = false;
  LookItem();
}

void TIntEval::SetDefRadix(int32_t radix) {
  FDefRadix = radix;
  // Only an item still waiting to be taken is read again under the new radix;
  // a taken one stays behind us.
  if (FSValid) {
    FSValid = false;
    // Goes back to where the item began: "1F" read as 1 under radix 10 becomes the single number
    // 1F under radix 16.
    FIndex = FPreviousIndex;
    LookItem();
  }
}

void TIntEval::SetError(int32_t code) {
  // The first error wins, since later ones are often just its consequences.
  if (FError == 0) FError = code;
}

bool TIntEval::Evaluate() {
  FError = 0;
  // The item waiting at the start may have been scanned before this call.
  if (FSValid) SetError(FItemError);
  FNesting = 0;
  // Parsing stops at the first item that cannot continue the expression and leaves it waiting: "1
  // 2" succeeds with 1. If a zero divisor throws, Val64 and Value keep their former contents.
  Val64 = Get_IntExpr();
  Value = static_cast<int32_t>(static_cast<uint32_t>(Val64));
  return FError == 0;
}

int64_t TIntEval::Get_IntExpr() { return static_cast<int64_t>(Comparison()); }

void TIntEval::ClearSymbols() {
  FSymbolNames.clear();
  FSymbolValues.clear();
}

void TIntEval::AddSymbol(const std::u16string& Name, int64_t i64Value) {
  // Symbols beyond the limit are dropped without an error. For a name added twice the first value
  // is found, as Primary searches from the front.
  if (SymbolCount() >= kMaxSymbols) return;
  FSymbolNames.push_back(Name);
  FSymbolValues.push_back(i64Value);
}

void TIntEval::LookItem() {
  if (FSValid) return;
  SkipSpace();
  NextItem();
  FSValid = true;
}

void TIntEval::GetItem() {
  if (!FSValid) NextItem();
  // Marks the item as taken, but FItem and FITxt stay readable until the next scan; Primary and
  // SkipChar depend on that.
  FSValid = false;
}

void TIntEval::SkipSpace() {
  if (FReportSpacesF) return;  // the blank comes back as an item
  while (!AtEnd(FIndex) && IsBlank(At(FIndex))) ++FIndex;
  if (AtEnd(FIndex)) {
    FItem = eiEOL;
    FITxt.clear();
  }
}

void TIntEval::NextItem() {
  FITxt.clear();
  FItemError = 0;
  while (!AtEnd(FIndex) && IsBlank(At(FIndex)) && !FReportSpacesF) ++FIndex;
  // Set after the blanks, so it points at the item itself; SetDefRadix and GetRemainingStr start
  // from here.
  FPreviousIndex = FIndex;
  if (AtEnd(FIndex)) {
    FItem = eiEOL;
    return;
  }
  char16_t c = At(FIndex);
  bool radix16 = FDefRadix == 16;
  if (IsBlank(c)) {
    FItem = eiChar;
    FITxt = c;
    ++FIndex;
  } else if (c == u';') {
    // A semicolon hides the rest of the text: with the index past the end, later scans also give
    // eiEOL.
    FIndex = FLength + 1;
    FItem = eiEOL;
  } else if (c == u'\'') {
    // The quote is kept as a prefix so that IntItemValue reads the rest as character codes;
    // strings get no such mark.
    FITxt.assign(1, u'\'');
    ScanQuoted(c, eiInteger);
  } else if (c == u'"') {
    ScanQuoted(c, eiString);
  } else if (c == u'$') {
    ++FIndex;
    if (AtEnd(FIndex)) {
      FItem = eiUnknown;  // nothing behind the prefix
    } else if (radix16) {
      // The prefix switches to the other base: "$10" is 16 normally but 10 under radix 16.
      ScanDecimal();
    } else {
      ScanHex();
    }
  } else if (c == u'%') {
    ScanBinary();
  } else if (IsDigit(c)) {
    if (radix16)
      ScanHex();
    else
      ScanDecimal();
  } else if (IsLetter(c) || c == u'_') {
    // Under radix 16, FACE is a number but FACET is an identifier, because T continues the word.
    if (radix16 && IsLetter(c) && IsHexWord())
      ScanHex();
    else
      ScanIdent();
  } else {
    FItem = eiChar;
    FITxt = c;
    ++FIndex;
    static const char16_t* const kPairs[] = {u"(*", u"*)", u"<=", u"<>", u">="};
    for (const char16_t* p : kPairs) {
      if (c == p[0] && !AtEnd(FIndex) && At(FIndex) == p[1]) {
        FITxt += p[1];
        ++FIndex;
        break;
      }
    }
  }
}

void TIntEval::ScanQuoted(char16_t quote, TEvalItem kind) {
  FItem = kind;
  ++FIndex;
  for (;;) {
    if (AtEnd(FIndex)) {
      // Recorded twice: SetError serves an evaluation in progress, while FItemError lets Evaluate
      // raise the error again for an item scanned before it cleared FError.
      FItemError = kErrUnterminated;
      SetError(kErrUnterminated);
      return;
    }
    char16_t c = At(FIndex++);
    if (c == quote) {
      if (AtEnd(FIndex) || At(FIndex) != quote) return;
      ++FIndex;  // a doubled quote stands for itself
    }
    FITxt += c;
  }
}

void TIntEval::ScanHex() {
  FITxt.assign(1, u'$');
  if (AtEnd(FIndex) || !IsHexDigit(At(FIndex))) {
    FItem = eiUnknown;
    return;
  }
  while (!AtEnd(FIndex) && IsHexDigit(At(FIndex))) FITxt += Upper(At(FIndex++));
  FItem = eiInteger;
}

void TIntEval::ScanDecimal() {
  // The first character is taken whatever it is, so "$-5" reads as -5.
  char16_t first = At(FIndex++);
  if (first != u' ') FITxt += first;
  while (!AtEnd(FIndex) && IsDigit(At(FIndex))) FITxt += At(FIndex++);
  FItem = eiInteger;
}

void TIntEval::ScanBinary() {
  FITxt.assign(1, u'%');
  ++FIndex;
  auto binaryChar = [](char16_t c) { return c == u' ' || c == u'0' || c == u'1'; };
  if (AtEnd(FIndex) || !binaryChar(At(FIndex))) {
    FItem = eiUnknown;
    return;
  }
  // Blanks may separate groups of digits: "%1010 0101" is 165.
  for (; !AtEnd(FIndex) && binaryChar(At(FIndex)); ++FIndex)
    if (At(FIndex) != u' ') FITxt += At(FIndex);
  FItem = eiInteger;
}

void TIntEval::ScanIdent() {
  FITxt = At(FIndex++);
  while (!AtEnd(FIndex) && ContinuesIdent(At(FIndex))) FITxt += At(FIndex++);
  FItem = eiIdent;
}

bool TIntEval::IsHexWord() const {
  int32_t i = FIndex;
  while (!AtEnd(i) && IsHexDigit(At(i))) ++i;
  return AtEnd(i) || !ContinuesIdent(At(i));
}

bool TIntEval::IsChar(const char16_t* text) const { return FItem == eiChar && FITxt == text; }

std::u16string TIntEval::ShowItem() const {
  switch (FItem) {
    case eiNull: return u"Null";
    case eiEOL: return u"EOL";
    case eiIdent: return u"Ident{" + FITxt + u"}";
    case eiChar: return u"Char {" + FITxt + u"}";
    case eiInteger: return u"Integer {" + FITxt + u"}";
    case eiString: return u"String {" + FITxt + u"}";
    case eiSpace: return u"Space";
    case eiUnknown: break;
  }
  return u"Unknown";
}

std::u16string TIntEval::GetRemainingStr() const {
  if (FPreviousIndex > FLength) return u"";
  return FExpr.substr(static_cast<size_t>(FPreviousIndex - 1));
}

void TIntEval::SkipChar(char16_t c) {
  // Takes the item even when it is the wrong one, whereas SkipCommaIfPresent leaves anything but a
  // comma waiting.
  GetItem();
  if (FItem != eiChar || FITxt.size() != 1 || FITxt[0] != c) SetError(kErrSyntax);
}

void TIntEval::SkipComma() { SkipChar(u','); }
void TIntEval::SkipColon() { SkipChar(u':'); }
void TIntEval::SkipHash() { SkipChar(u'#'); }

void TIntEval::SkipCommaIfPresent() {
  LookItem();
  if (IsChar(u",")) GetItem();
}

// The grammar, loosest first. Values travel as unsigned so every operation
// wraps modulo 2^64.

uint64_t TIntEval::Comparison() {
  uint64_t v = Sum();
  for (;;) {
    LookItem();
    if (FItem != eiChar) return v;
    // Copied because scanning the right operand overwrites FITxt.
    std::u16string op = FITxt;
    if (op != u"=" && op != u"<>" && op != u">" && op != u"<" && op != u">=" && op != u"<=") return v;
    GetItem();
    int64_t a = static_cast<int64_t>(v), b = static_cast<int64_t>(Sum());
    bool r = op == u"=" ? a == b : op == u"<>" ? a != b : op == u">" ? a > b : op == u"<" ? a < b
           : op == u">=" ? a >= b : a <= b;
    // True is all ones, or -1, so it combines with AND, OR and XOR. Chains run left to right: 3 >
    // 2 > 1 becomes -1 > 1, which is 0.
    v = r ? ~uint64_t{0} : 0;
  }
}

uint64_t TIntEval::Sum() {
  uint64_t v = Product();
  for (;;) {
    LookItem();
    if (IsChar(u"+")) {
      GetItem();
      v += Product();
    } else if (IsChar(u"-")) {
      GetItem();
      v -= Product();
    } else {
      return v;
    }
  }
}

uint64_t TIntEval::Product() {
  uint64_t v = Logical();
  for (;;) {
    LookItem();
    if (IsChar(u"*")) {
      GetItem();
      v *= Logical();
    } else if (IsChar(u"/")) {
      GetItem();
      int64_t a = static_cast<int64_t>(v), b = static_cast<int64_t>(Logical());
      if (b == 0) throw EIntEvalDivByZero();
      // INT64_MIN / -1 does not fit and would be undefined; keeping v gives the wrapped result.
      // Other quotients truncate toward zero, so -7 / 2 is -3.
      v = (a == INT64_MIN && b == -1) ? v : static_cast<uint64_t>(a / b);
    } else {
      return v;
    }
  }
}

// These operators bind tighter than * and +, so 2 * 3 OR 4 is 2 * 7 = 14. Among themselves they
// have equal rank and run left to right: 1 OR 2 AND 2 is 2.
uint64_t TIntEval::Logical() {
  uint64_t v = Sign();
  for (;;) {
    LookItem();
    if (FItem != eiIdent) return v;
    if (SameNoCase(FITxt, u"AND")) {
      GetItem();
      v &= Sign();
    } else if (SameNoCase(FITxt, u"OR")) {
      GetItem();
      v |= Sign();
    } else if (SameNoCase(FITxt, u"XOR")) {
      GetItem();
      v ^= Sign();
    } else {
      return v;
    }
  }
}

namespace {
// Restores the depth on every way out, including the division exception.
struct NestingGuard {
  int32_t& depth;
  explicit NestingGuard(int32_t& d) : depth(d) { ++depth; }
  ~NestingGuard() { --depth; }
};
}  // namespace

uint64_t TIntEval::Sign() {
  LookItem();
  bool minus = IsChar(u"-");
  if (!minus && !IsChar(u"+")) return Primary();
  GetItem();
  NestingGuard g(FNesting);
  if (FNesting > kMaxNesting) {
    SetError(kErrSyntax);
    return 0;
  }
  // Recursion accepts a run of signs, so --5 is 5. Signs and brackets count toward the same
  // nesting limit.
  uint64_t v = Sign();
  return minus ? 0 - v : v;
}

uint64_t TIntEval::Primary() {
  LookItem();
  switch (FItem) {
    case eiIdent: {
      GetItem();
      auto it = std::find(FSymbolNames.begin(), FSymbolNames.end(), FITxt);
      if (it != FSymbolNames.end()) return static_cast<uint64_t>(FSymbolValues[it - FSymbolNames.begin()]);
      SetError(kErrSyntax);
      return 0;
    }
    case eiInteger:
      GetItem();
      return static_cast<uint64_t>(IntItemValue(FITxt));
    default:
      break;
  }
  if (!IsChar(u"(")) {
    SetError(kErrSyntax);  // left in place for the caller to see
    return 0;
  }
  GetItem();
  NestingGuard g(FNesting);
  if (FNesting > kMaxNesting) {
    SetError(kErrSyntax);
    return 0;
  }
  // A bracket starts again at the loosest level. If the closing one is missing, the error is
  // recorded, the value is still returned and the unexpected item stays waiting.
  uint64_t v = Comparison();
  LookItem();
  if (IsChar(u")"))
    GetItem();
  else
    SetError(kErrSyntax);
  return v;
}

}  // namespace asmb
