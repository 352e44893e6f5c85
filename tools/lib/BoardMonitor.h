// A simulated board monitor for the link's tests: memory, registers, calls,
// data sends and mode requests, answered over a file descriptor (the master
// side of a pseudo-terminal), with faults scripted one reply at a time. It has
// its own frame codec, written apart from the link's, so one mistake cannot
// hide in both.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tools {

// ---- The board's frame codec ----------------------------------------------

std::vector<uint8_t> BoardFrame(uint32_t header, const std::vector<uint32_t>& payload,
                                uint32_t checkError = 0);

struct BoardFrameIn {
  uint32_t header = 0;
  std::vector<uint32_t> payload;
};

class BoardDecoder {
 public:
  // Feeds one byte; true when it completed a frame whose check word holds.
  bool Feed(uint8_t b, BoardFrameIn& out);

 private:
  bool FInFrame = false, FEscaped = false;
  std::vector<uint8_t> FRaw;  // unstuffed bytes since the start byte
};

// ---- The monitor -----------------------------------------------------------

enum class BoardFault {
  BadCheck,        // the reply's check word is wrong
  CutShort,        // half the reply, then the whole reply
  StrayBytes,      // noise before the reply
  WrongAddress,    // the reply names the next address
  NoReply,         // the request is not answered
  OversizedCount,  // a whole, well-summed frame larger than the link holds
  LongReply,       // five words more than asked
  EmptyReply,      // the address and no words
  HugeReply,       // 70000 data words, more than a reply may carry
};

class BoardMonitor {
 public:
  ~BoardMonitor() { Stop(); }

  // Answers the requests in the bytes; returns the bytes to send back.
  std::vector<uint8_t> Feed(const uint8_t* bytes, size_t count);

  // Serves requests on fd in a thread until Stop.
  void Start(int fd);
  void Stop();
  // Sends a frame at once (text for the second console, acknowledgements).
  void Push(const std::vector<uint8_t>& bytes);
  void PushText(const std::u16string& text);

  // A call of this address answers with a text for the second console.
  void SetCallText(uint32_t address, const std::u16string& text);
  void Fault(BoardFault f);
  void SetMemory(uint32_t address, const std::vector<uint32_t>& words);
  uint32_t Memory(uint32_t address);
  void SetRegister(uint32_t reg, uint32_t value);
  uint32_t Register(uint32_t reg);
  std::vector<uint32_t> Calls();
  std::vector<std::vector<uint32_t>> DataSends();  // size word, then the words
  std::vector<uint32_t> Requests();                // headers in order

 private:
  std::vector<uint8_t> Answer(const BoardFrameIn& f);
  std::vector<uint8_t> Reply(uint32_t code, uint32_t address, std::vector<uint32_t> words);
  void WriteAll(const std::vector<uint8_t>& bytes);

  std::mutex FLock, FWriteLock;
  BoardDecoder FDecoder;
  std::map<uint32_t, uint32_t> FMemory, FRegisters;
  std::map<uint32_t, std::u16string> FCallTexts;
  std::vector<uint32_t> FCalls, FRequests;
  std::vector<std::vector<uint32_t>> FDataSends;
  std::deque<BoardFault> FFaults;
  int FFd = -1;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

}  // namespace tools
