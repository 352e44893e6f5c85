// The formatted document's codec over 100,000 lines with every per-line
// field: writing the records into the buffer, and reading and checking the
// whole file. Reported as lines per second.
#include <benchmark/benchmark.h>

#include <string>

#include "controls/KyvEditorFormat.h"

namespace {

constexpr int kLines = 100000;
constexpr uint16_t kAll = 0x000F | 0x7F00;

std::string WriteFile() {
  ctl::TKvxBuffer b;
  b.BeginSave();
  ctl::SaveKvxHeader(b);
  ctl::TKvxDocRecord d;
  d.Flags = kAll;
  d.Row = 1;
  ctl::SaveKvxDocRecord(b, d, nullptr);
  ctl::TKvxLineRecord l;
  l.Author = "bench";
  for (int i = 0; i < kLines; ++i) {
    l.Text = "        ld      r1, [r2 + " + std::to_string(i) + "]     ; a comment";
    l.Stamp = i;
    ctl::SaveKvxLineRecord(b, d.Flags, l, [&] { b.SaveLong(i); });
  }
  return b.Buffer;
}

void BM_KvxWrite(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(WriteFile());
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_KvxWrite)->Unit(benchmark::kMillisecond);

void BM_KvxRead(benchmark::State& state) {
  const std::string file = WriteFile();
  for (auto _ : state) {
    ctl::TKvxBuffer b;
    b.BeginLoad(file);
    ctl::TKvxFile f;
    benchmark::DoNotOptimize(ctl::ReadKvxFile(b, f));
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_KvxRead)->Unit(benchmark::kMillisecond);

}  // namespace
