// A whole-run fixture: one source in slot 0 as "t.asm", assembled through
// every pass, with the final pass's log and the planted words to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AsmTestHost.h"
#include "assembler/SymbolTable.h"
#include "assembler/MemoryImage.h"
#include "assembler/Assembler.h"

struct AsmRunTest : ::testing::Test {
  TestHost host;
  void SetUp() override {
    FreshAssembler();  // also puts back any handler another test replaced
    asmb::SetAssemblerHost(&host);
  }
  void TearDown() override { asmb::SetAssemblerHost(nullptr); }
  bool Run(const std::string& text) {
    host.Slots.clear();
    host.AddSlot("t.asm", text);
    host.Log.clear();
    return asmb::Assemble();
  }
  // The final pass's log, positions without the file name: "    1  : Syntax Error".
  std::vector<std::string> Log() const {
    std::vector<std::string> out;
    for (const auto& l : host.Log) out.push_back(l.rfind("\"t.asm\"", 0) == 0 ? l.substr(26) : l);
    return out;
  }
  // The same without the summary line.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out = Log();
    if (!out.empty() && out.back().rfind("nErrors = ", 0) == 0) out.pop_back();
    return out;
  }
  // The planted words from address 0 up to the first unplanted cell.
  static std::vector<uint32_t> Words() {
    std::vector<uint32_t> w;
    for (uint32_t a = 0; a < kMemoryImageSize && !asmb::Asm().MemoryImage[a].Unplanted; ++a) w.push_back(asmb::Asm().MemoryImage[a].Value);
    return w;
  }
  static int32_t Register(const char16_t* name) {
    const asmb::TRec* r = asmb::FindSymbol(name, false);
    return r && r->Mode == asmb::T_Register ? r->IntValue : -1;
  }
};
