// The 800 x 600 display, drawn from RAM by the video mode and the palette.
#include <cstring>

#include "emulator/K4180_Emulator.h"

namespace emu {

namespace {

struct TVideoLayout {
  uint32_t repeat;   // each pixel written this many times
  uint32_t depth;    // bits per pixel
  uint32_t shift;    // skipped top bits of each word
  uint32_t pixels;   // pixels taken from each word
};

TVideoLayout Layout(uint32_t mode) {
  TVideoLayout l;
  l.repeat = mode & 15u;
  if (l.repeat == 0) l.repeat = 16;
  switch ((mode >> 4) & 15u) {
    case 4: l.depth = 4; break;
    case 2: l.depth = 2; break;
    case 1: l.depth = 1; break;
    default: l.depth = 8; break;
  }
  l.shift = (((mode >> 8) & 31u) * l.depth) & 31u;
  l.pixels = (mode >> 16) & 63u;
  if (l.pixels == 0) l.pixels = 1;
  return l;
}

// RAM words one frame reads.
uint32_t WordsShown(const TVideoLayout& l) {
  const uint32_t per = l.pixels * l.repeat;
  return (kScreenPixels + per - 1) / per;
}

template <uint32_t D>
void RenderDepth(uint32_t* out, const TVideoLayout& l, const TK4180Machine& m) {
  constexpr uint32_t kTotal = kScreenPixels;
  const uint32_t* const Palette = m.Palette;
  const uint32_t* const Ram = m.Ram;
  uint32_t k = m.VideoBase;
  if constexpr (D == 4) {
    if (l.repeat == 1 && l.shift == 0 && l.pixels == 8) {
      // The reset mode: each byte of a word is two pixels, looked up as a pair.
      uint64_t pairs[256];
      for (uint32_t b = 0; b < 256; ++b) pairs[b] = Palette[b >> 4] | uint64_t{Palette[b & 15]} << 32;
      for (uint32_t n = 0; n < kTotal; n += 8, ++k) {
        const uint32_t w = Ram[k & (kRamWords - 1)];
        const uint64_t run[4] = {pairs[w >> 24], pairs[(w >> 16) & 0xFF], pairs[(w >> 8) & 0xFF], pairs[w & 0xFF]};
        std::memcpy(out + n, run, sizeof run);
      }
      return;
    }
  }
  if (l.repeat == 1 && l.shift == 0 && l.pixels == 32 / D) {
    // Whole words, most significant pixel first: the common modes.
    static_assert(kTotal % (32 / D) == 0);
    for (uint32_t n = 0; n < kTotal; n += 32 / D, ++k) {
      const uint32_t w = Ram[k & (kRamWords - 1)];
      for (uint32_t j = 0; j < 32 / D; ++j) out[n + j] = Palette[(w >> (32 - D * (j + 1))) & ((1u << D) - 1)];
    }
    return;
  }
  const uint32_t per = l.pixels * l.repeat;
  uint32_t n = 0;
  // Whole words first, without a check per pixel; the frame may end inside
  // the last word or repeat.
  while (kTotal - n >= per) {
    uint32_t w = Ram[k++ & (kRamWords - 1)] << l.shift;
    if (l.repeat == 1) {
      for (uint32_t j = 0; j < l.pixels; ++j, w <<= D) out[n++] = Palette[w >> (32 - D)];
    } else {
      for (uint32_t j = 0; j < l.pixels; ++j, w <<= D) {
        const uint32_t c = Palette[w >> (32 - D)];
        for (uint32_t q = 0; q < l.repeat; ++q) out[n++] = c;
      }
    }
  }
  uint32_t w = Ram[k & (kRamWords - 1)] << l.shift;
  for (uint32_t j = 0; j < l.pixels && n < kTotal; ++j, w <<= D) {
    const uint32_t c = Palette[w >> (32 - D)];
    for (uint32_t q = 0; q < l.repeat && n < kTotal; ++q) out[n++] = c;
  }
}

}  // namespace

void TK4180Machine::RenderEmulatorScreen(uint32_t* target) const {
  if (!target) return;
  const TVideoLayout l = Layout(VideoMode);
  switch (l.depth) {
    case 1: RenderDepth<1>(target, l, *this); break;
    case 2: RenderDepth<2>(target, l, *this); break;
    case 4: RenderDepth<4>(target, l, *this); break;
    default: RenderDepth<8>(target, l, *this); break;
  }
}

bool TK4180Machine::RamWordShown(uint32_t index) const {
  return ((index - VideoBase) & (kRamWords - 1)) < WordsShown(Layout(VideoMode));
}

void TK4180Machine::FlushPendingRender() {
  if (RenderPending) RenderEmulatorScreen(RenderTarget);
  RenderPending = false;
}

}  // namespace emu
