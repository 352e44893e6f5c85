/*
 * Keeps recent file names in an ini file and mirrors them as a run of items in a parent menu.
 * UpdateList puts a name at the front, stores the keys and calls UpdateParentMenu, which opens the
 * ini file again and rebuilds the run from it. The file thus carries the list from one step to the
 * next, and each operation loads its own TIniFile. The run starts at FPosition and is
 * FNumberOfItems long, dividing lines included. SetParentMenu has to come first, or the rebuild
 * ends in an error message. ItemClick finds the name again through the tag given at insertion.
 */
#include "app/HistoryFiles.h"

#include <algorithm>
#include <cerrno>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"

namespace app {

namespace {

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// Folds ASCII letters only, so names that differ in the case of an accented letter count as
// different.
bool SameText(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Strips control characters such as tabs along with blanks; a string of nothing else becomes
// empty.
std::u16string Trim(const std::u16string& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

// Keeps the final separator, so the result can be compared with LocalPath and joined to a name
// directly.
std::u16string FolderPart(const std::u16string& name) {
  const size_t p = name.find_last_of(u"/\\");
  return p == std::u16string::npos ? std::u16string() : name.substr(0, p + 1);
}

std::u16string NamePart(const std::u16string& name) {
  const size_t p = name.find_last_of(u"/\\");
  return p == std::u16string::npos ? name : name.substr(p + 1);
}

std::u16string Num(int32_t i) { return k41::FromUtf8(std::to_string(i)); }

}  // namespace

TIniFile::TIniFile(std::u16string fileName) : FFileName(std::move(fileName)) {
  std::string bytes;
  if (!k41::ReadWholeFile(k41::NativePath(FFileName), bytes)) return;
  TSection* cur = nullptr;
  for (const std::u16string& raw : k41::SplitLines(k41::DecodeText(bytes).text)) {
    const std::u16string line = Trim(raw);
    if (line.empty() || line[0] == u';') continue;
    if (line.front() == u'[' && line.back() == u']') {
      FSections.push_back({line.substr(1, line.size() - 2), {}});
      // Growing FSections may move its elements, so the pointer is taken afresh after each new
      // section.
      cur = &FSections.back();
      continue;
    }
    // The value is everything after "=": a file name may end in a blank.
    const size_t eq = raw.find(u'=');
    // Entries ahead of the first section and lines without "=" are dropped, as are comments, so
    // UpdateFile does not write them back.
    if (!cur || eq == std::u16string::npos) continue;
    cur->Entries.push_back({Trim(raw.substr(0, eq)), raw.substr(eq + 1)});
  }
}

std::u16string TIniFile::ReadString(const std::u16string& section, const std::u16string& key,
                                    const std::u16string& def) const {
  // The first match wins. When a section name occurs twice, the later section is still searched
  // for a key the earlier one lacks.
  for (const TSection& s : FSections)
    if (SameText(s.Name, section))
      for (const TEntry& e : s.Entries)
        if (SameText(e.Key, key)) return e.Value;
  return def;
}

void TIniFile::WriteString(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
  auto s = std::find_if(FSections.begin(), FSections.end(), [&](const TSection& x) { return SameText(x.Name, section); });
  if (s == FSections.end()) {
    FSections.push_back({section, {}});
    // push_back may have moved the vector's storage, which makes the old iterator unusable.
    s = FSections.end() - 1;
  }
  for (TEntry& e : s->Entries)
    if (SameText(e.Key, key)) {
      e.Value = value;
      return;
    }
  s->Entries.push_back({key, value});
}

void TIniFile::UpdateFile() {
  std::u16string text;
  for (const TSection& s : FSections) {
    text.append(u"[").append(s.Name).append(u"]\r\n");
    for (const TEntry& e : s.Entries) text.append(e.Key).append(u"=").append(e.Value).append(u"\r\n");
    text += u"\r\n";
  }
  if (!k41::WriteFileAtomic(k41::NativePath(FFileName), k41::ToUtf8(text)))
    throw k41::Exception(u"Cannot write the recent-files list " + FFileName + u": " +
                         k41::FromUtf8(k41::FileErrorText(errno)));
}

THistoryFiles::THistoryFiles() = default;

void THistoryFiles::Error(const std::u16string& text) {
  if (OnError) OnError(text);
}

void THistoryFiles::Store(TIniFile& ini) {
  // The list is bookkeeping: a list that cannot be written never stops what
  // entered the name (a save, an open).
  try {
    ini.UpdateFile();
  } catch (const std::exception& e) {
    if (OnWriteError) OnWriteError(k41::FromUtf8(e.what()));
  }
}

void THistoryFiles::SetPosition(int32_t value) {
  // A value equal to Count is allowed and means behind the last item. Without a menu the value is
  // taken as it is, and SetParentMenu later cuts it to the menu's length. A refused value leaves
  // the old position in place.
  if (FParentMenu && value > FParentMenu->Count()) {
    Error(u"Position out of range");
    return;
  }
  FPosition = value;
}

void THistoryFiles::SetParentMenu(THistoryMenu* menu) {
  if (FParentMenu) {
    // The old menu is still called here, so it must live until it has been replaced.
    for (int32_t i = 0; i < FNumberOfItems; ++i) FParentMenu->Remove(FPosition);
    FNumberOfItems = 0;
    FCount = 0;
    FItems.clear();
    FItemTags.clear();
  }
  FParentMenu = menu;
  if (!menu) return;
  FOriginalMainMenuItems = menu->Count();
  if (FPosition > FOriginalMainMenuItems) FPosition = FOriginalMainMenuItems;
}

void THistoryFiles::UpdateList(const std::u16string& thefile) {
  std::u16string name = thefile;
  if (FolderPart(name).empty()) name = LocalPath + name;
  std::vector<std::u16string> list{name};
  TIniFile ini(IniFile);
  for (int32_t i = 1; i <= MaxItems; ++i) {
    const std::u16string s = ini.ReadString(IniKey, Num(i), u"");
    // The new name already stands first, so its older entry is skipped, whatever its ASCII case.
    // With MaxItems 3 and keys A, B, C, opening B gives B, A, C; opening D gives D, A, B and drops
    // C.
    if (SameText(s, name) || Trim(s).empty()) continue;
    if (list.size() < MaxItems) list.push_back(s);
  }
  // Sorting comes before the padding, because empty strings would otherwise sort to the front.
  if (Sorted) std::sort(list.begin(), list.end());
  while (list.size() < MaxItems) list.emplace_back();
  // The padding is written too, so that a key beyond the last name does not keep an old value.
  for (size_t k = 0; k < list.size(); ++k) ini.WriteString(IniKey, Num(int32_t(k + 1)), list[k]);
  // Has to precede the menu update, which reads the names from the file.
  Store(ini);
  UpdateParentMenu();
}

void THistoryFiles::UpdateParentMenu() {
  if (!FParentMenu) {
    Error(u"ParentMenu not assigned");
    return;
  }
  // Each removal moves the next item into FPosition, so the same index is removed again and again.
  // This relies on FPosition being the one the items were inserted at.
  for (int32_t i = 0; i < FNumberOfItems; ++i) FParentMenu->Remove(FPosition);
  FNumberOfItems = 0;
  FCount = 0;
  FItems.clear();
  FItemTags.clear();

  TIniFile ini(IniFile);
  bool iniChanged = false;
  for (int32_t i = 1; i <= MaxItems; ++i) {
    std::u16string s = ini.ReadString(IniKey, Num(i), u"");
    // Names of vanished files move the later ones up; stop when nothing is
    // left that could move.
    for (int32_t guard = i; !s.empty() && FileMustExist && !k41::FileExists(k41::NativePath(s)) && guard <= MaxItems;
         ++guard) {
      // Runs upwards so that each value is read before it is overwritten. With MaxItems 3 and keys
      // X, Y, C, where X and Y have vanished, key 1 becomes Y after one round and C after two, and
      // the loop stops there.
      for (int32_t k = i; k < MaxItems; ++k) ini.WriteString(IniKey, Num(k), ini.ReadString(IniKey, Num(k + 1), u""));
      ini.WriteString(IniKey, Num(MaxItems), u"");
      iniChanged = true;
      s = ini.ReadString(IniKey, Num(i), u"");
    }
    // An empty key yields no item, but later ones keep their key numbers: names at keys 1 and 3
    // appear as 1 and 3.
    if (s.empty()) continue;
    // Waits for the first name, so an empty list gets no dividing line.
    if (FCount == 0 && (Separator == sepTop || Separator == sepBoth)) {
      FParentMenu->Insert(FPosition + FNumberOfItems, u"-", 0, true);
      ++FNumberOfItems;
    }
    // With LocalPath "/w/", the file "/w/a.asm" shows as "a.asm", while "/x/a.asm" keeps its
    // folder.
    const std::u16string text = !ShowFullPath || SameText(FolderPart(s), LocalPath) ? NamePart(s) : s;
    std::u16string caption = text;
    if (ShowNumber) caption = std::u16string(u"&").append(Num(i)).append(u" ").append(text);
    FItems.push_back(s);
    FItemTags.push_back(i);
    FParentMenu->Insert(FPosition + FNumberOfItems, caption, i, false);
    // The handler runs when the item is already in FItems and the menu, but before both counters
    // include it.
    if (OnHistoryCreateItem) OnHistoryCreateItem(i, s);
    ++FNumberOfItems;
    ++FCount;
  }
  if (FCount > 0 && (Separator == sepBottom || Separator == sepBoth)) {
    FParentMenu->Insert(FPosition + FNumberOfItems, u"-", 0, true);
    ++FNumberOfItems;
  }
  // A rebuild that dropped no name leaves the file untouched.
  if (iniChanged) Store(ini);
}

void THistoryFiles::ItemClick(int32_t tag) {
  if (!OnClickHistoryItem) return;
  // By the item's own key: a list with empty keys between names (edited by
  // hand) holds its names in menu order, not at their key numbers.
  const auto it = std::find(FItemTags.begin(), FItemTags.end(), tag);
  if (it == FItemTags.end()) return;
  // A copy, because the handler may call UpdateList, which clears FItems while the name is still
  // in use.
  const std::u16string name = FItems[size_t(it - FItemTags.begin())];
  if (!name.empty()) OnClickHistoryItem(tag, name);
}

}  // namespace app
