// Small routines of the editor's text documents and sections.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ctl {

std::string Spaces(int32_t N);
// The spaces from length N to the next multiple of 8 above N.
std::string PadToTab(int32_t N);
// The first N characters of A and B are equal (false when either is shorter).
bool PrefixEqual(std::string_view A, std::string_view B, int32_t N);
// A line as a text file holds it: "{{TAB}}" at the start stands for a TAB,
// "{{" and "}}" at the start are dropped.
std::string TextLineForSave(std::string_view Line);

}  // namespace ctl
