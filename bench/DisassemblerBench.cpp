// Disassembling the whole 8192-word image: branches and calls all over it,
// thousands of named labels from the definition, every switch on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "assembler/MemoryImage.h"
#include "tools/lib/DisassemblerHosts.h"
#include "disassembler/Disassembler_u1.h"
#include "isa/K4180_Instruction.h"
#include "assembler/Assembler.h"

namespace {

// Disassembles a pseudo-random but repeatable program image and reports how many lines come out.
// FillImage writes the words, then the benchmark adds register names and a definition full of
// labels, and only the Disassemble call is timed. Both random sequences start from fixed seeds, so
// runs are comparable. The generator drops its lowest 8 bits, which repeat with short periods and
// would make the choice by r % 8 a fixed cycle.
uint32_t NextRandom(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

void FillImage() {
  using namespace k4180;
  uint32_t seed = 4180;
  for (uint32_t a = 0; a < kImageWords; ++a) {
    const uint32_t r = NextRandom(seed);
    uint32_t w;
    switch (r % 8) {
      // The offset counts from the following word and wraps to 14 bits: from address 100 to target
      // 40 it is -61, stored as 0x3FC3.
      case 0: w = MakeWord14(2, 15, false, aluADD, rPC, (NextRandom(seed) % 8192 - a - 1) & 0x3FFFu); break;
      case 1: w = MakeWord14(3, 3, false, memJL, rLR, NextRandom(seed) % 8192); break;
      case 2: w = MakeWord(1, 15, true, aluADD, 5, 5, 64); break;  // long immediate follows
      case 3: w = MakeWord(3, 15, true, memStorePost, 4, 3, 126); break;
      case 4: w = MakeWord(0, 15, false, aluSUB, 0, 7, 8); break;
      case 5: w = MakeWord14(2, 15, false, aluSLAM, 9, 0x0F1B); break;
      case 6: w = MakeWord(1, 2, false, aluOR, 1, 0, 17); break;
      // Only values with r % 8 == 7 arrive here, so these raw words end in three set bits.
      default: w = r; break;
    }
    asmb::Asm().MemoryImage[a].Value = w;
  }
}

void BM_DisassembleWholeImage(benchmark::State& state) {
  ClearMemoryImage();
  auto mirel = std::make_unique<emu::TMirelState>();
  emu::TMirelScope current{*mirel};
  FillImage();
  for (int n = 0; n < 123; ++n) emu::SetDisassemblerRegisterName(n, u"reg" + std::u16string(1, u'a' + n % 26));
  tools::TextDisassemblerHost host;
  host.commentAddr = host.plantOffsets = host.useRegisterNames = host.renameInstructions = true;
  host.definition.push_back(u"Z");
  uint32_t seed = 1;
  for (int i = 0; i < 4000; ++i) {
    char line[48];
    // Addresses are drawn independently, so some get several labels while the label names stay
    // unique.
    std::snprintf(line, sizeof line, "L%X label_%d", NextRandom(seed) % 8192, i);
    host.definition.push_back(std::u16string(line, line + std::char_traits<char>::length(line)));
  }
  host.definition.push_back(u"i2000");
  size_t lines = 0;
  for (auto _ : state) {
    emu::Disassemble(host);
    lines = host.output.size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_DisassembleWholeImage)->Unit(benchmark::kMillisecond);

}  // namespace
