/*
 * Carries out the directives that define labels, move the program counter, and open or close
 * procedures, segments and structures. InstallStatementHandlers registers the handlers, which read
 * operands through the peek and take helpers and change state shared through Asm() and
 * CurrentSegment(). A statement's label waits in PendingLabel until a handler claims it. The
 * segment's FlowContinues links PROC, ORG and PEND: it helps decide whether PEND plants a return.
 */
#include "assembler/Statements.h"

#include <array>
#include <cstdio>

#include "assembler/AssemblerHost.h"
#include "assembler/ExprEval.h"
#include "assembler/Reports.h"
#include "assembler/SymbolTable.h"
#include "platform/CodePage.h"
#include "assembler/Assembler.h"

namespace asmb {


namespace {

bool NextIsChar(std::u16string_view c) {
  LookItem();
  return ItemIsChar(c);
}

// The item is consumed even when it does not fit, so parsing goes on behind it.
void SkipChar(std::u16string_view c) {
  GetItem();
  if (!ItemIsChar(c)) ReportError(201);
}

bool NextIsToken(TToken t) {
  LookItem();
  return Asm().Lex.Item == I_TokenN && Asm().Lex.ITokVal == t;
}

bool TakeToken(TToken t) {
  if (!NextIsToken(t)) return false;
  GetItem();
  return true;
}

std::u16string Hex4(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", uint32_t(v));
  return k41::FromUtf8(buf);
}

// The end is exclusive: Start 0x100 with Size 0x10 holds 0x100 to 0x10F, and Size 0 holds nothing.
// The sum is taken in 64 bits because Start 0x7FFFFF00 plus Size 0x80000200 would wrap to 0x100 in
// 32.
bool InSegment(const TSegmentEntry& s, int32_t pc) {
  return pc >= 0 && uint32_t(pc) >= s.Start && uint64_t(uint32_t(pc)) < uint64_t(s.Start) + s.Size;
}


}  // namespace

bool IsComma() { return NextIsChar(u","); }
void SkipComma() { SkipChar(u","); }
bool IsRangeDots() { return NextIsChar(u".."); }
void SkipRangeDots() { SkipChar(u".."); }
bool IsHash() { return NextIsChar(u"#"); }
void SkipHash() { SkipChar(u"#"); }
bool IsPlus() { return NextIsChar(u"+"); }
bool IsMinus() { return NextIsChar(u"-"); }
bool IsOpenBracket() { return NextIsChar(u"["); }
bool IsCloseBracket() { return NextIsChar(u"]"); }

bool TakeEquals() {
  if (!NextIsChar(u"=")) return false;
  GetItem();
  return true;
}

bool TakeTo() { return TakeToken(tTO); }
bool IsStep() { return NextIsToken(tSTEP); }
bool TakeStep() { return TakeToken(tSTEP); }

bool AtEndOfStatement() {
  LookItem();
  return Asm().Lex.Item == I_EOL || Asm().Lex.Item == I_Null || ItemIsChar(u":");
}

void WarnExecutableData() {
  static constexpr std::u16string_view kText = u" - this creates data or space that could be executed. (Use noflow?)";
  // Only the report pass writes warnings: the others need not call.
  if (!Asm().bExecutingChecks && Asm().bReportPass) ReportWarning(Asm().StatementLine, kText);
}

namespace {
// EQU and "=" take the statement's label and read its value; no label is a
// syntax error and gives null.
TRec* TakeLabelAndValue(TExpRes& r) {
  TRec* label = Asm().PendingLabel;
  // Claimed here so that the label is not also given the PC as its value.
  Asm().PendingLabel = nullptr;
  if (!label) {
    ReportError(201);
    return nullptr;
  }
  // Cleared first, so that afterwards the flag tells the callers about this expression alone.
  Asm().UndefUsed = false;
  EvalExpression(r);
  return label;
}
}  // namespace

void DoEqu() {
  TExpRes r;
  TRec* label = TakeLabelAndValue(r);
  if (!label || Asm().UndefUsed) return;  // an undefined name settles in a later pass
  // An integer EQU becomes an address symbol: 5 then 6 for one name within a pass is error 204,
  // while a new value in a later pass is accepted and counted in nRedef.
  if (r.Sort == erInteger) DefineAddress(label, r.Int);
  else if (r.Sort == erString || r.Sort == erFloat) AssignExpResult(label, r, true);
}

void DoAssign() {
  TExpRes r;
  TRec* label = TakeLabelAndValue(r);
  if (!label) return;
  if (Asm().UndefUsed) label->Mode = T_Undef;
  else if (r.Sort != erError) AssignExpResult(label, r, false);
}

void DoOrg() {
  TSegmentEntry& seg = CurrentSegment();
  const int32_t value = GetIntExpr();
  // An ORG to the present address does not end the flow, so code before it still runs into what
  // follows.
  if (value != seg.PC) {
    // The flow ends in every pass, so a PEND after an ORG sees the same state
    // in the settling passes as in the output pass.
    if (Asm().bOutputPass) {
      if (seg.FlowContinues) WarnExecutableData();
      if (Asm().bORG_Changes) ReportNote(Asm().StatementLine, u"PC moved from " + Hex4(seg.PC) + u" to " + Hex4(value));
    }
    seg.FlowContinues = 0;
  }
  seg.PC = value;
  if (IsComma()) {
    GetItem();
    DoDisp();
  }
  // Within a structure the PC is a member offset, which need not lie inside the segment.
  if (Asm().StructDepth == 0 && !InSegment(seg, seg.PC)) ReportError(205);
  // The pass driver then gives a label on this line the new PC.
}

void DoDisp() { CurrentSegment().Displacement = GetIntExpr(); }

void DoProc() {
  TRec* label = Asm().PendingLabel;
  Asm().PendingLabel = nullptr;
  // DoProc sets the prefix and DoPend clears it, so one still set means a procedure is open: they
  // do not nest.
  if (!Asm().Lex.LabelPrefix.empty()) {
    ReportError(219);
    return;
  }
  if (!label) {
    ReportError(201);
    return;
  }
  // ResetReferenceCounts leaves Referenced alone, so a procedure first referenced further down is
  // skipped in this pass and assembled in the next.
  if (Asm().bDontPlantUnrefProcs && !label->Referenced) {
    // Nobody calls it (yet): pass the body over without a word or a label.
    Asm().Skipping = true;
    for (;;) {
      GetItem();
      if (Asm().Lex.Item == I_Null || (Asm().Lex.Item == I_TokenN && Asm().Lex.ITokVal == tPEND)) break;
    }
    // PEND may carry an F or NF suffix; left behind, it would be read as the next statement.
    if (Asm().Lex.Item != I_Null && !TakeToken(tF)) TakeToken(tNF);
    Asm().Skipping = false;
    return;
  }
  TSegmentEntry& seg = CurrentSegment();
  Asm().Lex.cProcLabel = label;
  DefineProcSymbol(label, seg.PC);
  Asm().Lex.LabelPrefix = label->Name + u".";
  seg.FlowContinues = 1;
}

void DoPend() {
  TSegmentEntry& seg = CurrentSegment();
  TRec* label = Asm().PendingLabel;
  Asm().PendingLabel = nullptr;
  // A label here names the PEND itself: the implicit return when one is planted.
  if (label) DefineAddress(label, seg.PC);
  // A label on the PEND may be a jump target, so it calls for a return even when the flow before
  // it has ended.
  if (label || seg.FlowContinues) {
    if (Asm().PendReturnHandler) Asm().PendReturnHandler();
    else ReportError(Asm().LinkPool.Declared ? 234 : 239);
  }
  // Cleared only after the return handler has run, so the handler can still read the procedure's
  // label.
  Asm().Lex.cProcLabel = nullptr;
  Asm().Lex.LabelPrefix.clear();
}

void SetSegmentBounds(int32_t segment) {
  GetItem();  // "=" or ":="
  TSegmentEntry& s = Asm().SegmentTable[uint8_t(segment)];
  s.Start = uint32_t(GetIntExpr());
  SkipComma();
  s.Size = uint32_t(GetIntExpr());
  // Giving bounds restarts the segment at its Start, even if it was already in use, but does not
  // select it.
  s.PC = s.StatementPC = s.ItemPC = int32_t(s.Start);
  s.Displacement = 0;
}

void DoSegment() {
  LookItem();
  if (Asm().Lex.Item != I_Ident) {
    ReportFatalError(220);
    return;
  }
  TRec* sym = FindSymbol(Asm().Lex.ITxt, true);
  auto boundsFollow = [] { return NextIsChar(u"=") || ItemIsChar(u":="); };
  if (!sym) {
    if (Asm().SegmentCounter >= int32_t(Asm().SegmentTable.size()) - 1) {
      ReportError(212);
      return;
    }
    AddSymbol(Asm().Lex.ITxt);
    sym = Asm().CurSym;
    sym->Mode = T_Segment;
    sym->IntValue = ++Asm().SegmentCounter;
    GetItem();
    if (!boundsFollow()) {
      ReportFatalError(220);
      return;
    }
    SetSegmentBounds(sym->IntValue);
  } else if (sym->Mode == T_Segment) {
    GetItem();
    if (boundsFollow()) SetSegmentBounds(sym->IntValue);
    else Asm().Lex.pCurrSegment = sym->IntValue;
  }
  // Any other kind: the name starts the next statement.
}

void DoStruct() {
  Asm().bRegistersStruct = false;
  bool registers = false;
  if (IsOpenBracket()) {
    GetItem();
    std::u16string form;
    GetStrExpr(form);
    if (form == u"registers") {
      registers = true;
      if (IsCloseBracket()) GetItem();
    } else {
      ReportError(201);  // the structure still opens
    }
  }
  if (Asm().StructDepth >= kMaxStructDepth) {
    ReportError(212);
    return;
  }
  TSegmentEntry& seg = CurrentSegment();
  // The structure borrows the segment's own counters: STRUCT 4 at PC 0x200 counts members from 4,
  // and SEND puts 0x200 back.
  Asm().StructStack[size_t(Asm().StructDepth)] = {seg.PC, seg.StatementPC, seg.ItemPC, seg.FlowContinues, seg.LockMode};
  ++Asm().StructDepth;
  Asm().bRegistersStruct = registers;
  seg.FlowContinues = seg.LockMode = 0;
  const int32_t base = AtEndOfStatement() ? 0 : GetIntExpr();
  seg.PC = seg.StatementPC = seg.ItemPC = base;
}

void DoSend() {
  if (Asm().StructDepth <= 0) {
    ReportError(201);
    return;
  }
  TSegmentEntry& seg = CurrentSegment();
  // This must come before the restore, while seg.PC is still the structure's own position.
  if (Asm().bRegistersStruct) Host().SetRegisterName(seg.PC, u"");
  Asm().bRegistersStruct = false;
  const TStructEntry& e = Asm().StructStack[size_t(--Asm().StructDepth)];
  seg.PC = e.PC;
  seg.StatementPC = e.StatementPC;
  seg.ItemPC = e.ItemPC;
  seg.FlowContinues = e.FlowContinues;
  seg.LockMode = e.LockMode;
}

// Unlike DoSend, this drops open structures without restoring the counters they saved.
void ResetStructures() {
  Asm().StructDepth = 0;
  Asm().bRegistersStruct = false;
}

void InstallStatementHandlers() {
  Asm().AssignStatementHandler = DoAssign;
  SetStatementHandler(tEQU, DoEqu);
  SetStatementHandler(tORG, DoOrg);
  SetStatementHandler(tDISP, DoDisp);
  SetStatementHandler(tPROC, DoProc);
  SetStatementHandler(tPEND, DoPend);
  SetStatementHandler(tSEGMENT, DoSegment);
  SetStatementHandler(tSTRUCT, DoStruct);
  SetStatementHandler(tSEND, DoSend);
}

}  // namespace asmb
