/*
 * Holds the named values in memory, backed by a sectioned text file, and merges unsaved writes
 * into it. Refresh parses the file when its stamp has changed and lays FPending over the result,
 * so reads see writes that are not yet saved. WriteValue touches memory alone; Flush rereads the
 * file, applies FPending and writes what Format makes of it. Escape and Unescape must stay
 * inverse, or values change on a round trip. RegistryStore creates the shared store on first use.
 */
#include "platform/KyvRegistryStore.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/CodePage.h"
#include "platform/Files.h"

namespace k41 {

namespace {

// Folds a to z only, so names that differ in the case of other letters, such as accented ones,
// stay distinct.
char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c < 0xE000; }
bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

void AppendHex(std::u16string& out, unsigned v, int digits) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  for (int d = digits - 1; d >= 0; --d) out += kHex[(v >> (4 * d)) & 15u];
}

// reserved: the characters that would be read as layout in a name or a path.
std::u16string Escape(std::u16string_view s, bool reserved) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (IsSurrogate(c)) {
      if (IsHigh(c) && i + 1 < s.size() && IsLow(s[i + 1])) {
        out += c;
        out += s[++i];
      } else {
        out += u"\\u";
        AppendHex(out, c, 4);
      }
      continue;
    }
    switch (c) {
      case u'\\': out += u"\\\\"; continue;
      case u'\n': out += u"\\n"; continue;
      case u'\r': out += u"\\r"; continue;
      case u'\t': out += u"\\t"; continue;
      default: break;
    }
    bool layout = reserved && std::u16string_view(u"=[];#").find(c) != std::u16string_view::npos;
    // Parse trims names, paths and values, so a space at either end must be escaped to come back:
    // " a" is written as "\x20a". Inner spaces stay as they are.
    bool edgeSpace = c == u' ' && (i == 0 || i + 1 == s.size());
    if (c < 0x20 || c == 0x7F || layout || edgeSpace) {
      out += u"\\x";
      AppendHex(out, c, 2);
    } else {
      out += c;
    }
  }
  return out;
}

