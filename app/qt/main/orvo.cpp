// The program: the application object, the main window and its dialogs, the
// message loop.
#include <QApplication>

#include "app/qt/Unit1.h"

namespace {

// Exceptions never cross the event loop: whatever escapes a handler that is
// not the window's own goes to the window's handler too.
class TOrvoApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* e) override {
    try {
      return QApplication::notify(receiver, e);
    } catch (const std::exception& ex) {
      if (app::Form1) app::Form1->HandleException(&ex);
    } catch (...) {
      if (app::Form1) app::Form1->HandleException(nullptr);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  TOrvoApplication a(argc, argv);
  // No display name: the window system would append it to every caption.
  QApplication::setApplicationName("orvo");
  QStringList args = QApplication::arguments();
  args.removeFirst();
  app::TForm1 form(args);
  form.show();
  return a.exec();
}
