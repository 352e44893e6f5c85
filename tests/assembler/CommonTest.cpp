/*
 * Checks the assembler's shared helpers: Roman numerals, checksums over the memory image, path
 * handling and rotating backups. Most tests walk a table of inputs and expected results, with the
 * odd inputs beside the ordinary ones. The checksum test works on the global memory image and so
 * clears it before and after, while tests that write files do so in a temporary folder of their
 * own.
 */
#include "assembler/Common.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <filesystem>

#include "assembler/MemoryImage.h"
#include "tests/support/TempDir.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "assembler/Assembler.h"

namespace {

using asmb::BackupFileName;
using k41::FromUtf8;
using k41::ToUtf8;
using k41test::TempDir;

TEST(Roman, ReadsNumerals) {
  const struct {
    const char16_t* text;
    int32_t value;
  } cases[] = {
      {u"mcmxcix", 1999}, {u"MCMXCIX", 1999}, {u"IIII", 4},  {u"", 0},     {u"IIX", 10},
      {u"XLIV", 44},      {u"mCm", 1900},     {u"MMMM", 4000}, {u"iv", 4}, {u"D", 500},
  };
  for (const auto& c : cases) EXPECT_EQ(asmb::RomanToInt(c.text), c.value) << ToUtf8(c.text);
}

// The message shows the offending letter in upper case, so both xiz and XIZ name Z, but the
// accented letter comes back unchanged.
TEST(Roman, RejectsOtherCharactersNamingThem) {
  const struct {
    const char16_t* text;
    const char16_t* message;
  } cases[] = {
      {u"XIZ", u"Invalid character: Z"},
      {u"xiz", u"Invalid character: Z"},
      {u"X I", u"Invalid character:  "},
      {u"1", u"Invalid character: 1"},
      {u"M\u00e9", u"Invalid character: \u00e9"},
  };
  for (const auto& c : cases) {
    try {
      asmb::RomanToInt(c.text);
      // Reached only when the call returns normally; without it a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << "no exception for " << ToUtf8(c.text);
    } catch (const k41::Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

// Three million M's add up to 3000000000, beyond the 32-bit signed range, so the expected result
// is the wrapped value -1294967296.
TEST(Roman, HugeNumeralWrapsWithoutFault) {
  std::u16string m(3000000, u'M');
  EXPECT_EQ(asmb::RomanToInt(m), static_cast<int32_t>(3000000000u));
}

TEST(Roman, WritesNumeralsAndTheFixedTexts) {
  const struct {
    int32_t value;
    const char16_t* text;
  } cases[] = {
      {1999, u"MCMXCIX"},
      {4, u"IV"},
      {3888, u"MMMDCCCLXXXVIII"},
      {1, u"I"},
      {-1, u"Ego operor non agnosco"},
      {INT32_MIN, u"Ego operor non agnosco"},
      {0, u"nihil"},
      {100001, u"\"Romans they go houses?\""},
      {INT32_MAX, u"\"Romans they go houses?\""},
  };
  for (const auto& c : cases) EXPECT_EQ(asmb::IntToRoman(c.value), c.text) << c.value;
  // 100000 is the largest value written as a numeral; 100001 in the table already gets the fixed
  // text.
  EXPECT_EQ(asmb::IntToRoman(100000), std::u16string(100, u'M'));
}

// The range runs past 3999, so numerals with four or five leading M's must read back too. ASSERT
// ends the test at the first mismatch.
TEST(Roman, WrittenNumeralsReadBack) {
  for (int32_t n = 1; n <= 5000; ++n) ASSERT_EQ(asmb::RomanToInt(asmb::IntToRoman(n)), n);
}

// A missing cell counts as 0xFFFFFFFF, which is -1 in the 32-bit sum and flips every bit in the
// xor. For {8190, 4} only cell 8191 holds a value, 0x10, and three cells are missing: the sum is
// 0x10 - 3 = 0x0D, and the odd number of flips gives 0xFFFFFFEF. Cells outside the image count in
// the same way, on either side.
TEST(FlashFold, SumsAndXorsImageRangesCountingMissingCellsAsErased) {
  ClearMemoryImage();
  asmb::Asm().MemoryImage[0].Value = 5;
  asmb::Asm().MemoryImage[1].Value = 7;
  asmb::Asm().MemoryImage[8191].Value = 0x10;
  const struct {
    int32_t start, count;
    uint32_t sum, xr;
  } cases[] = {
      {0, 0, 0, 0},
      {0, -5, 0, 0},
      {0, 2, 12, 2},
      {2, 2, 0xFFFFFFFEu, 0},                    // two unplanted cells
      {8190, 4, 0x0Du, 0xFFFFFFEFu},             // runs off the top
      {-2, 3, 3u, 5u},                           // starts below the image
      {0, INT32_MAX, 0x80000020u, 0x12u},        // whole image and far beyond
      {INT32_MAX, INT32_MAX, 0x80000001u, 0xFFFFFFFFu},
      {INT32_MIN, 1, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {INT32_MIN, INT32_MAX, 0x80000001u, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ", " << c.count);
    EXPECT_EQ(asmb::SumFlash(c.start, c.count), c.sum);
    EXPECT_EQ(asmb::XorFlash(c.start, c.count), c.xr);
  }
  // The image is global, so values left here would leak into later tests.
  ClearMemoryImage();
}

// An empty string counts as all digits, so a caller that needs a number has to check for emptiness
// itself.
TEST(Paths, AllDigits) {
  EXPECT_TRUE(asmb::IsAllDigits(u""));
  EXPECT_TRUE(asmb::IsAllDigits(u"0123456789"));
  EXPECT_FALSE(asmb::IsAllDigits(u"12a"));
  EXPECT_FALSE(asmb::IsAllDigits(u" 1"));
  EXPECT_FALSE(asmb::IsAllDigits(u"\u0663"));  // a digit of another script
}

TEST(Paths, FileBesideTheProgram) {
  char real[PATH_MAX];
  // The expected folder is the resolved one, with symbolic links followed. ASSERT is needed
  // because the buffer cannot be used when realpath fails.
  ASSERT_NE(realpath(K41_BIN_DIR, real), nullptr);
  EXPECT_EQ(asmb::PathInAppFolder(u"keymap.dat"), FromUtf8(std::string(real) + "/keymap.dat"));
  EXPECT_EQ(asmb::PathInAppFolder(u"sub\\k41.tok"), FromUtf8(std::string(real) + "/sub/k41.tok"));
}

TEST(Paths, ForceFileDirectoriesCreatesTheFolderPartOnly) {
  TempDir dir;
  std::string backslashed = dir.Path() + "\\a\\b\\file.txt";
  asmb::ForceFileDirectories(FromUtf8(backslashed));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b"));
  EXPECT_FALSE(std::filesystem::exists(dir / "a/b/file.txt"));

  // A file in the way, no folder part, nothing at all: no fault, no folder.
  dir.Write("f", "x");
  // Here f is a regular file, so no folder can be made below it; the call must return without
  // throwing and leave f a file.
  asmb::ForceFileDirectories(FromUtf8(dir / "f/g/h.txt"));
  EXPECT_FALSE(std::filesystem::is_directory(dir / "f"));
  asmb::ForceFileDirectories(u"plain.txt");
  asmb::ForceFileDirectories(u"");
}

// Backslashes come back as forward slashes. An old prefix is dropped only if a lower-case b, one
// to four digits and an underscore are followed by more name: b1_x becomes b1_x again, while b1_
// becomes b1_b1_. Padding follows the digits of the count, so 5 of 100 gives b005, but a count of
// 1000 gets none.
TEST(Backup, NamesGenerations) {
  const struct {
    const char16_t* name;
    int32_t i, count;
    bool separate;
    const char16_t* expected;
  } cases[] = {
      {u"/src/main.asm", 1, 3, false, u"/src/OrvoBak/b1_main.asm"},
      {u"/src/main.asm", 3, 3, false, u"/src/OrvoBak/b3_main.asm"},
      {u"C:\\src\\main.asm", 2, 3, false, u"C:/src/OrvoBak/b2_main.asm"},
      {u"/src/main.asm", 2, 2, true, u"/src/OrvoBak/b2/main.asm"},
      {u"main.asm", 1, 1, false, u"OrvoBak/b1_main.asm"},
      // a backup prefix of 1 to 4 digits is replaced in the flat form only
      {u"/src/b12_main.asm", 1, 3, false, u"/src/OrvoBak/b1_main.asm"},
      {u"/src/b12_main.asm", 1, 3, true, u"/src/OrvoBak/b1/b12_main.asm"},
      {u"/b1_x", 1, 1, false, u"/OrvoBak/b1_x"},
      {u"/b1234_x", 1, 1, false, u"/OrvoBak/b1_x"},
      {u"/b12345_x", 1, 1, false, u"/OrvoBak/b1_b12345_x"},
      {u"/b1_", 1, 1, false, u"/OrvoBak/b1_b1_"},
      {u"/b_main", 1, 1, false, u"/OrvoBak/b1_b_main"},
      {u"/B1_main", 1, 1, false, u"/OrvoBak/b1_B1_main"},
      {u"/bx_main", 1, 1, false, u"/OrvoBak/b1_bx_main"},
      // generation numbers padded to the width of the count
      {u"/m", 5, 9, false, u"/OrvoBak/b5_m"},
      {u"/m", 5, 10, false, u"/OrvoBak/b05_m"},
      {u"/m", 42, 99, false, u"/OrvoBak/b42_m"},
      {u"/m", 5, 100, false, u"/OrvoBak/b005_m"},
      {u"/m", 42, 999, true, u"/OrvoBak/b042/m"},
      {u"/m", 5, 1000, false, u"/OrvoBak/b5_m"},
      // any input gives some name
      {u"", 1, 1, false, u"OrvoBak/b1_"},
      {u"/m", -7, INT32_MIN, false, u"/OrvoBak/b-7_m"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BackupFileName(c.name, c.i, c.count, c.separate), c.expected)
        << ToUtf8(c.name) << " " << c.i << "/" << c.count;
}

std::string Version(int s) {
  std::string v = "v";
  v += std::to_string(s);
  return v;
}

// Saves a file (count + 2) times with backups before each save and checks
// that generation g holds the version from g saves back.
TEST(Backup, RotatesEveryCountInBothForms) {
  // Counts stop at 9, so generation numbers here have one digit; padding is covered by the name
  // table above.
  for (bool separate : {false, true})
    for (int32_t count = 0; count <= 9; ++count) {
      SCOPED_TRACE(testing::Message() << "count " << count << (separate ? " separate" : " flat"));
      TempDir dir;
      std::string file = dir / "src/main.asm";
      // The name as a source would write it, with "\".
      std::u16string name = FromUtf8(file);
      for (char16_t& ch : name)
        if (ch == u'/') ch = u'\\';
      // Two saves more than the generations kept, so that old versions really have to drop out.
      int saves = count + 2;
      for (int s = 1; s <= saves; ++s) {
        // The file is written first and then backed up, so generation 1 equals the current file.
        // With count 3 there are five saves: generations 1, 2 and 3 hold v5, v4 and v3, and v1 and
        // v2 are gone.
        dir.Write("src/main.asm", Version(s));
        asmb::MakeBackups(name, count, separate);
      }
      for (int g = 1; g <= count; ++g)
        EXPECT_EQ(TempDir::Read(k41::NativePath(BackupFileName(name, g, count, separate))),
                  Version(saves - g + 1))
            << "generation " << g;
      std::filesystem::path bak = dir / "src/OrvoBak";
      // With a count of 0 not even the backup folder may appear.
      if (count == 0) {
        EXPECT_FALSE(std::filesystem::exists(bak));
      } else {
        // Counts direct entries only, which works for both forms: a generation is one file in the
        // flat form and one folder in the separate form.
        auto entries = std::distance(std::filesystem::directory_iterator(bak), {});
        EXPECT_EQ(entries, count);  // the oldest generation was dropped
      }
    }
}

// A missing file, a folder and an empty name must each return without throwing, and must not leave
// an empty backup folder behind.
TEST(Backup, NothingForAMissingFileOrAFolder) {
  TempDir dir;
  asmb::MakeBackups(FromUtf8(dir / "missing.asm"), 3, false);
  std::filesystem::create_directory(dir / "folder");
  asmb::MakeBackups(FromUtf8(dir / "folder"), 3, true);
  asmb::MakeBackups(u"", 3, false);
  EXPECT_FALSE(std::filesystem::exists(dir / "OrvoBak"));
}

}  // namespace
