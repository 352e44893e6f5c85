// k41dis: runs the disassembler headless on a definition file and prints the
// output lines, as the output memo would hold them, to standard output.
//
//   k41dis [--comment-addr] [--plant-offsets] [--register-names]
//          [--rename-instructions] [--image MAIN] DEFINITION
//
// Exit 0 after a disassembly, 1 if the assembly of MAIN failed, 2 on usage
// errors.
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "assembler/MemoryImage.h"
#include "tools/lib/DisassemblerHosts.h"
#include "tools/lib/HeadlessAssembler.h"
#include "platform/CodePage.h"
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

}  // namespace

int main(int argc, char** argv) {
  tools::TextDisassemblerHost host;
  std::optional<std::string> image, definition;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--comment-addr") {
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
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(("unknown option " + arg).c_str());
    } else if (definition) {
      return UsageError("only one definition file");
    } else {
      definition = arg;
    }
  }
  if (!definition) return UsageError("no definition file");

  const std::optional<std::string> bytes = tools::ReadFileBytes(*definition, SIZE_MAX >> 1);
  if (!bytes) return UsageError(("cannot read " + *definition).c_str());
  host.definition = k41::SplitLines(k41::DecodeText(*bytes).text);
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
