// The editor's line records and the store that holds them. A record keeps
// each of its strings in one pointer (nothing allocated while empty) and its
// author inline, so that a loaded line costs little beside its text. The
// store is a gap buffer: lines inserted or deleted near the last change move
// no other record, and a block moves as one range.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ctl {

// The reading side of the editor's own strings, in the terms of std::string.
template <typename Derived>
class TStrReader {
 public:
  std::string_view view() const { return static_cast<const Derived&>(*this).view(); }
  operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(view()); }
  std::string str() const { return std::string(view()); }
  size_t size() const { return view().size(); }
  size_t length() const { return view().size(); }
  bool empty() const { return view().empty(); }
  const char* begin() const { return view().data(); }
  const char* end() const { return view().data() + view().size(); }
  char operator[](size_t i) const { return view()[i]; }
  char front() const { return view().front(); }
  char back() const { return view().back(); }
  std::string substr(size_t pos, size_t n = std::string::npos) const { return std::string(view().substr(pos, n)); }
  size_t find(std::string_view s, size_t pos = 0) const { return view().find(s, pos); }
  size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }
  bool starts_with(std::string_view s) const { return view().starts_with(s); }
  bool ends_with(std::string_view s) const { return view().ends_with(s); }

  friend bool operator==(const Derived& a, const Derived& b) { return a.view() == b.view(); }
  friend bool operator==(const Derived& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Derived& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const Derived& a, const char* b) { return a.view() == b; }
  friend std::string operator+(const Derived& a, std::string_view b) { return Cat(a.view(), b); }
  friend std::string operator+(const Derived& a, const std::string& b) { return Cat(a.view(), b); }
  friend std::string operator+(const Derived& a, const char* b) { return Cat(a.view(), b); }
  friend std::string operator+(const Derived& a, const Derived& b) { return Cat(a.view(), b.view()); }
  friend std::string operator+(const std::string& a, const Derived& b) { return Cat(a, b.view()); }
  friend std::string operator+(const char* a, const Derived& b) { return Cat(a, b.view()); }
  friend std::string operator+(std::string&& a, const Derived& b) { return std::move(a.append(b.view())); }

 private:
  static std::string Cat(std::string_view a, std::string_view b) {
    std::string r;
    r.reserve(a.size() + b.size());
    r.append(a).append(b);
    return r;
  }
};

// A string in one allocation (its length and bytes); empty holds nothing.
class TLineStr : public TStrReader<TLineStr> {
 public:
  TLineStr() = default;
  explicit TLineStr(std::string_view s) { Assign(s); }
  TLineStr(const TLineStr& o) { Assign(o.view()); }
  TLineStr(TLineStr&& o) noexcept : P(std::exchange(o.P, nullptr)) {}
  ~TLineStr() { Free(); }
  TLineStr& operator=(const TLineStr& o) {
    if (this != &o) Assign(o.view());
    return *this;
  }
  TLineStr& operator=(TLineStr&& o) noexcept {
    if (this != &o) {
      Free();
      P = std::exchange(o.P, nullptr);
    }
    return *this;
  }
  TLineStr& operator=(std::string_view s) { return Assign(s); }
  TLineStr& operator=(const std::string& s) { return Assign(s); }
  TLineStr& operator=(const char* s) { return Assign(s); }
  TLineStr& assign(std::string_view s) { return Assign(s); }
  void clear() { Free(); }
  const char* data() const { return P ? P + sizeof(uint32_t) : ""; }
  const char* c_str() const { return data(); }
  std::string_view view() const {
    if (!P) return {};
    uint32_t n;
    std::memcpy(&n, P, sizeof n);
    return {P + sizeof n, n};
  }

 private:
  TLineStr& Assign(std::string_view s);
  void Free() {
    if (P) FreeBlock();
  }
  void FreeBlock();
  char* P = nullptr;  // length word, bytes, a closing 0
};

// At most 9 characters, kept in the record itself.
class TAuthorStr : public TStrReader<TAuthorStr> {
 public:
  static constexpr size_t kMax = 9;
  TAuthorStr() = default;
  TAuthorStr& operator=(std::string_view s) {
    N = static_cast<uint8_t>(s.size() < kMax ? s.size() : kMax);
    std::memcpy(C, s.data(), N);
    C[N] = 0;
    return *this;
  }
  TAuthorStr& operator=(const std::string& s) { return *this = std::string_view(s); }
  TAuthorStr& operator=(const char* s) { return *this = std::string_view(s); }
  void clear() { N = 0, C[0] = 0; }
  const char* data() const { return C; }
  const char* c_str() const { return C; }
  std::string_view view() const { return {C, N}; }

 private:
  char C[kMax + 1] = {};
  uint8_t N = 0;
};

std::ostream& operator<<(std::ostream& os, const TLineStr& s);
std::ostream& operator<<(std::ostream& os, const TAuthorStr& s);

constexpr uint8_t lfExpanded = 1, lfVisible = 2;

