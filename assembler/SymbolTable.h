// The symbol table: every name the assembler defines or meets, for one
// assembly (all passes), with the multi-pass definition rules.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/Parser.h"
#include "platform/BigBlock.h"

namespace asmb {

struct TExpRes;

enum VarType : uint8_t {
  T_Undef, T_Addr, T_Var, T_Integer, T_String, T_Float, T_Macro, T_Segment, T_Register, T_Proc
};

struct TRec {
  std::u16string Name;
  int32_t Len = 0;
  uint32_t CRC = 0;
  int32_t Line = 0;
  TRec* AllSymbolsNext = nullptr;
  TRec* ListNext = nullptr;  // next in the same hash chain
  int32_t LastPass = 0;
  VarType Mode = T_Undef;
  int32_t cItem_Defn = 0;
  // Where a macro's body starts; only macros have one, and a lexer
  // position is large beside the rest of a record.
  std::unique_ptr<TLexPos> StartLex;
  bool bReadOnly = false;
  int32_t IntValue = 0;
  double FltValue = 0;
  std::u16string StrValue;
  int32_t VarSize = 0;
  uint32_t AddressSpace = 0;
  TMacroParam* pMacroParams = nullptr;
  bool bInternal = false;
  int32_t LinkRegIndex = 0;
  int32_t ReferenceCount = 0;
  bool Referenced = false;
  // The source slot in which the symbol was first met (for the list of
  // undefined labels).
  int32_t SourceSlot = 0;
};

// Where the records live: blocks filled one record after another and all
// given back at once (FreeSymbolRecords). Tens of thousands of labels, each
// an allocation of its own, would fault the heap in a page at a time.
class TRecArena {
 public:
  // Room for one record; throws std::bad_alloc.
  void* Take();
  // Every record is gone: the blocks are filled again from the first.
  void Rewind() { Current = Used = 0; }

 private:
  std::vector<k41::TBigBlock> Blocks;
  size_t Current = 0;  // the block being filled
  size_t Used = 0;     // records taken from it
};

// More chains than the name hash's low byte would give, chosen by a hash of
// whole characters: a source with thousands of labels keeps its bucket
// walks short.
constexpr uint32_t kBucketMask = 0x3FFF;

void InitSymbolTable();
void ClearSymbols();
// Frees every record and leaves the table's links as they were: for an
// assembler that goes away.
void FreeSymbolRecords();
TRec* FindSymbol(std::u16string_view name, bool countReference);
void AddSymbol(std::u16string_view name);
void AddReferencedSymbol(std::u16string_view name);

// The creation-order list, for the listing, the undefined labels and export.
TRec* FirstSymbol();
// Every symbol's ReferenceCount back to 0 (each pass start).
void ResetReferenceCounts();

void DefineAddress(TRec* sym, int32_t value);
void DefineVariable(TRec* sym, int32_t value);
void DefineProcSymbol(TRec* sym, int32_t value);
void DefineInteger(TRec* sym, int32_t value);
void DefineFloatSymbol(TRec* sym, long double value);
void DefineString(TRec* sym, const std::u16string& text);
void DefineRegisterSymbol(TRec* sym, int32_t reg);
void AssignExpResult(TRec* sym, const TExpRes& result, bool readOnly);

void DefineInternalInteger(std::u16string_view name, int32_t value);
void DefineInternalString(std::u16string_view name, const std::u16string& text);
void FreeSymbolMacroParams(TRec* sym);

uint32_t SymbolHash(std::u16string_view name);

}  // namespace asmb
