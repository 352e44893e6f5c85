#include "controls/KyvEditorLineStore.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <ostream>

namespace ctl {

TLineStr& TLineStr::Assign(std::string_view s) {
  if (s.empty()) {
    Free();
    return *this;
  }
  // s may lie inside the block being replaced: copy before freeing.
  auto n = static_cast<uint32_t>(s.size());
  char* b = static_cast<char*>(std::malloc(sizeof n + s.size() + 1));
  if (!b) throw std::bad_alloc();
  std::memcpy(b, &n, sizeof n);
  std::memcpy(b + sizeof n, s.data(), s.size());
  b[sizeof n + s.size()] = 0;
  Free();
  P = b;
  return *this;
}

void TLineStr::Free() {
  std::free(P);
  P = nullptr;
}

std::ostream& operator<<(std::ostream& os, const TLineStr& s) { return os << s.view(); }
std::ostream& operator<<(std::ostream& os, const TAuthorStr& s) { return os << s.view(); }

const TLine TLineStore::kEmpty{};

void TLineStore::resize(size_t n) {
  if (n < Count()) Erase(n, Count() - n);
  FSize = n;
}

void TLineStore::Extend(size_t i) {
  // Slots past the gap sit at the end of the buffer: a new last slot is one
  // more element there.
  FBuf.resize(FBuf.size() + (i + 1 - Count()));
  if (FSize < i + 1) FSize = i + 1;
}

void TLineStore::MoveGap(size_t At) {
  if (At < FGapBegin) {
    std::move_backward(FBuf.begin() + At, FBuf.begin() + FGapBegin, FBuf.begin() + FGapEnd);
    FGapEnd -= FGapBegin - At;
    FGapBegin = At;
  } else if (At > FGapBegin) {
    const size_t n = At - FGapBegin;
    std::move(FBuf.begin() + FGapEnd, FBuf.begin() + FGapEnd + n, FBuf.begin() + FGapBegin);
    FGapBegin += n;
    FGapEnd += n;
  }
}

void TLineStore::Relayout(size_t GapSize) {
  const size_t held = Count();
  std::vector<TLine> b(held + GapSize);
  std::move(FBuf.begin(), FBuf.begin() + FGapBegin, b.begin());
  std::move(FBuf.begin() + FGapEnd, FBuf.end(), b.begin() + FGapBegin + GapSize);
  FBuf.swap(b);
  FGapEnd = FGapBegin + GapSize;
}

void TLineStore::Insert(size_t At, size_t N) {
  if (N == 0) return;
  if (At > Count()) Extend(At - 1);
  if (Gap() < N) Relayout(N + std::max<size_t>(Count() / 2, 64));
  MoveGap(At);
  for (size_t k = 0; k < N; ++k) FBuf[FGapBegin + k] = TLine();
  FGapBegin += N;
  if (FSize < Count()) FSize = Count();
}

void TLineStore::Erase(size_t At, size_t N) {
  if (At >= Count()) return;
  N = std::min(N, Count() - At);
  MoveGap(At);
  for (size_t k = 0; k < N; ++k) FBuf[FGapEnd + k] = TLine();
  FGapEnd += N;
}

void TLineStore::Trim() {
  if (Gap() > 64 + Count() / 64) Relayout(64);
}

}  // namespace ctl