// One line of the document. Strings are 8-bit, in the system code page.
struct TLine {
  TLineStr Text;  // without line end and trailing codes 0..32
  TLineStr Data;  // token stream, rebuilt when painted
  TLineStr ErrorMsg;
  TLineStr ErrorMsgIgnore;
  TLineStr UserMsg;
  TLineStr UserMsg2;
  void* User = nullptr;
  int32_t VLineNo = 0;  // number in the visible chain, while visible
  int32_t Stamp = 0;    // packed date and time of the last change
  int32_t Session = 0;
  int32_t NextV = 0;  // next visible line, 0 = none
  int32_t PrevV = 0;
  uint16_t bSel = 0;       // first selected column
  uint16_t eSel = 0;       // column after the last selected one; 65535 = to the end
  uint16_t UserFlags = 0;  // bit 0 = breakpoint
  int8_t ComLi = 0;        // comment level at the start of the line
  int8_t ComLo = 0;        // comment level at its end (tokeniser)
  int8_t Nesti = 0;        // fold level at the start
  int8_t Nesto = 0;        // fold level at the end, at most one step from Nesti
  uint8_t Flags = 0;       // bit 0 = expanded, bit 1 = visible
  uint8_t Mark = 0;        // 1..15 markers 1..15, 16 marker 0, 255 general
  uint8_t SMark = 0;       // source marker + 1 (tokeniser)
  bool Changed = false;
  TAuthorStr Author;  // at most 9 characters
};

// The array of line records, index 0 unused. Slots past the last line are
// empty records; size() is the array's length as the line model grows it
// (by 500 at a time), while only the slots in use are held.
//
// Two things let the view keep its visible chain without walking every line
// after each command. The store notes the slots written or moved since the
// view last took them (TakeChanged); and it can hold a shift of the chain's
// numbers (visible number, next and previous visible slot) over a run of
// slots, applied to a slot only when someone reaches it, so that a line
// inserted near the top does not renumber the lines below it at once.
class TLineStore {
 public:
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  // A new length; the slots dropped from the end are freed.
  void resize(size_t n);
  TLine& operator[](size_t i) {
    if (i >= FShiftFrom && i < FShiftEnd) Settle(i);
    if (i < FChangedLo) FChangedLo = i;
    if (i > FChangedHi) FChangedHi = i;
    if (i >= Count()) Extend(i);
    return Slot(i);
  }
  const TLine& operator[](size_t i) const {
    if (i >= FShiftFrom && i < FShiftEnd) const_cast<TLineStore*>(this)->Settle(i);
    if (i >= Count()) return kEmpty;
    return Slot(i);
  }
  // Count empty records at slot At; the records from At on move up by Count
  // (the same number of empty slots at the end of the array go).
  void Insert(size_t At, size_t Count);
  // Frees the records of slots At .. At + Count - 1 and moves the records
  // after them down; empty slots take their place at the end.
  void Erase(size_t At, size_t Count);
  // Slots the store holds (the rest are empty records it does not keep).
  size_t Held() const { return Count(); }
  // Room for N slots in all, so that filling them moves nothing more; the
  // room opens at slot At (where the gap stands when not given), so that
  // lines inserted there move no other record after the one move to the
  // larger buffer.
  void Reserve(size_t N, size_t At = SIZE_MAX) {
    if (FBuf.size() < N) Relayout(N - Count(), At == SIZE_MAX ? FGapBegin : std::min(At, Count()));
  }
  // Gives back a large spare room (after a load).
  void Trim();

  // The slots reached for writing, inserted or erased since the last call,
  // as one range Lo .. Hi (empty when Lo > Hi) in today's numbering: every
  // record after Hi is untouched and stands Moved slots from where it stood.
  struct TChanged {
    size_t Lo, Hi;
    ptrdiff_t Moved;
  };
  TChanged TakeChanged() {
    TChanged c{FChangedLo, FChangedHi, FMoved};
    FChangedLo = SIZE_MAX, FChangedHi = 0, FMoved = 0;
    return c;
  }
  // The visible records of slots From .. End - 1 take Lines more on their
  // next and previous links (where set) and Numbers more on their visible
  // number, each when it is next reached.
  void ShiftChain(size_t From, size_t End, ptrdiff_t Lines, int32_t Numbers);

 private:
  size_t Count() const { return FBuf.size() - Gap(); }  // slots held
  size_t Gap() const { return FGapEnd - FGapBegin; }
  TLine& Slot(size_t i) { return i < FGapBegin ? FBuf[i] : FBuf[i + Gap()]; }
  const TLine& Slot(size_t i) const { return i < FGapBegin ? FBuf[i] : FBuf[i + Gap()]; }
  void Extend(size_t i);
  void MoveGap(size_t At);
  // Moves the slots into a new buffer with a gap of GapSize at slot At.
  void Relayout(size_t GapSize, size_t At);
  // Applies the pending shift to the slots up to I.
  void Settle(size_t I);
  static void Shift(TLine& r, ptrdiff_t Lines, int32_t Numbers);
  static const TLine kEmpty;
  std::vector<TLine> FBuf;  // held slots, with the gap of empty records inside
  size_t FGapBegin = 0, FGapEnd = 0;
  size_t FSize = 0;
  size_t FChangedLo = SIZE_MAX, FChangedHi = 0;
  ptrdiff_t FMoved = 0;
  // The pending shift: slots FShiftFrom .. FShiftEnd - 1.
  size_t FShiftFrom = SIZE_MAX, FShiftEnd = SIZE_MAX;
  ptrdiff_t FShiftLines = 0;
  int32_t FShiftNumbers = 0;
};

}  // namespace ctl
