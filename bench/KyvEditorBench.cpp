// The editor on long documents, in a fake window as the application shows it:
// block deletion with its undo and redo, a paste at the top, a block cut out
// of the middle, one line inserted at the top, loads of text and formatted
// files and the memory a loaded line keeps; and tokenising a line as each
// paint does. A block edit should cost what the block costs, whatever the
// size of the document around it.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "controls/KyvEditor.h"
#include "tests/support/FakeControlHost.h"
#include "tests/support/TempDir.h"

namespace {

// 34 characters, as the figures of the slow cases were taken with.
std::string LineText(int64_t i) {
  std::string s = "        mov r1, r2   ; line " + std::to_string(i);
  s.resize(34, 'x');
  return s;
}

std::vector<std::u16string> Lines(int64_t n) {
  std::vector<std::u16string> r;
  r.reserve(size_t(n));
  for (int64_t i = 1; i <= n; ++i) {
    std::string s = LineText(i);
    r.emplace_back(s.begin(), s.end());
  }
  return r;
}

// An editor shown once, so that the view is kept up as in the application.
struct TShownEditor {
  k41test::TFakePlatform platform;
  ctl::TKyvEditor ed;
  k41test::TFakeHost host{ed, platform};
  explicit TShownEditor(int64_t n) {
    ed.SetBounds(0, 0, 400, 300);
    host.Paint();
    Load(n);
  }
  void Load(int64_t n) {
    ed.LoadTextStrings(Lines(n));
    ed.FView = ctl::TUndoViewRec{};
    ed.FCurr = 1;
    ed.UpdateView();
  }
  template <typename F>
  void Cmd(F f) {
    ed.BeginUndoGroup();
    f();
    ed.EndUndoGroup();
  }
  void DeleteAll() {
    Cmd([&] { ed.SelectAll(); });
    Cmd([&] { ed.DeleteCmd(); });
  }
};

void ms(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(1); }

// Each pass times only `act`: `prep` runs untimed before it, and the document
// is loaded again untimed after it.
template <typename Prep, typename Act>
void OnFreshLoad(benchmark::State& state, Prep prep, Act act) {
  TShownEditor e(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    prep(e);
    state.ResumeTiming();
    act(e);
    state.PauseTiming();
    e.Load(state.range(0));
    state.ResumeTiming();
  }
}

void BM_DeleteAll(benchmark::State& state) {
  OnFreshLoad(state, [](TShownEditor&) {}, [](TShownEditor& e) { e.DeleteAll(); });
}
BENCHMARK(BM_DeleteAll)->Arg(10000)->Arg(100000)->Arg(1000000)->Apply(ms);

void BM_UndoDeleteAll(benchmark::State& state) {
  OnFreshLoad(
      state, [](TShownEditor& e) { e.DeleteAll(); }, [](TShownEditor& e) { e.Cmd([&] { e.ed.Undo(); }); });
}
BENCHMARK(BM_UndoDeleteAll)->Arg(10000)->Arg(100000)->Arg(1000000)->Apply(ms);

void BM_RedoDeleteAll(benchmark::State& state) {
  OnFreshLoad(
      state,
      [](TShownEditor& e) {
        e.DeleteAll();
        e.Cmd([&] { e.ed.Undo(); });
      },
      [](TShownEditor& e) { e.Cmd([&] { e.ed.Redo(); }); });
}
BENCHMARK(BM_RedoDeleteAll)->Arg(10000)->Arg(100000)->Arg(1000000)->Apply(ms);

// Args: lines in the document, lines pasted at its top.
void BM_PasteAtTop(benchmark::State& state) {
  TShownEditor e(state.range(0));
  std::u16string clip;
  for (int64_t i = 1; i <= state.range(1); ++i) {
    std::string s = LineText(i) + "\r\n";
    clip.append(s.begin(), s.end());
  }
  for (auto _ : state) {
    e.platform.Clip = clip;
    e.Cmd([&] { e.ed.CopyFromClip(); });
    state.PauseTiming();
    e.Cmd([&] { e.ed.Undo(); });
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PasteAtTop)
    ->Args({10000, 100000})
    ->Args({100000, 100000})
    ->Args({1000000, 100000})
    ->Args({10000, 10000})
    ->Apply(ms);

void BM_DeleteBlockMiddle(benchmark::State& state) {
  const auto n = int32_t(state.range(0));
  TShownEditor e(n);
  for (auto _ : state) {
    e.Cmd([&] { e.ed.SetSelect(1, n / 2, 1, n / 2 + 2000); });
    e.Cmd([&] { e.ed.DeleteCmd(); });
    state.PauseTiming();
    e.Cmd([&] { e.ed.Undo(); });
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteBlockMiddle)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The store's primitives, as a paste or a block deletion uses them.
void BM_InsertLineAtTop(benchmark::State& state) {
  ctl::TKyvEditor ed;
  for (int64_t i = 1; i < state.range(0); ++i) ed.AddLine(LineText(i), true);
  ed.UndoEnabled = false;  // measure the store, not the history
  for (auto _ : state) {
    ed.CreateNewLineBefore(1);
    ed.DelLine(1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertLineAtTop)->Arg(1000)->Arg(20000)->Arg(100000)->Arg(1000000);

// Enter at the start of the first line and its undo, as commands of a shown
// editor: the view is rebuilt after each.
void BM_EnterAtTopCommand(benchmark::State& state) {
  TShownEditor e(state.range(0));
  for (auto _ : state) {
    e.Cmd([&] { e.ed.SplitLine(); });
    e.Cmd([&] { e.ed.Undo(); });
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnterAtTopCommand)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Bytes the heap holds: the arena's and the mapped chunks'.
size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The memory counters are taken at the first load into a fresh editor.
template <typename Save, typename Load>
void LoadBench(benchmark::State& state, Save save, Load load) {
  k41test::TempDir dir;
  const std::string native = dir / "doc";
  const std::u16string file(native.begin(), native.end());
  const auto n = state.range(0);
  {
    TShownEditor src(n);
    save(src.ed, file);
  }
  TShownEditor e(1);
  const size_t before = HeapInUse();
  load(e.ed, file);
  const double beyond = double(HeapInUse() - before) - double(n) * 34.0;
  state.counters["bytes_per_line_beyond_text"] = beyond / double(n);
  state.counters["pending_fragments"] = double(e.ed.Undo_pChanges.size());
  state.counters["pending_capacity"] = double(e.ed.Undo_pChanges.capacity());
  for (auto _ : state) load(e.ed, file);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_LoadText(benchmark::State& state) {
  LoadBench(
      state, [](ctl::TKyvEditor& ed, const std::u16string& f) { ed.SaveTextDocument(f, true); },
      [](ctl::TKyvEditor& ed, const std::u16string& f) { ed.LoadTextDocument(f); });
}
BENCHMARK(BM_LoadText)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LoadFormatted(benchmark::State& state) {
  LoadBench(
      state, [](ctl::TKyvEditor& ed, const std::u16string& f) { ed.SaveDocument(f, true); },
      [](ctl::TKyvEditor& ed, const std::u16string& f) { ed.LoadDocument(f); });
}
BENCHMARK(BM_LoadFormatted)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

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
