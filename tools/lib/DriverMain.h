// The drivers' main: an exception that escapes a run (no memory for a huge
// input, above all) is reported on standard error and ends the driver with
// exit code 2, "could not run", instead of an abort.
#pragma once

#include <cstdio>
#include <exception>
#include <new>

namespace tools {

template <class Run>
int GuardedMain(const char* tool, Run run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", tool);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
  }
  return 2;
}

}  // namespace tools
