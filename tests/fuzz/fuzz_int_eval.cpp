// The console evaluator reads whatever the user types: any text must scan and
// evaluate without a crash, and reading expression after expression must end.
#include "assembler/Evaluator.h"
#include "platform/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  asmb::TIntEval e;
  e.AddSymbol(u"x", 5);
  e.AddSymbol(u"AND", -1);
  e.SetDefRadix(data[0] & 1 ? 16 : 10);
  e.SetReportSpacesF(data[0] & 2);
  std::u16string text = k41::FromCodePage(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  e.SetExpr(text);
  // Every successful evaluation takes at least one item.
  size_t rounds = 0;
  for (;;) {
    bool ok = false;
    try {
      ok = e.Evaluate();
    } catch (const asmb::EIntEvalDivByZero&) {
    }
    if (!ok) break;
    if (++rounds > text.size() + 1) __builtin_trap();
    e.SkipCommaIfPresent();
    if (data[0] & 4) e.SetDefRadix(e.DefRadix() == 16 ? 10 : 16);
  }
  (void)e.ShowItem();
  (void)e.RemainingStr();
  e.SetIndex(static_cast<int32_t>(data[0]) - 100);
  (void)e.RemainingStr();
  e.SkipComma();
  return 0;
}
