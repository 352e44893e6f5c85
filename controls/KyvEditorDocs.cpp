/*
 * Builds space padding, compares prefixes and turns editor lines into file text, without shared
 * state.
 */
#include "controls/KyvEditorDocs.h"

namespace ctl {


std::string Spaces(int32_t N) { return N > 0 ? std::string(static_cast<size_t>(N), ' ') : std::string(); }

// Length 10 gives 8 - 2 = 6 spaces; length 8 gives a full 8, so a non-negative N always gets at
// least one.
std::string PadToTab(int32_t N) { return N < 0 ? std::string() : Spaces(8 - N % 8); }

bool PrefixEqual(std::string_view A, std::string_view B, int32_t N) {
  if (N > 0 && (static_cast<size_t>(N) > A.size() || static_cast<size_t>(N) > B.size())) return false;
  if (N < 1) return true;
  return A.substr(0, static_cast<size_t>(N)) == B.substr(0, static_cast<size_t>(N));
}

std::string TextLineForSave(std::string_view Line) {
  // Tested before the plain "{{", which would also match and leave "TAB}}" in the text.
  if (Line.starts_with("{{TAB}}")) return std::string(1, '\t').append(Line.substr(7));
  if (Line.starts_with("{{") || Line.starts_with("}}")) return std::string(Line.substr(2));
  return std::string(Line);
}

}  // namespace ctl
