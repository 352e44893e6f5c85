#include "assembler/MioAsm.h"

#include <ctime>

#include "assembler/AssConditional.h"
#include "assembler/AssMacro.h"
#include "assembler/AssemblerHost.h"
#include "assembler/DataDirectives.h"
#include "assembler/ExprEval.h"
#include "assembler/K4180_Encoder.h"
#include "assembler/MT19937.h"
#include "assembler/MemoryImage.h"
#include "assembler/OptionComponents.h"
#include "assembler/OutputFiles.h"
#include "assembler/Reports.h"
#include "assembler/Statements.h"
#include "assembler/SymbolTable.h"
#include "platform/CodePage.h"

namespace asmb {

int32_t Pass = 0;
int32_t nErrors = 0, nRedef = 0, nUndef = 0;
int32_t StatementCount = 0;
int32_t LinkNeeded = 0;
bool bAbortAssembly = false;
bool bEndSource = false;
bool bOutputPass = false;
bool bReportPass = false;
std::u16string TimeStr;
int32_t SegmentCounter = 0;
uint32_t MemorySize = 8192;
bool bHighlight = false;

TRec* PendingLabel = nullptr;
int32_t StatementLine = 0;

bool bSilentOctal = false;
bool bExecutingChecks = false;
bool bORG_Changes = false;
bool bDontPlantUnrefProcs = false;

std::array<TSegmentEntry, 256> SegmentTable;

bool bFatalErrorReported = false;
TStatementHandler AssignStatementHandler = nullptr;
TMacroInvoker MacroInvocationHandler = nullptr;
int32_t ForDepth = 0, LoopDepth = 0, RepeatDepth = 0, WhileDepth = 0;
int32_t StructDepth = 0;
bool bRegistersStruct = false;
TRegisterPool LinkPool, FreePool;

namespace {

constexpr int32_t kMessageTick = 100000;
int32_t StatementTick = 0;
bool bAbortClicked = false;  // ABORT! seen by the latest message pump

std::u16string Dec(int64_t v) { return k41::FromUtf8(std::to_string(v)); }

// ---- keyword dispatch ----

enum class KeywordRole : uint8_t { NotAStatement, TakesLabel, Ordinary };

std::array<TStatementHandler, tTokenCount> Handlers{};
std::array<KeywordRole, tTokenCount> Roles{};

void NotYetImplemented() { ReportError(234); }
void DoEnd() { bEndSource = true; }
void DoOrvoAbort() { bAbortAssembly = true; }

void InitDispatch() {
  Roles.fill(KeywordRole::NotAStatement);
  Handlers.fill(nullptr);
  // Keywords that consume the pending label themselves.
  for (TToken t : {tORG, tEQU, t_REG, t_ALIASREG, tFREEREG, tMACRO, tPROC, tPEND, tDV,
                   tOPTIONBOOL, tOPTIONINT, tOPTIONFLOAT, tOPTIONLIST})
    Roles[t] = KeywordRole::TakesLabel;
  for (TToken t :
       {tDEFW, tDW, tDEFS, tDS, tDF, tALIGN, tNOFLOW, tSPACE, tWATCHAREA,
        tADD, tADC, tSUB, tSBC, tAND, tOR, tXOR, tANDNOT, tLSL, tLSR, tROL, tROR, tASR, tSLAM,
        tRORC, tINC, tDEC, tCP, tCPC, tTST, tCOM, tNEG, tLD, tJR, tBR, tJL, tJP, tCALL, tRET,
        tRETI, tRETF, tNOP, tLOCK, tSTRUCT, tSEND, tSEGMENT, tDISP, tIF, tELSE, tELSEIF, tELIF,
        tENDIF, tSWITCH, tCASE, tDEFAULT, tENDCASE, tENDSWITCH, tLOOP, tLEND, tFOR, tNEXT, tFEND,
        tREPEAT, tUNTIL, tWHILE, tWEND, tMEND, tORVOPRINT, tORVOPRINTHEX, tORVOPRINTROMAN,
        tORVOERROR, tORVOERRORHEX, tINCLUDE, tINCLUDE_BIN, tIMPORT_BIN, tOUTPUT_BIN,
        tOUTPUT_INTEL, tOUTPUT_SREC, tOUTPUT_UNIT, tOUTPUT_VANTREL, tEXPORT_SYM, tEXPORT_REGS,
        tFLASH_FILE, tHIGHLIGHT, tOPTIONSIZE, tSETLINKPOOL, tSETFREEPOOL, tRAND, tEND,
        tORVOABORT})
    Roles[t] = KeywordRole::Ordinary;
  Handlers[tEND] = DoEnd;
  Handlers[tORVOABORT] = DoOrvoAbort;
  InstallOptionDirectives();
}

// Block comments nest; "(*" and "/*" do not see each other's markers.
void SkipBlockComment(const char16_t* opener, const char16_t* closer) {
  Skipping = true;
  int depth = 1;
  while (depth > 0) {
    GetItem();
    if (Lex.Item == I_Null) break;
    if (ItemIsChar(opener)) ++depth;
    else if (ItemIsChar(closer)) --depth;
  }
  Skipping = false;
  if (depth > 0) ReportError(207);
}

void DefinePendingLabelHere() {
  if (!PendingLabel) return;
  DefineAddress(PendingLabel, CurrentSegment().PC);
  if (StructDepth > 0 && bRegistersStruct) Host().SetRegisterName(CurrentSegment().PC, PendingLabel->Name);
  PendingLabel = nullptr;
}

void KeywordStatement() {
  const TToken t = Lex.ITokVal;
  const KeywordRole role = t < tTokenCount ? Roles[t] : KeywordRole::NotAStatement;
  if (role == KeywordRole::NotAStatement) {
    ReportError(201);
    return;
  }
  if (role == KeywordRole::Ordinary) DefinePendingLabelHere();
  if (TStatementHandler h = Handlers[t]) {
    h();
    if (t == tORG) DefinePendingLabelHere();  // a label on ORG takes the new PC
    return;
  }
  if (role == KeywordRole::TakesLabel) PendingLabel = nullptr;
  NotYetImplemented();
}

void IdentStatement() {
  // The text, noted before the look-ahead replaces it.
  static std::u16string name, label;
  name.assign(Lex.ITxt);
  LookItem();
  if (ItemIsChar(u"(")) {
    DefinePendingLabelHere();
    if (MacroInvocationHandler) MacroInvocationHandler(name);
    else InvokeMacro(name);
    return;
  }
  if (PendingLabel) {
    ReportError(201);
    return;
  }
  label.assign(Lex.LabelPrefix);
  label += name;
  AddSymbol(label);
  PendingLabel = CurSym;
}

void CharStatement() {
  const std::u16string& c = Lex.ITxt;
  if (c == u":") {
    DefinePendingLabelHere();
  } else if (c == u"=" || c == u":=") {
    if (AssignStatementHandler) {
      AssignStatementHandler();
    } else {
      PendingLabel = nullptr;
      NotYetImplemented();
    }
  } else if (c == u"(*") {
    SkipBlockComment(u"(*", u"*)");
  } else if (c == u"/*") {
    SkipBlockComment(u"/*", u"*/");
  } else if (c == u"{" || c == u"}") {
    // braces only group, they are no comment
  } else if (c == u"[") {
    GetIntExpr();
    LookItem();
    if (ItemIsChar(u"]")) GetItem();
    else ReportError(201);
  } else if (c == u"::") {
    LookItem();
    if (PendingLabel || Lex.Item != I_Ident) {
      ReportError(201);
      return;
    }
    GetItem();
    AddSymbol(Lex.ITxt);
    PendingLabel = CurSym;
  } else {
    ReportError(201);
  }
}

void Statement() {
  ++StatementCount;
  if (++StatementTick >= kMessageTick) {
    StatementTick = 0;
    Host().ProcessMessages();
  }
  ParenDepth = 0;
  TSegmentEntry& seg = CurrentSegment();
  seg.StatementPC = seg.ItemPC = seg.PC;
  StatementLine = Lex.ILine;
  switch (Lex.Item) {
    case I_EOL:
      if (PendingLabel) ReportError(201);
      PendingLabel = nullptr;
      break;
    case I_Ident: IdentStatement(); break;
    case I_TokenN: KeywordStatement(); break;
    case I_Char: CharStatement(); break;
    default: ReportError(201); break;
  }
}

void ResetPassState() {
  ClearMemoryImage();
  ResetMacroTables();
  Sources[0].SourceLines = Host().SourceLines(0);
  Sources[0].ShortName = Host().SourceShortName(0);
  ResetLexer();
  SourceRefs[0].RefListIndex = 0;
  SaveLexPos(SourceRefs[0].ReturnLexPos);
  bHighlight = true;
  nErrors = nUndef = nRedef = 0;
  RegisterChangeCount = 0;
  LastErrorLine = -1;
  Lex.pCurrSegment = 0;
  SegmentTable[0] = TSegmentEntry{};
  SegmentTable[0].Size = 0x10000000u;
  for (TSegmentEntry& seg : SegmentTable) seg.FlowContinues = seg.LockMode = 0;
  Lex.cItem = 0;
  StatementCount = 0;
  Lex.cProcLabel = nullptr;
  Lex.LabelPrefix.clear();
  Host().ClearRegisterNames();
  ResetOutputFiles();
  ResetStructures();
  ResetBlockStacks();
  PendingLabel = nullptr;
  DefinePredefinedSymbols();
  StatementTick = 0;
  ParenDepth = 0;
  WatchLow = 0x7FFFFFFF;
  WatchHigh = 0;
  SeedRandom(StoredSeed);
  LinkPool = TRegisterPool{};
  FreePool = TRegisterPool{};
  LinkNeeded = 0;
  ResetReferenceCounts();
}

std::u16string MakeTimeStr() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  int hour = tm.tm_hour % 12;
  if (hour == 0) hour = 12;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d:%02d %s %s %d/%s/%04d", hour, tm.tm_min, tm.tm_hour < 12 ? "am" : "pm",
                kDays[tm.tm_wday], tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900);
  return k41::FromUtf8(buf);
}

