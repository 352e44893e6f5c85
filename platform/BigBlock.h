// Memory for one large buffer (a whole source file, its decoded text). A
// fresh page costs a fault when it is first written, and a 20 MB buffer
// filled 4 KB at a time spends longer in those faults than in filling it;
// so a block of a megabyte or more is mapped on its own, in whole large
// pages of the kernel (2 MB), and advised to use them. Smaller blocks come
// from the ordinary heap. The contents start undefined.
#pragma once

#include <cstddef>

namespace k41 {

class TBigBlock {
 public:
  TBigBlock() = default;
  // Throws std::bad_alloc when the memory cannot be had.
  explicit TBigBlock(size_t bytes);
  TBigBlock(TBigBlock&& o) noexcept : P(o.P), N(o.N), Mapped(o.Mapped) { o.P = nullptr, o.N = 0, o.Mapped = false; }
  TBigBlock& operator=(TBigBlock&& o) noexcept;
  TBigBlock(const TBigBlock&) = delete;
  TBigBlock& operator=(const TBigBlock&) = delete;
  ~TBigBlock() { Release(); }

  char* data() const { return P; }
  size_t size() const { return N; }
  // Gives the memory back; the block is empty afterwards.
  void Release() noexcept;
  // The bytes before upTo are no longer needed: the whole large pages among
  // them go back (and read as zeros if touched again).
  void Discard(size_t upTo) noexcept;

  // From this size on a block is mapped on its own.
  static constexpr size_t kMapFrom = size_t(1) << 20;

 private:
  char* P = nullptr;
  size_t N = 0;
  bool Mapped = false;
};

}  // namespace k41
