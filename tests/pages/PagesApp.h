// The one widget application of the page tests, on the offscreen platform,
// with the control layer's Qt platform installed.
#pragma once

#include <QApplication>

#include <cstdlib>

#include "platform/qt/QtControlHost.h"

namespace pagestest {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_pages";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto* a = new QApplication(argc, argv);
    // The self-drawn controls' services, as the main window installs them.
    static k41::TQtPlatform platform;
    return a;
  }();
  return *app;
}

}  // namespace pagestest
