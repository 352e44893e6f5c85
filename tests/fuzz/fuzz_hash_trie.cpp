// The trie against a plain map: any run of adds, deletes and finds, with keys
// short enough to collide in their hash bytes, must agree with it.
#include "assembler/HashTrie.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  asmb::TStringHashTrie trie;
  bool caseSensitive = data[0] & 1;
  trie.SetCaseSensitive(caseSensitive);
  std::map<std::string, uint32_t> model;
  auto norm = [&](const std::string& k) { return caseSensitive ? k : asmb::UpperCaseCodePage(k); };
  size_t i = 1;
  while (i < size) {
    uint8_t op = data[i++];
    size_t len = op >> 5;  // up to 7 bytes
    if (i + len > size) break;
    std::string key(reinterpret_cast<const char*>(data) + i, len);
    i += len;
    uint32_t value = static_cast<uint32_t>(i);
    switch (op & 3) {
      case 0:
      case 1:
        trie.Add(key, value);
        model[norm(key)] = value;
        break;
      case 2:
        trie.Delete(key);
        model.erase(norm(key));
        break;
      default: {
        uint32_t d = 0;
        bool found = trie.Find(key, d);
        auto it = model.find(norm(key));
        if (found != (it != model.end())) __builtin_trap();
        if (found && d != it->second) __builtin_trap();
      }
    }
  }
  size_t n = 0;
  trie.Traverse(nullptr, [&](void*, const std::string& k, uint32_t d, bool&) {
    auto it = model.find(norm(k));
    if (it == model.end() || it->second != d) __builtin_trap();
    ++n;
  });
  if (n != model.size()) __builtin_trap();
  return 0;
}
