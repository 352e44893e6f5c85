#include "assembler/unFileMapping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Exception.h"
#include "platform/Files.h"

namespace asmb {

bool MappedFileExists(const std::u16string& AFileName) {
  return AFileName.size() >= 2 && k41::FileExists(k41::NativePath(AFileName));
}

TMappedFile::TMappedFile(const std::u16string& AFileName, uint64_t AMaxBytes) {
  if (!MappedFileExists(AFileName))
    throw k41::Exception(u"File \"" + AFileName + u"\" does not exists.");
  MapFile(AFileName, AMaxBytes);
}

void TMappedFile::MapFile(const std::u16string& AFileName, uint64_t AMaxBytes) {
  FContent.clear();
  // Non-blocking so that a named pipe cannot hang the open.
  int fd = open(k41::NativePath(AFileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && st.st_size > 0) {
    uint64_t want = std::min(static_cast<uint64_t>(st.st_size), AMaxBytes);
    // Grown chunk by chunk, so a size that the file no longer has costs no
    // memory it does not fill.
    constexpr uint64_t kChunk = 1u << 20, kReserve = 64u << 20;
    FContent.reserve(static_cast<size_t>(std::min(want, kReserve)));
    uint64_t got = 0;
    while (got < want) {
      size_t step = static_cast<size_t>(std::min(want - got, kChunk));
      FContent.resize(static_cast<size_t>(got) + step);
      ssize_t r = read(fd, FContent.data() + got, step);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<uint64_t>(r);
    }
    FContent.resize(static_cast<size_t>(got));
  }
  close(fd);
}

}  // namespace asmb
