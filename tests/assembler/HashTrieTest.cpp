/*
 * Exercises a string-keyed hash trie through its public calls and its node structure. Ordinary
 * keys cover case folding, replacement, clearing and the release of data. For splitting, chaining
 * and traversal order the tests forge keys with chosen 32-bit hashes, since the hash's bytes,
 * lowest first, pick the slot at each level. Case sensitivity is set while a trie is still empty,
 * before its first key goes in.
 */
#include "assembler/HashTrie.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/NameHash.h"

using namespace asmb;

namespace {

// A key of prefix + four bytes whose name hash is exactly `target`: the last
// four table steps fix the hash whatever came before.
std::string ForgeKey(const std::string& prefix, uint32_t target) {
  const uint32_t* T = k41::NameHashTable();
  size_t len = prefix.size() + 4;
  // The hash is seeded from the key's length, so the four bytes still to be appended must already
  // be counted here.
  uint32_t h = 0xFFFFFFFFu - static_cast<uint32_t>(len);
  for (unsigned char b : prefix) h = T[(h ^ b) & 0xFF] ^ (h >> 8);
  int idx[4];
  uint32_t rest = target;
  // Works backwards from the target. The top byte of a hash comes from the last table entry alone,
  // which identifies that entry's index; removing the entry and shifting left by 8 exposes the top
  // byte of the step before. The low byte shifted in is unknown, but four rounds never get to use
  // it. This relies on every top byte occurring in the table.
  for (int k = 3; k >= 0; --k) {
    uint32_t top = rest >> 24;
    for (int j = 0; j < 256; ++j)
      if ((T[j] >> 24) == top) idx[k] = j;
    rest = (rest ^ T[idx[k]]) << 8;
  }
  std::string key = prefix;
  // Now forwards: each byte is chosen so that (h ^ b) & 0xFF equals the wanted index, whatever h
  // the prefix left behind.
  for (int k = 0; k < 4; ++k) {
    unsigned char b = static_cast<unsigned char>(idx[k] ^ (h & 0xFF));
    key += static_cast<char>(b);
    h = T[(h ^ b) & 0xFF] ^ (h >> 8);
  }
  return key;
}

std::vector<std::pair<std::string, uint32_t>> Items(const TStringHashTrie& t) {
  std::vector<std::pair<std::string, uint32_t>> v;
  // The callback leaves its bool& alone, so the traversal runs to the end and v keeps the visiting
  // order.
  t.Traverse(nullptr, [&](void*, const std::string& k, uint32_t d, bool&) { v.emplace_back(k, d); });
  return v;
}

}  // namespace

TEST(HashTrie, ForgedKeysShareTheWholeHash) {
  EXPECT_EQ(k41::NameHash(ForgeKey("alpha", 0x12345678u)), 0x12345678u);
  EXPECT_EQ(k41::NameHash(ForgeKey("b", 0xFFFFFF00u)), 0xFFFFFF00u);
}

TEST(HashTrie, CaseSensitivity) {
  struct Case {
    bool caseSensitive;
    std::string added, looked;
    bool found;
  };
  const Case cases[] = {
      {true, "Label", "Label", true},   {true, "Label", "LABEL", false},
      {true, "label", "Label", false},  {false, "Label", "LABEL", true},
      {false, "Label", "label", true},  {false, "caf\xE9", "CAF\xC9", true},  // e acute
      {false, "\xFF", "\x9F", true},    // y diaeresis, its capital lives elsewhere
      {false, "\x9A", "\x8A", true},    // s caron
      {false, "ab", "abc", false},
  };
  // Each case gets a new trie, so no key folded under one setting is looked up under the other.
  for (const Case& c : cases) {
    TStringHashTrie t;
    t.SetCaseSensitive(c.caseSensitive);
    t.Add(c.added, 7);
    uint32_t d = 0;
    EXPECT_EQ(t.Find(c.looked, d), c.found) << c.added << " / " << c.looked;
    if (c.found) {
      EXPECT_EQ(d, 7u);
    }
  }
}

TEST(HashTrie, AddingAKeyAgainReplacesItsData) {
  TStringHashTrie t;
  t.SetCaseSensitive(false);
  t.Add("MOV", 1);
  // With case ignored this is the same key, so data 1 becomes 2 and there is still one item,
  // listed as MOV.
  t.Add("mov", 2);
  auto v = Items(t);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], (std::pair<std::string, uint32_t>("MOV", 2)));
}

TEST(HashTrie, EmptyTrieAndClear) {
  TStringHashTrie t;
  // A value Find would not produce by chance: a miss must leave the caller's variable untouched.
  uint32_t d = 99;
  EXPECT_FALSE(t.Find("x", d));
  EXPECT_EQ(d, 99u);
  // Deleting from an empty trie does nothing and must not create a root.
  t.Delete("x");
  EXPECT_EQ(t.Root(), nullptr);
  EXPECT_FALSE(t.Traverse(nullptr, [](void*, const std::string&, uint32_t, bool&) { FAIL(); }));

  t.Add("a", 1);
  t.Add("b", 2);
  // Clear drops the root as well, yet the trie takes new keys afterwards, and the old "a" does not
  // come back.
  t.Clear();
  EXPECT_EQ(t.Root(), nullptr);
  EXPECT_FALSE(t.Find("a", d));
  t.Add("b", 3);
  EXPECT_TRUE(t.Find("b", d));
  EXPECT_EQ(d, 3u);
  EXPECT_EQ(Items(t).size(), 1u);
}

