// k41dis: runs the disassembler headless on a definition file and prints the
// output lines, as the output memo would hold them, to standard output.
//
//   k41dis [--comment-addr] [--plant-offsets] [--register-names]
//          [--rename-instructions] [--image MAIN] DEFINITION
//
// Exit 0 after a disassembly, 1 if the assembly of MAIN failed, 2 on usage
// errors and when a file cannot be read.
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "assembler/MemoryImage.h"
#include "tools/lib/DisassemblerHosts.h"
#include "tools/lib/DriverMain.h"
#include "tools/lib/HeadlessAssembler.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "disassembler/Disassembler_u1.h"

namespace {

constexpr const char* kUsage =
    "usage: k41dis [--comment-addr] [--plant-offsets] [--register-names] [--rename-instructions] "
    "[--image MAIN] DEFINITION\n";

int UsageError(const char* why) {
  std::fprintf(stderr, "k41dis: %s\n%s", why, kUsage);
  return 2;
}

// Assembles MAIN into the program image, as k41asm does, so that "Z" takes it
// over and the register names of the assembly apply. Returns the exit code to
// stop with, or 0 to go on.
int AssembleMainSource(const std::string& main) {
  std::ostringstream log;
  const tools::AssemblyOutcome r = tools::AssembleFile(main, tools::AsmSwitches{}, log);
  if (!r.Ran) return UsageError(r.Error.c_str());
  if (!r.Success) {
    const std::string text = log.str();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 1;
  }
  return 0;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int Run(int argc, char** argv) {
  tools::TextDisassemblerHost host;
  std::optional<std::string> image, definition;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options || arg.size() < 2 || arg[0] != '-') {
      if (definition) return UsageError("only one definition file");
      definition = arg;
    } else if (arg == "--") {
      options = false;
    } else if (arg == "--comment-addr") {
      host.commentAddr = true;
    } else if (arg == "--plant-offsets") {
      host.plantOffsets = true;
    } else if (arg == "--register-names") {
      host.useRegisterNames = true;
    } else if (arg == "--rename-instructions") {
      host.renameInstructions = true;
    } else if (arg == "--image") {
      if (++i >= argc) return UsageError("--image needs the main source");
      image = argv[i];
    } else {
      return UsageError(("unknown option " + arg).c_str());
    }
  }
  if (!definition) return UsageError("no definition file");

  std::string bytes;
  if (!k41::ReadWholeFile(*definition, bytes))
    return UsageError(("cannot read " + *definition + ": " + k41::FileErrorText(errno)).c_str());
  host.definition = k41::SplitLines(k41::DecodeText(bytes).text);
  host.folder = FolderOf(*definition);

  ClearMemoryImage();
  if (image)
    if (const int rc = AssembleMainSource(*image)) return rc;

  emu::Disassemble(host);
  std::string out;
  for (const std::u16string& line : host.output) out += k41::ToUtf8(line) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::GuardedMain("k41dis", [&] { return Run(argc, argv); });
}
