// A definition text, the image it reads and the files its "f" lines load all
// come from outside: any of them may be nonsense, and the disassembly must
// still end with every read inside its tables.
#include <fuzzer/FuzzedDataProvider.h>

#include "assembler/MemoryImage.h"
#include "tools/lib/DisassemblerHosts.h"
#include "platform/CodePage.h"
#include "disassembler/Disassembler_u1.h"
#include "assembler/Assembler.h"

#include <memory>

namespace {
class FuzzHost : public tools::TextDisassemblerHost {
 public:
  std::string fileBytes;
  std::optional<std::string> ReadBinaryFile(const std::u16string&, size_t maxBytes) override {
    return fileBytes.substr(0, std::min(maxBytes, fileBytes.size()));
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  FuzzHost host;
  host.commentAddr = in.ConsumeBool();
  host.plantOffsets = in.ConsumeBool();
  host.useRegisterNames = in.ConsumeBool();
  host.renameInstructions = in.ConsumeBool();

  ClearMemoryImage();
  // A sparse image: a few runs of words at chosen addresses.
  int runs = in.ConsumeIntegralInRange(0, 8);
  for (int r = 0; r < runs; ++r) {
    uint32_t at = in.ConsumeIntegralInRange<uint32_t>(0, kMemoryImageSize - 1);
    int n = in.ConsumeIntegralInRange(0, 64);
    for (int k = 0; k < n && at + k < kMemoryImageSize; ++k) {
      asmb::Asm().MemoryImage[at + k].Value = in.ConsumeIntegral<uint32_t>();
      asmb::Asm().MemoryImage[at + k].Unplanted = 0;
    }
  }
  host.fileBytes = in.ConsumeRandomLengthString(4096);
  std::string definition = in.ConsumeRemainingBytesAsString();
  host.definition = k41::SplitLines(k41::DecodeText(definition).text);

  auto mirel = std::make_unique<emu::TMirelState>();  // every input starts from a fresh one
  emu::TMirelScope current{*mirel};
  emu::Disassemble(host);
  (void)emu::MirelCodeRows();
  return 0;
}
