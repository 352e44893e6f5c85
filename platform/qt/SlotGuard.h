// Exceptions never cross Qt's event loop: every slot of a page runs through
// this guard, which hands an escaped exception to the window's handler.
#pragma once

#include <exception>
#include <functional>
#include <stdexcept>

namespace k41 {

template <class Handler>
void GuardSlot(Handler&& onError, const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    onError(e);
  } catch (...) {
    onError(std::runtime_error("unknown exception"));
  }
}

}  // namespace k41
