// The program's settings as the main window reads them at start-up and
// writes them at every close request: one value per named setting under the
// program's layered key, read with its default when missing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

constexpr const char16_t* kRegBase = u"software\\Torvane Technology\\Orvo K4180 (200906)";
constexpr const char16_t* kRegVersion = u"v1.00";
constexpr const char16_t* kRegUser = u"VedErivuraZiz";

struct TOrvoSettings {
  int64_t FormLeft = 0, FormTop = 0, FormWidth = 0, FormHeight = 0;
  int64_t Splitter1Top = 0;
  int64_t pcOrvoHeight = 0;
  std::u16string InitialFile = u"NEWFILE.ASM";
  std::u16string InitialMirelFile = u"NEWFILE.DEF";
  bool bORG_Changes = false;
  bool bSilentOctal = false;
  bool bEnableMirel = false;
  bool bExecutingChecks = false;
  std::u16string EditorFontName = u"CourierNew";
  int64_t EditorFontSize = 10;
  bool bDetailedReports = false;
  bool bShowItems = false;
  bool UseVanTrelEditor = false;
  bool AutoSave = false;
  int64_t BackupFileCount = 9;
  bool bBackupSeparateDirs = false;
  bool bDontPlantUnrefProcs = false;
  // Read in this order; the last one true wins.
  bool BaudRate3M = false, BaudRate1M5 = false, BaudRate1M = true, BaudRate921600 = true, BaudRate115200 = true,
       BaudRate230400 = true;
  bool bEmulateSerialPort = false;
  int64_t VanTrelPort = 1;
  std::u16string VanTrelDevice = u"/dev/ttyS%d";  // the device of a port number: "%d" the number
  std::vector<std::u16string> VanTrelTerm;  // one text per console row
  int64_t VanTrelCaretX = 0, VanTrelCaretY = 0;
  std::u16string AppData1, AppData2;
  bool bNewIonCounter = false;
  std::array<std::u16string, 16> RegName;
  std::u16string CPU_Speed = u"1000000";
};

// The baud rate that the six radio-button values select: the last one read
// as true in the order 3M, 1M5, 1M, 921600, 115200, 230400.
int32_t SelectedBaudRate(const TOrvoSettings& s);

// The editor-mode switch alone (read before the slots are made).
bool ReadUseVanTrelEditor();

// Reads every value; `defaults` carries the current window placement and
// layout (the defaults of those values); consoleRows says how many
// "VanTrelTerm" rows to read.
TOrvoSettings ReadSettings(const TOrvoSettings& defaults, int32_t consoleRows);
// Writes every value and saves the settings file; false when the file could
// not be written.
bool WriteSettings(const TOrvoSettings& s);

// "VanTrelTerm" and the row as two upper-case hexadecimal digits.
std::u16string VanTrelTermName(int32_t row);

}  // namespace app
