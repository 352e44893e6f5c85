/*
 * Builds the lookup table at compile time and folds a name's bytes through it, one table step per
 * byte.
 */
#include "platform/NameHash.h"

#include <array>

namespace k41 {

namespace {
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
    t[i] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();
}  // namespace

const uint32_t* NameHashTable() { return kTable.data(); }

uint32_t NameHash(std::string_view bytes) {
  // An empty name returns 0xFFFFFFFF unchanged; a three-byte name starts at 0xFFFFFFFC.
  uint32_t h = 0xFFFFFFFFu - static_cast<uint32_t>(bytes.size());
  for (unsigned char b : bytes) h = kTable[(h ^ b) & 0xFF] ^ (h >> 8);
  return h;
}

}  // namespace k41
