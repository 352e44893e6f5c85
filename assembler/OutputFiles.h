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
extern TFILE_Def OutputFiles[kOutputFileSlots + 1];
extern int OutputFileCount;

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

}  // namespace asmb
