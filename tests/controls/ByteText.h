// Byte strings written as lists of byte values, for file fixtures.
#pragma once

#include <initializer_list>
#include <string>

inline std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s.push_back(static_cast<char>(x));
  return s;
}
