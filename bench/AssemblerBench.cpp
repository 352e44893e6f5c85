// Throughput of the assembler's main road: the lexer alone, a whole pass
// (statements per second) and expression evaluation.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "assembler/AssemblerHost.h"
#include "assembler/ExprEval.h"
#include "assembler/MioAsm.h"
#include "assembler/Parser.h"
#include "assembler/SymbolTable.h"
#include "platform/CodePage.h"
#include "assembler/Assembler.h"

namespace {

// Times the assembler at three depths over generated source: reading items, running whole passes
// and evaluating expressions. The benchmarks share one static host and the global state behind
// Asm(), so each puts its own lines in the host before it measures. CopySourceLines hands those
// lines to the assembler outside the timed loop and has to follow any change to host.Lines.
struct BenchHost : asmb::AssemblerHost {
  std::vector<std::u16string> Lines;
  void DebugLog(const std::u16string&) override {}
  const std::vector<std::u16string>* SourceLines(int32_t slot) override { return slot == 0 ? &Lines : nullptr; }
  std::u16string SourceShortName(int32_t) override { return u"bench.asm"; }
};

// Sets the assembler up on the first call only. The host is static, so the pointer registered with
// SetAssemblerHost stays valid for later benchmarks.
BenchHost& Host() {
  static BenchHost host;
  static bool ready = false;
  if (!ready) {
    asmb::InitAssembler();
    asmb::SetAssemblerHost(&host);
    ready = true;
  }
  return host;
}

std::vector<std::u16string> Source(int lines) {
  std::vector<std::u16string> out;
  for (int i = 0; i < lines; ++i) {
    const std::string n = std::to_string(i);
    std::string l;
    switch (i % 4) {
      case 0: l = "label_" + n + ": [label_" + n + " + $1F * 3]  ; a comment"; break;
      case 1: l = "  [(label_" + std::to_string(i - 1) + " << 2) & %1010 0101]"; break;
      case 2: l = "  : [LENGTH(\"text\" + \"more\")] : [1.5 * 2.0]"; break;
      default: l = "// " + n; break;
    }
    out.push_back(k41::FromUtf8(l));
  }
  return out;
}

void BM_Lexer(benchmark::State& state) {
  BenchHost& host = Host();
  host.Lines = Source(10000);
  asmb::CopySourceLines(0, host.Lines);
  int64_t items = 0;
  for (auto _ : state) {
    asmb::ResetMacroTables();
    // Item is still I_Null from the iteration before; without this reset the loop below would end
    // at once and count nothing.
    asmb::ResetLexer();
    while (asmb::Asm().Lex.Item != asmb::I_Null) {
      asmb::GetItem();
      ++items;
    }
  }
  state.counters["items/s"] = benchmark::Counter(double(items), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Lexer);

void BM_Pass(benchmark::State& state) {
  BenchHost& host = Host();
  host.Lines = Source(20000);
  asmb::CopySourceLines(0, host.Lines);  // what the passes below read
  asmb::ClearSymbols();
  asmb::Asm().Pass = 1;
  asmb::RunPass();  // the labels exist from here on
  int64_t statements = 0;
  for (auto _ : state) {
    // Pass 1 ran untimed above, so the timed passes are numbered from 2 upwards.
    ++asmb::Asm().Pass;
    asmb::RunPass();
    statements += asmb::Asm().StatementCount();
  }
  if (asmb::Asm().nErrors || asmb::Asm().nUndef) state.SkipWithError("the source does not assemble cleanly");
  state.counters["statements/s"] = benchmark::Counter(double(statements), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Pass);

void BM_Expressions(benchmark::State& state) {
  BenchHost& host = Host();
  host.Lines.clear();
  for (int i = 0; i < 1000; ++i) {
    host.Lines.push_back(u"(1 + 2 * 3 - $FF) << 2 & 255");
    host.Lines.push_back(u"SQRT(2.0) * 1.5 + FLT(3)");
    host.Lines.push_back(u"\"abc\" + \"def\" = \"ABCDEF\"");
    host.Lines.push_back(u"LOW $1234 + HIGH($5678) + TRUE");
  }
  asmb::ClearSymbols();
  asmb::DefinePredefinedSymbols();
  // Errors left by an earlier benchmark would otherwise trip the check inside the loop.
  asmb::Asm().nErrors = 0;
  int64_t n = 0;
  asmb::CopySourceLines(0, host.Lines);
  for (auto _ : state) {
    asmb::ResetMacroTables();
    asmb::ResetLexer();
    asmb::TExpRes r;
    // Each of the 4000 lines holds one expression, so EvalExpression and the GetItem after it
    // advance by exactly one line.
    for (size_t k = 0; k < host.Lines.size(); ++k) {
      asmb::EvalExpression(r);
      asmb::GetItem();  // the line end after it
      ++n;
    }
    if (asmb::Asm().nErrors) state.SkipWithError("an expression failed");
    benchmark::DoNotOptimize(r.Int);
  }
  state.counters["expressions/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Expressions);

}  // namespace
