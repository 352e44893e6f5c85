/*
 * Turns instruction statements into 32-bit machine words. InstallEncoderHandlers binds a handler
 * to each mnemonic; a handler reads the optional condition and flag suffix, then its operands,
 * packs the fields with MakeWord or MakeWord14 and emits one word, or two when an immediate is too
 * long. The readers share the lexer state in Asm().Lex: they look at the next item and take it
 * only if it fits, so another operand form can be tried after a failure. The current segment's
 * LockMode supplies the condition where none is written, and its StatementPC is the base for
 * relative distances.
 */
#include "assembler/K4180_Encoder.h"

#include <array>
#include <string>

#include "assembler/ExprEval.h"
#include "assembler/MioAsm.h"
#include "assembler/Parser.h"
#include "assembler/RegisterPools.h"
#include "assembler/Reports.h"
#include "assembler/Statements.h"
#include "assembler/SymbolTable.h"
#include "isa/K4180_Instruction.h"
#include "assembler/Assembler.h"

namespace asmb {

namespace {

using namespace k4180;

const std::u16string kR0Target = u"R0 target cannot be written";
const std::u16string kPointless = u"What is the point of this? It does nothing...";
const std::u16string kNoFlagsRestored = u"This doesn't restore the flags on exit, are you REALLY sure?";

// The condition written for each keyword. The token order does not follow
// the codes, and F, NF, S5T and S5F are no conditions.
constexpr struct {
  TToken Token;
  uint8_t Cond;
} kConditionKeywords[] = {
    {tC, condC},   {tULT, condC},   {tS0T, condC},  {tNC, condNC},   {tUGTE, condNC}, {tS0F, condNC},
    {tZ, condZ},   {tS1T, condZ},   {tNZ, condNZ},  {tS1F, condNZ},  {tM, condM},     {tS2T, condM},
    {tP, condP},   {tS2F, condP},   {tV, condV},    {tS3T, condV},   {tNV, condNV},   {tS3F, condNV},
    {tS, condS},   {tSLT, condS},   {tS4T, condS},  {tNS, condNS},   {tSGTE, condNS}, {tS4F, condNS},
    {tLOCK, condLock},
};
// A marker of its own rather than 0, so that a condition code of 0 would not read as "no
// condition".
constexpr uint8_t kNoCondition = 0xFF;
const std::array<uint8_t, tTokenCount> kConditionOf = [] {
  std::array<uint8_t, tTokenCount> a{};
  a.fill(kNoCondition);
  for (const auto& k : kConditionKeywords) a[k.Token] = k.Cond;
  return a;
}();

// The operand readers below run a few times in every instruction statement:
// the common cases stay inline, the rest goes to the routines after them.
inline bool TakeChar(char16_t c) {
  LookItem();
  const TLexPos& lex = Asm().Lex;
  if (lex.Item != I_Char || lex.ITxt.size() != 1 || lex.ITxt[0] != c) return false;
  TakeLookedItem();
  return true;
}

inline bool ExpectComma() {
  if (TakeChar(u',')) return true;
  ReportError(201);
  return false;
}

// R0..R127 at once; LLR and register names through ParseRegister.
inline bool TakeRegister(int32_t& n) {
  LookItem();
  const TLexPos& lex = Asm().Lex;
  if (lex.Item == I_TokenN && lex.ITokVal >= tR0 && lex.ITokVal <= tR127) {
    n = int32_t(lex.ITokVal - tR0);
    TakeLookedItem();
    return true;
  }
  if (lex.Item != I_TokenN && lex.Item != I_Ident) return false;
  return ParseRegister(n);
}

void Warn(const std::u16string& text) { ReportWarning(Asm().StatementLine, text); }
void WarnR0Target(int32_t rd) {
  if (rd == 0) Warn(kR0Target);
}

// -64 is left out because its seven-bit pattern is 64, the mark for a long immediate. So 63 takes
// one word, while 64 and -64 take two.
bool InShortRange(int32_t v) { return v >= -63 && v <= 63; }
// Takes 64 bits so that a branch distance between two far addresses is checked before it is
// narrowed.
bool In14BitRange(int64_t v) { return v >= -8192 && v <= 8191; }

// Class 1 with the immediate in imm7, or imm7 = 64 and the value as a second
// word.
void PlantRegImm(uint32_t cond, bool f, uint32_t op, int32_t rd, int32_t ra, int32_t v) {
  if (InShortRange(v)) {
    EmitInstruction(MakeWord(clsRegImm, cond, f, op, uint32_t(rd), uint32_t(ra), uint32_t(v)));
  } else {
    EmitInstruction(MakeWord(clsRegImm, cond, f, op, uint32_t(rd), uint32_t(ra), kLongImmediate));
    EmitInstruction(uint32_t(v));
  }
}

// Execution runs on after a conditional transfer only.
void PlantTransfer(uint32_t cond, uint32_t word) {
  if (cond == condLock || cond == condAlways) EmitInstructionEnd(word);
  else EmitInstruction(word);
}

// A jump is a memory-class operation that names rPC as its destination and the given register as
// its source.
void PlantJump(uint32_t cond, bool f, int32_t reg) {
  PlantTransfer(cond, MakeWord(clsMemory, cond, f, memJP, rPC, uint32_t(reg), 0));
}

// The "#" is optional here: "ADD R1,5" and "ADD R1,#5" give the same word.
int32_t ParseImmediate() {
  TakeChar(u'#');
  return GetIntExpr();
}

// The register between "[" (taken) and "]".
bool BracketedRegister(int32_t& base) {
  if (!TakeRegister(base) || !TakeChar(u']')) {
    ReportError(201);
    return false;
  }
  return true;
}

// Mnemonic, optional condition and optional flag suffix.
struct Head {
  uint32_t Cond = condAlways;
  bool F = false;
  bool FlagGiven = false;
};
// ParseCondition and ParseFlagSuffix, inline for the instruction heads.
inline bool ConditionAhead(uint32_t& cond) {
  LookItem();
  const TLexPos& lex = Asm().Lex;
  if (lex.Item == I_TokenN && lex.ITokVal < tTokenCount && kConditionOf[lex.ITokVal] != kNoCondition) {
    cond = kConditionOf[lex.ITokVal];
    TakeLookedItem();
    return true;
  }
  if (CurrentSegment().LockMode) {
    cond = condLock;
    return true;
  }
  cond = condAlways;
  return false;
}

// f is left alone when no suffix follows, which is how the default set by ReadHead survives.
inline bool FlagSuffixAhead(bool& f) {
  LookItem();
  const TLexPos& lex = Asm().Lex;
  if (lex.Item != I_TokenN || (lex.ITokVal != tF && lex.ITokVal != tNF)) return false;
  f = lex.ITokVal == tF;
  TakeLookedItem();
  return true;
}

// What a keyword can be right after the mnemonic.
enum HeadRole : uint8_t { hrNone, hrCondition, hrFlag };
// Merges both keyword groups into one table, so that a single look-up dismisses the common case of
// an operand following directly.
const std::array<uint8_t, tTokenCount> kHeadRoleOf = [] {
  std::array<uint8_t, tTokenCount> a{};
  for (const auto& k : kConditionKeywords) a[k.Token] = hrCondition;
  a[tF] = a[tNF] = hrFlag;
  return a;
}();

// defaultF is the flag setting used when neither F nor NF is written: on for arithmetic, compares,
// JP and returns, off for LD, branches, JL and CALL.
[[gnu::always_inline]] inline Head ReadHead(bool defaultF) {
  Head h;
  h.F = defaultF;
  LookItem();
  const TLexPos& lex = Asm().Lex;
  if (lex.Item != I_TokenN || lex.ITokVal >= tTokenCount || kHeadRoleOf[lex.ITokVal] == hrNone) {
    // Mostly the first operand: no condition, no flag suffix.
    h.Cond = CurrentSegment().LockMode ? condLock : condAlways;
    return h;
  }
  // If the keyword is F or NF, this call takes nothing and just fills in the condition from
  // LockMode.
  ConditionAhead(h.Cond);
  h.FlagGiven = FlagSuffixAhead(h.F);
  return h;
}

// Inline in each keyword's handler (WithOp), the operation a constant there.
[[gnu::always_inline]] inline void EncodeAluOp(uint32_t op) {
  // The operand count picks the form. "ADD R1,R2" becomes R1 = R1 + R2, and "ADD R1,R2,R3" uses
  // all three fields.
  const Head h = ReadHead(true);
  int32_t rd, ra, rb;
  if (!TakeRegister(rd)) {
    ReportError(201);
    return;
  }
  if (!ExpectComma()) return;
  WarnR0Target(rd);
  if (TakeRegister(ra)) {
    if (!TakeChar(u',')) {
      EmitInstruction(MakeWord(clsRegReg, h.Cond, h.F, op, uint32_t(rd), uint32_t(rd), uint32_t(ra)));
    } else if (TakeRegister(rb)) {
      EmitInstruction(MakeWord(clsRegReg, h.Cond, h.F, op, uint32_t(rd), uint32_t(ra), uint32_t(rb)));
    } else {
      // With separate source and target registers there is room for just seven immediate bits, so
      // "ADD R1,R2,1000" takes two words.
      PlantRegImm(h.Cond, h.F, op, rd, ra, ParseImmediate());
    }
    return;
  }
  // One register as both source and target leaves 14 bits: "ADD R1,1000" fits in one word. 10000
  // does not, so it goes to PlantRegImm with rd in both places and takes two.
  const int32_t v = ParseImmediate();
  if (In14BitRange(v)) EmitInstruction(MakeWord14(clsShortImm, h.Cond, h.F, op, uint32_t(rd), uint32_t(v)));
  else PlantRegImm(h.Cond, h.F, op, rd, rd, v);
}

// A compare is the ALU operation with rZero as target, so only the flags remain; with NF nothing
// would, hence the warning. The 14-bit form can't be used, since its single register would also be
// the target, so "CP R1,100" takes two words.
[[gnu::always_inline]] inline void EncodeCompare(uint32_t op) {
  const Head h = ReadHead(true);
  if (!h.F) Warn(kPointless);
  int32_t ra, rb;
  if (!TakeRegister(ra)) {
    ReportError(201);
    return;
  }
  if (!ExpectComma()) return;
  if (TakeRegister(rb)) EmitInstruction(MakeWord(clsRegReg, h.Cond, h.F, op, rZero, uint32_t(ra), uint32_t(rb)));
  else PlantRegImm(h.Cond, h.F, op, rZero, ra, ParseImmediate());
}

// INC, DEC, NEG, COM: one register, the word built from it.
template <uint32_t (*Build)(uint32_t cond, bool f, uint32_t rd)>
void EncodeSingle() {
  const Head h = ReadHead(true);
  int32_t rd;
  if (!TakeRegister(rd)) {
    ReportError(201);
    return;
  }
  WarnR0Target(rd);
  EmitInstruction(Build(h.Cond, h.F, uint32_t(rd)));
}
uint32_t IncWord(uint32_t c, bool f, uint32_t rd) { return MakeWord14(clsShortImm, c, f, aluADD, rd, 1); }
uint32_t DecWord(uint32_t c, bool f, uint32_t rd) { return MakeWord14(clsShortImm, c, f, aluSUB, rd, 1); }
// Negation as 0 - rd, which relies on rZero reading as 0.
uint32_t NegWord(uint32_t c, bool f, uint32_t rd) { return MakeWord(clsRegReg, c, f, aluSUB, rd, rZero, rd); }
// 127 is -1 in seven bits, so the XOR inverts every bit of the register.
uint32_t ComWord(uint32_t c, bool f, uint32_t rd) { return MakeWord(clsRegImm, c, f, aluXOR, rd, rd, 127); }

// The first operand decides the direction: a register means load or move, anything else must be a
// memory operand and means store. There is no move instruction; a move is an OR with 0 and a
// constant is an OR with rZero.
void EncodeLoad() {
  const Head h = ReadHead(false);
  uint32_t mode;
  int32_t rd, rs, base, disp;
  if (TakeRegister(rd)) {
    if (!ExpectComma()) return;
    WarnR0Target(rd);
    if (TakeRegister(rs)) {
      EmitInstruction(MakeWord(clsRegImm, h.Cond, h.F, aluOR, uint32_t(rd), uint32_t(rs), 0));
    } else if (TakeChar(u'#')) {
      PlantRegImm(h.Cond, h.F, aluOR, rd, rZero, GetIntExpr());
    } else if (ParseMemoryOperand(mode, base, disp)) {
      EmitInstruction(MakeWord(clsMemory, h.Cond, h.F, mode, uint32_t(rd), uint32_t(base), uint32_t(disp)));
    } else {
      ReportError(201);
    }
    return;
  }
  if (!ParseMemoryOperand(mode, base, disp)) {
    ReportError(201);
    return;
  }
  if (!ExpectComma()) return;
  if (TakeRegister(rs)) {
    // stored below
  } else if (TakeChar(u'#') && GetIntExpr() == 0) {
    rs = rZero;
  } else {
    ReportError(201);
    return;
  }
  // Each store mode is numbered one above its load mode, so the mode that ParseMemoryOperand
  // returns is raised by 1.
  EmitInstruction(MakeWord(clsMemory, h.Cond, h.F, mode + 1, uint32_t(rs), uint32_t(base), uint32_t(disp)));
}

// A branch adds a signed distance to rPC, counted from the following word. At 100, a branch to 110
// encodes 9 and a branch to itself encodes -1.
void EncodeBranch() {
  const Head h = ReadHead(false);
  const int32_t target = GetIntExpr();
  // Targets may not be known yet in the first pass.
  const int64_t disp = Asm().Pass == 1 ? 1 : int64_t(target) - (int64_t(CurrentSegment().StatementPC) + 1);
  if (!In14BitRange(disp)) {
    ReportError(206);
    return;
  }
  PlantTransfer(h.Cond, MakeWord14(clsShortImm, h.Cond, h.F, aluADD, rPC, uint32_t(disp)));
}

// Jump targets are absolute and unsigned in 14 bits, while branch distances use the same width
// signed.
bool InJumpRange(int32_t target) { return target >= 0 && target <= 16383; }

void EncodeJumpLink() {
  const Head h = ReadHead(false);
  const int32_t target = GetIntExpr();
  if (!InJumpRange(target)) {
    ReportError(205);
    return;
  }
  int32_t reg;
  if (!ExpectComma()) return;
  if (!TakeRegister(reg)) {
    ReportError(201);
    return;
  }
  if (reg == rZero) ReportError(201);
  // Emitted as an ordinary word even when unconditional: the link register brings execution back
  // to what follows.
  EmitInstruction(MakeWord14(clsMemory, h.Cond, h.F, memJL, uint32_t(reg), uint32_t(target)));
}

void EncodeJump() {
  const Head h = ReadHead(true);
  int32_t reg;
  // rZero and rPC are refused as the source of the target address.
  if (!TakeRegister(reg) || reg == rZero || reg == rPC) {
    ReportError(201);
    return;
  }
  if ((reg == rILR || reg == rFLR) && !h.F) Warn(kNoFlagsRestored);
  PlantJump(h.Cond, h.F, reg);
}

// A procedure's symbol, looked up the way an expression finds a name.
TRec* FindProcedureName(const std::u16string& name, bool joined) {
  const std::u16string& prefix = Asm().Lex.LabelPrefix;
  TRec* sym = nullptr;
  if (!joined) {
    if (!prefix.empty()) sym = FindSymbol(prefix + name, true);
    if (!sym) sym = FindSymbol(name, true);
  } else {
    sym = FindSymbol(name, true);
    if (!sym && !prefix.empty()) sym = FindSymbol(prefix + name, true);
  }
  return sym;
}

// Calls link through the register that the procedure's LinkRegIndex selects, and EncodeReturn
// jumps through the same one; both must derive it alike or the return goes astray. The pool must
// therefore be declared before the first call.
void EncodeCall() {
  const Head h = ReadHead(false);
  if (!Asm().LinkPool.Declared) {
    ReportError(239);
    return;
  }
  LookItem();
  if (Asm().Lex.Item != I_Ident) {
    ReportError(201);
    return;
  }
  TakeLookedItem();
  // Copied now, because looking for the "." overwrites the lexer's text.
  std::u16string name = Asm().Lex.ITxt.str();
  bool joined = false;
  if (TakeChar(u'.')) {
    LookItem();
    if (Asm().Lex.Item != I_Ident) {
      ReportError(201);
      return;
    }
    GetItem();
    name += u'.';
    name += Asm().Lex.ITxt;
    joined = true;
  }
  // A procedure not yet known keeps target 0 and index 0, so the call still takes its one word and
  // the addresses after it hold.
  int32_t target = 0, index = 0;
  if (TRec* sym = FindProcedureName(name, joined)) {
    if (sym->Mode == T_Proc) {
      target = sym->IntValue;
      index = sym->LinkRegIndex;
    } else if (sym->Mode == T_Undef) {
      ++Asm().nUndef;
    } else {
      ReportError(201);
      return;
    }
  } else {
    AddReferencedSymbol(name);
    Asm().UndefUsed = true;
    ++Asm().nUndef;
    // Up to the second pass an unknown name may just be a forward call, so it is only counted and
    // noted; from the third on it is an error.
    if (Asm().Pass >= 3) ReportErrorText(222, u" : \"" + name + u"\"");
  }
  NoteLinkUse(index);
  if (!InJumpRange(target)) {
    ReportError(205);
    return;
  }
  EmitInstruction(MakeWord14(clsMemory, h.Cond, h.F, memJL, uint32_t(LinkRegisterFor(index)), uint32_t(target)));
}

// Returns through a fixed register, so neither a current procedure nor a declared link pool is
// needed.
template <int32_t Reg>
void EncodeReturnVia() {
  const Head h = ReadHead(true);
  if (!h.F) Warn(kNoFlagsRestored);
  PlantJump(h.Cond, h.F, Reg);
}

// NOP reads no condition or suffix; LockMode alone picks the word.
void EncodeNop() { EmitInstruction(CurrentSegment().LockMode ? 0xB8000000u : 0xBC000000u); }

void SetLockMode() {
  if (!TakeEquals()) {
    ReportError(201);
    return;
  }
  // Any nonzero value switches lock mode on. It applies to this segment's following statements,
  // until set again.
  CurrentSegment().LockMode = GetIntExpr() != 0;
}

// The handlers are plain functions; the family's fixed argument is bound here.
template <void (*Encode)(uint32_t), uint32_t Op>
void WithOp() {
  Encode(Op);
}

// Every handler leaves the statement's end looked at.
template <void (*Encode)()>
void Statement() {
  Encode();
  LookItem();
}

void EncodeRet() { EncodeReturn(false); }
void EncodePendReturn() { EncodeReturn(true); }

}  // namespace

bool ParseCondition(uint32_t& cond) { return ConditionAhead(cond); }

bool ParseFlagSuffix(bool& f) { return FlagSuffixAhead(f); }

bool ParseRegister(int32_t& n) {
  LookItem();
  if (Asm().Lex.Item == I_TokenN) {
    const TToken t = Asm().Lex.ITokVal;
    if (t >= tR0 && t <= tR127) {
      TakeLookedItem();
      n = int32_t(t - tR0);
      return true;
    }
    if (t != tLLR) return false;
    GetItem();
    // rZero stands in after an error and the result stays true, so the caller goes on parsing and
    // adds no "register expected" error of its own.
    n = rZero;
    TRec* proc = Asm().Lex.cProcLabel;
    if (!proc) ReportError(238);
    else if (!Asm().LinkPool.Declared) ReportError(239);
    else n = LinkRegisterFor(proc->LinkRegIndex);
    return true;
  }
  if (Asm().Lex.Item != I_Ident) return false;
  TRec* sym = FindSymbol(Asm().Lex.ITxt, false);
  if (!sym || sym->Mode != T_Register) return false;
  TakeLookedItem();
  ++sym->ReferenceCount;
  sym->Referenced = true;
  n = sym->IntValue;
  // The name's value comes from the symbol table, so it is checked before it reaches a seven-bit
  // register field.
  if (n < 0 || n >= int32_t(kRegisterCount)) {
    ReportError(233);
    n = rZero;
  }
  return true;
}

// Accepts [R], [R+], [R-], +[R], -[R] and expr[R]. A sign after the register steps the base after
// the access, one in front steps it before, and disp then holds the step, +1 or -1. mode is the
// load variant in every case.
bool ParseMemoryOperand(uint32_t& mode, int32_t& base, int32_t& disp) {
  LookItem();
  const TLexPos& lex = Asm().Lex;
  const char16_t c = lex.Item == I_Char && lex.ITxt.size() == 1 ? lex.ITxt[0] : u'\0';  // one test for them all
  if (c == u'[') {
    TakeLookedItem();
    if (!BracketedRegister(base)) return false;
    mode = memLoad;
    disp = 0;
    if (TakeChar(u'+')) disp = 1;
    else if (TakeChar(u'-')) disp = -1;
    if (disp != 0) mode = memLoadPost;
    return true;
  }
  // "+[" and "-[" step the base first; any other sign starts an expression,
  // so the position is saved to read it again from the sign.
  if (c == u'+' || c == u'-') {
    const int32_t step = c == u'+' ? 1 : -1;
    TLexPos& saved = Asm().SignedOperandStart;
    SaveLexPos(saved);
    TakeLookedItem();
    if (TakeChar(u'[')) {
      if (!BracketedRegister(base)) return false;
      mode = memLoadPre;
      disp = step;
      return true;
    }
    // No bracket followed the sign, as in -4[R5], so the sign must be read again as part of the
    // number.
    RestoreLexPos(saved, true);
  }
  const int32_t value = GetIntExpr();
  if (!TakeChar(u'[')) return false;
  if (!BracketedRegister(base)) return false;
  int64_t d = value;
  // With rPC as base the number is an address, not an offset: at 100, 120[PC] gives 120 - 101 =
  // 19.
  if (base == rPC) d -= int64_t(CurrentSegment().StatementPC) + 1;  // an address: from the next word
  // All seven bits are usable here, -64 included, since a displacement has no long form to mark.
  if (d < -64 || d > 63) {
    ReportError(206);
    return false;
  }
  mode = memLoad;
  disp = int32_t(d);
  return true;
}

void EncodeReturn(bool fromPend) {
  const Head h = ReadHead(true);
  if (!Asm().LinkPool.Declared) {
    ReportError(239);
    return;
  }
  TRec* proc = Asm().Lex.cProcLabel;
  if (!proc) {
    ReportError(238);
    return;
  }
  // A return made through PendReturnHandler may not depend on a condition; condLock passes, as it
  // is what lock mode fills in.
  if (fromPend && h.Cond != condLock && h.Cond != condAlways) ReportError(201);
  PlantJump(h.Cond, h.F, LinkRegisterFor(proc->LinkRegIndex));
}

void InstallEncoderHandlers() {
  SetStatementHandler(tADD, Statement<WithOp<EncodeAluOp, aluADD>>);
  SetStatementHandler(tADC, Statement<WithOp<EncodeAluOp, aluADC>>);
  SetStatementHandler(tSUB, Statement<WithOp<EncodeAluOp, aluSUB>>);
  SetStatementHandler(tSBC, Statement<WithOp<EncodeAluOp, aluSBC>>);
  SetStatementHandler(tAND, Statement<WithOp<EncodeAluOp, aluAND>>);
  SetStatementHandler(tOR, Statement<WithOp<EncodeAluOp, aluOR>>);
  SetStatementHandler(tXOR, Statement<WithOp<EncodeAluOp, aluXOR>>);
  SetStatementHandler(tANDNOT, Statement<WithOp<EncodeAluOp, aluANDNOT>>);
  SetStatementHandler(tLSL, Statement<WithOp<EncodeAluOp, aluLSL>>);
  SetStatementHandler(tLSR, Statement<WithOp<EncodeAluOp, aluLSR>>);
  SetStatementHandler(tROL, Statement<WithOp<EncodeAluOp, aluROL>>);
  SetStatementHandler(tROR, Statement<WithOp<EncodeAluOp, aluROR>>);
  SetStatementHandler(tASR, Statement<WithOp<EncodeAluOp, aluASR>>);
  SetStatementHandler(tSLAM, Statement<WithOp<EncodeAluOp, aluSLAM>>);
  SetStatementHandler(tRORC, Statement<WithOp<EncodeAluOp, aluRORC>>);
  // Compares borrow the operation codes of SUB, SBC and AND; only the rZero target sets them
  // apart.
  SetStatementHandler(tCP, Statement<WithOp<EncodeCompare, aluSUB>>);
  SetStatementHandler(tCPC, Statement<WithOp<EncodeCompare, aluSBC>>);
  SetStatementHandler(tTST, Statement<WithOp<EncodeCompare, aluAND>>);
  SetStatementHandler(tINC, Statement<EncodeSingle<IncWord>>);
  SetStatementHandler(tDEC, Statement<EncodeSingle<DecWord>>);
  SetStatementHandler(tNEG, Statement<EncodeSingle<NegWord>>);
  SetStatementHandler(tCOM, Statement<EncodeSingle<ComWord>>);
  SetStatementHandler(tLD, Statement<EncodeLoad>);
  SetStatementHandler(tBR, Statement<EncodeBranch>);
  SetStatementHandler(tJR, Statement<EncodeBranch>);
  SetStatementHandler(tJL, Statement<EncodeJumpLink>);
  SetStatementHandler(tJP, Statement<EncodeJump>);
  SetStatementHandler(tCALL, Statement<EncodeCall>);
  SetStatementHandler(tRET, Statement<EncodeRet>);
  SetStatementHandler(tRETI, Statement<EncodeReturnVia<rILR>>);
  SetStatementHandler(tRETF, Statement<EncodeReturnVia<rFLR>>);
  SetStatementHandler(tNOP, Statement<EncodeNop>);
  // The same token directly after a mnemonic is a condition; at the start of a statement it sets
  // the mode.
  SetStatementHandler(tLOCK, Statement<SetLockMode>);
  // Stored without the Statement wrapper, so this handler does not look at the next item when it
  // is done.
  Asm().PendReturnHandler = EncodePendReturn;
  InstallRegisterPoolHandlers();
}

}  // namespace asmb
