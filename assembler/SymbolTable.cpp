#include "assembler/SymbolTable.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "assembler/AssemblerHost.h"
#include "assembler/ExprEval.h"
#include "assembler/MioAsm.h"
#include "assembler/Reports.h"
#include "platform/CodePage.h"
#include "platform/NameHash.h"
#include "assembler/Assembler.h"

namespace asmb {


namespace {


// The chain a name is kept in. Not the name hash, which takes a byte a step
// and only the low byte of each character: this one takes four characters
// a step. Records are told apart by their whole text.
uint32_t BucketOf(std::u16string_view name) {
  const char16_t* p = name.data();
  size_t n = name.size();
  uint64_t h = uint64_t(n) * 0x9E3779B97F4A7C15ull;
  for (; n >= 4; p += 4, n -= 4) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
  }
  if (n > 0) {
    uint64_t w = p[0];
    if (n > 1) w |= uint64_t(p[1]) << 16;
    if (n > 2) w |= uint64_t(p[2]) << 32;
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  }
  return uint32_t(h >> 40) & kBucketMask;
}

TRec* NewSymbol(std::u16string_view name, uint32_t bucket) {
  auto* r = new (Asm().SymbolArena.Take()) TRec;
  r->Name.assign(name);
  r->Len = int32_t(name.size());
  r->CRC = SymbolHash(name);
  r->Line = Asm().Lex.ItemLine();
  r->SourceSlot = Asm().Lex.cSourceListPos;
  r->LastPass = Asm().Pass;
  r->cItem_Defn = Asm().Lex.cItem;
  if (Asm().SymbolsTail) Asm().SymbolsTail->AllSymbolsNext = r; else Asm().SymbolsHead = r;
  Asm().SymbolsTail = r;
  r->ListNext = Asm().SymbolBuckets[bucket];
  Asm().SymbolBuckets[bucket] = r;
  if (Asm().bHighlight) Host().AddHighlightIdentifier(name, 0x80000000u);
  return r;
}

// Equal texts of one length; no ordering is needed here.
bool SameText(const char16_t* a, const char16_t* b, size_t n) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {  // four characters a step
    uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

TRec* Lookup(std::u16string_view name, uint32_t bucket) {
  const int32_t len = int32_t(name.size());
  for (TRec* r = Asm().SymbolBuckets[bucket]; r; r = r->ListNext)
    if (r->Len == len && SameText(r->Name.data(), name.data(), name.size())) return r;
  return nullptr;
}

void FreeParams(TMacroParam*& head) {
  while (head) {
    TMacroParam* next = head->pNext;
    delete head;
    head = next;
  }
}

// DefineAddress, DefineVariable and DefineProcSymbol share their rules; only
// the kind differs (and only an address tolerates its own macro's site).
void DefineAddressLike(TRec* sym, int32_t value, VarType kind) {
  if (!sym) return;
  if (sym->Mode == T_Undef) {
    sym->Mode = kind;
    sym->IntValue = value;
    sym->VarSize = 0;
    sym->LastPass = Asm().Pass;
  } else if (sym->Mode == kind) {
    if (sym->IntValue == value) {
      sym->LastPass = Asm().Pass;
    } else if (sym->LastPass == Asm().Pass) {
      ReportError(204);
    } else {
      sym->IntValue = value;
      sym->LastPass = Asm().Pass;
      ++Asm().nRedef;
    }
  } else if (kind == T_Addr && sym->Mode == T_Macro) {
    if (Asm().Lex.cItem != sym->cItem_Defn) ReportError(204);
  } else {
    ReportError(201);
  }
}

// A float as the table stores it; beyond the stored range it becomes an
// infinity rather than an undefined conversion.
double Stored(long double v) {
  if (v > std::numeric_limits<double>::max()) return std::numeric_limits<double>::infinity();
  if (v < -std::numeric_limits<double>::max()) return -std::numeric_limits<double>::infinity();
  return double(v);
}

}  // namespace

static_assert(alignof(TRec) <= alignof(std::max_align_t), "blocks are aligned for any object");

void* TRecArena::Take() {
  if (Blocks.empty() || Used == Blocks[Current].size() / sizeof(TRec)) {
    if (!Blocks.empty() && Current + 1 < Blocks.size()) {
      ++Current;  // a block kept from before the last rewind
    } else {
      // From 64 KB, doubling up to 2 MB: a small source keeps a small table.
      Blocks.emplace_back((size_t(64) << 10) << std::min<size_t>(Blocks.size(), 5));
      Current = Blocks.size() - 1;
    }
    Used = 0;
  }
  return Blocks[Current].data() + sizeof(TRec) * Used++;
}

uint32_t SymbolHash(std::u16string_view name) {
  uint32_t h = 0xFFFFFFFFu - uint32_t(name.size());
  const uint32_t* const table = k41::NameHashTable();
  for (char16_t c : name) h = table[(h ^ uint8_t(c)) & 0xFF] ^ (h >> 8);
  return h;
}

// Every record is on the creation list, so with none the chains are empty
// already (a run clears the table more than once before its first name).
void InitSymbolTable() {
  TAssembler& a = Asm();
  a.CurSym = nullptr;
  if (a.SymbolsHead) a.SymbolBuckets.fill(nullptr);
  a.SymbolsHead = a.SymbolsTail = nullptr;
}

void FreeSymbolRecords() {
  TAssembler& a = Asm();
  for (TRec* r = a.SymbolsHead; r;) {
    TRec* next = r->AllSymbolsNext;
    FreeParams(r->pMacroParams);
    r->~TRec();
    r = next;
  }
  a.SymbolArena.Rewind();
}

void ClearSymbols() {
  TAssembler& a = Asm();
  a.CurSym = nullptr;
  if (!a.SymbolsHead) return;
  FreeSymbolRecords();
  a.SymbolsHead = a.SymbolsTail = nullptr;
  a.SymbolBuckets.fill(nullptr);
}

TRec* FindSymbol(std::u16string_view name, bool countReference) {
  TRec* r = Lookup(name, BucketOf(name));
  if (r && countReference) {
    ++r->ReferenceCount;
    r->Referenced = true;
  }
  return r;
}

void AddSymbol(std::u16string_view name) {
  const uint32_t bucket = BucketOf(name);
  TRec* r = Lookup(name, bucket);
  Asm().CurSym = r ? r : NewSymbol(name, bucket);
}

void AddReferencedSymbol(std::u16string_view name) {
  const uint32_t bucket = BucketOf(name);
  TRec* r = Lookup(name, bucket);
  if (!r) {
    r = NewSymbol(name, bucket);
    r->ReferenceCount = 1;
    r->Referenced = true;
  }
  Asm().CurSym = r;
}

TRec* FirstSymbol() { return Asm().SymbolsHead; }

void ResetReferenceCounts() {
  for (TRec* r = Asm().SymbolsHead; r; r = r->AllSymbolsNext) r->ReferenceCount = 0;
}

void DefineAddress(TRec* sym, int32_t value) { DefineAddressLike(sym, value, T_Addr); }
void DefineVariable(TRec* sym, int32_t value) { DefineAddressLike(sym, value, T_Var); }
void DefineProcSymbol(TRec* sym, int32_t value) { DefineAddressLike(sym, value, T_Proc); }

void DefineInteger(TRec* sym, int32_t value) {
  if (!sym) return;
  if (sym->Mode != T_Undef && sym->Mode != T_Integer) {
    ReportError(201);
    return;
  }
  sym->Mode = T_Integer;
  sym->IntValue = value;
  sym->LastPass = Asm().Pass;
}

void DefineFloatSymbol(TRec* sym, long double value) {
  if (!sym) return;
  if (sym->Mode != T_Undef && sym->Mode != T_Float) {
    ReportError(201);
    return;
  }
  sym->Mode = T_Float;
  sym->FltValue = Stored(value);
  sym->LastPass = Asm().Pass;
}

void DefineString(TRec* sym, const std::u16string& text) {
  if (!sym) return;
  if (sym->Mode == T_Undef) {
    sym->Mode = T_String;
    sym->StrValue = text;
    sym->LastPass = Asm().Pass;
  } else if (sym->Mode == T_String) {
    sym->StrValue = text;
  } else {
    ReportError(201);
  }
}

void DefineRegisterSymbol(TRec* sym, int32_t reg) {
  if (!sym) return;
  if (sym->Mode == T_Undef || (sym->Mode == T_Register && sym->IntValue != reg)) {
    sym->Mode = T_Register;
    sym->IntValue = reg;
    sym->LastPass = Asm().Pass;
    ++Asm().RegisterChangeCount;
  } else if (sym->Mode != T_Register) {
    ReportError(201);
  }
}

void AssignExpResult(TRec* sym, const TExpRes& result, bool readOnly) {
  if (!sym) return;
  const bool defined = sym->Mode != T_Undef;
  if (defined && sym->Mode != T_Integer && sym->Mode != T_String && sym->Mode != T_Float) {
    ReportError(201);
    return;
  }
  if (defined) {
    sym->LastPass = Asm().Pass;
    if (sym->bReadOnly) {
      bool same = false;
      if (result.Sort == erInteger && sym->Mode == T_Integer) same = result.Int == sym->IntValue;
      else if (result.Sort == erString && sym->Mode == T_String) same = result.Str == sym->StrValue;
      // The stored float has less precision than the result: compare the
      // result as it would be stored, so the same EQU settles.
      else if (result.Sort == erFloat && sym->Mode == T_Float) same = Stored(result.Float) == sym->FltValue;
      if (!same) ReportError(201);
      return;
    }
  } else {
    sym->LastPass = Asm().Pass;
    sym->bReadOnly = readOnly;
  }
  switch (result.Sort) {
    case erInteger: sym->IntValue = result.Int; sym->Mode = T_Integer; break;
    case erString: sym->StrValue = result.Str; sym->Mode = T_String; break;
    case erFloat: sym->FltValue = Stored(result.Float); sym->Mode = T_Float; break;
    default: ReportError(201); break;
  }
}

void DefineInternalInteger(std::u16string_view name, int32_t value) {
  AddSymbol(name);
  DefineInteger(Asm().CurSym, value);
  Asm().CurSym->bInternal = true;
}

void DefineInternalString(std::u16string_view name, const std::u16string& text) {
  AddSymbol(name);
  DefineString(Asm().CurSym, text);
  Asm().CurSym->bInternal = true;
}

void FreeSymbolMacroParams(TRec* sym) {
  if (sym) FreeParams(sym->pMacroParams);
}

}  // namespace asmb
