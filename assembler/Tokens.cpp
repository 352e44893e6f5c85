#include "assembler/Tokens.h"

#include <array>
#include <type_traits>

#include "platform/CodePage.h"
#include "platform/NameHash.h"
#include "assembler/Assembler.h"

namespace asmb {


namespace {


// Keywords beyond the packed keys (Tokens.h) are found in the hashed buckets.
constexpr size_t kFastMaxLen = kPackedKeyLength;

// A NUL inside a name needs no check: the length is part of the key.
template <typename CharT>
bool PackKey(const CharT* text, size_t len, uint64_t& k0, uint64_t& k1) {
  if (len == 0 || len > kFastMaxLen) return false;
  uint32_t all = 0;
  k0 = k1 = 0;
  const size_t n0 = len < 8 ? len : 8;
  for (size_t i = 0; i < n0; ++i) {
    const auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<CharT>>(text[i]));
    all |= c;
    k0 |= uint64_t(c) << (8 * i);
  }
  for (size_t i = 8; i < len; ++i) {
    const auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<CharT>>(text[i]));
    all |= c;
    k1 |= uint64_t(c) << (8 * (i - 8));
  }
  // A longer key is marked in its first byte (no character has bit 7 set
  // here), so K0 alone tells a name of up to eight characters from it.
  if (len > 8) k0 |= 0x80;
  return all < 0x80;
}


void EnterFastKey(std::string_view text, TToken token) {
  uint64_t k0, k1;
  if (!PackKey(text.data(), text.size(), k0, k1)) return;
  size_t i = FastSlot(k0, k1);
  while (Asm().FastKeys[i].Len != 0) i = (i + 1) & (kFastSlots - 1);
  Asm().FastKeys[i] = TFastKey{k0, k1, uint32_t(text.size()), token};
}

struct KeywordDef {
  const char* Text;
  TToken Token;
};

