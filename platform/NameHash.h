// The name hash shared by the keyword table, the symbol table and the string
// trie: the reflected CRC-32 table step (polynomial 0xEDB88320) over the bytes
// of a name, started at 0xFFFFFFFF minus the name's length, with no final
// inversion. It is not the standard CRC-32 value and must not be "fixed".
#pragma once

#include <cstdint>
#include <string_view>

namespace k41 {

const uint32_t* NameHashTable();  // the 256-entry table
uint32_t NameHash(std::string_view bytes);

}  // namespace k41
