#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/CodePage.h"

namespace k41 {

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

// A new file beside target that no one else uses; its name goes to tmp.
int CreateBeside(const std::string& target, mode_t mode, std::string& tmp) {
  static unsigned counter = 0;
  // A long name is shortened so that the temporary name still fits.
  std::string stem = std::string(FolderOf(target)) + "." + std::string(NameOf(target).substr(0, 200)) +
                     ".tmp" + std::to_string(getpid()) + "_";
  for (int tries = 0; tries < 100; ++tries) {
    tmp = stem + std::to_string(++counter);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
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
  bool isDir = false;
  if (fstat(in, &st) != 0 || (isDir = S_ISDIR(st.st_mode))) {
    ErrnoKeeper keep;
    if (isDir) keep.saved = EISDIR;
    close(in);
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
  // Through a symbolic link the file it points to is replaced, not the link.
  std::string path = target;
  struct stat lst;
  if (lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char* real = realpath(target.c_str(), nullptr);
    if (real) {
      path = real;
      free(real);
    }
  }
  struct stat st;
  bool replacing = stat(path.c_str(), &st) == 0;
  if (replacing && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  std::string tmp;
  int fd = CreateBeside(path, 0666, tmp);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  if (ok && replacing) ok = fchmod(fd, st.st_mode & 07777) == 0;
  return FinishBeside(fd, tmp, path, ok);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // A regular file's size, when known, is all the buffer needs.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(size_t(st.st_size));
  bool ok = ReadChunks(fd, [&bytes](const char* p, size_t n) {
    bytes.append(p, n);
    return true;
  });
  ErrnoKeeper keep;
  close(fd);
  return ok;
}

}  // namespace k41
