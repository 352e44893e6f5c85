// A pseudo-terminal pair in raw mode: the master side plays the board, the
// slave side is the "serial port" the link opens by name.
#pragma once

#include <string>

namespace tools {

struct PtyPair {
  int master = -1;
  int slave = -1;          // kept open so the master never sees a hang-up
  std::string slaveName;
  bool Open();
  void Close();
  ~PtyPair() { Close(); }
};

}  // namespace tools
