// The one widget application of the page tests, on the offscreen platform.
#pragma once

#include <QApplication>

#include <cstdlib>

namespace pagestest {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_pages";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace pagestest
