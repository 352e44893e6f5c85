// The editor's small name table: a fixed number of hash buckets, each a
// singly linked chain of named entries carrying the caller's data. The key
// names and the editor's action names live in two of these.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ctl {

namespace SymTabFlags {
enum : uint32_t {
  NoCase = 1,      // a..z equal A..Z, in the hash too
  Truncate = 2,    // an over-long name is cut to NameSize, else refused
  AppendEnd = 4,   // new entry goes at the end of its chain
  Sorted = 8,      // chains kept sorted
  ReturnOld = 16,  // Add of a present name returns the old entry
  RefuseDup = 32   // Add of a present name returns nil
};
}

template <class TUser>
class SymTab {
 public:
  struct Symbol {
    Symbol* Next = nullptr;
    SymTab* Owner = nullptr;
    std::string Name;
    TUser User{};
  };

  SymTab(int32_t SizeS, int32_t SizeH, uint32_t Code)
      : NameSize(SizeS), HashSize(SizeH < 1 ? 1 : SizeH), Flags(Code), Hash(HashSize) {}
  SymTab(const SymTab&) = delete;
  SymTab& operator=(const SymTab&) = delete;

  Symbol* Add(std::string_view Name) {
    std::string_view key = Name;
    if (!Fit(key)) return nullptr;
    if (Flags & (SymTabFlags::ReturnOld | SymTabFlags::RefuseDup)) {
      if (Symbol* old = FindIn(key)) return (Flags & SymTabFlags::ReturnOld) ? old : nullptr;
    }
    auto s = std::make_unique<Symbol>();
    s->Owner = this;
    s->Name = std::string(Name);
    Symbol* raw = s.get();
    Symbol** link = &Hash[Bucket(key)];
    if (Flags & SymTabFlags::Sorted) {
      // after the last entry that compares smaller (equal counts as smaller
      // when appending)
      const bool eqSmaller = (Flags & SymTabFlags::AppendEnd) != 0;
      while (*link) {
        int c = Compare(Cut((*link)->Name), key);
        if (c < 0 || (c == 0 && eqSmaller)) link = &(*link)->Next;
        else break;
      }
    } else if (Flags & SymTabFlags::AppendEnd) {
      while (*link) link = &(*link)->Next;
    }
    raw->Next = *link;
    *link = raw;
    FOwned.push_back(std::move(s));
    return raw;
  }

  Symbol* Find(std::string_view Name) const {
    std::string_view key = Name;
    if (!Fit(key)) return nullptr;
    return FindIn(key);
  }

  // Names are never removed.
  bool Kill(std::string_view) { return false; }

  int32_t NameSize;
  int32_t HashSize;
  uint32_t Flags;

 private:
  std::vector<Symbol*> Hash;
  std::vector<std::unique_ptr<Symbol>> FOwned;

  bool Fit(std::string_view& key) const {
    if (key.size() <= static_cast<size_t>(NameSize < 0 ? 0 : NameSize)) return true;
    if (!(Flags & SymTabFlags::Truncate)) return false;
    key = key.substr(0, NameSize < 0 ? 0 : NameSize);
    return true;
  }
  std::string_view Cut(std::string_view s) const {
    return (Flags & SymTabFlags::Truncate) && s.size() > static_cast<size_t>(NameSize) ? s.substr(0, NameSize) : s;
  }
  unsigned char Fold(unsigned char c) const {
    return ((Flags & SymTabFlags::NoCase) && c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
  }
  uint32_t Bucket(std::string_view key) const {
    uint32_t h = 0;
    for (unsigned char c : key) h = 2u * h + Fold(c);
    return h % static_cast<uint32_t>(HashSize);
  }
  int Compare(std::string_view a, std::string_view b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      unsigned char x = Fold(static_cast<unsigned char>(a[i])), y = Fold(static_cast<unsigned char>(b[i]));
      if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  Symbol* FindIn(std::string_view key) const {
    for (Symbol* s = Hash[Bucket(key)]; s; s = s->Next)
      if (Compare(Cut(s->Name), key) == 0) return s;
    return nullptr;
  }
};

}  // namespace ctl
