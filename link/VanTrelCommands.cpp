// The link console's command interpreter and the modify command.
#include "link/VanTrel.h"
#include "link/VanTrelState.h"

namespace lnk {

using asmb::TIntEval;

void CreateConsoleEvaluator() {
  VanTrel().Eval = std::make_unique<TIntEval>();
  VanTrel().ConsoleMode = 0;
}

void FreeConsoleEvaluator() { VanTrel().Eval.reset(); }

TIntEval* ConsoleEvaluator() { return VanTrel().Eval.get(); }

void ClearConsoleSymbols() {
  if (VanTrel().Eval) VanTrel().Eval->ClearSymbols();
}

void AddConsoleSymbol(const std::u16string& name, int64_t value) {
  if (VanTrel().Eval) VanTrel().Eval->AddSymbol(name, value);
}

bool EvaluateConsoleValue(uint32_t& v) {
  TIntEval* e = VanTrel().Eval.get();
  if (!e || !e->Evaluate()) return false;
  v = static_cast<uint32_t>(e->Value);
  return true;
}

namespace {

bool IsItem(TIntEval& e, asmb::TEvalItem kind, std::u16string_view text) {
  e.LookItem();
  return e.Item() == kind && e.ITxt() == text;
}

bool IsChar(TIntEval& e, std::u16string_view c) { return IsItem(e, asmb::eiChar, c); }

// "m" is tested before anything is evaluated: the evaluator would take it as
// an unknown name and the address behind it would be read as data.
bool IsModifyM(TIntEval& e) { return IsItem(e, asmb::eiIdent, u"m"); }

void DivisionByZero() { ConsoleWriteLine(u"Division by zero"); }

void ModifyWrite(uint32_t count, const uint32_t* words) {
  TVanTrelState& s = VanTrel();
  for (int i = 0; i < s.RepeatDepth; ++i) s.Repeats[i].Wrote = true;
  SendWriteMemory(s.ModifyAddress, count, words, 2, 0);
  s.ModifyAddress += count;
}

// One pass of the loop; true when the run is over (a request went out, the
// command finished or an error was reported).
bool ModifyStep(TIntEval& e) {
  TVanTrelState& s = VanTrel();
  if (++s.ModifySteps > s.ModifyStepLimit) {
    ConsoleWriteLine(u"MODIFY ERROR! too many repeats");
    return true;
  }
  uint32_t v;
  if (s.ModifyState == 0) {
    if (IsModifyM(e)) {
      e.GetItem();
    } else if (EvaluateConsoleValue(v)) {
      s.ModifyAddress = v;
      s.ModifyState = 1;
    } else {
      SendReadMemory(s.ModifyAddress, 1, 3, 0);
      return true;
    }
    return false;
  }
  if (IsModifyM(e)) {
    e.GetItem();
    s.ModifyState = 0;
    return false;
  }
  if (EvaluateConsoleValue(v)) {
    ModifyWrite(1, &v);
    return true;
  }
  e.LookItem();
  if (e.Item() == asmb::eiString) {
    const std::u16string text = e.ITxt();
    std::vector<uint32_t> words(text.begin(), text.end());
    e.GetItem();
    ModifyWrite(static_cast<uint32_t>(words.size()), words.data());
    return true;
  }
  if (IsChar(e, u".")) return true;
  if (IsChar(e, u"[")) {
    if (s.RepeatDepth >= kRepeatLevels) {
      ConsoleWriteLine(u"MODIFY ERROR! too many nested repeats");
      return true;
    }
    s.Repeats[s.RepeatDepth++] = {e.Index(), 0};
    e.GetItem();
    return false;
  }
  if (IsChar(e, u"]")) {
    e.GetItem();
    if (!EvaluateConsoleValue(v)) {
      ConsoleWriteLine(u"MODIFY ERROR! missing repeat count");
      return true;
    }
    if (s.RepeatDepth == 0) {
      ConsoleWriteLine(u"MODIFY ERROR! ] without [");
      return true;
    }
    // A pass that wrote nothing would write nothing again: the group ends.
    TRepeatLevel& level = s.Repeats[s.RepeatDepth - 1];
    if (level.Wrote && ++level.Passes < static_cast<int32_t>(v)) {
      level.Wrote = false;
      e.SetIndex(level.Position);
      e.GetItem();
    } else {
      --s.RepeatDepth;
    }
    return false;
  }
  if (e.Item() == asmb::eiEOL) {
    SendReadMemory(s.ModifyAddress, 1, 3, 0);
    return true;
  }
  ConsoleWriteLine(u"MODIFY ERROR! wanted data and had unexpected " + e.ShowItem());
  return true;
}

}  // namespace

void ModifyRun() {
  TIntEval* e = VanTrel().Eval.get();
  if (!e) return;
  try {
    e->SetDefRadix(16);
    while (!ModifyStep(*e)) {
    }
  } catch (const asmb::EIntEvalDivByZero&) {
    DivisionByZero();
  }
}

void ShowModifyLine() {
  TVanTrelState& s = VanTrel();
  // The data area's first word is this reply's only when it carried one.
  if (s.ModifyAddress != s.ReplyAddress || s.ReplyWords == 0) return;
  ConsoleWrite(u"\r\x1Bm " + Hex(s.ModifyAddress & 0xFFFFFF, 6) + u" " + Hex(s.ReplyData[0], 8));
}

namespace {

void RegisterWrite() {
  uint32_t reg, v;
  if (!EvaluateConsoleValue(reg)) {
    ConsoleWriteLine(u"Invalid register address");
    return;
  }
  std::vector<uint32_t> values;
  while (values.size() < kRegisterValues && EvaluateConsoleValue(v)) values.push_back(v);
  if (values.empty()) {
    ConsoleWriteLine(u"Invalid register value");
    return;
  }
  SendWriteRegisters(reg, static_cast<uint32_t>(values.size()), values.data(), 0, 0);
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The bulk read's operands behind the start address: the count is the next
// word, and the file is all the text after it, to the end of the line or
// between double quotes, so that a path is not read as an expression.
void SplitBulkOperands(const std::u16string& rest, std::u16string& count, std::u16string& file) {
  size_t i = 0;
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  const size_t countStart = i;
  while (i < rest.size() && !IsBlank(rest[i])) ++i;
  count = rest.substr(countStart, i - countStart);
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  file = rest.substr(i);
  if (!file.empty() && file[0] == u'"') {
    const size_t close = file.find(u'"', 1);
    file = file.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1);
  }
}

void BulkCommand(TIntEval& e) {
  uint32_t start, count;
  if (!EvaluateConsoleValue(start)) return;
  std::u16string countText, file;
  SplitBulkOperands(e.RemainingStr(), countText, file);
  e.SetExpr(countText);
  if (EvaluateConsoleValue(count)) StartBulkRead(start, count, file);
}

void Command(TIntEval& e, char16_t c) {
  TVanTrelState& s = VanTrel();
  uint32_t v;
  switch (c) {
    case u't':
      if (EvaluateConsoleValue(v)) s.Mem.Last = v;
      StartMemoryBrowse(s.Mem.Last);
      break;
    case u'm':
      s.ModifyState = 0;
      s.RepeatDepth = 0;
      s.ModifySteps = 0;
      ModifyRun();
      break;
    case u'c':
      if (EvaluateConsoleValue(v)) SendCall(v, 0, 0);
      else ConsoleWriteLine(u"Invalid address");
      break;
    case u'e':
      if (s.Host) s.Host->ShowSourcePage();
      break;
    case u'b':
      SendCall(2, 0, 0);
      break;
    case u'r':
      if (EvaluateConsoleValue(v)) s.Reg.Last = v;
      StartRegisterBrowse(s.Reg.Last);
      break;
    case u'w':
      RegisterWrite();
      break;
    case u'>':
      BulkCommand(e);
      break;
    default:
      ConsoleWriteLine(u"Unknown command - not t,m,c,e,b,r or w");
      break;
  }
}

}  // namespace

void VanTrelCommand(const std::u16string& line) {
  TIntEval* e = VanTrel().Eval.get();
  if (line.empty() || !e) return;
  char16_t c = line[0];
  if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
  try {
    e->SetDefRadix(16);
    e->SetExpr(line.substr(1));
    Command(*e, c);
  } catch (const asmb::EIntEvalDivByZero&) {
    DivisionByZero();
  }
}

}  // namespace lnk
