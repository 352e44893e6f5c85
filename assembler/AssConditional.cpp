#include "assembler/AssConditional.h"

#include <cstdint>
#include <limits>

#include "assembler/AssMacro.h"
#include "assembler/MioAsm.h"
#include "assembler/Reports.h"
#include "assembler/Statements.h"
#include "assembler/SymbolTable.h"
#include "assembler/Assembler.h"

namespace asmb {


namespace {

// Levels opened while passing over source may go deeper than the flags
// reach; those levels simply keep no flag.
bool ElseSeen(int32_t level) { return level >= 1 && level <= kMaxIfLevels && Asm().IfElseSeen[size_t(level)]; }
void SetElseSeen(int32_t level, bool seen) {
  if (level >= 1 && level <= kMaxIfLevels) Asm().IfElseSeen[size_t(level)] = seen;
}
void OpenIfLevel() {
  ++Asm().IfDepth;
  SetElseSeen(Asm().IfDepth, false);
}

// Takes items with nothing assembled and nothing diagnosed by the lexer until
// `stop` says so at a keyword, or the source ends. Block comments are not
// recognised here: a keyword inside one counts like any other.
template <class Stop>
void PassOver(Stop stop) {
  Asm().Skipping = true;
  for (;;) {
    GetItem();
    if (AtEndOfSource()) break;
    if (Asm().Lex.Item == I_TokenN && stop(Asm().Lex.ITokVal)) break;
  }
  Asm().Skipping = false;
}

// Up to the keyword that closes the construct just opened, counting nested
// ones of the same kind.
void PassOverBlock(TToken open, TToken close, TToken altClose) {
  int32_t nest = 1;
  PassOver([&](TToken t) {
    if (t == open) ++nest;
    else if (t == close || t == altClose) return --nest == 0;
    return false;
  });
}

// Where passing over an IF level starts from: a false IF (or ELSEIF) looks
// for the part to assemble; the end of an assembled part looks only for the
// level's ENDIF.
enum class IfSkip { Select, AfterElse, AfterElseIf };

void PassOverIf(IfSkip mode) {
  const int32_t target = Asm().IfDepth;
  PassOver([&](TToken t) {
    switch (t) {
      case tIF:
        OpenIfLevel();
        return false;
      case tENDIF: {
        const bool stop = Asm().IfDepth == target;
        --Asm().IfDepth;
        return stop;
      }
      case tELSE:
      case tELSEIF:
      case tELIF: {
        const bool atTarget = Asm().IfDepth == target;
        if (atTarget && mode == IfSkip::AfterElse) {
          ReportError(201);  // a second ELSE part of a level already assembled
          return true;
        }
        const bool seen = ElseSeen(Asm().IfDepth);
        if (t == tELSE) {
          if (seen) ReportError(201);
          SetElseSeen(Asm().IfDepth, true);
          return atTarget && mode == IfSkip::Select;
        }
        if (seen) {
          ReportError(201);
          return false;
        }
        if (!atTarget || mode != IfSkip::Select) return false;
        Asm().Skipping = false;
        const bool condition = GetIntExpr() != 0;
        Asm().Skipping = true;
        return condition;
      }
      default:
        return false;
    }
  });
}

bool OpenLoopLevel(int32_t& depth) {
  if (depth >= kMaxLoopLevels) {
    ReportError(212);
    return false;
  }
  ++depth;
  return true;
}

template <class Entry>
void CloseLoopLevel(std::array<Entry, kMaxLoopLevels + 1>& stack, int32_t& depth) {
  ClearLexPos(stack[size_t(depth)].StartPos);
  --depth;
}

bool IsForVariableKind(const TRec* r) {
  return r && (r->Mode == T_Var || r->Mode == T_Integer || r->Mode == T_Float);
}

// Errors about a CASE value belong to the CASE's own line, also while a
// SWITCH further up is selecting.
void ReportAtLine(int32_t line, int32_t code) {
  const int32_t statementLine = Asm().StatementLine;
  Asm().StatementLine = line;
  ReportError(code);
  Asm().StatementLine = statementLine;
}

// A block comment inside source that SWITCH passes over.
void SkipComment(std::u16string_view opener, std::u16string_view closer) {
  Asm().Skipping = true;
  int32_t depth = 1;
  while (depth > 0) {
    GetItem();
    if (AtEndOfSource()) break;
    if (ItemIsChar(opener)) ++depth;
    else if (ItemIsChar(closer)) --depth;
  }
  Asm().Skipping = false;
  if (depth > 0) ReportError(207);
}

enum class SwitchStop { EndOfSource, LevelClosed, BlockChosen };

// Passes over source inside a SWITCH level. With a switch value, the level's
// first matching CASE or its first DEFAULT chooses a block; without one only
// the level's ENDSWITCH ends it. Comments are recognised here, so a CASE
// inside one is no CASE.
SwitchStop PassOverSwitch(const TExpRes* value) {
  int32_t nest = 1;
  for (;;) {
    Asm().Skipping = true;  // the comment skipper clears it when it ends
    LookItem();
    GetItem();
    if (AtEndOfSource()) break;
    if (ItemIsChar(u"(*")) {
      SkipComment(u"(*", u"*)");
      continue;
    }
    if (ItemIsChar(u"/*")) {
      SkipComment(u"/*", u"*/");
      continue;
    }
    if (Asm().Lex.Item != I_TokenN) continue;
    const TToken t = Asm().Lex.ITokVal;
    if (t == tSWITCH) {
      ++nest;
    } else if (t == tENDSWITCH) {
      if (--nest == 0) {
        Asm().Skipping = false;
        return SwitchStop::LevelClosed;
      }
    } else if (value && nest == 1 && t == tCASE) {
      if (CaseMatches(*value)) {
        Asm().Skipping = false;
        return SwitchStop::BlockChosen;
      }
    } else if (value && nest == 1 && t == tDEFAULT) {
      Asm().Skipping = false;
      return SwitchStop::BlockChosen;
    }
  }
  Asm().Skipping = false;
  return SwitchStop::EndOfSource;
}

}  // namespace

bool AtEndOfSource() { return Asm().Lex.Item == I_Null; }

void ResetSwitches() { Asm().SwitchDepth = 0; }

void ResetBlockStacks() {
  Asm().RepeatDepth = Asm().WhileDepth = Asm().LoopDepth = Asm().ForDepth = Asm().IfDepth = 0;
  Asm().MacroDepth = 0;
  for (auto& e : Asm().RepeatStack) ClearLexPos(e.StartPos);
  for (auto& e : Asm().WhileStack) ClearLexPos(e.StartPos);
  for (auto& e : Asm().LoopStack) ClearLexPos(e.StartPos);
  for (auto& e : Asm().ForStack) {
    ClearLexPos(e.StartPos);
    e.pForVar = nullptr;
  }
  ResetSwitches();
  ResetMacroExpansions();
}

// ---- IF ----

void DoIf() {
  if (Asm().IfDepth >= kMaxIfLevels) {
    ReportError(212);
    return;
  }
  OpenIfLevel();
  if (GetIntExpr() != 0) return;
  PassOverIf(IfSkip::Select);
}

void DoElse() {
  if (Asm().IfDepth == 0) {
    ReportError(216);
    return;
  }
  if (ElseSeen(Asm().IfDepth)) ReportError(201);
  PassOverIf(IfSkip::AfterElse);
}

void DoElseIf() {
  if (Asm().IfDepth == 0) {
    ReportError(216);
    return;
  }
  if (ElseSeen(Asm().IfDepth)) ReportError(201);
  PassOverIf(IfSkip::AfterElseIf);
}

void DoEndIf() {
  if (Asm().IfDepth == 0) ReportError(216);
  else --Asm().IfDepth;
}

// ---- REPEAT, WHILE, LOOP ----

void DoRepeat() {
  // Saved at the keyword: assembly resumes with the statement after it.
  if (OpenLoopLevel(Asm().RepeatDepth)) SaveLexPos(Asm().RepeatStack[size_t(Asm().RepeatDepth)].StartPos);
}

void DoUntil() {
  if (Asm().RepeatDepth == 0) {
    ReportError(214);
    return;
  }
  if (GetIntExpr() != 0) CloseLoopLevel(Asm().RepeatStack, Asm().RepeatDepth);
  else RestoreLexPos(Asm().RepeatStack[size_t(Asm().RepeatDepth)].StartPos, true);
}

void DoWhile() {
  if (!OpenLoopLevel(Asm().WhileDepth)) return;
  // Saved before the condition, which every WEND has evaluated again.
  SaveLexPos(Asm().WhileStack[size_t(Asm().WhileDepth)].StartPos);
  if (GetIntExpr() != 0) return;
  CloseLoopLevel(Asm().WhileStack, Asm().WhileDepth);
  PassOverBlock(tWHILE, tWEND, tWEND);
}

void DoWend() {
  if (Asm().WhileDepth == 0) {
    ReportError(215);
    return;
  }
  RestoreLexPos(Asm().WhileStack[size_t(Asm().WhileDepth)].StartPos, true);
  CloseLoopLevel(Asm().WhileStack, Asm().WhileDepth);
  DoWhile();
}

void DoLoop() {
  const int32_t count = GetIntExpr();
  if (count < 1) {
    PassOverBlock(tLOOP, tLEND, tLEND);
    return;
  }
  if (!OpenLoopLevel(Asm().LoopDepth)) return;
  TLoopEntry& e = Asm().LoopStack[size_t(Asm().LoopDepth)];
  e.Count = count;
  SaveLexPos(e.StartPos);
}

void DoLend() {
  if (Asm().LoopDepth == 0) {
    ReportError(213);
    return;
  }
  TLoopEntry& e = Asm().LoopStack[size_t(Asm().LoopDepth)];
  if (--e.Count >= 1) RestoreLexPos(e.StartPos, true);
  else CloseLoopLevel(Asm().LoopStack, Asm().LoopDepth);
}

// ---- FOR ----

TRec* ParseForVariable() {
  LookItem();
  if (Asm().Lex.Item != I_Ident) return nullptr;
  GetItem();
  std::u16string name = Asm().Lex.ITxt.str();
  LookItem();
  if (ItemIsChar(u".")) {
    GetItem();
    LookItem();
    if (Asm().Lex.Item != I_Ident) return nullptr;
    GetItem();
    name += u'.';
    name += Asm().Lex.ITxt;
    TRec* member = FindSymbol(name, true);
    return IsForVariableKind(member) ? member : nullptr;
  }
  TRec* r = FindSymbol(name, false);
  if (!r) {
    AddSymbol(name);
    DefineVariable(Asm().CurSym, 0);
    return Asm().CurSym;
  }
  return IsForVariableKind(r) ? r : nullptr;
}

void DoFor() {
  TRec* var = ParseForVariable();
  if (!var || !TakeEquals()) {
    ReportError(201);
    return;
  }
  const bool isFloat = var->Mode == T_Float;
  int32_t startI = 0, finalI = 0, stepI = 1;
  long double startF = 0, finalF = 0, stepF = 1;
  if (isFloat) startF = GetFloatExpr();
  else startI = GetIntExpr();
  if (!TakeTo()) {
    ReportError(201);
    return;
  }
  if (isFloat) finalF = GetFloatExpr();
  else finalI = GetIntExpr();
  if (TakeStep()) {
    if (isFloat) stepF = GetFloatExpr();
    else stepI = GetIntExpr();
  }
  LookItem();
  const bool entered = isFloat ? (stepF > 0 && startF <= finalF) || (stepF < 0 && startF >= finalF)
                               : (stepI > 0 && startI <= finalI) || (stepI < 0 && startI >= finalI);
  if (!entered) {
    PassOverBlock(tFOR, tNEXT, tFEND);
    return;
  }
  if (!OpenLoopLevel(Asm().ForDepth)) return;
  TForEntry& e = Asm().ForStack[size_t(Asm().ForDepth)];
  SaveLexPos(e.StartPos);
  e.pForVar = var;
  e.bIsInteger = !isFloat;
  e.StepValueI = stepI;
  e.FinalValueI = finalI;
  e.StepValueF = stepF;
  e.FinalValueF = finalF;
  if (isFloat) var->FltValue = double(startF);
  else var->IntValue = startI;
}

void DoNext() {
  if (Asm().ForDepth == 0) {
    ReportError(244);
    return;
  }
  TForEntry& e = Asm().ForStack[size_t(Asm().ForDepth)];
  TRec* var = e.pForVar;
  bool more;
  if (e.bIsInteger) {
    // A step past the 32-bit range ends the loop: wrapping round would start
    // it again from the other end and never stop.
    const int64_t next = int64_t(var->IntValue) + e.StepValueI;
    if (next > std::numeric_limits<int32_t>::max() || next < std::numeric_limits<int32_t>::min()) {
      more = false;
    } else {
      var->IntValue = int32_t(next);
      more = (e.StepValueI > 0 && next <= e.FinalValueI) || (e.StepValueI < 0 && next >= e.FinalValueI);
    }
  } else {
    var->FltValue = double(var->FltValue + e.StepValueF);
    const long double v = var->FltValue;
    more = (e.StepValueF > 0 && v <= e.FinalValueF) || (e.StepValueF < 0 && v >= e.FinalValueF);
  }
  if (more) RestoreLexPos(e.StartPos, true);
  else CloseLoopLevel(Asm().ForStack, Asm().ForDepth);
}

// ---- SWITCH ----

bool CaseMatches(const TExpRes& v) {
  const int32_t caseLine = Asm().Lex.ItemLine();
  TExpRes lo;
  EvalExpression(lo);
  if (IsRangeDots()) {
    SkipRangeDots();
    TExpRes hi;
    EvalExpression(hi);
    if (v.Sort == erInteger && lo.Sort == erInteger && hi.Sort == erInteger) return lo.Int <= v.Int && v.Int <= hi.Int;
    if (v.Sort == erFloat && lo.Sort == erFloat && hi.Sort == erFloat)
      return lo.Float <= v.Float && v.Float <= hi.Float;
    ReportAtLine(caseLine, 236);
    return false;
  }
  switch (v.Sort) {
    case erInteger:
      if (lo.Sort == erInteger) return lo.Int == v.Int;
      break;
    case erString:
      if (lo.Sort == erString) return lo.Str == v.Str;
      break;
    case erFloat:
      if (lo.Sort == erFloat) return lo.Float == v.Float;
      break;
    default:
      ReportAtLine(caseLine, 201);
      return false;
  }
  ReportAtLine(caseLine, 236);
  return false;
}

void DoSwitch() {
  TExpRes v;
  EvalExpression(v);
  if (Asm().SwitchDepth >= kMaxSwitchLevels) {
    ReportError(212);
    return;
  }
  ++Asm().SwitchDepth;
  Asm().SwitchSorts[size_t(Asm().SwitchDepth)] = v.Sort;
  if (PassOverSwitch(&v) == SwitchStop::LevelClosed) --Asm().SwitchDepth;
}

void DoCase() {
  if (Asm().SwitchDepth == 0) {
    ReportError(201);
    return;
  }
  // The block before ran on into this one: the value is only read and its
  // sort checked.
  TExpRes v;
  v.Sort = Asm().SwitchSorts[size_t(Asm().SwitchDepth)];
  CaseMatches(v);
}

void DoDefault() {
  if (Asm().SwitchDepth == 0) ReportError(201);
}

void DoEndCase() {
  if (Asm().SwitchDepth == 0) {
    ReportError(201);
    return;
  }
  if (PassOverSwitch(nullptr) == SwitchStop::LevelClosed) --Asm().SwitchDepth;
  else ReportError(201);
}

void DoEndSwitch() {
  if (Asm().SwitchDepth == 0) ReportError(201);
  else --Asm().SwitchDepth;
}

void InstallConditionalHandlers() {
  SetStatementHandler(tIF, DoIf);
  SetStatementHandler(tELSE, DoElse);
  SetStatementHandler(tELSEIF, DoElseIf);
  SetStatementHandler(tELIF, DoElseIf);
  SetStatementHandler(tENDIF, DoEndIf);
  SetStatementHandler(tREPEAT, DoRepeat);
  SetStatementHandler(tUNTIL, DoUntil);
  SetStatementHandler(tWHILE, DoWhile);
  SetStatementHandler(tWEND, DoWend);
  SetStatementHandler(tLOOP, DoLoop);
  SetStatementHandler(tLEND, DoLend);
  SetStatementHandler(tFOR, DoFor);
  SetStatementHandler(tNEXT, DoNext);
  SetStatementHandler(tFEND, DoNext);
  SetStatementHandler(tSWITCH, DoSwitch);
  SetStatementHandler(tCASE, DoCase);
  SetStatementHandler(tDEFAULT, DoDefault);
  SetStatementHandler(tENDCASE, DoEndCase);
  SetStatementHandler(tENDSWITCH, DoEndSwitch);
  InstallMacroHandlers();
}

}  // namespace asmb
