// Emulation speed: instructions per second through the real run loop, and the
// cost of one 16 ms emulation tick (2,000,000 clocks) with the display drawn.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "assembler/MemoryImage.h"
#include "tests/support/K4180Words.h"
#include "emulator/K4180_Emulator.h"

namespace {

using namespace k41test;

constexpr int32_t kTick = 2000000;

// Each loop counts its passes in r1, so instructions = passes * length.
struct Program {
  uint32_t length;  // instructions per pass
};

Program AluLoop(emu::TK4180Machine&) {
  ClearMemoryImage();
  Plant(0, {Si(aluADD, 1, 1, false), Rr(aluADD, 3, 3, 1, false), Rr(aluXOR, 4, 4, 3, true),
            Ri(aluLSL, 5, 3, 3, false), Rr(aluSUB, 6, 5, 4, true), Ri(aluAND, 7, 6, 0x3F, false),
            Rr(aluADC, 8, 8, 7, true), Br(-8)});
  return {8};
}

// top: add r1,r1,r2 / dec r3 / br nz top: the loop of the speed figures.
// r3 counts down from the top, far more passes than any run here takes.
Program AluBranchLoop(emu::TK4180Machine& m) {
  ClearMemoryImage();
  Plant(0, {Rr(aluADD, 1, 1, 2), Si(aluSUB, 3, 1), Br(-3, condNZ)});
  m.Regs[2] = 1;
  m.Regs[3] = 0xFFFFFFFF;
  return {3};
}

// Copies RAM words upwards with post-incremented pointers, away from the
// displayed words.
Program LoadStoreLoop(emu::TK4180Machine& m) {
  ClearMemoryImage();
  Plant(0, {Si(aluADD, 1, 1, false), Mem(memLoadPost, 5, 2, 1), Rr(aluADD, 5, 5, 1, false),
            Mem(memStorePost, 5, 3, 1), Ri(aluAND, 2, 2, 64, false), 0x20FFFF, Ri(aluOR, 2, 2, 64, false), 0x210000,
            Ri(aluAND, 3, 3, 64, false), 0x21FFFF, Ri(aluOR, 3, 3, 64, false), 0x218000, Br(-13)});
  m.Regs[2] = 0x210000;
  m.Regs[3] = 0x218000;
  return {9};
}

// Writes the top-left display word on every pass, so every vertical blank's
// frame must be drawn before the next pass changes it.
Program DisplayWriteLoop(emu::TK4180Machine& m) {
  ClearMemoryImage();
  Plant(0, {Si(aluADD, 1, 1, false), Mem(memStore, 1, 2, 0), Rr(aluXOR, 4, 4, 1, true), Br(-4)});
  m.Regs[2] = 0x200000;
  return {4};
}

// Keeps its count in a word of the program image, as a program with its
// variables among its code does: every pass stores into the image.
Program ImageStoreLoop(emu::TK4180Machine& m) {
  ClearMemoryImage();
  Plant(0, {Si(aluADD, 1, 1, false), Mem(memStore, 1, 2, 0), Rr(aluXOR, 4, 4, 1, true), Br(-4)});
  m.Regs[2] = 0x1000;
  return {4};
}

void Run(benchmark::State& state, Program (*make)(emu::TK4180Machine&), bool display) {
  const auto machine = std::make_unique<emu::TK4180Machine>();
  emu::TK4180Machine& m = *machine;
  m.ResetEmulator();
  const Program p = make(m);
  std::vector<uint32_t> screen(emu::kScreenPixels);
  uint64_t passes = 0;
  for (auto _ : state) {
    const uint32_t before = m.Regs[1];
    m.RunEmulator(kTick, display ? screen.data() : nullptr);
    passes += m.Regs[1] - before;
    benchmark::DoNotOptimize(screen.data());
  }
  // Time per iteration is the time of one 2,000,000-clock tick.
  state.SetItemsProcessed(static_cast<int64_t>(passes * p.length));
}

void BM_AluLoop(benchmark::State& s) { Run(s, AluLoop, false); }
void BM_AluBranchLoop(benchmark::State& s) { Run(s, AluBranchLoop, false); }
void BM_LoadStoreLoop(benchmark::State& s) { Run(s, LoadStoreLoop, false); }
void BM_AluLoopDisplayActive(benchmark::State& s) { Run(s, AluLoop, true); }
void BM_LoadStoreLoopDisplayActive(benchmark::State& s) { Run(s, LoadStoreLoop, true); }
void BM_DisplayWrittenEveryFrame(benchmark::State& s) { Run(s, DisplayWriteLoop, true); }
void BM_ImageStoreLoop(benchmark::State& s) { Run(s, ImageStoreLoop, false); }

void BM_RenderFrame(benchmark::State& state) {
  const auto machine = std::make_unique<emu::TK4180Machine>();
  machine->ResetEmulator();
  std::vector<uint32_t> screen(emu::kScreenPixels);
  for (auto _ : state) {
    machine->RenderEmulatorScreen(screen.data());
    benchmark::DoNotOptimize(screen.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * emu::kScreenPixels);
}

BENCHMARK(BM_AluLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AluBranchLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStoreLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AluLoopDisplayActive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStoreLoopDisplayActive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayWrittenEveryFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageStoreLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
