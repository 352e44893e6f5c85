// The settings store that stands in for the registry: one text file with a
// section per key path and the values of that key as the exact strings the
// program wrote.
//
//   [software\\Torvane Technology\\Orvo K4180 (200906)\\_v1.00]
//   FormLeft=$0000000000000064
//
// Key paths, names and values are escaped alike: "\\" for a backslash, \n \r
// \t, \xHH for other control characters and for characters the layout
// reserves ("=", "[", "]", ";", "#" in names and paths, a space at either end),
// \uHHHH for a lone surrogate. Key paths and names match without regard to
// ASCII case, as registry names do. The file is UTF-8 with CR LF.
//
// Writes are kept until Flush, which merges them into the file as it then is
// (so values that another instance wrote meanwhile survive) and replaces the
// file atomically. Reads see the file as it is now plus the writes not yet
// flushed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace k41 {

// $K41_SETTINGS_FILE when set and not empty; otherwise
// "orvo-k4180/registry.ini" under $XDG_CONFIG_HOME (default ~/.config).
// Empty when no home folder can be found.
std::string RegistryFileName();
// The folder of RegistryFileName() with its final "/": the per-user folder
// where the program keeps the files it writes for itself. Empty when there
// is no settings file name.
std::string SettingsFolder();

class TRegistryStore {
 public:
  explicit TRegistryStore(std::string fileName);

  const std::string& FileName() const { return FFileName; }

  // True when the key holds the value; value receives it.
  bool ReadValue(std::u16string_view path, std::u16string_view name, std::u16string& value);
  // True when the key exists (it holds at least one value).
  bool KeyExists(std::u16string_view path);
  void WriteValue(std::u16string_view path, std::u16string_view name, std::u16string_view value);

  // Writes not yet in the file.
  bool Modified() const { return !FPending.empty(); }
  // Stores the pending writes. False when the file could not be written (or
  // an existing file could not be read): the file stays as it was and the
  // writes stay pending.
  bool Flush();

  // The file's text for the given sections, and its reading; exposed for the
  // tests of the layout.
  struct TValue {
    std::u16string name, value;
  };
  struct TKey {
    std::u16string path;
    std::vector<TValue> values;
  };
  static std::string Format(const std::vector<TKey>& keys);
  static std::vector<TKey> Parse(std::string_view bytes);

 private:
  struct TPending {
    std::u16string path, name, value;
  };
  struct TStamp {
    bool exists = false;
    int64_t size = 0, mtimeNs = 0, inode = 0;
    bool operator==(const TStamp&) const = default;
  };

  bool Refresh();  // re-reads the file when it changed; false when unreadable
  TStamp Stamp() const;

  std::string FFileName;
  std::vector<TKey> FKeys;  // the file as last read, with FPending applied
  std::vector<TPending> FPending;
  TStamp FStamp;
  bool FLoaded = false;
};

// The program's one store, at RegistryFileName().
TRegistryStore& RegistryStore();
// Drops the store (and any unflushed writes) so that the next use opens the
// file that RegistryFileName() names then; for tests.
void InitRegistryStore();

}  // namespace k41
