// The link to the board's monitor: frames of 32-bit words over a serial line,
// the requests and what to do with their replies, and the link console's
// commands. Everything runs on the GUI thread; the routines keep their state
// in the current TVanTrelState (VanTrelState.h), and a fresh one is the link
// at its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace asmb {
class TIntEval;
}

namespace lnk {

// ---- What the link is wired to -------------------------------------------

// The two consoles: the link console (1) and the second console (2). Text is
// written with the console's control interpretation (CR, ESC, 1, 2, ...).
class ConsoleWriter {
 public:
  virtual ~ConsoleWriter() = default;
  virtual void WriteLinkConsole(std::u16string_view text) = 0;
  virtual void WriteConsole2(std::u16string_view text) = 0;
  // A key the link console edits itself (line mode).
  virtual void LinkConsoleLocalKey(char16_t key) = 0;
};

// Where frames go while "Emulate Serial Port" is unchecked: the serial port.
// Ready() is false while the port is closed or was not opened by the link;
// then nothing is sent and nothing is logged. With the box checked, frames go
// into the emulated UART instead, and what the emulated program transmits
// comes back through ReceiveByte.
class LinkTransport {
 public:
  virtual ~LinkTransport() = default;
  virtual bool Ready() = 0;
  virtual void Send(const uint8_t* bytes, size_t count) = 0;
};

// The rest of the window the link reads or drives.
class LinkHost {
 public:
  virtual ~LinkHost() = default;
  virtual bool EmulateSerialPort() { return false; }
  virtual bool ShowCommsWords() { return false; }
  virtual bool ShowCommsBytes() { return false; }
  virtual void RestartSerialTimer() {}
  virtual void ShowSourcePage() {}      // the "e" command
  virtual void ParseScanResults() {}    // frame code 0x40
};

// ---- Module ----------------------------------------------------------------

// The wiring of the current link.
void SetConsoleWriter(ConsoleWriter* writer);
void SetLinkTransport(LinkTransport* transport);
void SetLinkHost(LinkHost* host);

// ---- Frames ----------------------------------------------------------------

constexpr uint8_t kFrameLead = 0xFF;
constexpr uint8_t kFrameStart = 0xA7;
constexpr uint8_t kFrameEscape = 0xA6;
constexpr uint32_t kPayloadArea = 524288;   // payload words the receiver holds
constexpr uint32_t kReplyArea = 65537;      // data words of a reply

enum class TWordState { Idle, Header, Payload, Check, Dispatching };

// Encodes Words (header, then exactly N payload words) with its check word.
std::vector<uint8_t> EncodeFrame(const std::vector<uint32_t>& words);
void SendFrame(const std::vector<uint32_t>& words);
void ReceiveByte(uint8_t b);
void ReceiveWord(uint32_t w);
void DispatchReply();
void SerialTimeout();

TWordState WordState();
uint32_t ReceivedHeader();
uint32_t ReceivedCount();             // N of the last header
const uint32_t* PayloadArea();        // N payload words, then the check word

// ---- Requests and replies --------------------------------------------------

void ConsoleWrite(std::u16string_view text);
void ConsoleWriteLine(std::u16string_view text);
void Console2WriteLine(std::u16string_view text);

void SendReadMemory(uint32_t address, uint32_t count, uint8_t cont, uint8_t cont2);
void SendWriteMemory(uint32_t address, uint32_t count, const uint32_t* data, uint8_t cont,
                     uint8_t cont2);
void SendCall(uint32_t address, uint8_t cont, uint8_t cont2);
void SendWriteRegisters(uint32_t address, uint32_t count, const uint32_t* values, uint8_t cont,
                        uint8_t cont2);
void SendReadRegisters(uint32_t reg, uint32_t count, uint8_t cont, uint8_t cont2);
void SendWriteRegister(uint32_t reg, uint32_t value, uint8_t cont, uint8_t cont2);
// A file's bytes, packed four to a word, as one send-data frame.
void SendData(const std::vector<uint8_t>& bytes);

void ContinueRequest(uint8_t code);
void ShowTextReply();
void VanTrelConsoleKey(char16_t key);

void ClearRegisterNames();
void SetRegisterName(uint32_t index, const std::u16string& name);

void StartMemoryBrowse(uint32_t address);
void StartRegisterBrowse(uint32_t reg);
// Copies count words from start into the file as little-endian words, then
// writes "ok" (or "failed"); a file that cannot be written raises
// k41::Exception out of the reply that finishes the read.
void StartBulkRead(uint32_t start, uint32_t count, const std::u16string& fileName);

// The last request waits for a data reply or an acknowledgement that has not
// come yet (the headless driver waits on this; the link has no time-out).
bool ReplyOutstanding();
uint8_t ContinuationCode();
uint8_t ConsoleMode();
uint32_t ReplyAddress();
uint32_t ReplyCount();
const uint32_t* ReplyData();

// ---- Console commands ------------------------------------------------------

// The evaluator the commands read their arguments with; created at start-up
// (console mode := line mode), freed at shut-down.
void CreateConsoleEvaluator();
void FreeConsoleEvaluator();
asmb::TIntEval* ConsoleEvaluator();
void ClearConsoleSymbols();
void AddConsoleSymbol(const std::u16string& name, int64_t value);
bool EvaluateConsoleValue(uint32_t& v);
void VanTrelCommand(const std::u16string& line);

}  // namespace lnk
