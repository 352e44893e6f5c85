#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/BigBlock.h"
#include "platform/CodePage.h"

namespace k41 {

std::string FileErrorText(int err) {
  if (err == kErrNotRegularFile) return "not a regular file";
  return std::strerror(err);
}

std::u16string SlashPath(std::u16string_view path) {
  std::u16string s(path);
  for (char16_t& c : s)
    if (c == u'\\') c = u'/';
  return s;
}

std::string NativePath(std::u16string_view path) { return ToUtf8(SlashPath(path)); }

std::string_view FolderOf(std::string_view path) {
  size_t p = path.rfind('/');
  return p == std::string_view::npos ? std::string_view() : path.substr(0, p + 1);
}

std::string_view NameOf(std::string_view path) { return path.substr(FolderOf(path).size()); }

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& dir) {
  if (dir.empty()) return false;
  for (size_t p = dir.find('/', 1); p != std::string::npos; p = dir.find('/', p + 1)) {
    std::string prefix = dir.substr(0, p);
    if (!DirectoryExists(prefix)) mkdir(prefix.c_str(), 0777);
  }
  if (!DirectoryExists(dir)) mkdir(dir.c_str(), 0777);
  return DirectoryExists(dir);
}

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

namespace {

// Keeps errno of the failure over the clean-up calls that follow it.
struct ErrnoKeeper {
  int saved = errno;
  ~ErrnoKeeper() { errno = saved; }
};

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Reads fd to its end, handing each chunk to take (which returns false to
// stop with a failure).
template <class Take>
bool ReadChunks(int fd, Take take) {
  char buf[65536];
  for (;;) {
    ssize_t r = read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r == 0;
    if (!take(buf, static_cast<size_t>(r))) return false;
  }
}

// The temporary files beside target are named stem + writer's pid + "_" + a
// number. A long name is shortened so that the temporary name still fits.
std::string TemporaryStem(const std::string& target) {
  return std::string(FolderOf(target)) + "." + std::string(NameOf(target).substr(0, 200)) + ".tmp";
}

bool AllDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Removes the temporary files of target's name whose writer is gone (a save
// that was killed); those of a running process are left to it.
void RemoveStaleTemporaries(const std::string& target) {
  ErrnoKeeper keep;
  const std::string stem = TemporaryStem(target);
  const std::string folder(FolderOf(stem));
  const std::string prefix(NameOf(stem));
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    const size_t cut = rest.find('_');
    if (cut == std::string_view::npos || !AllDigits(rest.substr(0, cut)) || !AllDigits(rest.substr(cut + 1)) ||
        cut > 9)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, cut))));
    if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = folder + std::string(name);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
  closedir(dir);
}