bool Clean() { return nErrors == 0 && nRedef == 0 && nUndef == 0 && LinkNeeded == 0; }

}  // namespace

void SetStatementHandler(TToken token, TStatementHandler handler) {
  if (token < tTokenCount) Handlers[token] = handler;
}

void RequestAbort() {
  bAbortAssembly = true;
  bAbortClicked = true;
}

void InstallHandlers() {
  InitDispatch();
  InstallStatementHandlers();
  InstallDataDirectiveHandlers();
  InstallEncoderHandlers();
  InstallConditionalHandlers();
}

void InitAssembler() {
  // Again after an earlier start: the earlier tables are freed, not lost.
  ClearTokens();
  InitTokens();
  ClearSymbols();
  InitSymbolTable();
  ClearMemoryImage();
  InstallHandlers();
}

void DefinePredefinedSymbols() {
  DefineInternalInteger(u"true", 1);
  DefineInternalInteger(u"TRUE", 1);
  DefineInternalInteger(u"false", 0);
  DefineInternalInteger(u"FALSE", 0);
  DefineInternalInteger(u"ORVOK41", 1);
  DefineInternalInteger(u"ORVOVER", 7);
  DefineInternalString(u"TIMESTR", TimeStr);
}

void RunPass() {
  const std::u16string pass = u"Pass = " + Dec(Pass);
  SetStatusText(pass);
  DetailLine(pass);
  bAbortClicked = false;
  Host().ProcessMessages();
  // A click seen here ends this pass at once rather than being forgotten.
  const bool clicked = bAbortClicked;
  ResetPassState();

  bool firstRound = true;
  for (;;) {
    ParenDepth = 0;
    bAbortAssembly = firstRound && clicked;
    firstRound = false;
    bEndSource = false;
    while (Lex.Item != I_Null && !bEndSource && !bAbortAssembly) {
      Statement();
      GetItem();
    }
    bEndSource = true;
    if (PopInclude()) {
      bEndSource = false;
      GetItem();
    }
    if (bEndSource || bAbortAssembly) break;
  }

  if (ForDepth > 0) ReportError(245);
  if (LoopDepth > 0) ReportError(246);
  if (RepeatDepth > 0) ReportError(247);
  if (WhileDepth > 0) ReportError(248);
  ResetMacros();
  nRedef += RegisterChangeCount;
}

