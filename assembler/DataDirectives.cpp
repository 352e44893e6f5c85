/*
 * Carries out the statements that fill or reserve image space, bring in other files, request
 * output files and show messages. InstallDataDirectiveHandlers ties each statement token to a
 * routine here, which then reads its own operands from the statement and acts on the current
 * segment and the state behind Asm(). Data and message lists share ItemList, which handles commas
 * and errors while a callback deals with the single item. Operands of output requests and prints
 * are evaluated in whichever pass runs, but their effect is confined to the output pass.
 */
#include "assembler/DataDirectives.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include <sys/stat.h>

#include "assembler/AssemblerHost.h"
#include "assembler/Common.h"
#include "assembler/ExprEval.h"
#include "assembler/MioAsm.h"
#include "assembler/Reports.h"
#include "assembler/Statements.h"
#include "assembler/SymbolTable.h"
#include "assembler/unFileMapping.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "assembler/Assembler.h"

namespace asmb {


namespace {

// Clearing the flag after the warning means a run of data directives warns once, until something
// sets FlowContinues again. DoNoFlow clears it beforehand and so prevents the warning.
void ExecutableDataCheck() {
  TSegmentEntry& seg = CurrentSegment();
  if (seg.FlowContinues) WarnExecutableData();
  seg.FlowContinues = 0;
}

// Items with commas between them; take() plants or prints one item and says
// whether its sort is one the directive takes. An empty list, a trailing
// comma and a bad item are all 201.
template <typename Take>
void ItemList(Take take) {
  TExpRes r;  // every expression starts by clearing it
  for (;;) {
    TSegmentEntry& seg = CurrentSegment();
    // Renewed for every item, because planting the one before may have moved PC.
    seg.ItemPC = seg.PC;
    EvalExpression(r);
    // The error test comes first, so take() is never handed a failed expression. Items accepted
    // before a bad one have already been planted or added to the text.
    if (r.Sort == erError || !take(r)) {
      ReportError(201);
      return;
    }
    // Only looks ahead: an item other than a comma ends the list and stays for whoever reads the
    // statement next.
    LookItem();
    if (!ItemIsChar(u",")) return;
    TakeLookedItem();
  }
}

// Nearest, halves to even, as 64 bits cut to the low 32; out of range is 0.
uint32_t RoundedLow32(long double f) {
  const long double r = std::nearbyint(f);
  // Converting a value beyond int64_t would be undefined, so the range is tested first, with
  // limits at about 2^63. Within it, 2.5 gives 2, 3.5 gives 4 and -1.5 gives 0xFFFFFFFE.
  if (!std::isfinite(r) || r >= 9.2233720368547758e18L || r < -9.2233720368547758e18L) return 0;
  return uint32_t(uint64_t(int64_t(r)));
}

uint32_t SingleBits(long double v) {
  const float f = float(v);
  uint32_t bits;
  // Copies the bit pattern instead of converting the number: 1.0 becomes 0x3F800000.
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

bool InSegment(const TSegmentEntry& s, int64_t a) {
  return a >= 0 && a >= int64_t(s.Start) && a < int64_t(s.Start) + int64_t(s.Size);
}

std::u16string Hex8(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return k41::FromUtf8(buf);
}

// Numbers are followed by a blank and strings are not, so "x=" and 255 in hexadecimal join to
// "x=000000FF ". The form affects integers alone.
std::u16string ItemText(const TExpRes& r, TPrintForm form) {
  switch (r.Sort) {
    case erInteger:
      if (form == TPrintForm::Hexadecimal) return Hex8(uint32_t(r.Int)) + u" ";
      if (form == TPrintForm::Roman) return IntToRoman(r.Int) + u" ";
      return k41::FromUtf8(std::to_string(r.Int)) + u" ";
    case erString: return r.Str;
    case erFloat: return FloatToText(r.Float) + u" ";
    default: return {};
  }
}

std::u16string MessageText(TPrintForm form) {
  std::u16string text;
  ItemList([&](const TExpRes& r) {
    text += ItemText(r, form);
    return true;
  });
  return text;
}

// Devices and pipes have no end to read up to (or block the pass).
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Why a file that exists cannot be read; empty when its first byte reads.
std::u16string ReadProblem(const std::string& path) {
  if (!IsRegularFile(path)) return u"not a regular file";
  errno = 0;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return k41::FromUtf8(std::strerror(errno ? errno : EACCES));
  // End of file without a stream error means an empty file, which counts as readable. errno is
  // saved before fclose, which may change it.
  const bool failed = std::fgetc(f) == EOF && std::ferror(f);
  const int e = errno;
  std::fclose(f);
  return failed ? k41::FromUtf8(std::strerror(e ? e : EIO)) : std::u16string();
}

std::u16string ResolvedPath(const std::u16string& name) { return k41::FromUtf8(Host().ResolvePath(name)); }

// One request of the output table, filled in the output pass only.
TFILE_Def* NewRequest(const std::u16string& fileName, TFileKind kind) {
  // Null is the normal answer outside the output pass as well as after error 212, so callers must
  // test the result before filling in fields.
  if (!Asm().bOutputPass) return nullptr;
  const int k = FindOutputFile(k41::ToCodePage(fileName));
  if (k < 1) {
    ReportError(212);
    return nullptr;
  }
  TFILE_Def& f = Asm().OutputFiles[k];
  f.Sort = kind;
  f.FileName = k41::ToCodePage(fileName);
  // Every field is reset, so an entry found again under the same name keeps nothing from an
  // earlier request; the caller then sets just what its kind needs.
  f.UnitName.clear();
  f.UnitVarName.clear();
  f.Comment.clear();
  f.Start = f.Length = f.Options = f.Relocate = f.PC = f.SP = 0;
  return &f;
}

}  // namespace

void DoDefw() {
  ExecutableDataCheck();
  ItemList([](const TExpRes& r) {
    if (r.Sort == erInteger) [[likely]] {
      EmitDataWord(uint32_t(r.Int));
      return true;
    }
    switch (r.Sort) {
      case erString:
        // Each character takes a word of its own: "AB" plants 0x41 and 0x42.
        for (char16_t c : r.Str) EmitDataWord(uint32_t(c));
        return true;
      case erFloat: EmitDataWord(RoundedLow32(r.Float)); return true;
      default: return false;
    }
  });
}

void DoDefFloat() {
  ExecutableDataCheck();
  ItemList([](const TExpRes& r) {
    if (r.Sort == erInteger) EmitDataWord(SingleBits(r.Int));
    else if (r.Sort == erFloat) EmitDataWord(SingleBits(r.Float));
    else return false;
    return true;
  });
}

void DoDefs(bool isDv) {
  TRec* variable = nullptr;
  if (isDv) {
    variable = Asm().PendingLabel;
    // Taken out of PendingLabel because the label becomes a variable here, at the PC from before
    // the space is reserved.
    Asm().PendingLabel = nullptr;
    if (!variable) {
      ReportError(201);
      return;
    }
    DefineVariable(variable, CurrentSegment().PC);
    variable->AddressSpace = CurrentSegment().AddressSpace;
  }
  ExecutableDataCheck();
  const int32_t count = GetIntExpr();
  bool filled = false;
  uint32_t fill = 0;
  if (IsComma()) {
    GetItem();
    fill = uint32_t(GetByteExpr()) & 0xFF;
    filled = true;
  }
  TSegmentEntry& seg = CurrentSegment();
  // Held in 64 bits so a large count cannot wrap and seem to fit. An end exactly at Start + Size
  // is accepted, since the last reserved cell then still lies inside.
  const int64_t end = int64_t(seg.PC) + count;
  bool fits = true;
  if (Asm().StructDepth == 0 && end < int64_t(seg.Start)) fits = false;
  else if (end > int64_t(seg.Start) + int64_t(seg.Size)) fits = false;
  if (!fits) ReportError(205);
  if (count > 0) {
    // Without a fill value PC just advances and plants nothing. A block that does not fit is
    // skipped the same way, so fill words are not planted beyond the segment. Inside a structure a
    // fill that fits is error 210 and PC stays put.
    if (!filled || !fits) {
      seg.PC = int32_t(uint32_t(seg.PC) + uint32_t(count));
    } else if (Asm().StructDepth > 0) {
      ReportError(210);
    } else {
      for (int32_t i = 0; i < count; ++i) EmitDataWord(fill);
    }
  }
  if (variable) variable->VarSize = count;
}

void DoAlign() {
  ExecutableDataCheck();
  const int32_t n = GetIntExpr();
  TSegmentEntry& seg = CurrentSegment();
  if (n > 0) {
    const int64_t pc = seg.PC;
    // Division truncates, so PC 13 with n 8 gives 8 and is raised to 16, while 16 stays 16. For a
    // negative PC truncation already rounds upward: -13 gives -8.
    int64_t aligned = pc / n * n;
    if (aligned < pc) aligned += n;
    seg.PC = int32_t(uint32_t(uint64_t(aligned)));
  }
  // Checked even when n leaves PC alone. Unlike in DoDefs, a PC just past the last cell is
  // reported.
  if (!InSegment(seg, seg.PC)) ReportError(205);
}

void DoNoFlow() { CurrentSegment().FlowContinues = 0; }

void DoSpace() { CurrentSegment().AddressSpace = uint32_t(GetIntExpr()); }

void DoWatchArea() {
  // Low above high describes an empty area, which is what a bare statement leaves behind. With
  // operands, WatchHigh is start + length: 0x100 and 16 give 0x110.
  Asm().WatchLow = 0x7FFFFFFF;
  Asm().WatchHigh = 0;
  if (AtEndOfStatement()) return;
  const int32_t start = GetIntExpr();
  SkipComma();
  const int32_t length = GetIntExpr();
  Asm().WatchLow = start;
  Asm().WatchHigh = int32_t(uint32_t(start) + uint32_t(length));
}

void DoInclude() {
  TExpRes r;
  EvalExpression(r);
  if (r.Sort != erString) {
    ReportError(201);
    return;
  }
  const std::string path = Host().ResolvePath(r.Str);
  if (!k41::FileExists(path)) {
    ReportError(242);
    return;
  }
  // The file exists by now, so what follows explains why it cannot be read. An exception from
  // AddSourceFile ends in the same message as a failed first read.
  std::u16string reason = ReadProblem(path);
  std::u16string tabName;
  int32_t slot = -1;
  if (reason.empty()) {
    try {
      slot = AddSourceFile(r.Str, tabName);
    } catch (const std::exception& e) {
      reason = k41::FromUtf8(e.what());
    }
  }
  if (!reason.empty()) {
    ReportErrorText(228, u"cannot read " + r.Str + u": " + reason);
    return;
  }
  // The slot the shell gives back is the one: two files of one name in
  // different folders are two slots.
  const TSourceLines* lines = RunSourceLines(slot);
  if (!lines) {
    ReportError(217);
    return;
  }
  Asm().Sources[size_t(slot)].SourceLines = lines;
  Asm().Sources[size_t(slot)].ShortName = tabName.empty() ? Host().SourceShortName(slot) : tabName;
  // Comes last, once the slot has its lines and short name.
  PushInclude(slot);
}

void DoIncludeBin() {
  TExpRes name;
  EvalExpression(name);
  TSegmentEntry& seg = CurrentSegment();
  // Defaults for omitted operands: plant at PC, read to the end of the file, start at its first
  // byte. The operands are parsed before the name's sort is checked.
  int64_t address = seg.PC, count = 0x7FFFFFFF, offset = 0;
  bool absolute = false;
  if (IsComma()) {
    GetItem();
    address = GetIntExpr();
    absolute = true;
    if (IsComma()) {
      GetItem();
      count = GetIntExpr();
      if (IsComma()) {
        GetItem();
        offset = GetIntExpr();
      }
    }
  }
  if (name.Sort != erString) {
    ReportError(201);
    return;
  }
  if (count < 0 || offset < 0) {
    ReportError(206);
    return;
  }
  const std::u16string path = ResolvedPath(name.Str);
  if (!MappedFileExists(path) || !IsRegularFile(k41::ToUtf8(path))) {
    ReportError(201);
    return;
  }
  std::vector<uint8_t> bytes;
  try {
    // Only the bytes that can be wanted are read.
    TMappedFile file(path, uint64_t(offset) + uint64_t(count));
    const uint64_t size = file.Size();
    uint64_t n = std::min<uint64_t>(uint64_t(count), size);
    // An offset at or past the end must be caught first, or the subtraction below would wrap. With
    // size 100, offset 90 and count 20, n shrinks to 10.
    if (size <= uint64_t(offset)) n = 0;
    else if (size < uint64_t(offset) + n) n = size - uint64_t(offset);
    if (n > 0) bytes.assign(file.Content() + offset, file.Content() + offset + n);
  } catch (const std::exception&) {
    bytes.clear();
  }
  if (bytes.empty()) {
    ReportError(201);
    return;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Each byte fills one word. An explicit address plants from there on; otherwise the bytes are
    // emitted as ordinary data words.
    if (absolute) PlantWord(uint32_t(uint64_t(address) + i), bytes[i], false);
    else EmitDataWord(bytes[i]);
  }
}

void DoOutput(TFileKind kind) {
  std::u16string fileName, unitName, unitVarName, comment;
  const int32_t errorsBefore = Asm().nErrors;
  GetStrExpr(fileName);
  SkipComma();
  if (kind == ftSourceUnit) {
    GetStrExpr(unitName);
    SkipComma();
    GetStrExpr(unitVarName);
    SkipComma();
    GetStrExpr(comment);
    SkipComma();
  }
  const int32_t start = GetIntExpr();
  SkipComma();
  const int32_t length = GetIntExpr();
  int32_t relocate = 0;
  if (kind == ftVanTrel) {
    SkipComma();
    relocate = GetIntExpr();
  }
  // Comparing error counts catches a failure in any operand above, while errors from earlier
  // statements do not block this request.
  if (Asm().nErrors != errorsBefore) return;
  if (TFILE_Def* f = NewRequest(fileName, kind)) {
    f->UnitName = k41::ToCodePage(unitName);
    f->UnitVarName = k41::ToCodePage(unitVarName);
    f->Comment = k41::ToCodePage(comment);
    f->Start = uint32_t(start);
    f->Length = uint32_t(length);
    f->Relocate = uint32_t(relocate);
  }
}

void DoExportSym() {
  std::u16string fileName;
  const int32_t errorsBefore = Asm().nErrors;
  GetStrExpr(fileName);
  SkipComma();
  const int32_t options = GetIntExpr();
  if (Asm().nErrors != errorsBefore) return;
  if (TFILE_Def* f = NewRequest(fileName, ftSYM)) f->Options = uint32_t(options);
}

void DoExportRegs() {
  std::u16string fileName;
  const int32_t errorsBefore = Asm().nErrors;
  GetStrExpr(fileName);
  if (Asm().nErrors == errorsBefore) NewRequest(fileName, ftREGS);
}

void DoPrint(TPrintForm form) {
  // The text is built before the pass is tested, so a bad item is reported in other passes too.
  const std::u16string text = MessageText(form);
  if (Asm().bOutputPass) DebugLine(text);
}

void DoUserError(bool hex) {
  const std::u16string text = MessageText(hex ? TPrintForm::Hexadecimal : TPrintForm::Decimal);
  ReportErrorText(228, text);
}

void DoFlashFile() {
  std::u16string name;
  GetStrExpr(name);
  // The emulator loads it at every reset, from whatever folder it runs in:
  // keep the name resolved beside the main source.
  const std::u16string path = ResolvedPath(name);
  // When the file is missing, FlashFileName keeps its earlier value.
  if (MappedFileExists(path)) Asm().FlashFileName = path;
  else ReportWarning(Asm().StatementLine, u"This file is missing; emulation will presume FLASH is empty");
}

void DoHighlight() {
  // An equals sign selects the on/off form; otherwise the operands are a comma-separated list of
  // names to highlight.
  if (TakeEquals()) {
    Asm().bHighlight = GetIntExpr() != 0;
    return;
  }
  for (;;) {
    std::u16string name;
    GetStrExpr(name);
    Host().AddHighlightIdentifier(name, 0x80000000u);
    if (!IsComma()) return;
    GetItem();
  }
}

// Must run before statements with these tokens are dispatched. Handlers take no arguments, so
// routines with a parameter are wrapped in lambdas that fix it, and alias tokens share one
// routine.
void InstallDataDirectiveHandlers() {
  for (TToken t : {tDEFW, tDW}) SetStatementHandler(t, DoDefw);
  SetStatementHandler(tDF, DoDefFloat);
  for (TToken t : {tDEFS, tDS}) SetStatementHandler(t, [] { DoDefs(false); });
  SetStatementHandler(tDV, [] { DoDefs(true); });
  SetStatementHandler(tALIGN, DoAlign);
  SetStatementHandler(tNOFLOW, DoNoFlow);
  SetStatementHandler(tSPACE, DoSpace);
  SetStatementHandler(tWATCHAREA, DoWatchArea);
  SetStatementHandler(tINCLUDE, DoInclude);
  for (TToken t : {tINCLUDE_BIN, tIMPORT_BIN}) SetStatementHandler(t, DoIncludeBin);
  SetStatementHandler(tOUTPUT_BIN, [] { DoOutput(ftBinary); });
  SetStatementHandler(tOUTPUT_INTEL, [] { DoOutput(ftIntelHex); });
  SetStatementHandler(tOUTPUT_SREC, [] { DoOutput(ftSrecHex); });
  SetStatementHandler(tOUTPUT_VANTREL, [] { DoOutput(ftVanTrel); });
  SetStatementHandler(tOUTPUT_UNIT, [] { DoOutput(ftSourceUnit); });
  SetStatementHandler(tEXPORT_SYM, DoExportSym);
  SetStatementHandler(tEXPORT_REGS, DoExportRegs);
  SetStatementHandler(tORVOPRINT, [] { DoPrint(TPrintForm::Decimal); });
  SetStatementHandler(tORVOPRINTHEX, [] { DoPrint(TPrintForm::Hexadecimal); });
  SetStatementHandler(tORVOPRINTROMAN, [] { DoPrint(TPrintForm::Roman); });
  SetStatementHandler(tORVOERROR, [] { DoUserError(false); });
  SetStatementHandler(tORVOERRORHEX, [] { DoUserError(true); });
  SetStatementHandler(tFLASH_FILE, DoFlashFile);
  SetStatementHandler(tHIGHLIGHT, DoHighlight);
}

}  // namespace asmb
