// The headless driver assembles a real program and writes the files its
// source asks for, byte for byte as expected.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/TempDir.h"

namespace {

int RunK41asm(const std::string& args, std::string& out) {
  const std::string cmd = std::string(K41_BIN_DIR) + "/k41asm " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(DriverOutputs, ExampleProgramWritesItsRequestedFiles) {
  const std::string golden = std::string(K41_TEST_DIR) + "/golden/outputs/";
  k41test::TempDir dir;
  std::filesystem::copy_file(golden + "example.asm", dir / "example.asm");
  std::string log;
  ASSERT_EQ(RunK41asm("--symbols " + dir / "page.txt" + " " + dir / "example.asm", log), 0) << log;
  EXPECT_EQ(log, k41test::TempDir::Read(golden + "example.log"));
  for (const char* f : {"example.hex", "example.bin", "example.sym"})
    EXPECT_EQ(k41test::TempDir::Read(dir / ("out/" + std::string(f))), k41test::TempDir::Read(golden + f)) << f;
  // The symbols page shows the listing that the source exported.
  EXPECT_EQ(k41test::TempDir::Read(dir / "page.txt"), k41test::TempDir::Read(golden + "example.sym"));
}

TEST(DriverOutputs, IncludesOfOneNameInTwoFolders) {
  k41test::TempDir dir;
  dir.Write("a/x.inc", " DEFW 0x41\n");
  dir.Write("b/x.inc", " DEFW 0x42\n");
  dir.Write("main.asm", " INCLUDE \"a/x.inc\"\n INCLUDE \"b\\x.inc\"\n OUTPUT_BIN \"ab.bin\", 0, 2\n");
  std::string log;
  ASSERT_EQ(RunK41asm(dir / "main.asm", log), 0) << log;
  EXPECT_EQ(k41test::TempDir::Read(dir / "ab.bin"), "AB");
}

TEST(DriverOutputs, AFailedRunWritesNothing) {
  k41test::TempDir dir;
  dir.Write("bad.asm", " OUTPUT_BIN \"x.bin\", 0, 1\n DEFW\n");
  std::string log;
  EXPECT_EQ(RunK41asm("--symbols " + dir / "page.txt" + " " + dir / "bad.asm", log), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir / "page.txt"));
}

}  // namespace
