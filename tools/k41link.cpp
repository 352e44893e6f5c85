// Headless link driver: k41link --device PATH [--baud N]
// Reads console commands from standard input, one a line, hands each to the
// link console's command interpreter and handles received bytes until no
// reply is outstanding or 2 s pass without one. Everything the link writes to
// the two consoles goes to standard output, console 1 after "1| " and console 2
// after "2| " at the start of each line, CR as \r, ESC as \e and other control
// characters as \xHH. Exit 0 at the end of input, 2 if the device cannot be
// opened.
#include "link/VanTrel.h"
#include "link/qt/VanTrelSerial.h"
#include "platform/CodePage.h"
#include "platform/qt/VaComm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

class StdoutConsoles : public lnk::ConsoleWriter {
 public:
  void WriteLinkConsole(std::u16string_view t) override { Put(1, t); }
  void WriteConsole2(std::u16string_view t) override { Put(2, t); }
  void LinkConsoleLocalKey(char16_t) override {}
  // Ends a line left open, so the output ends with a line end.
  void EndLine() {
    if (FOpen) std::fputc('\n', stdout);
    FOpen = 0;
  }

 private:
  void Put(int console, std::u16string_view t) {
    std::u16string run;  // printable characters, converted together
    auto flush = [&] {
      std::fputs(k41::ToUtf8(run).c_str(), stdout);
      run.clear();
    };
    for (char16_t c : t) {
      if (FOpen != console) {
        flush();
        if (FOpen) std::fputc('\n', stdout);
        std::fprintf(stdout, "%d| ", console);
        FOpen = console;
      }
      if (c >= 0x20 && !(c >= 0x7F && c < 0xA0)) {
        run += c;
        continue;
      }
      flush();
      if (c == u'\n') {
        std::fputc('\n', stdout);
        FOpen = 0;
      } else if (c == u'\r') {
        std::fputs("\\r", stdout);
      } else if (c == 0x1B) {
        std::fputs("\\e", stdout);
      } else {
        std::fprintf(stdout, "\\x%02X", static_cast<unsigned>(c));
      }
    }
    flush();
    std::fflush(stdout);
  }
  int FOpen = 0;  // the console whose line is open on stdout
};

int Usage() {
  std::fprintf(stderr, "usage: k41link --device PATH [--baud N]\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string device;
  long baud = 230400;
  for (int i = 1; i < argc; ++i) {
    // Nothing but options is taken: "--" ends them, and nothing may follow.
    if (!std::strcmp(argv[i], "--")) {
      if (i + 1 < argc) return Usage();
      break;
    }
    if (!std::strcmp(argv[i], "--device") && i + 1 < argc) {
      device = argv[++i];
    } else if (!std::strcmp(argv[i], "--baud") && i + 1 < argc) {
      char* end = nullptr;
      baud = std::strtol(argv[++i], &end, 10);
      if (*end || baud <= 0 || baud > 100000000) return Usage();
    } else {
      return Usage();
    }
  }
  if (device.empty()) return Usage();

  QCoreApplication app(argc, argv);
  k41::TVaComm comm;
  comm.SetUserBaudrate(static_cast<int>(baud));
  lnk::VanTrelSerial serial(comm);
  try {
    serial.OpenDevice(device);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "k41link: %s\n", e.what());
    return 2;
  }
  QElapsedTimer sinceRx;
  sinceRx.start();
  auto receive = comm.OnRxChar;
  comm.OnRxChar = [&](int n) {
    sinceRx.restart();
    receive(n);
  };
  comm.OnHandlerError = [](const std::exception& e) {
    std::fprintf(stderr, "k41link: %s\n", e.what());
  };

  StdoutConsoles consoles;
  lnk::LinkHost host;
  lnk::SetConsoleWriter(&consoles);
  lnk::SetLinkTransport(&serial);
  lnk::SetLinkHost(&host);
  lnk::CreateConsoleEvaluator();

  QTimer wake;  // wakes the wait below to look at the clock
  wake.start(50);
  std::string line;
  while (std::getline(std::cin, line)) {
    // The console hands over its row without trailing blanks.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    try {
      lnk::VanTrelCommand(k41::FromUtf8(line));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "k41link: %s\n", e.what());
    }
    serial.Flush(5000);
    sinceRx.restart();
    app.processEvents();
    while (lnk::ReplyOutstanding() && comm.Active() && sinceRx.elapsed() < 2000)
      app.processEvents(QEventLoop::WaitForMoreEvents);
  }
  serial.Flush(5000);
  app.processEvents();
  lnk::SetLinkTransport(nullptr);
  consoles.EndLine();
  std::fflush(stdout);
  return 0;
}
