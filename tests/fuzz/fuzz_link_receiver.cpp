// Everything the board sends is untrusted: any byte stream, and any frame
// with a good check word, whatever request is waiting for it, must be taken
// without reading or writing out of bounds and without hanging.
#include "link/VanTrel.h"
#include "link/VanTrelState.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Sink : lnk::ConsoleWriter, lnk::LinkTransport, lnk::LinkHost {
  void WriteLinkConsole(std::u16string_view) override {}
  void WriteConsole2(std::u16string_view) override {}
  void LinkConsoleLocalKey(char16_t) override {}
  bool Ready() override { return true; }
  void Send(const uint8_t*, size_t) override {}
  bool ShowCommsWords() override { return words; }
  bool words = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sink sink;
  lnk::TVanTrelState link;  // every input starts from the link at its start
  lnk::TVanTrelScope current{link};
  lnk::SetConsoleWriter(&sink);
  lnk::SetLinkTransport(&sink);
  lnk::SetLinkHost(&sink);
  lnk::CreateConsoleEvaluator();
  size_t i = 0;
  auto byte = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
  auto word = [&] {
    uint32_t w = 0;
    for (int k = 0; k < 4; ++k) w |= uint32_t(byte()) << (8 * k);
    return w;
  };
  while (i < size) {
    // A bulk read's file that cannot be written raises, as the window's
    // guard sees it.
    try {
      switch (byte() % 7) {
        case 0: {  // raw bytes on the line
          for (int n = byte(); n > 0 && i < size; --n) lnk::ReceiveByte(byte());
          break;
        }
        case 1: {  // a frame with a good check word and as many words as the input has
          uint32_t header = word();
          uint32_t n = std::min<uint32_t>(header & 0xFFFFFF, static_cast<uint32_t>((size - i) / 4));
          std::vector<uint32_t> w = {(header & 0xFF000000) | n};
          for (uint32_t k = 0; k < n; ++k) w.push_back(word());
          for (uint8_t b : lnk::EncodeFrame(w)) lnk::ReceiveByte(b);
          break;
        }
        case 2: {  // a request, so that the next reply has a continuation
          uint32_t address = word();
          lnk::SendReadMemory(address, byte(), byte() % 8, 0);
          break;
        }
        case 3:
          lnk::StartBulkRead(word(), word(), u"/dev/null");
          break;
        case 4: {  // a console command
          std::u16string line;
          for (int n = byte() % 40; n > 0 && i < size; --n) line += char16_t(byte());
          // The bulk read writes the file it names: never a path out of here.
          if (!line.empty() && line[0] == u'>') std::replace(line.begin(), line.end(), u'/', u'_');
          lnk::VanTrelCommand(line);
          break;
        }
        case 5:
          lnk::VanTrelConsoleKey(byte());
          break;
        case 6:
          sink.words = !sink.words;
          break;
      }
    } catch (const k41::Exception&) {
    }
  }
  return 0;
}
