// Whole assembly runs of small sources for the conditional, loop, SWITCH and
// macro directives, read back through the symbols they leave and the log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsmRunFixture.h"

struct CondTest : AsmRunTest {
  // The final pass's errors as "line : text".
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& l : host.Log)
      if (l.rfind("\"t.asm\"", 0) == 0) out.push_back(l.substr(26));
    return out;
  }
  static const asmb::TRec* Sym(const char16_t* name) { return asmb::FindSymbol(name, false); }
  // The value a symbol was left with; -999 when it does not exist or is
  // undefined.
  static int32_t Value(const char16_t* name) {
    const asmb::TRec* r = Sym(name);
    return r && r->Mode != asmb::T_Undef ? r->IntValue : -999;
  }
};

// "    n  : text", as Errors() gives it.
inline std::string At(int line, const std::string& text) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5d  : ", line);
  return buf + text;
}
