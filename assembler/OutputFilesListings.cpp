// The symbol and register listings of the symbols page and of EXPORT_SYM /
// EXPORT_REGS files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>

#include "assembler/AssemblerHost.h"
#include "assembler/MioAsm.h"
#include "assembler/OutputFiles.h"
#include "assembler/SymbolTable.h"
#include "platform/CodePage.h"
#include "assembler/Assembler.h"

namespace asmb {

namespace {

std::u16string Ascii(const std::string& s) { return k41::FromUtf8(s); }

// The width is a minimum: short values are zero-padded, longer ones keep all their digits.
// Hex(0x1F, 4) gives "001F", Hex(0x10000, 4) gives "10000".
std::u16string Hex(uint64_t v, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(v));
  return Ascii(buf);
}

std::u16string Dec(int64_t v) { return Ascii(std::to_string(v)); }

// Text already at or beyond the width stays as it is, with no blank added, so a caller that needs
// a separator must append it first.
void PadTo(std::u16string& s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), u' ');
}

// ASCII is folded without the C locale; other characters go through towlower, so their order can
// depend on the locale set.
char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
  if (c < 0x80) return c;
  return char16_t(std::towlower(wint_t(c)));
}

// Compares folded code units, so lines that differ only in case count as equal. Folding to lower
// case puts "_" before the letters.
bool TextLess(const std::u16string& a, const std::u16string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return Fold(x) < Fold(y); });
}

// For -1 the four forms are "EQU $FFFFFFFF", "$FFFFFFFF", "EQU -1" and "-1". The cast to uint32_t
// stops sign extension to 64 bits, which would print sixteen digits.
std::u16string NumberForm(int32_t v, uint32_t options) {
  switch (options & lsNumberForm) {
    case 0: return u"EQU $" + Hex(uint32_t(v), 8);
    case 1: return u"$" + Hex(uint32_t(v), 8);
    case 2: return u"EQU " + Dec(v);
    default: return Dec(v);
  }
}

bool Dotted(const TRec& r) { return r.Name.find(u'.') != std::u16string::npos; }

// What follows the padded name in the default form; empty for no line.
std::u16string DefaultValueText(const TRec& r, uint32_t options) {
  if (r.bInternal) return {};
  // Tested before the dotted-name filter, so a segment with a dot in its name is listed even
  // without lsDotted.
  if (r.Mode == T_Segment && (options & lsSegments)) {
    const TSegmentEntry& s = Asm().SegmentTable[uint8_t(r.IntValue)];
    const uint64_t est = uint64_t(int64_t(s.PC) - int64_t(s.Start));
    return u"EQU $" + Hex(s.Start, 8) + u"; Length = $" + Hex(s.Size, 8) + u", Final PC = $" +
           Hex(uint32_t(s.PC), 8) + u", Est. size = $" + Hex(est, 8) + u" " + UsageText(r.ReferenceCount);
  }
  if (Dotted(r) && !(options & lsDotted)) return {};
  const std::u16string usage = u"    " + UsageText(r.ReferenceCount);
  // With no option bits set, labels and variables are listed; integers, floats and strings each
  // need their bit.
  if (((r.Mode == T_Addr || r.Mode == T_Proc) && !(options & lsNoLabels)) || r.Mode == T_Var ||
      (r.Mode == T_Integer && (options & lsIntegers)))
    return NumberForm(r.IntValue, options) + usage;
  if (r.Mode == T_Float && (options & lsFloats)) return u"EQU " + FloatToText(r.FltValue) + usage;
  if (r.Mode == T_String && (options & lsStrings)) return u"EQU \"" + r.StrValue + u"\"" + usage;
  return {};
}

// The leading "L<address>" of a label-form line.
std::u16string_view AddressField(const std::u16string& line) {
  // Without a blank, find gives npos and the whole line is the field. The view points into the
  // line, so it must not outlive or survive a change of it.
  const size_t blank = line.find(u' ');
  return std::u16string_view(line).substr(0, blank);
}

}  // namespace

std::u16string FloatToText(long double value) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return std::u16string(value < 0 ? u"-INF" : u"INF");
  // Negative zero compares equal too and loses its sign here.
  if (value == 0) return u"0";
  char buf[80];
  // One digit before the point and 14 after make 15. The exponent is read from this rounded text,
  // so 999999999999999.9 counts as 1E15 and takes the scientific form.
  std::snprintf(buf, sizeof buf, "%.14Le", value);
  std::string sci = buf;
  const size_t ePos = sci.find('e');
  const int exponent = std::atoi(sci.c_str() + ePos + 1);
  auto trimZeros = [](std::string& t) {
    // A whole number's zeros are significant: 1E14 is printed without decimals and must stay
    // "100000000000000".
    if (t.find('.') == std::string::npos) return;
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  };
  std::string out;
  // The decimals shrink as the exponent grows, keeping 15 digits: 1234.5 has exponent 3, so 11
  // decimals, then trims to "1234.5".
  if (exponent < 15 && exponent >= -5) {
    std::snprintf(buf, sizeof buf, "%.*Lf", std::max(0, 14 - exponent), value);
    out = buf;
    trimZeros(out);
  } else {
    out = sci.substr(0, ePos);
    trimZeros(out);
    out += 'E';
    out += std::to_string(exponent);
  }
  return Ascii(out);
}

