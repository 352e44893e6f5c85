// Requests, the continuation of the last one, the browse modes, the bulk read
// into a file and the console output routines.
#include "link/VanTrel.h"
#include "link/VanTrelState.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace lnk {

// ---- Console output --------------------------------------------------------

void ConsoleWrite(std::u16string_view text) {
  if (VanTrel().Writer) VanTrel().Writer->WriteLinkConsole(text);
}

void ConsoleWriteLine(std::u16string_view text) {
  std::u16string s(text);
  s += u"\r\n";
  ConsoleWrite(s);
}

void Console2WriteLine(std::u16string_view text) {
  std::u16string s(text);
  s += u"\r\n";
  if (VanTrel().Writer) VanTrel().Writer->WriteConsole2(s);
}

// ---- Senders ---------------------------------------------------------------

namespace {

// Every sender records what to do with the answer, then sends. Only a frame
// that actually went out leaves a reply outstanding.
void Send(uint8_t cont, uint8_t cont2, const std::vector<uint32_t>& words) {
  TVanTrelState& s = VanTrel();
  s.Cont = cont;
  s.Cont2 = cont2;
  s.Outstanding = false;
  bool sent = LinkReady();
  SendFrame(words);
  s.Outstanding = sent && cont >= 1 && cont <= 5;
}

std::vector<uint32_t> BlockFrame(uint32_t code, uint32_t address, uint32_t count,
                                 const uint32_t* data) {
  count &= 0xFFFFFF;
  if (count == 0xFFFFFF) count = 0xFFFFFE;  // the address takes one payload word
  std::vector<uint32_t> w;
  w.reserve(count + 2);
  w.push_back((code << 24) + count + 1);
  w.push_back(address);
  w.insert(w.end(), data, data + count);
  return w;
}

}  // namespace

void SendReadMemory(uint32_t address, uint32_t count, uint8_t cont, uint8_t cont2) {
  Send(cont, cont2, {0x01000002, address, count});
}

void SendWriteMemory(uint32_t address, uint32_t count, const uint32_t* data, uint8_t cont,
                     uint8_t cont2) {
  Send(cont, cont2, BlockFrame(0x02, address, count, data));
}

void SendCall(uint32_t address, uint8_t cont, uint8_t cont2) {
  Send(cont, cont2, {0x04000001, address});
}

void SendWriteRegisters(uint32_t address, uint32_t count, const uint32_t* values, uint8_t cont,
                        uint8_t cont2) {
  Send(cont, cont2, BlockFrame(0x10, address, count, values));
}

void SendReadRegisters(uint32_t reg, uint32_t count, uint8_t cont, uint8_t cont2) {
  Send(cont, cont2, {0x11000002, reg, count});
}

void SendWriteRegister(uint32_t reg, uint32_t value, uint8_t cont, uint8_t cont2) {
  Send(cont, cont2, {0x10000002, reg & 0xFFFF, value});
}

void SendData(const std::vector<uint8_t>& bytes) {
  size_t d = (bytes.size() + 3) / 4;
  std::vector<uint32_t> w(d + 2, 0);
  w[0] = 0x20000000 + ((d + 1) & 0xFFFFFF);
  w[1] = static_cast<uint32_t>(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) w[2 + i / 4] |= uint32_t(bytes[i]) << (8 * (i % 4));
  Send(0, 0, w);
}

// ---- Replies ---------------------------------------------------------------

bool ReplyOutstanding() { return VanTrel().Outstanding; }
uint8_t ContinuationCode() { return VanTrel().Cont; }
uint8_t ConsoleMode() { return VanTrel().ConsoleMode; }
uint32_t ReplyAddress() { return VanTrel().ReplyAddress; }
uint32_t ReplyCount() { return VanTrel().ReplyCount; }
const uint32_t* ReplyData() { return VanTrel().ReplyData.data(); }

void ContinueRequest(uint8_t code) {
  VanTrel().Outstanding = false;
  switch (code) {
    case 1: ShowMemoryLine(); break;
    case 2: ModifyRun(); break;
    case 3: ShowModifyLine(); break;
    case 4: ShowRegisterLine(); break;
    case 5: BulkReply(); break;
    case 6: BulkFailed(); break;
    default: break;
  }
}

