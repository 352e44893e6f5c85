// The source lexer with its include, macro-invocation and parameter stacks.
// All assembler source is read through LookItem (peek) and GetItem (take); a
// saved TLexPos lets loops, macros and includes jump about in the source.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/Tokens.h"
#include "platform/BigBlock.h"

namespace asmb {

struct TRec;

enum TItem : uint8_t { I_Null, I_EOL, I_TokenN, I_Ident, I_Char, I_Integer, I_String, I_Float, I_Unknown };

// An item's text. Most items are a run of their line's characters and are
// kept as a view into it (the lines stay put for the whole run); a text the
// lexer composes (upper-cased digits, collapsed quotes, a substituted
// keyword) lives in the item's own buffer. A copy views its own buffer.
class TItemText {
 public:
  TItemText() = default;
  TItemText(const TItemText& o) { *this = o; }
  TItemText& operator=(const TItemText& o) {
    if (this == &o) return *this;
    if (o.Owned()) {
      Own = o.Own;
      View = Own;
    } else {
      View = o.View;
    }
    return *this;
  }
  TItemText& operator=(std::u16string_view text) {
    Own.assign(text);
    View = Own;
    return *this;
  }
  TItemText& operator=(const char16_t* text) { return *this = std::u16string_view(text); }
  // The line's own characters, text[0, n).
  void SetView(const char16_t* text, size_t n) { View = {text, n}; }
  // Empty, the view's start kept: one store.
  void clear() { View = {View.data(), 0}; }
  void push_back(char16_t c) {
    if (!Owned()) Own.assign(View);
    Own.push_back(c);
    View = Own;
  }
  void insert_front(char16_t c) {
    if (!Owned()) Own.assign(View);
    Own.insert(Own.begin(), c);
    View = Own;
  }

  operator std::u16string_view() const { return View; }
  std::u16string_view view() const { return View; }
  std::u16string str() const { return std::u16string(View); }
  size_t size() const { return View.size(); }
  bool empty() const { return View.empty(); }
  char16_t operator[](size_t i) const { return View[i]; }
  const char16_t* begin() const { return View.data(); }
  const char16_t* end() const { return View.data() + View.size(); }
  std::u16string_view substr(size_t from) const { return View.substr(from); }
  friend bool operator==(const TItemText& a, std::u16string_view b) { return a.View == b; }
  friend bool operator==(const TItemText& a, const char16_t* b) { return a.View == std::u16string_view(b); }

 private:
  bool Owned() const { return !View.empty() && View.data() == Own.data(); }
  std::u16string Own;
  std::u16string_view View;
};

// The lexer state. The live state is `Lex`; cProcLabel, LabelPrefix and
// pCurrSegment there are the statement handlers' own variables, carried along
// in every saved copy. Line texts are views into the source slots' lines,
// which stay put for the whole run.
class TSourceLines;
struct TLexPos {
  int32_t Line = 0;
  int32_t cSourceListPos = 0;
  // The lines of source cSourceListPos, taken by ResetLexer (every change of
  // source goes through it; the lines stay put for the run): their text, one
  // run of characters, where each line ends in it, and their count.
  const char16_t* SrcText = nullptr;
  const uint32_t* SrcEnds = nullptr;
  int32_t SrcCount = 0;
  // The current line: LEnd characters from LText.
  const char16_t* LText = nullptr;
  int32_t LPos = 1;
  int32_t LEnd = 0;
  // Item and SValid side by side: a look's last two stores become one.
  TItem Item = I_Null;
  bool SValid = false;
  TItemText ITxt;
  int32_t INumVal = 0;
  TToken ITokVal = tNil;
  // LastLine is Line: set by the items that start and end on one line, so
  // they need not copy it (LastItemLine in Parser.cpp). When clear, LastLine
  // is the current item's line: the one it started on, or one SetItemLine
  // gave it.
  bool LastIsCurrent = false;
  int32_t cItem = 0;
  TRec* cProcLabel = nullptr;
  std::u16string LabelPrefix;
  int32_t pCurrSegment = 0;
  int32_t pActiveMacro = 0;
  int32_t LastLPos = 0;
  int32_t LastLine = 0;
  // The line the current item starts on.
  int32_t ItemLine() const { return LastIsCurrent ? Line : LastLine; }
  // Another line for the current item, until the next item starts.
  void SetItemLine(int32_t line) {
    LastLine = line;
    LastIsCurrent = false;
  }
  int32_t pParserParamStack = 0;
};


// The lines of one source in one buffer, each line a view into it: a whole
// file is one allocation rather than one a line. Complete before a run reads
// it, and unchanged while it does. After the last line the buffer holds
// kPadding NULs, so the lexer may read a few characters past any line's end.
class TSourceLines {
 public:
  TSourceLines() = default;
  explicit TSourceLines(const std::vector<std::u16string>& lines);
  TSourceLines(TSourceLines&& o) noexcept { *this = std::move(o); }
  TSourceLines& operator=(TSourceLines&& o) noexcept;
  void Reserve(size_t chars, size_t lines);
  void Append(std::u16string_view line);
  size_t size() const { return Lines; }
  bool empty() const { return Lines == 0; }
  std::u16string_view operator[](size_t i) const {
    const uint32_t* ends = LineEnds();
    const size_t begin = i == 0 ? 0 : ends[i - 1];
    return {TextData() + begin, ends[i] - begin};
  }
  std::vector<std::u16string> ToVector() const;
  // The lines back to back, line i from LineEnds()[i - 1] (0 for the first)
  // to LineEnds()[i]: what the lexer walks.
  const char16_t* TextData() const { return reinterpret_cast<const char16_t*>(Text.data()); }
  const uint32_t* LineEnds() const { return reinterpret_cast<const uint32_t*>(Ends.data()); }
  // A text file's lines, decoded as every text file is (see DecodeText).
  static TSourceLines FromFileBytes(std::string&& bytes);
  // The same from the first `size` bytes of a block, which is given back as
  // soon as they are no longer needed.
  static TSourceLines FromFileBytes(k41::TBigBlock&& bytes, size_t size);
  // Beyond this a source cannot be held (the offsets are 32-bit).
  static constexpr size_t kMaxChars = 0xFFFFFFFFu;
  static constexpr size_t kPadding = 8;

