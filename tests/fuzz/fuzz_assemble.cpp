// Any bytes as a main source: a whole assembly run must end without a crash,
// a hang or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assembler/AssemblerHost.h"
#include "assembler/MioAsm.h"
#include "platform/CodePage.h"

namespace {
struct FuzzHost : asmb::AssemblerHost {
  std::vector<std::u16string> Lines;
  void DebugLog(const std::u16string&) override {}
  bool DetailedReports() override { return true; }
  const std::vector<std::u16string>* SourceLines(int32_t slot) override { return slot == 0 ? &Lines : nullptr; }
  std::u16string SourceShortName(int32_t) override { return u"fuzz.asm"; }
  // Assembly-time loops may never end; the user would click ABORT!.
  void ProcessMessages() override {
    if (asmb::StatementCount >= 100000) asmb::RequestAbort();
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    asmb::InitAssembler();
    ready = true;
  }
  if (size > 4096) return 0;  // every erroneous run makes 52 passes
  FuzzHost host;
  host.Lines = k41::SplitLines(k41::DecodeText(std::string_view(reinterpret_cast<const char*>(data), size)).text);
  asmb::SetAssemblerHost(&host);
  asmb::Assemble();
  asmb::SetAssemblerHost(nullptr);
  return 0;
}
