/*
 * Checks the byte view that TMappedFile gives of a file, through its constructor, Size and
 * Content, together with the name test MappedFileExists. Each test builds what it needs in its own
 * TempDir and opens it by a UTF-16 name. The cases go from names that must raise, through partial
 * and empty reads, to a file cut short while open, one above 4 GiB and a pipe.
 */
#include "assembler/unFileMapping.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/support/TempDir.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

namespace {

using asmb::MappedFileExists;
using asmb::TMappedFile;
using k41::FromUtf8;
using k41test::TempDir;

// Content is null for size zero, so that case returns early; the explicit length keeps zero bytes
// inside the data.
std::string Bytes(const TMappedFile& f) {
  return f.Size() ? std::string(reinterpret_cast<const char*>(f.Content()), f.Size()) : std::string();
}

TEST(MappedFile, MissingFileFolderOrShortNameRaises) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  dir.Write("x", "1");
  // A file x does exist, but only inside the temporary folder; its bare name must raise like the
  // rest.
  const std::u16string names[] = {FromUtf8(dir / "missing.bin"), FromUtf8(dir / "folder"), u"x", u""};
  for (const auto& name : names) {
    EXPECT_FALSE(MappedFileExists(name));
    try {
      TMappedFile f(name);
      ADD_FAILURE() << "no exception for " << k41::ToUtf8(name);
    } catch (const k41::Exception& e) {
      EXPECT_EQ(e.Message(), u"File \"" + name + u"\" does not exists.");
    }
  }
}

TEST(MappedFile, ReadsTheWholeFileOrAsMuchAsAsked) {
  TempDir dir;
  // The length 10 is given because the literal begins with a zero byte, where a plain C string
  // would end.
  std::string data("\x00\x01\xFFhello\x80z", 10);
  std::u16string name = FromUtf8(dir.Write("d.bin", data));
  EXPECT_TRUE(MappedFileExists(name));
  EXPECT_EQ(Bytes(TMappedFile(name)), data);
  EXPECT_EQ(Bytes(TMappedFile(name, 4)), data.substr(0, 4));
  EXPECT_EQ(Bytes(TMappedFile(name, 100)), data);
  TMappedFile none(name, 0);
  EXPECT_EQ(none.Size(), 0u);
  EXPECT_EQ(none.Content(), nullptr);

  // The same file named with "\" separators.
  std::u16string back = name;
  for (char16_t& c : back)
    if (c == u'/') c = u'\\';
  EXPECT_TRUE(MappedFileExists(back));
  EXPECT_EQ(Bytes(TMappedFile(back)), data);
}

TEST(MappedFile, EmptyFileHasSizeZeroAndNoContent) {
  TempDir dir;
  TMappedFile f(FromUtf8(dir.Write("empty.bin", "")));
  EXPECT_EQ(f.Size(), 0u);
  EXPECT_EQ(f.Content(), nullptr);
}

// With a mapping, touching the content of a file truncated under us faults.
TEST(MappedFile, ContentOutlivesTruncationOfTheFile) {
  TempDir dir;
  std::string path = dir.Write("t.bin", std::string(100000, 'k'));
  TMappedFile f(FromUtf8(path));
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  ASSERT_EQ(f.Size(), 100000u);
  EXPECT_EQ(f.Content()[99999], 'k');
}

TEST(MappedFile, SizeIsNotCutTo32Bits) {
  TempDir dir;
  std::string path = dir / "big.bin";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  bool sparse = ftruncate(fd, (off_t{1} << 32) + 5) == 0;
  close(fd);
  if (!sparse) GTEST_SKIP() << "no sparse files here";
  // The low 32 bits of the size are 5; a caller asking for 8 bytes gets 8.
  EXPECT_EQ(TMappedFile(FromUtf8(path), 8).Size(), 8u);
}

TEST(MappedFile, NamedPipeDoesNotHang) {
  TempDir dir;
  std::string path = dir / "fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  // No writer opens the pipe, so a blocking open for reading would wait for ever.
  TMappedFile f(FromUtf8(path));
  EXPECT_EQ(f.Size(), 0u);
}

}  // namespace
