// The assembler's whole run state in one object: the lexer and its stacks,
// the sources, the keyword and symbol tables, the image, the segments, the
// pools, the counters, the option switches, the statement-handler table and
// the block stacks. The routines work on the current assembler (Asm()); a
// fresh object, or ResetAssembler(), is an assembler at its start, and two
// objects in one process never see each other.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "assembler/AssConditional.h"
#include "assembler/AssemblerHost.h"
#include "assembler/ExprEval.h"
#include "assembler/MT19937.h"
#include "assembler/MemoryImage.h"
#include "assembler/MioAsm.h"
#include "assembler/OptionComponents.h"
#include "assembler/OutputFiles.h"
#include "assembler/Parser.h"
#include "assembler/Statements.h"
#include "assembler/SymbolTable.h"
#include "assembler/Tokens.h"
#include "assembler/Assembler.h"

namespace asmb {

// The two flags that end a pass's statements, side by side in two bytes so
// that the pass loop tests them at once.
struct TRunStops {
  bool bAbortAssembly = false;
  bool bEndSource = false;
};
static_assert(sizeof(TRunStops) == 2);

// The host's messages are pumped every this many statements.
constexpr int32_t kMessageTick = 100000;

struct TAssembler {
  // Every member has its own initialiser. The constructor is out of line so
  // that a new object (also `new TAssembler()`) is built member by member,
  // not zeroed whole (half a megabyte) first.
  TAssembler();
  ~TAssembler();
  TAssembler(const TAssembler&) = delete;
  TAssembler& operator=(const TAssembler&) = delete;

  // ---- the lexer (Parser) ----
  TLexPos Lex;
  long double IFloatVal = 0;
  // Where the last "," or ")" ended. LexTermLine and LexTermSrc side by side,
  // as Line and cSourceListPos are in TLexPos: one copy of both.
  int32_t LexTermLine = 0, LexTermSrc = 0, LexTermPos = 0;
  bool Skipping = false;
  int32_t ParenDepth = 0;
  std::array<TSource, kMaxSources> Sources;
  // Copies of line lists that a host keeps one string a line (RunSourceLines).
  std::array<std::unique_ptr<TSourceLines>, kMaxSources> SourceCopies;
  std::array<bool, kMaxSources> SourceCopied{};
  int KeywordSubstitutionDepth = 0;
  const TMacroParam* SubstitutedParam = nullptr;  // what LexOne found to substitute

  // the include, macro-invocation and parameter-substitution stacks
  std::array<TSourceRef, 256> SourceRefs;
  int32_t IncludeDepth = 0;
  std::array<TMacroStackEntry, kMaxMacroLevels + 1> MacroStack;
  int32_t MacroDepth = 0;
  std::array<TParserParamPtr, kMaxParamLevels + 1> ParamStack;

  // ---- the keyword table (Tokens) ----
  std::array<TFastKey, kFastSlots> FastKeys{};
  TTokenEntry* AllTokens = nullptr;
  std::array<TTokenEntry*, 256> TokenBuckets{};
  std::array<std::string_view, tTokenCount> TokenTexts{};
  size_t LongestKeyword = 0;

  // ---- the symbol table ----
  TRec* CurSym = nullptr;
  int32_t RegisterChangeCount = 0;
  TRec* SymbolsHead = nullptr;  // creation order
  TRec* SymbolsTail = nullptr;
  std::array<TRec*, kBucketMask + 1> SymbolBuckets{};
  TRecArena SymbolArena;

  // ---- the run (MioAsm) ----
  int32_t Pass = 0;
  int32_t nErrors = 0, nRedef = 0, nUndef = 0;
  int32_t LinkNeeded = 0;
  TRunStops Stops;
  bool bOutputPass = false;
  bool bReportPass = false;
  std::u16string TimeStr;
  int32_t SegmentCounter = 0;
  uint32_t MemorySize = 8192;
  bool bHighlight = false;  // the highlight switch: new symbols go to the editors' trie
  bool bFatalErrorReported = false;  // the run then fails whatever its final pass does
  // The statements of this pass, counted down to the next message pump
  // (every kMessageTick of them), and those before that countdown began.
  int32_t StatementsToMessages = kMessageTick;
  int32_t StatementsBeforeCountdown = 0;
  int32_t StatementCount() const { return StatementsBeforeCountdown + (kMessageTick - StatementsToMessages); }
  bool bAbortClicked = false;  // ABORT! seen by the latest message pump

  // per statement
  TRec* PendingLabel = nullptr;
  int32_t StatementLine = 0;
  std::u16string IdentName, IdentLabel;  // an identifier statement's texts, buffers kept
  // Where a memory operand's sign was, to read it again as an expression's
  // when no "[" follows (a kept buffer, not a new position each time).
  TLexPos SignedOperandStart;

  // the option switches, copied from the window's check boxes before a run
  bool bSilentOctal = false;
  bool bExecutingChecks = false;
  bool bORG_Changes = false;
  bool bDontPlantUnrefProcs = false;

  std::array<TSegmentEntry, 256> SegmentTable;

