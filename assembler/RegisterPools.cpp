/*
 * Keeps two inclusive register ranges in the assembler state and binds labels to register numbers,
 * some of them drawn from those ranges. The pools track use differently: the link pool's Used is
 * the highest index asked for, the free pool's Used is the next register to give out. A call lifts
 * the current procedure's link index above its callee's, and LinkRegisterFor adds such an index to
 * the pool's First.
 */
#include "assembler/RegisterPools.h"

#include <string>

#include "assembler/ExprEval.h"
#include "assembler/K4180_Encoder.h"
#include "assembler/MioAsm.h"
#include "assembler/Parser.h"
#include "assembler/Reports.h"
#include "assembler/SymbolTable.h"
#include "isa/K4180_Instruction.h"
#include "assembler/Assembler.h"

namespace asmb {

namespace {

bool Contains(const TRegisterPool& p, int32_t n) { return p.Declared && p.First <= n && n <= p.Last; }

// Both ends belong to a pool, so 10 to 20 and 20 to 30 overlap in register 20.
bool Overlap(const TRegisterPool& a, const TRegisterPool& b) {
  return a.Declared && b.Declared && a.Last >= b.First && a.First <= b.Last;
}

// Registers 0 and 124 to 127 can never be in a pool. An invalid pair leaves
// the pool undeclared without a message.
bool ReadPool(TRegisterPool& pool, const char16_t* again) {
  if (pool.Declared) ReportWarning(Asm().StatementLine, again);
  // Cleared before parsing, so a missing comma cannot leave a half-read range in force.
  pool.Declared = false;
  pool.First = GetIntExpr();
  LookItem();
  if (!ItemIsChar(u",")) {
    ReportError(201);
    return false;
  }
  GetItem();
  pool.Last = GetIntExpr();
  auto usable = [](int32_t r) { return r >= 1 && r <= int32_t(k4180::rLR); };
  pool.Declared = usable(pool.First) && usable(pool.Last) && pool.First <= pool.Last;
  return pool.Declared;
}

// The directive consumes the pending label; without one it is 201.
TRec* TakeLabel() {
  TRec* label = Asm().PendingLabel;
  Asm().PendingLabel = nullptr;
  if (!label) ReportError(201);
  return label;
}

void DoRegStatement() { DoReg(false); }
void DoAliasRegStatement() { DoReg(true); }

}  // namespace

int32_t LinkRegisterFor(int32_t index) {
  if (index < 0) index = 0;
  // Raised before the range check, so Used records the demand even when the pool is too small.
  if (index > Asm().LinkPool.Used) Asm().LinkPool.Used = index;
  const int64_t reg = int64_t(Asm().LinkPool.First) + index;
  if (reg > Asm().LinkPool.Last) ReportError(237);
  // Never beyond the register file, whatever the pool said.
  return reg < int64_t(k4180::kRegisterCount) ? int32_t(reg) : int32_t(k4180::kRegisterCount - 1);
}

void NoteLinkUse(int32_t calleeIndex) {
  TRec* proc = Asm().Lex.cProcLabel;
  if (!proc || calleeIndex < proc->LinkRegIndex) return;
  // With a pool of 10 to 12, a callee index of 1 gives the caller index 2, register 12. A callee
  // index of 2 would need register 13, so 237 is reported and the caller stays at 2.
  if (int64_t(Asm().LinkPool.First) + calleeIndex + 1 > Asm().LinkPool.Last) {
    ReportError(237);
    proc->LinkRegIndex = calleeIndex;
  } else {
    proc->LinkRegIndex = calleeIndex + 1;
  }
  ++Asm().LinkNeeded;
}

void SetLinkPool() {
  if (ReadPool(Asm().LinkPool, u"Not sure having more than one link pool is a good idea...") &&
      Overlap(Asm().LinkPool, Asm().FreePool))
    ReportWarning(Asm().StatementLine, u"Are you sure? This overlaps the free pool");
}

void SetFreePool() {
  const bool declared = ReadPool(Asm().FreePool, u"Not sure having more than one free pool is a good idea...");
  if (declared && Overlap(Asm().FreePool, Asm().LinkPool))
    ReportWarning(Asm().StatementLine, u"Are you sure? This overlaps the link pool");
  // A valid declaration restarts handing out at its first register; -1 marks a pool that gives
  // none.
  Asm().FreePool.Used = declared ? Asm().FreePool.First : -1;
}

void DoReg(bool alias) {
  TRec* label = TakeLabel();
  if (!label) return;
  int32_t n;
  if (!ParseRegister(n)) {
    // Cleared first, so that afterwards it speaks for this expression alone.
    Asm().UndefUsed = false;
    TExpRes r;
    EvalExpression(r);
    if (Asm().UndefUsed || r.Sort != erInteger) {
      ReportError(201);
      return;
    }
    n = r.Int;
  }
  // A number beyond the register file would spill into the next field.
  if (n < 0 || n >= int32_t(k4180::kRegisterCount)) {
    ReportError(233);
    return;
  }
  if (!alias) {
    if (Contains(Asm().LinkPool, n)) ReportWarning(Asm().StatementLine, u"Are you sure? This register is in the link pool");
    if (Contains(Asm().FreePool, n)) ReportWarning(Asm().StatementLine, u"Are you sure? This register is in the free pool");
  }
  DefineRegisterSymbol(label, n);
}

void DoFreeReg() {
  TRec* label = TakeLabel();
  if (!label) return;
  if (!Asm().FreePool.Declared) {
    ReportError(240);
    return;
  }
  // Used passes Last once the pool is empty: 20 to 22 gives 20, 21 and 22, then Used is 23 and 241
  // follows.
  if (Asm().FreePool.Used > Asm().FreePool.Last) {
    ReportError(241);
    return;
  }
  DefineRegisterSymbol(label, Asm().FreePool.Used++);
}

void InstallRegisterPoolHandlers() {
  SetStatementHandler(tSETLINKPOOL, SetLinkPool);
  SetStatementHandler(tSETFREEPOOL, SetFreePool);
  SetStatementHandler(t_REG, DoRegStatement);
  SetStatementHandler(t_ALIASREG, DoAliasRegStatement);
  SetStatementHandler(tFREEREG, DoFreeReg);
}

}  // namespace asmb
