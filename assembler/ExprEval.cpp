#include "assembler/ExprEval.h"

#include <array>
#include <cmath>
#include <limits>

#include "assembler/Common.h"
#include "assembler/MT19937.h"
#include "assembler/MioAsm.h"
#include "assembler/Parser.h"
#include "assembler/Reports.h"
#include "assembler/SymbolTable.h"
#include "assembler/Assembler.h"

namespace asmb {

namespace {

// Parentheses, prefix operators and nested function arguments are read by
// recursion; source text must not be able to drive it past the stack.

struct DepthGuard {
  bool Ok;
  DepthGuard() : Ok(++Asm().EvalDepth <= kMaxEvalDepth) {
    if (!Ok) ReportError(212);
  }
  ~DepthGuard() { --Asm().EvalDepth; }
};

inline void SetInt(TExpRes& r, int32_t v) {
  r.Sort = erInteger;
  r.Int = v;
}
inline void SetFloat(TExpRes& r, long double v) {
  r.Sort = erFloat;
  r.Float = v;
}
inline void SetStr(TExpRes& r, std::u16string_view s) {
  r.Sort = erString;
  r.Str = s;
}
inline void Clear(TExpRes& r) {
  r.Sort = erInteger;
  r.Int = 0;
  r.Float = 0;
  r.Str.clear();
}
inline bool IsChar1(const TExpRes& r) { return r.Sort == erString && r.Str.size() == 1; }
inline int32_t CharValue(const TExpRes& r) { return int32_t(r.Str[0] & 0xFF); }
inline bool IsOp(std::u16string_view t) { return Asm().Lex.Item == I_Char && Asm().Lex.ITxt == t; }
inline bool IsTok(TToken t) { return Asm().Lex.Item == I_TokenN && Asm().Lex.ITokVal == t; }
inline int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t Quot(int32_t a, int32_t b) { return (b == -1) ? Sub(0, a) : a / b; }
inline int32_t Rem(int32_t a, int32_t b) { return (b == -1) ? 0 : a % b; }

// Nearest integer, halves to even. NaN gives 0; values beyond the 64-bit
// range stop at its ends.
bool InInt64Range(long double r) { return r >= -9223372036854775808.0L && r < 9223372036854775808.0L; }
int64_t Round64(long double f) {
  const long double r = std::nearbyint(f);
  if (std::isnan(r)) return 0;
  if (!InInt64Range(r)) return r < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  return int64_t(r);
}
int32_t Low32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// A number operand of a float function: an integer is promoted.
bool AsFloat(const TExpRes& r, long double& f) {
  if (r.Sort == erFloat) f = r.Float;
  else if (r.Sort == erInteger) f = r.Int;
  else return false;
  return true;
}

void Unary(TExpRes& r);
void SliceOf(TExpRes& r);

// "(" expression ")", as a primary and for function arguments.
void Parenthesised(TExpRes& r) {
  ++Asm().ParenDepth;
  TakeLookedItem();  // "("
  EvalExpression(r);
  --Asm().ParenDepth;
  LookItem();
  if (IsOp(u")")) TakeLookedItem();
  else ReportError(201);
}

// An argument list opener that the function requires.
bool TakeOpen() {
  LookItem();
  if (!IsOp(u"(")) {
    ReportError(201);
    return false;
  }
  ++Asm().ParenDepth;
  TakeLookedItem();
  return true;
}
bool TakeSeparator(std::u16string_view sep) {
  LookItem();
  if (!IsOp(sep)) {
    ReportError(201);
    return false;
  }
  TakeLookedItem();
  return true;
}
bool TakeClose() {
  --Asm().ParenDepth;
  return TakeSeparator(u")");
}

void Undefined(TExpRes& r, const std::u16string& name) {
  SetInt(r, 0);
  Asm().UndefUsed = true;
  ++Asm().nUndef;
  if (Asm().Pass >= 3) ReportErrorText(222, u" : \"" + name + u"\"");
}

void ValueOf(const TRec* s, TExpRes& r, const std::u16string& name) {
  switch (s->Mode) {
    case T_Addr: case T_Var: case T_Integer: case T_Proc: SetInt(r, s->IntValue); break;
    case T_Float: SetFloat(r, s->FltValue); break;
    case T_String: SetStr(r, s->StrValue); break;
    case T_Undef: Undefined(r, name); break;
    default: ReportError(201); break;
  }
}

// Takes the looked-at operator and the identifier after it (now ITxt);
// without one, error 201.
bool TakeIdentAfterOperator() {
  TakeLookedItem();
  LookItem();
  if (Asm().Lex.Item != I_Ident) {
    ReportError(201);
    return false;
  }
  TakeLookedItem();
  return true;
}

// Name buffers, one per nesting depth, so a name costs no allocation.

// A name with an integer value: what it gives without a "." after it.
inline bool HasIntValue(const TRec* s) {
  return s->Mode == T_Addr || s->Mode == T_Var || s->Mode == T_Integer || s->Mode == T_Proc;
}

// NamePrimary after the name was taken and, without a prefix to try, looked
// up (known; null otherwise or when not found). `looked`: the item after
// the name is looked at already (only for a known symbol).
[[gnu::noinline]] void NameRest(TExpRes& r, TRec* known, bool looked) {
  TAssembler& a = Asm();
  std::u16string& name = a.NameBuffers[size_t(a.EvalDepth)];
  std::u16string& prefixed = a.PrefixedBuffers[size_t(a.EvalDepth)];
  if (known && known->Mode != T_Undef) {
    if (!looked) LookItem();
    if (!IsOp(u".")) {
      ++known->ReferenceCount;
      known->Referenced = true;
      ValueOf(known, r, known->Name);
      return;
    }
    name = known->Name;
  } else {
    name = a.Lex.ITxt;
    LookItem();
  }
  bool dotted = false;
  if (IsOp(u".")) {
    if (!TakeIdentAfterOperator()) return;
    name += u'.';
    name += Asm().Lex.ITxt;
    dotted = true;
  }
  const std::u16string& prefix = Asm().Lex.LabelPrefix;
  TRec* found = nullptr;
  TRec* undefinedOne = nullptr;
  auto look = [&](const std::u16string& n) {
    if (found) return;
    if (TRec* s = FindSymbol(n, true)) (s->Mode == T_Undef ? undefinedOne : found) = s;
  };
  auto lookPrefixed = [&] {
    if (prefix.empty()) return;
    prefixed.assign(prefix);
    prefixed += name;
    look(prefixed);
  };
  if (!dotted) {
    lookPrefixed();
    look(name);
  } else {
    look(name);
    lookPrefixed();
  }
  if (found) ValueOf(found, r, name);
  else {
    if (!undefinedOne) AddSymbol(name);
    Undefined(r, name);
  }
}

// With the name looked at. Mostly a defined name without a prefix to try
// first: found while the item's text is at hand, its text is then the
// record's own.
void NamePrimary(TExpRes& r) {
  TakeLookedItem();
  TAssembler& a = Asm();
  NameRest(r, a.Lex.LabelPrefix.empty() ? FindSymbol(a.Lex.ITxt, false) : nullptr, false);
}

// An expression's first operand a name, looked at, within the depth limit
// and without a prefix to try (AtIntegerName): taken as OtherOperand and
// NamePrimary take it. True for a symbol with an integer value and no "."
// after it, with the value in v; otherwise false, and OtherName completes
// the operand.
struct TNameSeen {
  TRec* Known;
  bool Looked;  // the item after the name looked at
};
[[gnu::always_inline]] inline bool IntegerName(TAssembler& a, int32_t& v, TNameSeen& seen) {
  ++a.EvalDepth;
  TakeLookedItem();
  TRec* const known = FindSymbol(a.Lex.ITxt, false);
  seen = {known, false};
  if (known && HasIntValue(known)) {
    LookItem();
    if (!IsOp(u".")) {
      ++known->ReferenceCount;
      known->Referenced = true;
      v = known->IntValue;
      --a.EvalDepth;
      return true;
    }
    seen.Looked = true;
  }
  return false;
}
[[gnu::noinline]] void OtherName(TAssembler& a, TExpRes& r, TNameSeen seen) {
  Clear(r);
  NameRest(r, seen.Known, seen.Looked);
  --a.EvalDepth;
  if (r.Sort == erString) SliceOf(r);
}
inline bool AtIntegerName(const TAssembler& a) {
  return a.Lex.Item == I_Ident && a.EvalDepth < kMaxEvalDepth && a.Lex.LabelPrefix.empty();
}

// 1 when the symbol is an address or integer with a value other than 0.
bool Enabled(const TRec* s) { return s && (s->Mode == T_Addr || s->Mode == T_Integer) && s->IntValue != 0; }

// The 64-bit mask of a bit picture; false when the picture is invalid.
bool BitmapMask(const std::u16string& pic, int32_t digit, bool inverted, uint64_t& mask) {
  const size_t n = pic.size();
  bool ok = n >= 8 && n <= 64 && n % 8 == 0;
  mask = inverted ? ~uint64_t(0) : 0;
  for (size_t i = 0; i < n; ++i) {
    // A picture longer than the mask is invalid; its extra bits fall outside.
    const size_t pos = n - 1 - i;
    const uint64_t bit = pos < 64 ? uint64_t(1) << pos : 0;
    char16_t c = pic[i];
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    if (c == u'Z' || c == u'L') mask &= ~bit;
    else if (c == u'H') mask |= bit;
    else if (c == u'.' || c == u' ') {
    } else if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')) {
      const int32_t v = c <= u'9' ? c - u'0' : c - u'A' + 10;
      if (v == digit) mask = inverted ? (mask & ~bit) : (mask | bit);
    } else {
      ok = false;
    }
  }
  return ok;
}

void FloatFunction(TToken t, TExpRes& r) {
  LookItem();
  if (!IsOp(u"(")) {
    ReportError(201);
    return;
  }
  TExpRes a;
  Parenthesised(a);
  long double x;
  if (!AsFloat(a, x)) {
    ReportError(201);
    return;
  }
  long double y = 0;
  switch (t) {
    case tROUND: {
      const long double v = std::nearbyint(x);
      if (!InInt64Range(v)) {
        ReportError(206);
        SetInt(r, 0);
      } else {
        SetInt(r, Low32(int64_t(v)));
      }
      return;
    }
    case tFLT: case tFLOAT: SetFloat(r, x); return;
    case tSIN: y = std::sin(x); break;
    case tCOS: y = std::cos(x); break;
    case tTAN: y = std::tan(x); break;
    case tASIN: y = std::asin(x); break;
    case tACOS: y = std::acos(x); break;
    case tATAN: y = std::atan(x); break;
    case tLOG: y = std::log10(x); break;
    case tLN: y = std::log(x); break;
    case tEXP: y = std::exp(x); break;
    case tSQRT: y = std::sqrt(x); break;
    case tINT: y = std::trunc(x); break;
    case tFRAC: y = x - std::trunc(x); break;
    default: break;
  }
  // A computation that fails gives the integer 0 without a message.
  if (std::isfinite(y)) SetFloat(r, y);
  else SetInt(r, 0);
}

void FoldFunction(TToken t, TExpRes& r) {
  LookItem();
  if (!IsOp(u"(")) return;  // the integer 0
  ++Asm().ParenDepth;
  GetItem();
  const int32_t start = GetIntExpr();
  if (!TakeSeparator(u",")) return;
  const int32_t count = GetIntExpr();
  if (!TakeClose()) return;
  SetInt(r, int32_t(t == tSUM_FLASH ? SumFlash(start, count) : XorFlash(start, count)));
}

void BitmapFunction(TToken t, TExpRes& r) {
  if (!TakeOpen()) return;
  std::u16string pic;
  GetStrExpr(pic);
  if (!TakeSeparator(u",")) return;
  const int32_t digit = GetIntExpr();
  if (!TakeClose()) return;
  uint64_t mask;
  if (!BitmapMask(pic, digit, t == tINVBITMAP, mask)) {
    ReportError(t == tBITMAP ? 243 : 206);
    return;
  }
  SetInt(r, int32_t(uint32_t(mask)));
}

// Keyword primaries; false when the keyword is no function.
bool FunctionPrimary(TExpRes& r) {
  const TToken t = Asm().Lex.ITokVal;
  switch (t) {
    case tDEF: case tENABLED: case tREFERENCED: {
      GetItem();
      LookItem();
      if (Asm().Lex.Item != I_Ident) {
        if (t != tDEF) ReportError(201);
        return true;
      }
      GetItem();
      const TRec* s = FindSymbol(Asm().Lex.ITxt, true);
      if (t == tDEF) SetInt(r, s && s->Mode != T_Undef);
      else if (t == tENABLED) SetInt(r, Enabled(s));
      else SetInt(r, s != nullptr);
      return true;
    }
    case tROUND: case tFLT: case tFLOAT: case tSIN: case tCOS: case tTAN: case tASIN: case tACOS:
    case tATAN: case tLOG: case tLN: case tEXP: case tSQRT: case tINT: case tFRAC:
      GetItem();
      FloatFunction(t, r);
      return true;
    case tABS: case tLENGTH: {
      GetItem();
      LookItem();
      if (!IsOp(u"(")) return true;  // the integer 0
      TExpRes a;
      Parenthesised(a);
      if (t == tABS) {
        if (a.Sort == erInteger) SetInt(r, a.Int < 0 ? Sub(0, a.Int) : a.Int);
        else if (a.Sort == erFloat) SetFloat(r, std::fabs(a.Float));
        else ReportError(201);
      } else {
        if (a.Sort == erString) SetInt(r, int32_t(a.Str.size()));
        else ReportError(201);
      }
      return true;
    }
    case tLOW: case tHIGH: case tWORD: {
      GetItem();
      TExpRes a;
      EvalExpression(a);
      if (a.Sort != erInteger) {
        ReportError(201);
        return true;
      }
      const uint32_t v = uint32_t(a.Int);
      SetInt(r, int32_t(t == tLOW ? (v & 0xFF) : t == tHIGH ? ((v >> 8) & 0xFF) : (v & 0xFFFF)));
      return true;
    }
    case tSUM_FLASH: case tXOR_FLASH:
      GetItem();
      FoldFunction(t, r);
      return true;
    case tRAND:
      GetItem();
      SetInt(r, int32_t(NextRandom()));
      return true;
    case tBITMAP: case tINVBITMAP:
      GetItem();
      BitmapFunction(t, r);
      return true;
    default:
      return false;
  }
}

void Primary(TExpRes& r) {
  Clear(r);
  DepthGuard depth;
  if (!depth.Ok) return;
  LookItem();
  switch (Asm().Lex.Item) {
    case I_Ident: NamePrimary(r); return;
    case I_Integer: TakeLookedItem(); SetInt(r, Asm().Lex.INumVal); return;
    case I_Float: TakeLookedItem(); SetFloat(r, Asm().IFloatVal); return;
    case I_String: TakeLookedItem(); SetStr(r, Asm().Lex.ITxt); return;
    case I_Char:
      if (IsOp(u"(")) {
        Parenthesised(r);
        return;
      }
      if (IsOp(u"$")) {
        TakeLookedItem();
        SetInt(r, CurrentSegment().StatementPC);
        return;
      }
      if (IsOp(u".") || IsOp(u"*")) {
        TakeLookedItem();
        SetInt(r, CurrentSegment().ItemPC);
        return;
      }
      if (IsOp(u"::")) {
        if (!TakeIdentAfterOperator()) return;
        const std::u16string name = Asm().Lex.ITxt.str();
        const TRec* s = FindSymbol(name, true);
        if (!s || s->Mode == T_Undef) Undefined(r, name);
        else if (s->Mode == T_Addr || s->Mode == T_Var || s->Mode == T_Integer) SetInt(r, s->IntValue);
        else if (s->Mode == T_String) SetStr(r, s->StrValue);
        else if (s->Mode == T_Float) SetFloat(r, s->FltValue);
        else ReportError(201);
        return;
      }
      break;
    case I_TokenN:
      if (FunctionPrimary(r)) return;
      if (Asm().MacroDepth > 0) {  // a macro body hands keywords on as text
        GetItem();
        SetStr(r, Asm().Lex.ITxt);
        return;
      }
      break;
    default: break;
  }
  ReportError(201);
}

// A string primary's "[from]" or "[from..to]", when one follows.
void SliceOf(TExpRes& r) {
  LookItem();
  if (!IsOp(u"[")) return;
  TakeLookedItem();
  const int32_t a = GetIntExpr();
  int32_t b = a;
  LookItem();
  if (IsOp(u"..")) {
    TakeLookedItem();
    b = GetIntExpr();
  }
  LookItem();
  if (IsOp(u"]")) TakeLookedItem();
  else ReportError(201);
  const int64_t len = int64_t(r.Str.size());
  const int64_t from = std::max<int64_t>(a, 1), to = std::min<int64_t>(b, len);
  r.Str = from <= to ? r.Str.substr(size_t(from - 1), size_t(to - from + 1)) : std::u16string();
}

void Slice(TExpRes& r) {
  Primary(r);
  if (r.Sort == erString) SliceOf(r);
}

void Unary(TExpRes& r) {
  LookItem();
  enum { None, Minus, Plus, Inv, Not } op = None;
  if (IsOp(u"-")) op = Minus;
  else if (IsOp(u"+")) op = Plus;
  else if (IsTok(tINV)) op = Inv;
  else if (IsTok(tNOT) || IsOp(u"!")) op = Not;
  if (op == None) {
    Slice(r);
    return;
  }
  DepthGuard depth;
  if (!depth.Ok) {
    Clear(r);
    return;
  }
  TakeLookedItem();
  Unary(r);
  const bool one = IsChar1(r);
  bool mismatch = false;
  switch (r.Sort) {
    case erInteger:
      if (op == Minus) r.Int = Sub(0, r.Int);
      else if (op == Inv) r.Int = int32_t(~uint32_t(r.Int));
      else if (op == Not) r.Int = r.Int == 0;
      break;
    case erFloat:
      if (op == Minus) r.Float = -r.Float;
      else if (op == Inv) mismatch = true;
      else if (op == Not) SetInt(r, r.Float == 0);
      break;
    case erString:
      if (!one || op == Not) mismatch = true;
      else if (op == Minus) SetInt(r, -CharValue(r));
      else if (op == Plus) SetInt(r, CharValue(r));
      else SetInt(r, int32_t(~uint32_t(CharValue(r))));
      break;
    default: break;
  }
  if (mismatch) ReportError(221);
}

// The binary levels, tightest first: 0 "&" "|" "^", 1 shifts, 2 "*" "/" "%",
// 3 "+" "-", 4 comparisons. Each operator belongs to one level.
enum : int { kBitwise, kShift, kMultiplicative, kAdditive, kComparison };
struct BinaryOp {
  int Level;  // -1: no binary operator
  int Op;     // its number within the level
};

// The looked-at item as a binary operator.
[[gnu::always_inline]] inline BinaryOp LookedAtOperator() {
  const TLexPos& lex = Asm().Lex;
  if (lex.Item == I_TokenN) {
    switch (lex.ITokVal) {
      case tAND: return {kBitwise, 0};
      case tOR: return {kBitwise, 1};
      case tXOR: return {kBitwise, 2};
      case tSHL: return {kShift, 0};
      case tSHR: return {kShift, 1};
      case tMOD: return {kMultiplicative, 2};
      default: return {-1, 0};
    }
  }
  if (lex.Item != I_Char) return {-1, 0};
  const size_t n = lex.ITxt.size();
  if (n == 1) {
    switch (lex.ITxt[0]) {
      case u'&': return {kBitwise, 0};
      case u'|': return {kBitwise, 1};
      case u'^': return {kBitwise, 2};
      case u'*': return {kMultiplicative, 0};
      case u'/': return {kMultiplicative, 1};
      case u'%': return {kMultiplicative, 2};
      case u'+': return {kAdditive, 1};
      case u'-': return {kAdditive, 0};
      case u'=': return {kComparison, 0};
      case u'>': return {kComparison, 2};
      case u'<': return {kComparison, 3};
      default: return {-1, 0};
    }
  }
  if (n != 2) return {-1, 0};
  const char16_t c = lex.ITxt[0], d = lex.ITxt[1];
  if (c == u'<' && d == u'<') return {kShift, 0};
  if (c == u'>' && d == u'>') return {kShift, 1};
  if (d == u'=') {
    switch (c) {
      case u'=': return {kComparison, 0};
      case u'!': return {kComparison, 1};
      case u'>': return {kComparison, 4};
      case u'<': return {kComparison, 5};
      default: return {-1, 0};
    }
  }
  if (c == u'<' && d == u'>') return {kComparison, 1};
  return {-1, 0};
}

// Whether the left operand's sort takes the operator; where it does not,
// the expression ends before it.
bool Admitted(int level, int o, const TExpRes& a) {
  switch (level) {
    case kBitwise: return a.Sort == erInteger || IsChar1(a);
    case kShift: return a.Sort == erInteger;
    case kMultiplicative:
      return a.Sort == erInteger || (a.Sort == erFloat && o != 2) || (a.Sort == erString && o == 0);
    default: return true;
  }
}

bool BitwiseStep(TExpRes& a, int o, const TExpRes& b) {
  if (!(b.Sort == erInteger || IsChar1(b))) return false;
  const uint32_t x = uint32_t(a.Sort == erInteger ? a.Int : CharValue(a));
  const uint32_t y = uint32_t(b.Sort == erInteger ? b.Int : CharValue(b));
  SetInt(a, int32_t(o == 0 ? (x & y) : o == 1 ? (x | y) : (x ^ y)));
  return true;
}

bool ShiftStep(TExpRes& a, int o, const TExpRes& b) {
  int64_t count;
  if (b.Sort == erInteger) count = b.Int;
  else if (b.Sort == erFloat) count = Round64(b.Float);
  else if (IsChar1(b)) count = CharValue(b);
  else return false;
  const unsigned n = unsigned(uint64_t(count) & 31);
  a.Int = int32_t(o == 0 ? uint32_t(a.Int) << n : uint32_t(a.Int) >> n);
  return true;
}

// One "*", "/" or "%" step; false on a type mismatch.
bool MulStep(TExpRes& r, int op, const TExpRes& b) {
  const bool bOne = IsChar1(b);
  if (r.Sort == erInteger) {
    int32_t y;
    if (b.Sort == erInteger) y = b.Int;
    else if (bOne) y = CharValue(b);
    else if (b.Sort == erFloat) {
      if (op == 2) return false;
      if (op == 0) SetFloat(r, r.Int * b.Float);
      else if (b.Float == 0) ReportError(218);
      else SetFloat(r, r.Int / b.Float);
      return true;
    } else {
      return op == 2;  // a remainder by a longer string changes nothing
    }
    if (op == 0) r.Int = Mul(r.Int, y);
    else if (y == 0) ReportError(218);
    else r.Int = op == 1 ? Quot(r.Int, y) : Rem(r.Int, y);
    return true;
  }
  if (r.Sort == erFloat) {
    long double y;
    if (b.Sort == erInteger) y = b.Int;
    else if (b.Sort == erFloat) y = b.Float;
    else if (bOne) y = CharValue(b);
    else return false;
    if (op == 0) r.Float *= y;
    else if (y == 0) ReportError(218);
    else r.Float /= y;
    return true;
  }
  // A string left operand: only one character, and only times a number.
  if (!IsChar1(r)) return false;
  const int32_t x = CharValue(r);
  if (b.Sort == erInteger) SetInt(r, Mul(x, b.Int));
  else if (b.Sort == erFloat) SetFloat(r, x * b.Float);
  else return false;
  return true;
}

// One "+" or "-" step; false on a type mismatch.
bool AddStep(TExpRes& r, bool plus, const TExpRes& b) {
  if (r.Sort == erString) {
    if (b.Sort == erString) {
      if (plus) r.Str += b.Str;
      else if (IsChar1(r) && IsChar1(b)) SetInt(r, CharValue(r) - CharValue(b));
      else ReportError(201);
      return true;
    }
    if (!IsChar1(r)) return false;
    const int32_t x = CharValue(r);
    if (b.Sort == erInteger) SetInt(r, plus ? Add(x, b.Int) : Sub(x, b.Int));
    else SetFloat(r, plus ? x + b.Float : x - b.Float);
    return true;
  }
  long double y = 0;
  int32_t yi = 0;
  bool isInt = false;
  if (b.Sort == erInteger) { yi = b.Int; isInt = true; }
  else if (IsChar1(b)) { yi = CharValue(b); isInt = true; }
  else if (b.Sort == erFloat) y = b.Float;
  else return false;
  if (r.Sort == erInteger && isInt) r.Int = plus ? Add(r.Int, yi) : Sub(r.Int, yi);
  else {
    const long double x = r.Sort == erInteger ? (long double)r.Int : r.Float;
    if (isInt) y = yi;
    SetFloat(r, plus ? x + y : x - y);
  }
  return true;
}

int Compare3(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

int CompareTexts(const std::u16string& a, const std::u16string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return Compare3(int64_t(a.size()), int64_t(b.size()));
}

bool CompareStep(TExpRes& a, int o, const TExpRes& b) {
  int c;
  if (a.Sort == erString || b.Sort == erString) {
    if (a.Sort != b.Sort) return false;
    c = CompareTexts(a.Str, b.Str);
  } else if (a.Sort == erFloat && b.Sort == erFloat) {
    c = a.Float < b.Float ? -1 : a.Float > b.Float ? 1 : 0;
  } else {
    const int64_t x = a.Sort == erFloat ? Round64(a.Float) : a.Int;
    const int64_t y = b.Sort == erFloat ? Round64(b.Float) : b.Int;
    c = Compare3(x, y);
  }
  const bool t = o == 0 ? c == 0 : o == 1 ? c != 0 : o == 2 ? c > 0 : o == 3 ? c < 0 : o == 4 ? c >= 0 : c <= 0;
  Clear(a);
  SetInt(a, t);
  return true;
}

// Combines; false on a type mismatch.
bool Step(int level, TExpRes& a, int o, const TExpRes& b) {
  switch (level) {
    case kBitwise: return BitwiseStep(a, o, b);
    case kShift: return ShiftStep(a, o, b);
    case kMultiplicative: return MulStep(a, o, b);
    case kAdditive: return AddStep(a, o == 1, b);
    default: return CompareStep(a, o, b);
  }
}

// The levels 0..top: a unary operand, then operators of those levels with
// their right operands (of the levels below the operator's own). A level
// ends at an operator of a looser level, at one its left operand does not
// take, and after a type mismatch, which the levels above it carry on from;
// the item after the expression is left looked at. Every level would look
// at the same item, so one look stands for them all.
void Operands(TExpRes& r, int top);

void OperatorsAfter(TExpRes& r, int top);

// With an integer r and its "+" or "-" taken: an integer item as the right
// operand added at once, a result built only when a tighter operator
// follows it (Operands and AddStep, which cannot fail here, the same way).
// False, with nothing taken, for any other right operand.
inline bool AddIntegerOperand(TExpRes& r, bool plus) {
  LookItem();
  TAssembler& a = Asm();
  if (a.Lex.Item != I_Integer || a.EvalDepth >= kMaxEvalDepth) return false;
  TakeLookedItem();
  const int32_t y = a.Lex.INumVal;
  LookItem();
  const int next = LookedAtOperator().Level;
  if (next < kBitwise || next > kMultiplicative) {
    r.Int = plus ? Add(r.Int, y) : Sub(r.Int, y);
    return true;
  }
  TExpRes b;
  SetInt(b, y);
  OperatorsAfter(b, kMultiplicative);
  AddStep(r, plus, b);
  return true;
}

// The operators of the levels 0..top after the left operand r.
[[gnu::always_inline]] inline void Operators(TExpRes& r, int top) {
  int level = kBitwise;
  for (;;) {
    LookItem();
    const BinaryOp op = LookedAtOperator();
    if (op.Level < level || op.Level > top) return;
    level = op.Level;
    if (!Admitted(level, op.Op, r)) return;
    TakeLookedItem();
    if (level == kAdditive && r.Sort == erInteger && AddIntegerOperand(r, op.Op == 1)) continue;
    TExpRes b;
    Operands(b, level - 1);
    if (!Step(level, r, op.Op, b)) {
      ReportError(221);
      if (++level > top) return;
    }
  }
}

// Any first operand but an integer.
[[gnu::noinline]] void OtherOperand(TExpRes& r) {
  TAssembler& a = Asm();
  if (a.Lex.Item == I_Ident && a.EvalDepth < kMaxEvalDepth) {
    // A name, the next commonest: no prefix operator to look for, the
    // depth counted as Primary counts it.
    Clear(r);
    ++a.EvalDepth;
    NamePrimary(r);
    --a.EvalDepth;
    if (r.Sort == erString) SliceOf(r);
  } else {
    Unary(r);
  }
}

// The commonest operand, with the integer looked at: taken as Unary and
// Primary take it (within the depth limit); an integer is no string to slice.
inline bool TakeIntegerOperand(TExpRes& r) {
  TAssembler& a = Asm();
  if (a.Lex.Item != I_Integer || a.EvalDepth >= kMaxEvalDepth) return false;
  Clear(r);
  TakeLookedItem();
  SetInt(r, a.Lex.INumVal);
  return true;
}

void Operands(TExpRes& r, int top) {
  LookItem();
  if (!TakeIntegerOperand(r)) OtherOperand(r);
  if (top >= kBitwise) Operators(r, top);
}

// Nearest integer, halves to even, low 32 bits; 0 beyond the 64-bit range.
int32_t RoundToInt32(long double f) {
  const long double r = std::nearbyint(f);
  if (std::isnan(r) || !InInt64Range(r)) return 0;
  return Low32(int64_t(r));
}

int32_t IntegerOf(const TExpRes& r) {
  switch (r.Sort) {
    case erInteger: return r.Int;
    case erFloat: return RoundToInt32(r.Float);
    case erString:
      if (r.Str.size() == 1) return int32_t(uint16_t(r.Str[0]));
      ReportError(201);
      return 0;
    default: ReportError(202); return 0;
  }
}

// Operators out of line, for the callers that take the first operand
// themselves.
[[gnu::noinline]] void OperatorsAfter(TExpRes& r, int top) { Operators(r, top); }

// GetIntExpr's integer v with an operator after it.
[[gnu::noinline]] int32_t IntegerWithOperators(int32_t v) {
  TExpRes r;
  SetInt(r, v);
  OperatorsAfter(r, kComparison);
  return IntegerOf(r);
}

// GetIntExpr from a name (AtIntegerName): a symbol's value alone builds no
// result either.
[[gnu::noinline]] int32_t NameIntExpr(TAssembler& a) {
  int32_t v;
  TNameSeen seen;
  if (IntegerName(a, v, seen)) {
    LookItem();
    if (LookedAtOperator().Level < 0) return v;
    return IntegerWithOperators(v);
  }
  TExpRes r;
  OtherName(a, r, seen);
  OperatorsAfter(r, kComparison);
  return IntegerOf(r);
}

}  // namespace

void EvalExpression(TExpRes& r) {
  // A lone integer, the commonest expression (a data word), as Operands takes
  // it but without entering its frame; an operator after it goes on there.
  LookItem();
  if (TakeIntegerOperand(r)) {
    LookItem();
    if (LookedAtOperator().Level >= 0) OperatorsAfter(r, kComparison);
    return;
  }
  // Then a name (a label's address, mostly), the same way.
  TAssembler& a = Asm();
  if (AtIntegerName(a)) {
    int32_t v;
    TNameSeen seen;
    if (!IntegerName(a, v, seen)) {
      OtherName(a, r, seen);
      OperatorsAfter(r, kComparison);
      return;
    }
    Clear(r);
    SetInt(r, v);
    LookItem();
    if (LookedAtOperator().Level >= 0) OperatorsAfter(r, kComparison);
    return;
  }
  Operands(r, kComparison);
}

int32_t GetIntExpr() {
  LookItem();
  TAssembler& a = Asm();
  if (a.Lex.Item == I_Integer && a.EvalDepth < kMaxEvalDepth) {
    // A lone integer needs no result built; with an operator after it the
    // expression goes on from it as Operands would.
    TakeLookedItem();
    const int32_t v = a.Lex.INumVal;
    LookItem();
    if (LookedAtOperator().Level < 0) return v;
    return IntegerWithOperators(v);
  }
  if (AtIntegerName(a)) return NameIntExpr(a);
  TExpRes r;
  Operands(r, kComparison);
  return IntegerOf(r);
}

int32_t GetByteExpr() {
  const int32_t v = GetIntExpr();
  if (v < -128 || v > 255) {
    ReportError(206);
    return 0;
  }
  return v;
}

void GetStrExpr(std::u16string& s) {
  s.clear();
  TExpRes r;
  EvalExpression(r);
  if (r.Sort == erString) s = r.Str;
  else ReportError(201);
}

long double GetFloatExpr() {
  TExpRes r;
  EvalExpression(r);
  if (r.Sort == erFloat) return r.Float;
  ReportError(201);
  return 0.0L;
}

}  // namespace asmb
