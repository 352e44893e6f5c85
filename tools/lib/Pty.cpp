/*
 * Opens a pseudo-terminal pair whose master does not block; if a checked step fails, Close
 * releases what was opened, leaving both descriptors at -1.
 */
#include "tools/lib/Pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace tools {

bool PtyPair::Open() {
  Close();
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    Close();
    return false;
  }
  const char* name = ptsname(master);
  if (!name) {
    Close();
    return false;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  slaveName = name;
  slave = ::open(name, O_RDWR | O_NOCTTY);
  if (slave < 0) {
    Close();
    return false;
  }
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  return true;
}

// The -1 marks make a second call harmless, as when the destructor follows an explicit Close.
void PtyPair::Close() {
  if (slave >= 0) ::close(slave);
  if (master >= 0) ::close(master);
  slave = master = -1;
}

}  // namespace tools