  // the keyword dispatch and the grammar's hooks
  std::array<TStatementHandler, tTokenCount> Handlers{};
  std::array<KeywordRole, tTokenCount> Roles{};
  // Handlers of the keywords whose role is Ordinary, null for the others.
  std::array<TStatementHandler, tTokenCount> OrdinaryHandlers{};
  // "=" and ":=" after a label, and an identifier followed by "("; without
  // them these statements report "Not Yet Implemented".
  TStatementHandler AssignStatementHandler = nullptr;
  TMacroInvoker MacroInvocationHandler = nullptr;
  // PEND's implicit return through the procedure's link register belongs to
  // the instruction encoder, which installs it here.
  TStatementHandler PendReturnHandler = nullptr;

  // ---- the image and planting ----
  std::array<TImageCell, kMemoryImageSize> MemoryImage;
  // the watch area: words planted at WatchLow <= address < WatchHigh raise a
  // note; empty (0x7FFFFFFF, 0) at every pass start
  int32_t WatchLow = 0x7FFFFFFF, WatchHigh = 0;

  // ---- structures, pools ----
  int32_t StructDepth = 0;
  bool bRegistersStruct = false;
  std::array<TStructEntry, kMaxStructDepth> StructStack;
  TRegisterPool LinkPool, FreePool;

  // ---- conditional assembly, loops, SWITCH, macros ----
  // open blocks of the loop directives, checked at the end of every pass
  int32_t ForDepth = 0, LoopDepth = 0, RepeatDepth = 0, WhileDepth = 0;
  int32_t IfDepth = 0;
  std::array<bool, kMaxIfLevels + 1> IfElseSeen{};
  std::array<TRepeatEntry, kMaxLoopLevels + 1> RepeatStack;
  std::array<TWhileEntry, kMaxLoopLevels + 1> WhileStack;
  std::array<TLoopEntry, kMaxLoopLevels + 1> LoopStack;
  std::array<TForEntry, kMaxLoopLevels + 1> ForStack;
  int32_t SwitchDepth = 0;
  std::array<TExpSort, kMaxSwitchLevels + 1> SwitchSorts{};
  uint32_t MacroInvocationCount = 0;

  // ---- the expression evaluator ----
  // set when an expression used an undefined symbol; statement handlers clear
  // it before an expression and test it after
  bool UndefUsed = false;
  int EvalDepth = 0;
  std::array<std::u16string, kMaxEvalDepth + 2> NameBuffers, PrefixedBuffers;

  // ---- random numbers ----
  uint32_t StoredSeed = 0;  // drawn once per assembly; every pass seeds with it
  TMT19937 Random;

  // ---- data directives, output requests, reports, options ----
  std::u16string FlashFileName;  // the FLASH image file the emulator loads at its reset
  TFILE_Def OutputFiles[kOutputFileSlots + 1];
  int OutputFileCount = 1;
  bool SymbolsListed = false;  // a request produced a symbol or register listing
  int32_t OutputFilesFailed = 0;  // the output files the last WriteOutputFiles could not write
  int32_t LastErrorLine = -1;
  std::u16string LogLine;  // the diagnostic line being built (Reports)
  TOptionState Options;

  // the window around it
  AssemblerHost* TheHost = nullptr;
  SilentAssemblerHost SilentHost;
};

// The assembler the routines work on. There always is one: at start the
// process's own, until another is selected.
extern TAssembler* CurrentAssembler;
inline TAssembler& Asm() { return *CurrentAssembler; }
// Makes `a` the current assembler (nullptr: the process's own) and returns
// the one that was current.
TAssembler* SelectAssembler(TAssembler* a);
// The current assembler back to its start, ready to assemble: a fresh object
// in its place, InitAssembler done.
void ResetAssembler();

// ---- the routines that read the state on every item, inline ----

inline void LookItem() {
  const TAssembler& a = Asm();
  if (!a.Lex.SValid) return LookItemLexing();
  if (a.ParenDepth >= 1 && a.Lex.Item == I_EOL) LookPastLineEndLexing();
}
inline void GetItem() {
  TLexPos& lex = Asm().Lex;
  if (lex.SValid) lex.SValid = false;
  else GetItemLexing();  // leaves SValid false
}
// GetItem right after LookItem: a look always leaves its item valid, so
// taking it only marks it taken.
inline void TakeLookedItem() { Asm().Lex.SValid = false; }
// True when the looked-at item is the one-character (or two-character)
// operator text c.
inline bool ItemIsChar(std::u16string_view c) {
  const TLexPos& lex = Asm().Lex;
  if (lex.Item != I_Char || lex.ITxt.size() != c.size()) return false;
  // c is a literal of one or two characters: this unrolls at the call
  for (size_t i = 0; i < c.size(); ++i)
    if (lex.ITxt[i] != c[i]) return false;
  return true;
}
inline TSegmentEntry& CurrentSegment() {
  TAssembler& a = Asm();
  return a.SegmentTable[uint8_t(a.Lex.pCurrSegment)];
}
inline TToken LookupPackedToken(uint64_t k0, uint64_t k1, size_t len) {
  const std::array<TFastKey, kFastSlots>& keys = Asm().FastKeys;
  for (size_t i = FastSlot(k0, k1);; i = (i + 1) & (kFastSlots - 1)) {
    const TFastKey& f = keys[i];
    if (f.Len == 0) return tNil;
    if (f.K0 == k0 && f.K1 == k1 && f.Len == len) return f.Token;
  }
}

}  // namespace asmb
