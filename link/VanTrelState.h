// The link's state in one object: what it is wired to, the receiver, the
// last request and its reply, the browse modes, the bulk read, the modify
// command and the scan results. The routines of VanTrel.h work on the
// current instance; a fresh object is the link at its start.
#pragma once

#include "link/IonResults.h"
#include "link/VanTrel.h"

#include "assembler/Evaluator.h"
#include "platform/CurrentInstance.h"

#include <array>
#include <memory>

namespace lnk {

struct TRepeatLevel {
  int Position = 0;   // of its "[" in the command text
  int32_t Passes = 0;
  bool Wrote = false;  // the current pass has sent a write
};

// One browse: the shown address or register, the last one a command gave, a
// read outstanding, and the steps still to take when replies arrive.
struct TBrowse {
  uint32_t At = 0, Last = 0;
  bool Busy = false;
  int32_t Repeat = 0, Direction = 0;
};

constexpr int kRepeatLevels = 101;
// Items one modify command may take in all, repeats included: enough to fill
// the largest memory word by word, and a bound on what a line can ask for.
constexpr uint32_t kModifySteps = 1u << 24;
constexpr int kRegisterValues = 101;

struct TVanTrelState {
  // wiring
  ConsoleWriter* Writer = nullptr;
  LinkTransport* Transport = nullptr;
  LinkHost* Host = nullptr;
  std::unique_ptr<asmb::TIntEval> Eval;

  // receiver
  bool Escape = false;
  int ByteIndex = 0;
  uint32_t Building = 0;
  TWordState State = TWordState::Idle;
  uint32_t Sum = 0;
  uint32_t Header = 0;
  uint32_t N = 0;
  uint32_t PayloadIndex = 0;
  // Payload words and the check word: grows to the largest frame taken (at
  // most kPayloadArea + 1) and never shrinks, so that a fresh link is cheap.
  std::vector<uint32_t> Payload = std::vector<uint32_t>(1);

  // requests
  uint8_t Cont = 0;
  uint8_t Cont2 = 0;
  bool Outstanding = false;
  uint32_t ReplyAddress = 0;
  uint32_t ReplyCount = 0;
  uint32_t ReplyWords = 0;  // data words of the reply being handled: 0 for an acknowledgement
  std::vector<uint32_t> ReplyData = std::vector<uint32_t>(1);  // grows like Payload, up to kReplyArea
  uint8_t ConsoleMode = 0;

  TBrowse Mem, Reg;  // memory address, register number

  bool BulkActive = false;
  uint32_t BulkStart = 0, BulkCount = 0, BulkCurrent = 0, BulkAsked = 0;
  std::u16string BulkFileName;
  std::vector<uint32_t> BulkBuffer;

  std::array<std::u16string, 64> RegisterNames;

  // modify command
  int ModifyState = 0;
  uint32_t ModifyAddress = 0;
  int RepeatDepth = 0;
  std::array<TRepeatLevel, kRepeatLevels> Repeats;
  uint32_t ModifySteps = 0;  // taken by the current command
  uint32_t ModifyStepLimit = kModifySteps;  // a test may set a smaller bound

  // Made when first used: a link that never plots stays small.
  std::unique_ptr<TScanResults> ScanResults;
};

// Makes another link current for the scope's lifetime.
using TVanTrelScope = k41::TCurrentInstance<TVanTrelState>;

// The instance the routines work on: the program's own, or the one a
// TVanTrelScope has made current.
inline TVanTrelState& VanTrel() { return TVanTrelScope::Current(); }

// Frames can go out: into the emulated UART, or through a ready transport.
bool LinkReady();

void ShowMemoryLine();
void ShowRegisterLine();
void BulkReply();
void BulkFailed();
void ModifyRun();
void ShowModifyLine();

std::u16string Hex(uint32_t v, int digits);

}  // namespace lnk
