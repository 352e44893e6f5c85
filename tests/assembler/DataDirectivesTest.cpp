// Data, file and message directives through whole assembly runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "AsmTestHost.h"
#include "assembler/DataDirectives.h"
#include "assembler/MemoryImage.h"
#include "assembler/Reports.h"
#include "tests/support/TempDir.h"
#include "assembler/Assembler.h"

using namespace asmb;

namespace {

// Assembles short source texts and checks what each directive leaves behind: words in the memory
// image, the location counter, symbols, output requests or log lines. SetUp starts from a fresh
// assembler and gives the host a temporary folder, so relative file names in the sources lead to
// files the test has just written. Run tells whether the assembly succeeded, and the tests then
// read the global assembler state. That state belongs to the latest run, so each check must come
// before the next Run. TearDown unhooks the host, because the assembler is handed the address of a
// member that dies with the fixture.
struct DataDirectivesTest : ::testing::Test {
  TestHost host;
  k41test::TempDir dir;
  void SetUp() override {
    FreshAssembler();
    SetAssemblerHost(&host);
    host.Folder = dir.Path();
  }
  void TearDown() override {
    SetAssemblerHost(nullptr);
  }
  bool Run(const std::string& text) { return host.Run(text); }
  std::vector<std::string> Messages() const { return host.Messages(); }
  // Copies n cells of the image left by the last run. A failed comparison then prints the whole
  // list instead of stopping at a single cell.
  static std::vector<uint32_t> Words(uint32_t from, uint32_t n) {
    std::vector<uint32_t> w;
    for (uint32_t a = from; a < from + n; ++a) w.push_back(asmb::Asm().MemoryImage[a].Value);
    return w;
  }
  static int32_t PC() { return asmb::Asm().SegmentTable[0].PC; }
};

// Value of a cell that nothing was planted in. A planted -1 looks the same, so the first case
// below also relies on PC being 6 to show that its last word was really stored.
constexpr uint32_t U = 0xFFFFFFFFu;

// A string gives one word per character and an empty one gives none. Fractions in DEFW round half
// to even, so 2.5 becomes 2 and 3.5 becomes 4, while DF stores single-precision bits. DEFS without
// a fill value only moves PC; a fill of -1 lands as 0xFF. In the ALIGN case PC goes 9, 16, 17, 32,
// and the second ALIGN 16 leaves 32 alone because it is already a multiple.
TEST_F(DataDirectivesTest, DataWordsAndSpace) {
  const struct {
    const char* Source;
    std::vector<uint32_t> Words;  // from address 0
    int32_t PC;
  } cases[] = {
      {" DEFW 1, \"AB\", 2.5, 3.5, -1", {1, 0x41, 0x42, 2, 4, U}, 6},
      {" DW \"\", 7", {7, U}, 1},
      {" DF 1, 0.5, -2", {0x3F800000, 0x3F000000, 0xC0000000}, 3},
      {" DEFS 4\n DEFW 9", {U, U, U, U, 9}, 5},
      {" DS 3, 0xFF", {0xFF, 0xFF, 0xFF, U}, 3},
      {" DEFS 2, -1", {0xFF, 0xFF}, 2},
      {" ORG 9\n ALIGN 8\n DEFW 1\n ALIGN 16\n ALIGN 16", {}, 32},
      {" DEFW 1\n DEFW .", {1, 1}, 2},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Run(c.Source)) << c.Source;
    // An empty list compares nothing, so the ALIGN case is judged by PC alone.
    EXPECT_EQ(Words(0, uint32_t(c.Words.size())), c.Words) << c.Source;
    EXPECT_EQ(PC(), c.PC) << c.Source;
  }
  // DEFS may end exactly at the segment's end.
  EXPECT_TRUE(Run(" SEGMENT sg = 0x10, 4\n SEGMENT sg\n DEFS 4"));
}

// The number before the colon is the source line, so a case with several lines also proves which
// statement was blamed. Five words from 0x10 would pass the end of a four-word segment, one more
// than the DEFS 4 accepted in the test above.
TEST_F(DataDirectivesTest, DataErrors) {
  const struct {
    const char* Source;
    std::vector<std::string> Messages;
  } cases[] = {
      {" DEFW", {"    1  : Syntax Error"}},
      {" DEFW 1,", {"    1  : Syntax Error"}},
      {" DF 1, \"x\"", {"    1  : Syntax Error"}},
      {" DEFS 2, 256", {"    1  : Range Error"}},
      {" DEFS -1", {"    1  : Address Error"}},
      {" SEGMENT sg = 0x10, 4\n SEGMENT sg\n DEFS 5", {"    3  : Address Error"}},
      {" ORG 3\n ALIGN 0x20000000", {"    2  : Address Error"}},
      {"  DV 2", {"    1  : Syntax Error"}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Run(c.Source)) << c.Source;
    EXPECT_EQ(Messages(), c.Messages) << c.Source;
  }
  // The loop ended on another source, so the failing fill is run again before the image is read.
  Run(" DEFS 2, 256");
  EXPECT_EQ(Words(0, 2), (std::vector<uint32_t>{U, U}));  // nothing planted in a failed run
}