std::u16string UsageText(int32_t referenceCount) {
  if (referenceCount < 1) return u"not used";
  if (referenceCount == 1) return u"used once";
  if (referenceCount == 2) return u"used twice";
  return u"used " + Dec(referenceCount) + u" times";
}

void ListRegisters(std::vector<std::u16string>& list) {
  list.clear();
  for (int32_t r = 0; r < 64; ++r) {
    const std::u16string name = Host().GetRegisterName(r);
    // Unnamed registers get no line, so a line's position is not its register number.
    if (!name.empty()) list.push_back(name + u"," + Dec(r));
  }
}

namespace {

// Registers from the highest number down, each number's names in table order.
std::vector<std::vector<TRec*>> RegistersByNumber() {
  std::vector<std::vector<TRec*>> byRegister(128);
  // The range test keeps the index inside the 128 buckets; register symbols outside it are neither
  // listed nor named.
  for (TRec* r = FirstSymbol(); r; r = r->AllSymbolsNext)
    if (r->Mode == T_Register && r->IntValue >= 0 && r->IntValue < 128) byRegister[size_t(r->IntValue)].push_back(r);
  return byRegister;
}

}  // namespace

void NameDisassemblerRegisters() {
  const std::vector<std::vector<TRec*>> byRegister = RegistersByNumber();
  // Same calls in the same order as the end of ListSymbols, so the disassembler gets the same
  // names either way; change both together.
  for (int32_t reg = 127; reg >= 0; --reg)
    for (TRec* r : byRegister[size_t(reg)]) Host().SetDisassemblerRegisterName(reg, r->Name);
}

void ListSymbols(std::vector<std::u16string>& list, uint32_t options) {
  list.clear();
  for (TRec* r = FirstSymbol(); r; r = r->AllSymbolsNext) {
    // Label form wins when both form bits are set. A label main at 0x1F gives "L001F main".
    if (options & lsLabelForm) {
      if (!r->bInternal && !Dotted(*r) && r->IntValue >= 0 &&
          (r->Mode == T_Addr || r->Mode == T_Proc || r->Mode == T_Var || r->Mode == T_Integer))
        list.push_back(u"L" + Hex(uint32_t(r->IntValue), 4) + u" " + r->Name);
    } else if (options & lsVariableForm) {
      if (!r->bInternal && r->Mode == T_Var && !Dotted(*r))
        list.push_back(Hex(r->AddressSpace, 2) + u"," + r->Name + u"," + Hex(uint32_t(r->IntValue), 8) + u"," +
                       Hex(uint32_t(r->VarSize), 8));
    } else {
      const std::u16string value = DefaultValueText(*r, options);
      if (value.empty()) continue;
      // The blank comes before the padding, so a name of 32 characters or more is still separated
      // from its value.
      std::u16string line = r->Name + u" ";
      PadTo(line, 32);
      list.push_back(line + value);
    }
  }
  // Sorts whole lines, so by name, by address in label form, or by address space first in variable
  // form. Being stable, it leaves equal lines in table order.
  if (!(options & lsUnsorted)) std::stable_sort(list.begin(), list.end(), TextLess);
  if (options & lsLabelForm) {
    // Each address keeps its first label; the whole address is compared, so
    // 0x10000 and 0x10001 are two addresses.
    std::vector<std::u16string> kept;
    // Only neighbours are compared, so this relies on the sort to bring equal addresses together;
    // with lsUnsorted, repeats further apart all stay.
    for (std::u16string& l : list)
      if (kept.empty() || AddressField(kept.back()) != AddressField(l)) kept.push_back(std::move(l));
    list = std::move(kept);
  }
  // Added after sorting and thinning, so the note and the registers stay at the foot in their own
  // order.
  list.push_back(u"");
  list.push_back(u"Note that the usage count on a label may exceed the number of times it appears in the source");
  list.push_back(u"because orvo sometimes rewinds and retries while figuring out ambiguous addressing modes");
  list.push_back(u"and the reference counting code is naive. Basically it's hot and I'm tired...");
  list.push_back(u"");

  const std::vector<std::vector<TRec*>> byRegister = RegistersByNumber();
  // No register is -1, so the first line is never marked; of two names for r5, the second gets "
  // dup".
  int32_t previous = -1;
  for (int32_t reg = 127; reg >= 0; --reg)
    for (TRec* r : byRegister[size_t(reg)]) {
      Host().SetDisassemblerRegisterName(reg, r->Name);
      std::u16string line = r->Name;
      PadTo(line, 32);
      line += u"reg r" + Dec(reg);
      PadTo(line, 44);
      line += UsageText(r->ReferenceCount);
      if (reg == previous) line += u" dup";
      previous = reg;
      list.push_back(line);
    }
}

}  // namespace asmb
