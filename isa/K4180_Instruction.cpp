/*
 * Maps the condition, operation and register numbers of an instruction word to the text they are
 * printed as, by table lookup, with each argument masked to its table's size so that no number
 * reads past the end.
 */
#include "isa/K4180_Instruction.h"

#include <array>
#include <cstdio>
#include <string>

namespace k4180 {

const char* ConditionText(uint32_t cond) {
  static const char* const kText[16] = {"c", "nc", "z", "nz", "m", "p", "v", "nv", "s", "ns",
                                        "{Illegal cond}", "{Illegal cond}", "{Illegal cond}",
                                        "{Illegal cond}", "lock", ""};
  return kText[cond & 15u];
}

const char* AluOpText(uint32_t op) {
  static const char* const kText[16] = {"add", "adc", "sub", "sbc", "and", "or", "xor", "andnot",
                                        "lsl", "lsr", "rol", "ror", "asr", "slam", "rorc", nullptr};
  return kText[op & 15u];
}

const char* RegisterText(uint32_t reg) {
  // Built on the first call and never changed afterwards, so the returned pointers stay good.
  // Numbers 0 and 123-127 get an "r" name first, then their special one.
  static const std::array<std::string, kRegisterCount> kNames = [] {
    std::array<std::string, kRegisterCount> n;
    char buf[8];
    for (unsigned i = 0; i < kRegisterCount; ++i) {
      std::snprintf(buf, sizeof buf, "r%u", i);
      n[i] = buf;
    }
    n[0] = "rzero";
    n[rLR] = "lr";
    n[rILR] = "ilr";
    n[rFLR] = "flr";
    n[rStatus] = "status";
    n[rPC] = "pc";
    return n;
  }();
  return kNames[reg & 127u].c_str();
}

}  // namespace k4180
