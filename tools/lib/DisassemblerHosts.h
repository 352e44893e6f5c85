// A disassembler host without a window: the definition and the switches are
// given, the output and the code view are collected, "f" files are read from
// disk beside the definition.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "disassembler/Disassembler_u1.h"

namespace tools {

// A file name written in a definition: "\" separates folders like "/", and a
// relative name is taken from `folder`.
inline std::string ResolveDefinitionPath(const std::string& folder, const std::u16string& name) {
  std::string path = k41::ToUtf8(name);
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  if (!path.empty() && path[0] != '/' && !folder.empty()) path = folder + "/" + path;
  return path;
}

// Up to maxBytes of a file; nullopt when it cannot be opened or is no file.
inline std::optional<std::string> ReadFileBytes(const std::string& path, size_t maxBytes) {
  // Non-blocking, so that a FIFO is refused below instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  const size_t want = std::min(maxBytes, static_cast<size_t>(st.st_size));
  std::string bytes(want, '\0');
  size_t got = 0;
  while (got < want) {
    const ssize_t n = ::read(fd, bytes.data() + got, want - got);
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

class TextDisassemblerHost : public emu::DisassemblerHost {
 public:
  std::vector<std::u16string> definition;
  std::string folder = ".";  // relative "f" names resolve against it
  bool commentAddr = false, plantOffsets = false, useRegisterNames = false, renameInstructions = false;
  std::vector<std::u16string> output;
  std::vector<std::u16string> code;

  std::vector<std::u16string> DefinitionLines() override { return definition; }
  bool CommentAddr() override { return commentAddr; }
  bool PlantOffsets() override { return plantOffsets; }
  bool UseRegisterNames() override { return useRegisterNames; }
  bool RenameInstructions() override { return renameInstructions; }
  std::optional<std::string> ReadBinaryFile(const std::u16string& name, size_t maxBytes) override;
  void BeginOutput() override { output.clear(); }
  void AppendOutput(const std::u16string& line) override { output.push_back(line); }
  void EndOutput() override {}
  void ShowCode(const std::vector<std::u16string>& rows) override { code = rows; }
};

inline std::optional<std::string> TextDisassemblerHost::ReadBinaryFile(const std::u16string& name, size_t maxBytes) {
  return ReadFileBytes(ResolveDefinitionPath(folder, name), maxBytes);
}

}  // namespace tools
