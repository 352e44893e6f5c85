// Headless run driver: assembles MAIN as k41asm does, then runs the emulated
// system over the image and prints what the emulator page would show.
// Exit 0 after a run, 1 when the assembly failed, 2 on usage errors.
#include <iostream>
#include <sstream>

#include "tools/lib/DriverMain.h"
#include "tools/lib/HeadlessAssembler.h"
#include "tools/lib/K41Run.h"

namespace {

int Run(int argc, char** argv) {
  tools::RunOptions options;
  std::string error;
  if (!tools::ParseRunOptions(argc, argv, options, error)) {
    std::cerr << "k41run: " << error << "\n" << tools::kRunUsage << "\n";
    return 2;
  }
  // The log is shown only when the assembly fails.
  std::ostringstream log;
  const tools::AssemblyOutcome assembly = tools::AssembleFile(options.MainFile, tools::AsmSwitches{}, log);
  if (!assembly.Ran) {
    std::cerr << "k41run: " << assembly.Error << "\n";
    return 1;
  }
  if (!assembly.Success) {
    std::cout << log.str();
    return 1;
  }
  // The execution history reads the sources one string a line.
  std::vector<std::vector<std::u16string>> slots;
  for (const asmb::TSourceLines& s : assembly.Slots) slots.push_back(s.ToVector());
  auto sourceLines = [&](int32_t slot) -> const std::vector<std::u16string>* {
    return slot >= 0 && static_cast<size_t>(slot) < slots.size() ? &slots[static_cast<size_t>(slot)] : nullptr;
  };
  return tools::RunMachine(options, sourceLines, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  return tools::GuardedMain("k41run", [&] { return Run(argc, argv); });
}
