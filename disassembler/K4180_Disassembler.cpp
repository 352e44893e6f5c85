/*
 * Turns one word of the code map into a line of source and moves the current address on.
 * DecodeInstruction picks a formatter by instruction class; the formatter takes the word's fields
 * apart, joins the pieces of text, and the result goes to WriteLine. Building the text has a side
 * effect: a branch or jump target inside the map goes through CodeLabelName, which marks the
 * address labelled, so the pass that collects labels needs this work too. The map, addresses and
 * register names come from the current Mirel() instance.
 */
#include "disassembler/K4180_Disassembler.h"

#include "disassembler/Disassembler_u1.h"
#include "isa/K4180_Instruction.h"
#include "disassembler/MirelText.h"

namespace emu {

using namespace k4180;

std::u16string ConditionText(uint32_t cond) { return Ascii(k4180::ConditionText(cond)); }

std::u16string FlagText(uint32_t word) { return FBit(word) ? u"f" : u""; }

std::u16string NoFlagText(uint32_t word) { return FBit(word) ? u"" : u"nf"; }

std::u16string RegisterText(uint32_t n) {
  n &= 127u;
  const TMirelState& m = Mirel();
  if (m.bUseRegisterNames && n != rZero && n < rILR) return m.DisassemblerRegisterNames[n];
  return Ascii(k4180::RegisterText(n));
}

// AluOpText returns null for a code it has no text for; the braces then show the raw code, so the
// word still yields a line.
std::u16string OperationText(uint32_t op) {
  if (const char* t = AluOpText(op)) return Ascii(t);
  return Cat(u"{op=$", Hex(op & 15u, 1), u"}");
}

// The field 64 must be tested before the sign extension, which would turn it into -64. Short
// immediates therefore run from -63 to 63; field 127 gives "#-1".
std::u16string Immediate7Text(uint32_t field, uint32_t next) {
  if ((field & 127u) == kLongImmediate) return Cat(u"#$", Hex(next, 8));
  return Cat(u"#", Decimal(SignExtend7(field)));
}

std::u16string Immediate14Text(uint32_t field) { return Cat(u"#", Decimal(SignExtend14(field))); }

// Bits above 15 are not written. The value $1234 becomes "%0001 0010 00 11 01 00".
std::u16string BinaryText(uint32_t value) {
  std::u16string s = u"%";
  for (int bit = 15; bit >= 0; --bit) {
    s += (value >> bit) & 1u ? u'1' : u'0';
    if (bit == 12 || bit == 8 || bit == 6 || bit == 4 || bit == 2) s += u' ';
  }
  return s;
}

// With register r5, a field of 2 gives "2[r5]" plain, "+[r5,2]" before and "[r5,2]+" after. A
// field of 125 means -3 and gives "-[r5,-3]" before: the number keeps its own sign.
std::u16string IndexText(uint32_t reg, uint32_t field, int mode) {
  const int32_t s = SignExtend7(field);
  const std::u16string r = RegisterText(reg);
  const std::u16string n = Decimal(s);
  switch (mode) {
    case imPlain:
      return s == 0 ? u"[" + r + u"]" : n + u"[" + r + u"]";
    case imBefore:
      if (s == 0) return u"[" + r + u"]";
      if (s == 1) return u"+[" + r + u"]";
      if (s == -1) return u"-[" + r + u"]";
      return (s > 1 ? u"+[" : u"-[") + r + u"," + n + u"]";
    case imAfter:
      if (s == 0) return u"[" + r + u"]";
      if (s == 1) return u"[" + r + u"]+";
      if (s == -1) return u"[" + r + u"]-";
      return u"[" + r + u"," + n + (s > 1 ? u"]+" : u"]-");
    default:
      return u"internal error in T3 index decoder";
  }
}

std::u16string LabelReference(int32_t address) { return CodeLabelName(address); }

namespace {

bool InCodeMap(int64_t a) { return a >= 0 && a < kCodeMapSize; }

// The F part (the forms whose `f` the assembler clears by default: "ld",
// "br", "jl") or the NF part (everything else): condition and flag text,
// surrounded by one space each, or a single space.
std::u16string FlagPart(uint32_t word, const std::u16string& flag) {
  std::u16string r = ConditionText(Cond(word));
  if (!r.empty() && !flag.empty()) r += u' ';
  r += flag;
  return r.empty() ? std::u16string(u" ") : u" " + r + u" ";
}

// The displacement counts from the word after the branch, hence the + 1: at $0100 a displacement
// of -1 names the branch itself. Outside the map the number is relative to the branch: at address
// 0, -3 gives "$-2", the minus coming from Decimal.
std::u16string BranchTarget(int32_t lineStart, int32_t disp) {
  const int64_t target = int64_t{lineStart} + 1 + disp;
  if (InCodeMap(target)) return LabelReference(static_cast<int32_t>(target));
  const int64_t rel = int64_t{disp} + 1;
  return (rel >= 0 ? u"$+" : u"$") + Decimal(rel);
}

// The field extends to -8192 to 8191 and the map has 8192 entries, so fields up to $1FFF get a
// label, while those from $2000 turn negative and are written as raw digits.
std::u16string JumpTarget(uint32_t imm14) {
  const int32_t target = SignExtend14(imm14);
  if (InCodeMap(target)) return LabelReference(target);
  return Cat(u"$", Hex(imm14, 4));
}

struct Decoded {
  std::u16string text;
  bool jump = false;
};

Decoded RegRegText(uint32_t w, bool rename) {
  const uint32_t op = Op(w), rd = Rd(w), ra = Ra(w), rb = Rb(w);
  const std::u16string F = FlagPart(w, FlagText(w)), NF = FlagPart(w, NoFlagText(w));
  // These names rely on register 0 standing for zero: OR with it is a load, and SUB or SBC into it
  // is a compare. The test for two zero sources must precede the one for ra alone, which would
  // match too and print register 0 instead of "#0".
  if (rename) {
    if (w == 0) return {u"nop"};
    if (op == aluOR && ra == 0 && rb == 0) return {u"ld" + F + RegisterText(rd) + u",#0"};
    if (op == aluOR && ra == 0) return {u"ld" + F + RegisterText(rd) + u"," + RegisterText(rb)};
    if (op == aluSUB && rd == 0) return {u"cp" + NF + RegisterText(ra) + u"," + RegisterText(rb)};
    if (op == aluSBC && rd == 0) return {u"cpc" + NF + RegisterText(ra) + u"," + RegisterText(rb)};
  }
  if (rd == ra) return {OperationText(op) + NF + RegisterText(rd) + u"," + RegisterText(rb)};
  return {OperationText(op) + NF + RegisterText(rd) + u"," + RegisterText(ra) + u"," + RegisterText(rb)};
}

Decoded RegImmText(uint32_t w, uint32_t next, bool rename) {
  const uint32_t op = Op(w), rd = Rd(w), ra = Ra(w), imm7 = Imm7(w);
  const std::u16string F = FlagPart(w, FlagText(w)), NF = FlagPart(w, NoFlagText(w));
  const std::u16string imm = Immediate7Text(imm7, next);
  if (rename) {
    // The case with both operands zero must come first, as either later test would take it. A long
    // immediate has the field 64, so it does not count as zero here even when the next word is 0.
    if (op == aluOR && imm7 == 0 && ra == 0) return {u"ld" + F + RegisterText(rd) + u",#0"};
    if (op == aluOR && imm7 == 0) return {u"ld" + F + RegisterText(rd) + u"," + RegisterText(ra)};
    if (op == aluOR && ra == 0) return {u"ld" + F + RegisterText(rd) + u"," + imm};
    if (op == aluSUB && rd == 0) return {u"cp" + NF + RegisterText(ra) + u"," + imm};
    if (op == aluSBC && rd == 0) return {u"cpc" + NF + RegisterText(ra) + u"," + imm};
    if (op == aluSLAM) {
      const uint32_t control = imm7 == kLongImmediate ? next : static_cast<uint32_t>(SignExtend7(imm7));
      return {u"slam" + NF + RegisterText(ra) + u",#" + BinaryText(control)};
    }
  }
  if (rd == ra) return {OperationText(op) + NF + RegisterText(rd) + u"," + imm};
  return {OperationText(op) + NF + RegisterText(rd) + u"," + RegisterText(ra) + u"," + imm};
}

Decoded ShortImmText(uint32_t w, int32_t lineStart, bool rename) {
  const uint32_t op = Op(w), rd = Rd(w);
  const int32_t s = SignExtend14(Imm14(w));
  const std::u16string NF = FlagPart(w, NoFlagText(w));
  if (rename) {
    // Only this renamed form resolves the target. With renaming off, the same word is printed as
    // an add with its raw immediate, labels nothing and gets no empty line after it.
    if (op == aluADD && rd == rPC) return {u"br" + FlagPart(w, FlagText(w)) + BranchTarget(lineStart, s), true};
    if (op == aluADD && s == 1) return {u"inc" + NF + RegisterText(rd)};
    if (op == aluSUB && s == 1) return {u"dec" + NF + RegisterText(rd)};
    if (op == aluSLAM) return {u"slam" + NF + RegisterText(rd) + u",#" + BinaryText(static_cast<uint32_t>(s))};
  }
  return {OperationText(op) + NF + RegisterText(rd) + u"," + Immediate14Text(Imm14(w))};
}

Decoded MemoryText(uint32_t w) {
  const uint32_t op = Op(w), rd = Rd(w), ra = Ra(w), imm7 = Imm7(w);
  const std::u16string F = FlagPart(w, FlagText(w)), NF = FlagPart(w, NoFlagText(w));
  const std::u16string r = RegisterText(rd);
  switch (op) {
    case memLoad: return {u"ld" + F + r + u"," + IndexText(ra, imm7, imPlain)};
    case memStore: return {u"ld" + F + IndexText(ra, imm7, imPlain) + u"," + r};
    case memLoadPre: return {u"ld" + F + r + u"," + IndexText(ra, imm7, imBefore)};
    case memStorePre: return {u"ld" + F + IndexText(ra, imm7, imBefore) + u"," + r};
    case memLoadPost: return {u"ld" + F + r + u"," + IndexText(ra, imm7, imAfter)};
    case memStorePost: return {u"ld" + F + IndexText(ra, imm7, imAfter) + u"," + r};
    case memJL: return {u"jl" + F + JumpTarget(Imm14(w)) + u"," + r, true};
    case memJP: return {u"jp" + NF + RegisterText(ra), true};
    default: return {Cat(u"{extended op=$", Hex(op, 1), u"}")};
  }
}

}  // namespace

bool DecodeInstruction() {
  TMirelState& m = Mirel();
  const int32_t lineStart = m.CurrentAddress;
  if (!InCodeMap(lineStart)) return false;
  const uint32_t word = m.CodeMap[lineStart].Value;
  const bool longImmediate = HasLongImmediate(word);
  // At the last address, $1FFF, only a one-word instruction fits. The check runs before either
  // address is changed, so a caller that ignores the false result would meet the same word again.
  if (longImmediate && !InCodeMap(int64_t{lineStart} + 1)) {
    OutputLine(Cat(u"; The long immediate of the instruction at $", Hex(static_cast<uint32_t>(lineStart), 4),
                   u" lies outside the code map; the instruction is not decoded"));
    return false;
  }
  m.LineStartAddress = lineStart;
  m.CurrentAddress = lineStart + 1;
  const uint32_t next = longImmediate ? m.CodeMap[m.CurrentAddress].Value : 0;

  Decoded d;
  switch (Class(word)) {
    case clsRegReg: d = RegRegText(word, m.bRenameInstructions); break;
    case clsRegImm: d = RegImmText(word, next, m.bRenameInstructions); break;
    case clsShortImm: d = ShortImmText(word, lineStart, m.bRenameInstructions); break;
    default: d = MemoryText(word); break;
  }
  WriteLine(lineStart, m.CurrentAddress - lineStart, d.text, u" ");
  if (d.jump) OutputLine(u"");
  if (longImmediate) ++m.CurrentAddress;
  return true;
}

}  // namespace emu
