/*
 * Drives an assembly from source text to a filled image. Assemble repeats RunPass with output off
 * until nothing is wrong, undefined or still changing, or until it gives up; one last pass then
 * plants the words if the one before was clean. Within a pass, the lexer's items are sorted by
 * kind into statements, and keywords go through tables indexed by token. An identifier becomes the
 * pending label, which the following statement defines or consumes. This state belongs to the
 * current assembler and is reset as a pass starts.
 */
#include "assembler/MioAsm.h"

#include <cstring>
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
#include "assembler/Assembler.h"

namespace asmb {






namespace {


std::u16string Dec(int64_t v) { return k41::FromUtf8(std::to_string(v)); }

// ---- keyword dispatch ----


void NotYetImplemented() { ReportError(234); }
void DoEnd() { Asm().Stops.bEndSource = true; }
void DoOrvoAbort() { Asm().Stops.bAbortAssembly = true; }
// RAND as a statement reseeds: from here on the numbers follow its operand.
void DoRand() { SeedRandom(uint32_t(GetIntExpr())); }

// Empties the three tables before giving out the roles, so the other units have to install their
// handlers again afterwards. A token in neither list stays NotAStatement and draws error 201 when
// it opens a statement.
void InitDispatch() {
  Asm().Roles.fill(KeywordRole::NotAStatement);
  Asm().Handlers.fill(nullptr);
  Asm().OrdinaryHandlers.fill(nullptr);
  // Keywords that consume the pending label themselves.
  for (TToken t : {tORG, tEQU, t_REG, t_ALIASREG, tFREEREG, tMACRO, tPROC, tPEND, tDV,
                   tOPTIONBOOL, tOPTIONINT, tOPTIONFLOAT, tOPTIONLIST})
    Asm().Roles[t] = KeywordRole::TakesLabel;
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
    Asm().Roles[t] = KeywordRole::Ordinary;
  // The roles have to be in place by now: SetStatementHandler copies a handler into
  // OrdinaryHandlers only if the keyword's role is already Ordinary.
  SetStatementHandler(tEND, DoEnd);
  SetStatementHandler(tORVOABORT, DoOrvoAbort);
  SetStatementHandler(tRAND, DoRand);
  InstallOptionDirectives();
}

// Block comments nest; "(*" and "/*" do not see each other's markers.
void SkipBlockComment(const char16_t* opener, const char16_t* closer) {
  Asm().Skipping = true;
  int depth = 1;
  while (depth > 0) {
    GetItem();
    // The source can end inside a comment. Depth is then still above zero, which is what raises
    // error 207 below. For "(* a (* b *) c *)" the depth runs 1, 2, 1, 0 and no error follows.
    if (Asm().Lex.Item == I_Null) break;
    if (ItemIsChar(opener)) ++depth;
    else if (ItemIsChar(closer)) --depth;
  }
  Asm().Skipping = false;
  if (depth > 0) ReportError(207);
}

[[gnu::noinline]] void DefinePendingLabel(TAssembler& a) {
  // The label gets the PC of this moment, so this has to run before the statement's handler plants
  // words and moves the PC on. In a structure of registers the PC is also the register number that
  // takes the name.
  DefineAddress(a.PendingLabel, CurrentSegment().PC);
  if (a.StructDepth > 0 && a.bRegistersStruct) Host().SetRegisterName(CurrentSegment().PC, a.PendingLabel->Name);
  a.PendingLabel = nullptr;
}

inline void DefinePendingLabelHere() {
  TAssembler& a = Asm();
  if (a.PendingLabel) DefinePendingLabel(a);
}

void KeywordStatement(TAssembler& a) {
  const TToken t = a.Lex.ITokVal;
  // Mostly an ordinary keyword with its handler: one table says both.
  if (t < tTokenCount) {
    // A null entry means either another role or an ordinary keyword without a handler; the slower
    // path below tells the two apart.
    if (const TStatementHandler h = a.OrdinaryHandlers[t]) {
      if (a.PendingLabel) DefinePendingLabel(a);
      h();
      return;
    }
  }
  const KeywordRole role = t < tTokenCount ? a.Roles[t] : KeywordRole::NotAStatement;
  if (role == KeywordRole::NotAStatement) {
    ReportError(201);
    return;
  }
  if (role == KeywordRole::Ordinary && a.PendingLabel) DefinePendingLabel(a);
  if (TStatementHandler h = a.Handlers[t]) {
    h();
    if (t == tORG) DefinePendingLabelHere();  // a label on ORG takes the new PC
    return;
  }
  // With no handler to consume the label it is dropped here, otherwise the end of the line would
  // report it a second time.
  if (role == KeywordRole::TakesLabel) a.PendingLabel = nullptr;
  NotYetImplemented();
}

// The item after the name decides: "(" makes it a macro call, and anything else makes it a label
// that waits for the next statement. A label already waiting is defined at the current PC before a
// macro is invoked, so it marks the start of the expansion.
void IdentStatement() {
  TAssembler& a = Asm();
  // Without a prefix the label's record is mostly there from an earlier
  // pass: found while the item's text is at hand, no text is kept.
  TRec* const known = a.Lex.LabelPrefix.empty() ? FindSymbol(a.Lex.ITxt, false) : nullptr;
  std::u16string& name = a.IdentName;
  if (!known) name.assign(a.Lex.ITxt);  // noted before the look-ahead replaces it
  LookItem();
  if (ItemIsChar(u"(")) {
    if (known) name = known->Name;
    DefinePendingLabelHere();
    if (a.MacroInvocationHandler) a.MacroInvocationHandler(name);
    else InvokeMacro(name);
    return;
  }
  // A second name while the first still waits is an error, since only one label can be pending.
  if (a.PendingLabel) {
    ReportError(201);
    return;
  }
  if (known) {
    a.CurSym = known;  // as AddSymbol finds it
  } else {
    std::u16string& label = a.IdentLabel;
    label.assign(a.Lex.LabelPrefix);
    label += name;
    AddSymbol(label);
  }
  a.PendingLabel = a.CurSym;
}

void CharStatement() {
  const std::u16string_view c = Asm().Lex.ITxt;
  if (c == u":") {
    DefinePendingLabelHere();
  } else if (c == u"=" || c == u":=") {
    if (Asm().AssignStatementHandler) {
      Asm().AssignStatementHandler();
    } else {
      Asm().PendingLabel = nullptr;
      NotYetImplemented();
    }
  } else if (c == u"(*") {
    SkipBlockComment(u"(*", u"*)");
  } else if (c == u"/*") {
    SkipBlockComment(u"/*", u"*/");
  } else if (c == u"{" || c == u"}") {
    // braces only group, they are no comment
  } else if (c == u"[") {
    // The bracketed expression is evaluated and its value dropped; it still has to parse and be
    // closed by "]".
    GetIntExpr();
    LookItem();
    if (ItemIsChar(u"]")) GetItem();
    else ReportError(201);
  } else if (c == u"::") {
    LookItem();
    if (Asm().PendingLabel || Asm().Lex.Item != I_Ident) {
      ReportError(201);
      return;
    }
    GetItem();
    // The bare name goes in here, without the LabelPrefix that IdentStatement puts in front of a
    // plain label.
    AddSymbol(Asm().Lex.ITxt);
    Asm().PendingLabel = Asm().CurSym;
  } else {
    ReportError(201);
  }
}

// Every kMessageTick statements, out of line.
[[gnu::noinline]] void PumpMessages(TAssembler& a) {
  // Both counters are set before the host gets control. The finished stretch moves into
  // StatementsBeforeCountdown, so restarting the countdown loses no statements from the total.
  a.StatementsToMessages = kMessageTick;
  a.StatementsBeforeCountdown += kMessageTick;
  Host().ProcessMessages();  // a host that runs another assembler in it selects this one back
}

// What every statement starts with; true when the statement is an end of
// line (about every other one), which needs nothing more unless a label
// waits.
inline bool BeginStatement(TAssembler& a) {
  if (--a.StatementsToMessages == 0) [[unlikely]] PumpMessages(a);
  a.ParenDepth = 0;
  TSegmentEntry& seg = a.SegmentTable[uint8_t(a.Lex.pCurrSegment)];
  // The emitter moves PC alone, so StatementPC still holds the statement's first address after
  // several words have been planted.
  seg.StatementPC = seg.ItemPC = seg.PC;
  a.StatementLine = a.Lex.ItemLine();
  // An end of line with a label still waiting goes on to Statement, which reports 201 and drops
  // the label.
  return a.Lex.Item == I_EOL && !a.PendingLabel;
}

void Statement(TAssembler& a) {
  // Mostly a keyword: tested first, ahead of the switch's order.
  if (a.Lex.Item == I_TokenN) [[likely]] {
    KeywordStatement(a);
    return;
  }
  switch (a.Lex.Item) {
    case I_EOL:
      if (a.PendingLabel) ReportError(201);
      a.PendingLabel = nullptr;
      break;
    case I_Ident: IdentStatement(); break;
    case I_Char: CharStatement(); break;
    default: ReportError(201); break;
  }
}

// Neither the end of the source nor an abort reached.
inline bool Running(const TAssembler& a) {
  // Tests both stop flags with one 16-bit load. This depends on bEndSource and bAbortAssembly
  // filling the first two bytes of Stops, so a flag added or moved there has to be matched here.
  uint16_t stops;
  std::memcpy(&stops, &a.Stops, sizeof stops);
  return stops == 0;
}

// Puts back what the previous pass changed, so that every pass reads the source from the same
// start. The symbols are not cleared: their values from the last pass are what lets forward
// references resolve in this one.
void ResetPassState() {
  ClearMemoryImage();
  ResetMacroTables();
  Asm().Sources[0].SourceLines = RunSourceLines(0);
  Asm().Sources[0].ShortName = Host().SourceShortName(0);
  ResetLexer();
  Asm().SourceRefs[0].RefListIndex = 0;
  // Saved after ResetLexer, so the position kept is the start of the main source.
  SaveLexPos(Asm().SourceRefs[0].ReturnLexPos);
  Asm().bHighlight = true;
  Asm().nErrors = Asm().nUndef = Asm().nRedef = 0;
  Asm().RegisterChangeCount = 0;
  Asm().LastErrorLine = -1;
  Asm().Lex.pCurrSegment = 0;
  // Segment 0 is rebuilt whole, while the loop below clears only the flow and lock flags of the
  // other entries and leaves their remaining fields as the last pass left them.
  Asm().SegmentTable[0] = TSegmentEntry{};
  Asm().SegmentTable[0].Size = 0x10000000u;
  for (TSegmentEntry& seg : Asm().SegmentTable) seg.FlowContinues = seg.LockMode = 0;
  Asm().Lex.cItem = 0;
  Asm().StatementsBeforeCountdown = 0;
  Asm().Lex.cProcLabel = nullptr;
  Asm().Lex.LabelPrefix.clear();
  Host().ClearRegisterNames();
  ResetOutputFiles();
  ResetStructures();
  ResetBlockStacks();
  Asm().PendingLabel = nullptr;
  DefinePredefinedSymbols();
  Asm().StatementsToMessages = kMessageTick;
  Asm().ParenDepth = 0;
  // Low above high is an empty range, so no address counts as watched until the source sets an
  // area.
  Asm().WatchLow = 0x7FFFFFFF;
  Asm().WatchHigh = 0;
  SeedRandom(Asm().StoredSeed);
  Asm().LinkPool = TRegisterPool{};
  Asm().FreePool = TRegisterPool{};
  Asm().LinkNeeded = 0;
  ResetReferenceCounts();
}

std::u16string MakeTimeStr() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // Turns 24-hour time into 12-hour time: 0 becomes 12 am, 12 stays 12 pm and 13 becomes 01 pm.
  // The day and month names come from the tables above, so the text does not depend on the locale.
  int hour = tm.tm_hour % 12;
  if (hour == 0) hour = 12;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d:%02d %s %s %d/%s/%04d", hour, tm.tm_min, tm.tm_hour < 12 ? "am" : "pm",
                kDays[tm.tm_wday], tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900);
  return k41::FromUtf8(buf);
}

