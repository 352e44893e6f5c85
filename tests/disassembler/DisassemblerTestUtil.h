// Runs the disassembler on a definition given as lines and gives back the
// output as UTF-8 lines, for readable test failures.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler/MemoryImage.h"
#include "tools/lib/DisassemblerHosts.h"
#include "platform/CodePage.h"
#include "disassembler/Disassembler_u1.h"
#include "assembler/Assembler.h"

namespace distest {

struct Switches {
  bool commentAddr = false, plantOffsets = false, registerNames = false, rename = false;
};

inline std::vector<std::string> Utf8Lines(const std::vector<std::u16string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(k41::ToUtf8(l));
  return out;
}

inline std::vector<std::string> Dis(tools::TextDisassemblerHost& host, const std::vector<std::string>& definition,
                                    Switches sw = {}) {
  host.definition.clear();
  for (const auto& l : definition) host.definition.push_back(k41::FromUtf8(l));
  host.commentAddr = sw.commentAddr;
  host.plantOffsets = sw.plantOffsets;
  host.useRegisterNames = sw.registerNames;
  host.renameInstructions = sw.rename;
  emu::Disassemble(host);
  return Utf8Lines(host.output);
}

inline std::vector<std::string> Dis(const std::vector<std::string>& definition, Switches sw = {}) {
  tools::TextDisassemblerHost host;
  return Dis(host, definition, sw);
}

// An output line as the line writer lays it out.
inline std::string Line(const std::string& label, const std::string& text, const std::string& comment = "") {
  std::string s = label + " ";
  s.resize(std::max<size_t>(s.size(), 16), ' ');
  s += text;
  if (!comment.empty()) {
    s.resize(std::max<size_t>(s.size(), 56), ' ');
    s += "; " + comment;
  }
  return s;
}

// A decoded instruction's line: the decoder's comment is one space.
inline std::string Code(const std::string& text, const std::string& label = "") { return Line(label, text, " "); }

inline std::string Equ(const std::string& name, const std::string& value) {
  std::string s = name + " ";
  s.resize(std::max<size_t>(s.size(), 16), ' ');
  s += "EQU " + value;
  s.resize(std::max<size_t>(s.size(), 48), ' ');
  return s + ";";
}

class DisassemblerTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearMemoryImage(); }
  void TearDown() override { ClearMemoryImage(); }
  static void Plant(uint32_t address, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) asmb::Asm().MemoryImage[address++].Value = w;
  }

  emu::TMirelState mirel;  // a fresh disassembler for each test
  emu::TMirelScope current{mirel};
};

}  // namespace distest
