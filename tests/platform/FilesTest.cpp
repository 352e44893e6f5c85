#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/TempDir.h"

namespace {

using k41test::TempDir;
namespace fs = std::filesystem;

mode_t ModeOf(const std::string& p) {
  struct stat st;
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Only the named files are left in the folder: no temporary ones.
void ExpectOnly(const TempDir& dir, size_t n) {
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir.Path()), {})), n);
}

TEST(Files, BackslashIsASeparator) {
  EXPECT_EQ(k41::NativePath(u"C:\\src\\m\u00e4in.asm"), "C:/src/m\xC3\xA4in.asm");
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
  chmod(p.c_str(), 0640);
  ASSERT_TRUE(k41::WriteFileAtomic(p, std::string("two\0two", 7)));
  EXPECT_EQ(TempDir::Read(p), std::string("two\0two", 7));
  EXPECT_EQ(ModeOf(p), 0640u);
  ExpectOnly(dir, 1);
}

TEST(Files, AtomicWriteThroughALinkAndUnderALongName) {
  TempDir dir;
  std::string real = dir.Write("real.ini", "old"), link = dir / "link.ini";
  fs::create_symlink(real, link);
  ASSERT_TRUE(k41::WriteFileAtomic(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(TempDir::Read(real), "new");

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
  EXPECT_FALSE(k41::WriteFileAtomic(dir / "missing/s.ini", "x"));
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
  ExpectOnly(dir, 1);
}

TEST(Files, CopyReplacesAndKeepsModeAndTime) {
  TempDir dir;
  std::string src = dir.Write("a", "new"), dst = dir.Write("b", "old and longer");
  chmod(src.c_str(), 0600);
  auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(src, stamp);
  ASSERT_TRUE(k41::CopyFileReplacing(src, dst));
  EXPECT_EQ(TempDir::Read(dst), "new");
  EXPECT_EQ(ModeOf(dst), 0600u);
  EXPECT_EQ(fs::last_write_time(dst), stamp);

  EXPECT_FALSE(k41::CopyFileReplacing(dir / "missing", dst));
  EXPECT_FALSE(k41::CopyFileReplacing(dir.Path(), dst));
  EXPECT_EQ(TempDir::Read(dst), "new");
  ExpectOnly(dir, 2);
}

TEST(Files, MoveReplaces) {
  TempDir dir;
  std::string src = dir.Write("a", "A"), dst = dir.Write("b", "B");
  ASSERT_TRUE(k41::MoveFileReplacing(src, dst));
  EXPECT_EQ(TempDir::Read(dst), "A");
  EXPECT_FALSE(fs::exists(src));
  EXPECT_FALSE(k41::MoveFileReplacing(src, dst));
}

TEST(Files, ForceDirectories) {
  TempDir dir;
  EXPECT_TRUE(k41::ForceDirectories(dir / "a/b/c/"));
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(k41::ForceDirectories(dir / "a/b"));
  dir.Write("f", "x");
  EXPECT_FALSE(k41::ForceDirectories(dir / "f/g"));
  EXPECT_FALSE(k41::ForceDirectories(""));
}

TEST(Files, ReadWholeFile) {
  TempDir dir;
  std::string bytes = "stale";
  ASSERT_TRUE(k41::ReadWholeFile(dir.Write("r", std::string(200000, 'r')), bytes));
  EXPECT_EQ(bytes, std::string(200000, 'r'));
  EXPECT_FALSE(k41::ReadWholeFile(dir / "missing", bytes));
  EXPECT_FALSE(k41::ReadWholeFile(dir.Path(), bytes));
}

}  // namespace