void ShowTextReply() {
  TVanTrelState& s = VanTrel();
  std::u16string text;
  for (uint32_t i = 0; i < s.N; ++i) text += static_cast<char16_t>(s.Payload[i] & 0xFFFF);
  if (!text.empty()) Console2WriteLine(u"Rx: " + text);
}

void ClearRegisterNames() {
  for (auto& n : VanTrel().RegisterNames) n.clear();
}

void SetRegisterName(uint32_t index, const std::u16string& name) {
  if (index < VanTrel().RegisterNames.size()) VanTrel().RegisterNames[index] = name;
}

// ---- Memory browse ---------------------------------------------------------

namespace {

const std::u16string kClearRow = u"\r\x1B";

void BrowseRead(bool memory) {
  if (memory) SendReadMemory(VanTrel().Mem.At, 8, 1, 0);
  else SendReadRegisters(VanTrel().Reg.At, 1, 4, 0);
}

void BrowseStep(bool memory, int direction) {
  TBrowse& b = memory ? VanTrel().Mem : VanTrel().Reg;
  if (b.Busy) return;
  b.Busy = true;
  b.Direction = direction >= 0 ? 1 : -1;
  const uint32_t stride = memory ? 8 : 1;
  if (direction > 0) {
    b.At += stride;
    ConsoleWrite(u"\x02");
  } else if (direction < 0) {
    b.At -= stride;
    ConsoleWrite(u"\x01");
  }
  BrowseRead(memory);
}

// A reply arrived, shown or not: the next repeated step may go.
void BrowseReplied(bool memory) {
  TBrowse& b = memory ? VanTrel().Mem : VanTrel().Reg;
  b.Busy = false;
  if (b.Repeat > 0) {
    --b.Repeat;
    BrowseStep(memory, b.Direction);
  }
}

// The value of a register word read as a single-precision number, as
// " (%14.8f)"; empty for a signalling not-a-number, which cannot be converted.
std::u16string FloatPart(uint32_t w) {
  uint32_t exponent = (w >> 23) & 0xFF, mantissa = w & 0x7FFFFF;
  std::string text;
  if (exponent == 0xFF && mantissa != 0) {
    if (!(mantissa & 0x400000)) return {};
    text = "NAN";
  } else if (exponent == 0xFF) {
    text = (w >> 31) ? "-INF" : "INF";
  } else {
    float f;
    std::memcpy(&f, &w, 4);
    char buf[80];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(f),
                           std::chars_format::fixed, 8);
    text.assign(buf, r.ptr);
  }
  if (text.size() < 14) text.insert(0, 14 - text.size(), ' ');
  return u" (" + k41::FromCodePage(text) + u")";
}

}  // namespace

namespace {

void StartBrowse(bool memory, uint32_t at) {
  TBrowse& b = memory ? VanTrel().Mem : VanTrel().Reg;
  b.At = at;
  b.Busy = true;
  BrowseRead(memory);
  VanTrel().ConsoleMode = memory ? 1 : 2;
}

}  // namespace

void StartMemoryBrowse(uint32_t address) { StartBrowse(true, address); }
void StartRegisterBrowse(uint32_t reg) { StartBrowse(false, reg); }

// Only the words this reply carried: the data area still holds those of
// earlier replies, which lay at other addresses.
void ShowMemoryLine() {
  TVanTrelState& s = VanTrel();
  if (s.Mem.At == s.ReplyAddress && s.ReplyWords > 0) {
    std::u16string line = kClearRow + Hex(s.Mem.At & 0xFFFFFF, 6) + u" ";
    for (uint32_t i = 0; i < s.ReplyWords && i < 8; ++i) line += Hex(s.ReplyData[i], 8) + u" ";
    ConsoleWrite(line);
  }
  BrowseReplied(true);
}

