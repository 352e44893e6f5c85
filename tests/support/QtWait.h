// For tests that need Qt's event loop: the one application object, and a wait
// that runs the loop until a condition holds (the limit only stops a hang).
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace tools {

inline QCoreApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

inline bool WaitUntil(const std::function<bool()>& cond, int limitMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > limitMs) return false;
    TestApp().processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace tools
