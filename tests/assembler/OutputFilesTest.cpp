// Carrying the output requests out: files, the download, the listings.
#include <gtest/gtest.h>

#include "AsmTestHost.h"
#include "assembler/MemoryImage.h"
#include "assembler/OutputFiles.h"
#include "assembler/Reports.h"
#include "tests/support/TempDir.h"
#include "assembler/Assembler.h"

using namespace asmb;

namespace {

class OutputFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshAssembler();
    host.Folder = dir.Path();
    host.ClearRegisterNames();
    SetAssemblerHost(&host);
    // Word a holds 0x101 * a, so word 2 is 0x202 and the expected data shows which address it came
    // from.
    for (uint32_t a = 0; a < 16; ++a) asmb::Asm().MemoryImage[a].Value = 0x100u * a + a;
  }
  void TearDown() override {
    SetAssemblerHost(nullptr);
  }

  // The returned reference points into the table, so a test can set further fields before
  // WriteOutputFiles clears the entry.
  TFILE_Def& Request(const std::string& name, TFileKind kind, uint32_t start, uint32_t length) {
    TFILE_Def& f = asmb::Asm().OutputFiles[FindOutputFile(name)];
    f.Sort = kind;
    f.FileName = name;
    f.Start = start;
    f.Length = length;
    return f;
  }

  static TRec* Sym(const std::u16string& name) {
    AddSymbol(name);
    return asmb::Asm().CurSym;
  }

  std::vector<std::string> Listing(uint32_t options) {
    std::vector<std::u16string> l;
    ListSymbols(l, options);
    std::vector<std::string> out;
    for (auto& s : l) out.push_back(k41::ToUtf8(s));
    return out;
  }

  TestHost host;
  k41test::TempDir dir;
};

// Closes the symbol part of a listing, also when that part is empty; the register lines come after
// it.
const std::vector<std::string> kTrailer = {
    "",
    "Note that the usage count on a label may exceed the number of times it appears in the source",
    "because orvo sometimes rewinds and retries while figuring out ambiguous addressing modes",
    "and the reference counting code is naive. Basically it's hot and I'm tired...",
    ""};

std::vector<std::string> WithTrailer(std::vector<std::string> lines) {
  lines.insert(lines.end(), kTrailer.begin(), kTrailer.end());
  return lines;
}

// Fills up to the column and never cuts: a name longer than n stays whole.
std::string Pad(std::string s, size_t n) {
  s.resize(std::max(s.size(), n), ' ');
  return s;
}

}  // namespace

// Missing folders are made for image files, and a backslash in the requested name counts as a
// separator.
TEST_F(OutputFilesTest, EveryImageKindIsWrittenInTableOrderAndTheTableEmpties) {
  Request("out/deep/a.bin", ftBinary, 0, 5);
  Request("b.hex", ftIntelHex, 2, 3);
  Request("sub\\c.s19", ftSrecHex, 1, 4);
  TFILE_Def& u = Request("d.pas", ftSourceUnit, 0, 2);
  u.UnitName = "Data";
  u.UnitVarName = "Words";
  WriteOutputFiles();

  EXPECT_EQ(k41test::TempDir::Read(dir / "out/deep/a.bin"), FormatBinary(0, 5));
  EXPECT_EQ(k41test::TempDir::Read(dir / "b.hex"), FormatIntelHex(2, 3));
  EXPECT_EQ(k41test::TempDir::Read(dir / "sub/c.s19"), FormatSRecords(1, 4));
  std::string unit;
  for (auto& l : SourceUnitLines("d.pas", "Data", "Words", "", 0, 2)) unit += l + "\r\n";
  EXPECT_EQ(k41test::TempDir::Read(dir / "d.pas"), unit);
  EXPECT_TRUE(host.Log.empty());
  // A count of 1 is the emptied table; entry 1 is free again.
  EXPECT_EQ(asmb::Asm().OutputFileCount, 1);
  EXPECT_EQ(asmb::Asm().OutputFiles[1].Sort, ftNull);
  // No listing was asked for: the symbols page gets the default one.
  EXPECT_EQ(host.SymbolLines.size(), kTrailer.size());
}

