// Headless assembly driver: one assembly run of MAIN, the debug log on
// standard output. Exit 0 success, 1 failure, 2 could not run.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/lib/HeadlessAssembler.h"
#include "platform/CodePage.h"

namespace {

int Usage(const char* why) {
  std::cerr << "k41asm: " << why << "\n"
            << "usage: k41asm [--detailed] [--silent-octal] [--executing-checks] [--org-changes]"
               " [--dont-plant-unref-procs] [--dump FILE] [--symbols FILE] MAIN\n";
  return 2;
}

bool WriteLines(const std::string& path, const std::vector<std::u16string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const auto& l : lines) out << k41::ToUtf8(l) << "\r\n";
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  tools::AsmSwitches sw;
  std::string dumpFile, symbolsFile, mainFile;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--detailed") sw.Detailed = true;
    else if (a == "--silent-octal") sw.SilentOctal = true;
    else if (a == "--executing-checks") sw.ExecutingChecks = true;
    else if (a == "--org-changes") sw.OrgChanges = true;
    else if (a == "--dont-plant-unref-procs") sw.DontPlantUnrefProcs = true;
    else if (a == "--dump" || a == "--symbols") {
      if (i + 1 >= argc) return Usage(("missing file after " + a).c_str());
      (a == "--dump" ? dumpFile : symbolsFile) = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown switch " + a).c_str());
    } else if (mainFile.empty()) {
      mainFile = a;
    } else {
      return Usage("only one MAIN");
    }
  }
  if (mainFile.empty()) return Usage("no MAIN given");
  sw.CodeDump = !dumpFile.empty();
  sw.SymbolPage = !symbolsFile.empty();

  const tools::AssemblyOutcome r = tools::AssembleFile(mainFile, sw, std::cout);
  if (!r.Ran) {
    std::cerr << "k41asm: " << r.Error << "\n";
    return 2;
  }
  std::cout.flush();
  if (!dumpFile.empty() && !WriteLines(dumpFile, r.CodeLines)) {
    std::cerr << "k41asm: cannot write " << dumpFile << "\n";
    return 2;
  }
  if (!symbolsFile.empty() && r.Success && !WriteLines(symbolsFile, r.SymbolLines)) {
    std::cerr << "k41asm: cannot write " << symbolsFile << "\n";
    return 2;
  }
  return r.Success ? 0 : 1;
}
