// The headless driver assembles a real program and writes the files its
// source asks for, byte for byte as expected.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/TempDir.h"

namespace {

int RunK41asm(const std::string& args, std::string& out, const std::string& folder = ".") {
  // Bounded, so that a driver that would block fails the test instead.
  const std::string cmd = "cd " + folder + " && timeout 20 " + std::string(K41_BIN_DIR) + "/k41asm " + args + " 2>&1";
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

// Output files that cannot be written make the run a failure, each named
// with its reason; the files that could be written still are.
TEST(DriverOutputs, UnwrittenOutputFilesFailTheRun) {
  k41test::TempDir dir;
  std::filesystem::create_directory(dir / "x.bin");  // a folder in the way
  dir.Write("main.asm", " OUTPUT_BIN \"x.bin\", 0, 1\n OUTPUT_BIN \"y.bin\", 0, 1\n DEFW 0x41\n");
  std::string log;
  EXPECT_EQ(RunK41asm(dir / "main.asm", log), 1);
  EXPECT_NE(log.find("cannot write x.bin: Is a directory"), std::string::npos) << log;
  EXPECT_EQ(k41test::TempDir::Read(dir / "y.bin"), "A");

  for (const std::string opt : {"--symbols", "--dump"}) {
    log.clear();
    const std::string aside = dir / "no-such-folder/page.txt";
    EXPECT_EQ(RunK41asm(opt + " " + aside + " " + dir / "main.asm", log), 1) << opt;
    EXPECT_NE(log.find("cannot write " + aside + ": No such file or directory"), std::string::npos) << log;
  }
}

// A MAIN that is no regular file, or too large to hold, is refused with the
// reason before anything is read: it never blocks, never aborts.
TEST(DriverOutputs, MainThatIsNoRegularFileIsRefused) {
  k41test::TempDir dir;
  const std::string fifo = dir / "fifo.asm";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string big = dir / "big.asm";
  ASSERT_EQ(truncate(dir.Write("big.asm", "").c_str(), off_t(1) << 30), 0);  // sparse: no disk used
  const struct {
    std::string main, reason;
    int rc;
  } cases[] = {{dir.Path(), "Is a directory", 1},
               {fifo, "not a regular file", 2},
               {"/dev/zero", "not a regular file", 2},
               {big, "File too large", 2}};
  for (const auto& [main, reason, rc] : cases) {
    std::string log;
    EXPECT_EQ(RunK41asm(main, log), rc) << main;
    EXPECT_EQ(log, "k41asm: cannot read " + main + ": " + reason + "\n");
  }
}

// "--" ends the switches: a MAIN whose name starts with "-" assembles.
TEST(DriverOutputs, DoubleDashEndsTheSwitches) {
  k41test::TempDir dir;
  dir.Write("-m.asm", " OUTPUT_BIN \"m.bin\", 0, 1\n DEFW 0x4D\n");
  std::string log;
  EXPECT_EQ(RunK41asm("--silent-octal -- " + dir / "-m.asm", log), 0) << log;
  EXPECT_EQ(k41test::TempDir::Read(dir / "m.bin"), "M");
  log.clear();
  EXPECT_EQ(RunK41asm("-- -m.asm", log, dir.Path()), 0) << log;
  EXPECT_EQ(RunK41asm("-- -m.asm --detailed", log, dir.Path()), 2);  // only one MAIN
  EXPECT_EQ(RunK41asm("-m.asm", log, dir.Path()), 2);                 // a switch it does not know
}

}  // namespace
