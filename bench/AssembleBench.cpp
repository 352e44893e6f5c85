// A whole assembly run of a generated program of 100,000 statements, as the
// Assemble button runs it: every pass, the final one planting and reporting.
// Reported as source statements per second per pass.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/AssemblerHost.h"
#include "assembler/MioAsm.h"
#include "platform/CodePage.h"
#include "assembler/Assembler.h"

namespace {

class MemoryHost final : public asmb::AssemblerHost {
 public:
  explicit MemoryHost(std::vector<std::u16string> lines) : Lines(std::move(lines)), Text(Lines) {}
  void DebugLog(const std::u16string&) override { ++LogLines; }
  const std::vector<std::u16string>* SourceLines(int32_t slot) override { return slot == 0 ? &Lines : nullptr; }
  // Read in place, as the headless driver's sources are.
  const asmb::TSourceLines* SourceText(int32_t slot) override { return slot == 0 ? &Text : nullptr; }
  std::u16string SourceShortName(int32_t) override { return u"bench.asm"; }
  std::vector<std::u16string> Lines;
  asmb::TSourceLines Text;
  int LogLines = 0;
};

// g++ 12 warns falsely on string + literal here; appending is the same.
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s.append(p);
  return s;
}

// The program's head: pools, register names, two procedures (one calling
// the other) and a macro with a local label.
const char* const kHead[] = {
    "        SETLINKPOOL 100,110",
    "        SETFREEPOOL 20,40",
    "acc     FREEREG",
    "ptr     REG r7",
    "leaf    PROC",
    "        ADD acc,r2",
    "        RET",
    "        PEND",
    "mid     PROC",
    "        CALL leaf",
    "        LD LLR,r5",
    "        PEND",
    "bump    MACRO (dst, amount)",
    "again:  ADD dst,#amount",
    "        BR NZ again",
    "        MEND",
};

// One block: instructions of every class, data, a call, a macro use and a
// loop, around a label. Every few thousand statements the blocks start again
// at address 0 so the words stay inside the image and the jump targets in
// range.
void AddBlock(std::vector<std::string>& out, int i) {
  const std::string l = Cat({"L", std::to_string(i)});
  if (i % 200 == 0) out.push_back("        ORG 0");
  out.push_back(Cat({l, ":  ADD r1,r2,r3"}));
  out.push_back("        ADD NC r1,r2,#100");
  out.push_back("        SUB r4,#5000");
  out.push_back("        AND F r4,r5");
  out.push_back("        LD r5,3[ptr]");
  out.push_back("        LD -[r7],r5");
  out.push_back("        LD r8,[r7]+");
  out.push_back(Cat({"        LD r10,#", l, "+1"}));
  out.push_back("        CP r1,r2");
  out.push_back(Cat({"        BR NZ ", l}));
  out.push_back(Cat({"        JL ", l, ",r120"}));
  out.push_back("        CALL mid");
  out.push_back("        bump(r3, 7)");
  out.push_back("        NOFLOW");
  out.push_back("        DEFW 1,2,$1234");
  out.push_back("        LOOP 2");
  out.push_back("        INC r9");
  out.push_back("        LEND");
  out.push_back("        COM r9");
  out.push_back("        JP Z r120");
  out.push_back("        NOP");
}

std::vector<std::u16string> Program(int statements) {
  std::vector<std::string> text(std::begin(kHead), std::end(kHead));
  for (int i = 0; int(text.size()) < statements; ++i) AddBlock(text, i);
  text.resize(size_t(statements));
  std::vector<std::u16string> lines;
  lines.reserve(text.size());
  for (const auto& t : text) lines.push_back(k41::FromUtf8(t));
  return lines;
}

void BM_AssembleRun(benchmark::State& state) {
  MemoryHost host(Program(int(state.range(0))));
  asmb::InitAssembler();
  asmb::SetAssemblerHost(&host);
  int64_t statements = 0, dispatched = 0;
  int32_t passes = 0;
  bool ok = false;
  for (auto _ : state) {
    ok = asmb::Assemble();
    passes = asmb::Asm().Pass;
    statements += state.range(0) * passes;
    dispatched += int64_t(asmb::Asm().StatementCount()) * passes;
  }
  asmb::SetAssemblerHost(nullptr);
  if (!ok) state.SkipWithError("the generated program did not assemble");
  state.counters["passes"] = passes;
  // Source statements; the pass loop also dispatches every line end and the
  // statements of loop bodies and macro expansions once per run through them.
  state.counters["stmts/s/pass"] = benchmark::Counter(double(statements), benchmark::Counter::kIsRate);
  state.counters["dispatched/s/pass"] = benchmark::Counter(double(dispatched), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AssembleRun)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
