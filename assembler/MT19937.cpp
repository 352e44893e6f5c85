#include "assembler/MT19937.h"

#include <array>
#include <chrono>

namespace asmb {

uint32_t StoredSeed = 0;

namespace {

constexpr int N = 624, M = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu, kUpperMask = 0x80000000u, kLowerMask = 0x7FFFFFFFu;
constexpr int32_t kNeverSeeded = N + 1;

std::array<uint32_t, N> mt;
int32_t mti = kNeverSeeded;

void Twist() {
  for (int k = 0; k < N; ++k) {
    uint32_t y = (mt[k] & kUpperMask) | (mt[(k + 1) % N] & kLowerMask);
    mt[k] = mt[(k + M) % N] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
  }
}

}  // namespace

void SeedRandom(uint32_t seed) {
  for (int i = 0; i < N; ++i) {
    uint32_t w = seed & 0xFFFF0000u;
    seed = 69069u * seed + 1u;
    w |= (seed & 0xFFFF0000u) >> 16;
    seed = 69069u * seed + 1u;
    mt[i] = w;
  }
  mti = N;
}

uint32_t NextRandom() {
  if (mti >= N) {
    if (mti == kNeverSeeded) SeedRandom(4357u);
    Twist();
    mti = 0;
  }
  uint32_t y = mt[mti++];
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
  StoredSeed = static_cast<uint32_t>(t ^ (t >> 32));
  return StoredSeed;
}

void InitRandom() {
  mt.fill(0);
  mti = kNeverSeeded;
  StoredSeed = 0;
}

}  // namespace asmb
