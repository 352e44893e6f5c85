// Headless assembly driver: one assembly run of MAIN, the debug log on
// standard output. Exit 0 success, 1 failure (also an output file that could
// not be written, or a folder as MAIN), 2 could not run (MAIN unreadable, no
// memory).
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "assembler/Assembler.h"
#include "tools/lib/DriverMain.h"
#include "tools/lib/HeadlessAssembler.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

namespace {

int Usage(const char* why) {
  std::cerr << "k41asm: " << why << "\n"
            << "usage: k41asm [--detailed] [--silent-octal] [--executing-checks] [--org-changes]"
               " [--dont-plant-unref-procs] [--dump FILE] [--symbols FILE] MAIN\n";
  return 2;
}

// False, with the reason on standard error, when the file could not be written.
bool WriteLines(const std::string& path, const std::vector<std::u16string>& lines) {
  std::string bytes;
  for (const auto& l : lines) bytes += k41::ToUtf8(l) + "\r\n";
  if (k41::WriteFileAtomic(path, bytes)) return true;
  std::cerr << "k41asm: cannot write " << path << ": " << k41::FileErrorText(errno) << "\n";
  return false;
}

int Run(int argc, char** argv) {
  tools::AsmSwitches sw;
  std::string dumpFile, symbolsFile, mainFile;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (!options || a.size() < 2 || a[0] != '-') {
      if (!mainFile.empty()) return Usage("only one MAIN");
      mainFile = a;
    } else if (a == "--") options = false;
    else if (a == "--detailed") sw.Detailed = true;
    else if (a == "--silent-octal") sw.SilentOctal = true;
    else if (a == "--executing-checks") sw.ExecutingChecks = true;
    else if (a == "--org-changes") sw.OrgChanges = true;
    else if (a == "--dont-plant-unref-procs") sw.DontPlantUnrefProcs = true;
    else if (a == "--dump" || a == "--symbols") {
      if (i + 1 >= argc) return Usage(("missing file after " + a).c_str());
      (a == "--dump" ? dumpFile : symbolsFile) = argv[++i];
    } else {
      return Usage(("unknown switch " + a).c_str());
    }
  }
  if (mainFile.empty()) return Usage("no MAIN given");
  sw.CodeDump = !dumpFile.empty();
  sw.SymbolPage = !symbolsFile.empty();

  const tools::AssemblyOutcome r = tools::AssembleFile(mainFile, sw, std::cout);
  if (!r.Ran) {
    std::cerr << "k41asm: " << r.Error << "\n";
    // A folder named as MAIN is a mistake in the command, a failed run; a
    // file that cannot be read at all means the driver could not run.
    std::error_code ec;
    return std::filesystem::is_directory(mainFile, ec) ? 1 : 2;
  }
  std::cout.flush();
  // The log names each output file that failed, with its reason.
  bool written = asmb::Asm().OutputFilesFailed == 0;
  if (!written)
    std::cerr << "k41asm: " << asmb::Asm().OutputFilesFailed << " output file(s) of the source could not be written\n";
  if (!dumpFile.empty()) written = WriteLines(dumpFile, r.CodeLines) && written;
  if (!symbolsFile.empty() && r.Success) written = WriteLines(symbolsFile, r.SymbolLines) && written;
  return r.Success && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::GuardedMain("k41asm", [&] { return Run(argc, argv); });
}