 private:
  template <class Release>
  static TSourceLines FromBytes(std::string_view bytes, Release release);
  // Room for `more` characters after the lines (and the padding after
  // them); returns where they go.
  char16_t* Extend(size_t more);
  void Pad();
  void ReserveEnds(size_t lines);
  void AddEnd(size_t end);
  char16_t* TextRoom() { return reinterpret_cast<char16_t*>(Text.data()); }
  uint32_t* EndsRoom() { return reinterpret_cast<uint32_t*>(Ends.data()); }
  // Filled before it is read: never cleared first. Both are large for a
  // large source, so both come as big blocks.
  k41::TBigBlock Text;
  size_t Chars = 0;     // the lines' characters; the padding follows them
  size_t Capacity = 0;  // with the padding
  k41::TBigBlock Ends;  // where each line ends in Text, a uint32_t a line
  size_t Lines = 0;
  size_t EndsCapacity = 0;
};

struct TSource {
  const TSourceLines* SourceLines = nullptr;  // not owned
  std::u16string ShortName;
};
constexpr int32_t kMaxSources = 256;

// The lexing halves of LookItem and GetItem, called by them alone: the
// checks before them are inline, as most calls find the item already looked
// at. LookItemLexing lexes an item with none looked at (inside parentheses
// on past the ends of lines); LookPastLineEndLexing, inside parentheses,
// goes on past an end of line looked at. LookItem, GetItem and ItemIsChar
// are inline in Assembler.h.
void LookItemLexing();
void LookPastLineEndLexing();
void GetItemLexing();
// The slot's lines as the lexer reads them: the host's own buffer, or a copy
// of its line list made once per run (a run's lines never change; Assemble
// and ParserDone drop the copies). Null when the host has no such slot.
const TSourceLines* RunSourceLines(int32_t slot);
// Points the slot at a copy of these lines for the rest of the run.
const TSourceLines* CopySourceLines(int32_t slot, const std::vector<std::u16string>& lines);

void ResetLexer();
void SaveLexPos(TLexPos& p);
void RestoreLexPos(const TLexPos& p, bool withParamStack);
void RestoreLexPosInSource(const TLexPos& p);
void ClearLexPos(TLexPos& p);


// ---- the three stacks ----

struct TSourceRef {
  int32_t RefListIndex = 0;
  TLexPos ReturnLexPos;
};
constexpr int32_t kMaxIncludeDepth = 255;

struct TMacroParam {
  std::u16string Name;
  TLexPos Pos;
  TMacroParam* pNext = nullptr;
  int32_t LexTermLine = 0;
  int32_t LexTermPos = 0;
  int32_t LexTermSrc = 0;
};

struct TMacroStackEntry {
  TLexPos ReturnPos;
  TMacroParam* LocalParameterList = nullptr;
  int32_t InvocationLine = 0;
  int32_t InvocationSrc = 0;
};
constexpr int32_t kMaxMacroLevels = 255;   // levels 1..255 of the stack
constexpr int32_t kMaxMacroNesting = 250;  // what an invocation may reach

struct TParserParamPtr {
  TLexPos ReturnPos;
  int32_t LexTermLine = 0;
  int32_t LexTermPos = 0;
  int32_t LexTermSrc = 0;
};
constexpr int32_t kMaxParamLevels = 255;

void FreeMacroStackEntry(int32_t level);
void UnwindMacroStack();
void ResetMacroTables();
void ResetMacros();
void ParserDone();

// Include: push the slot (already filled in Sources) and start reading it.
// Reports 201 for a source already on the stack, 212 beyond the depth limit.
// Returns true when reading moved into the slot.
bool PushInclude(int32_t slot);
// At the end of an included source: back to the enclosing one. False when
// reading is in the main source.
bool PopInclude();

// Macro invocation, the part that the parameter substitution relies on. With
// the "(" of the invocation looked at: push a level, collect one actual text
// per formal name (in order), remember the return point after the closing ")"
// and move to the body. Returns false (nothing pushed) when the nesting limit
// is reached.
bool BeginMacroInvocation(const std::vector<std::u16string>& formals, const TLexPos& body,
                          int32_t invocationLine);
// MEND: back after the invocation.
void EndMacroInvocation();

}  // namespace asmb