// A pass that still needs link registers is not clean even without errors, so the loop in Assemble
// goes on and no output is planted.
bool Clean() { return Asm().nErrors == 0 && Asm().nRedef == 0 && Asm().nUndef == 0 && Asm().LinkNeeded == 0; }

}  // namespace

void SetStatementHandler(TToken token, TStatementHandler handler) {
  if (token >= tTokenCount) return;
  Asm().Handlers[token] = handler;
  // Keeps the fast table in step with Handlers. It uses the role as it stands at this call, so
  // changing a role later would leave the entry stale.
  Asm().OrdinaryHandlers[token] = Asm().Roles[token] == KeywordRole::Ordinary ? handler : nullptr;
}

void RequestAbort() {
  Asm().Stops.bAbortAssembly = true;
  // RunPass overwrites bAbortAssembly as each round starts, so a click during its first message
  // pump would be lost without this second flag.
  Asm().bAbortClicked = true;
}

void InstallHandlers() {
  // Has to come first, as it clears the handler tables that the following calls fill.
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
  // TimeStr is made once per Assemble, so the text and any data built from it stay the same
  // through all passes.
  DefineInternalString(u"TIMESTR", Asm().TimeStr);
}

void RunPass() {
  const std::u16string pass = u"Pass = " + Dec(Asm().Pass);
  SetStatusText(pass);
  DetailLine(pass);
  Asm().bAbortClicked = false;
  Host().ProcessMessages();
  // A click seen here ends this pass at once rather than being forgotten.
  const bool clicked = Asm().bAbortClicked;
  ResetPassState();

  bool firstRound = true;
  // One round reads until the source ends or is stopped. If PopInclude then finds an including
  // source to return to, the next round carries on there; otherwise the pass is over.
  for (;;) {
    Asm().ParenDepth = 0;
    Asm().Stops.bAbortAssembly = firstRound && clicked;
    firstRound = false;
    Asm().Stops.bEndSource = false;
    TAssembler& a = Asm();
    while (a.Lex.Item != I_Null && Running(a)) {
      if (!BeginStatement(a)) Statement(a);
      // GetItem on the assembler at hand: a host that runs another one
      // while a statement pumps its messages selects this one back.
      if (!a.Lex.SValid) GetItemLexing();
      a.Lex.SValid = false;
    }
    Asm().Stops.bEndSource = true;
    if (PopInclude()) {
      Asm().Stops.bEndSource = false;
      GetItem();
    }
    if (Asm().Stops.bEndSource || Asm().Stops.bAbortAssembly) break;
  }

  // A depth above zero here means a loop was opened and never closed; each kind has its own error
  // number.
  if (Asm().ForDepth > 0) ReportError(245);
  if (Asm().LoopDepth > 0) ReportError(246);
  if (Asm().RepeatDepth > 0) ReportError(247);
  if (Asm().WhileDepth > 0) ReportError(248);
  ResetMacros();
  // A register that changed since the last pass counts as a redefinition, which keeps the pass
  // from being clean until the registers settle.
  Asm().nRedef += Asm().RegisterChangeCount;
}

