// The file operations of the program, on POSIX calls. Paths that come from a
// source, a definition or a setting may be written with "\": NativePath reads
// it as a separator and gives the bytes the operating system takes (UTF-8).
// Every operation here returns false on failure and never throws; errno holds
// the cause of the failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace k41 {

class TBigBlock;

// errno after a refusal of something that is not a regular file (a FIFO, a
// device, a socket); FileErrorText names it.
constexpr int kErrNotRegularFile = 0x10001;
// The largest file read whole: far above any real source, far below what
// would exhaust the memory.
constexpr int64_t kMaxWholeFileBytes = int64_t(256) << 20;

// The reason for errno err, as the system words it (and for the refusals
// above).
std::string FileErrorText(int err);

// "\" -> "/", kept wide.
std::u16string SlashPath(std::u16string_view path);
// "\" -> "/", then UTF-8 for the operating system.
std::string NativePath(std::u16string_view path);

// The folder part of a native path, up to and including its last "/" (empty
// when there is none), and the name after it.
std::string_view FolderOf(std::string_view path);
std::string_view NameOf(std::string_view path);

// Something exists at path and it is not a folder (symbolic links followed).
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Creates every missing folder of dir; true when dir is a folder afterwards.
bool ForceDirectories(const std::string& dir);

bool DeleteFile(const std::string& path);

// Copies src over dst (replacing it), keeping the permission bits and times
// of src. The copy is written beside dst and renamed over it, so a failed copy
// leaves dst as it was.
bool CopyFileReplacing(const std::string& src, const std::string& dst);

// Moves src to dst, replacing dst; across file systems a copy and a delete.
bool MoveFileReplacing(const std::string& src, const std::string& dst);

// Writes bytes to a temporary file in path's folder, flushes it to the disk
// and renames it over path. On failure path is untouched and the temporary
// file is removed. A new file gets the usual permissions (0666 less the
// umask); a replaced one keeps its own. Through a symbolic link the file it
// points to is written, also when that file does not exist yet; the link
// stays. Only a regular file is replaced: a folder (EISDIR), a FIFO or a
// device (kErrNotRegularFile) is refused. Temporary files of path's name that
// a writer which is gone left behind are removed.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

// The whole content of a regular file of at most maxBytes. False when it
// cannot be opened or read, when it is a folder (EISDIR), not a regular file
// (kErrNotRegularFile), larger (EFBIG), or no memory holds it (ENOMEM).
bool ReadWholeFile(const std::string& path, std::string& bytes, int64_t maxBytes = kMaxWholeFileBytes);
// The same into a block (see BigBlock.h), of which the first `read` bytes
// are the file's.
bool ReadWholeFile(const std::string& path, TBigBlock& bytes, size_t& read, int64_t maxBytes = kMaxWholeFileBytes);

}  // namespace k41
