/*
 * Checks what the assembler writes out from its memory image: raw binary, Intel HEX, S-records and
 * a Pascal source unit, plus the table of requested output files. The fixture resets the global
 * assembler and fills the image with a pattern, so a test sets only the cells whose values it
 * spells out. Expected strings are worked out by hand, while one test sends generated files
 * through the srecord tools and compares what comes back with FormatBinary and ImageRange.
 */
#include "assembler/MemoryImage.h"
#include "assembler/OutputFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include "assembler/Assembler.h"

using namespace asmb;

namespace {

class OutputFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    asmb::ResetAssembler();
    // Up to address 0xFF the three low bytes equal the address and the top byte is 0xA5, so cell 8
    // holds 0xA5080808. A wrong cell, or a wrong byte of the right cell, then shows in the output.
    for (uint32_t a = 0; a < kMemoryImageSize; ++a) asmb::Asm().MemoryImage[a].Value = 0xA5000000u | (a * 0x10101u & 0xFFFFFF);
  }
};

// Stderr is merged into the returned text because the tests look for the tools' complaints there.
// The exit status is dropped: pclose runs only as the pointer's deleter.
std::string Shell(const std::string& cmd) {
  std::array<char, 4096> buf;
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen((cmd + " 2>&1").c_str(), "r"), pclose);
  while (size_t n = fread(buf.data(), 1, buf.size(), p.get())) out.append(buf.data(), n);
  return out;
}

std::filesystem::path WriteTemp(const std::string& name, const std::string& data) {
  // The process id keeps test processes that run at the same time out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("k41out-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto p = dir / name;
  // The stream is a temporary that closes at the end of this statement, so the data is written
  // before a tool opens the path. Binary mode keeps the line ends as formatted.
  std::ofstream(p, std::ios::binary) << data;
  return p;
}

}  // namespace

TEST_F(OutputFormats, BinaryHoldsTheLowByteOfEachWord) {
  asmb::Asm().MemoryImage[0].Value = 0x41;
  asmb::Asm().MemoryImage[1].Value = 0x142;
  asmb::Asm().MemoryImage[2].Value = 0xFFFFFFFF;
  EXPECT_EQ(FormatBinary(0, 3), "\x41\x42\xFF");
  EXPECT_EQ(FormatBinary(0, 0), "");
  // Cells beyond the image read as an unplanted cell.
  EXPECT_EQ(FormatBinary(8191, 3), std::string(1, char(asmb::Asm().MemoryImage[8191].Value & 0xFF)) + "\xFF\xFF");
}

TEST_F(OutputFormats, IntelHexRecords) {
  asmb::Asm().MemoryImage[0].Value = 0x12345678;
  // The word goes out most significant byte first. The bytes 04+12+34+56+78 add up to 0x118, and
  // the checksum E8 brings the low byte of the sum to zero.
  EXPECT_EQ(FormatIntelHex(0, 1), ":0400000012345678E8\r\n:00000001FF\r\n");
  EXPECT_EQ(FormatIntelHex(5, 0), ":00000001FF\r\n");
  // Crossing 0x10000 emits the extended-address record of the new upper half.
  EXPECT_EQ(FormatIntelHex(0x0FFFF, 2),
            ":04FFFF00FFFFFFFF02\r\n:020000040001F9\r\n:04000000FFFFFFFF00\r\n:00000001FF\r\n");
}

TEST_F(OutputFormats, SRecordTypesAndRecordSplit) {
  // Data records break at multiples of 16, so addresses 5 to 44 split into 5..15, 16..31 and
  // 32..44. The count byte adds two address bytes and the checksum to the items: 11 + 3 = 0x0E.
  std::string s = FormatSRecords(5, 40);
  std::istringstream in(s);
  std::vector<std::string> rec;
  for (std::string l; std::getline(in, l);) rec.push_back(l);
  ASSERT_EQ(rec.size(), 5u);
  EXPECT_EQ(rec[0], "S00600004844521B\r");
  EXPECT_EQ(rec[1].substr(0, 8), "S10E0005");  // 11 items
  EXPECT_EQ(rec[2].substr(0, 8), "S1130010");  // 16 items
  EXPECT_EQ(rec[3].substr(0, 8), "S1100020");  // 13 items
  EXPECT_EQ(rec[4], "S9030000FC\r");

  EXPECT_EQ(FormatSRecords(0, 0), "S00600004844521B\r\nS9030000FC\r\n");
  EXPECT_NE(FormatSRecords(0xFFF0, 0x10).find("S9030000FC"), std::string::npos);  // ends exactly at 0x10000
  // The last address decides the record type: 0x10000 needs three address bytes and ends with S8,
  // and 0x1000000 below needs four and ends with S7.
  EXPECT_NE(FormatSRecords(0xFFF0, 0x11).find("S804000000FB"), std::string::npos);
  EXPECT_NE(FormatSRecords(0xFFFFF0, 0x11).find("S70500000000FA"), std::string::npos);
  // A one-item S1 record by hand: count 04, address 0001, item, checksum.
  asmb::Asm().MemoryImage[1].Value = 0x1234;
  // Only the low byte 0x34 of the word is written. 04+00+01+34 is 0x39, and its complement is C6.
  EXPECT_EQ(FormatSRecords(1, 1), "S00600004844521B\r\nS104000134C6\r\nS9030000FC\r\n");
}

