// A set of a small enumeration (members 0 to 31), as the program's option
// sets are written: TSet<TScrollOption>{soFixedThumb, soEditor}.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace k41 {

// Keeps the set as a single 32-bit word with one bit per member, so union, difference and
// comparison are one bit operation each and sets are cheap to pass by value. Include and Exclude
// change the set in place and return it for chaining.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> members) {
    for (E e : members) FBits |= Bit(e);
  }
  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet& Include(E e) {
    FBits |= Bit(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    FBits &= ~Bit(e);
    return *this;
  }
  constexpr uint32_t Bits() const { return FBits; }
  friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(a.FBits | b.FBits); }
  friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(a.FBits & ~b.FBits); }
  friend constexpr bool operator==(TSet a, TSet b) { return a.FBits == b.FBits; }

 private:
  // Member 3 gives the mask 8. A member above 31 would make the shift undefined.
  static constexpr uint32_t Bit(E e) { return uint32_t(1) << unsigned(e); }
  static constexpr TSet FromBits(uint32_t b) {
    TSet s;
    s.FBits = b;
    return s;
  }
  uint32_t FBits = 0;
};

}  // namespace k41