// Every keyword with its token; aliases share a token, the first entered
// spelling names it.
constexpr KeywordDef kKeywords[] = {
    // data, layout and files
    {"ORG", tORG}, {"EQU", tEQU}, {"DEFW", tDEFW}, {"DW", tDW}, {"DEFS", tDEFS}, {"DS", tDS},
    {"DV", tDV}, {"DF", tDF}, {"DEFF", tDF}, {"ALIGN", tALIGN}, {"NOFLOW", tNOFLOW},
    {"SPACE", tSPACE}, {"WATCHAREA", tWATCHAREA}, {"DISP", tDISP}, {"END", tEND},
    {"INCLUDE", tINCLUDE}, {"INCLUDE_BIN", tINCLUDE_BIN}, {"IMPORT_BIN", tIMPORT_BIN},
    {"EXPORT_SYM", tEXPORT_SYM}, {"EXPORT_REGS", tEXPORT_REGS}, {"OUTPUT_BIN", tOUTPUT_BIN},
    {"OUTPUT_INTEL", tOUTPUT_INTEL}, {"OUTPUT_SREC", tOUTPUT_SREC},
    {"OUTPUT_MOTOROLA", tOUTPUT_SREC}, {"OUTPUT_VANTREL", tOUTPUT_VANTREL},
    {"OUTPUT_UNIT", tOUTPUT_UNIT}, {"FLASH_FILE", tFLASH_FILE}, {"HIGHLIGHT", tHIGHLIGHT},
    {"LOCK", tLOCK},
    // messages
    {"ORVOPRINT", tORVOPRINT}, {"ORVOPRINTHEX", tORVOPRINTHEX}, {"ORVOPRINTROMAN", tORVOPRINTROMAN},
    {"ORVOERROR", tORVOERROR}, {"ORVOERRORHEX", tORVOERRORHEX}, {"ORVOABORT", tORVOABORT},
    // structure, macros, procedures, segments
    {"STRUCT", tSTRUCT}, {"SEND", tSEND}, {"SEGMENT", tSEGMENT}, {"MACRO", tMACRO},
    {"MEND", tMEND}, {"ENDM", tMEND}, {"ENDMACRO", tMEND}, {"PROC", tPROC}, {"PEND", tPEND},
    {"ENDP", tPEND},
    // conditional assembly and loops
    {"IF", tIF}, {"ELSE", tELSE}, {"ELSEIF", tELSEIF}, {"ELIF", tELIF}, {"ENDIF", tENDIF},
    {"LOOP", tLOOP}, {"LEND", tLEND}, {"ENDL", tLEND}, {"REPEAT", tREPEAT}, {"UNTIL", tUNTIL},
    {"WHILE", tWHILE}, {"WEND", tWEND}, {"ENDW", tWEND}, {"FOR", tFOR}, {"TO", tTO},
    {"STEP", tSTEP}, {"NEXT", tNEXT}, {"FEND", tFEND}, {"SWITCH", tSWITCH}, {"CASE", tCASE},
    {"DEFAULT", tDEFAULT}, {"ENDCASE", tENDCASE}, {"ENDSWITCH", tENDSWITCH},
    // options and register directives
    {"OPTIONBOOL", tOPTIONBOOL}, {"OPTIONINT", tOPTIONINT}, {"OPTIONFLOAT", tOPTIONFLOAT},
    {"OPTIONLIST", tOPTIONLIST}, {"OPTIONSIZE", tOPTIONSIZE}, {"SETLINKPOOL", tSETLINKPOOL},
    {"SETFREEPOOL", tSETFREEPOOL}, {"REG", t_REG}, {"ALIASREG", t_ALIASREG}, {"FREEREG", tFREEREG},
    // instructions
    {"ADD", tADD}, {"ADC", tADC}, {"SUB", tSUB}, {"SBC", tSBC}, {"AND", tAND}, {"ANDNOT", tANDNOT},
    {"OR", tOR}, {"XOR", tXOR}, {"LSL", tLSL}, {"LSR", tLSR}, {"ASR", tASR}, {"ROL", tROL},
    {"ROR", tROR}, {"RORC", tRORC}, {"SLAM", tSLAM}, {"CP", tCP}, {"CPC", tCPC}, {"TST", tTST},
    {"INC", tINC}, {"DEC", tDEC}, {"NEG", tNEG}, {"COM", tCOM}, {"LD", tLD}, {"BR", tBR},
    {"JR", tJR}, {"JL", tJL}, {"JP", tJP}, {"CALL", tCALL}, {"RET", tRET}, {"RETI", tRETI},
    {"RETF", tRETF}, {"NOP", tNOP}, {"CLR", tCLR}, {"MUL", tMUL}, {"EOR", tEOR}, {"OPT", tOPT},
    // conditions, flag suffixes and skip words
    {"C", tC}, {"NC", tNC}, {"Z", tZ}, {"NZ", tNZ}, {"P", tP}, {"M", tM}, {"V", tV}, {"NV", tNV},
    {"S", tS}, {"NS", tNS}, {"UGTE", tUGTE}, {"ULT", tULT}, {"SLT", tSLT}, {"SGTE", tSGTE},
    {"F", tF}, {"NF", tNF}, {"S0T", tS0T}, {"S0F", tS0F}, {"S1T", tS1T}, {"S1F", tS1F},
    {"S2T", tS2T}, {"S2F", tS2F}, {"S3T", tS3T}, {"S3F", tS3F}, {"S4T", tS4T}, {"S4F", tS4F},
    {"S5T", tS5T}, {"S5F", tS5F},
    // the link register of the current procedure (R0 to R127 are entered below)
    {"LLR", tLLR},
    // expression functions and operator words
    {"ABS", tABS}, {"ACOS", tACOS}, {"ASIN", tASIN}, {"ATAN", tATAN}, {"COS", tCOS},
    {"SIN", tSIN}, {"TAN", tTAN}, {"LOG", tLOG}, {"LN", tLN}, {"EXP", tEXP}, {"SQRT", tSQRT},
    {"INT", tINT}, {"FRAC", tFRAC}, {"ROUND", tROUND}, {"FLT", tFLT}, {"FLOAT", tFLOAT},
    {"LENGTH", tLENGTH}, {"LOW", tLOW}, {"HIGH", tHIGH}, {"WORD", tWORD},
    {"SUM_FLASH", tSUM_FLASH}, {"XOR_FLASH", tXOR_FLASH}, {"RAND", tRAND}, {"BITMAP", tBITMAP},
    {"INVBITMAP", tINVBITMAP}, {"DEF", tDEF}, {"REFERENCED", tREFERENCED}, {"ENABLED", tENABLED},
    {"NOT", tNOT}, {"INV", tINV}, {"SHL", tSHL}, {"SHR", tSHR}, {"MOD", tMOD},
};

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

