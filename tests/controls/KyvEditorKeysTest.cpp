/*
 * Tests the route from a text line to a key binding. A symbol table resolves key and action names,
 * AddMapLine turns a line into entries of a table indexed by shift state and key code, and Lookup
 * reads them back. Two tables are involved: the default one, filled from built-in lines or a file,
 * and an optional user one that starts as a copy and takes precedence until ClearKeys. The tests
 * therefore check which table a call changes as well as what it binds.
 */
#include "controls/KyvEditorKeys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/Exception.h"

namespace ctl {
namespace {

// Returns -2 for an unknown name, so a misspelt expectation cannot pass as the -1 that marks a
// binding without an action. The comparison is case-sensitive, unlike the lookup in the key maps.
int ActionOf(const char* name) {
  for (int i = 0; i < kActionCount; ++i)
    if (std::string(ActionName(i)) == name) return i;
  return -2;
}

// Shift indexes (bit 0 Shift, 1 Alt, 2 Ctrl) under which Key is bound.
std::vector<int> BoundUnder(const TKeyMapTable& m, uint16_t key) {
  std::vector<int> r;
  for (int i = 0; i < 8; ++i)
    if (m[i][key].Valid) r.push_back(i);
  return r;
}

TEST(SymTab, HashChainsAndFlags) {
  SymTab<int> t(4, 3, SymTabFlags::NoCase);
  t.Add("abc")->User = 1;
  t.Add("ABC")->User = 2;  // head of the chain: found first
  EXPECT_EQ(t.Find("aBc")->User, 2);
  EXPECT_EQ(t.Add("abcde"), nullptr);  // longer than NameSize, refused
  EXPECT_EQ(t.Find("abcde"), nullptr);
  EXPECT_FALSE(t.Kill("abc"));
  EXPECT_NE(t.Find("abc"), nullptr);

  // Names are compared by their first three characters, so "abcd" and "abcx" are both "abc" to the
  // table.
  SymTab<int> cut(3, 1, SymTabFlags::Truncate | SymTabFlags::ReturnOld);
  auto* a = cut.Add("abcd");
  EXPECT_EQ(a->Name, "abcd");  // keeps the full name
  EXPECT_EQ(cut.Add("abcx"), a);  // same name after the cut: the old entry
  EXPECT_EQ(cut.Find("abc"), a);
  EXPECT_EQ(cut.Find("ABC"), nullptr);  // case matters without bit 0

  SymTab<int> dup(8, 1, SymTabFlags::RefuseDup);
  EXPECT_NE(dup.Add("x"), nullptr);
  EXPECT_EQ(dup.Add("x"), nullptr);

  // The sorted order becomes a, b (1), b (3), and Find stops at the first b.
  SymTab<int> sorted(8, 1, SymTabFlags::Sorted | SymTabFlags::AppendEnd);
  sorted.Add("b")->User = 1;
  sorted.Add("a")->User = 2;
  sorted.Add("b")->User = 3;  // equal counts as smaller: after the first b
  EXPECT_EQ(sorted.Find("b")->User, 1);
}

TEST(KeyMaps, NamesOfKeysAndActions) {
  TKeyMaps k;
  EXPECT_EQ(kActionCount, 155);
  EXPECT_STREQ(ActionName(0), "CurUp");
  EXPECT_STREQ(ActionName(154), "ZoomFlip");
  // Names match without regard to case, and 0 stands for "no such key".
  const std::pair<const char*, uint16_t> keys[] = {
      {"0", 48}, {"Z", 90}, {"pad9", 105}, {"F24", 135}, {"LBUTTON", 1}, {"ret", 13}, {"PAD/", 111},
      {"OEM_CLEAR", 254}, {"PA1", 253}, {"PERIOD", 190}, {"NoSuchKey", 0},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", 0}};  // 33 characters: past the table's limit
  for (const auto& [name, code] : keys) EXPECT_EQ(k.LookUpKey(name), code) << name;
  Event e;
  k.LoadMethod(k.Fnccodes.Find("zoomflip"), e);
  EXPECT_EQ(e.Action, 154);
  k.LoadMethod(nullptr, e);
  EXPECT_EQ(e.Action, static_cast<int16_t>(TEditAction::DoNothing));
}

TEST(KeyMaps, LineBindsEveryMatchingShiftIndex) {
  struct Case {
    const char* line;
    uint16_t key;
    std::vector<int> under;
    int action;
  };
  // The first three fields are Shift, Alt and Ctrl, where x matches both states. "0 x 1" needs
  // Ctrl (4) with Alt free (2), hence indexes 4 and 6. Names are tried before numbers, so "1" is
  // key 49 while "112" is code 112. In the last case 65601 - 65536 = 65.
  const Case cases[] = {
      {"x 0 0 left curleft", 37, {0, 1}, ActionOf("CurLeft")},
      {"0 x 1 F1 ToolEvent13", 112, {4, 6}, ActionOf("ToolEvent13")},
      {"0\t0  0 112 ZoomOn trailing words", 112, {0}, ActionOf("ZoomOn")},
      {"0 0 0 1 ZoomOn", 49, {0}, ActionOf("ZoomOn")},  // "1" is a key name
      {"X X X 254 Undo", 254, {0, 1, 2, 3, 4, 5, 6, 7}, ActionOf("Undo")},
      {"1 1 1 A NoSuchAction", 65, {7}, -1},  // taken, does nothing
      {"x 0 1 pageup findnextup", 33, {4, 5}, ActionOf("FindNextUp")},
      {"0 0 0 65601 Undo", 65, {0}, ActionOf("Undo")},  // a number taken as 16 bits
  };
  for (const Case& c : cases) {
    TKeyMaps k;
    EXPECT_TRUE(k.AddMapLine(k.DefKeyMap, c.line)) << c.line;
    EXPECT_EQ(BoundUnder(k.DefKeyMap, c.key), c.under) << c.line;
    EXPECT_EQ(k.DefKeyMap[c.under[0]][c.key].Action, c.action) << c.line;
  }
  // These are refused for, among other things, a shift field other than 0, 1 or x, a missing
  // field, an unknown key name, code 0, code 255 and a number too big for 32 bits.
  for (const char* line : {"", "; 0 0 0 A Undo", "2 0 0 A Undo", "0 0 A Undo", "0 0 0 +0 Undo", "0 0 0 255 Undo",
                           "0 0 0 nokey Undo", "y 0 0 A Undo", "0 0 0 99999999999 Undo"}) {
    // A new object for each line means a binding left by one refused line cannot be blamed on
    // another.
    TKeyMaps k;
    EXPECT_FALSE(k.AddMapLine(k.DefKeyMap, line)) << line;
    for (int i = 0; i < 8; ++i)
      for (int key = 0; key < 256; ++key) ASSERT_FALSE(k.DefKeyMap[i][key].Valid) << line;
  }
}

TEST(KeyMaps, BuiltInMap) {
  const auto& lines = BuiltInKeyMapping();
  ASSERT_EQ(lines.size(), 129u);
  // Marker lines run from 5 to 19, one per marker 0 to 14, with the key counting on in hexadecimal
  // to E.
  EXPECT_EQ(lines[5], "1 0 1 0 SetMarker0");
  EXPECT_EQ(lines[19], "1 0 1 E SetMarker14");
  EXPECT_EQ(lines[20], "0 0 1 0 GotoMarker0");
  EXPECT_EQ(lines[94], "0 x 0 F4 ToolEvent4");
  EXPECT_EQ(lines[103], "0 x 1 F1 ToolEvent13");
  EXPECT_EQ(lines[115], "1 x 0 F1 ToolEvent25");
  EXPECT_EQ(lines[128], "1 0 1 TAB ToolEvent49");

  TKeyMaps k;
  // Lines are applied in order and a later one overwrites an earlier one for the same slot, so
  // their order in the list is part of the behaviour.
  k.SetDefKeysFrom(lines);
  struct Case {
    k41::TShiftState shift;
    uint16_t key;
    const char* action;  // nullptr: taken, does nothing
  };
  const Case cases[] = {
      {k41::ssCtrl, 37, "ToolEvent48"},  // a later line overrides "wordleft"
      {k41::ssCtrl | k41::ssShift, 39, "ToolEvent49"},
      {0, 122, "ToolEvent11"},  // F11: the tool line overrides Debug1
      {k41::ssShift, 122, "ToolEvent35"},  // and Shift+F11 overrides Debug2
      {k41::ssShift | k41::ssCtrl, 69, "SetMarker14"},
      {k41::ssCtrl, 76, nullptr},  // "FindNext" names no action
      {k41::ssAlt | k41::ssCtrl, 112, "ToolEvent13"},
      {k41::ssShift, 37, "CurLeft"},
      {k41::ssCtrl, 8, "Undo"},
      {0, 9, "Tab"},
  };
  for (const Case& c : cases) {
    const Event& e = k.Lookup(c.shift, c.key);
    EXPECT_TRUE(e.Valid) << c.key;
    // An unknown action name leaves a Valid entry with action -1: the key counts as bound although
    // nothing runs.
    EXPECT_EQ(e.Action, c.action ? ActionOf(c.action) : -1) << c.key;
  }
  EXPECT_FALSE(k.Lookup(k41::ssAlt, 37).Valid);
}

TEST(KeyMaps, UserMapIsACopyOverTheDefault) {
  TKeyMaps k;
  k.SetDefKeysFrom({"0 0 0 A Undo"});
  int calls = 0;
  // The first user key creates KeyMap from the default table and is written there alone, at index
  // 4 for Ctrl.
  k.AddKey("0", "0", "1", 66, [&](TKyvEditor*) { ++calls; });
  ASSERT_TRUE(k.KeyMap);
  EXPECT_EQ(k.Lookup(0, 65).Action, ActionOf("Undo"));  // copied from the default map
  // Asserted before the call, because invoking an empty std::function would throw.
  ASSERT_TRUE(k.Lookup(k41::ssCtrl, 66).Other);
  k.Lookup(k41::ssCtrl, 66).Other(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(k.DefKeyMap[4][66].Valid);
  k.ClearKeys();
  EXPECT_FALSE(k.Lookup(k41::ssCtrl, 66).Valid);
}

TEST(KeyMaps, KeyMapFiles) {
  const auto dir = std::filesystem::path(testing::TempDir()) / "keymapfiles";
  std::filesystem::create_directories(dir);
  const auto file = dir / "keymap.dat";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded. Binary mode keeps the mix of CRLF and LF as written.
  std::ofstream(file, std::ios::binary) << "; my keys\r\nx 0 1 pageup findnextup\r\n0 0 0 F5 Redo\n";
  const std::u16string name = file.u16string(), missing = (dir / "none.dat").u16string();

  TKeyMaps k;
  k.SetDefKeysFrom(BuiltInKeyMapping());
  k.LoadDefKeys(name);  // replaces the built-in bindings
  EXPECT_EQ(k.Lookup(k41::ssCtrl | k41::ssShift, 33).Action, ActionOf("FindNextUp"));
  EXPECT_EQ(k.Lookup(0, 116).Action, ActionOf("Redo"));
  EXPECT_FALSE(k.Lookup(0, 8).Valid);

  // A missing default file empties the default map quietly, whereas LoadKeys throws for the same
  // name.
  k.LoadDefKeys(missing);
  EXPECT_FALSE(k.Lookup(0, 116).Valid);

  EXPECT_THROW(k.LoadKeys(missing), k41::Exception);
  // LoadKeys fills the user map, so the default map stays without F5.
  k.LoadKeys(name);
  EXPECT_EQ(k.Lookup(0, 116).Action, ActionOf("Redo"));
  EXPECT_FALSE(k.DefKeyMap[0][116].Valid);
}

}  // namespace
}  // namespace ctl
