// Frames: the sender, the byte and word receiver, and the dispatcher.
#include "link/VanTrel.h"
#include "link/VanTrelState.h"
#include "emulator/K4180_Emulator.h"

namespace lnk {

void SetConsoleWriter(ConsoleWriter* writer) { VanTrel().Writer = writer; }
void SetLinkTransport(LinkTransport* transport) { VanTrel().Transport = transport; }
void SetLinkHost(LinkHost* host) { VanTrel().Host = host; }

// Pads with zeros and drops the digits that do not fit: 0x1A7 with two digits gives "A7".
std::u16string Hex(uint32_t v, int digits) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string s(digits, u'0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[i] = kDigits[v & 15];
  return s;
}

// ---- Sender ----------------------------------------------------------------

namespace {

// Sends the low byte first. 0xA6 becomes A6 00 and 0xA7 becomes A6 01, so a bare 0xA7 on the line
// can only be a frame start. The word 0x000000A7 goes out as A6 01 00 00 00.
void PutStuffed(std::vector<uint8_t>& buf, uint32_t w) {
  for (int i = 0; i < 4; ++i, w >>= 8) {
    uint8_t b = w & 0xFF;
    if (b == kFrameEscape) {
      buf.push_back(kFrameEscape);
      buf.push_back(0x00);
    } else if (b == kFrameStart) {
      buf.push_back(kFrameEscape);
      buf.push_back(0x01);
    } else {
      buf.push_back(b);
    }
  }
}

// Negates the sum of the header and n payload words, so that the receiver's sum over all words,
// this one included, wraps to zero. For 0x02000001 and 0x00000010 it is 0xFDFFFFEF.
uint32_t CheckWord(const std::vector<uint32_t>& words, uint32_t n) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i <= n; ++i) sum += words[i];
  return 0u - sum;
}

}  // namespace

// The buffer grows with the frame, so a download with every byte stuffed and
// the largest data send go out whole.
std::vector<uint8_t> EncodeFrame(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> buf;
  if (words.empty()) return buf;
  uint32_t n = words[0] & 0xFFFFFF;
  // The header's low 24 bits give the payload count; the clamp keeps the loops from reading past
  // the words passed in.
  if (n > words.size() - 1) n = static_cast<uint32_t>(words.size() - 1);
  buf.reserve(2 + 4 * (n + 2) + 64);
  buf.push_back(kFrameLead);
  buf.push_back(kFrameStart);
  for (uint32_t i = 0; i <= n; ++i) PutStuffed(buf, words[i]);
  PutStuffed(buf, CheckWord(words, n));
  return buf;
}

namespace {
bool Emulating() { return VanTrel().Host && VanTrel().Host->EmulateSerialPort(); }
}  // namespace

bool LinkReady() { return Emulating() || (VanTrel().Transport && VanTrel().Transport->Ready()); }

void SendFrame(const std::vector<uint32_t>& words) {
  TVanTrelState& s = VanTrel();
  if (!LinkReady() || words.empty()) return;
  std::vector<uint8_t> buf = EncodeFrame(words);
  if (Emulating()) {
    for (uint8_t b : buf) emu::CurrentMachine().UartReceiveByte(b);
  } else {
    // Without emulation LinkReady is true only when a transport is set, so the pointer needs no
    // further test.
    s.Transport->Send(buf.data(), buf.size());
  }
  if (s.Host && s.Host->ShowCommsWords()) {
    uint32_t n = words[0] & 0xFFFFFF;
    if (n > words.size() - 1) n = static_cast<uint32_t>(words.size() - 1);
    std::u16string line = u"tx (words): ";
    for (uint32_t i = 0; i <= n; ++i) line += Hex(words[i], 8) + u" ";
    line += Hex(CheckWord(words, n), 8) + u" ";
    ConsoleWriteLine(line);
  }
  if (s.Host && s.Host->ShowCommsBytes()) {
    std::u16string line = u"tx (bytes): ";
    for (uint8_t b : buf) line += Hex(b, 2) + u" ";
    ConsoleWriteLine(line);
  }
  if (s.Host) s.Host->RestartSerialTimer();
  s.State = TWordState::Idle;  // a frame half received is dropped
}

// The link has no reply time-out; the timer's tick does nothing.
void SerialTimeout() {}

// ---- Receiver --------------------------------------------------------------

