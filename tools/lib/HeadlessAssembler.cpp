/*
 * Runs one assembly without a window. AssembleFile loads MAIN into slot 0 of a host object, resets
 * the assembler, sets its switches and hands it the host, which then serves source text, include
 * files and log lines through its overrides. The assembler holds only a pointer to that host, so
 * the host is set before the run, detached after the output steps, and its lines are moved out
 * last.
 */
#include "tools/lib/HeadlessAssembler.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cerrno>

#include "assembler/MioAsm.h"
#include "assembler/OutputFiles.h"
#include "assembler/Reports.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "assembler/Assembler.h"

namespace tools {

namespace {
constexpr size_t kMaxSlots = 33;  // as many source tabs as the window has

// "src/main.asm" gives "src", "main.asm" gives "." and "/main.asm" gives "/", because a slash at
// position 0 is kept.
std::string FolderOf(const std::string& path) {
  const size_t p = path.find_last_of('/');
  return p == std::string::npos ? std::string(".") : path.substr(0, p == 0 ? 1 : p);
}
std::string BaseName(const std::string& path) {
  const size_t p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}
}  // namespace

bool HeadlessAssemblerHost::ReadSlot(const std::string& path, Slot& slot) {
  // A regular file of a bounded size only: a FIFO or a device would never end.
  k41::TBigBlock bytes;
  size_t size = 0;
  // The error text comes from errno, so no other call may come between the failed read and its
  // use.
  if (!k41::ReadWholeFile(path, bytes, size)) {
    Error = "cannot read " + path + ": " + k41::FileErrorText(errno);
    return false;
  }
  if (size > asmb::TSourceLines::kMaxChars) {
    Error = "cannot read " + path + ": " + k41::FileErrorText(EFBIG);
    return false;
  }
  // The path is stored as given; AddSource compares it as text to find a file already loaded.
  slot.Path = path;
  slot.ShortName = k41::FromUtf8(BaseName(path));
  slot.Lines = asmb::TSourceLines::FromFileBytes(std::move(bytes), size);
  return true;
}

bool HeadlessAssemblerHost::LoadMain(const std::string& path) {
  Slots.clear();
  // The assembler keeps pointers to the slots' line lists: they never move.
  Slots.reserve(kMaxSlots);
  MainFolder = FolderOf(path);
  Slot s;
  if (!ReadSlot(path, s)) return false;
  Slots.push_back(std::move(s));
  return true;
}

void HeadlessAssemblerHost::DebugLog(const std::u16string& line) {
  // Most lines are ASCII: copied into one reused buffer, the rest converted.
  const size_t n = line.size();
  // One place more than the characters, for the newline. Both loops below write by index and rely
  // on this size.
  LineBuffer.resize(n + 1);
  char* const out = LineBuffer.data();
  const char16_t* const in = line.data();
  size_t i = 0;
  char16_t any = 0;
#if defined(__SSE2__)
  // Eight characters a step; a character from 0x80 on shows in the or of them all.
  __m128i seen = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    seen = _mm_or_si128(seen, v);
    // Packing turns a character above 0xFF into a wrong byte. That does no harm, since such a line
    // is converted again from the start below.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
  }
  alignas(16) char16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), seen);
  for (char16_t c : lanes) any |= c;
#endif
  for (; i < n; ++i) {
    any |= in[i];
    out[i] = char(in[i]);
  }
  // Characters below 0x80 use the low seven bits only, so the combined value reaches 0x80 only if
  // some character does: 0x61 with 0xE9 gives 0xE9, and the whole line is converted.
  if (any >= 0x80) {
    LineBuffer = k41::ToUtf8(line);
    LineBuffer.push_back('\n');
  } else {
    out[n] = '\n';
  }
  Log.write(LineBuffer.data(), std::streamsize(LineBuffer.size()));
}

// The pointer leads into Slots and holds until the slots are cleared; a slot number out of range
// gives null.
const asmb::TSourceLines* HeadlessAssemblerHost::SourceText(int32_t slot) {
  return slot >= 0 && size_t(slot) < Slots.size() ? &Slots[size_t(slot)].Lines : nullptr;
}

std::u16string HeadlessAssemblerHost::SourceShortName(int32_t slot) {
  return slot >= 0 && size_t(slot) < Slots.size() ? Slots[size_t(slot)].ShortName : std::u16string();
}

// With MAIN at "src/main.asm", the name "inc\a.asm" becomes "src/inc/a.asm". An empty name stays
// empty.
std::string HeadlessAssemblerHost::ResolvePath(const std::u16string& name) {
  std::string p = k41::ToUtf8(name);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (!p.empty() && p[0] != '/') p = MainFolder + "/" + p;
  return p;
}

int32_t HeadlessAssemblerHost::AddSource(const std::u16string& fileName, std::u16string& tabName) {
  const std::string path = ResolvePath(fileName);
  for (size_t i = 0; i < Slots.size(); ++i)
    if (Slots[i].Path == path) {
      tabName = Slots[i].ShortName;
      return int32_t(i);
    }
  // This check keeps Slots within its reserved capacity; growing past it would move the line
  // lists. On -1 tabName is left as it was, and Error is set only when the read fails.
  if (Slots.size() >= kMaxSlots) return -1;
  Slot s;
  if (!ReadSlot(path, s)) return -1;
  tabName = s.ShortName;
  Slots.push_back(std::move(s));
  return int32_t(Slots.size() - 1);
}

// Ends the use of the slots: pointers from SourceText are dead afterwards, so the assembler must
// be done with them.
std::vector<asmb::TSourceLines> HeadlessAssemblerHost::TakeSlotLines() {
  std::vector<asmb::TSourceLines> lines;
  lines.reserve(Slots.size());
  for (Slot& s : Slots) lines.push_back(std::move(s.Lines));
  Slots.clear();
  return lines;
}

// Short names carry no folder, so of two files with the same name the lower slot is found.
int32_t HeadlessAssemblerHost::FindSourceTab(const std::u16string& tabName) {
  for (size_t i = 0; i < Slots.size(); ++i)
    if (Slots[i].ShortName == tabName) return int32_t(i);
  return -1;
}

AssemblyOutcome AssembleFile(const std::string& mainPath, const AsmSwitches& switches, std::ostream& log) {
  AssemblyOutcome out;
  HeadlessAssemblerHost host(switches, log);
  if (!host.LoadMain(mainPath)) {
    out.Error = host.Error;
    return out;
  }
  out.Ran = true;
  // Every run starts from an assembler at its start; its image and symbols
  // stay for the caller to run or disassemble.
  asmb::ResetAssembler();
  asmb::Asm().bSilentOctal = switches.SilentOctal;
  asmb::Asm().bExecutingChecks = switches.ExecutingChecks;
  asmb::Asm().bORG_Changes = switches.OrgChanges;
  asmb::Asm().bDontPlantUnrefProcs = switches.DontPlantUnrefProcs;
  asmb::SetAssemblerHost(&host);
  out.Success = asmb::Assemble();
  // The dump is made after a failed run too, while output files need success. Both come before the
  // host is detached.
  if (switches.CodeDump) asmb::ShowOrvoCode();
  if (out.Success) asmb::WriteOutputFiles();
  asmb::SetAssemblerHost(nullptr);
  log.flush();
  out.CodeLines = std::move(host.CodeLines);
  out.SymbolLines = std::move(host.SymbolLines);
  out.Slots = host.TakeSlotLines();
  return out;
}

}  // namespace tools
