// Console lines and register fields are typed by the user: the console's
// evaluator must take any text, in either radix, and always end.
#include "assembler/Evaluator.h"
#include "platform/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // First byte: radix and a few symbols; the rest is the text.
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  asmb::TIntEval e;
  e.AddSymbol(u"start", 0x100);
  e.AddSymbol(u"m", 7);
  e.AddSymbol(u"big", INT64_MIN);
  e.SetDefRadix((data[0] & 1) ? 16 : 10);
  e.SetReportSpacesF(data[0] & 2);
  e.SetExpr(k41::FromUtf8(rest));
  // Evaluate expression after expression, as the console's commands do; the
  // text is finite, so a reader that always makes progress ends.
  for (int i = 0; i < 4096; ++i) {
    try {
      e.Evaluate();
    } catch (const asmb::EIntEvalDivByZero&) {
    }
    e.LookItem();
    if (e.Item() == asmb::eiEOL) break;
    (void)e.ShowItem();
    e.GetItem();
  }
  (void)e.GetRemainingStr();
  return 0;
}
