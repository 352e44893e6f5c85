/*
 * Hashes each string key once and lets that hash pick a path through nodes of 256 slots, one byte
 * per level. TStringHashTrie supplies hashing, comparison and release, THashTrie holds the root,
 * which the first add creates, and TTreeItem does the recursive work, calling back through Owner.
 * KeyHash and KeysEqual must agree on case, or equal keys would land in different slots. A slot
 * has a chain or a child, not both, and FFilled counts the slots in use so that deletion can drop
 * empty nodes.
 */
#include "assembler/HashTrie.h"

#include "platform/CodePage.h"
#include "platform/NameHash.h"

namespace asmb {

TLinkedItem::TLinkedItem(std::string value, uint32_t data, std::unique_ptr<TLinkedItem> next)
    : Value(std::move(value)), Data(data), Next(std::move(next)) {}

TLinkedItem::~TLinkedItem() {
  // A chain at the last level can grow long; free it in a loop.
  std::unique_ptr<TLinkedItem> rest = std::move(Next);
  while (rest) rest = std::move(rest->Next);
}

TTreeItem::TTreeItem(THashTrie* AOwner, int32_t ALevel) : Owner(AOwner), FLevel(ALevel) {}

TTreeItem::~TTreeItem() = default;

// Turns a full hash to the position a node at Level expects. For 0x11223344, level 0 looks at
// 0x44; one turn gives 0x44112233, so level 1 looks at 0x33.
uint32_t TTreeItem::RORN(uint32_t Value, int32_t Level) {
  if (Level < 1) return Value;
  for (int32_t i = 0; i < (Level & 3); ++i) Value = ROR(Value);  // four turns are none
  return Value;
}

int TTreeItem::ChainLength(int slot) const {
  int n = 0;
  for (const TLinkedItem* p = Items[slot].Chain.get(); p; p = p->Next.get()) ++n;
  return n;
}

// Hash arrives already turned for this level, so its low byte is the slot. Passing it down takes
// just one more turn.
void TTreeItem::AddDown(std::string Value, uint32_t Data, uint32_t Hash) {
  TSlot& s = Items[Hash & 0xFF];
  if (s.Child) {
    s.Child->AddDown(std::move(Value), Data, ROR(Hash));
    return;
  }
  if (!s.Chain) {
    s.Chain = std::make_unique<TLinkedItem>(std::move(Value), Data, nullptr);
    ++FFilled;
    return;
  }
  int n = 0;
  for (TLinkedItem* p = s.Chain.get(); p; p = p->Next.get(), ++n) {
    if (Owner->KeysEqual(p->Value, Value)) {
      p->Data = Data;
      return;
    }
  }
  // n is now the full chain length. Eight keys still fit in one slot and the ninth splits it,
  // except at level 3, where the chain keeps growing.
  if (n < kChainLimit || FLevel >= kLastHashLevel) {
    s.Chain = std::make_unique<TLinkedItem>(std::move(Value), Data, std::move(s.Chain));
    return;
  }
  // Split: the chain's keys move into a child that looks at the next byte.
  auto child = std::make_unique<TTreeItem>(Owner, FLevel + 1);
  for (TLinkedItem* p = s.Chain.get(); p; p = p->Next.get()) {
    // Items don't keep their hash, so it is computed again and turned from the start. If all the
    // keys share the next byte too, the child splits in turn during these calls.
    uint32_t h = RORN(Owner->KeyHash(p->Value), FLevel + 1);
    child->AddDown(std::move(p->Value), p->Data, h);
  }
  child->AddDown(std::move(Value), Data, ROR(Hash));
  s.Chain.reset();
  // FFilled stays as it is: the slot was in use as a chain and is still in use as a child.
  s.Child = std::move(child);
}

// Data is written only on a match, so a caller's value survives a failed look-up.
bool TTreeItem::Find(const std::string& Value, uint32_t Hash, uint32_t& Data) const {
  const TSlot& s = Items[Hash & 0xFF];
  if (s.Child) return s.Child->Find(Value, ROR(Hash), Data);
  for (const TLinkedItem* p = s.Chain.get(); p; p = p->Next.get()) {
    if (Owner->KeysEqual(p->Value, Value)) {
      Data = p->Data;
      return true;
    }
  }
  return false;
}

void TTreeItem::Delete(const std::string& Value, uint32_t Hash) {
  TSlot& s = Items[Hash & 0xFF];
  if (s.Child) {
    s.Child->Delete(Value, ROR(Hash));
    // An emptied child is removed at once, which can empty this node too and so ripple upwards. A
    // child that still has keys is not folded back into a chain.
    if (s.Child->FFilled == 0) {
      s.Child.reset();
      --FFilled;
    }
    return;
  }
  for (std::unique_ptr<TLinkedItem>* link = &s.Chain; *link; link = &(*link)->Next) {
    if (!Owner->KeysEqual((*link)->Value, Value)) continue;
    // The item is unlinked before FreeItem clears its key, so the chain holds no blanked entry.
    std::unique_ptr<TLinkedItem> gone = std::move(*link);
    *link = std::move(gone->Next);
    if (!s.Chain) --FFilled;
    Owner->FreeItem(gone->Value, gone->Data);
    return;
  }
}

// The walk holds plain pointers into the chains, so TraverseProc must not delete items.
bool TTreeItem::Traverse(const TTraverseProc& TraverseProc) const {
  bool Done = false;
  for (const TSlot& s : Items) {
    if (s.Child) {
      Done = s.Child->Traverse(TraverseProc);
    } else {
      // Done set inside a chain still lets the rest of the chain be visited.
      for (const TLinkedItem* p = s.Chain.get(); p; p = p->Next.get())
        TraverseProc(p->Value, p->Data, Done);
    }
    if (Done) break;
  }
  return Done;
}

// FreeItem may blank the keys while the nodes remain, so the tree can't be searched afterwards;
// Clear drops the root right after this.
void TTreeItem::FreeAll() {
  for (TSlot& s : Items) {
    if (s.Child) s.Child->FreeAll();
    for (TLinkedItem* p = s.Chain.get(); p; p = p->Next.get()) Owner->FreeItem(p->Value, p->Data);
  }
}

THashTrie::~THashTrie() = default;

void THashTrie::Clear() {
  if (FRoot) FRoot->FreeAll();
  FRoot.reset();
}

void THashTrie::AddDown(std::string Value, uint32_t Data, uint32_t Hash) {
  if (!FRoot) FRoot = std::make_unique<TTreeItem>(this, 0);
  FRoot->AddDown(std::move(Value), Data, Hash);
}

void THashTrie::Delete(const std::string& Value, uint32_t Hash) {
  if (FRoot) FRoot->Delete(Value, Hash);
}

bool THashTrie::Find(const std::string& Value, uint32_t Hash, uint32_t& Data) const {
  return FRoot && FRoot->Find(Value, Hash, Data);
}

bool THashTrie::Traverse(const TTraverseProc& TraverseProc) const {
  return FRoot && FRoot->Traverse(TraverseProc);
}

namespace {
// Upper case of the characters the system code page can hold.
char16_t UpperWide(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 0x20;
  // Latin-1 letters lie 0x20 apart, as 0xE9 and 0xC9 do. 0xF7 is the division sign, which has no
  // case.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  switch (c) {
    case 0xFF: return 0x178;
    case 0x161: return 0x160;
    case 0x153: return 0x152;
    case 0x17E: return 0x17D;
    default: return c;
  }
}

// Every upper case of a code-page character is in the code page again, so the
// trip through UTF-16 reduces to a byte table, built once from that trip.
struct TUpperTable {
  unsigned char map[256];
  TUpperTable() {
    for (int b = 0; b < 256; ++b) {
      char16_t wide = k41::CodePageToWide(static_cast<unsigned char>(b));
      map[b] = static_cast<unsigned char>(k41::WideToCodePage(UpperWide(wide)));
    }
  }
};
// Reached through a function so a trie built during static start-up finds it
// ready.
const unsigned char* UpperMap() {
  static const TUpperTable table;
  return table.map;
}

}  // namespace

