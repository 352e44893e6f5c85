// The editor's hot paths: inserting a line into a long document (the store
// shifts every record behind it) and tokenising a line as each paint does.
#include <benchmark/benchmark.h>

#include <string>

#include "controls/KyvEditor.h"

namespace {

void BM_InsertLineAtTop(benchmark::State& state) {
  ctl::TKyvEditor ed;
  for (int64_t i = 1; i < state.range(0); ++i) ed.AddLine("        mov r1, r2   ; line " + std::to_string(i), true);
  ed.UndoEnabled = false;  // measure the store, not the history
  for (auto _ : state) {
    ed.CreateNewLineBefore(1);
    ed.DelLine(1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertLineAtTop)->Arg(1000)->Arg(20000);

void BM_CompressLine(benchmark::State& state) {
  ctl::TKyvEditor ed;
  ed.OnSymbolSearch = [](const std::string& s, int pos, int, int& size, int& code) {
    if (s[size_t(pos - 1)] == ';') size = 1, code = 1 << 20;
  };
  ed.SetLineText(1, "loop:   add  r1, r2, 0x1F   ; \"count\" 'A' 1.5e3 $FF %1010");
  for (auto _ : state) {
    ed.Compress(1, false);
    benchmark::DoNotOptimize(ed.Line(1).Data.data());
  }
}
BENCHMARK(BM_CompressLine);

}  // namespace