TEST_F(OutputFilesTest, AFileThatCannotBeWrittenIsReportedAndTheRestStillWritten) {
  // A plain file in the place of a folder makes the folder impossible to create, so three of the
  // four requests fail. The messages follow the table's order, y.bin between them is still
  // written, and the table is emptied all the same.
  dir.Write("blocker", "a file where a folder should be");
  Request("blocker/x.bin", ftBinary, 0, 2);
  Request("y.bin", ftBinary, 0, 2);
  Request("blocker/list.txt", ftSYM, 0, 0);
  Request("blocker/u.pas", ftSourceUnit, 0, 1);
  WriteOutputFiles();
  ASSERT_EQ(host.Log.size(), 3u);
  EXPECT_EQ(host.Log[0], "cannot write blocker/x.bin: Not a directory");
  EXPECT_EQ(host.Log[1], "cannot write blocker/list.txt: Not a directory");
  EXPECT_EQ(host.Log[2], "cannot write blocker/u.pas: Not a directory");
  EXPECT_EQ(k41test::TempDir::Read(dir / "y.bin"), FormatBinary(0, 2));
  EXPECT_EQ(asmb::Asm().OutputFileCount, 1);
}

// Unlike an image file, a listing does not get its missing folder created.
TEST_F(OutputFilesTest, AMissingFolderOfAListingIsReported) {
  Request("nofolder/list.txt", ftREGS, 0, 0);
  WriteOutputFiles();
  ASSERT_EQ(host.Log.size(), 1u);
  EXPECT_EQ(host.Log[0], "cannot write nofolder/list.txt: No such file or directory");
}

TEST_F(OutputFilesTest, RangesBeyondTheImageReadUnplantedAndHugeLengthsAreRefused) {
  // Four words from 8190 on give four FF bytes. The limit is 16777216 words, so one more is
  // refused and no file is left; the huge download is likewise not sent.
  Request("edge.bin", ftBinary, 8190, 4);
  Request("huge.bin", ftBinary, 0, kMaxOutputWords + 1);
  Request("", ftVanTrel, 0, 0xFFFFFFFFu);
  WriteOutputFiles();
  EXPECT_EQ(k41test::TempDir::Read(dir / "edge.bin"), "\xFF\xFF\xFF\xFF");
  EXPECT_FALSE(k41::FileExists(dir / "huge.bin"));
  ASSERT_EQ(host.Log.size(), 2u);
  EXPECT_EQ(host.Log[0], "cannot write huge.bin: range of 16777217 words refused, more than 16M words");
  EXPECT_EQ(host.Log[1], "download: range of 4294967295 words refused, more than 16M words");
  EXPECT_TRUE(host.Sent.empty());
}

TEST_F(OutputFilesTest, DownloadSendsTheRangeUnlessEmulatedOrEmpty) {
  struct Case {
    bool emulate;
    uint32_t length;
    size_t sent;
  } cases[] = {{false, 3, 1}, {true, 3, 0}, {false, 0, 0}};
  for (const Case& c : cases) {
    host.Sent.clear();
    host.Emulate = c.emulate;
    TFILE_Def& f = Request("", ftVanTrel, 2, c.length);
    // Start picks the words in the image and Relocate the address they are sent to: words 2 to 4
    // go out at 0x4000.
    f.Relocate = 0x4000;
    WriteOutputFiles();
    ASSERT_EQ(host.Sent.size(), c.sent) << c.emulate << " " << c.length;
    if (c.sent) {
      EXPECT_EQ(host.Sent[0].first, 0x4000u);
      EXPECT_EQ(host.Sent[0].second, (std::vector<uint32_t>{0x202, 0x303, 0x404}));
    }
  }
}