// As the memory line: an acknowledgement keeps the last reply's address and
// count, which may well be those of this register.
void ShowRegisterLine() {
  TVanTrelState& s = VanTrel();
  if (s.Reg.At == s.ReplyAddress && s.ReplyWords > 0) {
    std::u16string line = kClearRow + Hex(s.Reg.At & 0xFFFF, 4) + u" ";
    for (uint32_t i = 0; i < s.ReplyWords; ++i)
      line += Hex(s.ReplyData[i], 8) + FloatPart(s.ReplyData[i]) + u" ";
    if (s.ReplyWords == 1)
      line += u" ; " + (s.Reg.At < 64 ? s.RegisterNames[s.Reg.At] : std::u16string());
    ConsoleWrite(line);
  }
  BrowseReplied(false);
}

void VanTrelConsoleKey(char16_t key) {
  TVanTrelState& s = VanTrel();
  if (s.ConsoleMode == 0) {
    if (s.Writer) s.Writer->LinkConsoleLocalKey(key);
    return;
  }
  bool memory = s.ConsoleMode == 1;
  int32_t& repeat = memory ? s.Mem.Repeat : s.Reg.Repeat;
  int direction;
  switch (key) {
    case 1: repeat = 0; direction = -1; break;
    case 2: case 13: repeat = 0; direction = 1; break;
    case 5: repeat = 8; direction = -1; break;
    case 6: repeat = 8; direction = 1; break;
    case 32: repeat = 0; direction = 0; break;
    default:
      ConsoleWrite(u"\n\x1B");
      s.ConsoleMode = 0;
      return;
  }
  BrowseStep(memory, direction);
}

// ---- Bulk read into a file -------------------------------------------------

void BulkFailed() {
  TVanTrelState& s = VanTrel();
  if (!s.BulkActive) return;
  s.BulkActive = false;
  s.BulkBuffer = {};
  ConsoleWrite(u"failed");
}

namespace {

void BulkFinish() {
  TVanTrelState& s = VanTrel();
  std::string name = k41::ToUtf8(s.BulkFileName);
  s.BulkActive = false;
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) throw k41::Exception(u"Cannot create file \"" + s.BulkFileName + u"\"");
  std::vector<uint8_t> bytes(s.BulkBuffer.size() * 4);
  for (size_t i = 0; i < s.BulkBuffer.size(); ++i)
    for (int k = 0; k < 4; ++k) bytes[4 * i + k] = (s.BulkBuffer[i] >> (8 * k)) & 0xFF;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  s.BulkBuffer = {};
  if (!ok) throw k41::Exception(u"Cannot write file \"" + s.BulkFileName + u"\"");
  ConsoleWrite(u"ok");
}

void BulkStep() {
  TVanTrelState& s = VanTrel();
  uint32_t remaining = s.BulkCount - (s.BulkCurrent - s.BulkStart);
  if (remaining == 0) {
    BulkFinish();
    return;
  }
  s.BulkAsked = remaining < 256 ? remaining : 256;
  SendReadMemory(s.BulkCurrent, s.BulkAsked, 5, 6);
}

}  // namespace

void StartBulkRead(uint32_t start, uint32_t count, const std::u16string& fileName) {
  TVanTrelState& s = VanTrel();
  if (count >= 0x80000000u) {  // far beyond any memory; refused
    ConsoleWrite(u"failed");
    return;
  }
  s.BulkActive = true;
  s.BulkStart = start;
  s.BulkCount = count;
  s.BulkFileName = fileName;
  s.BulkBuffer.clear();  // grows as the blocks arrive
  s.BulkCurrent = start;
  BulkStep();
}

void BulkReply() {
  TVanTrelState& s = VanTrel();
  if (!s.BulkActive) return;  // a late or repeated block after "ok" or "failed"
  if (s.ReplyAddress != s.BulkCurrent) {
    BulkFailed();
    return;
  }
  // The board is trusted no further than the block asked for; an empty block
  // would ask for the same block for ever.
  uint32_t n = s.ReplyCount < s.BulkAsked ? s.ReplyCount : s.BulkAsked;
  if (n == 0) {
    BulkFailed();
    return;
  }
  s.BulkBuffer.insert(s.BulkBuffer.end(), s.ReplyData.begin(), s.ReplyData.begin() + n);
  s.BulkCurrent += n;
  BulkStep();
}

}  // namespace lnk
