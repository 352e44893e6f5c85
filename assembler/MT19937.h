// The assembler's random numbers: MT19937 in the seeding of its 1998 reference
// form (not the standard library's, which seeds differently). Every pass
// reseeds with StoredSeed so that all passes of one assembly see the same
// numbers and labels after random-sized data settle.
#pragma once

#include <array>
#include <cstdint>

namespace asmb {

// The generator state: 624 words and the index of the next one; an index of
// 625 means never seeded.
constexpr int kMTStateWords = 624;
constexpr int32_t kMTNeverSeeded = kMTStateWords + 1;
struct TMT19937 {
  std::array<uint32_t, kMTStateWords> mt{};
  int32_t mti = kMTNeverSeeded;
};

// Fills the state from seed; the next NextRandom regenerates the state.
void SeedRandom(uint32_t seed);
// The next 32-bit output. Before any seeding the generator seeds with 4357.
uint32_t NextRandom();

// Draws a new StoredSeed from the clock (once per assembly) and returns it.
uint32_t RandomizeStoredSeed();

// Back to the never-seeded start state (for tests); StoredSeed := 0.
void InitRandom();

}  // namespace asmb