TEST_F(OutputFilesTest, DefaultListingForms) {
  asmb::Asm().Pass = 1;
  TRec* start = Sym(u"Start");
  DefineAddress(start, 0x10);
  start->ReferenceCount = 2;
  DefineProcSymbol(Sym(u"main"), 0x20);
  Sym(u"main.loop");
  DefineAddress(asmb::Asm().CurSym, 0x22);
  DefineVariable(Sym(u"counter"), -1);
  asmb::Asm().CurSym->ReferenceCount = 5;
  DefineInteger(Sym(u"Size"), 12);
  asmb::Asm().CurSym->ReferenceCount = 1;
  DefineFloatSymbol(Sym(u"Ratio"), 2.5L);
  DefineString(Sym(u"Title"), u"hi");
  DefineInternalInteger(u"TRUE", 1);
  Sym(u"nothing");  // undefined: no line

  const std::string s = Pad("Start ", 32), m = Pad("main ", 32), c = Pad("counter ", 32);
  // Without options, labels, procedures and variables come in name order without regard to case,
  // as hex with EQU. Names with a dot, integers, floats, strings and the internal TRUE stay out.
  EXPECT_EQ(Listing(0), WithTrailer({c + "EQU $FFFFFFFF    used 5 times", m + "EQU $00000020    not used",
                                     s + "EQU $00000010    used twice"}));
  // 0x1 drops EQU and 0x100 sorts by value, compared unsigned, so -1 comes last as $FFFFFFFF.
  EXPECT_EQ(Listing(0x1 | 0x100),
            WithTrailer({s + "$00000010    used twice", m + "$00000020    not used", c + "$FFFFFFFF    used 5 times"}));
  // 0x2 prints decimal, 0x80 leaves out labels and procedures but not variables, and 0x04 adds
  // integers.
  EXPECT_EQ(Listing(0x2 | 0x80 | 0x04),
            WithTrailer({c + "EQU -1    used 5 times", Pad("Size ", 32) + "EQU 12    used once"}));
  // 0x08 and 0x10 add floats and strings, which keep their EQU even with 0x1.
  EXPECT_EQ(Listing(0x3 | 0x80 | 0x20 | 0x08 | 0x10),
            WithTrailer({c + "-1    used 5 times", Pad("Ratio ", 32) + "EQU 2.5    not used",
                         Pad("Title ", 32) + "EQU \"hi\"    not used"}));
  EXPECT_EQ(Listing(0x20 | 0x80 | 0x100 | 0x3), WithTrailer({c + "-1    used 5 times"}));
  // 0x20 lets in dotted names; with the values 16, 32 and 34 in order, main.loop is the third
  // line.
  EXPECT_EQ(Listing(0x20 | 0x3 | 0x100)[2], Pad("main.loop ", 32) + "34    not used");
}

TEST_F(OutputFilesTest, SegmentLinesShowTheirExtent) {
  asmb::Asm().Pass = 1;
  asmb::Asm().SegmentTable[3] = TSegmentEntry{};
  asmb::Asm().SegmentTable[3].Start = 0x100;
  asmb::Asm().SegmentTable[3].Size = 0x80;
  asmb::Asm().SegmentTable[3].PC = 0x123;
  TRec* seg = Sym(u"code");
  seg->Mode = T_Segment;
  seg->IntValue = 3;
  seg->ReferenceCount = 1;
  // 0x40 asks for segments. The estimated size is the final PC less the start, 0x123 - 0x100 =
  // 0x23, and does not depend on the Size field, 0x80.
  EXPECT_EQ(Listing(0x40)[0], Pad("code ", 32) +
                                  "EQU $00000100; Length = $00000080, Final PC = $00000123, Est. size = $00000023 "
                                  "used once");
  EXPECT_EQ(Listing(0).size(), kTrailer.size());
  asmb::Asm().SegmentTable[3] = TSegmentEntry{};
}

TEST_F(OutputFilesTest, LabelFormKeepsOneLabelPerWholeAddress) {
  asmb::Asm().Pass = 1;
  DefineAddress(Sym(u"beta"), 0x10000);
  DefineAddress(Sym(u"alpha"), 0x10000);
  DefineAddress(Sym(u"gamma"), 0x10001);
  DefineAddress(Sym(u"low"), 5);
  DefineInteger(Sym(u"neg"), -3);
  DefineAddress(Sym(u"p.local"), 6);
  // 0x200 gives L and the address in hex, padded to four digits but not cut: 5 is 0005, 0x10000 is
  // 10000. One name stands for each address, so beta gives way to alpha; the integer and the
  // dotted name are left out.
  EXPECT_EQ(Listing(0x200), WithTrailer({"L0005 low", "L10000 alpha", "L10001 gamma"}));
}