// A new file beside target that no one else uses; its name goes to tmp.
int CreateBeside(const std::string& target, mode_t mode, std::string& tmp) {
  static unsigned counter = 0;
  RemoveStaleTemporaries(target);
  const std::string stem = TemporaryStem(target) + std::to_string(getpid()) + "_";
  for (int tries = 0; tries < 100; ++tries) {
    tmp = stem + std::to_string(++counter);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Where a write to target lands: through symbolic links, dangling ones too,
// to the name they point to. Empty (errno set) when a link cannot be read or
// the links go round.
std::string ThroughLinks(const std::string& target) {
  std::string path = target;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat lst;
    if (lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return path;
    std::string to(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), to.data(), to.size());
    if (n <= 0) return {};
    if (static_cast<size_t>(n) >= to.size()) {
      errno = ENAMETOOLONG;
      return {};
    }
    to.resize(static_cast<size_t>(n));
    path = to[0] == '/' ? to : std::string(FolderOf(path)) + to;
  }
  errno = ELOOP;
  return {};
}

// Closes fd, flushed, and renames tmp over target; on any failure removes tmp.
bool FinishBeside(int fd, const std::string& tmp, const std::string& target, bool ok) {
  ok = ok && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ErrnoKeeper keep;
    unlink(tmp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  std::string folder(FolderOf(target));
  int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace

bool CopyFileReplacing(const std::string& src, const std::string& dst) {
  int in = open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  struct stat st;
  int refusal = 0;
  if (fstat(in, &st) != 0)
    refusal = errno;
  else if (S_ISDIR(st.st_mode))
    refusal = EISDIR;
  else if (!S_ISREG(st.st_mode))  // a device would be copied without end
    refusal = kErrNotRegularFile;
  if (refusal) {
    close(in);
    errno = refusal;
    return false;
  }
  std::string tmp;
  int out = CreateBeside(dst, 0600, tmp);
  if (out < 0) {
    ErrnoKeeper keep;
    close(in);
    return false;
  }
  bool ok = ReadChunks(in, [out](const char* p, size_t n) { return WriteAll(out, p, n); });
  if (ok) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ok = fchmod(out, st.st_mode & 07777) == 0 && futimens(out, times) == 0;
  }
  {
    ErrnoKeeper keep;
    close(in);
  }
  return FinishBeside(out, tmp, dst, ok);
}

bool MoveFileReplacing(const std::string& src, const std::string& dst) {
  if (rename(src.c_str(), dst.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  return CopyFileReplacing(src, dst) && DeleteFile(src);
}

bool WriteFileAtomic(const std::string& target, std::string_view bytes) {
  // Through a symbolic link the file it points to is written, never the link.
  const std::string path = ThroughLinks(target);
  if (path.empty()) return false;
  struct stat st;
  bool replacing = stat(path.c_str(), &st) == 0;
  if (replacing && !S_ISREG(st.st_mode)) {
    // A rename would put a regular file in the place of a FIFO or a device.
    errno = S_ISDIR(st.st_mode) ? EISDIR : kErrNotRegularFile;
    return false;
  }
  // A rename asks only the folder's permission: a file marked read-only (no
  // write bit, or none for us) is refused as a write into it would be.
  if (replacing && (st.st_mode & 0222) == 0) {
    errno = EACCES;
    return false;
  }
  if (replacing && access(path.c_str(), W_OK) != 0) return false;  // errno says why
  std::string tmp;
  int fd = CreateBeside(path, 0666, tmp);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  if (ok && replacing) ok = fchmod(fd, st.st_mode & 07777) == 0;
  return FinishBeside(fd, tmp, path, ok);
}

namespace {
// Opens path for a whole read: a regular file of at most maxBytes. Returns
// the descriptor, or -1 with refusal set (0 when open itself failed and
// errno tells).
int OpenWhole(const std::string& path, int64_t maxBytes, int& refusal, int64_t& size) {
  refusal = 0;
  // Looked at before it is opened: opening a device can do things of its own.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  if (S_ISDIR(st.st_mode)) {
    refusal = EISDIR;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    refusal = kErrNotRegularFile;
    return -1;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0)
    refusal = errno;
  else if (!S_ISREG(st.st_mode))  // replaced since it was looked at
    refusal = kErrNotRegularFile;
  else if (st.st_size > maxBytes)
    refusal = EFBIG;
  if (refusal) {
    close(fd);
    return -1;
  }
  size = st.st_size;
  return fd;
}

// Reads fd whole: room(n) says where the next bytes go (n of them at most)
// and grown(n) takes the bytes just read. More than maxBytes (the file grew
// while read) fails with EFBIG.
template <class Room, class Grown>
bool ReadOpened(int fd, int64_t maxBytes, Room room, Grown grown) {
  int64_t total = 0;
  for (;;) {
    size_t n = 0;
    char* const to = room(n);
    const ssize_t r = read(fd, to, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r == 0;
    if (total + r > maxBytes) {  // grew while read
      errno = EFBIG;
      return false;
    }
    total += r;
    grown(static_cast<size_t>(r));
  }
}

// OpenWhole, then begin(the file's size) and ReadOpened; no memory for
// either is ENOMEM.
template <class Begin, class Room, class Grown>
bool ReadWhole(const std::string& path, int64_t maxBytes, Begin begin, Room room, Grown grown) {
  int refusal = 0;
  int64_t size = 0;
  const int fd = OpenWhole(path, maxBytes, refusal, size);
  if (fd < 0) {
    if (refusal) errno = refusal;
    return false;
  }
  bool ok;
  try {
    begin(static_cast<size_t>(size));
    ok = ReadOpened(fd, maxBytes, room, grown);
  } catch (const std::bad_alloc&) {
    ok = false;
    errno = ENOMEM;
  }
  ErrnoKeeper keep;
  close(fd);
  return ok;
}
}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, int64_t maxBytes) {
  bytes.clear();
  char buf[65536];
  const bool ok = ReadWhole(
      path, maxBytes, [&](size_t size) { bytes.reserve(size); },
      [&](size_t& n) {
        n = sizeof buf;
        return buf;
      },
      [&](size_t n) { bytes.append(buf, n); });
  if (!ok) {
    ErrnoKeeper keep;
    std::string().swap(bytes);
  }
  return ok;
}

bool ReadWholeFile(const std::string& path, TBigBlock& bytes, size_t& read, int64_t maxBytes) {
  bytes.Release();
  read = 0;
  // Read straight into the block, which has a byte more than the file had,
  // so the end is seen without growing it; a file that grows meanwhile
  // grows it.
  const bool ok = ReadWhole(
      path, maxBytes, [&](size_t size) { bytes = TBigBlock(size + 1); },
      [&](size_t& n) {
        if (read == bytes.size()) {
          TBigBlock more(bytes.size() * 2);
          std::memcpy(more.data(), bytes.data(), read);
          bytes = std::move(more);
        }
        n = bytes.size() - read;
        return bytes.data() + read;
      },
      [&](size_t n) { read += n; });
  if (!ok) {
    ErrnoKeeper keep;
    bytes.Release();
    read = 0;
  }
  return ok;
}

}  // namespace k41
