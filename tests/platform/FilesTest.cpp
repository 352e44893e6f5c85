/*
 * These tests run the file helpers against real folders, files, links, pipes and devices, because
 * the results they check are set by the operating system. A test that touches the disk makes its
 * own temporary folder, calls a helper, then looks at bytes, mode, kind of file and the number of
 * entries left. That entry count is what exposes a forgotten temporary file. Where errno is
 * checked, the check follows the failing call directly, since another system call in between could
 * change it.
 */
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/BigBlock.h"
#include "tests/support/TempDir.h"

namespace {

using k41test::TempDir;
namespace fs = std::filesystem;

// stat follows links, so this is the mode of the target. The mask 07777 drops the file type bits
// and keeps the permission, setuid, setgid and sticky bits. The result of stat is not looked at,
// so the path must exist.
mode_t ModeOf(const std::string& p) {
  struct stat st;
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Only the named files are left in the folder: no temporary ones.
void ExpectOnly(const TempDir& dir, size_t n) {
  // The iterator skips "." and ".." but does count hidden names, links and folders, so a leftover
  // whose name starts with a dot raises the number.
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir.Path()), {})), n);
}

TEST(Files, BackslashIsASeparator) {
  // U+00E4 becomes the two UTF-8 bytes C3 A4. The escape \xA4 ends by itself there, because the i
  // that follows is not a hex digit.
  EXPECT_EQ(k41::NativePath(u"C:\\src\\m\u00e4in.asm"), "C:/src/m\xC3\xA4in.asm");
  // The folder keeps its final slash, so folder plus name gives the path back: "/a/b/" and
  // "c.txt". A bare name has an empty folder, not "./".
  EXPECT_EQ(k41::FolderOf("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(k41::NameOf("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(k41::FolderOf("c.txt"), "");
  EXPECT_EQ(k41::NameOf("c.txt"), "c.txt");
}

TEST(Files, AtomicWriteCreatesReplacesAndKeepsTheMode) {
  TempDir dir;
  std::string p = dir / "s.ini";
  ASSERT_TRUE(k41::WriteFileAtomic(p, "one"));
  EXPECT_EQ(TempDir::Read(p), "one");
  // 0640 differs from 0644 and 0600, the modes a newly created file would commonly have, so the
  // check below shows that the replacement took over the old file's mode.
  chmod(p.c_str(), 0640);
  // The length 7 counts 3 + 1 + 3 bytes. Without it the string would end at the embedded NUL and
  // the test would not show that binary content survives.
  ASSERT_TRUE(k41::WriteFileAtomic(p, std::string("two\0two", 7)));
  EXPECT_EQ(TempDir::Read(p), std::string("two\0two", 7));
  EXPECT_EQ(ModeOf(p), 0640u);
  ExpectOnly(dir, 1);
}

TEST(Files, AtomicWriteThroughALinkAndUnderALongName) {
  TempDir dir;
  std::string real = dir.Write("real.ini", "old"), link = dir / "link.ini";
  fs::create_symlink(real, link);
  // Renaming a temporary file onto the link itself would replace the link and leave real.ini with
  // "old". The write has to resolve the link first and replace what it points to.
  ASSERT_TRUE(k41::WriteFileAtomic(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(TempDir::Read(real), "new");

  // The temporary names seen further down add a dot, ".tmp", a process id and a counter to the
  // file's name. Here 1 + 250 + 4 already makes 255, the usual limit for one name, so the full
  // name cannot be part of the temporary one.
  std::string longName = dir / std::string(250, 'n');
  ASSERT_TRUE(k41::WriteFileAtomic(longName, "long"));
  EXPECT_EQ(TempDir::Read(longName), "long");
  ExpectOnly(dir, 3);
}

TEST(Files, FailedAtomicWriteLeavesNothingBehind) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  EXPECT_FALSE(k41::WriteFileAtomic(dir / "sub", "x"));  // a folder is in the way
  EXPECT_EQ(errno, EISDIR);
  // A missing folder is an error and is not created on the way; the single entry counted below is
  // "sub".
  EXPECT_FALSE(k41::WriteFileAtomic(dir / "missing/s.ini", "x"));
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
  ExpectOnly(dir, 1);
}

TEST(Files, CopyReplacesAndKeepsModeAndTime) {
  TempDir dir;
  // The old content is longer on purpose: overwriting without truncating would leave "new and
  // longer".
  std::string src = dir.Write("a", "new"), dst = dir.Write("b", "old and longer");
  chmod(src.c_str(), 0600);
  // Two days back, so a copy that merely got the current time cannot match.
  auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(src, stamp);
  ASSERT_TRUE(k41::CopyFileReplacing(src, dst));
  EXPECT_EQ(TempDir::Read(dst), "new");
  EXPECT_EQ(ModeOf(dst), 0600u);
  EXPECT_EQ(fs::last_write_time(dst), stamp);

  EXPECT_FALSE(k41::CopyFileReplacing(dir / "missing", dst));
  EXPECT_FALSE(k41::CopyFileReplacing(dir.Path(), dst));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(k41::CopyFileReplacing("/dev/zero", dst));  // it would never end
  EXPECT_EQ(errno, k41::kErrNotRegularFile);
  // Three refused copies have come before this, and dst must still hold the bytes of the one that
  // worked.
  EXPECT_EQ(TempDir::Read(dst), "new");
  ExpectOnly(dir, 2);
}

TEST(Files, MoveReplaces) {
  TempDir dir;
  std::string src = dir.Write("a", "A"), dst = dir.Write("b", "B");
  ASSERT_TRUE(k41::MoveFileReplacing(src, dst));
  EXPECT_EQ(TempDir::Read(dst), "A");
  EXPECT_FALSE(fs::exists(src));
  // The first move took src away, so the same call now has no source and must report failure.
  EXPECT_FALSE(k41::MoveFileReplacing(src, dst));
}

TEST(Files, ForceDirectories) {
  TempDir dir;
  EXPECT_TRUE(k41::ForceDirectories(dir / "a/b/c/"));
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  // Folders that exist already count as success, so callers need not test for them first. A plain
  // file in the middle of the path and an empty path are failures.
  EXPECT_TRUE(k41::ForceDirectories(dir / "a/b"));
  dir.Write("f", "x");
  EXPECT_FALSE(k41::ForceDirectories(dir / "f/g"));
  EXPECT_FALSE(k41::ForceDirectories(""));
}

// Into a string and into a block alike, on both sides of the size from
// which a block is mapped on its own.
TEST(Files, ReadWholeFile) {
  TempDir dir;
  const size_t big = k41::TBigBlock::kMapFrom;
  // The sizes cover an empty file, one byte below the mapping limit, the limit itself, and several
  // times the limit with an odd remainder.
  for (size_t n : {size_t(0), size_t(200000), big - 1, big, 5 * big + 3}) {
    std::string content(n, 'r');
    // A letter every 4093 bytes makes misplaced or repeated chunks visible, as 4093 does not
    // divide the usual power-of-two buffer sizes. At i = 4093 the letter is 'a' + 11, an l.
    for (size_t i = 0; i < n; i += 4093) content[i] = char('a' + i % 26);
    const std::string path = dir.Write("r" + std::to_string(n), content);
    std::string bytes = "stale";
    ASSERT_TRUE(k41::ReadWholeFile(path, bytes)) << n;
    EXPECT_EQ(bytes, content) << n;
    // The block, the count and the string above start with leftovers, so a read that appends, or
    // that leaves its outputs alone for an empty file, is caught.
    k41::TBigBlock block(7);
    size_t read = 99;
    ASSERT_TRUE(k41::ReadWholeFile(path, block, read)) << n;
    ASSERT_EQ(read, n);
    // The block may be larger than the file. The length of the content is in read, not in size().
    EXPECT_GE(block.size(), n);
    EXPECT_EQ(std::string_view(block.data(), read), content) << n;
  }
  std::string bytes;
  EXPECT_FALSE(k41::ReadWholeFile(dir / "missing", bytes));
  EXPECT_FALSE(k41::ReadWholeFile(dir.Path(), bytes));
}

// A FIFO and a socket in the folder, made to stand where files are expected.
std::string MakeFifo(const TempDir& dir, const std::string& name) {
  std::string p = dir / name;
  EXPECT_EQ(mkfifo(p.c_str(), 0644), 0);
  return p;
}

std::string MakeSocket(const TempDir& dir, const std::string& name) {
  std::string p = dir / name;
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // The path and its terminator must fit in sun_path. A longer path is cut here, and the socket
  // would then appear under another name.
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Closing the descriptor does not remove the name that bind created, so the folder keeps a
  // socket entry that nobody listens on.
  close(fd);
  return p;
}

// Devices and FIFOs would never end (or block); a file over the cap would
// take all memory: each is refused with its own reason, before any reading.
TEST(Files, ReadWholeFileTakesBoundedRegularFilesOnly) {
  TempDir dir;
  const std::string fifo = MakeFifo(dir, "fifo");
  const struct {
    std::string path;
    int64_t cap;
    int err;
  } refused[] = {{"/dev/zero", k41::kMaxWholeFileBytes, k41::kErrNotRegularFile},
                 {"/dev/urandom", k41::kMaxWholeFileBytes, k41::kErrNotRegularFile},
                 {fifo, k41::kMaxWholeFileBytes, k41::kErrNotRegularFile},
                 {MakeSocket(dir, "sock"), k41::kMaxWholeFileBytes, k41::kErrNotRegularFile},
                 {dir.Write("big", std::string(1001, 'b')), 1000, EFBIG},
                 {dir.Path(), k41::kMaxWholeFileBytes, EISDIR}};
  for (const auto& r : refused) {
    std::string bytes = "stale";
    // Cleared on each round, so the code left by the previous case cannot satisfy the check.
    errno = 0;
    EXPECT_FALSE(k41::ReadWholeFile(r.path, bytes, r.cap)) << r.path;
    EXPECT_EQ(errno, r.err) << r.path;
    EXPECT_TRUE(bytes.empty()) << r.path;
    // A refused read must also empty its outputs: the 5 in the block and the 5 in read both have
    // to become 0.
    k41::TBigBlock block(5);
    size_t read = 5;
    errno = 0;
    EXPECT_FALSE(k41::ReadWholeFile(r.path, block, read, r.cap)) << r.path;
    EXPECT_EQ(errno, r.err) << r.path;
    EXPECT_EQ(block.size(), 0u) << r.path;
    EXPECT_EQ(read, 0u) << r.path;
  }
  std::string bytes;
  // The cap is inclusive: 1000 bytes pass with a cap of 1000, while the 1001 bytes in the table
  // above are refused.
  EXPECT_TRUE(k41::ReadWholeFile(dir.Write("fits", std::string(1000, 'f')), bytes, 1000));
  EXPECT_EQ(k41::FileErrorText(k41::kErrNotRegularFile), "not a regular file");
  EXPECT_EQ(k41::FileErrorText(EFBIG), "File too large");
  EXPECT_GE(k41::kMaxWholeFileBytes, int64_t(256) << 20);
}

// A rename needs only the folder's permission; a file marked read-only is
// still not replaced.
TEST(Files, AtomicWriteLeavesAReadOnlyFileAsItIs) {
  TempDir dir;
  for (const mode_t mode : {0444u, 0400u, 0000u}) {
    const std::string p = dir.Write("ro.asm", "kept");
    chmod(p.c_str(), mode);
    errno = 0;
    EXPECT_FALSE(k41::WriteFileAtomic(p, "lost")) << mode;
    EXPECT_EQ(errno, EACCES) << mode;
    // Reading the content back needs read permission, which mode 0000 denies even to the owner.
    chmod(p.c_str(), 0600);
    EXPECT_EQ(TempDir::Read(p), "kept") << mode;
    ExpectOnly(dir, 1);
    fs::remove(p);
  }
}

// Renaming over a FIFO or a socket would put a regular file in its place.
TEST(Files, AtomicWriteRefusesWhatIsNotARegularFile) {
  TempDir dir;
  for (const std::string& p : {MakeFifo(dir, "fifo"), MakeSocket(dir, "sock")}) {
    errno = 0;
    EXPECT_FALSE(k41::WriteFileAtomic(p, "x")) << p;
    EXPECT_EQ(errno, k41::kErrNotRegularFile) << p;
  }
  struct stat st;
  // lstat looks at the entry without opening it; opening the FIFO for reading would wait for a
  // writer.
  ASSERT_EQ(lstat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(lstat((dir / "sock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  ExpectOnly(dir, 2);
}

TEST(Files, AtomicWriteThroughADanglingLinkCreatesItsTarget) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  // Both targets lie in another folder than their link. Resolving "sub/target.asm" against the
  // working directory, or putting the file beside the link, would miss the expected place.
  fs::create_symlink("sub/target.asm", dir / "rel.asm");  // relative to the link's folder
  fs::create_symlink(dir / "abs-target.asm", dir / "sub/abs.asm");
  ASSERT_TRUE(k41::WriteFileAtomic(dir / "rel.asm", "rel"));
  ASSERT_TRUE(k41::WriteFileAtomic(dir / "sub/abs.asm", "abs"));
  EXPECT_TRUE(fs::is_symlink(dir / "rel.asm"));
  EXPECT_TRUE(fs::is_symlink(dir / "sub/abs.asm"));
  EXPECT_EQ(TempDir::Read(dir / "sub/target.asm"), "rel");
  EXPECT_EQ(TempDir::Read(dir / "abs-target.asm"), "abs");

  // Two links that point at each other never reach a target, so resolving has to give up and leave
  // them as they are.
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  EXPECT_FALSE(k41::WriteFileAtomic(dir / "loop1", "x"));
  EXPECT_TRUE(fs::is_symlink(dir / "loop1"));
}

// A process id that no process has any more.
pid_t GonePid() {
  // The child leaves through _exit, which skips the exit handlers and buffered output inherited
  // from the parent. waitpid then reaps it; until that is done the id still belongs to a zombie
  // and counts as existing.
  pid_t p = fork();
  if (p == 0) _exit(0);
  waitpid(p, nullptr, 0);
  return p;
}

// Saves that were killed leave their temporary files; the next save of the
// same name removes those, and only those.
TEST(Files, AtomicWriteRemovesTemporariesOfWritersThatAreGone) {
  TempDir dir;
  const std::string gone = std::to_string(GonePid());
  // The pattern is a dot, the file's name, ".tmp", a process id, an underscore and a counter, as
  // in ".s.asm.tmp4321_17" for process 4321. Process 1 exists on a running system, even though an
  // ordinary user may not signal it.
  const std::string stale1 = dir.Write(".s.asm.tmp" + gone + "_1", "torn"),
                    stale2 = dir.Write(".s.asm.tmp" + gone + "_17", "torn"),
                    running = dir.Write(".s.asm.tmp1_2", "pid 1 is still writing"),
                    own = dir.Write(".s.asm.tmp" + std::to_string(getpid()) + "_9", "ours"),
                    other = dir.Write(".t.asm.tmp" + gone + "_1", "another file's"),
                    user1 = dir.Write(".s.asm.tmp" + gone + "_1x", "not the pattern"),
                    user2 = dir.Write(".s.asm.tmp_1", "not the pattern");
  // The name fits the pattern and the process is gone, but it is a folder, so it stays.
  fs::create_directory(dir / (".s.asm.tmp" + gone + "_5"));
  ASSERT_TRUE(k41::WriteFileAtomic(dir / "s.asm", "saved"));
  EXPECT_FALSE(fs::exists(stale1));
  EXPECT_FALSE(fs::exists(stale2));
  for (const std::string& kept : {running, own, other, user1, user2, dir / (".s.asm.tmp" + gone + "_5")})
    EXPECT_TRUE(fs::exists(kept)) << kept;
  EXPECT_EQ(TempDir::Read(dir / "s.asm"), "saved");
}

}  // namespace
