#include "platform/EventGuard.h"

#include <utility>

namespace k41 {

namespace {
TExceptionHandler& Handler() {
  static TExceptionHandler h;
  return h;
}
}  // namespace

TExceptionHandler SetApplicationExceptionHandler(TExceptionHandler h) { return std::exchange(Handler(), std::move(h)); }

void HandleApplicationException(std::exception_ptr e) {
  // A handler that throws in turn must not take the event loop down either.
  try {
    if (Handler()) Handler()(e);
  } catch (...) {
  }
}

}  // namespace k41