std::u16string SummaryLine() {
  std::u16string s = u"nErrors = " + Dec(Asm().nErrors) + u" nRedef = " + Dec(Asm().nRedef) + u" nUndef = " + Dec(Asm().nUndef);
  // The two pools count differently. Link pool Used is an offset from First: First 100 and Used 2
  // give r100 to r102. Free pool Used is the next register's own number: First 50 and Used 53 give
  // r50 to r52.
  if (Asm().LinkPool.Declared && Asm().LinkPool.Used >= 0) {
    const int32_t f = Asm().LinkPool.First, i = Asm().LinkPool.Used;
    if (i == 0) s += u" and link register r" + Dec(f) + u" used";
    else s += u" and link registers r" + Dec(f) + u" to r" + Dec(int64_t(f) + i) + u" used";
  }
  if (Asm().FreePool.Declared && Asm().FreePool.Used > Asm().FreePool.First) {
    const int32_t f = Asm().FreePool.First, n = Asm().FreePool.Used;
    if (n - f == 1) s += u" and free register r" + Dec(f) + u" used";
    else s += u" and free registers r" + Dec(f) + u" to r" + Dec(int64_t(n) - 1) + u" used";
  }
  return s;
}

// Pass 1 is always followed by at least one more round of the loop, since forward references are
// still open in the first. TimeStr and StoredSeed are set once up here because a value that
// changed between passes would keep the labels from settling.
bool Assemble() {
  ClearSymbols();
  Asm().SourceCopied.fill(false);  // this run reads the hosts' lines as they are now
  UnmarkAllOptions();
  Asm().SegmentCounter = 0;
  Asm().bReportPass = false;
  Asm().bFatalErrorReported = false;
  Asm().TimeStr = MakeTimeStr();
  Asm().MemorySize = 8192;
  RandomizeStoredSeed();

  Asm().Pass = 1;
  Asm().bOutputPass = false;
  int32_t previousCount = 0;
  RunPass();
  for (;;) {
    Host().ClearEditorErrors();
    const int32_t undefBefore = Asm().nUndef, redefBefore = Asm().nRedef;
    const int32_t previousLinkNeeded = Asm().LinkNeeded;
    ++Asm().Pass;
    if (!Asm().Stops.bAbortAssembly) RunPass();
    if (Clean()) break;
    if (Asm().Pass > 50) break;
    // Gives up early when a pass brought no progress: as many statements as before, no fewer
    // undefined or redefined symbols, and a growing need for link registers. Otherwise the limit
    // above ends the loop once Pass exceeds 50.
    if (Asm().StatementCount() == previousCount && Asm().nRedef >= redefBefore && Asm().nUndef >= undefBefore &&
        Asm().LinkNeeded > previousLinkNeeded)
      break;
    previousCount = Asm().StatementCount();
  }

  Asm().bReportPass = true;
  if (Asm().Stops.bAbortAssembly) {
    Asm().bOutputPass = true;
    ++Asm().Pass;
    RunPass();
    DebugLine(u"ABORTED!");
    ShowAssemblyCounts(u"?", u"?", u"?");
  } else {
    // Judged before RunPass, which resets the very counts that Clean reads.
    Asm().bOutputPass = Clean();
    ++Asm().Pass;
    RunPass();
    DebugLine(SummaryLine());
    ShowAssemblyCounts(Dec(Asm().nErrors), Dec(Asm().nUndef), Dec(Asm().nRedef));
    if (Asm().nErrors == 0 && Asm().nUndef > 0) ListUndefinedLabels();
    ExportSymbolsToConsole();
  }

  Asm().Lex.cProcLabel = nullptr;
  Asm().Lex.LabelPrefix.clear();
  ResetBlockStacks();
  ParserDone();

  // The last pass is checked again, as it can report errors of its own. bOutputPass is needed too:
  // a last pass that turns out clean after an unclean one has planted nothing.
  const bool ok = !Asm().Stops.bAbortAssembly && !Asm().bFatalErrorReported && Clean() && Asm().bOutputPass;
  if (ok) {
    Host().ExtractRegisterNamesToEmulator();
    // Options are swept only after a good run, so a failed assembly that never reached some option
    // statements does not throw away those controls and their settings.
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
