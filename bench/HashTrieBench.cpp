// Look-ups in the identifier trie, as the editors make one for every word they
// draw.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "assembler/HashTrie.h"

namespace {

// Measures one successful and one failing look-up per iteration, in a trie filled beforehand with
// numbered words; the arguments give the word count and whether case matters.
std::vector<std::string> Words(int n, const char* stem) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(stem + std::to_string(i));
  return v;
}

void BM_TrieFind(benchmark::State& state) {
  asmb::TStringHashTrie trie;
  trie.SetCaseSensitive(state.range(1) != 0);
  auto words = Words(static_cast<int>(state.range(0)), "Label_");
  for (size_t i = 0; i < words.size(); ++i) trie.Add(words[i], static_cast<uint32_t>(i));
  auto misses = Words(256, "other");
  size_t i = 0;
  for (auto _ : state) {
    uint32_t d = 0;
    // The modulo walks through the stored words in turn, so repeated iterations don't keep asking
    // for the same one.
    benchmark::DoNotOptimize(trie.Find(words[i % words.size()], d));
    benchmark::DoNotOptimize(trie.Find(misses[i % misses.size()], d));
    ++i;
  }
  // Two items per iteration: the hit and the miss.
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_TrieFind)->Args({1000, 1})->Args({50000, 1})->Args({1000, 0});

}  // namespace
