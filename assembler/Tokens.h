// The keyword table: identifiers of the source that are keywords, matched in
// their all-upper or all-lower spelling only ("LD", "ld"; "Ld" is a name).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace asmb {

enum TToken : uint16_t {
  tNil, tORG, tEQU, tDEFW, tDEFS, tDW, tDS, tAND, tANDNOT, tOR, tXOR, tNOT, tDEF, tMUL, tBR, tJR, tJP,
  tJL, tCALL, tRET, tDF, tLD, tLLR, tS0T, tS0F, tS1T, tS1F, tS2T, tS2F, tS3T, tS3F, tS4T, tS4F, tS5T,
  tS5F, tLSL, tLSR, tASR, tROL, tROR, tRORC, tSLAM, tDV, tSPACE, t_REG, tINCLUDE_BIN, tLOW, tHIGH,
  tWORD, tWATCHAREA, tC, tNC, tZ, tNZ, tP, tM, tF, tNF, tV, tNV, tS, tNS, tUGTE, tULT, tSLT, tSGTE,
  tLOCK, tSUM_FLASH, tXOR_FLASH, tRAND, tCOM, tNEG, tCLR, tADC, tADD, tSBC, tALIGN, tCP, tCPC, tTST,
  tDEC, tDISP, tINC, tINV, tNOP, tOPT, tSHL, tSHR, tSUB, tEOR, tOUTPUT_BIN, tORVOPRINT,
  tORVOPRINTHEX, tIF, tELSE, tELSEIF, tELIF, tENDIF, tLOOP, tLEND, tSTRUCT, tSEND, tREPEAT, tUNTIL,
  tWHILE, tWEND, tIMPORT_BIN, tEND, tINCLUDE, tEXPORT_SYM, tMACRO, tMEND, tPROC, tPEND, tNOFLOW,
  tSEGMENT, tMOD, tROUND, tFLT, tSIN, tCOS, tTAN, tLOG, tEXP, tLN, tASIN, tACOS, tATAN, tABS, tINT,
  tFRAC, tSQRT, tLENGTH, tORVOERROR, tORVOERRORHEX, tOUTPUT_INTEL, tOUTPUT_SREC, tORVOPRINTROMAN,
  tOUTPUT_VANTREL, tFLOAT, tSETLINKPOOL, tSETFREEPOOL, tFREEREG,
  tR0,
  tR127 = tR0 + 127,
  tOPTIONBOOL, tOPTIONLIST, tOPTIONINT, tOPTIONFLOAT, tOPTIONSIZE, tDEFAULT, tSWITCH, tCASE,
  tENDCASE, tENDSWITCH, tREFERENCED, tOUTPUT_UNIT, tHIGHLIGHT, tENABLED, tRETI, tRETF, tORVOABORT,
  tEXPORT_REGS, tFLASH_FILE, t_ALIASREG, tBITMAP, tINVBITMAP, tFOR, tTO, tSTEP, tNEXT, tFEND,
  tTokenCount
};

struct TTokenEntry {
  std::string Name;
  int32_t Len = 0;
  uint32_t CRC = 0;
  uint32_t Value = 0;
  TTokenEntry* AllTokensNext = nullptr;
  TTokenEntry* ListNext = nullptr;
};

void InitTokens();
void ClearTokens();
// Frees every entry and leaves the tables as they were: for an assembler
// that goes away.
void FreeTokenEntries();
TToken LookupToken(std::u16string_view identifier);

// Keywords of up to kPackedKeyLength ASCII characters are also kept under
// their text packed a byte each, little-endian (the first eight in K0, the
// rest in K1; K0 of a key longer than eight has bit 7 set), in an
// open-addressed table: the lexer looks up every identifier it reads, at the
// cost of one multiply and a probe or two.
constexpr size_t kPackedKeyLength = 16;
struct TFastKey {
  uint64_t K0 = 0, K1 = 0;
  uint32_t Len = 0;  // 0: empty slot
  TToken Token = tNil;
};
constexpr int kFastBits = 12;
constexpr size_t kFastSlots = size_t{1} << kFastBits;

// The length is left out: a name of up to eight characters is then found
// from K0 alone, with one multiply. The multiplier is the one of 20000
// random odd ones that spreads this keyword table best: its keys take 18
// probes beyond their first in all, against 54 with the golden ratio's.
inline size_t FastSlot(uint64_t k0, uint64_t k1) {
  const uint64_t h = (k0 ^ k1 * 0xC2B2AE3D27D4EB4Full) * 0x52BED9B00BCFE45Bull;
  return size_t(h >> (64 - kFastBits));
}

// LookupToken for a name of 1 to kPackedKeyLength ASCII characters, packed
// (inline in Assembler.h).
void EnterToken(std::string_view keyword, TToken token);
void EnterTokenEntry(std::string_view text, TToken token);
TTokenEntry* FindToken(std::string_view text);
uint32_t TokenHash(std::string_view text);

// The upper-case text a token was entered with (first spelling); empty for
// tNil. For messages and for keywords that expressions hand on as strings.
std::string_view TokenText(TToken token);

}  // namespace asmb
