// A host for assembler tests: sources from strings, the log and the editor
// marks recorded, the message pump scriptable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "assembler/AssemblerHost.h"
#include "assembler/MioAsm.h"
#include "assembler/Parser.h"
#include "assembler/SymbolTable.h"
#include "platform/CodePage.h"
#include "assembler/Assembler.h"

struct TestHost : asmb::RegisterNamesHost {
  struct Slot {
    std::u16string Name;
    std::vector<std::u16string> Lines;
  };
  std::vector<Slot> Slots;
  std::vector<std::string> Log;
  std::vector<std::string> Marks;  // "E slot:line text"
  bool Detailed = false;
  bool EditorMode = false;
  int EditorClears = 0;
  std::function<void()> OnProcessMessages;
  std::vector<std::pair<std::u16string, int64_t>> ConsoleSymbols;
  // Output: the symbols page, the disassembler's register names, downloads sent.
  std::vector<std::u16string> SymbolLines;
  std::vector<std::pair<int32_t, std::u16string>> DisassemblerNames;
  bool Emulate = false;
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> Sent;
  std::string Folder;  // relative file names resolve here when set
  std::function<int32_t(const std::u16string&, std::u16string&)> OnAddSource;
  std::vector<std::string> Highlighted;

  TestHost() { Slots.reserve(8); }

  // Lines separated by '\n'.
  int AddSlot(const std::string& name, const std::string& text) {
    Slot s;
    s.Name = k41::FromUtf8(name);
    std::u16string t = k41::FromUtf8(text);
    size_t from = 0;
    for (;;) {
      const size_t nl = t.find(u'\n', from);
      s.Lines.push_back(t.substr(from, nl == std::u16string::npos ? std::u16string::npos : nl - from));
      if (nl == std::u16string::npos) break;
      from = nl + 1;
    }
    Slots.push_back(std::move(s));
    return int(Slots.size() - 1);
  }

  // One assembly run of text as the main source "t.asm".
  bool Run(const std::string& text) {
    Slots.clear();
    AddSlot("t.asm", text);
    Log.clear();
    return asmb::Assemble();
  }
  // The diagnostics of the log without their file names: "    2  : text".
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& l : Log)
      if (l.rfind("\"", 0) == 0 && l.size() > 26) out.push_back(l.substr(26));
    return out;
  }

  void DebugLog(const std::u16string& line) override { Log.push_back(k41::ToUtf8(line)); }
  bool DetailedReports() override { return Detailed; }
  bool UseEditorMarks() override { return EditorMode; }
  void AddEditorMark(int32_t slot, int32_t line, char mark, const std::u16string& text) override {
    Marks.push_back(std::string(1, mark) + " " + std::to_string(slot) + ":" + std::to_string(line) + " " +
                    k41::ToUtf8(text));
  }
  void ClearEditorErrors() override { ++EditorClears; }
  const std::vector<std::u16string>* SourceLines(int32_t slot) override {
    return slot >= 0 && size_t(slot) < Slots.size() ? &Slots[size_t(slot)].Lines : nullptr;
  }
  std::u16string SourceShortName(int32_t slot) override {
    return slot >= 0 && size_t(slot) < Slots.size() ? Slots[size_t(slot)].Name : std::u16string();
  }
  void ProcessMessages() override {
    if (OnProcessMessages) OnProcessMessages();
  }
  void SetSymbolLines(const std::vector<std::u16string>& lines) override { SymbolLines = lines; }
  void SetDisassemblerRegisterName(int32_t index, const std::u16string& name) override {
    DisassemblerNames.emplace_back(index, name);
  }
  bool EmulateSerialPort() override { return Emulate; }
  void SendWriteMemory(uint32_t address, const std::vector<uint32_t>& words) override {
    Sent.emplace_back(address, words);
  }
  std::string ResolvePath(const std::u16string& name) override {
    const std::string p = k41::NativePath(name);
    return Folder.empty() || (!p.empty() && p[0] == '/') ? p : Folder + "/" + p;
  }
  int32_t AddSource(const std::u16string& fileName, std::u16string& tabName) override {
    return OnAddSource ? OnAddSource(fileName, tabName) : -1;
  }
  void AddHighlightIdentifier(std::u16string_view name, uint32_t) override {
    Highlighted.push_back(k41::ToCodePage(name));
  }
  void ClearConsoleSymbols() override { ConsoleSymbols.clear(); }
  void AddConsoleSymbol(const std::u16string& name, int64_t value) override {
    ConsoleSymbols.emplace_back(name, value);
  }
};

// Points the lexer at a host slot as a pass would.
inline void UseSlot(TestHost& host, int slot) {
  asmb::CopySourceLines(slot, host.Slots[size_t(slot)].Lines);
  asmb::Asm().Sources[size_t(slot)].ShortName = host.Slots[size_t(slot)].Name;
}

// Every test starts from an assembler at its start (the real handlers
// installed, no symbol, no state left by the test before).
inline void FreshAssembler() { asmb::ResetAssembler(); }
