#include "assembler/ExprEval.h"

#include <cmath>

#include "assembler/Parser.h"
#include "assembler/Reports.h"

namespace asmb {

bool UndefUsed = false;

namespace {

// Nearest integer, halves to even, low 32 bits; a value beyond the 64-bit
// range gives 0 rather than undefined behaviour.
int32_t RoundToInt32(long double f) {
  const long double r = std::nearbyint(f);
  if (!std::isfinite(r) || r >= 9.2233720368547758e18L || r < -9.2233720368547758e18L) return 0;
  return int32_t(uint32_t(uint64_t(int64_t(r))));
}

}  // namespace

void EvalExpression(TExpRes& r) {
  r = TExpRes{};
  ReportError(234);
}

int32_t GetIntExpr() {
  TExpRes r;
  EvalExpression(r);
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
