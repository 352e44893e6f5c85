// The small 64-bit integer evaluator behind the link console's commands and
// the emulator page's register fields. It has its own scanner, grammar and
// flat symbol list, apart from the assembler's expression evaluator.
//
// Use: SetDefRadix, SetExpr, then Evaluate (true on success; the result in
// Val64 and, low 32 bits, Value). The item behind an expression stays looked
// at, so calling Evaluate again reads the next expression of the same text.
//
// A division by zero throws EIntEvalDivByZero out of Evaluate; every caller
// catches it and treats it as a failed evaluation.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace asmb {

enum TEvalItem { eiNull, eiEOL, eiIdent, eiChar, eiInteger, eiString, eiUnknown, eiSpace };

class EIntEvalDivByZero : public std::runtime_error {
 public:
  EIntEvalDivByZero() : std::runtime_error("Division by zero") {}
};

class TIntEval {
 public:
  static constexpr int32_t kMaxSymbols = 5000;
  static constexpr int32_t kErrSyntax = 201;        // syntax error or unknown name
  static constexpr int32_t kErrUnterminated = 203;  // a quote without its partner

  TIntEval();

  // Properties.
  const std::u16string& Expr() const { return FExpr; }
  void SetExpr(const std::u16string& text);
  int32_t Index() const { return FPreviousIndex; }  // 1-based start of the current item
  void SetIndex(int32_t position);
  int32_t DefRadix() const { return FDefRadix; }  // 16 switches the number rules; else 10
  void SetDefRadix(int32_t radix);
  TEvalItem Item() const { return FItem; }
  const std::u16string& ITxt() const { return FITxt; }
  int32_t Error() const { return FError; }
  std::u16string RemainingStr() const { return GetRemainingStr(); }
  bool ReportSpacesF() const { return FReportSpacesF; }
  void SetReportSpacesF(bool v) { FReportSpacesF = v; }

  bool Evaluate();
  int64_t Get_IntExpr();

  void ClearSymbols();
  // Ignored without a report once kMaxSymbols are held; the first of two equal
  // names wins.
  void AddSymbol(const std::u16string& Name, int64_t i64Value);
  int32_t SymbolCount() const { return static_cast<int32_t>(FSymbolNames.size()); }

  void LookItem();  // scan the next item unless one is looked at already
  void GetItem();   // take the current item
  void NextItem();
  void SkipSpace();
  std::u16string ShowItem() const;
  std::u16string GetRemainingStr() const;
  void SkipComma();
  void SkipColon();
  void SkipHash();
  void SkipCommaIfPresent();

  int64_t Val64 = 0;
  int32_t Value = 0;

 private:
  char16_t At(int32_t i) const { return i >= 1 && i <= FLength ? FExpr[i - 1] : u'\0'; }
  bool AtEnd(int32_t i) const { return i > FLength; }
  void SetError(int32_t code);
  void SkipChar(char16_t c);
  void ScanQuoted(char16_t quote, TEvalItem kind);
  void ScanHex();
  void ScanDecimal();
  void ScanBinary();
  void ScanIdent();
  bool IsHexWord() const;
  bool IsChar(const char16_t* text) const;
  uint64_t Comparison();
  uint64_t Sum();
  uint64_t Product();
  uint64_t Logical();
  uint64_t Sign();
  uint64_t Primary();
  bool EnterNesting();

  std::u16string FExpr;
  int32_t FIndex = 1;
  int32_t FPreviousIndex = 1;
  int32_t FLength = 0;
  int32_t FDefRadix = 10;
  bool FReportSpacesF = false;
  TEvalItem FItem = eiNull;
  std::u16string FITxt;
  bool FSValid = false;
  int32_t FError = 0;
  int32_t FItemError = 0;  // what scanning the current item reported
  int32_t FNesting = 0;
  std::vector<std::u16string> FSymbolNames;
  std::vector<int64_t> FSymbolValues;
};

// The value of an integer item's text: "$" hexadecimal, "%" binary, "'"
// character codes, "-" negates; arithmetic modulo 2^64.
int64_t IntItemValue(const std::u16string& text);

}  // namespace asmb