void ReceiveByte(uint8_t b) {
  TVanTrelState& s = VanTrel();
  if (b == kFrameEscape) {
    s.Escape = true;
    return;
  }
  // A start byte is obeyed in any state, so the receiver finds its place again after a damaged or
  // cut-off frame.
  if (b == kFrameStart) {
    s.State = TWordState::Header;
    s.Escape = false;
    s.ByteIndex = 0;
    return;
  }
  // Restored only after the raw tests above, so a stuffed 0xA7 is taken as data and does not start
  // a frame.
  if (s.Escape) {
    if (b == 0x00) b = kFrameEscape;
    else if (b == 0x01) b = kFrameStart;
    s.Escape = false;
  }
  if (s.ByteIndex == 0) {
    s.Building = b;
    s.ByteIndex = 1;
  } else if (s.ByteIndex < 3) {
    s.Building |= uint32_t(b) << (8 * s.ByteIndex);
    ++s.ByteIndex;
  } else {
    s.Building |= uint32_t(b) << 24;
    s.ByteIndex = 0;
    // Added before ReceiveWord, which needs the check word in the sum when it tests for zero. For
    // a header the sum is overwritten there, which discards whatever came before and counts the
    // header once.
    s.Sum += s.Building;
    ReceiveWord(s.Building);
  }
}

void ReceiveWord(uint32_t w) {
  TVanTrelState& s = VanTrel();
  switch (s.State) {
    case TWordState::Header:
      s.Sum = w;
      s.Header = w;
      s.N = w & 0xFFFFFF;
      if (s.N > kPayloadArea) {
        s.State = TWordState::Idle;  // more than the area holds: dropped
        break;
      }
      // One word more than N, for the check word. The area only grows, so a short frame leaves
      // older words behind its own.
      if (s.Payload.size() < s.N + 1) s.Payload.resize(s.N + 1);
      if (s.N == 0) {
        s.State = TWordState::Check;
      } else {
        s.PayloadIndex = 0;
        s.State = TWordState::Payload;
      }
      break;
    case TWordState::Payload:
      s.Payload[s.PayloadIndex++] = w;
      if (s.PayloadIndex == s.N) s.State = TWordState::Check;
      break;
    case TWordState::Check:
      s.Payload[s.N] = w;
      if (s.Sum == 0) {
        s.State = TWordState::Dispatching;
        DispatchReply();
      }
      // Reached after a good and a bad frame alike; further words are ignored until the next start
      // byte.
      s.State = TWordState::Idle;
      break;
    case TWordState::Idle:
    case TWordState::Dispatching:
      break;
  }
}

void DispatchReply() {
  TVanTrelState& s = VanTrel();
  if (s.Host && s.Host->ShowCommsWords()) {
    std::u16string line = u"rx (words): " + Hex(s.Header, 8) + u" ";
    // Short frames are logged whole with their check word, longer ones as their first seven words:
    // N = 3 shows four, N = 10 shows seven and the dots.
    uint32_t shown = s.N <= 6 ? s.N + 1 : 7;
    for (uint32_t i = 0; i < shown; ++i) line += Hex(s.Payload[i], 8) + u" ";
    if (s.N > 6) line += u" .. ";
    ConsoleWriteLine(line);
  }
  switch (s.Header >> 24) {
    case 0x02:
    case 0x10: {
      s.ReplyAddress = s.Payload[0];
      // The first payload word is the address, so N = 5 carries four data words; the test for zero
      // keeps N - 1 from wrapping round.
      uint32_t count = s.N == 0 ? 0 : s.N - 1;
      if (count > kReplyArea) count = kReplyArea;
      s.ReplyCount = s.ReplyWords = count;
      if (s.ReplyData.size() < count) s.ReplyData.resize(count);
      std::copy(s.Payload.begin() + 1, s.Payload.begin() + 1 + count, s.ReplyData.begin());
      // Called last, when the address, counts and data of the reply are all in place.
      ContinueRequest(s.Cont);
      break;
    }
    case 0x03:
      // An acknowledgement brings no data; ReplyCount and ReplyData keep what the last data reply
      // left.
      s.ReplyWords = 0;
      ContinueRequest(s.Cont);
      break;
    case 0x0C:
      ShowTextReply();
      break;
    case 0x20:
      // The whole header is compared, so an acknowledgement with a payload is not reported.
      if (s.Header == 0x20000000) Console2WriteLine(u"rx: Send Data ACK");
      break;
    case 0x30:
      Console2WriteLine(u"rx: Send Scan Definition ACK");
      break;
    case 0x40:
      if (s.Host) s.Host->ParseScanResults();
      break;
    default:
      break;
  }
}

TWordState WordState() { return VanTrel().State; }
uint32_t ReceivedHeader() { return VanTrel().Header; }
uint32_t ReceivedCount() { return VanTrel().N; }
// A later, longer frame can resize the vector and move it, so the pointer must not be kept across
// received bytes.
const uint32_t* PayloadArea() { return VanTrel().Payload.data(); }

}  // namespace lnk
