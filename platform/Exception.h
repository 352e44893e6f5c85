// The program's general exception: a wide message, as the program's own
// routines raise it. Handlers show Message(); what() gives it as UTF-8.
#pragma once

#include <exception>
#include <string>

namespace k41 {

class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);
  const std::u16string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FWhat.c_str(); }

 private:
  std::u16string FMessage;
  std::string FWhat;
};

}  // namespace k41
