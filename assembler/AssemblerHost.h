// What the assembler needs from the window around it. The shell implements it;
// tests and the headless driver use their own hosts. Every call is made on the
// one user-interface thread, from inside an assembly run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"

namespace asmb {

class TSourceLines;

class AssemblerHost {
 public:
  virtual ~AssemblerHost() = default;

  // The debug log (one line appended) and the "Detailed Reports" check box.
  virtual void DebugLog(const std::u16string& line) = 0;
  virtual bool DetailedReports() { return false; }
  // The three counter labels: errors, undefined, redefined.
  virtual void ShowCounts(const std::u16string& /*errors*/, const std::u16string& /*undef*/,
                          const std::u16string& /*redef*/) {}
  // Status bar panels 1 and 2.
  virtual void SetStatusText(const std::u16string& /*text*/) {}
  virtual void SetStatusText2(const std::u16string& /*text*/) {}

  // Editor marks ('E' errors, 'W' warnings); only asked for in the editor mode.
  virtual bool UseEditorMarks() { return false; }
  virtual void AddEditorMark(int32_t /*slot*/, int32_t /*line*/, char /*mark*/,
                             const std::u16string& /*text*/) {}
  virtual void ClearEditorErrors() {}

  // Source slots: slot 0 is the main source. The lines must stay unchanged
  // (and in place) for the whole run.
  virtual const std::vector<std::u16string>* SourceLines(int32_t slot) = 0;
  // The same lines in one buffer, for a host that keeps them so (the
  // assembler then reads them in place); null: SourceLines is copied once a
  // run.
  virtual const TSourceLines* SourceText(int32_t /*slot*/) { return nullptr; }
  virtual std::u16string SourceShortName(int32_t slot) = 0;
  // INCLUDE: find or open the slot of a file named in the source; -1 when no
  // slot can be had. tabName receives the slot's tab name.
  virtual int32_t AddSource(const std::u16string& /*fileName*/, std::u16string& /*tabName*/) {
    return -1;
  }
  virtual int32_t FindSourceTab(const std::u16string& /*tabName*/) { return -1; }
  // The operating system's path of a file named in the source (binary
  // includes, output files): relative names lie beside the main source.
  virtual std::string ResolvePath(const std::u16string& name) { return k41::NativePath(name); }

  // Handle pending window messages; a click on ABORT! calls RequestAbort().
  virtual void ProcessMessages() {}

  // The highlight switch's identifier trie (data value); the trie keeps the
  // 8-bit name (k41::ToCodePage), which a host without one need not make.
  virtual void AddHighlightIdentifier(std::u16string_view /*name*/, uint32_t /*data*/) {}

  // The link console's evaluator, refilled with every symbol after a run.
  virtual void ClearConsoleSymbols() {}
  virtual void AddConsoleSymbol(const std::u16string& /*name*/, int64_t /*value*/) {}

  // The link's 64 register names, the disassembler's 128 and the emulator
  // page's (refilled from the register symbols after a successful run).
  virtual void ClearRegisterNames() {}
  virtual void SetRegisterName(int32_t /*index*/, const std::u16string& /*name*/) {}
  virtual std::u16string GetRegisterName(int32_t /*index*/) { return {}; }
  virtual void SetDisassemblerRegisterName(int32_t /*index*/, const std::u16string& /*name*/) {}
  virtual void ExtractRegisterNamesToEmulator() {}

  // Output: the code page (image dump), the symbols page, "Emulate Serial
  // Port" and the download of an image range through the link.
  virtual void SetCodeLines(const std::vector<std::u16string>& /*lines*/) {}
  virtual void SetSymbolLines(const std::vector<std::u16string>& /*lines*/) {}
  // False when nobody will look at the symbols page: the default listing
  // after a run then only names the registers.
  virtual bool WantsSymbolLines() { return true; }
  virtual bool EmulateSerialPort() { return false; }
  virtual void SendWriteMemory(uint32_t /*address*/, const std::vector<uint32_t>& /*words*/) {}
};

// A host without a link keeps the link's 64 register names itself.
class RegisterNamesHost : public AssemblerHost {
 public:
  void ClearRegisterNames() override { RegisterNames.fill({}); }
  void SetRegisterName(int32_t index, const std::u16string& name) override {
    if (index >= 0 && index < 64) RegisterNames[size_t(index)] = name;
  }
  std::u16string GetRegisterName(int32_t index) override {
    return index >= 0 && index < 64 ? RegisterNames[size_t(index)] : std::u16string();
  }

  std::array<std::u16string, 64> RegisterNames;
};

// What an assembler without a window talks to: nothing is logged or read.
class SilentAssemblerHost final : public AssemblerHost {
 public:
  void DebugLog(const std::u16string&) override {}
  const std::vector<std::u16string>* SourceLines(int32_t) override { return nullptr; }
  std::u16string SourceShortName(int32_t) override { return {}; }
};

// The host the current assembler talks to; none means a silent one.
void SetAssemblerHost(AssemblerHost* host);
AssemblerHost& Host();

}  // namespace asmb
