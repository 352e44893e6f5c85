// Mirel, the definition-file disassembler: turns a raw binary (or the
// assembler's program image) back into assembler source, driven by a
// definition text of one-letter commands. The text is read twice: pass 1
// collects labels and jump targets, pass 2 writes the output.
//
// The core reaches the page (definition memo, check boxes, output memo, code
// view, files) only through DisassemblerHost.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/CurrentInstance.h"

namespace emu {

class DisassemblerHost {
 public:
  virtual ~DisassemblerHost() = default;
  // The definition memo's lines; the run works on this copy.
  virtual std::vector<std::u16string> DefinitionLines() = 0;
  // The page's check boxes.
  virtual bool CommentAddr() = 0;
  virtual bool PlantOffsets() = 0;
  virtual bool UseRegisterNames() = 0;
  virtual bool RenameInstructions() = 0;
  // The bytes of the file an "f" line names (as written there), at most
  // maxBytes of them; nullopt when it cannot be opened.
  virtual std::optional<std::string> ReadBinaryFile(const std::u16string& name, size_t maxBytes) = 0;
  // The output memo: cleared and put into bulk update at the start of a run
  // (the caret is remembered), one line at a time, and released at the end.
  virtual void BeginOutput() = 0;
  virtual void AppendOutput(const std::u16string& line) = 0;
  virtual void EndOutput() = 0;
  // The code tab's memo, filled with the hex view of the code map.
  virtual void ShowCode(const std::vector<std::u16string>& rows) = 0;
  // Lets the window handle pending messages between definition lines.
  virtual void ProcessMessages() {}
};

constexpr int32_t kCodeMapSize = 8192;
constexpr int32_t kLabelTableSize = 66000;
constexpr int32_t kLabelTableLimit = 65990;  // a count above this stops the run
constexpr int32_t kDisplacementTables = 32;
constexpr int32_t kDisplacementSlots = 64;
constexpr size_t kMaxDefinitionFileBytes = 129001;
constexpr int32_t kMirelCodeRows = 768;

struct TCodeMapEntry {
  uint32_t Value = 0;
  bool Labelled = false;
  bool Placed = false;
  // A line or an EQU line has defined the address's label in the output, so
  // the closing EQU lines need not name it again.
  bool LabelWritten = false;
};

enum TDissLabelType : uint8_t { ltVoid = 0, ltCode = 1, ltData = 2 };

struct TDissSymbol {
  std::u16string Name;
  uint32_t Val = 0;
  bool bDefined = false;
  TDissLabelType Sort = ltVoid;
};

using TDisplacementSet = std::array<std::array<std::u16string, kDisplacementSlots>, kDisplacementTables>;
using TRegisterNames = std::array<std::u16string, 128>;

// "r0" to "r127".
TRegisterNames DefaultRegisterNames();

// Mirel's state in one object: the code map, the label table, the
// displacement names, the switches and the register names. The routines work
// on the current instance; a fresh object is the disassembler at the start of
// the program.
struct TMirelState {
  std::array<TCodeMapEntry, kCodeMapSize> CodeMap{};
  int32_t CurrentAddress = 0;
  int32_t LineStartAddress = 0;
  int32_t DefinitionLineNumber = 0;
  int32_t Pass = 1;
  bool bStop = false;
  // Records 1 to LabelCount are in use (entry 0 stays empty).
  std::vector<TDissSymbol> Labels;
  int32_t LabelCount = 0;
  std::unordered_map<std::u16string, int32_t> LabelByName;   // first record of a name
  std::array<int32_t, kCodeMapSize> FirstCodeLabel{};        // 0: none
  std::unordered_map<uint32_t, int32_t> FirstDataLabel;      // by address
  TDisplacementSet YNames, ZNames;
  int32_t CurrentTable = 0;
  bool bUseRegisterNames = false;
  bool bRenameInstructions = false;
  TRegisterNames DisassemblerRegisterNames = DefaultRegisterNames();
  DisassemblerHost* Host = nullptr;  // set while a run is active
};

// Makes another disassembler current for the scope's lifetime.
using TMirelScope = k41::TCurrentInstance<TMirelState>;

// The instance the routines work on: the program's own, or the one a
// TMirelScope has made current.
inline TMirelState& Mirel() { return TMirelScope::Current(); }

void Disassemble(DisassemblerHost& host);
void InterpretDefinitionLine(const std::u16string& line);
void ClearLabels();
void SetDisassemblerRegisterName(int n, const std::u16string& name);
void ResetDisassemblerRegisterNames();
void ShowMirelCode();
// The 768 rows of the hex view of the code map.
std::vector<std::u16string> MirelCodeRows();

void OutputLine(const std::u16string& text);
void OutputNow(const std::u16string& text);
void WriteLine(int32_t address, int32_t count, const std::u16string& text, std::u16string comment);

// Name of the code label of an address (first code label in definition order,
// else "L" and four hex digits, marking the address labelled). An address
// outside the code map has no label: it is written as a number.
std::u16string CodeLabelName(int32_t address);

}  // namespace emu
