// A trie over the bytes of a 32-bit key hash, mapping keys to 32-bit data
// words. Each node has 256 slots; a slot holds a short chain of items or a
// child node that uses the next byte of the hash. The editors ask it for every
// word they draw, so a look-up is one hash, a slot per level and at most eight
// key comparisons (more only for keys whose whole hash collides).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace asmb {

class THashTrie;

// One item of a chain. An item owns its successor.
struct TLinkedItem {
  std::string Value;  // the key as the owner stores it
  uint32_t Data = 0;
  std::unique_ptr<TLinkedItem> Next;

  TLinkedItem(std::string value, uint32_t data, std::unique_ptr<TLinkedItem> next);
  ~TLinkedItem();  // unlinks the rest of the chain without recursing
};

// Called for each item; setting Done ends the traversal after the current
// chain.
using TTraverseProc = std::function<void(const std::string& Value, uint32_t Data, bool& Done)>;

class TTreeItem {
 public:
  // Level 3 uses the last byte of the hash: a node there never splits, since
  // a deeper node would see the same bytes again.
  static constexpr int32_t kLastHashLevel = 3;
  static constexpr int kChainLimit = 8;

  TTreeItem(THashTrie* AOwner, int32_t ALevel);
  ~TTreeItem();
  TTreeItem(const TTreeItem&) = delete;
  TTreeItem& operator=(const TTreeItem&) = delete;

  static uint32_t ROR(uint32_t Value) { return (Value >> 8) | (Value << 24); }
  static uint32_t RORN(uint32_t Value, int32_t Level);

  void AddDown(std::string Value, uint32_t Data, uint32_t Hash);
  void Delete(const std::string& Value, uint32_t Hash);
  bool Find(const std::string& Value, uint32_t Hash, uint32_t& Data) const;
  bool Traverse(const TTraverseProc& TraverseProc) const;
  // Releases every item's key and data through the owner, before a clear.
  void FreeAll();

  int32_t Level() const { return FLevel; }
  int32_t Filled() const { return FFilled; }
  // For inspection: the child in a slot, or null when the slot is a chain or
  // empty; the length of a slot's chain.
  const TTreeItem* ChildAt(int slot) const { return Items[slot].Child.get(); }
  int ChainLength(int slot) const;

 private:
  struct TSlot {
    std::unique_ptr<TTreeItem> Child;
    std::unique_ptr<TLinkedItem> Chain;
  };

  THashTrie* Owner;
  int32_t FLevel;
  int32_t FFilled = 0;
  TSlot Items[256];
};

// The generic part: knows nothing of how keys hash, compare or are released.
class THashTrie {
 public:
  THashTrie() = default;
  virtual ~THashTrie();
  THashTrie(const THashTrie&) = delete;
  THashTrie& operator=(const THashTrie&) = delete;

  void Clear();
  const TTreeItem* Root() const { return FRoot.get(); }

  virtual uint32_t KeyHash(const std::string& Value) const = 0;
  // Releases what an item holds when it is deleted or the trie cleared.
  virtual void FreeItem(std::string& Value, uint32_t& Data) = 0;
  virtual bool KeysEqual(const std::string& Value1, const std::string& Value2) const = 0;

 protected:
  void AddDown(std::string Value, uint32_t Data, uint32_t Hash);
  void Delete(const std::string& Value, uint32_t Hash);
  bool Find(const std::string& Value, uint32_t Hash, uint32_t& Data) const;
  bool Traverse(const TTraverseProc& TraverseProc) const;

 private:
  std::unique_ptr<TTreeItem> FRoot;
};

// A plain procedure converts to the method form.
using TStrHashTraverseProc = void (*)(void* UserData, const std::string& Value, uint32_t Data, bool& Done);
using TStrHashTraverseMeth =
    std::function<void(void* UserData, const std::string& Value, uint32_t Data, bool& Done)>;

// Keys are 8-bit strings in the system code page; the hash is the shared name
// hash, taken over the upper-cased key when the trie ignores case.
class TStringHashTrie : public THashTrie {
 public:
  TStringHashTrie() = default;
  ~TStringHashTrie() override;

  bool CaseSensitive() const { return FCaseSensitive; }
  // Set it before the first Add: existing keys keep the slots of their old hash.
  void SetCaseSensitive(bool v) { FCaseSensitive = v; }
  // Data words are 32-bit, too small for an object pointer, so with
  // AutoFreeObjects the owner releases the object behind a data word through
  // OnFreeObject.
  bool AutoFreeObjects() const { return FAutoFreeObjects; }
  void SetAutoFreeObjects(bool v) { FAutoFreeObjects = v; }
  std::function<void(uint32_t Data)> OnFreeObject;

  // Adding an existing key replaces its data word.
  void Add(const std::string& S, uint32_t Data);
  void Delete(const std::string& S);
  bool Find(const std::string& S, uint32_t& Data) const;
  // Visits every item: by slot, depth first, newest first within a chain.
  // The result is Done.
  bool Traverse(void* UserData, const TStrHashTraverseMeth& UserProc) const;

  uint32_t KeyHash(const std::string& Value) const override;
  void FreeItem(std::string& Value, uint32_t& Data) override;
  bool KeysEqual(const std::string& Value1, const std::string& Value2) const override;

 private:
  bool FCaseSensitive = false;
  bool FAutoFreeObjects = false;
};

// The key as the case-insensitive trie sees it: through UTF-16, upper-cased,
// back to the code page.
std::string UpperCaseCodePage(const std::string& S);

}  // namespace asmb
