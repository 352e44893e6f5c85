#include "assembler/MT19937.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include "assembler/Assembler.h"

namespace {

// Expected outputs worked out separately from the generator's definition:
// the 69069 seeding, the twist and the tempering.
struct SeedCase {
  uint32_t seed;
  uint32_t first[3];
  uint32_t out624, out625, out1300;
};

const SeedCase kCases[] = {
    {0x00001105u, {0xAAE64AC3u, 0x5E7C47DAu, 0xB98E8121u}, 0x23219742u, 0x3E44719Du, 0x4D76DB12u},
    {0x00000000u, {0x1C75C7C9u, 0xDA9649C5u, 0x84E243E5u}, 0x35A2B6DFu, 0x50C6B262u, 0x8D6C7678u},
    {0x00000001u, {0xD3F6B9E5u, 0xEF284157u, 0x0D3639C7u}, 0x9679C2D7u, 0x8E1531AAu, 0x060CB54Bu},
    {0xFFFFFFFFu, {0x4AD3D4D0u, 0x4C02DC33u, 0x7834AB35u}, 0xB0B13FD5u, 0xF961E58Du, 0x9F40A170u},
    {0x80000000u, {0xB249285Eu, 0x74AAA652u, 0x2ADEAC72u}, 0xBA98730Du, 0xDFFC77B0u, 0x5C76D22Cu},
};

void ExpectSequence(const SeedCase& c) {
  std::vector<uint32_t> out;
  for (int i = 0; i < 1300; ++i) out.push_back(asmb::NextRandom());
  EXPECT_EQ(out[0], c.first[0]);
  EXPECT_EQ(out[1], c.first[1]);
  EXPECT_EQ(out[2], c.first[2]);
  EXPECT_EQ(out[623], c.out624);
  EXPECT_EQ(out[624], c.out625);  // first output after the second twist
  EXPECT_EQ(out[1299], c.out1300);
}

TEST(MT19937, SeededSequencesFollowTheReferenceForm) {
  asmb::InitRandom();
  for (const SeedCase& c : kCases) {
    SCOPED_TRACE(c.seed);
    asmb::NextRandom();  // a reseed in mid-sequence starts over
    asmb::SeedRandom(c.seed);
    ExpectSequence(c);
  }
}

TEST(MT19937, NeverSeededStartsFromSeed4357) {
  asmb::InitRandom();
  ExpectSequence(kCases[0]);
  asmb::InitRandom();
  EXPECT_EQ(asmb::NextRandom(), kCases[0].first[0]);
}

// The twist and the tempering over several regenerations, against the
// standard library's engine loaded with the same state.
TEST(MT19937, TwistAndTemperMatchTheStandardEngineOnTheSameState) {
  uint32_t s = 0xDEADBEEFu;
  std::ostringstream state;
  for (int i = 0; i < 624; ++i) {
    uint32_t w = s & 0xFFFF0000u;
    s = 69069u * s + 1u;
    w |= (s & 0xFFFF0000u) >> 16;
    s = 69069u * s + 1u;
    state << w << ' ';
  }
  std::mt19937 engine;
  std::istringstream(state.str()) >> engine;
  asmb::SeedRandom(0xDEADBEEFu);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(asmb::NextRandom(), engine()) << "output " << i;
}

TEST(MT19937, RandomizedSeedIsStoredForThePasses) {
  asmb::InitRandom();
  uint32_t seed = asmb::RandomizeStoredSeed();
  EXPECT_EQ(asmb::Asm().StoredSeed, seed);
  // Two passes seeded alike replay the same numbers.
  asmb::SeedRandom(asmb::Asm().StoredSeed);
  uint32_t a = asmb::NextRandom(), b = asmb::NextRandom();
  asmb::SeedRandom(asmb::Asm().StoredSeed);
  EXPECT_EQ(asmb::NextRandom(), a);
  EXPECT_EQ(asmb::NextRandom(), b);
}

}  // namespace
