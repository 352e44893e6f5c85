#include "platform/BigBlock.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace k41 {

namespace {
constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
}  // namespace

TBigBlock::TBigBlock(size_t bytes) : N(bytes) {
  if (bytes < kMapFrom) {
    P = static_cast<char*>(::operator new(bytes ? bytes : 1));
    return;
  }
  // Mapped a large page more than needed, then cut to start on a large
  // page. The length is whole large pages, so every page of the block can
  // be a large one: a block wastes less than one large page of memory.
  const size_t length = RoundUp(bytes, kLargePage);
  void* m = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t base = reinterpret_cast<uintptr_t>(m);
  const uintptr_t start = (base + kLargePage - 1) & ~(kLargePage - 1);
  if (start > base) munmap(m, start - base);
  const uintptr_t tail = start + length, mapEnd = base + length + kLargePage;
  if (mapEnd > tail) munmap(reinterpret_cast<void*>(tail), mapEnd - tail);
  P = reinterpret_cast<char*>(start);
  Mapped = true;
#ifdef MADV_HUGEPAGE
  madvise(P, length, MADV_HUGEPAGE);  // advice only: without it the block still works
#endif
}

TBigBlock& TBigBlock::operator=(TBigBlock&& o) noexcept {
  if (this != &o) {
    Release();
    P = std::exchange(o.P, nullptr);
    N = std::exchange(o.N, 0);
    Mapped = std::exchange(o.Mapped, false);
  }
  return *this;
}

void TBigBlock::Discard(size_t upTo) noexcept {
  const size_t whole = upTo / kLargePage * kLargePage;
  if (Mapped && whole) madvise(P, whole, MADV_DONTNEED);
}

void TBigBlock::Release() noexcept {
  if (!P) return;
  if (Mapped)
    munmap(P, RoundUp(N, kLargePage));
  else
    ::operator delete(P);
  P = nullptr;
  N = 0;
  Mapped = false;
}

}  // namespace k41
