/*
 * Refills all 624 state words together when the index runs off the end, then hands them out one by
 * one through a fixed bit-mixing step. Seeding fills the words and parks the index at the end, so
 * the next draw does the refill. State and StoredSeed live in the current assembler.
 */
#include "assembler/MT19937.h"

#include <array>
#include <chrono>

#include "assembler/Assembler.h"

namespace asmb {

namespace {

constexpr int N = kMTStateWords, M = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu, kUpperMask = 0x80000000u, kLowerMask = 0x7FFFFFFFu;

void Twist(std::array<uint32_t, N>& mt) {
  for (int k = 0; k < N; ++k) {
    uint32_t y = (mt[k] & kUpperMask) | (mt[(k + 1) % N] & kLowerMask);
    // Rewriting in place makes the order matter: from k = 227 on, (k + 397) % 624 wraps to 0 and
    // up, to words this sweep has already renewed.
    mt[k] = mt[(k + M) % N] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
  }
}

}  // namespace

void SeedRandom(uint32_t seed) {
  TMT19937& g = Asm().Random;
  for (int i = 0; i < N; ++i) {
    uint32_t w = seed & 0xFFFF0000u;
    seed = 69069u * seed + 1u;
    w |= (seed & 0xFFFF0000u) >> 16;
    seed = 69069u * seed + 1u;
    g.mt[i] = w;
  }
  g.mti = N;
}

uint32_t NextRandom() {
  TMT19937& g = Asm().Random;
  if (g.mti >= N) {
    if (g.mti == kMTNeverSeeded) SeedRandom(4357u);
    Twist(g.mt);
    g.mti = 0;
  }
  uint32_t y = g.mt[g.mti++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

uint32_t RandomizeStoredSeed() {
  // The clock's low bits change at every assembly; that is all the seed needs.
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count() ^
               std::chrono::system_clock::now().time_since_epoch().count();
  uint64_t t = static_cast<uint64_t>(ticks);
  Asm().StoredSeed = static_cast<uint32_t>(t ^ (t >> 32));
  return Asm().StoredSeed;
}

void InitRandom() {
  Asm().Random = TMT19937{};
  Asm().StoredSeed = 0;
}

}  // namespace asmb
