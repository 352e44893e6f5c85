// The simulated board monitor on a pseudo-terminal, for trying the link by
// hand: prints the device to open (k41link --device PATH), then serves until
// standard input ends. Lines on standard input script it:
//   mem ADDR WORD...   set memory (hexadecimal)
//   reg N VALUE        set a register (hexadecimal)
//   text TEXT          send a text for the second console
//   fault NAME         the next reply is faulty: badcheck, cutshort, stray,
//                      wrongaddress, noreply, oversized, long, empty, huge
#include "tools/lib/BoardMonitor.h"
#include "tools/lib/Pty.h"
#include "platform/CodePage.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

int main() {
  tools::PtyPair pty;
  if (!pty.Open()) {
    std::fprintf(stderr, "k41board: no pseudo-terminal\n");
    return 2;
  }
  tools::BoardMonitor board;
  board.Start(pty.master);
  std::printf("%s\n", pty.slaveName.c_str());
  std::fflush(stdout);

  const std::map<std::string, tools::BoardFault> faults = {
      {"badcheck", tools::BoardFault::BadCheck},   {"cutshort", tools::BoardFault::CutShort},
      {"stray", tools::BoardFault::StrayBytes},    {"wrongaddress", tools::BoardFault::WrongAddress},
      {"noreply", tools::BoardFault::NoReply},     {"oversized", tools::BoardFault::OversizedCount},
      {"long", tools::BoardFault::LongReply},      {"empty", tools::BoardFault::EmptyReply},
      {"huge", tools::BoardFault::HugeReply}};
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "mem" || word == "reg") {
      uint32_t address = 0, value = 0;
      std::vector<uint32_t> words;
      in >> std::hex >> address;
      while (in >> value) words.push_back(value);
      if (word == "mem") board.SetMemory(address, words);
      else if (!words.empty()) board.SetRegister(address, words[0]);
    } else if (word == "text") {
      std::string rest;
      std::getline(in >> std::ws, rest);
      board.PushText(k41::FromUtf8(rest));
    } else if (word == "fault" && in >> word && faults.count(word)) {
      board.Fault(faults.at(word));
    } else if (!word.empty()) {
      std::fprintf(stderr, "k41board: %s?\n", line.c_str());
    }
  }
  board.Stop();
  return 0;
}