TEST_F(OutputFilesTest, VariableFormAndRegisterSection) {
  asmb::Asm().Pass = 1;
  TRec* v = Sym(u"buf");
  DefineVariable(v, 0x40);
  v->AddressSpace = 2;
  v->VarSize = 16;
  DefineAddress(Sym(u"lab"), 1);
  DefineRegisterSymbol(Sym(u"acc"), 5);
  asmb::Asm().CurSym->ReferenceCount = 3;
  DefineRegisterSymbol(Sym(u"ptr"), 9);
  DefineRegisterSymbol(Sym(u"alias"), 5);
  // 0x400 lists variables as address space, name, address and size in hex, so 16 shows as
  // 00000010. Registers follow the trailer from the highest number down, and a second name for a
  // register is marked dup.
  std::vector<std::string> expected = WithTrailer({"02,buf,00000040,00000010"});
  for (const char* l : {"ptr                             reg r9      not used",
                        "acc                             reg r5      used 3 times",
                        "alias                           reg r5      not used dup"})
    expected.push_back(l);
  EXPECT_EQ(Listing(0x400), expected);
  // The register names are also passed to the host for the disassembler, in the listed order and
  // with duplicates included.
  ASSERT_EQ(host.DisassemblerNames.size(), 3u);
  EXPECT_EQ(host.DisassemblerNames[0], (std::pair<int32_t, std::u16string>{9, u"ptr"}));
  EXPECT_EQ(host.DisassemblerNames[2], (std::pair<int32_t, std::u16string>{5, u"alias"}));
}

TEST_F(OutputFilesTest, ListingRequestsFillThePageAndTheirFiles) {
  host.SetRegisterName(0, u"pc");
  host.SetRegisterName(63, u"last");
  Request("regs.txt", ftREGS, 0, 0);
  WriteOutputFiles();
  EXPECT_EQ(host.SymbolLines, (std::vector<std::u16string>{u"pc,0", u"last,63"}));
  EXPECT_EQ(k41test::TempDir::Read(dir / "regs.txt"), "pc,0\r\nlast,63\r\n");

  asmb::Asm().Pass = 1;
  DefineAddress(Sym(u"caf\u00e9"), 1);
  TFILE_Def& f = Request("sym.txt", ftSYM, 0, 0);
  f.Options = 0x200;
  Request("regs.txt", ftREGS, 0, 0);
  WriteOutputFiles();
  EXPECT_EQ(host.SymbolLines[0], u"pc,0");  // the page shows the last listing made
  // The file holds one byte a character: the accented e becomes E9, so L0001, a space, caf, E9, CR
  // and LF make 12 bytes.
  EXPECT_EQ(k41test::TempDir::Read(dir / "sym.txt").substr(0, 12), "L0001 caf\xE9\r\n");
}

// Fifteen significant digits are kept. 1/3 shows 15 threes, and the 18-digit number is rounded to
// 1.23456789012346 and shown with exponent 17; 0.0001 still has no exponent.
TEST(FloatText, GeneralForm) {
  struct Case {
    long double v;
    const char* text;
  } cases[] = {{2.5L, "2.5"},        {-0.125L, "-0.125"},   {1e20L, "1E20"},
               {1.5e-7L, "1.5E-7"},  {0.0001L, "0.0001"},   {100.0L, "100"},
               {1.0L / 3, "0.333333333333333"}, {123456789012345678.0L, "1.23456789012346E17"}};
  for (const Case& c : cases) EXPECT_EQ(k41::ToUtf8(FloatToText(c.v)), c.text);
}

TEST(UsageTextTest, Counts) {
  EXPECT_EQ(UsageText(0), u"not used");
  EXPECT_EQ(UsageText(1), u"used once");
  EXPECT_EQ(UsageText(2), u"used twice");
  EXPECT_EQ(UsageText(7), u"used 7 times");
}