std::u16string SummaryLine() {
  std::u16string s = u"nErrors = " + Dec(nErrors) + u" nRedef = " + Dec(nRedef) + u" nUndef = " + Dec(nUndef);
  if (LinkPool.Declared && LinkPool.Used >= 0) {
    const int32_t f = LinkPool.First, i = LinkPool.Used;
    if (i == 0) s += u" and link register r" + Dec(f) + u" used";
    else s += u" and link registers r" + Dec(f) + u" to r" + Dec(int64_t(f) + i) + u" used";
  }
  if (FreePool.Declared && FreePool.Used > FreePool.First) {
    const int32_t f = FreePool.First, n = FreePool.Used;
    if (n - f == 1) s += u" and free register r" + Dec(f) + u" used";
    else s += u" and free registers r" + Dec(f) + u" to r" + Dec(int64_t(n) - 1) + u" used";
  }
  return s;
}

bool Assemble() {
  ClearSymbols();
  UnmarkAllOptions();
  SegmentCounter = 0;
  bReportPass = false;
  bFatalErrorReported = false;
  TimeStr = MakeTimeStr();
  MemorySize = 8192;
  RandomizeStoredSeed();

  Pass = 1;
  bOutputPass = false;
  int32_t previousCount = 0;
  RunPass();
  for (;;) {
    Host().ClearEditorErrors();
    const int32_t undefBefore = nUndef, redefBefore = nRedef;
    const int32_t previousLinkNeeded = LinkNeeded;
    ++Pass;
    if (!bAbortAssembly) RunPass();
    if (Clean()) break;
    if (Pass > 50) break;
    if (StatementCount == previousCount && nRedef >= redefBefore && nUndef >= undefBefore &&
        LinkNeeded > previousLinkNeeded)
      break;
    previousCount = StatementCount;
  }

  bReportPass = true;
  if (bAbortAssembly) {
    bOutputPass = true;
    ++Pass;
    RunPass();
    DebugLine(u"ABORTED!");
    ShowAssemblyCounts(u"?", u"?", u"?");
  } else {
    bOutputPass = Clean();
    ++Pass;
    RunPass();
    DebugLine(SummaryLine());
    ShowAssemblyCounts(Dec(nErrors), Dec(nUndef), Dec(nRedef));
    if (nErrors == 0 && nUndef > 0) ListUndefinedLabels();
    ExportSymbolsToConsole();
  }

  Lex.cProcLabel = nullptr;
  Lex.LabelPrefix.clear();
  ResetBlockStacks();
  ParserDone();

  const bool ok = !bAbortAssembly && !bFatalErrorReported && Clean() && bOutputPass;
  if (ok) {
    Host().ExtractRegisterNamesToEmulator();
    FreeUnmarkedOptions();
  }
  return ok;
}

void ListUndefinedLabels() {
  for (TRec* r = FirstSymbol(); r; r = r->AllSymbolsNext)
    if (r->Mode == T_Undef && r->Referenced)
      DebugLine(FormatSourcePosition(r->SourceSlot, r->Line) + u" : Label " + r->Name + u" is undefined");
}

void ExportSymbolsToConsole() {
  Host().ClearConsoleSymbols();
  for (TRec* r = FirstSymbol(); r; r = r->AllSymbolsNext) Host().AddConsoleSymbol(r->Name, int64_t(r->IntValue));
}

}  // namespace asmb
