// Exceptions never cross the toolkit's event loop: every event handler, timer
// tick and slot runs through Guarded, which hands an escaped exception to the
// application-wide handler (the shell installs its own; until then the
// exception is dropped).
#pragma once

#include <exception>
#include <functional>

namespace k41 {

using TExceptionHandler = std::function<void(std::exception_ptr)>;

// Returns the previous handler.
TExceptionHandler SetApplicationExceptionHandler(TExceptionHandler h);
void HandleApplicationException(std::exception_ptr e);

template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

}  // namespace k41
