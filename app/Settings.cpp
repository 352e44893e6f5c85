/*
 * Loads and saves the program's settings as named registry values. Six short helpers fix the base,
 * version and user arguments, so that reading and writing address the same place. ReadSettings
 * starts from a caller's record and replaces its fields one by one; WriteSettings stores them
 * under the same names and then flushes. Numbered values get their names from VanTrelTermName and
 * RegNameKey in both directions. The names are the stored format: changing one on one side only
 * cuts a setting off from its saved value.
 */
#include "app/Settings.h"

#include <cstdio>

#include "platform/CodePage.h"
#include "platform/KyvRegistry.h"

namespace app {

namespace {

std::u16string RS(const char16_t* name, const std::u16string& def) {
  return k41::RegReadString(kRegBase, kRegVersion, name, def, kRegUser);
}
int64_t RI(const char16_t* name, int64_t def) { return k41::RegReadInt64(kRegBase, kRegVersion, name, def, kRegUser); }
bool RB(const char16_t* name, bool def) { return k41::RegReadBool(kRegBase, kRegVersion, name, def, kRegUser); }

// Takes a string object because the numbered names are built at run time. RS takes a literal,
// which is why the numbered reads call RegReadString directly.
void WS(const std::u16string& name, const std::u16string& v) {
  k41::RegWriteString(kRegBase, kRegVersion, name, v, kRegUser);
}
void WI(const char16_t* name, int64_t v) { k41::RegWriteInt64(kRegBase, kRegVersion, name, v, kRegUser); }
void WB(const char16_t* name, bool v) { k41::RegWriteBool(kRegBase, kRegVersion, name, v, kRegUser); }

// The index is decimal without padding, as in RegName0 and RegName10.
std::u16string RegNameKey(size_t i) { return u"RegName" + k41::FromUtf8(std::to_string(i)); }

}  // namespace

std::u16string VanTrelTermName(int32_t row) {
  char hex[8];
  // Two hex digits from the low byte: row 10 gives VanTrelTerm0A. Row 256 would give VanTrelTerm00
  // again, so names are distinct for rows 0 to 255 only.
  std::snprintf(hex, sizeof hex, "%02X", unsigned(row) & 0xFFu);
  return u"VanTrelTerm" + k41::FromUtf8(hex);
}

// Several flags may be set at once, and the last matching line wins. The order is not by speed
// throughout: 230400 is tested after 115200 and so beats it. With no flag set the result is 0.
int32_t SelectedBaudRate(const TOrvoSettings& s) {
  int32_t rate = 0;
  if (s.BaudRate3M) rate = 3000000;
  if (s.BaudRate1M5) rate = 1500000;
  if (s.BaudRate1M) rate = 1000000;
  if (s.BaudRate921600) rate = 921600;
  if (s.BaudRate115200) rate = 115200;
  if (s.BaudRate230400) rate = 230400;
  return rate;
}

// Reads this one flag without loading the rest. Its name and default must match those in
// ReadSettings, or the two would disagree.
bool ReadUseVanTrelEditor() { return RB(u"UseVanTrelEditor", false); }

TOrvoSettings ReadSettings(const TOrvoSettings& d, int32_t consoleRows) {
  // Starting from a copy means that a field not read below keeps the caller's value.
  TOrvoSettings s = d;
  // The window layout falls back on the caller's values, since the fitting numbers are known only
  // there.
  s.FormLeft = RI(u"FormLeft", d.FormLeft);
  s.FormTop = RI(u"FormTop", d.FormTop);
  s.FormWidth = RI(u"FormWidth", d.FormWidth);
  s.FormHeight = RI(u"FormHeight", d.FormHeight);
  s.Splitter1Top = RI(u"Splitter1Top", d.Splitter1Top);
  s.pcOrvoHeight = RI(u"pcOrvoHeight", d.pcOrvoHeight);
  // From here on the fallbacks are fixed, and what the caller passed for these fields is replaced
  // even when nothing is stored.
  s.InitialFile = RS(u"InitialFile", u"NEWFILE.ASM");
  s.InitialMirelFile = RS(u"InitialMirelFile", u"NEWFILE.DEF");
  s.bORG_Changes = RB(u"bORG_Changes", false);
  s.bSilentOctal = RB(u"bSilentOctal", false);
  s.bEnableMirel = RB(u"bEnableMirel", false);
  s.bExecutingChecks = RB(u"bExecutingChecks", false);
  s.EditorFontName = RS(u"EditorFontName", u"CourierNew");
  s.EditorFontSize = RI(u"EditorFontSize", 10);
  s.bDetailedReports = RB(u"bDetailedReports", false);
  s.bShowItems = RB(u"bShowItems", false);
  s.UseVanTrelEditor = RB(u"UseVanTrelEditor", false);
  s.AutoSave = RB(u"AutoSave", false);
  s.BackupFileCount = RI(u"BackupFileCount", 9);
  s.bBackupSeparateDirs = RB(u"bBackupSeparateDirs", false);
  s.bDontPlantUnrefProcs = RB(u"bDontPlantUnrefProcs", false);
  s.BaudRate3M = RB(u"BaudRate3M", false);
  s.BaudRate1M5 = RB(u"BaudRate1M5", false);
  // Four rates default to true together; SelectedBaudRate resolves that to 230400.
  s.BaudRate1M = RB(u"BaudRate1M", true);
  s.BaudRate921600 = RB(u"BaudRate921600", true);
  s.BaudRate115200 = RB(u"BaudRate115200", true);
  s.BaudRate230400 = RB(u"BaudRate230400", true);
  s.bEmulateSerialPort = RB(u"bEmulateSerialPort", false);
  s.VanTrelPort = RI(u"VanTrelPort", 1);
  // The %d is stored and returned as plain text; no number is put in here.
  s.VanTrelDevice = RS(u"VanTrelDevice", u"/dev/ttyS%d");
  // Sizes the list before the loop indexes it and discards rows copied from the caller. A zero or
  // negative count gives an empty list, and the loop then does not run.
  s.VanTrelTerm.assign(size_t(consoleRows > 0 ? consoleRows : 0), std::u16string());
  for (int32_t r = 0; r < consoleRows; ++r)
    s.VanTrelTerm[size_t(r)] = k41::RegReadString(kRegBase, kRegVersion, VanTrelTermName(r), u"", kRegUser);
  s.VanTrelCaretX = RI(u"VanTrelCaretX", 0);
  s.VanTrelCaretY = RI(u"VanTrelCaretY", 0);
  s.AppData1 = RS(u"AppData1", u"");
  s.AppData2 = RS(u"AppData2", u"");
  s.bNewIonCounter = RB(u"bNewIonCounter", false);
  // The field's own size sets how many names are read, and WriteSettings uses the same bound.
  for (size_t i = 0; i < s.RegName.size(); ++i)
    s.RegName[i] = k41::RegReadString(kRegBase, kRegVersion, RegNameKey(i), u"", kRegUser);
  s.CPU_Speed = RS(u"CPU_Speed", u"1000000");
  return s;
}

// The order of the writes does not matter, but each name has to be spelled as in ReadSettings.
bool WriteSettings(const TOrvoSettings& s) {
  WI(u"FormLeft", s.FormLeft);
  WI(u"FormTop", s.FormTop);
  WI(u"FormWidth", s.FormWidth);
  WI(u"FormHeight", s.FormHeight);
  WI(u"pcOrvoHeight", s.pcOrvoHeight);
  WI(u"Splitter1Top", s.Splitter1Top);
  WS(u"InitialFile", s.InitialFile);
  WS(u"InitialMirelFile", s.InitialMirelFile);
  WS(u"EditorFontName", s.EditorFontName);
  WI(u"EditorFontSize", s.EditorFontSize);
  WB(u"bORG_Changes", s.bORG_Changes);
  WB(u"bSilentOctal", s.bSilentOctal);
  WB(u"bEnableMirel", s.bEnableMirel);
  WB(u"bExecutingChecks", s.bExecutingChecks);
  WB(u"bDontPlantUnrefProcs", s.bDontPlantUnrefProcs);
  WB(u"bDetailedReports", s.bDetailedReports);
  WB(u"bShowItems", s.bShowItems);
  WB(u"UseVanTrelEditor", s.UseVanTrelEditor);
  WB(u"AutoSave", s.AutoSave);
  WI(u"BackupFileCount", s.BackupFileCount);
  WB(u"bBackupSeparateDirs", s.bBackupSeparateDirs);
  WB(u"BaudRate3M", s.BaudRate3M);
  WB(u"BaudRate1M5", s.BaudRate1M5);
  WB(u"BaudRate1M", s.BaudRate1M);
  WB(u"BaudRate921600", s.BaudRate921600);
  WB(u"BaudRate115200", s.BaudRate115200);
  WB(u"BaudRate230400", s.BaudRate230400);
  WI(u"VanTrelPort", s.VanTrelPort);
  WS(u"VanTrelDevice", s.VanTrelDevice);
  WB(u"bEmulateSerialPort", s.bEmulateSerialPort);
  WB(u"bNewIonCounter", s.bNewIonCounter);
  // Writes as many rows as the list holds and removes none. After a save of 25 rows, one of 20
  // leaves the values ending in 14 to 18 as they were; a later read with 25 rows would bring them
  // back.
  for (size_t r = 0; r < s.VanTrelTerm.size(); ++r) WS(VanTrelTermName(int32_t(r)), s.VanTrelTerm[r]);
  WI(u"VanTrelCaretX", s.VanTrelCaretX);
  WI(u"VanTrelCaretY", s.VanTrelCaretY);
  WS(u"AppData1", s.AppData1);
  WS(u"AppData2", s.AppData2);
  for (size_t i = 0; i < s.RegName.size(); ++i) WS(RegNameKey(i), s.RegName[i]);
  WS(u"CPU_Speed", s.CPU_Speed);
  // The result is that of the flush alone, as the write helpers return nothing.
  return k41::RegFlush();
}

}  // namespace app
