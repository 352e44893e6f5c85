// The link wired to recording fakes, with the simulated board answering in
// process: Pump() hands what the link sent to the board and the board's answer
// back to the link until nothing more is sent.
#pragma once

#include "link/VanTrel.h"
#include "link/VanTrelState.h"
#include "tools/lib/BoardMonitor.h"
#include "assembler/Evaluator.h"

#include <gtest/gtest.h>

struct LinkRecorder : lnk::ConsoleWriter, lnk::LinkTransport, lnk::LinkHost {
  std::u16string console1, console2, localKeys;
  bool ready = true, words = false, bytes = false;
  std::vector<std::vector<uint8_t>> sent;
  int sourcePage = 0, scanResults = 0;

  void WriteLinkConsole(std::u16string_view t) override { console1 += t; }
  void WriteConsole2(std::u16string_view t) override { console2 += t; }
  void LinkConsoleLocalKey(char16_t k) override { localKeys += k; }
  bool Ready() override { return ready; }
  void Send(const uint8_t* b, size_t n) override { sent.emplace_back(b, b + n); }
  bool ShowCommsWords() override { return words; }
  bool ShowCommsBytes() override { return bytes; }
  void ShowSourcePage() override { ++sourcePage; }
  void ParseScanResults() override { ++scanResults; }
};

// Each test has a link of its own, current while the test runs.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override { FreshLink(); }

  // The link at its start, wired to the recorder.
  void FreshLink() {
    link = lnk::TVanTrelState();
    lnk::SetConsoleWriter(&rec);
    lnk::SetLinkTransport(&rec);
    lnk::SetLinkHost(&rec);
    lnk::CreateConsoleEvaluator();
  }

  static void Receive(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) lnk::ReceiveByte(b);
  }

  // The frames the link has sent so far, decoded by the board's codec.
  std::vector<tools::BoardFrameIn> Sent() const {
    std::vector<tools::BoardFrameIn> out;
    tools::BoardDecoder d;
    tools::BoardFrameIn f;
    for (auto& frame : rec.sent)
      for (uint8_t b : frame)
        if (d.Feed(b, f)) out.push_back(f);
    return out;
  }

  // Plays the board until the link sends nothing more; returns the frames sent.
  void Pump() {
    while (pumped < rec.sent.size()) {
      std::vector<uint8_t> frame = rec.sent[pumped++];
      Receive(board.Feed(frame.data(), frame.size()));
    }
  }
  void ClearSent() {
    rec.sent.clear();
    pumped = 0;
  }

  void Command(const std::u16string& line) { lnk::VanTrelCommand(line); }

  // A frame answering a read, and what the link console shows for it.
  struct ReplyCase {
    const char* name;
    uint32_t header;
    std::vector<uint32_t> payload;
    std::u16string line;
  };
  // For each case on a fresh link: `first` is answered by the board, filling
  // the reply area, then `second` is answered by the case's frame alone.
  template <size_t N>
  void CheckSecondReplies(const ReplyCase (&cases)[N], const std::u16string& first,
                          const std::u16string& second, bool browse) {
    for (const auto& c : cases) {
      FreshLink();
      Command(first);
      Pump();
      ClearSent();
      rec.console1.clear();
      Command(second);
      Receive(tools::BoardFrame(c.header, c.payload));
      EXPECT_EQ(rec.console1, c.line) << c.name;
      if (!browse) continue;
      lnk::VanTrelConsoleKey(2);  // the browse goes on
      EXPECT_EQ(rec.sent.size(), 2u) << c.name;
    }
  }

  lnk::TVanTrelState link;
  lnk::TVanTrelScope current{link};
  LinkRecorder rec;
  tools::BoardMonitor board;
  size_t pumped = 0;
};