uint32_t TokenHash(std::string_view text) { return k41::NameHash(text); }

TTokenEntry* FindToken(std::string_view text) {
  const uint32_t crc = TokenHash(text);
  const int32_t len = static_cast<int32_t>(text.size());
  for (TTokenEntry* e = Asm().TokenBuckets[crc & 255]; e; e = e->ListNext)
    if (e->CRC == crc && e->Len == len && e->Name == text) return e;
  return nullptr;
}

void EnterTokenEntry(std::string_view text, TToken token) {
  if (FindToken(text)) return;  // the first entry wins
  auto* e = new TTokenEntry;
  e->Name.assign(text);
  e->Len = static_cast<int32_t>(text.size());
  e->CRC = TokenHash(text);
  e->Value = token;
  e->AllTokensNext = Asm().AllTokens;
  Asm().AllTokens = e;
  e->ListNext = Asm().TokenBuckets[e->CRC & 255];
  Asm().TokenBuckets[e->CRC & 255] = e;
  if (text.size() > Asm().LongestKeyword) Asm().LongestKeyword = text.size();
  EnterFastKey(text, token);
}

void EnterToken(std::string_view keyword, TToken token) {
  std::string upper(keyword), lower(keyword);
  for (char& c : upper) c = AsciiUpper(c);
  for (char& c : lower) c = AsciiLower(c);
  EnterTokenEntry(upper, token);
  EnterTokenEntry(lower, token);
  if (token < tTokenCount && Asm().TokenTexts[token].empty()) {
    if (TTokenEntry* e = FindToken(upper)) Asm().TokenTexts[token] = e->Name;
  }
}

namespace {
// Every entry is on the AllTokens list, so with none the lookup tables are
// empty already (a fresh assembler, or one just cleared).
void EmptyTokenTables() {
  TAssembler& a = Asm();
  if (a.AllTokens) {
    a.TokenBuckets.fill(nullptr);
    a.FastKeys.fill({});
    a.TokenTexts.fill({});
  }
  a.AllTokens = nullptr;
  a.LongestKeyword = 0;
}
}  // namespace

void InitTokens() {
  // The entries of an earlier table are not freed here; ClearTokens does that.
  EmptyTokenTables();
  for (const KeywordDef& k : kKeywords) EnterToken(k.Text, k.Token);
  for (int r = 0; r < 128; ++r) {
    char name[4] = {'R'};
    size_t n = 1;
    if (r >= 100) name[n++] = '1';
    if (r >= 10) name[n++] = char('0' + r / 10 % 10);
    name[n++] = char('0' + r % 10);
    EnterToken(std::string_view(name, n), static_cast<TToken>(tR0 + r));
  }
}

void FreeTokenEntries() {
  for (TTokenEntry* e = Asm().AllTokens; e;) {
    TTokenEntry* next = e->AllTokensNext;
    delete e;
    e = next;
  }
}

void ClearTokens() {
  FreeTokenEntries();
  EmptyTokenTables();
}

TToken LookupToken(std::u16string_view identifier) {
  // Keywords are short: a longer name cannot be one.
  const size_t len = identifier.size();
  if (len == 0 || len > Asm().LongestKeyword) return tNil;
  uint64_t k0, k1;
  if (PackKey(identifier.data(), len, k0, k1)) return LookupPackedToken(k0, k1, len);
  // Beyond the packed keys: converted on the stack and hashed.
  if (len > 64) return tNil;
  char buf[64];
  for (size_t i = 0; i < len; ++i) buf[i] = k41::WideToCodePage(identifier[i]);
  const TTokenEntry* e = FindToken(std::string_view(buf, len));
  return e ? static_cast<TToken>(e->Value) : tNil;
}

std::string_view TokenText(TToken token) {
  return token < tTokenCount ? Asm().TokenTexts[token] : std::string_view{};
}

}  // namespace asmb