TEST(HashTrie, NinthKeyOfASlotSplitsItAndDeletionRemovesTheChild) {
  // Nine keys that share the low byte of their hash but differ above it.
  std::vector<std::string> keys;
  // The hashes are 0x042, 0x142 up to 0x842: all go to root slot 0x42, and the second byte, 0 to
  // 8, gives each its own slot one level down.
  for (uint32_t i = 0; i < 9; ++i) keys.push_back(ForgeKey("k", 0x00000042u | (i << 8)));
  TStringHashTrie t;
  t.SetCaseSensitive(true);
  for (size_t i = 0; i < 8; ++i) t.Add(keys[i], static_cast<uint32_t>(i));
  // Eight keys still fit in one slot's chain; the ninth pushes them all into a child node.
  EXPECT_EQ(t.Root()->ChainLength(0x42), 8);
  EXPECT_EQ(t.Root()->ChildAt(0x42), nullptr);

  t.Add(keys[8], 8);
  const TTreeItem* child = t.Root()->ChildAt(0x42);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Level(), 1);
  EXPECT_EQ(child->Filled(), 9);  // the second byte tells them all apart
  // Filled counts occupied slots, not keys: the root has one slot in use although nine keys lie
  // below it.
  EXPECT_EQ(t.Root()->Filled(), 1);
  for (size_t i = 0; i < 9; ++i) {
    uint32_t d = 0;
    EXPECT_TRUE(t.Find(keys[i], d)) << i;
    EXPECT_EQ(d, i);
  }

  // The child stays while a single key is left in it; deleting that last one removes the child and
  // frees the root's slot.
  for (size_t i = 0; i < 8; ++i) t.Delete(keys[i]);
  EXPECT_NE(t.Root()->ChildAt(0x42), nullptr);
  t.Delete(keys[8]);
  EXPECT_EQ(t.Root()->ChildAt(0x42), nullptr);
  EXPECT_EQ(t.Root()->Filled(), 0);
  EXPECT_TRUE(Items(t).empty());
}

TEST(HashTrie, KeysWithOneWholeHashStopSplittingAtTheLastLevel) {
  std::vector<std::string> keys;
  // The prefixes run from same0a to same9d, forty different ones. A repeated prefix would forge
  // the same key, and Add would replace it instead of lengthening the chain.
  for (int i = 0; i < 40; ++i) keys.push_back(ForgeKey("same" + std::to_string(i % 10) + char('a' + i / 10), 0xA1B2C3D4u));
  TStringHashTrie t;
  t.SetCaseSensitive(true);
  for (size_t i = 0; i < keys.size(); ++i) t.Add(keys[i], static_cast<uint32_t>(i));

  const TTreeItem* node = t.Root();
  // The hash 0xA1B2C3D4 is used lowest byte first. Three bytes lead down to the last level and the
  // fourth picks the slot there.
  const uint8_t bytes[] = {0xD4, 0xC3, 0xB2, 0xA1};
  for (int level = 0; level < 3; ++level) {
    node = node->ChildAt(bytes[level]);
    ASSERT_NE(node, nullptr) << level;
  }
  EXPECT_EQ(node->Level(), TTreeItem::kLastHashLevel);
  EXPECT_EQ(node->ChildAt(0xA1), nullptr);
  // No hash byte is left to split by, so this chain grows past the usual eight.
  EXPECT_EQ(node->ChainLength(0xA1), 40);
  for (size_t i = 0; i < keys.size(); ++i) {
    uint32_t d = 0;
    EXPECT_TRUE(t.Find(keys[i], d));
    EXPECT_EQ(d, i);
  }
  for (const std::string& k : keys) t.Delete(k);
  EXPECT_EQ(t.Root()->Filled(), 0);
}

TEST(HashTrie, TraversalOrderAndDone) {
  // Two slots: 0x10 holds a (older) and b (newer); 0x20 holds c.
  std::string a = ForgeKey("a", 0x00000110u), b = ForgeKey("b", 0x00000210u), c = ForgeKey("c", 0x00000020u);
  TStringHashTrie t;
  t.SetCaseSensitive(true);
  // c goes in first but is listed last, because slots are visited in ascending order: 0x10 before
  // 0x20.
  t.Add(c, 3);
  t.Add(a, 1);
  t.Add(b, 2);
  auto v = Items(t);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].first, b);  // newest first within a chain
  EXPECT_EQ(v[1].first, a);
  EXPECT_EQ(v[2].first, c);

  // Done at the first item still finishes that chain, then stops.
  std::vector<uint32_t> seen;
  int user = 5;
  bool done = t.Traverse(&user, [&](void* u, const std::string&, uint32_t d, bool& Done) {
    EXPECT_EQ(u, &user);
    seen.push_back(d);
    Done = true;
  });
  // Traverse reports whether the callback asked to stop; the empty trie above gave false.
  EXPECT_TRUE(done);
  EXPECT_EQ(seen, (std::vector<uint32_t>{2, 1}));
}

TEST(HashTrie, AutoFreeObjectsReleasesDataOnDeleteAndClear) {
  // Declared outside the block because the trie's destructor still calls the handler that writes
  // to it.
  std::vector<uint32_t> freed;
  {
    TStringHashTrie t;
    t.OnFreeObject = [&](uint32_t d) { freed.push_back(d); };
    t.Add("kept", 1);
    t.Delete("kept");
    EXPECT_TRUE(freed.empty());  // off by default
    t.SetAutoFreeObjects(true);
    t.Add("x", 10);
    t.Add("y", 20);
    t.Add("z", 30);
    t.Delete("x");
    EXPECT_EQ(freed, (std::vector<uint32_t>{10}));
  }
  // A multiset ignores the order of release but keeps duplicates, so data freed twice would show.
  std::multiset<uint32_t> rest(freed.begin(), freed.end());
  EXPECT_EQ(rest, (std::multiset<uint32_t>{10, 20, 30}));  // destruction freed the others
}
