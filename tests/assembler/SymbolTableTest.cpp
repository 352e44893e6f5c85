#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AsmTestHost.h"
#include "assembler/ExprEval.h"
#include "assembler/Reports.h"
#include "assembler/Assembler.h"
#include "platform/CodePage.h"

using namespace asmb;

namespace {

struct SymbolTableTest : ::testing::Test {
  TestHost host;
  void SetUp() override {
    FreshAssembler();
    SetAssemblerHost(&host);
    asmb::Asm().Pass = 1;
    asmb::Asm().nErrors = asmb::Asm().nRedef = 0;
    asmb::Asm().StatementLine = 1;
    asmb::Asm().Lex.Item = I_EOL;  // an error has nothing left to skip
  }
  void TearDown() override {
    SetAssemblerHost(nullptr);
  }
  TRec* Sym(const char16_t* name) {
    AddSymbol(name);
    return asmb::Asm().CurSym;
  }
  // A fresh statement line, so the next error is counted.
  void NextLine() { ++asmb::Asm().StatementLine; }
  TExpRes Float(long double f) {
    TExpRes r;
    r.Sort = erFloat;
    r.Float = f;
    return r;
  }
};

TEST_F(SymbolTableTest, NamesAreCaseSensitiveAndKeptInCreationOrder) {
  TRec* a = Sym(u"Alpha");
  TRec* b = Sym(u"alpha");
  EXPECT_NE(a, b);
  Sym(u"Z");
  Sym(u"Alpha");
  std::u16string order;
  for (TRec* r = FirstSymbol(); r; r = r->AllSymbolsNext) order += r->Name + u" ";
  EXPECT_EQ(order, u"Alpha alpha Z ");
  EXPECT_EQ(FindSymbol(u"Alpha", false), a);
  EXPECT_FALSE(a->Referenced);
  FindSymbol(u"Alpha", true);
  EXPECT_EQ(a->ReferenceCount, 1);
  EXPECT_TRUE(a->Referenced);
  EXPECT_EQ(FindSymbol(u"ALPHA", true), nullptr);
  AddReferencedSymbol(u"New");
  EXPECT_EQ(asmb::Asm().CurSym->ReferenceCount, 1);
  // Names differing only in the high bytes of their characters have one
  // name hash and are still told apart; the record keeps the name hash.
  TRec* w1 = Sym(u"\u0141x");
  TRec* w2 = Sym(u"\u0241x");
  EXPECT_NE(w1, w2);
  EXPECT_EQ(SymbolHash(u"\u0141x"), SymbolHash(u"\u0241x"));
  EXPECT_EQ(w1->CRC, SymbolHash(u"\u0141x"));
}

TEST_F(SymbolTableTest, NamesOfEveryLengthAreFoundWhateverTextFollowsThem) {
  // Entered as views into one text, looked up as strings of their own: only
  // the name's own characters may decide where it is kept.
  const std::u16string text = u"abcdefghijklmnopq";
  std::vector<TRec*> entered;
  for (size_t len = 1; len <= 13; ++len) {
    AddSymbol(std::u16string_view(text).substr(0, len));
    entered.push_back(asmb::Asm().CurSym);
  }
  for (size_t len = 1; len <= 13; ++len) {
    const std::u16string name = text.substr(0, len);
    EXPECT_EQ(FindSymbol(name, false), entered[len - 1]) << len;
    EXPECT_EQ(entered[len - 1]->Name, name);
    std::u16string other = name;
    other.back() = u'Z';
    EXPECT_EQ(FindSymbol(other, false), nullptr) << len;
  }
}

TEST_F(SymbolTableTest, AddressRedefinitionRulesAcrossPasses) {
  TRec* l = Sym(u"L");
  DefineAddress(l, 10);
  DefineAddress(l, 10);
  EXPECT_EQ(asmb::Asm().nErrors, 0);
  DefineAddress(l, 11);  // another value in the same pass
  EXPECT_EQ(asmb::Asm().nErrors, 1);
  EXPECT_EQ(l->IntValue, 10);
  asmb::Asm().Pass = 2;
  DefineAddress(l, 12);  // moved since the last pass
  EXPECT_EQ(asmb::Asm().nRedef, 1);
  EXPECT_EQ(l->IntValue, 12);
  EXPECT_EQ(l->LastPass, 2);
  // Predefined integers cannot become labels.
  NextLine();
  DefineInternalInteger(u"TRUE", 1);
  DefineAddress(asmb::Asm().CurSym, 5);
  EXPECT_EQ(asmb::Asm().nErrors, 2);
  EXPECT_EQ(asmb::Asm().CurSym->IntValue, 1);
  // A procedure symbol keeps its own kind.
  NextLine();
  TRec* p = Sym(u"P");
  DefineProcSymbol(p, 3);
  DefineVariable(p, 3);
  EXPECT_EQ(p->Mode, T_Proc);
  EXPECT_EQ(asmb::Asm().nErrors, 3);
}

TEST_F(SymbolTableTest, MacroNameAsLabelOnlyAtItsOwnDefinition) {
  TRec* m = Sym(u"MAC");
  m->Mode = T_Macro;
  m->cItem_Defn = 40;
  asmb::Asm().Lex.cItem = 40;
  DefineAddress(m, 1);
  EXPECT_EQ(asmb::Asm().nErrors, 0);
  asmb::Asm().Lex.cItem = 41;
  DefineAddress(m, 1);
  EXPECT_EQ(asmb::Asm().nErrors, 1);
  EXPECT_EQ(m->Mode, T_Macro);
}

TEST_F(SymbolTableTest, EquOfFloatSettlesAndRejectsAnotherValue) {
  TRec* f = Sym(u"F");
  AssignExpResult(f, Float(0.1L), true);
  EXPECT_EQ(f->Mode, T_Float);
  asmb::Asm().Pass = 2;
  AssignExpResult(f, Float(0.1L), true);  // the same EQU in the next pass
  EXPECT_EQ(asmb::Asm().nErrors, 0);
  AssignExpResult(f, Float(0.2L), true);
  EXPECT_EQ(asmb::Asm().nErrors, 1);
  EXPECT_DOUBLE_EQ(f->FltValue, 0.1);
}

TEST_F(SymbolTableTest, AssignmentMayChangeSortAndStringDefinitions) {
  TRec* v = Sym(u"V");
  TExpRes r;
  r.Int = 4;
  AssignExpResult(v, r, false);
  EXPECT_EQ(v->Mode, T_Integer);
  r.Sort = erString;
  r.Str = u"txt";
  AssignExpResult(v, r, false);
  EXPECT_EQ(v->Mode, T_String);
  EXPECT_EQ(v->StrValue, u"txt");
  EXPECT_EQ(asmb::Asm().nErrors, 0);
  EXPECT_EQ(asmb::Asm().nRedef, 0);
  // An address cannot be assigned.
  TRec* a = Sym(u"A");
  DefineAddress(a, 0);
  AssignExpResult(a, r, false);
  EXPECT_EQ(asmb::Asm().nErrors, 1);
}

TEST_F(SymbolTableTest, RegisterNamesCountEveryChange) {
  asmb::Asm().RegisterChangeCount = 0;
  TRec* r = Sym(u"acc");
  DefineRegisterSymbol(r, 5);
  DefineRegisterSymbol(r, 5);
  DefineRegisterSymbol(r, 6);
  EXPECT_EQ(asmb::Asm().RegisterChangeCount, 2);
  EXPECT_EQ(r->IntValue, 6);
  DefineInteger(r, 1);
  EXPECT_EQ(asmb::Asm().nErrors, 1);
}

// The records live in blocks that a cleared table fills again: tables of
// several blocks, one after another and of other sizes, each keep every
// record apart and intact (a macro's body position is freed with it).
TEST_F(SymbolTableTest, ClearedTablesRefillTheirRecordsIntact) {
  const auto name = [](int i) { return u"S" + k41::FromUtf8(std::to_string(i)); };
  for (const int n : {30000, 700, 45000}) {
    ClearSymbols();
    for (int i = 0; i < n; ++i) {
      TRec* r = Sym(name(i).c_str());
      r->IntValue = i;
      if (i % 1000 == 0) r->StartLex = std::make_unique<TLexPos>();
    }
    int count = 0;
    for (TRec* r = FirstSymbol(); r; r = r->AllSymbolsNext, ++count) {
      ASSERT_EQ(r->Name, name(count)) << n;
      ASSERT_EQ(r->IntValue, count) << n;
    }
    EXPECT_EQ(count, n);
    EXPECT_EQ(FindSymbol(name(n - 1), false)->IntValue, n - 1) << n;
  }
}

}  // namespace
