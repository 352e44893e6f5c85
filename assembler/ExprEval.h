// The assembler's expression evaluator: one expression read from the lexer's
// items into a typed result.
#pragma once

#include <cstdint>
#include <string>

namespace asmb {

enum TExpSort : uint8_t { erError, erInteger, erString, erFloat };

struct TExpRes {
  TExpSort Sort = erInteger;
  std::u16string Str;
  int32_t Int = 0;
  long double Float = 0;
};

// How deeply parentheses, prefix operators and function arguments nest.
constexpr int kMaxEvalDepth = 200;

// Reads one expression starting at the next item; afterwards the item after
// the expression is the looked-at item.
void EvalExpression(TExpRes& r);
int32_t GetIntExpr();
int32_t GetByteExpr();
void GetStrExpr(std::u16string& s);
long double GetFloatExpr();

}  // namespace asmb
