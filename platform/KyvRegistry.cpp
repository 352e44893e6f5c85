/*
 * Turns base, version and user into key paths and moves typed values through them as text.
 * Booleans pass through the integer functions, and integers through the string functions, so
 * RegReadString and RegWriteString are where the store is reached for values. No state is kept
 * here: a write stays pending in the store until RegFlush or the store's own flush.
 */
#include "platform/KyvRegistry.h"

#include "platform/KyvRegistryStore.h"

namespace k41 {

std::u16string RegKeyPath(TRegPathKind kind, std::u16string_view base, std::u16string_view version,
                          std::u16string_view user) {
  std::u16string path(base);
  if (kind == TRegPathKind::Plain) return path;
  if (path.empty()) path = u"software\\dummy\\dummy";
  if (!version.empty() && (kind == TRegPathKind::Full || kind == TRegPathKind::Version))
    path += u"\\_" + std::u16string(version);
  if (!user.empty() && (kind == TRegPathKind::Full || kind == TRegPathKind::User))
    path += u"\\_users\\" + std::u16string(user);
  return path;
}

std::u16string RegReadString(std::u16string_view base, std::u16string_view version, std::u16string_view name,
                             std::u16string_view def, std::u16string_view user) {
  TRegistryStore& store = RegistryStore();
  std::u16string value;
  // The first layer that holds the name wins, even when its text is empty.
  for (TRegPathKind kind : {TRegPathKind::Full, TRegPathKind::User, TRegPathKind::Version, TRegPathKind::Plain})
    if (store.ReadValue(RegKeyPath(kind, base, version, user), name, value)) return value;
  return std::u16string(def);
}

// Text that does not parse gives def at once; the search does not go on to a broader layer. The
// value is used only after a successful parse, since a failed one leaves it unset.
int64_t RegReadInt64(std::u16string_view base, std::u16string_view version, std::u16string_view name,
                     int64_t def, std::u16string_view user) {
  std::u16string text = RegReadString(base, version, name, u"", user);
  int64_t value;
  return !text.empty() && RegTextToInt64(text, value) ? value : def;
}

// Any non-zero integer reads as true, not just -1.
bool RegReadBool(std::u16string_view base, std::u16string_view version, std::u16string_view name, bool def,
                 std::u16string_view user) {
  return RegReadInt64(base, version, name, def ? -1 : 0, user) != 0;
}

void RegWriteString(std::u16string_view base, std::u16string_view version, std::u16string_view name,
                    std::u16string_view value, std::u16string_view user) {
  RegistryStore().WriteValue(RegKeyPath(TRegPathKind::Full, base, version, user), name, value);
}

void RegWriteInt64(std::u16string_view base, std::u16string_view version, std::u16string_view name,
                   int64_t value, std::u16string_view user) {
  RegWriteString(base, version, name, RegInt64ToText(value), user);
}

void RegWriteBool(std::u16string_view base, std::u16string_view version, std::u16string_view name, bool value,
                  std::u16string_view user) {
  RegWriteInt64(base, version, name, value ? -1 : 0, user);
}

bool RegFlush() { return RegistryStore().Flush(); }

// On failure the output is left untouched. The "$" form takes no sign; a negative number is
// written there as its bit pattern, so sixteen F digits give -1.
bool RegTextToInt64(std::u16string_view text, int64_t& value) {
  if (text.empty()) return false;
  uint64_t v = 0;
  if (text[0] == u'$') {
    text.remove_prefix(1);
    // Sixteen digits fill 64 bits exactly, so the shift below never loses a digit.
    if (text.empty() || text.size() > 16) return false;
    for (char16_t c : text) {
      int d = (c >= u'0' && c <= u'9')   ? c - u'0'
              : (c >= u'A' && c <= u'F') ? c - u'A' + 10
              : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                                         : -1;
      if (d < 0) return false;
      v = (v << 4) | static_cast<uint64_t>(d);
    }
    value = static_cast<int64_t>(v);
    return true;
  }
  bool negative = text[0] == u'-';
  if (negative || text[0] == u'+') text.remove_prefix(1);
  if (text.empty()) return false;
  // The negative range reaches one further than the positive, so "-9223372036854775808" is
  // accepted and the same digits without the sign are refused.
  const uint64_t limit = negative ? (uint64_t{1} << 63) : (uint64_t{1} << 63) - 1;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    uint64_t d = static_cast<uint64_t>(c - u'0');
    // Tests before multiplying, so v cannot wrap. At v = 922337203685477580 and the positive
    // limit, a next digit 7 passes, while 8 lowers the quotient to ...579 and is refused.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  // Negates while unsigned, because 2^63 has no positive int64_t form to negate.
  value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

// Fills from the last digit back, four bits at a time; the preset zeros give the fixed width, so
// 255 becomes "$00000000000000FF".
std::u16string RegInt64ToText(int64_t value) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string text(17, u'0');
  text[0] = u'$';
  uint64_t v = static_cast<uint64_t>(value);
  for (int i = 16; i >= 1; --i, v >>= 4) text[static_cast<size_t>(i)] = kHex[v & 15u];
  return text;
}

}  // namespace k41
