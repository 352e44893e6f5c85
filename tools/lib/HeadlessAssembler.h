// A window-less home for one assembly run: the main source and its includes
// read from files into source slots, the debug log printed as it is written.
// The headless drivers call AssembleFile to assemble their MAIN first.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "assembler/AssemblerHost.h"
#include "assembler/Parser.h"
#include "disassembler/Disassembler_u1.h"

namespace tools {

struct AsmSwitches {
  bool Detailed = false;
  bool SilentOctal = false;
  bool ExecutingChecks = false;
  bool OrgChanges = false;
  bool DontPlantUnrefProcs = false;
  // What the caller reads after the run: the image dump, the symbols page.
  bool CodeDump = true;
  bool SymbolPage = true;
};

class HeadlessAssemblerHost : public asmb::RegisterNamesHost {
 public:
  HeadlessAssemblerHost(const AsmSwitches& sw, std::ostream& log) : Switches(sw), Log(log) {}

  // Slot 0 from a file; false (with Error set) when it cannot be read.
  bool LoadMain(const std::string& path);

  void DebugLog(const std::u16string& line) override;
  bool DetailedReports() override { return Switches.Detailed; }
  const std::vector<std::u16string>* SourceLines(int32_t) override { return nullptr; }
  const asmb::TSourceLines* SourceText(int32_t slot) override;
  std::u16string SourceShortName(int32_t slot) override;
  int32_t AddSource(const std::u16string& fileName, std::u16string& tabName) override;
  int32_t FindSourceTab(const std::u16string& tabName) override;
  void SetCodeLines(const std::vector<std::u16string>& lines) override { CodeLines = lines; }
  void SetSymbolLines(const std::vector<std::u16string>& lines) override { SymbolLines = lines; }
  bool WantsSymbolLines() override { return Switches.SymbolPage; }
  bool EmulateSerialPort() override { return true; }  // no board here: nothing is sent
  // The symbol listing names the disassembler's registers, as in the window.
  void SetDisassemblerRegisterName(int32_t index, const std::u16string& name) override {
    emu::SetDisassemblerRegisterName(index, name);
  }

  // A path named in a source: "\" is a separator, relative means beside MAIN.
  std::string ResolvePath(const std::u16string& name) override;

  std::vector<std::u16string> CodeLines;
  std::vector<std::u16string> SymbolLines;
  std::string Error;
  // The slots' lines, moved out once the run is over.
  std::vector<asmb::TSourceLines> TakeSlotLines();

 private:
  struct Slot {
    std::string Path;
    std::u16string ShortName;
    asmb::TSourceLines Lines;
  };
  bool ReadSlot(const std::string& path, Slot& slot);

  AsmSwitches Switches;
  std::ostream& Log;
  std::string LineBuffer;
  std::string MainFolder;
  std::vector<Slot> Slots;
};

struct AssemblyOutcome {
  bool Ran = false;      // false: MAIN unreadable (Error says why)
  bool Success = false;  // the run's result
  std::string Error;
  std::vector<std::u16string> CodeLines;    // the image dump after the run
  std::vector<std::u16string> SymbolLines;  // the symbols page after a successful run
  std::vector<asmb::TSourceLines> Slots;  // the lines of each source slot, slot 0 first
};

// One assembly run of MAIN as the shell runs it: switches set, the run, the
// image dump, and on success the output files the source asked for. Every
// debug-log line goes to `log` (UTF-8, one per line) as it is written.
AssemblyOutcome AssembleFile(const std::string& mainPath, const AsmSwitches& switches, std::ostream& log);

}  // namespace tools
