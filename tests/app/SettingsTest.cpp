/*
 * Checks that application settings survive being written to the registry store and read back, and
 * which values stand in when the store has none or holds an unusable one. The store is shared by
 * the whole process and sits over a file in a temporary directory, so a test writes through one
 * store, creates a fresh one over the same file and reads from that. Tests that write raw values
 * have to flush them before that switch.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Settings.h"
#include "tests/support/TempDir.h"
#include "platform/KyvRegistry.h"
#include "platform/KyvRegistryStore.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // The variable is set first, so the store is created over a file in this test's own directory.
  void SetUp() override {
    setenv("K41_SETTINGS_FILE", (dir / "registry.ini").c_str(), 1);
    k41::InitRegistryStore();
  }
  // The store is created anew while the variable still points at the temporary file; dir itself is
  // destroyed only after TearDown.
  void TearDown() override {
    k41::InitRegistryStore();
    unsetenv("K41_SETTINGS_FILE");
  }
  // A fresh store over the same file, as the next start of the program sees it.
  void Restart() { k41::InitRegistryStore(); }
  k41test::TempDir dir;
};

// With nothing stored, the form size comes from the defaults passed in as d. The second argument
// gives the number of VanTrelTerm rows, here 40.
TEST_F(SettingsTest, FirstStartGivesTheDefaults) {
  app::TOrvoSettings d;
  d.FormWidth = 1180;
  d.FormHeight = 821;
  const app::TOrvoSettings s = app::ReadSettings(d, 40);
  EXPECT_EQ(s.FormWidth, 1180);
  EXPECT_EQ(s.InitialFile, u"NEWFILE.ASM");
  EXPECT_EQ(s.InitialMirelFile, u"NEWFILE.DEF");
  EXPECT_EQ(s.BackupFileCount, 9);
  EXPECT_EQ(s.VanTrelPort, 1);
  EXPECT_EQ(s.VanTrelDevice, u"/dev/ttyS%d");
  EXPECT_EQ(s.CPU_Speed, u"1000000");
  EXPECT_EQ(s.EditorFontName, u"CourierNew");
  EXPECT_EQ(s.EditorFontSize, 10);
  EXPECT_FALSE(s.bExecutingChecks || s.bSilentOctal || s.bORG_Changes || s.AutoSave || s.UseVanTrelEditor);
  // More than one baud rate flag can be on: BaudRate1M defaults to true as well, yet 230400 is the
  // rate selected.
  EXPECT_EQ(app::SelectedBaudRate(s), 230400);
  EXPECT_EQ(s.VanTrelTerm.size(), 40u);
  EXPECT_FALSE(app::ReadUseVanTrelEditor());
}

TEST_F(SettingsTest, EveryValueComesBackAtTheNextStart) {
  app::TOrvoSettings s;
  s.FormLeft = -5;
  s.FormTop = 7;
  s.FormWidth = 900;
  s.FormHeight = 600;
  s.Splitter1Top = 321;
  s.pcOrvoHeight = 300;
  s.InitialFile = u"/w/main.asm";
  s.InitialMirelFile = u"/w/x.def";
  s.bExecutingChecks = true;  // independent of bEnableMirel
  s.bDontPlantUnrefProcs = true;
  // The equals sign and brackets would upset an ini-style file if they were stored unguarded.
  s.EditorFontName = u"Mono = [odd]";
  s.EditorFontSize = 13;
  s.UseVanTrelEditor = true;
  s.AutoSave = true;
  s.BackupFileCount = 3;
  s.bBackupSeparateDirs = true;
  // The other flags are cleared because one left on could be selected ahead of BaudRate1M5.
  s.BaudRate1M = s.BaudRate921600 = s.BaudRate115200 = s.BaudRate230400 = false;
  s.BaudRate1M5 = true;
  s.bEmulateSerialPort = true;
  s.VanTrelPort = 17;
  s.VanTrelDevice = u"/dev/ttyUSB%d";
  // Only the first and last rows get text, so comparing the whole vector later also proves that
  // empty rows keep their places.
  s.VanTrelTerm.assign(40, u"");
  s.VanTrelTerm[0] = u"> r 100";
  s.VanTrelTerm[39] = u"last row";
  s.VanTrelCaretX = 4;
  s.VanTrelCaretY = 39;
  s.AppData1 = u"d1.bin";
  s.RegName[15] = u"sp";
  s.CPU_Speed = u"250000";
  ASSERT_TRUE(app::WriteSettings(s));
  Restart();
  // Fresh defaults are passed in, so a value that was not stored would show up as its default.
  const app::TOrvoSettings r = app::ReadSettings(app::TOrvoSettings(), 40);
  EXPECT_EQ(r.FormLeft, -5);
  EXPECT_EQ(r.Splitter1Top, 321);
  EXPECT_EQ(r.pcOrvoHeight, 300);
  EXPECT_EQ(r.InitialFile, s.InitialFile);
  EXPECT_EQ(r.InitialMirelFile, s.InitialMirelFile);
  EXPECT_TRUE(r.bExecutingChecks);
  EXPECT_FALSE(r.bEnableMirel);
  EXPECT_TRUE(r.bDontPlantUnrefProcs);
  EXPECT_EQ(r.EditorFontName, s.EditorFontName);
  EXPECT_EQ(r.EditorFontSize, 13);
  EXPECT_TRUE(r.UseVanTrelEditor && r.AutoSave && r.bBackupSeparateDirs && r.bEmulateSerialPort);
  EXPECT_TRUE(app::ReadUseVanTrelEditor());
  EXPECT_EQ(r.BackupFileCount, 3);
  EXPECT_EQ(app::SelectedBaudRate(r), 1500000);
  EXPECT_EQ(r.VanTrelPort, 17);
  EXPECT_EQ(r.VanTrelDevice, u"/dev/ttyUSB%d");
  EXPECT_EQ(r.VanTrelTerm, s.VanTrelTerm);
  EXPECT_EQ(r.VanTrelCaretY, 39);
  EXPECT_EQ(r.AppData1, u"d1.bin");
  EXPECT_EQ(r.RegName[15], u"sp");
  EXPECT_EQ(r.CPU_Speed, u"250000");
  // The values are written as the program always wrote them.
  EXPECT_EQ(k41::RegReadString(app::kRegBase, app::kRegVersion, u"VanTrelPort", u"", app::kRegUser),
            u"$0000000000000011");
  // True is stored as -1, which is all ones in 64 bits.
  EXPECT_EQ(k41::RegReadString(app::kRegBase, app::kRegVersion, u"AutoSave", u"", app::kRegUser),
            u"$FFFFFFFFFFFFFFFF");
  // The row number in the name is hexadecimal: 39 is 0x27.
  EXPECT_EQ(app::VanTrelTermName(39), u"VanTrelTerm27");
}

TEST_F(SettingsTest, HandWrittenValuesAndTheLayeredLookup) {
  const std::u16string plain = app::kRegBase;
  const std::u16string full =
      k41::RegKeyPath(k41::TRegPathKind::Full, app::kRegBase, app::kRegVersion, app::kRegUser);
  // A flag is read as a number, decimal or hexadecimal after a dollar sign, so 1 and $1 both give
  // true and 0 gives false.
  k41::RegistryStore().WriteValue(plain, u"bSilentOctal", u"1");
  k41::RegistryStore().WriteValue(plain, u"bORG_Changes", u"$1");
  k41::RegistryStore().WriteValue(plain, u"AutoSave", u"0");
  k41::RegistryStore().WriteValue(plain, u"BaudRate1M", u"");       // empty: the default (true)
  k41::RegistryStore().WriteValue(plain, u"BackupFileCount", u"x");  // no integer: the default
  k41::RegistryStore().WriteValue(plain, u"CPU_Speed", u"111");
  k41::RegistryStore().WriteValue(full, u"CPU_Speed", u"222");  // the full path wins
  // Restart replaces the store, so the values must be in the file by then.
  ASSERT_TRUE(k41::RegistryStore().Flush());
  Restart();
  const app::TOrvoSettings r = app::ReadSettings(app::TOrvoSettings(), 0);
  EXPECT_TRUE(r.bSilentOctal);
  EXPECT_TRUE(r.bORG_Changes);
  EXPECT_FALSE(r.AutoSave);
  EXPECT_TRUE(r.BaudRate1M);
  EXPECT_EQ(r.BackupFileCount, 9);
  EXPECT_EQ(r.CPU_Speed, u"222");
}

}  // namespace