// Data placed straight after PROC, with no NOFLOW before it, draws the warning, but the run still
// succeeds. Putting NOFLOW first silences it for DEFS and ALIGN alike.
TEST_F(DataDirectivesTest, ExecutableDataWarning) {
  const std::string warning = "    2  : Warning!  - this creates data or space that could be executed. (Use noflow?)";
  EXPECT_TRUE(Run("pr PROC\n DEFW 1\n NOFLOW\n"));
  EXPECT_EQ(Messages(), std::vector<std::string>{warning});
  EXPECT_TRUE(Run("pr PROC\n NOFLOW\n DEFS 1\n ALIGN 4"));
  EXPECT_TRUE(Messages().empty());
  // Setting this flag to true turns the warning off, whatever the name suggests. It is set before
  // Run and still holds during it, so a run does not reset it.
  asmb::Asm().bExecutingChecks = true;
  EXPECT_TRUE(Run("pr PROC\n DEFW 1\n NOFLOW\n"));
  EXPECT_TRUE(Messages().empty());
}

// DV 4 at 0x20 reserves four words, which puts the next label at 0x24. The SPACE number in force
// is stored with the variable.
TEST_F(DataDirectivesTest, VariablesTakeTheirSpaceAndSize) {
  EXPECT_TRUE(Run(" ORG 0x20\n SPACE 3\nbuf DV 4\nnxt DEFW 1"));
  const TRec* v = FindSymbol(u"buf", false);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Mode, T_Var);
  EXPECT_EQ(v->IntValue, 0x20);
  EXPECT_EQ(v->VarSize, 4);
  EXPECT_EQ(v->AddressSpace, 3u);
  EXPECT_EQ(FindSymbol(u"nxt", false)->IntValue, 0x24);
}

// Each file byte fills a whole word. Without an address the bytes go in at PC and move it: ten
// bytes from 2 fill cells 2 to 11, so the label after them is 12.
TEST_F(DataDirectivesTest, BinaryIncludes) {
  dir.Write("ten.bin", "ABCDEFGHIJ");
  dir.Write("empty.bin", "");
  EXPECT_TRUE(Run(" ORG 2\n INCLUDE_BIN \"ten.bin\"\nafter:"));
  EXPECT_EQ(Words(2, 3), (std::vector<uint32_t>{'A', 'B', 'C'}));
  EXPECT_EQ(asmb::Asm().MemoryImage[11].Value, uint32_t('J'));
  EXPECT_EQ(FindSymbol(u"after", false)->IntValue, 12);

  // Absolute: count 5 from offset 8 leaves two bytes; PC stays.
  EXPECT_TRUE(Run(" IMPORT_BIN \"ten.bin\", 0x100, 5, 8\nhere:"));
  EXPECT_EQ(Words(0x100, 3), (std::vector<uint32_t>{'I', 'J', U}));
  EXPECT_EQ(FindSymbol(u"here", false)->IntValue, 0);
  // The largest offset and count stay inside the file without wrapping.
  EXPECT_TRUE(Run(" INCLUDE_BIN \"ten.bin\", 0x100, 0x7FFFFFFF, 9"));
  EXPECT_EQ(Words(0x100, 2), (std::vector<uint32_t>{'J', U}));

  // Negative counts and offsets are range errors. A request that leaves no byte to read is a
  // syntax error instead: count 0, an empty file, or offset 10 in a ten-byte file, whose last byte
  // is at offset 9.
  const struct {
    const char* Source;
    const char* Message;
  } errors[] = {
      {" INCLUDE_BIN \"ten.bin\", 0, -1", "    1  : Range Error"},
      {" INCLUDE_BIN \"ten.bin\", 0, 5, -1", "    1  : Range Error"},
      {" INCLUDE_BIN \"ten.bin\", 0, 5, 10", "    1  : Syntax Error"},
      {" INCLUDE_BIN \"ten.bin\", 0, 0", "    1  : Syntax Error"},
      {" INCLUDE_BIN \"empty.bin\"", "    1  : Syntax Error"},
      {" INCLUDE_BIN \"missing.bin\"", "    1  : Syntax Error"},
      {" INCLUDE_BIN 5", "    1  : Syntax Error"},
      {" INCLUDE_BIN \"/dev/zero\"", "    1  : Syntax Error"},  // no end to read up to
  };
  for (const auto& e : errors) {
    EXPECT_FALSE(Run(e.Source)) << e.Source;
    EXPECT_EQ(Messages(), std::vector<std::string>{e.Message}) << e.Source;
  }
}

