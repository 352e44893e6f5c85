/*
 * Plays the board's side of the link over a file descriptor: request bytes go in, framed replies
 * come out. A serving thread reads the descriptor and feeds a decoder that keeps a partial frame
 * between reads. A completed request is logged and, where its code calls for a reply, answered
 * from the stored state. FLock guards that state and the fault queue, while FWriteLock keeps a
 * reply and a frame pushed by another thread from mixing. FLock is released before a reply is
 * written, so a slow write does not hold up the setters and getters.
 */
#include "tools/lib/BoardMonitor.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tools {

// ---- Codec -----------------------------------------------------------------

std::vector<uint8_t> BoardFrame(uint32_t header, const std::vector<uint32_t>& payload,
                                uint32_t checkError) {
  std::vector<uint32_t> words;
  words.push_back(header);
  words.insert(words.end(), payload.begin(), payload.end());
  uint64_t total = 0;
  for (uint32_t w : words) total += w;
  // Makes the sum of all words zero modulo 2^32: header 0x03000000 without payload gets
  // 0xFD000000. A checkError of 1 leaves the sum at 1, so the receiver's test fails.
  words.push_back(static_cast<uint32_t>(0x100000000ull - (total & 0xFFFFFFFFull)) + checkError);
  std::vector<uint8_t> out = {0xFF, 0xA7};
  for (uint32_t w : words) {
    const uint8_t bytes[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
    for (uint8_t b : bytes) {
      // The start and escape values must not appear raw inside a frame, check word included: 0xA6
      // goes out as A6 00 and 0xA7 as A6 01.
      if (b == 0xA6 || b == 0xA7) {
        out.push_back(0xA6);
        out.push_back(b - 0xA6);
      } else {
        out.push_back(b);
      }
    }
  }
  return out;
}

bool BoardDecoder::Feed(uint8_t b, BoardFrameIn& out) {
  // Stuffed data holds no raw 0xA7, so this byte restarts collection even in mid-frame or after an
  // escape. That is how the decoder recovers from a cut frame.
  if (b == 0xA7) {
    FInFrame = true;
    FEscaped = false;
    FRaw.clear();
    return false;
  }
  if (!FInFrame) return false;
  if (b == 0xA6 && !FEscaped) {
    FEscaped = true;
    return false;
  }
  if (FEscaped) {
    FEscaped = false;
    if (b > 1) {  // no such escape: the frame is broken
      FInFrame = false;
      return false;
    }
    b = static_cast<uint8_t>(0xA6 + b);
  }
  FRaw.push_back(b);
  auto word = [&](size_t i) {
    return uint32_t(FRaw[4 * i]) | uint32_t(FRaw[4 * i + 1]) << 8 |
           uint32_t(FRaw[4 * i + 2]) << 16 | uint32_t(FRaw[4 * i + 3]) << 24;
  };
  // Wait for whole words, at least header and check word. The header's low 24 bits count the
  // payload words, so a frame has n + 2 words: 8 unstuffed bytes when n is 0.
  if (FRaw.size() < 8 || FRaw.size() % 4) return false;
  size_t n = word(0) & 0xFFFFFF;
  if (FRaw.size() / 4 < n + 2) return false;
  FInFrame = false;
  uint32_t sum = 0;
  for (size_t i = 0; i < n + 2; ++i) sum += word(i);
  if (sum != 0) return false;
  out.header = word(0);
  out.payload.clear();
  for (size_t i = 1; i <= n; ++i) out.payload.push_back(word(i));
  return true;
}

// ---- Monitor ---------------------------------------------------------------

std::vector<uint8_t> BoardMonitor::Feed(const uint8_t* bytes, size_t count) {
  std::vector<uint8_t> out;
  BoardFrameIn f;
  for (size_t i = 0; i < count; ++i) {
    if (!FDecoder.Feed(bytes[i], f)) continue;
    // Answer and Reply touch the shared state without locking, so FLock must be held here. The
    // mutex is not recursive: neither may call the public setters or getters.
    std::lock_guard<std::mutex> g(FLock);
    FRequests.push_back(f.header);
    std::vector<uint8_t> a = Answer(f);
    out.insert(out.end(), a.begin(), a.end());
  }
  return out;
}

std::vector<uint8_t> BoardMonitor::Reply(uint32_t code, uint32_t address,
                                         std::vector<uint32_t> words) {
  BoardFault fault = BoardFault::NoReply;
  // Uses up one queued fault per call. Board calls, register writes and data sends are answered
  // without Reply, so a fault waits for the next memory read, register read or memory write.
  bool faulted = !FFaults.empty();
  if (faulted) {
    fault = FFaults.front();
    FFaults.pop_front();
  }
  auto frame = [&](const std::vector<uint32_t>& w, uint32_t checkError = 0) {
    std::vector<uint32_t> p = {address};
    p.insert(p.end(), w.begin(), w.end());
    return BoardFrame((code << 24) | uint32_t(p.size()), p, checkError);
  };
  // Code 0x03 acknowledges a memory write with an empty payload. Other replies lead with the
  // address, which the header counts too: two data words give a count of 3.
  if (!faulted) return code == 0x03 ? BoardFrame(0x03000000, {}) : frame(words);
  switch (fault) {
    case BoardFault::BadCheck:
      return code == 0x03 ? BoardFrame(0x03000000, {}, 1) : frame(words, 1);
    case BoardFault::CutShort: {
      std::vector<uint8_t> whole = code == 0x03 ? BoardFrame(0x03000000, {}) : frame(words);
      std::vector<uint8_t> out(whole.begin(), whole.begin() + whole.size() / 2);
      out.insert(out.end(), whole.begin(), whole.end());
      return out;
    }
    case BoardFault::StrayBytes: {
      // None of these bytes is 0xA7, so no frame starts before the real one.
      std::vector<uint8_t> out = {0x00, 0x13, 0xA6, 0x00, 0x42, 0xA6};
      std::vector<uint8_t> whole = code == 0x03 ? BoardFrame(0x03000000, {}) : frame(words);
      out.insert(out.end(), whole.begin(), whole.end());
      return out;
    }
    case BoardFault::WrongAddress:
      // The frame lambda holds address by reference, so the increment reaches the reply.
      ++address;
      return frame(words);
    case BoardFault::NoReply:
      return {};
    case BoardFault::OversizedCount:
      return frame(std::vector<uint32_t>(524288 + 8, 0x11111111));
    case BoardFault::LongReply:
      for (uint32_t i = 0; i < 5; ++i) words.push_back(0xEEEE0000 + i);
      return frame(words);
    case BoardFault::EmptyReply:
      return frame({});
    case BoardFault::HugeReply:
      return frame(std::vector<uint32_t>(70000, 0x22222222));
  }
  return {};
}

std::vector<uint8_t> BoardMonitor::Answer(const BoardFrameIn& f) {
  const std::vector<uint32_t>& p = f.payload;
  const uint32_t code = f.header >> 24;
  const uint32_t address = p.empty() ? 0 : p[0];
  switch (code) {
    case 0x01:
    case 0x11: {
      if (p.size() < 2) return {};
      uint32_t count = p[1] > 65536 ? 65536 : p[1];
      std::map<uint32_t, uint32_t>& store = code == 0x01 ? FMemory : FRegisters;
      std::vector<uint32_t> words;
      for (uint32_t i = 0; i < count; ++i) {
        // Looked up with find, so reading an unset cell yields 0 without creating an entry.
        auto it = store.find(address + i);
        words.push_back(it == store.end() ? 0 : it->second);
      }
      return Reply(code == 0x01 ? 0x02 : 0x10, address, words);
    }
    case 0x02:
      for (size_t i = 1; i < p.size(); ++i) FMemory[address + uint32_t(i - 1)] = p[i];
      return Reply(0x03, address, {});
    case 0x04: {
      if (p.empty()) return {};
      // Logged before the text lookup, so a call without a text is recorded although it gets no
      // reply.
      FCalls.push_back(address);
      auto it = FCallTexts.find(address);
      if (it == FCallTexts.end()) return {};
      std::vector<uint32_t> words(it->second.begin(), it->second.end());
      return BoardFrame(0x0C000000 | uint32_t(words.size()), words);
    }
    case 0x10:
      for (size_t i = 1; i < p.size(); ++i) FRegisters[address + uint32_t(i - 1)] = p[i];
      if (address == 1 && p.size() == 2 && p[1] >= 1 && p[1] <= 8) {
        // A mode starts: its results, as a packed stream of three values.
        return BoardFrame(0x40000000 | 4, {6, p[1], 0xFF030201u, 0});
      }
      return {};
    case 0x20:
      FDataSends.push_back(p);
      return BoardFrame(0x20000000, {});
    default:
      return {};
  }
}

void BoardMonitor::WriteAll(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> g(FWriteLock);
  size_t done = 0;
  while (done < bytes.size() && !FStop) {
    // A write may take only part of the bytes, so the loop goes on from done. EINTR and EAGAIN
    // lead to a wait of up to 100 ms and another look at FStop; other errors drop the rest.
    ssize_t n = ::write(FFd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    } else {
      pollfd p{FFd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
}

void BoardMonitor::Start(int fd) {
  // Joins an earlier thread first: assigning over a joinable std::thread would terminate the
  // program. Stop also sets FStop, so it must be cleared before the new thread starts.
  Stop();
  FFd = fd;
  FStop = false;
  FThread = std::thread([this] {
    uint8_t buf[4096];
    while (!FStop) {
      pollfd p{FFd, POLLIN, 0};
      // The 50 ms timeout lets the thread notice FStop while no requests arrive.
      if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) continue;
      ssize_t n = ::read(FFd, buf, sizeof buf);
      if (n <= 0) continue;
      std::vector<uint8_t> out = Feed(buf, static_cast<size_t>(n));
      if (!out.empty()) WriteAll(out);
    }
  });
}

void BoardMonitor::Stop() {
  FStop = true;
  if (FThread.joinable()) FThread.join();
}

void BoardMonitor::Push(const std::vector<uint8_t>& bytes) { WriteAll(bytes); }

void BoardMonitor::PushText(const std::u16string& text) {
  std::vector<uint32_t> words(text.begin(), text.end());
  // Each UTF-16 unit takes one word, and no address precedes them: "Hi" gives a count of 2.
  Push(BoardFrame(0x0C000000 | uint32_t(words.size()), words));
}

void BoardMonitor::SetCallText(uint32_t address, const std::u16string& text) {
  std::lock_guard<std::mutex> g(FLock);
  FCallTexts[address] = text;
}

void BoardMonitor::Fault(BoardFault f) {
  std::lock_guard<std::mutex> g(FLock);
  FFaults.push_back(f);
}

void BoardMonitor::SetMemory(uint32_t address, const std::vector<uint32_t>& words) {
  std::lock_guard<std::mutex> g(FLock);
  for (size_t i = 0; i < words.size(); ++i) FMemory[address + uint32_t(i)] = words[i];
}

uint32_t BoardMonitor::Memory(uint32_t address) {
  std::lock_guard<std::mutex> g(FLock);
  auto it = FMemory.find(address);
  return it == FMemory.end() ? 0 : it->second;
}

void BoardMonitor::SetRegister(uint32_t reg, uint32_t value) {
  std::lock_guard<std::mutex> g(FLock);
  // Only stores the value; a mode starts only through a register write request from the link.
  FRegisters[reg] = value;
}

uint32_t BoardMonitor::Register(uint32_t reg) {
  std::lock_guard<std::mutex> g(FLock);
  auto it = FRegisters.find(reg);
  return it == FRegisters.end() ? 0 : it->second;
}

std::vector<uint32_t> BoardMonitor::Calls() {
  std::lock_guard<std::mutex> g(FLock);
  return FCalls;
}

std::vector<std::vector<uint32_t>> BoardMonitor::DataSends() {
  std::lock_guard<std::mutex> g(FLock);
  return FDataSends;
}

std::vector<uint32_t> BoardMonitor::Requests() {
  std::lock_guard<std::mutex> g(FLock);
  return FRequests;
}

}  // namespace tools
