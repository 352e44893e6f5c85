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

struct TestHost : asmb::AssemblerHost {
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
  void ClearConsoleSymbols() override { ConsoleSymbols.clear(); }
  void AddConsoleSymbol(const std::u16string& name, int64_t value) override {
    ConsoleSymbols.emplace_back(name, value);
  }
};

// Points the lexer at a host slot as a pass would.
inline void UseSlot(TestHost& host, int slot) {
  asmb::Sources[size_t(slot)].SourceLines = &host.Slots[size_t(slot)].Lines;
  asmb::Sources[size_t(slot)].ShortName = host.Slots[size_t(slot)].Name;
}

inline void InitOnce() {
  static bool done = false;
  if (!done) {
    asmb::InitAssembler();
    done = true;
  }
}