// A number is followed by a space and a string is not, which explains both the gap before the
// exclamation mark and the trailing spaces in the expected lines. Hex output has eight digits, so
// -1 prints as FFFFFFFF.
TEST_F(DataDirectivesTest, MessagesPrintOnlyInACleanFinalPass) {
  EXPECT_TRUE(Run(" ORVOPRINT \"n=\", 10, 2.5, \"!\"\n ORVOPRINTHEX 255, -1\n ORVOPRINTROMAN 1999"));
  EXPECT_EQ(host.Log, (std::vector<std::string>{"n=10 2.5 !", "000000FF FFFFFFFF ", "MCMXCIX ",
                                                "nErrors = 0 nRedef = 0 nUndef = 0"}));
  EXPECT_FALSE(Run(" ORVOPRINT \"shown?\"\n DEFW"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"    2  : Syntax Error"});
  // This leaves room for the error and the closing nErrors line, but not for the ORVOPRINT text.
  EXPECT_EQ(host.Log.size(), 2u);

  // ORVOERROR formats its items as ORVOPRINT does, but reports them as an error of its line. The
  // second message shows that the first did not end the pass.
  EXPECT_FALSE(Run(" ORVOERROR \"bad value \", 12\n ORVOERRORHEX \"at \", 0x1F"));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"    1  : bad value 12 ", "    2  : at 0000001F "}));
}

TEST_F(DataDirectivesTest, OutputRequestsAreRecordedInTheOutputPassOnly) {
  EXPECT_TRUE(Run(" OUTPUT_BIN \"a.bin\", 0, 4\n OUTPUT_INTEL \"b.hex\", 1, 2\n OUTPUT_MOTOROLA \"c.s19\", 2, 3\n"
                  " OUTPUT_UNIT \"d.pas\", \"U\", \"V\", \"// c\", 3, 4\n OUTPUT_VANTREL \"link\", 4, 5, 0x800\n"
                  " EXPORT_SYM \"s.txt\", 0x204\n EXPORT_REGS \"r.txt\"\n OUTPUT_BIN \"a.bin\", 8, 9"));
  // The count is the next free index, and slot 0 takes no request. Seven different names therefore
  // give 8, since the second a.bin directive reuses slot 1.
  ASSERT_EQ(asmb::Asm().OutputFileCount, 8);
  const TFILE_Def& bin = asmb::Asm().OutputFiles[1];
  EXPECT_EQ(bin.Sort, ftBinary);
  EXPECT_EQ(bin.Start, 8u);  // the later directive for the same file wins
  EXPECT_EQ(bin.Length, 9u);
  EXPECT_EQ(asmb::Asm().OutputFiles[2].Sort, ftIntelHex);
  EXPECT_EQ(asmb::Asm().OutputFiles[3].Sort, ftSrecHex);
  const TFILE_Def& unit = asmb::Asm().OutputFiles[4];
  EXPECT_EQ(unit.Sort, ftSourceUnit);
  // Joined with bars, so that a swapped or missing text shows up in one comparison.
  EXPECT_EQ(unit.UnitName + "|" + unit.UnitVarName + "|" + unit.Comment, "U|V|// c");
  EXPECT_EQ(asmb::Asm().OutputFiles[5].Sort, ftVanTrel);
  EXPECT_EQ(asmb::Asm().OutputFiles[5].Relocate, 0x800u);
  EXPECT_EQ(asmb::Asm().OutputFiles[6].Sort, ftSYM);
  EXPECT_EQ(asmb::Asm().OutputFiles[6].Options, 0x204u);
  EXPECT_EQ(asmb::Asm().OutputFiles[7].Sort, ftREGS);
  EXPECT_EQ(asmb::Asm().OutputFiles[7].FileName, "r.txt");

  EXPECT_FALSE(Run(" OUTPUT_BIN \"a.bin\", 0, 4\n DEFW"));
  // A count of 1 means that no request was recorded.
  EXPECT_EQ(asmb::Asm().OutputFileCount, 1);
  EXPECT_FALSE(Run(" OUTPUT_BIN \"a.bin\" 0, 4"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"    1  : Syntax Error"});

  std::string many;
  for (int i = 1; i <= 254; ++i) many += " OUTPUT_BIN \"f" + std::to_string(i) + "\", 0, 1\n";
  EXPECT_FALSE(Run(many));
  EXPECT_EQ(Messages(), std::vector<std::string>{"  254  : Ran out of resources - endless loop?"});
}

