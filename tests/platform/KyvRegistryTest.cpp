/*
 * A settings store with registry-like keys, kept in one text file, is tested from choosing the
 * file's location to merging with another writer. The fixture points an environment variable at a
 * temporary file and resets the global store, so the user's own settings stay out of the tests.
 * Most round trips write through the Reg functions, flush, reset the store and read again, which
 * makes the values come from the disk and not from memory. A second store object on the same path
 * plays the part of another running instance.
 */
#include "platform/KyvRegistry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "tests/support/TempDir.h"
#include "platform/CodePage.h"
#include "platform/KyvRegistryStore.h"

namespace {

using namespace k41;
using k41test::TempDir;

const std::u16string kBase = u"software\\Torvane Technology\\Orvo K4180 (200906)";
const std::u16string kVersion = u"v1.00", kUser = u"VedErivuraZiz";
// Writes go to this most specific key. Reads start here and fall back to keys that lack the user,
// the version or both.
const std::u16string kFull = kBase + u"\\_v1.00\\_users\\VedErivuraZiz";

class Registry : public testing::Test {
 protected:
  // The variable must be set before the reset, so that the store works on the temporary file. The
  // folders config/orvo are only named here, which leaves it to the first flush to create them.
  void SetUp() override {
    file = dir / "config/orvo/registry.ini";
    setenv("K41_SETTINGS_FILE", file.c_str(), 1);
    InitRegistryStore();
  }
  void TearDown() override {
    // The reset comes before unsetenv, so whatever it does with the settings file still concerns
    // the temporary one.
    InitRegistryStore();
    unsetenv("K41_SETTINGS_FILE");
  }
  // A file as a user might have written it by hand.
  void HandWrite(const std::string& text) {
    dir.Write("config/orvo/registry.ini", text);
    // Without the reset, a store that has already read the file could answer from the earlier
    // content.
    InitRegistryStore();
  }
  std::u16string Read(std::u16string_view name, std::u16string_view def = u"default") {
    return RegReadString(kBase, kVersion, name, def, kUser);
  }
  TempDir dir;
  std::string file;
};

TEST(RegistryFile, LocationFollowsTheEnvironment) {
  // A null pointer means the variable is unset. The override wins if it is not empty; next comes
  // the XDG folder, but only as an absolute path; the last choice is .config in the home folder.
  const struct {
    const char *over, *xdg, *home, *expected;
  } cases[] = {
      {"/t/s.ini", "/x", "/h", "/t/s.ini"},
      {nullptr, "/x", "/h", "/x/orvo-k4180/registry.ini"},
      {"", "/x", "/h", "/x/orvo-k4180/registry.ini"},
      {nullptr, "relative", "/h", "/h/.config/orvo-k4180/registry.ini"},
      {nullptr, "", "/h", "/h/.config/orvo-k4180/registry.ini"},
      {nullptr, nullptr, "/h", "/h/.config/orvo-k4180/registry.ini"},
  };
  // Null has to remove the variable: setting it to "" would leave it present but empty, which is a
  // case of its own in the table.
  auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
  // Copied into a string, because the pointer from getenv need not stay valid once setenv changes
  // the variable.
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  for (const auto& c : cases) {
    set("K41_SETTINGS_FILE", c.over);
    set("XDG_CONFIG_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(RegistryFileName(), c.expected);
  }
  // The environment belongs to the whole process, so tests that run later would see what is left
  // here.
  unsetenv("K41_SETTINGS_FILE");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", home.c_str(), 1);
}

TEST(RegistryFile, IntegerTexts) {
  // The stored form is the 64-bit two's complement pattern as sixteen hex digits, so negative
  // numbers carry no minus sign.
  EXPECT_EQ(RegInt64ToText(-1), u"$FFFFFFFFFFFFFFFF");
  EXPECT_EQ(RegInt64ToText(10), u"$000000000000000A");
  EXPECT_EQ(RegInt64ToText(INT64_MIN), u"$8000000000000000");
  // Decimal text may have a sign; hex text follows a dollar sign and may have up to sixteen
  // digits, read as a bit pattern, which is how sixteen f's give -1. The whole text must be a
  // number: blanks, trailing letters and values one past either end of the range are refused.
  const struct {
    const char16_t* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {u"1", true, 1},
      {u"$1", true, 1},
      {u"0", true, 0},
      {u"-5", true, -5},
      {u"+7", true, 7},
      {u"$ffffffffffffffff", true, -1},
      {u"$000000000000000A", true, 10},
      {u"9223372036854775807", true, INT64_MAX},
      {u"-9223372036854775808", true, INT64_MIN},
      {u"9223372036854775808", false, 0},
      {u"-9223372036854775809", false, 0},
      {u"$12345678901234567", false, 0},
      {u"", false, 0},
      {u"$", false, 0},
      {u"-", false, 0},
      {u"1x", false, 0},
      {u" 1", false, 0},
      {u"$G", false, 0},
      {u"0x10", false, 0},
  };
  for (const auto& c : cases) {
    int64_t v = 12345;
    EXPECT_EQ(RegTextToInt64(c.text, v), c.ok) << ToUtf8(c.text);
    if (c.ok) {
      // Compared only on success, so these cases do not settle what v holds after a refusal.
      EXPECT_EQ(v, c.value) << ToUtf8(c.text);
    }
  }
}

TEST_F(Registry, MissingFileGivesDefaultsAndWritesNothing) {
  EXPECT_EQ(Read(u"InitialFile", u"NEWFILE.ASM"), u"NEWFILE.ASM");
  EXPECT_EQ(RegReadInt64(kBase, kVersion, u"BackupFileCount", 9, kUser), 9);
  EXPECT_TRUE(RegReadBool(kBase, kVersion, u"BaudRate230400", true, kUser));
  // A flush with nothing pending succeeds and leaves no file behind, so merely reading settings
  // has no trace on the disk.
  EXPECT_TRUE(RegFlush());
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(Registry, LayersAreTriedFullThenUserThenVersionThenPlain) {
  // The index is the rank: 0 is tried first. Bit n of the mask stands for layer n, so mask 6 fills
  // layers 1 and 2, and layer 1 must win.
  const std::u16string paths[] = {kFull, kBase + u"\\_users\\VedErivuraZiz", kBase + u"\\_v1.00", kBase};
  // Each mask says which layers hold the value; the first of them wins.
  for (unsigned mask = 1; mask < 16; ++mask) {
    std::string text;
    int winner = -1;
    // Counting down leaves the lowest set layer in winner. It also puts that layer last in the
    // file, so a lookup that takes the first section in file order would fail.
    for (int layer = 3; layer >= 0; --layer)
      if (mask & (1u << layer)) {
        std::string path;  // backslashes as the file escapes them
        for (char c : ToUtf8(paths[layer])) path += c == '\\' ? std::string("\\\\") : std::string(1, c);
        text += "[" + path + "]\r\nV=layer" + std::to_string(layer) + "\r\n";
        winner = layer;
      }
    HandWrite(text);
    EXPECT_EQ(ToUtf8(Read(u"V")), "layer" + std::to_string(winner)) << "mask " << mask;
  }
}

TEST_F(Registry, WritesGoToTheFullPathInTheStoredForms) {
  RegWriteInt64(kBase, kVersion, u"FormLeft", 100, kUser);
  RegWriteBool(kBase, kVersion, u"AutoSave", true, kUser);
  RegWriteBool(kBase, kVersion, u"bSilentOctal", false, kUser);
  RegWriteString(kBase, kVersion, u"CPU_Speed", u"1000000", kUser);
  ASSERT_TRUE(RegFlush());
  std::string text = TempDir::Read(file);
  // The number 100 is stored as hex 64, and true as -1, which is all bits set. Text that looks
  // like a number stays as it was written. The leading line break requires the section to start on
  // a line of its own.
  EXPECT_NE(text.find("\r\n[software\\\\Torvane Technology\\\\Orvo K4180 (200906)\\\\_v1.00\\\\_users\\\\"
                      "VedErivuraZiz]\r\nFormLeft=$0000000000000064\r\nAutoSave=$FFFFFFFFFFFFFFFF\r\n"
                      "bSilentOctal=$0000000000000000\r\nCPU_Speed=1000000\r\n"),
            std::string::npos)
      << text;
  // Parsing turns the doubled backslashes back into single ones, and the four writes share one
  // section.
  auto keys = TRegistryStore::Parse(text);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].path, kFull);

  InitRegistryStore();
  // The defaults here are the opposite of what was stored, so a lost value cannot pass for a good
  // one.
  EXPECT_EQ(RegReadInt64(kBase, kVersion, u"FormLeft", 0, kUser), 100);
  EXPECT_TRUE(RegReadBool(kBase, kVersion, u"AutoSave", false, kUser));
  EXPECT_FALSE(RegReadBool(kBase, kVersion, u"bSilentOctal", true, kUser));
}

TEST_F(Registry, HandWrittenValuesReadAsTheProgramExpects) {
  // Blanks around names and values are dropped, and lines without an equals sign are skipped. A
  // broken section header still ends the section before it, so bLost belongs nowhere. The last
  // header differs from the first only in case and names the same key.
  HandWrite(
      "stray=before any section\n"
      "[software\\\\Torvane Technology\\\\Orvo K4180 (200906)]\n"
      "; a comment\n"
      "  bOne = 1 \n"
      "bDollarOne=$1\n"
      "bZero=0\n"
      "bEmpty=\n"
      "bWord=yes\n"
      "formleft=$FFFFFFFFFFFFFFFE\n"
      "no equals sign\n"
      "[unterminated\n"
      "bLost=1\n"
      "[SOFTWARE\\\\torvane technology\\\\orvo k4180 (200906)]\n"
      "Latin=caf\xE9\n");
  // Text that is no integer yields the caller's default, which is why bEmpty and bWord are asked
  // with both defaults.
  const struct {
    const char16_t* name;
    bool def, expected;
  } bools[] = {{u"bOne", false, true},   {u"bDollarOne", false, true}, {u"bZero", true, false},
               {u"bEmpty", true, true},  {u"bEmpty", false, false},    {u"bWord", true, true},
               {u"bWord", false, false}, {u"bLost", false, false},     {u"stray", false, false}};
  for (const auto& b : bools)
    EXPECT_EQ(RegReadBool(kBase, kVersion, b.name, b.def, kUser), b.expected) << ToUtf8(b.name);
  EXPECT_EQ(RegReadInt64(kBase, kVersion, u"FormLeft", 0, kUser), -2);  // names ignore ASCII case
  // The byte E9 would open a three-byte UTF-8 sequence, but a line end follows it.
  EXPECT_EQ(Read(u"Latin"), u"caf\u00e9");  // not UTF-8: read as the code page
}

TEST_F(Registry, AnyStringComesBackExactly) {
  // The names and values use the characters that structure the file: brackets, equals and comment
  // signs, edge blanks and line breaks. Text that looks like an escape, such as \x41, must not
  // come back as A. Lone surrogates have no valid UTF-8 form and still have to survive.
  const struct {
    std::u16string name, value;
  } cases[] = {
      {u"Empty", u""},
      {u"Path", u"C:\\src\\main.asm"},
      {u"=odd name=", u"a=b;c#d[e]"},
      {u" spaced ", u"  padded  "},
      {u"[x]", u" "},
      {u";c", u"line\r\nbreak\ttab\x1B[2Jesc\x7F"},
      {u"#h", u"\\x41 \\u0041 \\"},
      {u"Wide", u"caf\u00e9 \u20ac \U0001F600"},
      {u"LoneHigh", std::u16string(u"lone \xD800 high")},
      {u"LoneLow", std::u16string(u"lone low \xDC00")},
      {u"Nul", std::u16string(1, u'\0') + u"nul"},
  };
  for (const auto& c : cases) RegWriteString(kBase, kVersion, c.name, c.value, kUser);
  // An empty base is replaced by software\dummy\dummy, as the key check below shows.
  RegWriteString(u"", kVersion, u"Dummy", u"d", kUser);
  ASSERT_TRUE(RegFlush());
  InitRegistryStore();
  // The default "missing" tells a lost value from the stored empty string.
  for (const auto& c : cases) EXPECT_EQ(Read(c.name, u"missing"), c.value) << ToUtf8(c.name);
  EXPECT_TRUE(RegistryStore().KeyExists(u"software\\dummy\\dummy\\_v1.00\\_users\\VedErivuraZiz"));
  EXPECT_EQ(RegReadString(u"", kVersion, u"Dummy", u"", kUser), u"d");
}

TEST_F(Registry, UnflushedWritesAreReadBackAndFlushMergesWithOtherWriters) {
  RegWriteString(kBase, kVersion, u"Mine", u"1", kUser);
  EXPECT_EQ(Read(u"Mine"), u"1");
  EXPECT_TRUE(RegistryStore().Modified());

  // Another instance saves meanwhile; its values survive our flush and we
  // read them without starting again.
  TRegistryStore other(file);
  // This store works from the file, where our unflushed "Mine" does not exist yet, so it saves
  // "old" without knowing of a conflict.
  other.WriteValue(kFull, u"Theirs", u"2");
  other.WriteValue(kFull, u"Mine", u"old");
  ASSERT_TRUE(other.Flush());
  EXPECT_EQ(Read(u"Theirs"), u"2");
  // A pending write hides what the file says for the same name, while other names show what the
  // other instance saved.
  EXPECT_EQ(Read(u"Mine"), u"1");
  ASSERT_TRUE(RegFlush());
  EXPECT_FALSE(RegistryStore().Modified());

  TRegistryStore fresh(file);
  std::u16string v;
  ASSERT_TRUE(fresh.ReadValue(kFull, u"Theirs", v));
  EXPECT_EQ(v, u"2");
  // The merge works value by value: our pending "1" beats "old", and "Theirs" stays although we
  // never wrote it.
  ASSERT_TRUE(fresh.ReadValue(kFull, u"Mine", v));
  EXPECT_EQ(v, u"1");
}

TEST_F(Registry, FailedFlushKeepsTheFileAndTheWrites) {
  RegWriteString(kBase, kVersion, u"A", u"1", kUser);
  ASSERT_TRUE(RegFlush());
  std::string before = TempDir::Read(file);

  // The file's place is taken by a folder: nothing can be read or written.
  std::filesystem::rename(file, dir / "saved");
  std::filesystem::create_directory(file);
  RegWriteString(kBase, kVersion, u"A", u"2", kUser);
  EXPECT_FALSE(RegFlush());
  // The write stays pending after the failure, so a later flush can try it again.
  EXPECT_TRUE(RegistryStore().Modified());
  EXPECT_TRUE(std::filesystem::is_directory(file));

  std::filesystem::remove(file);
  std::filesystem::rename(dir / "saved", file);
  EXPECT_EQ(TempDir::Read(file), before);
  // No new write comes before this flush. The "2" that reaches the file is the one kept from the
  // failed attempt.
  ASSERT_TRUE(RegFlush());
  InitRegistryStore();
  EXPECT_EQ(Read(u"A"), u"2");
}

}  // namespace
