// Output requests and the image output formats. The output directives record
// requests during the final pass; after a successful assembly the shell has
// every request carried out in table order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace asmb {

enum TFileKind : uint8_t {
  ftNull = 0,        // free slot
  ftBinary = 1,      // OUTPUT_BIN
  ftHex = 2,         // no directive
  ftSrecHex = 3,     // OUTPUT_SREC, OUTPUT_MOTOROLA
  ftIntelHex = 4,    // OUTPUT_INTEL
  ftRaw = 5,         // no directive
  ftSYM = 6,         // EXPORT_SYM
  ftVanTrel = 7,     // OUTPUT_VANTREL
  ftSourceUnit = 8,  // OUTPUT_UNIT
  ftREGS = 9,        // EXPORT_REGS
};

struct TFILE_Def {
  TFileKind Sort = ftNull;
  std::string FileName;  // system code page bytes, as the source named it
  std::string UnitName;
  std::string UnitVarName;
  std::string Comment;
  uint32_t Start = 0;
  uint32_t Length = 0;
  uint32_t Options = 0;
  uint32_t Relocate = 0;
  uint32_t PC = 0;
  uint32_t SP = 0;
};

// Requests are indexed 1..255; OutputFileCount is the next index to hand out
// (1 after a reset, never above 254).
constexpr int kOutputFileSlots = 255;

void ResetOutputFiles();
// The slot for this file name (case-sensitive), a new slot, or -1 when full.
int FindOutputFile(const std::string& fileName);

// A range longer than this is refused rather than written: no request may
// produce gigabytes from a typo.
constexpr uint32_t kMaxOutputWords = 16u * 1024u * 1024u;

// The words of the range Start .. Start+Length-1; cells beyond the image read
// as 0xFFFFFFFF (what an unplanted cell holds).
std::vector<uint32_t> ImageRange(uint32_t start, uint32_t length);

// File contents of each image format, exactly as written (CR LF line ends).
std::string FormatBinary(uint32_t start, uint32_t length);  // one byte per word: its low 8 bits
std::string FormatIntelHex(uint32_t start, uint32_t length);
std::string FormatSRecords(uint32_t start, uint32_t length);
std::vector<std::string> SourceUnitLines(const std::string& fileName, const std::string& unitName,
                                         const std::string& unitVarName, const std::string& comment,
                                         uint32_t start, uint32_t length);

// The address of the product page named in generated units.
extern const char* const kProductPageAddress;

// ---- carrying the requests out ----

// Every request in table order, then the default symbol listing when none was
// asked for, then the table is emptied. Called after a successful assembly.
// A file that cannot be written is reported in the debug log ("cannot write
// <file>: <reason>") and the later requests are still carried out.
void WriteOutputFiles();
// The image kinds: binary, HEX, S-records, the link download, the unit.
void WriteImageFile(const TFILE_Def& request);
void ListSymbolsRequest(const TFILE_Def& request);
void ListRegistersRequest(const TFILE_Def& request);
void WriteSourceUnit(const std::string& fileName, const std::string& unitName, const std::string& unitVarName,
                     const std::string& comment, uint32_t start, uint32_t length);

// Listing option bits.
enum : uint32_t {
  lsNumberForm = 0x03,
  lsIntegers = 0x04,
  lsFloats = 0x08,
  lsStrings = 0x10,
  lsDotted = 0x20,
  lsSegments = 0x40,
  lsNoLabels = 0x80,
  lsUnsorted = 0x100,
  lsLabelForm = 0x200,
  lsVariableForm = 0x400,
};
// The symbol listing (also hands every register symbol to the disassembler's
// register names) and the register listing of the link's 64 names.
void ListSymbols(std::vector<std::u16string>& list, uint32_t options);
// What the symbol listing tells the disassembler, without the listing.
void NameDisassemblerRegisters();
void ListRegisters(std::vector<std::u16string>& list);
// The general float text: 15 significant digits, as short as it can be, "."
// as decimal mark, scientific ("1.5E-7") for very large or small values.
std::u16string FloatToText(long double value);
// "not used", "used once", "used twice", "used <n> times".
std::u16string UsageText(int32_t referenceCount);
// Lines as a listing file holds them: system code page, CR LF after each.
std::string ListingFileBytes(const std::vector<std::u16string>& lines);

}  // namespace asmb
