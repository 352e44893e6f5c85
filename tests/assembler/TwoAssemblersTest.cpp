// Two assemblers in one process keep their own state: one runs in the middle
// of the other's passes and neither sees the other's symbols, image, log,
// counters or options.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AsmTestHost.h"
#include "assembler/Assembler.h"

namespace {

using asmb::TAssembler;

const char* const kSourceA =
    "        ORG $10\n"
    "alpha:  ADD r1,r2,r3\n"
    "        ADD r1,8191\n"
    "TWO     MACRO (x)\n"
    "          DW x, x + 1\n"
    "        MEND\n"
    "        TWO(7)\n"
    "OptA    OPTIONBOOL 0, 0, \"A on\", 5\n"
    "        FOR i = 1 TO 3\n"
    "          DW i * 100\n"
    "        NEXT\n"
    "        DW alpha\n";

const char* const kSourceB =
    "        ORG $200\n"
    "beta:   DW $B, fwd\n"
    "        IF beta > $100\n"
    "          DW 1, 2, 3\n"
    "        ENDIF\n"
    "fwd:    NOP\n"
    "        DW missing\n";  // an error: B ends unclean, A must not

struct Outcome {
  bool Ok = false;
  std::vector<std::string> Log;
  std::vector<uint32_t> Image;  // the first 0x300 cells
  int32_t Errors = 0;
};

Outcome Collect(bool ok, const TestHost& host) {
  Outcome o;
  o.Ok = ok;
  o.Log = host.Log;
  for (uint32_t a = 0; a < 0x300; ++a) o.Image.push_back(asmb::Asm().MemoryImage[a].Value);
  o.Errors = asmb::Asm().nErrors;
  return o;
}

// One assembler, alone, from its start.
Outcome Alone(const char* source) {
  auto a = std::make_unique<TAssembler>();
  TAssembler* const previous = asmb::SelectAssembler(a.get());
  asmb::InitAssembler();
  TestHost host;
  asmb::SetAssemblerHost(&host);
  const bool ok = host.Run(source);
  Outcome o = Collect(ok, host);
  asmb::SelectAssembler(previous);
  return o;
}

void ExpectSame(const Outcome& got, const Outcome& want) {
  EXPECT_EQ(got.Ok, want.Ok);
  EXPECT_EQ(got.Log, want.Log);
  EXPECT_EQ(got.Image, want.Image);
  EXPECT_EQ(got.Errors, want.Errors);
}

TEST(TwoAssemblers, OneRunsInsideTheOthersPassesWithoutEitherSeeingTheOther) {
  const Outcome wantA = Alone(kSourceA), wantB = Alone(kSourceB);
  ASSERT_TRUE(wantA.Ok);
  ASSERT_FALSE(wantB.Ok);

  auto a = std::make_unique<TAssembler>(), b = std::make_unique<TAssembler>();
  TestHost hostA, hostB;
  for (auto [as, host] : {std::pair{a.get(), &hostA}, std::pair{b.get(), &hostB}}) {
    asmb::SelectAssembler(as);
    asmb::InitAssembler();
    asmb::SetAssemblerHost(host);
  }
  // Every pass of A starts with a whole run of B, on B's own object.
  int bRuns = 0;
  Outcome gotB;
  hostA.OnProcessMessages = [&] {
    TAssembler* const previous = asmb::SelectAssembler(b.get());
    const bool ok = hostB.Run(kSourceB);
    gotB = Collect(ok, hostB);
    ++bRuns;
    asmb::SelectAssembler(previous);
  };
  asmb::SelectAssembler(a.get());
  const bool okA = hostA.Run(kSourceA);
  const Outcome gotA = Collect(okA, hostA);
  EXPECT_GE(bRuns, 3);

  ExpectSame(gotA, wantA);
  ExpectSame(gotB, wantB);

  // Each table holds its own source's names only.
  EXPECT_NE(asmb::FindSymbol(u"alpha", false), nullptr);
  EXPECT_EQ(asmb::FindSymbol(u"beta", false), nullptr);
  EXPECT_NE(asmb::OptionChain(), nullptr);
  asmb::SelectAssembler(b.get());
  EXPECT_NE(asmb::FindSymbol(u"beta", false), nullptr);
  EXPECT_EQ(asmb::FindSymbol(u"alpha", false), nullptr);
  EXPECT_EQ(asmb::OptionChain(), nullptr);
  EXPECT_GT(asmb::Asm().nUndef + asmb::Asm().nErrors, 0);

  // The process's own assembler saw none of it.
  asmb::SelectAssembler(nullptr);
  EXPECT_EQ(asmb::FindSymbol(u"alpha", false), nullptr);
  EXPECT_EQ(asmb::FindSymbol(u"beta", false), nullptr);
}

TEST(TwoAssemblers, ResetPutsTheCurrentOneBackToItsStart) {
  auto a = std::make_unique<TAssembler>();
  TAssembler* const previous = asmb::SelectAssembler(a.get());
  asmb::InitAssembler();
  TestHost host;
  asmb::SetAssemblerHost(&host);
  ASSERT_FALSE(host.Run(kSourceB));
  asmb::ResetAssembler();
  EXPECT_EQ(&asmb::Asm(), a.get());
  EXPECT_EQ(asmb::FindSymbol(u"beta", false), nullptr);
  EXPECT_EQ(asmb::Asm().nErrors + asmb::Asm().nUndef, 0);
  EXPECT_EQ(asmb::Asm().MemoryImage[0x200].Unplanted, 1);
  // The keyword table and the handlers are in place again.
  asmb::SetAssemblerHost(&host);
  EXPECT_TRUE(host.Run(kSourceA));
  asmb::SelectAssembler(previous);
}

// A new assembler is built member by member, not zeroed whole first: on
// memory full of old bytes it must run as one on fresh memory does.
TEST(TwoAssemblers, ANewOneOnUsedMemoryRunsAsOneOnFreshMemory) {
  for (const char* source : {kSourceA, kSourceB}) {
    const Outcome want = Alone(source);
    struct alignas(TAssembler) Storage {
      unsigned char Bytes[sizeof(TAssembler)];
    };
    auto storage = std::make_unique<Storage>();
    std::memset(storage->Bytes, 0xA5, sizeof storage->Bytes);
    TAssembler* const a = new (storage->Bytes) TAssembler();
    TAssembler* const previous = asmb::SelectAssembler(a);
    asmb::InitAssembler();
    TestHost host;
    asmb::SetAssemblerHost(&host);
    const bool ok = host.Run(source);
    ExpectSame(Collect(ok, host), want);
    asmb::SelectAssembler(previous);
    a->~TAssembler();
  }
}

}  // namespace