TEST_F(DataDirectivesTest, IncludesTakeTheSlotTheShellGivesBack) {
  // Two files of one name in two folders: each include reads its own slot.
  host.AddSlot("t.asm", "");
  dir.Write("a/x.inc", "");
  dir.Write("b/x.inc", "");
  // Both includes get the same tab name, so only the returned index can tell them apart. The files
  // on disk are empty, so the words 1 and 2 must come from the slots. The index is taken after
  // AddSlot, when the new slot is the last one.
  host.OnAddSource = [&](const std::u16string& name, std::u16string& tab) {
    tab = u"x.inc";
    host.AddSlot("x.inc", name == u"a/x.inc" ? " DEFW 1" : " DEFW 2");
    return int32_t(host.Slots.size() - 1);
  };
  EXPECT_TRUE(Run(" INCLUDE \"a/x.inc\"\n INCLUDE \"b/x.inc\"\n DEFW 3"));
  EXPECT_EQ(Words(0, 3), (std::vector<uint32_t>{1, 2, 3}));

  // A name with no file behind it is reported differently from a file that exists but cannot be
  // read, where the message carries the reason.
  const struct {
    const char* Source;
    std::vector<std::string> Messages;
  } errors[] = {
      {" INCLUDE \"nothere.inc\"\n DEFW 3", {"    1  : File doesn't exist"}},
      {" INCLUDE 7", {"    1  : Syntax Error"}},
      {" INCLUDE \"/proc/self/mem\"\n DEFW 3", {"    1  : cannot read /proc/self/mem: Input/output error"}},
      {" INCLUDE \"/dev/zero\"", {"    1  : cannot read /dev/zero: not a regular file"}},
  };
  for (const auto& e : errors) {
    EXPECT_FALSE(Run(e.Source)) << e.Source;
    EXPECT_EQ(Messages(), e.Messages) << e.Source;
  }
  // A shell that fails while opening the file: reported, the pass goes on.
  host.OnAddSource = [](const std::u16string&, std::u16string&) -> int32_t {
    throw std::runtime_error("disk on fire");
  };
  EXPECT_FALSE(Run(" INCLUDE \"a/x.inc\"\n DEFW"));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"    1  : cannot read a/x.inc: disk on fire", "    2  : Syntax Error"}));
  // A negative index is no slot, and the include reports it as an internal error.
  host.OnAddSource = [](const std::u16string&, std::u16string&) { return -1; };
  EXPECT_FALSE(Run(" INCLUDE \"a/x.inc\""));
  EXPECT_EQ(Messages(), std::vector<std::string>{"    1  : Internal Error! Orvo has screwed up :("});
}

TEST_F(DataDirectivesTest, WatchAreaFlashFileAndHighlight) {
  // The area covers 0x100 to 0x10F. Each DEFW has one word inside and one outside, at opposite
  // ends, so exactly one note per line proves both limits.
  EXPECT_TRUE(Run(" WATCHAREA 0x100, 0x10\n ORG 0xFF\n DEFW 1, 2\n ORG 0x10F\n DEFW 3, 4"));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"    3  : Note - plants code at 000100",
                                                  "    5  : Note - plants code at 00010F"}));
  // WATCHAREA without operands switches the watch off again.
  EXPECT_TRUE(Run(" WATCHAREA 0x100, 0x10\n WATCHAREA\n ORG 0x100\n DEFW 1"));
  EXPECT_TRUE(Messages().empty());

  dir.Write("flash.bin", "xx");
  // A known old value shows that a missing file gives only a warning and leaves the earlier name
  // in place.
  asmb::Asm().FlashFileName = u"old";
  EXPECT_TRUE(Run(" FLASH_FILE \"missing.bin\""));
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "    1  : Warning! This file is missing; emulation will presume FLASH is empty"});
  EXPECT_EQ(asmb::Asm().FlashFileName, u"old");
  EXPECT_TRUE(Run(" FLASH_FILE \"flash.bin\""));
  // Kept resolved beside the main source, so the emulator finds it anywhere.
  EXPECT_EQ(asmb::Asm().FlashFileName, k41::FromUtf8(host.ResolvePath(u"flash.bin")));
  EXPECT_EQ(asmb::Asm().FlashFileName.front(), u'/');

  // Names entered by the runs above would spoil the count of three, one for each pass.
  host.Highlighted.clear();
  EXPECT_TRUE(Run(" HIGHLIGHT \"alpha\", \"beta\"\n HIGHLIGHT = 0"));
  // Every pass enters them again (beside the new symbols of the first pass).
  EXPECT_EQ(std::count(host.Highlighted.begin(), host.Highlighted.end(), "beta"), 3);
  EXPECT_FALSE(asmb::Asm().bHighlight);
}

}  // namespace
