#include "assembler/AssConditional.h"

#include <cstdint>
#include <limits>

#include "assembler/AssMacro.h"
#include "assembler/MioAsm.h"
#include "assembler/Reports.h"
#include "assembler/Statements.h"
#include "assembler/SymbolTable.h"

namespace asmb {

int32_t IfDepth = 0;
std::array<bool, kMaxIfLevels + 1> IfElseSeen{};
std::array<TRepeatEntry, kMaxLoopLevels + 1> RepeatStack;
std::array<TWhileEntry, kMaxLoopLevels + 1> WhileStack;
std::array<TLoopEntry, kMaxLoopLevels + 1> LoopStack;
std::array<TForEntry, kMaxLoopLevels + 1> ForStack;
int32_t SwitchDepth = 0;
std::array<TExpSort, kMaxSwitchLevels + 1> SwitchSorts{};

namespace {

// Levels opened while passing over source may go deeper than the flags
// reach; those levels simply keep no flag.
bool ElseSeen(int32_t level) { return level >= 1 && level <= kMaxIfLevels && IfElseSeen[size_t(level)]; }
void SetElseSeen(int32_t level, bool seen) {
  if (level >= 1 && level <= kMaxIfLevels) IfElseSeen[size_t(level)] = seen;
}
void OpenIfLevel() {
  ++IfDepth;
  SetElseSeen(IfDepth, false);
}

// Takes items with nothing assembled and nothing diagnosed by the lexer until
// `stop` says so at a keyword, or the source ends. Block comments are not
// recognised here: a keyword inside one counts like any other.
template <class Stop>
void PassOver(Stop stop) {
  Skipping = true;
  for (;;) {
    GetItem();
    if (AtEndOfSource()) break;
    if (Lex.Item == I_TokenN && stop(Lex.ITokVal)) break;
  }
  Skipping = false;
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
  const int32_t target = IfDepth;
  PassOver([&](TToken t) {
    switch (t) {
      case tIF:
        OpenIfLevel();
        return false;
      case tENDIF: {
        const bool stop = IfDepth == target;
        --IfDepth;
        return stop;
      }
      case tELSE:
      case tELSEIF:
      case tELIF: {
        const bool atTarget = IfDepth == target;
        if (atTarget && mode == IfSkip::AfterElse) {
          ReportError(201);  // a second ELSE part of a level already assembled
          return true;
        }
        const bool seen = ElseSeen(IfDepth);
        if (t == tELSE) {
          if (seen) ReportError(201);
          SetElseSeen(IfDepth, true);
          return atTarget && mode == IfSkip::Select;
        }
        if (seen) {
          ReportError(201);
          return false;
        }
        if (!atTarget || mode != IfSkip::Select) return false;
        Skipping = false;
        const bool condition = GetIntExpr() != 0;
        Skipping = true;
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
  const int32_t statementLine = StatementLine;
  StatementLine = line;
  ReportError(code);
  StatementLine = statementLine;
}

// A block comment inside source that SWITCH passes over.
void SkipComment(std::u16string_view opener, std::u16string_view closer) {
  Skipping = true;
  int32_t depth = 1;
  while (depth > 0) {
    GetItem();
    if (AtEndOfSource()) break;
    if (ItemIsChar(opener)) ++depth;
    else if (ItemIsChar(closer)) --depth;
  }
  Skipping = false;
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
    Skipping = true;  // the comment skipper clears it when it ends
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
    if (Lex.Item != I_TokenN) continue;
    const TToken t = Lex.ITokVal;
    if (t == tSWITCH) {
      ++nest;
    } else if (t == tENDSWITCH) {
      if (--nest == 0) {
        Skipping = false;
        return SwitchStop::LevelClosed;
      }
    } else if (value && nest == 1 && t == tCASE) {
      if (CaseMatches(*value)) {
        Skipping = false;
        return SwitchStop::BlockChosen;
      }
    } else if (value && nest == 1 && t == tDEFAULT) {
      Skipping = false;
      return SwitchStop::BlockChosen;
    }
  }
  Skipping = false;
  return SwitchStop::EndOfSource;
}

}  // namespace

bool AtEndOfSource() { return Lex.Item == I_Null; }

void ResetSwitches() { SwitchDepth = 0; }

void ResetBlockStacks() {
  RepeatDepth = WhileDepth = LoopDepth = ForDepth = IfDepth = 0;
  MacroDepth = 0;
  for (auto& e : RepeatStack) ClearLexPos(e.StartPos);
  for (auto& e : WhileStack) ClearLexPos(e.StartPos);
  for (auto& e : LoopStack) ClearLexPos(e.StartPos);
  for (auto& e : ForStack) {
    ClearLexPos(e.StartPos);
    e.pForVar = nullptr;
  }
  ResetSwitches();
  ResetMacroExpansions();
}

// ---- IF ----

void DoIf() {
  if (IfDepth >= kMaxIfLevels) {
    ReportError(212);
    return;
  }
  OpenIfLevel();
  if (GetIntExpr() != 0) return;
  PassOverIf(IfSkip::Select);
}

void DoElse() {
  if (IfDepth == 0) {
    ReportError(216);
    return;
  }
  if (ElseSeen(IfDepth)) ReportError(201);
  PassOverIf(IfSkip::AfterElse);
}

void DoElseIf() {
  if (IfDepth == 0) {
    ReportError(216);
    return;
  }
  if (ElseSeen(IfDepth)) ReportError(201);
  PassOverIf(IfSkip::AfterElseIf);
}

void DoEndIf() {
  if (IfDepth == 0) ReportError(216);
  else --IfDepth;
}

// ---- REPEAT, WHILE, LOOP ----

void DoRepeat() {
  // Saved at the keyword: assembly resumes with the statement after it.
  if (OpenLoopLevel(RepeatDepth)) SaveLexPos(RepeatStack[size_t(RepeatDepth)].StartPos);
}

void DoUntil() {
  if (RepeatDepth == 0) {
    ReportError(214);
    return;
  }
  if (GetIntExpr() != 0) CloseLoopLevel(RepeatStack, RepeatDepth);
  else RestoreLexPos(RepeatStack[size_t(RepeatDepth)].StartPos, true);
}

void DoWhile() {
  if (!OpenLoopLevel(WhileDepth)) return;
  // Saved before the condition, which every WEND has evaluated again.
  SaveLexPos(WhileStack[size_t(WhileDepth)].StartPos);
  if (GetIntExpr() != 0) return;
  CloseLoopLevel(WhileStack, WhileDepth);
  PassOverBlock(tWHILE, tWEND, tWEND);
}

void DoWend() {
  if (WhileDepth == 0) {
    ReportError(215);
    return;
  }
  RestoreLexPos(WhileStack[size_t(WhileDepth)].StartPos, true);
  CloseLoopLevel(WhileStack, WhileDepth);
  DoWhile();
}

void DoLoop() {
  const int32_t count = GetIntExpr();
  if (count < 1) {
    PassOverBlock(tLOOP, tLEND, tLEND);
    return;
  }
  if (!OpenLoopLevel(LoopDepth)) return;
  TLoopEntry& e = LoopStack[size_t(LoopDepth)];
  e.Count = count;
  SaveLexPos(e.StartPos);
}

void DoLend() {
  if (LoopDepth == 0) {
    ReportError(213);
    return;
  }
  TLoopEntry& e = LoopStack[size_t(LoopDepth)];
  if (--e.Count >= 1) RestoreLexPos(e.StartPos, true);
  else CloseLoopLevel(LoopStack, LoopDepth);
}

// ---- FOR ----

TRec* ParseForVariable() {
  LookItem();
  if (Lex.Item != I_Ident) return nullptr;
  GetItem();
  std::u16string name = Lex.ITxt;
  LookItem();
  if (ItemIsChar(u".")) {
    GetItem();
    LookItem();
    if (Lex.Item != I_Ident) return nullptr;
    GetItem();
    name += u'.';
    name += Lex.ITxt;
    TRec* member = FindSymbol(name, true);
    return IsForVariableKind(member) ? member : nullptr;
  }
  TRec* r = FindSymbol(name, false);
  if (!r) {
    AddSymbol(name);
    DefineVariable(CurSym, 0);
    return CurSym;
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
  if (!OpenLoopLevel(ForDepth)) return;
  TForEntry& e = ForStack[size_t(ForDepth)];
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
  if (ForDepth == 0) {
    ReportError(244);
    return;
  }
  TForEntry& e = ForStack[size_t(ForDepth)];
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
  else CloseLoopLevel(ForStack, ForDepth);
}

// ---- SWITCH ----

bool CaseMatches(const TExpRes& v) {
  const int32_t caseLine = Lex.ILine;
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
  if (SwitchDepth >= kMaxSwitchLevels) {
    ReportError(212);
    return;
  }
  ++SwitchDepth;
  SwitchSorts[size_t(SwitchDepth)] = v.Sort;
  if (PassOverSwitch(&v) == SwitchStop::LevelClosed) --SwitchDepth;
}

void DoCase() {
  if (SwitchDepth == 0) {
    ReportError(201);
    return;
  }
  // The block before ran on into this one: the value is only read and its
  // sort checked.
  TExpRes v;
  v.Sort = SwitchSorts[size_t(SwitchDepth)];
  CaseMatches(v);
}

void DoDefault() {
  if (SwitchDepth == 0) ReportError(201);
}

void DoEndCase() {
  if (SwitchDepth == 0) {
    ReportError(201);
    return;
  }
  if (PassOverSwitch(nullptr) == SwitchStop::LevelClosed) --SwitchDepth;
  else ReportError(201);
}

void DoEndSwitch() {
  if (SwitchDepth == 0) ReportError(201);
  else --SwitchDepth;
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
