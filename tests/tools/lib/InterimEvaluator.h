// A deliberately small stand-in for the console's integer evaluator, used by
// the link tests and the headless link driver until the real one is wired in:
// it scans items as the real one does in radix 16 and evaluates a number or a
// symbol, optionally divided by more of them. It has no other arithmetic.
#pragma once

#include "link/VanTrel.h"

#include <utility>
#include <vector>

namespace tools {

class InterimEvaluator : public lnk::ConsoleEvaluator {
 public:
  void SetExpr(const std::u16string& text) override;
  void SetDefRadix(int radix) override;
  int Index() const override { return FPreviousIndex; }
  void SetIndex(int position) override;
  bool Evaluate() override;
  int32_t Value() const override { return static_cast<int32_t>(FValue); }
  lnk::TEvalItem Item() const override { return FItem; }
  std::u16string ITxt() const override { return FITxt; }
  void LookItem() override;
  void GetItem() override;
  std::u16string ShowItem() const override;
  std::u16string RemainingStr() const override;
  void ClearSymbols() override { FSymbols.clear(); }
  void AddSymbol(const std::u16string& name, int64_t value) override;

 private:
  void NextItem();
  uint64_t Primary();
  std::u16string FExpr;
  int FIndex = 1, FPreviousIndex = 1, FRadix = 10;
  bool FSValid = false, FError = false;
  lnk::TEvalItem FItem = lnk::TEvalItem::eiNull;
  std::u16string FITxt;
  uint64_t FValue = 0;
  std::vector<std::pair<std::u16string, int64_t>> FSymbols;
};

}  // namespace tools
