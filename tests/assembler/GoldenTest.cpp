// Whole runs of the headless driver: each source beside its expected log and,
// where given, its expected image dump.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Drops every carriage return, so an expected file checked out with CRLF line ends still equals
// output written with LF. A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string t = s.str(), out;
  for (char c : t)
    if (c != '\r') out += c;
  return out;
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// Status stays -1 when the pipe could not be opened or the driver did not exit normally. No test
// here expects that value, so such a run fails its comparison.
struct DriverRun {
  int Status = -1;
  std::string Out;
};

DriverRun K41asm(const std::string& args) {
  DriverRun r;
  // The shell splits args into words, which lets one string carry several switches and a path.
  // Standard error is discarded, so Out holds standard output alone.
  const std::string cmd = std::string(K41_BIN_DIR) + "/k41asm " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  // pclose waits for the driver and returns a wait status, from which the exit code must be
  // extracted.
  const int st = pclose(p);
  r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

struct Golden {
  const char* Name;
  const char* Switches;
  int Status;
};

// GoogleTest finds this overload through the argument's namespace and uses it to show a failing
// parameter as name and switches instead of raw bytes.
void PrintTo(const Golden& g, std::ostream* os) { *os << g.Name << ' ' << g.Switches; }

class GoldenRun : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenRun, LogAndDumpMatch) {
  const Golden& g = GetParam();
  const std::string dir = std::string(K41_TEST_DIR) + "/golden/";
  const std::string dump = ::testing::TempDir() + "golden_" + g.Name + ".dump";
  // A dump left by an earlier run could otherwise satisfy the comparison below when this run
  // writes none.
  std::remove(dump.c_str());
  const DriverRun r = K41asm(std::string(g.Switches) + " --dump " + dump + " " + dir + g.Name + ".asm");
  EXPECT_EQ(r.Status, g.Status);
  EXPECT_EQ(r.Out, ReadFile(dir + g.Name + ".log"));
  // The image is compared only for sources with an expected dump. If the driver wrote none,
  // ReadFile gives an empty string, which differs from any expected dump that has content.
  if (Exists(dir + g.Name + ".dump")) {
    EXPECT_EQ(ReadFile(dump), ReadFile(dir + g.Name + ".dump"));
  }
}

// Name serves as the stem of the .asm, .log and .dump files and as the test's suffix, so it must
// be unique and use only characters GoogleTest allows in a test name.
INSTANTIATE_TEST_SUITE_P(Sources, GoldenRun,
                         ::testing::Values(Golden{"empty", "--detailed", 0},
                                           Golden{"grammar", "", 1},
                                           Golden{"octal", "", 1},
                                           Golden{"octal_silent", "--silent-octal", 1},
                                           Golden{"expressions", "", 1},
                                           Golden{"operators", "", 0},
                                           Golden{"operator_errors", "", 1},
                                           Golden{"conditional", "", 0},
                                           Golden{"macros", "--detailed", 0},
                                           Golden{"cond_errors", "", 1},
                                           Golden{"recursion", "", 1},
                                           Golden{"rand", "--detailed", 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Status 2 marks a call that never got as far as assembling, apart from the 0 and 1 that the
// golden runs expect.
TEST(K41asm, ExitStatusForUnrunnableCalls) {
  EXPECT_EQ(K41asm("").Status, 2);
  EXPECT_EQ(K41asm("--bogus x.asm").Status, 2);
  EXPECT_EQ(K41asm("/nonexistent/main.asm").Status, 2);
  const DriverRun r = K41asm("/nonexistent/main.asm");
  EXPECT_EQ(r.Out, "");  // the reason goes to standard error only
}

}  // namespace
