// Settings as named strings under a layered key path: a base key, a version
// part and a user part. Reads try the full path (base, version and user),
// then base and user, then base and version, then the base alone; writes go
// to the full path. Integers are kept as "$" and 16 upper-case hexadecimal
// digits of the 64-bit value, Booleans as the integers -1 and 0. A value that
// is missing or does not read gives the default.
//
// The values live in RegistryStore(); RegFlush puts the writes into the
// settings file (the shell calls it after writing its settings).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace k41 {

enum class TRegPathKind { Full, User, Version, Plain };

// The key path of one of the four layers.
std::u16string RegKeyPath(TRegPathKind kind, std::u16string_view base, std::u16string_view version,
                          std::u16string_view user);

std::u16string RegReadString(std::u16string_view base, std::u16string_view version, std::u16string_view name,
                             std::u16string_view def, std::u16string_view user);
int64_t RegReadInt64(std::u16string_view base, std::u16string_view version, std::u16string_view name,
                     int64_t def, std::u16string_view user);
bool RegReadBool(std::u16string_view base, std::u16string_view version, std::u16string_view name, bool def,
                 std::u16string_view user);

void RegWriteString(std::u16string_view base, std::u16string_view version, std::u16string_view name,
                    std::u16string_view value, std::u16string_view user);
void RegWriteInt64(std::u16string_view base, std::u16string_view version, std::u16string_view name,
                   int64_t value, std::u16string_view user);
void RegWriteBool(std::u16string_view base, std::u16string_view version, std::u16string_view name, bool value,
                  std::u16string_view user);

// Saves the writes made so far; false (and the file unchanged) on failure.
bool RegFlush();

// The integer forms: "$" and 1 to 16 hexadecimal digits (two's complement),
// or decimal text with an optional sign. False for anything else.
bool RegTextToInt64(std::u16string_view text, int64_t& value);
std::u16string RegInt64ToText(int64_t value);

}  // namespace k41