// Gives 0 to 15, or -1 for a character that is not a hexadecimal digit.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  c = FoldAscii(c);
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads digits hex digits at s[i]; -1 when they are not all there.
long HexAt(std::u16string_view s, size_t i, int digits) {
  // Checks the length first, so an escape cut off by the end of the text is refused rather than
  // read past it.
  if (i + digits > s.size()) return -1;
  long v = 0;
  for (int d = 0; d < digits; ++d) {
    int h = HexDigit(s[i + d]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// An escape that does not read is kept as written.
std::u16string Unescape(std::u16string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (s[i] != u'\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char16_t e = s[i + 1];
    long v;
    if (e == u'\\') out += u'\\';
    else if (e == u'n') out += u'\n';
    else if (e == u'r') out += u'\r';
    else if (e == u't') out += u'\t';
    else if (e == u'x' && (v = HexAt(s, i + 2, 2)) >= 0) { out += static_cast<char16_t>(v); i += 2; }
    else if (e == u'u' && (v = HexAt(s, i + 2, 4)) >= 0) { out += static_cast<char16_t>(v); i += 4; }
    else { out += s[i]; continue; }
    // Skips the letter after the backslash; the loop's own step skips one more. For "\x41", 2 here
    // for the digits, 1 and 1 make the four characters consumed. An unreadable escape bypasses
    // this, so its letter is then copied as ordinary text.
    ++i;
  }
  return out;
}

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

using TKey = TRegistryStore::TKey;

// The pointer goes into the vector and is invalid once a key is added that makes it grow.
TKey* FindKey(std::vector<TKey>& keys, std::u16string_view path) {
  for (TKey& k : keys)
    if (SameName(k.path, path)) return &k;
  return nullptr;
}

// Adds or replaces. Names match without regard to ASCII case, and the spelling first stored is
// kept while the value changes. In Parse this makes the last of several equal names win, and
// merges repeated sections.
void Put(std::vector<TKey>& keys, std::u16string_view path, std::u16string_view name,
         std::u16string_view value) {
  TKey* key = FindKey(keys, path);
  if (!key) key = &keys.emplace_back(TKey{std::u16string(path), {}});
  for (auto& v : key->values)
    if (SameName(v.name, name)) {
      v.value = value;
      return;
    }
  key->values.push_back({std::u16string(name), std::u16string(value)});
}

}  // namespace

// Tries the override variable, then an absolute XDG_CONFIG_HOME, then HOME, then the user's entry
// in the password database. The result is empty when none gives a folder; the store then works in
// memory and Flush fails while writes are pending.
std::string RegistryFileName() {
  const char* over = std::getenv("K41_SETTINGS_FILE");
  if (over && *over) return over;
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {  // a relative setting is to be ignored
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !*home) return {};
    base = std::string(home) + "/.config";
  }
  return base + "/orvo-k4180/registry.ini";
}

std::string SettingsFolder() {
  const std::string file = RegistryFileName();
  if (file.empty()) return {};
  const std::string_view folder = FolderOf(file);
  // An override without "/", such as "a.ini", lies in the current folder, so "./" is returned to
  // keep it apart from the empty result that means no file.
  return folder.empty() ? std::string("./") : std::string(folder);
}

TRegistryStore::TRegistryStore(std::string fileName) : FFileName(std::move(fileName)) {}

// Names and paths are escaped with the layout characters and values without them, because Parse
// splits at the first "=" and leaves the rest alone. A value "a=b" therefore stays readable, while
// a name "a=b" becomes "a\x3Db".
std::string TRegistryStore::Format(const std::vector<TKey>& keys) {
  std::u16string text = u"; Orvo K4180 settings: one section per key path\r\n";
  for (const TKey& k : keys) {
    if (k.values.empty()) continue;
    text += u"\r\n[" + Escape(k.path, true) + u"]\r\n";
    for (const auto& v : k.values) text += Escape(v.name, true) + u"=" + Escape(v.value, false) + u"\r\n";
  }
  return ToUtf8(text);
}

// Comments and lines that do not read are not kept in the result, so they are gone after the next
// Flush that writes.
std::vector<TKey> TRegistryStore::Parse(std::string_view bytes) {
  std::vector<TKey> keys;
  std::u16string path;
  bool inKey = false;
  for (const std::u16string& raw : SplitLines(DecodeText(bytes).text)) {
    std::u16string_view line = Trim(raw);
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    if (line[0] == u'[') {
      size_t close = line.rfind(u']');
      // A header without "]" closes the current section too; otherwise the lines below it would
      // land in the key before.
      inKey = close != std::u16string_view::npos;
      // Splitting comes before Unescape, so an escaped "]" or "=" cannot be mistaken for layout.
      // For "[abc]", close is 4 and the path is the 3 characters from 1.
      if (inKey) path = Unescape(Trim(line.substr(1, close - 1)));
      continue;
    }
    size_t eq = line.find(u'=');
    if (!inKey || eq == std::u16string_view::npos) continue;
    Put(keys, path, Unescape(Trim(line.substr(0, eq))), Unescape(Trim(line.substr(eq + 1))));
  }
  return keys;
}

TRegistryStore::TStamp TRegistryStore::Stamp() const {
  TStamp s;
  struct stat st;
  if (!FFileName.empty() && stat(FFileName.c_str(), &st) == 0) {
    s.exists = true;
    s.size = st.st_size;
    // Seconds and nanoseconds are joined into one number: 5 s and 7 ns give 5000000007.
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // A file replaced by a rename normally has another inode, so the change shows even if size and
    // time agree.
    s.inode = static_cast<int64_t>(st.st_ino);
  }
  return s;
}

bool TRegistryStore::Refresh() {
  // Taken before the read: if the file changes meanwhile, the stored stamp is the older one and
  // the next call reads again.
  TStamp stamp = Stamp();
  if (FLoaded && stamp == FStamp) return true;
  std::string bytes;
  bool ok = !stamp.exists || ReadWholeFile(FFileName, bytes);
  FKeys = ok ? Parse(bytes) : std::vector<TKey>();
  // Must follow Parse, which builds the keys anew and knows nothing of unsaved writes.
  for (const TPending& p : FPending) Put(FKeys, p.path, p.name, p.value);
  FStamp = stamp;
  // A failed read leaves this false, so the next call tries again even with the same stamp; until
  // then the pending writes are what can be read.
  FLoaded = ok;
  return ok;
}

// Leaves value untouched when nothing is found. Refresh's result is not passed on, so an
// unreadable file looks like missing values.
bool TRegistryStore::ReadValue(std::u16string_view path, std::u16string_view name, std::u16string& value) {
  Refresh();
  if (TKey* key = FindKey(FKeys, path))
    for (const auto& v : key->values)
      if (SameName(v.name, name)) {
        value = v.value;
        return true;
      }
  return false;
}

bool TRegistryStore::KeyExists(std::u16string_view path) {
  Refresh();
  TKey* key = FindKey(FKeys, path);
  return key && !key->values.empty();
}

// Keeps one pending entry per path and name, the latest value winning. FKeys is updated as well,
// because Refresh returns early while the stamp is unchanged and would not apply the new entry.
void TRegistryStore::WriteValue(std::u16string_view path, std::u16string_view name, std::u16string_view value) {
  bool replaced = false;
  for (TPending& p : FPending)
    if (SameName(p.path, path) && SameName(p.name, name)) {
      p.value = value;
      replaced = true;
    }
  if (!replaced) FPending.push_back({std::u16string(path), std::u16string(name), std::u16string(value)});
  Put(FKeys, path, name, value);
}

// Merges into the file as it is now rather than into FKeys, so values another process saved since
// the last load are kept unless a pending write names them. On failure FPending stays, and a later
// call can try again.
bool TRegistryStore::Flush() {
  if (FPending.empty()) return true;
  if (FFileName.empty()) return false;
  TStamp stamp = Stamp();
  std::string bytes;
  // An existing file that cannot be read stops the flush; going on would replace its content with
  // the pending writes alone.
  if (stamp.exists && !ReadWholeFile(FFileName, bytes)) return false;
  std::vector<TKey> keys = Parse(bytes);
  for (const TPending& p : FPending) Put(keys, p.path, p.name, p.value);
  std::string_view folder = FolderOf(FFileName);
  if (!folder.empty()) ForceDirectories(std::string(folder));
  if (!WriteFileAtomic(FFileName, Format(keys))) return false;
  FPending.clear();
  FKeys = std::move(keys);
  // Takes the stamp of the file just written, so the next Refresh need not parse it again.
  FStamp = Stamp();
  FLoaded = true;
  return true;
}

namespace {

// Writes that the program made but did not flush still reach the file when
// the process ends normally.
struct StoreHolder {
  std::unique_ptr<TRegistryStore> store;
  ~StoreHolder() {
    if (store) store->Flush();
  }
};

// A local static is built on first use and destroyed at normal exit, which is when the last flush
// runs.
StoreHolder& Holder() {
  static StoreHolder holder;
  return holder;
}

}  // namespace

TRegistryStore& RegistryStore() {
  auto& h = Holder();
  if (!h.store) h.store = std::make_unique<TRegistryStore>(RegistryFileName());
  return *h.store;
}

// Drops the store without a flush, so pending writes must be flushed first to be kept. References
// from RegistryStore become invalid; its next call builds a new store and works out the file name
// afresh.
void InitRegistryStore() { Holder().store.reset(); }

}  // namespace k41