std::string UpperCaseCodePage(const std::string& S) {
  const unsigned char* map = UpperMap();
  std::string u(S);
  for (char& c : u) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
  return u;
}

// Clear has to run here, because FreeItem is pure virtual again once the base destructor is
// reached.
TStringHashTrie::~TStringHashTrie() { Clear(); }

void TStringHashTrie::Add(const std::string& S, uint32_t Data) { AddDown(S, Data, KeyHash(S)); }

void TStringHashTrie::Delete(const std::string& S) { THashTrie::Delete(S, KeyHash(S)); }

bool TStringHashTrie::Find(const std::string& S, uint32_t& Data) const {
  return THashTrie::Find(S, KeyHash(S), Data);
}

bool TStringHashTrie::Traverse(void* UserData, const TStrHashTraverseMeth& UserProc) const {
  return THashTrie::Traverse(
      [&](const std::string& Value, uint32_t Data, bool& Done) { UserProc(UserData, Value, Data, Done); });
}

// Ignoring case, "Abc" and "ABC" both hash as "ABC", matching the table that KeysEqual compares
// through.
uint32_t TStringHashTrie::KeyHash(const std::string& Value) const {
  return k41::NameHash(FCaseSensitive ? Value : UpperCaseCodePage(Value));
}

void TStringHashTrie::FreeItem(std::string& Value, uint32_t& Data) {
  if (FAutoFreeObjects && OnFreeObject) OnFreeObject(Data);
  Value.clear();
  Data = 0;
}

bool TStringHashTrie::KeysEqual(const std::string& Value1, const std::string& Value2) const {
  if (FCaseSensitive) return Value1 == Value2;
  if (Value1.size() != Value2.size()) return false;
  const unsigned char* map = UpperMap();
  for (size_t i = 0; i < Value1.size(); ++i)
    if (map[static_cast<unsigned char>(Value1[i])] != map[static_cast<unsigned char>(Value2[i])])
      return false;
  return true;
}

}  // namespace asmb
