// The recent-files list: up to MaxItems file names in a section of an ini
// file (keys "1" upwards, "1" the most recent), shown as numbered items under
// a parent menu item. The menu itself is the window's: it is reached through
// THistoryMenu.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace app {

// The parent menu item's list of sub-items.
class THistoryMenu {
 public:
  virtual ~THistoryMenu() = default;
  virtual int32_t Count() = 0;
  // A dividing line when separator is set (caption "-").
  virtual void Insert(int32_t index, const std::u16string& caption, int32_t tag, bool separator) = 0;
  virtual void Remove(int32_t index) = 0;
};

enum TSeparatorStyle { sepNone, sepTop, sepBottom, sepBoth };

// A small ini file: sections of key=value lines, names matched without regard
// to case. A missing file reads as empty.
class TIniFile {
 public:
  explicit TIniFile(std::u16string fileName);
  std::u16string ReadString(const std::u16string& section, const std::u16string& key,
                            const std::u16string& def) const;
  void WriteString(const std::u16string& section, const std::u16string& key, const std::u16string& value);
  // Writes the file atomically (CR LF); raises k41::Exception on failure.
  void UpdateFile();

 private:
  struct TEntry {
    std::u16string Key, Value;
  };
  struct TSection {
    std::u16string Name;
    std::vector<TEntry> Entries;
  };
  std::u16string FFileName;
  std::vector<TSection> FSections;
};

class THistoryFiles {
 public:
  using TItemEvent = std::function<void(int32_t tag, const std::u16string& fileName)>;

  THistoryFiles();

  void UpdateList(const std::u16string& thefile);
  void UpdateParentMenu();
  // A click on the item with this tag.
  void ItemClick(int32_t tag);

  void SetPosition(int32_t value);
  int32_t Position() const { return FPosition; }
  void SetParentMenu(THistoryMenu* menu);
  THistoryMenu* ParentMenu() const { return FParentMenu; }

  const std::vector<std::u16string>& Items() const { return FItems; }
  int32_t Count() const { return FCount; }
  int32_t NumberOfItems() const { return FNumberOfItems; }

  TItemEvent OnClickHistoryItem;
  TItemEvent OnHistoryCreateItem;
  // The component's error boxes ("ParentMenu not assigned", ...).
  std::function<void(const std::u16string&)> OnError;
  // The ini file could not be written (the text names it and the reason);
  // the list goes on as if it had been.
  std::function<void(const std::u16string&)> OnWriteError;

  uint8_t MaxItems = 5;
  std::u16string IniKey = u"History Files";
  std::u16string LocalPath;  // with its final separator
  std::u16string IniFile = u"History.ini";
  TSeparatorStyle Separator = sepNone;
  bool ShowFullPath = true;
  bool FileMustExist = false;
  bool Sorted = false;
  bool ShowNumber = true;

 private:
  void Error(const std::u16string& text);
  void Store(TIniFile& ini);

  std::vector<std::u16string> FItems;
  std::vector<int32_t> FItemTags;  // each item's key number, its menu item's tag
  THistoryMenu* FParentMenu = nullptr;
  int32_t FPosition = 0;
  int32_t FNumberOfItems = 0;
  int32_t FCount = 0;
  int32_t FOriginalMainMenuItems = 0;
};

}  // namespace app
