/*
 * Splits a console expression into items and evaluates a small grammar: one operand followed by
 * any number of divisions. The scanner keeps one item of lookahead: LookItem reads it once,
 * GetItem consumes it, and FSValid tells whether the current item is still unconsumed. Positions
 * count from 1, and FPreviousIndex marks where the current item starts. SetExpr must supply the
 * text before Evaluate is called, and the setters for text, radix and position each drop the
 * lookahead and scan again.
 */
#include "lib/InterimEvaluator.h"

namespace tools {

using lnk::TEvalItem;

namespace {

bool IsHex(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsIdentChar(char16_t c) {
  return IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'%';
}

}  // namespace

void InterimEvaluator::SetExpr(const std::u16string& text) {
  FExpr = text;
  FIndex = FPreviousIndex = 1;
  FSValid = false;
  LookItem();
}

// Goes back to the start of the current item, since its digits may read differently: 10 becomes
// $10 when the radix changes to 16.
void InterimEvaluator::SetDefRadix(int radix) {
  FRadix = radix;
  FSValid = false;
  FIndex = FPreviousIndex;
  LookItem();
}

void InterimEvaluator::SetIndex(int position) {
  FIndex = position;
  FSValid = false;
  LookItem();
}

void InterimEvaluator::LookItem() {
  if (FSValid) return;
  NextItem();
  FSValid = true;
}

// FItem and FITxt keep describing the consumed item until the next scan; Primary relies on this to
// read the text after consuming it.
void InterimEvaluator::GetItem() {
  if (!FSValid) NextItem();
  FSValid = false;
}

void InterimEvaluator::NextItem() {
  const int len = static_cast<int>(FExpr.size());
  while (FIndex <= len && (FExpr[FIndex - 1] == u' ' || FExpr[FIndex - 1] == u'\t')) ++FIndex;
  FPreviousIndex = FIndex;
  FITxt.clear();
  // Yields a null character past the end, so looking ahead needs no bounds check of its own.
  auto at = [&](int i) { return i <= len ? FExpr[i - 1] : u'\0'; };
  char16_t c = at(FIndex);
  if (FIndex > len || c == u';') {
    // A semicolon hides the rest of the text; moving past the end makes later scans report the end
    // too.
    FIndex = len + 1;
    FItem = TEvalItem::eiEOL;
    return;
  }
  if (c == u'"' || c == u'\'') {
    ++FIndex;
    for (;;) {
      if (FIndex > len) {
        FError = true;
        break;
      }
      if (at(FIndex) == c) {
        // A doubled quote stands for one quote character, so 'a''b' holds a'b.
        if (at(FIndex + 1) != c) {
          ++FIndex;
          break;
        }
        ++FIndex;
      }
      FITxt += at(FIndex++);
    }
    // The leading quote tells Primary that this integer is made of characters, not digits.
    if (c == u'\'') FITxt.insert(0, 1, u'\'');
    FItem = c == u'"' ? TEvalItem::eiString : TEvalItem::eiInteger;
    return;
  }
  int run = FIndex;
  while (IsHex(at(run))) ++run;
  // In radix 16 a word of hex digits alone is a number, so FACE is one, while FACE_1 is an
  // identifier because the run stops at an identifier character.
  bool hexWord = FRadix == 16 && run > FIndex && !IsIdentChar(at(run));
  if (c == u'$' || hexWord || (c >= u'0' && c <= u'9')) {
    // The dollar sign selects the radix that is not the default: $10 is hexadecimal normally but
    // decimal when the radix is 16. Hex text is stored with a leading dollar sign either way, so
    // Primary needs no radix.
    bool hex = (c == u'$') != (FRadix == 16);
    if (c == u'$') ++FIndex;
    if (hex) FITxt.push_back(u'$');
    while (hex ? IsHex(at(FIndex)) : (at(FIndex) >= u'0' && at(FIndex) <= u'9')) {
      char16_t d = at(FIndex++);
      FITxt += (d >= u'a' && d <= u'f') ? char16_t(d - 32) : d;
    }
    FItem = FITxt.size() > (hex ? 1u : 0u) ? TEvalItem::eiInteger : TEvalItem::eiUnknown;
    return;
  }
  if (IsLetter(c) || c == u'_') {
    while (IsIdentChar(at(FIndex))) FITxt += at(FIndex++);
    FItem = TEvalItem::eiIdent;
    return;
  }
  FITxt.push_back(c);
  ++FIndex;
  FItem = TEvalItem::eiChar;
}

uint64_t InterimEvaluator::Primary() {
  LookItem();
  if (FItem == TEvalItem::eiIdent) {
    GetItem();
    // The first match wins, so adding a name again does not replace its value.
    for (auto& [name, value] : FSymbols)
      if (name == FITxt) return static_cast<uint64_t>(value);
    FError = true;
    return 0;
  }
  if (FItem != TEvalItem::eiInteger) {
    FError = true;
    return 0;
  }
  GetItem();
  uint64_t v = 0;
  if (!FITxt.empty() && FITxt[0] == u'\'') {
    // The first character is the most significant: 'AB' gives 65 * 256 + 66 = 16706.
    for (size_t i = 1; i < FITxt.size(); ++i) v = v * 256 + FITxt[i];
    return v;
  }
  bool hex = !FITxt.empty() && FITxt[0] == u'$';
  for (char16_t d : FITxt) {
    if (d >= u'0' && d <= u'9') v = v * (hex ? 16 : 10) + (d - u'0');
    else if (d >= u'A' && d <= u'F') v = v * 16 + (d - u'A' + 10);
  }
  return v;
}

// Divides from left to right, so decimal 100/5/2 gives 10. It stops at the first item that is not
// a slash and leaves it current, so true does not mean the whole text was used.
bool InterimEvaluator::Evaluate() {
  FError = false;
  uint64_t v = Primary();
  for (;;) {
    LookItem();
    if (FItem != TEvalItem::eiChar || FITxt != u"/") break;
    GetItem();
    int64_t d = static_cast<int64_t>(Primary());
    // A divisor that cannot be read counts as 0 and ends here as well, before FValue changes.
    if (d == 0) throw lnk::EConsoleDivByZero();
    int64_t n = static_cast<int64_t>(v);
    // The lowest 64-bit value divided by -1 overflows in signed arithmetic, so that case is an
    // unsigned negation, which wraps.
    v = (d == -1) ? 0 - v : static_cast<uint64_t>(n / d);
  }
  LookItem();
  FValue = v;
  return !FError;
}

std::u16string InterimEvaluator::ShowItem() const {
  switch (FItem) {
    case TEvalItem::eiNull: return u"Null";
    case TEvalItem::eiEOL: return u"EOL";
    case TEvalItem::eiIdent: return u"Ident{" + FITxt + u"}";
    case TEvalItem::eiChar: return u"Char {" + FITxt + u"}";
    case TEvalItem::eiInteger: return u"Integer {" + FITxt + u"}";
    case TEvalItem::eiString: return u"String {" + FITxt + u"}";
    default: return u"Unknown";
  }
}

// Starts at the current item, not after it, even once GetItem has consumed it.
std::u16string InterimEvaluator::RemainingStr() const {
  return FPreviousIndex <= static_cast<int>(FExpr.size()) ? FExpr.substr(FPreviousIndex - 1)
                                                          : std::u16string();
}

// Beyond 5000 symbols further ones are dropped silently.
void InterimEvaluator::AddSymbol(const std::u16string& name, int64_t value) {
  if (FSymbols.size() < 5000) FSymbols.emplace_back(name, value);
}

}  // namespace tools
