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

void TLineStr::FreeBlock() {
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

void TLineStore::Relayout(size_t GapSize, size_t At) {
  const size_t held = Count();
  std::vector<TLine> b;
  b.reserve(held + GapSize);
  for (size_t i = 0; i < At; ++i) b.emplace_back(std::move(Slot(i)));
  b.resize(At + GapSize);
  for (size_t i = At; i < held; ++i) b.emplace_back(std::move(Slot(i)));
  FBuf.swap(b);
  FGapBegin = At;
  FGapEnd = At + GapSize;
}

void TLineStore::Insert(size_t At, size_t N) {
  if (N == 0) return;
  if (At > Count()) Extend(At - 1);
  // The shift travels with its records: those before At take it now.
  if (FShiftFrom < FShiftEnd && At < FShiftEnd) {
    if (At > FShiftFrom) Settle(At - 1);
    FShiftFrom += N, FShiftEnd += N;
  }
  const bool any = FChangedLo <= FChangedHi;
  if (any && At <= FChangedHi) FChangedHi += N;
  FChangedLo = std::min(FChangedLo, At);
  FChangedHi = std::max(FChangedHi, At + N - 1);
  FMoved += static_cast<ptrdiff_t>(N);
  // Growing by an eighth keeps the cost of a growth per inserted line fixed
  // while the first edit after a load (which leaves no room) adds little
  // memory to a large document.
  if (Gap() < N) Relayout(N + std::max<size_t>(Count() / 8, 64), At);
  MoveGap(At);
  for (size_t k = 0; k < N; ++k) FBuf[FGapBegin + k] = TLine();
  FGapBegin += N;
  if (FSize < Count()) FSize = Count();
}

void TLineStore::Erase(size_t At, size_t N) {
  if (At >= Count()) return;
  N = std::min(N, Count() - At);
  if (N == 0) return;
  if (FShiftFrom < FShiftEnd && At < FShiftEnd) {
    if (At > FShiftFrom) Settle(At - 1);
    auto after = [&](size_t i) { return i >= At + N ? i - N : At; };
    FShiftFrom = after(FShiftFrom), FShiftEnd = after(FShiftEnd);
    if (FShiftFrom >= FShiftEnd) FShiftFrom = FShiftEnd = SIZE_MAX;
  }
  const bool any = FChangedLo <= FChangedHi;
  FChangedHi = any && FChangedHi >= At + N ? FChangedHi - N : std::max(any ? FChangedHi : 0, At);
  FChangedLo = std::min(FChangedLo, At);
  FMoved -= static_cast<ptrdiff_t>(N);
  MoveGap(At);
  for (size_t k = 0; k < N; ++k) FBuf[FGapEnd + k] = TLine();
  FGapEnd += N;
}

void TLineStore::Shift(TLine& r, ptrdiff_t Lines, int32_t Numbers) {
  if (!(r.Flags & lfVisible)) return;
  const auto d = static_cast<int32_t>(Lines);
  r.VLineNo += Numbers;
  if (r.NextV) r.NextV += d;
  if (r.PrevV) r.PrevV += d;
}

void TLineStore::Settle(size_t I) {
  const size_t e = std::min({I + 1, FShiftEnd, Count()});
  for (size_t k = FShiftFrom; k < e; ++k) Shift(Slot(k), FShiftLines, FShiftNumbers);
  FShiftFrom = std::max(e, FShiftFrom);
  if (FShiftFrom >= FShiftEnd || FShiftFrom >= Count()) FShiftFrom = FShiftEnd = SIZE_MAX;
}

void TLineStore::ShiftChain(size_t From, size_t End, ptrdiff_t Lines, int32_t Numbers) {
  End = std::min(End, Count());
  if (From >= End || (Lines == 0 && Numbers == 0)) return;
  if (FShiftFrom < FShiftEnd) {
    // One shift is held at a time: the slots outside the overlap of the two
    // take theirs now.
    if (FShiftFrom < From) Settle(From - 1);
    for (size_t k = std::max(End, FShiftFrom); k < FShiftEnd && k < Count(); ++k)
      Shift(Slot(k), FShiftLines, FShiftNumbers);
    FShiftEnd = std::min(FShiftEnd, End);
    if (FShiftFrom < FShiftEnd) {
      for (size_t k = From; k < FShiftFrom; ++k) Shift(Slot(k), Lines, Numbers);
      for (size_t k = FShiftEnd; k < End; ++k) Shift(Slot(k), Lines, Numbers);
      FShiftLines += Lines, FShiftNumbers += Numbers;
      return;
    }
  }
  FShiftFrom = From, FShiftEnd = End;
  FShiftLines = Lines, FShiftNumbers = Numbers;
}

void TLineStore::Trim() {
  if (Gap() > 64 + Count() / 64) Relayout(64, FGapBegin);
}

}  // namespace ctl
