// The headless disassembly driver: golden output and exit codes.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Result {
  int rc = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Result RunDriver(const std::string& args, const std::string& folder = ".") {
  const std::string base = ::testing::TempDir() + "k41dis_" + std::to_string(::getpid());
  // Bounded, so that a driver that would block fails the test instead.
  const std::string cmd =
      "cd " + folder + " && timeout 20 " + std::string(K41_BIN_DIR) + "/k41dis " + args + " >" + base + ".out 2>" + base + ".err";
  Result r;
  const int status = std::system(cmd.c_str());
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(base + ".out");
  r.err = Slurp(base + ".err");
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return r;
}

const std::string kGolden = std::string(K41_TEST_DIR) + "/golden/";

// The definition names its "f" file relatively and with "\": it is found
// beside the definition, whatever the working folder.
TEST(K41DisDriver, GoldenDefinitionWithEverySwitch) {
  const Result r = RunDriver("--comment-addr --plant-offsets --rename-instructions --register-names " + kGolden +
                             "mixed.def");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, Slurp(kGolden + "mixed.out"));
}

TEST(K41DisDriver, UsageErrorsExitWithTwo) {
  const std::string def = kGolden + "mixed.def";
  for (const std::string& args : {std::string(), "--bogus " + def, def + " " + def, std::string("--image"),
                                  kGolden + "no-such.def"}) {
    const Result r = RunDriver(args);
    EXPECT_EQ(r.rc, 2) << args;
    EXPECT_THAT(r.err, ::testing::HasSubstr("usage: k41dis")) << args;
    EXPECT_EQ(r.out, "") << args;
  }
}

// "Z" takes over the image of the assembly of MAIN (the empty image of a
// program start until MAIN plants words).
TEST(K41DisDriver, ImageAssemblesMainFirst) {
  const Result ok = RunDriver("--image " + kGolden + "image.asm " + kGolden + "image.def");
  EXPECT_EQ(ok.rc, 0) << ok.err;
  EXPECT_EQ(ok.out, Slurp(kGolden + "image.out"));

  const Result failed = RunDriver("--image " + kGolden + "bad.asm " + kGolden + "image.def");
  EXPECT_EQ(failed.rc, 1);
  EXPECT_THAT(failed.out, ::testing::HasSubstr("\"bad.asm\"               :     1  : Syntax Error"));

  const Result unreadable = RunDriver("--image " + kGolden + "no-such.asm " + kGolden + "image.def");
  EXPECT_EQ(unreadable.rc, 2);
  EXPECT_EQ(unreadable.out, "");
}

// An assembled program comes back as source: its words decoded, its jump
// targets labelled, its register names those of the assembly.
TEST(K41DisDriver, AssembledProgramRoundTrips) {
  const Result r = RunDriver("--register-names --rename-instructions --comment-addr --image " + kGolden +
                             "program.asm " + kGolden + "program.def");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, Slurp(kGolden + "program.out"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("ld counter,#10"));
}

// A definition or an "f" file that is a FIFO or a device is refused, never
// waited on; "--" ends the switches.
TEST(K41DisDriver, FilesThatAreNoRegularFilesAreRefused) {
  const std::string dir = ::testing::TempDir() + "k41dis_fifo_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  const std::string fifo = dir + "/data.bin", def = dir + "/-fifo.def";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::ofstream(def) << "fdata.bin\nb4\n";
  for (const std::string& name : {fifo, std::string("/dev/zero")}) {
    const Result r = RunDriver(name);
    EXPECT_EQ(r.rc, 2) << name;
    EXPECT_THAT(r.err, ::testing::HasSubstr("cannot read " + name + ": not a regular file")) << name;
  }
  const Result f = RunDriver("-- -fifo.def", dir);
  EXPECT_EQ(f.rc, 0) << f.err;
  EXPECT_THAT(f.out, ::testing::HasSubstr("File not found \"data.bin\""));
  EXPECT_THAT(RunDriver("-fifo.def", dir).err, ::testing::HasSubstr("unknown option -fifo.def"));
  std::remove(def.c_str());
  std::remove(fifo.c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
