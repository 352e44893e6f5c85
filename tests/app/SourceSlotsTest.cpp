/*
 * Exercises the global table of source slots: finding slots by name, completing file names,
 * loading and saving text, and making backups. A slot ties a file name to a text object, and the
 * tests fill slots directly instead of going through a window. File contents are compared byte for
 * byte, because a load followed by a save has to give back the same encoding and line endings.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/SourceSlots.h"
#include "tests/support/TempDir.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

namespace {

using app::SourceSlots;

// Keeps the text in memory. SetLines leaves Mod alone, so a test decides by itself when a text
// counts as modified.
class FakeText : public app::TSourceText {
 public:
  std::vector<std::u16string> Lines;
  bool Mod = false;
  std::vector<std::u16string> GetLines() const override { return Lines; }
  void SetLines(const std::vector<std::u16string>& l) override { Lines = l; }
  bool Modified() const override { return Mod; }
  void SetModified(bool m) override { Mod = m; }
};

// The slot table outlives each test, so it is initialised on both sides. The backup test leaves
// pointers to its local FakeText objects in the table; they are gone by TearDown, so
// InitSourceSlots must not read through them.
class SlotsTest : public ::testing::Test {
 protected:
  void SetUp() override { app::InitSourceSlots(); }
  void TearDown() override { app::InitSourceSlots(); }
  // The short name is derived from FileName, so it is updated last.
  void Use(int n, const std::u16string& fileName) {
    SourceSlots[size_t(n)].InUse = true;
    SourceSlots[size_t(n)].FileName = fileName;
    app::UpdateSlotShortName(n);
  }
  k41test::TempDir dir;
};

// Slots 3 and 5 share the short name inc.asm, and the lower one is found; the full path tells them
// apart. Slot 0 is taken, so 1 is the first free slot, and -1 means none is left.
TEST_F(SlotsTest, LookupsFindTheLowestSlotAndFreeSlotsRunOut) {
  Use(0, u"/w/main.asm");
  Use(3, u"/a/inc.asm");
  Use(5, u"/b/inc.asm");
  EXPECT_EQ(app::FindSourceTabName(u"inc.asm"), 3);
  EXPECT_EQ(app::FindSourceFN(u"/b/inc.asm"), 5);
  EXPECT_EQ(app::FindSourceFN(u"/B/inc.asm"), -1);  // file names match exactly
  EXPECT_EQ(app::GetFreeSourceTab(), 1);
  for (int i = 0; i < app::kSourceSlotCount; ++i) SourceSlots[size_t(i)].InUse = true;
  EXPECT_EQ(app::GetFreeSourceTab(), -1);
}

// An empty name gives the placeholder, and both kinds of slash end the folder part.
TEST_F(SlotsTest, ShortNames) {
  EXPECT_EQ(app::ShortNameOf(u""), u"NEWFILE.ASM");
  EXPECT_EQ(app::ShortNameOf(u"C:\\work\\main.asm"), u"main.asm");
  EXPECT_EQ(app::ShortNameOf(u"/w/x.asm"), u"x.asm");
}

TEST_F(SlotsTest, CheckFilePathCompletesNamesFromTheMainSourcesFolder) {
  const std::u16string d = k41::FromUtf8(dir.Path());
  Use(0, d + u"/main.asm");
  // The folder has to exist, since a name in a missing folder is moved beside the main source.
  std::filesystem::create_directories(dir / "sub");
  const std::u16string app = u"/opt/orvo/orvo";
  EXPECT_EQ(app::CheckFilePath(u"x.asm", app), d + u"/x.asm");
  EXPECT_EQ(app::CheckFilePath(d + u"/sub/y.asm", app), d + u"/sub/y.asm");
  // A backslash path is recognised as a full path too, and comes back as it was written.
  EXPECT_EQ(app::CheckFilePath(d + u"\\sub\\y.asm", app), d + u"\\sub\\y.asm");
  // A folder that does not exist: the name goes beside the main source.
  EXPECT_EQ(app::CheckFilePath(u"/no/such/dir/z.asm", app), d + u"/z.asm");
  // A relative name with a folder is named from the main source's folder too,
  // whatever the current folder is.
  EXPECT_EQ(app::CheckFilePath(u"sub/y.asm", app), d + u"/sub/y.asm");
  // Only the joining slash is added; the backslash inside the name stays.
  EXPECT_EQ(app::CheckFilePath(u"sub\\y.asm", app), d + u"/sub\\y.asm");
  // A main source named without a folder lies in the current one.
  Use(0, u"main.asm");
  EXPECT_EQ(app::CheckFilePath(u"x.asm", app), k41::FromUtf8(std::filesystem::current_path().string()) + u"/x.asm");
  // No main source name yet: the program's folder.
  SourceSlots[0].FileName.clear();
  // The program's own file name is dropped from /opt/orvo/orvo and its folder is kept.
  EXPECT_EQ(app::CheckFilePath(u"x.asm", app), u"/opt/orvo/x.asm");
}

TEST_F(SlotsTest, SourcesGoBackInTheirOwnEncodingAndLineEnding) {
  struct Case {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"utf8-lf", "a\xC3\xA9\nb\n"},
      {"bom-crlf", "\xEF\xBB\xBFx\r\ny\r\n"},
      {"cp1252", "caf\xE9\r\nz"},
      {"empty", ""},
  };
  // The format filled in by the load is handed to the save. In the cp1252 case the byte E9
  // followed by a carriage return is not valid UTF-8, and the last line has no ending, which must
  // not be added. The empty file must stay at zero bytes.
  for (const Case& c : cases) {
    const std::string p = dir.Write(c.Name, c.Bytes);
    std::vector<std::u16string> lines;
    app::TTextFormat f;
    ASSERT_TRUE(app::LoadSourceFile(k41::FromUtf8(p), lines, f)) << c.Name;
    app::SaveSourceFile(k41::FromUtf8(p), lines, f);
    EXPECT_EQ(k41test::TempDir::Read(p), c.Bytes) << c.Name;
  }
  std::vector<std::u16string> lines;
  app::TTextFormat f;
  // A missing file is reported by the result, whereas a failed save raises.
  EXPECT_FALSE(app::LoadSourceFile(k41::FromUtf8(dir / "missing.asm"), lines, f));
}

// A character the code page has no byte for is kept: the file goes to UTF-8,
// and says so in the format it gives back.
TEST_F(SlotsTest, TextTheCodePageCannotHoldIsWrittenAsUtf8) {
  // The code page has a byte for the accented e but none for the Greek letter, and that one
  // character sends the whole file to UTF-8.
  const std::vector<std::u16string> lines{u"; caf\u00E9 \u03A9", u" nop"};
  app::TTextFormat f;
  f.Encoding = k41::TextEncoding::CodePage;
  f.LineEnding = k41::LineEnding::CRLF;
  const std::string p = dir / "greek.asm";
  EXPECT_EQ(app::SaveSourceFile(k41::FromUtf8(p), lines, f).Encoding, k41::TextEncoding::Utf8);
  EXPECT_EQ(k41test::TempDir::Read(p), "; caf\xC3\xA9 \xCE\xA9\r\n nop\r\n");
  // The format passed in is not changed by the first save, so f still asks for the code page, and
  // a text that fits is written in it.
  EXPECT_EQ(app::SaveSourceFile(k41::FromUtf8(p), {u"caf\u00E9"}, f).Encoding, k41::TextEncoding::CodePage);
  EXPECT_EQ(k41test::TempDir::Read(p), "caf\xE9\r\n");
  const std::string def = dir / "greek.def";
  app::SaveTextFileCRLF(k41::FromUtf8(def), lines);
  EXPECT_EQ(k41test::TempDir::Read(def), "; caf\xC3\xA9 \xCE\xA9\r\n nop\r\n");
}

TEST_F(SlotsTest, FailedSaveRaisesAndLeavesTheOldFile) {
  const std::string p = dir.Write("keep.asm", "old\n");
  EXPECT_THROW(app::SaveSourceFile(k41::FromUtf8(dir / "nodir/x.asm"), {u"new"}, {}), k41::Exception);
  // The file itself stays writable and only its folder is locked, so the expected failure relies
  // on the save needing to create an entry in that folder.
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Root is not held back by permission bits, so the save would succeed there.
  if (::geteuid() != 0) {
    EXPECT_THROW(app::SaveSourceFile(k41::FromUtf8(p), {u"new"}, {}), k41::Exception);
  }
  // Write permission is given back so that the directory can be removed afterwards.
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(k41test::TempDir::Read(p), "old\n");
}

// Slots 0 and 32 lie far apart, so a scan that stopped early would miss the change in t32 or the
// backup of b.asm. A backup count of 0 does not even create the folder. With a count of 2, both
// sources get the prefix b1_, so the number is not shared between files.
TEST_F(SlotsTest, BackupsAreMadeForEveryNamedSourceAndDirtinessCoversAllSlots) {
  FakeText t0, t32;
  const std::string a = dir.Write("a.asm", "A1\n");
  const std::string b = dir.Write("b.asm", "B1\n");
  Use(0, k41::FromUtf8(a));
  Use(32, k41::FromUtf8(b));
  Use(7, u"");  // never named: no backup
  SourceSlots[0].Text = &t0;
  SourceSlots[32].Text = &t32;
  EXPECT_FALSE(app::bOrvoDirtySources());
  t32.Mod = true;
  EXPECT_TRUE(app::bOrvoDirtySources());

  app::OrvoSaveBackups(0, false);
  EXPECT_FALSE(std::filesystem::exists(dir / "OrvoBak"));
  app::OrvoSaveBackups(2, false);
  EXPECT_EQ(k41test::TempDir::Read(dir / "OrvoBak/b1_a.asm"), "A1\n");
  EXPECT_EQ(k41test::TempDir::Read(dir / "OrvoBak/b1_b.asm"), "B1\n");
}

}  // namespace
