#include "assembler/AssMacro.h"

#include "assembler/MioAsm.h"
#include "assembler/Parser.h"
#include "assembler/Reports.h"
#include "assembler/SymbolTable.h"
#include "assembler/Assembler.h"

namespace asmb {


namespace {

bool IsChar(std::u16string_view c) { return ItemIsChar(c); }
bool AtLineEnd() { return Asm().Lex.Item == I_EOL || Asm().Lex.Item == I_Null; }

bool HasFormal(const TMacroParam* list, std::u16string_view name) {
  for (; list; list = list->pNext)
    if (list->Name == name) return true;
  return false;
}

// The formal list of a definition, up to its ")"; the current item is the
// "(" (taken).
void ReadFormals(TRec* macro) {
  FreeSymbolMacroParams(macro);
  TMacroParam** tail = &macro->pMacroParams;
  for (;;) {
    LookItem();
    if (IsChar(u")") || AtLineEnd()) return;
    if (Asm().Lex.Item != I_Ident) {
      ReportError(211);
      return;
    }
    GetItem();
    const bool duplicated = HasFormal(macro->pMacroParams, Asm().Lex.ITxt);
    auto* formal = new TMacroParam;
    formal->Name = Asm().Lex.ITxt;
    *tail = formal;
    tail = &formal->pNext;
    if (duplicated) {
      ReportError(223);
      return;
    }
    // Whatever follows a formal up to its separator is no part of it.
    for (;;) {
      LookItem();
      if (IsChar(u",") || IsChar(u")") || AtLineEnd()) break;
      GetItem();
    }
    if (IsChar(u",")) GetItem();
  }
}

// The body of a definition, up to its MEND; nested definitions count.
void PassOverBody() {
  int32_t nest = 1;
  for (;;) {
    GetItem();
    if (Asm().Lex.Item == I_Null) return;
    if (Asm().Lex.Item != I_TokenN) continue;
    if (Asm().Lex.ITokVal == tMACRO) ++nest;
    else if (Asm().Lex.ITokVal == tMEND && --nest == 0) return;
  }
}

// A definition met again is the same one only at its first site.
bool AcceptsDefinition(const TRec* label) {
  switch (label->Mode) {
    case T_Undef:
    case T_Addr: return true;
    case T_Macro: return Asm().Lex.cItem == label->cItem_Defn;
    default: return false;
  }
}

// An argument list read and dropped: the items up to the ")" that closes it;
// brackets of either kind may hold commas and parentheses.
bool SkipMacroArgs() {
  GetItem();  // "("
  int32_t parens = 0, braces = 0;
  for (;;) {
    GetItem();
    if (Asm().Lex.Item == I_Null) return false;
    if (Asm().Lex.Item != I_Char) continue;
    if (IsChar(u")")) {
      if (parens == 0 && braces == 0) return true;
      if (parens > 0) --parens;
    } else if (IsChar(u"(")) {
      ++parens;
    } else if (IsChar(u"{")) {
      ++braces;
    } else if (IsChar(u"}") && braces > 0) {
      --braces;
    }
  }
}

// One actual text per formal, bound in the macro-stack entry of `level`. The
// current looked-at item is the "(" of the list.
bool BindMacroArgs(const TRec* macro, int32_t level) {
  TMacroStackEntry& entry = Asm().MacroStack[size_t(level)];
  FreeMacroStackEntry(level);
  const TMacroParam* formal = macro->pMacroParams;
  if (!formal) {
    GetItem();
    LookItem();
    if (IsChar(u")")) GetItem();
    else ReportError(224);  // the expansion still takes place
    return true;
  }
  TMacroParam** tail = &entry.LocalParameterList;
  for (; formal; formal = formal->pNext) {
    // The actual text starts after the "(" or "," now looked at.
    auto* actual = new TMacroParam;
    actual->Name = formal->Name;
    SaveLexPos(actual->Pos);
    actual->Pos.SValid = false;
    *tail = actual;
    tail = &actual->pNext;
    GetItem();
    int32_t parens = 0, braces = 0;
    bool empty = true;
    for (;;) {
      LookItem();
      if (AtLineEnd()) break;
      if (Asm().Lex.Item == I_Char) {
        if (IsChar(u")") && parens == 0) break;
        if (IsChar(u",") && parens == 0 && braces == 0) break;
        if (IsChar(u"(")) ++parens;
        else if (IsChar(u")")) --parens;
        else if (IsChar(u"{")) ++braces;
        else if (IsChar(u"}") && braces > 0) --braces;
      }
      empty = false;
      GetItem();
    }
    actual->LexTermLine = Asm().LexTermLine;
    actual->LexTermPos = Asm().LexTermPos;
    actual->LexTermSrc = Asm().LexTermSrc;
    if (empty) return false;
    const bool last = formal->pNext == nullptr;
    if (IsChar(u",")) {
      if (!last) continue;
      ReportError(224);
      return false;
    }
    if (IsChar(u")")) {
      if (last) {
        GetItem();
        return true;
      }
      ReportError(225);
      return false;
    }
    ReportError(201);
    return false;
  }
  return false;
}

}  // namespace

void ResetMacroExpansions() { Asm().MacroInvocationCount = 0; }

std::u16string MacroExpansionPrefix(std::u16string_view name, uint32_t number) {
  // The number in upper-case hex, at least six digits; by hand, as every
  // invocation makes one and a formatted print costs more than the rest.
  int32_t width = 6;
  while (width < 8 && (number >> (4 * width)) != 0) ++width;
  std::u16string prefix;
  prefix.reserve(name.size() + size_t(width) + 3);
  prefix.append(name);
  prefix += u'[';
  for (int32_t shift = 4 * (width - 1); shift >= 0; shift -= 4)
    prefix += char16_t(u"0123456789ABCDEF"[(number >> shift) & 0xFu]);
  prefix += u"].";
  return prefix;
}

void DoMacro() {
  TRec* label = Asm().PendingLabel;
  Asm().PendingLabel = nullptr;
  if (!Asm().Lex.LabelPrefix.empty()) {
    ReportError(219);  // inside a procedure or an expansion
    return;
  }
  LookItem();
  if (!IsChar(u"(") || !label) {
    ReportError(201);
    return;
  }
  GetItem();
  if (!AcceptsDefinition(label)) {
    // Refused (a second site, or a name of another kind): the error is the
    // symbol table's, and the first definition stays as it was.
    DefineAddress(label, CurrentSegment().PC);
    PassOverBody();
    return;
  }
  if (label->Mode == T_Undef) label->cItem_Defn = Asm().Lex.cItem;
  DefineAddress(label, CurrentSegment().PC);
  label->Mode = T_Macro;
  if (!label->StartLex) label->StartLex = std::make_unique<TLexPos>();  // every macro has one
  ReadFormals(label);
  LookItem();
  if (IsChar(u")")) GetItem();
  else ReportError(201);
  SaveLexPos(*label->StartLex);
  PassOverBody();
}

bool ParseMacroArgs(bool bind, TRec* macro) {
  LookItem();
  if (!IsChar(u"(")) return false;
  return bind && macro ? BindMacroArgs(macro, Asm().MacroDepth + 1) : SkipMacroArgs();
}

void InvokeMacro(const std::u16string& name) {
  const uint32_t number = ++Asm().MacroInvocationCount;
  Asm().PendingLabel = nullptr;  // the pass driver has defined it already
  TRec* macro = FindSymbol(name, true);
  if (!macro) {
    AddSymbol(name);
    macro = Asm().CurSym;
  }
  if (macro->Mode == T_Undef) {
    // Defined further on: silent until the output pass, by when every
    // definition has been met.
    if (!ParseMacroArgs(false, nullptr)) ReportError(201);
    else if (Asm().bOutputPass) ReportError(227);
    return;
  }
  if (macro->Mode != T_Macro) {
    ReportError(201);
    return;
  }
  if (Asm().MacroDepth >= kMaxMacroNesting) {
    ReportFatalError(212);
    return;
  }
  // The new level becomes active only with its arguments read: an error in
  // them belongs to the invocation line alone, not to the expansion too.
  TMacroStackEntry& entry = Asm().MacroStack[size_t(Asm().MacroDepth) + 1];
  entry.InvocationSrc = Asm().Lex.cSourceListPos;
  entry.InvocationLine = Asm().StatementLine;
  if (!ParseMacroArgs(true, macro)) {
    ReportError(201);
    FreeMacroStackEntry(Asm().MacroDepth + 1);
    return;
  }
  ++Asm().MacroDepth;
  SaveLexPos(entry.ReturnPos);
  RestoreLexPosInSource(*macro->StartLex);
  Asm().Lex.pActiveMacro = Asm().MacroDepth;
  Asm().Lex.LabelPrefix = MacroExpansionPrefix(name, number);
}

void DoMend() {
  if (Asm().MacroDepth < 1) ReportError(201);
  else EndMacroInvocation();
}

void InstallMacroHandlers() {
  SetStatementHandler(tMACRO, DoMacro);
  SetStatementHandler(tMEND, DoMend);
  Asm().MacroInvocationHandler = InvokeMacro;
}

}  // namespace asmb
