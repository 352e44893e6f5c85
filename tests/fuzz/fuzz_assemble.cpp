// Any bytes as a main source, with any second file it includes and any file
// it includes as binary: a whole assembly run must end without a crash, a
// hang or undefined behaviour.
//
// Input: main source, then "\n#--\n", the included source, "\n#--\n", the
// binary file. Every INCLUDE name opens the included source and every name
// ending in ".bin" the binary file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "assembler/AssemblerHost.h"
#include "assembler/MioAsm.h"
#include "platform/CodePage.h"
#include "assembler/Assembler.h"

namespace {
struct FuzzHost : asmb::AssemblerHost {
  std::vector<std::u16string> Lines, Included;
  std::string IncludePath, BinaryPath;
  void DebugLog(const std::u16string&) override {}
  bool DetailedReports() override { return true; }
  const std::vector<std::u16string>* SourceLines(int32_t slot) override {
    return slot == 0 ? &Lines : slot == 1 ? &Included : nullptr;
  }
  std::u16string SourceShortName(int32_t slot) override { return slot == 0 ? u"fuzz.asm" : u"inc.asm"; }
  int32_t AddSource(const std::u16string&, std::u16string& tabName) override {
    tabName = u"inc.asm";
    return 1;
  }
  std::string ResolvePath(const std::u16string& name) override {
    std::string n = k41::ToUtf8(name);
    for (char& c : n) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return n.size() >= 4 && n.compare(n.size() - 4, 4, ".bin") == 0 ? BinaryPath : IncludePath;
  }
  // Assembly-time loops may never end; the user would click ABORT!.
  void ProcessMessages() override {
    if (asmb::Asm().StatementCount() >= 100000) asmb::RequestAbort();
  }
};

std::string_view NextPart(std::string_view& rest) {
  static constexpr std::string_view kSep = "\n#--\n";
  size_t at = rest.find(kSep);
  std::string_view part = rest.substr(0, at);
  rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + kSep.size());
  return part;
}

std::vector<std::u16string> Lines(std::string_view bytes) { return k41::SplitLines(k41::DecodeText(bytes).text); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzHost host;
  static bool ready = false;
  if (!ready) {
    const std::string dir = "/tmp/k41fuzz-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    host.IncludePath = dir + "/inc.asm";
    host.BinaryPath = dir + "/data.bin";
    ready = true;
  }
  if (size > 4096) return 0;  // every erroneous run makes 52 passes
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  host.Lines = Lines(NextPart(rest));
  std::string_view included = NextPart(rest);
  host.Included = Lines(included);
  std::ofstream(host.IncludePath, std::ios::binary | std::ios::trunc) << included;
  std::ofstream(host.BinaryPath, std::ios::binary | std::ios::trunc) << rest;
  asmb::ResetAssembler();  // each input from an assembler at its start
  asmb::SetAssemblerHost(&host);
  asmb::Assemble();
  asmb::SetAssemblerHost(nullptr);
  return 0;
}