// A real reader must accept our files and give back the same data.
TEST_F(OutputFormats, SrecordToolsReadOurFilesBack) {
  ASSERT_EQ(std::system("command -v srec_cat >/dev/null 2>&1"), 0) << "srec_cat (package srecord) is missing";
  // The start 5 lies off a 16-byte boundary, 0xFFF0 makes the 40 items cross 0x10000, and 0x123456
  // needs more than 16 address bits. The last two lie beyond the image, so their items read as
  // 0xFF.
  const uint32_t starts[] = {0, 5, 0xFFF0, 0x123456};
  for (uint32_t start : starts) {
    const uint32_t len = 40;
    auto srec = WriteTemp("out.s", FormatSRecords(start, len));
    std::string info = Shell("srec_info " + srec.string());
    EXPECT_EQ(info.find("checksum"), std::string::npos) << info;
    auto bin = srec.string() + ".bin";
    // The negative offset moves the data down to address 0; otherwise the binary would begin with
    // a gap as long as the start address.
    std::string conv = Shell("srec_cat " + srec.string() + " -offset -" + std::to_string(start) + " -o " + bin +
                           " -binary");
    EXPECT_EQ(conv, "");
    std::ifstream f(bin, std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(back, FormatBinary(start, len)) << start;
  }
  // Intel HEX records carry a whole word at each word address, so the
  // records overlap as bytes; read with later records winning, byte a holds
  // the most significant byte of word a.
  for (uint32_t start : {0u, 0xFFF0u}) {
    const uint32_t len = 40;
    auto hex = WriteTemp("out.hex", FormatIntelHex(start, len));
    std::string info = Shell("srec_info " + hex.string() + " -Intel");
    EXPECT_EQ(info.find("checksum"), std::string::npos) << info;
    auto bin = hex.string() + ".bin";
    // The option -multiple makes srec_cat accept overlapping records that disagree.
    Shell("srec_cat -multiple " + hex.string() + " -Intel -offset -" + std::to_string(start) + " -o " + bin +
        " -binary");
    std::ifstream f(bin, std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(f)), {});
    // The record of the last word starts at byte 39 and covers bytes 39 to 42, so 40 words give 43
    // bytes.
    ASSERT_EQ(back.size(), len + 3);
    auto words = ImageRange(start, len);
    for (uint32_t i = 0; i < len; ++i) EXPECT_EQ(uint8_t(back[i]), words[i] >> 24) << i;
  }
}

TEST_F(OutputFormats, SourceUnitRows) {
  auto l = SourceUnitLines("out.pas", "Boot", "BootCode", "", 0, 9);
  ASSERT_GE(l.size(), 12u);
  EXPECT_EQ(l[0], "unit Boot; // This file was automatically generated by OrvoK41");
  EXPECT_EQ(l[4], "// output_unit \"out.pas\",\"Boot\",\"BootCode\",\"\",0,9");
  EXPECT_EQ(l[8], "const BootCode :array[0..8] of cardinal = (");
  // Rows hold eight words, so nine words make one full row and a last row with word 8 alone, which
  // also closes the array.
  EXPECT_EQ(l[9].substr(0, 12), "  $A5000000,");
  EXPECT_EQ(l[9].substr(l[9].size() - 13), ",  //00 .. 07");
  EXPECT_EQ(l[10], "  $A5080808); //08 .. 08");
  EXPECT_EQ(l.back(), "");
  EXPECT_EQ(l[l.size() - 2], "end.");

  auto c = SourceUnitLines("u.pas", "U", "V", "// boot block", 0x100, 0);
  EXPECT_EQ(c[2], "// boot block");
  EXPECT_EQ(c[3], "");
  bool found = false;
  for (auto& s : c) found |= s == "// The base address or count values in Orvo were invalid. No code generated...";
  EXPECT_TRUE(found);
}

TEST_F(OutputFormats, RequestTableReusesSlotsByName) {
  // The lookup returns the slot for a name, and the test then fills in Sort and FileName itself; a
  // later lookup of the same name finds that entry.
  int a = FindOutputFile("a.bin");
  asmb::Asm().OutputFiles[a].Sort = ftBinary;
  asmb::Asm().OutputFiles[a].FileName = "a.bin";
  int b = FindOutputFile("b.hex");
  asmb::Asm().OutputFiles[b].Sort = ftIntelHex;
  asmb::Asm().OutputFiles[b].FileName = "b.hex";
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(FindOutputFile("a.bin"), 1);
  EXPECT_EQ(FindOutputFile("A.BIN"), 3);  // case-sensitive
  ResetOutputFiles();
  // Slots count from 1, and 253 filled entries exhaust the table, after which an unknown name gets
  // -1.
  for (int i = 1; i <= 253; ++i) {
    std::string name = std::to_string(i) + ".bin";
    int k = FindOutputFile(name);
    ASSERT_EQ(k, i);
    asmb::Asm().OutputFiles[k].Sort = ftBinary;
    asmb::Asm().OutputFiles[k].FileName = name;
  }
  EXPECT_EQ(FindOutputFile("one-more"), -1);
}
