// The headless run driver: its machine side over a hand-built image, its
// command line, and the driver itself with golden output.
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <sstream>

#include "EmulatorFixture.h"
#include "tools/lib/K41Run.h"
#include "tests/support/TempDir.h"
#include "assembler/Assembler.h"

namespace {

using namespace k41test;
using namespace std::string_literals;

// Builds an argv the way main would receive it, with the program name in front, and parses it. The
// pointers in argv point into args, so args has to be complete before the loop takes them. A
// rejected command line fails the test but still returns o as the parser left it.
tools::RunOptions Options(std::vector<std::string> args) {
  args.insert(args.begin(), "k41run");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  tools::RunOptions o;
  std::string error;
  EXPECT_TRUE(tools::ParseRunOptions(static_cast<int>(argv.size()), argv.data(), o, error)) << error;
  return o;
}

TEST(K41RunMachine, PrintsRegistersLedsSentBytesAndHistory) {
  // The image belongs to the assembler and is shared by the tests, so it is emptied before
  // planting.
  ClearMemoryImage();
  // The words fill cells 0 to 9. Each Ri with 64 takes its value from the following word, so the
  // two long loads cover cells 0-1 and 4-5. The mask leaves 0x1234 unchanged, and Br(-1) at cell 9
  // branches to itself because the pc has already moved on to 10.
  Plant(0, {Ri(aluADD, 1, 0, 64), 0x2030, Si(aluADD, 2, 0x1234 & 0x1FFF), Mem(memStore, 2, 1, 0),
            Ri(aluADD, 3, 0, 64), 0x2000, Si(aluADD, 4, 0x55), Mem(memStore, 4, 3, 0), Mem(memLoad, 5, 3, 0),
            Br(-1)});
  const std::vector<std::u16string> main = {u"start: ld r1,#$2030", u"  ld r2,#$1234", u"  ld (r1),r2",
                                            u"  ld r3,#$2000", u"  ld r4,#$55", u"  ld (r3),r4",
                                            u"  ld r5,(r3)", u"  br *"};
  const int32_t lineOf[10] = {1, 1, 2, 3, 4, 4, 5, 6, 7, 8};
  for (int32_t i = 0; i < 10; ++i) asmb::Asm().MemoryImage[i].SourceLine = lineOf[i];
  std::ostringstream out, err;
  // Eight steps run cells 0, 2, 3, 4, 6, 7, 8 and 9. The history holds eight entries including the
  // one to execute next, so cell 0 has dropped out of it.
  const int rc = tools::RunMachine(Options({"--reg", "9=ABC", "--uart-in", "AA", "--steps", "8", "x.asm"}),
                                   [&](int32_t slot) { return slot == 0 ? &main : nullptr; }, out, err);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(err.str(), "");
  // Registers left at zero are not listed. The store to 0x2000 sends 55, while the load from the
  // same address returns the received byte AA, so r5 differs from r4. The LED bytes are the
  // seven-segment patterns of the digits 1 2 3 4.
  EXPECT_EQ(out.str(),
            "r1 00002030\n"
            "r2 00001234\n"
            "r3 00002000\n"
            "r4 00000055\n"
            "r5 000000AA\n"
            "r9 00000ABC\n"
            "r127 00000009\n"
            "leds 06 5B 4F 66\n"
            "uart-tx 55\n"
            "history 0002   ld r2,#$1234\n"
            "history 0003   ld (r1),r2\n"
            "history 0004   ld r3,#$2000\n"
            "history 0006   ld r4,#$55\n"
            "history 0007   ld (r3),r4\n"
            "history 0008   ld r5,(r3)\n"
            "history 0009   br *\n"    // executed last
            "history 0009   br *\n");  // executes next
}

TEST(K41RunMachine, BudgetRunsOneTick) {
  ClearMemoryImage();
  Plant(0, {Si(aluADD, 1, 1), Br(-2)});  // 4 clocks a pass
  std::ostringstream out, err;
  tools::RunMachine(Options({"--budget", "2000000", "x.asm"}), nullptr, out, err);
  // 2000000 clocks at 4 a pass make 500000 passes, which is 0x7A120 in r1. Only the beginning of
  // the output is compared.
  EXPECT_THAT(out.str(), ::testing::StartsWith("r1 0007A120\nleds 00 00 00 00\nuart-tx\nhistory \n"));
}

TEST(K41RunOptions, UsageErrors) {
  // The limits tried here include register numbers outside 0 to 127, a value of nine hex digits,
  // an odd number of digits for the received bytes, and steps together with a budget. In the last
  // case "--" turns "--steps" into a second file name.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a.asm", "b.asm"},
      {"--reg", "128=1", "a.asm"},
      {"--reg", "-1=1", "a.asm"},
      {"--reg", "5=123456789", "a.asm"},
      {"--reg", "5=xyz", "a.asm"},
      {"--reg", "5", "a.asm"},
      {"--uart-in", "414", "a.asm"},
      {"--uart-in", "4G", "a.asm"},
      {"--steps", "3", "--budget", "9", "a.asm"},
      {"--steps", "-3", "a.asm"},
      {"--screen"},
      {"--fast", "a.asm"},
      {"-a.asm"},
      {"--", "a.asm", "--steps"},
  };
  // Taken by copy, since the program name is inserted into each list.
  for (auto args : cases) {
    args.insert(args.begin(), "k41run");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    tools::RunOptions o;
    std::string error;
    EXPECT_FALSE(tools::ParseRunOptions(static_cast<int>(argv.size()), argv.data(), o, error)) << args.size();
    EXPECT_NE(error, "");
  }
  // A budget too large for 32 bits is cut to the maximum rather than refused or wrapped. Hex
  // digits may mix cases, and a zero byte is kept.
  const tools::RunOptions o = Options({"--budget", "99999999999", "--uart-in", "00fF", "m.asm"});
  EXPECT_EQ(o.Budget, emu::kMaxBudget);
  EXPECT_EQ(o.UartIn, (std::vector<uint8_t>{0x00, 0xFF}));
  // "--" ends the switches: what follows is MAIN, whatever it starts with.
  EXPECT_EQ(Options({"--steps", "2", "--", "-m.asm"}).MainFile, "-m.asm");
  EXPECT_EQ(Options({"--", "--steps"}).MainFile, "--steps");
}

// ---- the driver ---------------------------------------------------------------------

struct Result {
  // Stays -1 when the driver did not exit normally, for instance when a signal ended it.
  int rc = -1;
  std::string out, err;
};

// The command goes through the shell, which splits args at spaces, so paths containing spaces
// would break it. Both output files are read while dir is still in scope.
Result RunDriver(const std::string& args) {
  const k41test::TempDir dir;
  const std::string cmd =
      std::string(K41_BIN_DIR) + "/k41run " + args + " >" + (dir / "out") + " 2>" + (dir / "err");
  const int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, k41test::TempDir::Read(dir / "out"),
          k41test::TempDir::Read(dir / "err")};
}

const std::string kGolden = std::string(K41_TEST_DIR) + "/golden/";

TEST(K41RunDriver, GoldenRuns) {
  struct Case {
    std::string args, golden;
  };
  const Case cases[] = {
      {"--reg 0=7 --reg 5=00C0FFEE --reg 127=1FFE --uart-in 0a0B --steps 4 run_empty.asm", "run_steps.out"},
      {"--budget 1001 run_empty.asm", "run_budget.out"},
      // Received bytes raise the receive interrupt, the handler echoes them
      // and counts them on the LEDs; eleven steps stop just as the second
      // byte's interrupt is entered.
      {"--uart-in 414243 --steps 11 run_echo.asm", "run_echo_steps.out"},
      {"--uart-in 414243 --budget 400 run_echo.asm", "run_echo.out"},
  };
  for (const Case& c : cases) {
    // The last word is the program's file name and gets the golden directory put before it:
    // "--budget 1001 run_empty.asm" keeps "--budget 1001 " and then names the file by its full
    // path. A case must therefore end with its file.
    const Result r = RunDriver(c.args.substr(0, c.args.rfind(' ') + 1) + kGolden + c.args.substr(c.args.rfind(' ') + 1));
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, k41test::TempDir::Read(kGolden + c.golden)) << c.args;
  }
}

TEST(K41RunDriver, FailedAssemblyPrintsTheLogAndRunsNothing) {
  const Result r = RunDriver("--steps 1 " + kGolden + "run_fail.asm");
  EXPECT_EQ(r.rc, 1);
  EXPECT_THAT(r.out, ::testing::HasSubstr("\"run_fail.asm\""));
  EXPECT_THAT(r.out, ::testing::HasSubstr("nErrors = 1"));
  // The LED line is part of every machine report, so its absence shows that no report was printed.
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("leds")));
  // A source that does not exist ends with 1 like a failed assembly, not with 2 like a usage
  // error.
  EXPECT_EQ(RunDriver(kGolden + "no-such.asm").rc, 1);
}

TEST(K41RunDriver, UsageErrorsExitWithTwo) {
  for (const std::string args : {"", "--steps", "--steps 1 --budget 1 x.asm", "--reg 200=0 x.asm"}) {
    const Result r = RunDriver(args);
    EXPECT_EQ(r.rc, 2) << args;
    EXPECT_THAT(r.err, ::testing::HasSubstr("usage: k41run")) << args;
    EXPECT_EQ(r.out, "");
  }
}

// The pixels of a binary PPM of the display, empty when it is not one.
std::string PpmPixels(const std::string& path) {
  const std::string ppm = k41test::TempDir::Read(path);
  const std::string head = "P6\n800 600\n255\n";
  // The size must match exactly, 15 header bytes plus 1440000 for the pixels, so a truncated
  // picture or one with trailing bytes also gives an empty string.
  if (ppm.size() != head.size() + 800u * 600u * 3u || ppm.compare(0, head.size(), head) != 0) return {};
  return ppm.substr(head.size());
}

TEST(K41RunDriver, ScreenShowsWhatTheProgramPainted) {
  const k41test::TempDir dir;
  const Result r = RunDriver("--budget 2000000 --screen " + (dir / "s.ppm") + " " + kGolden + "run_screen.asm");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, k41test::TempDir::Read(kGolden + "run_screen.out"));
  const std::string pixels = PpmPixels(dir / "s.ppm");
  ASSERT_FALSE(pixels.empty());
  // The s suffix keeps the two zero bytes in the expected pixel; a plain literal would end at the
  // first. The index reported is a byte offset, three to a pixel.
  for (size_t i = 0; i < pixels.size(); i += 3) ASSERT_EQ(pixels.substr(i, 3), "\xFC\x00\x00"s) << i;
}

TEST(K41RunDriver, ScreenAfterResetShowsRamInResetColours) {
  const k41test::TempDir dir;
  ASSERT_EQ(RunDriver("--steps 1 --screen " + (dir / "s.ppm") + " " + kGolden + "run_empty.asm").rc, 0);
  const std::string pixels = PpmPixels(dir / "s.ppm");
  ASSERT_FALSE(pixels.empty());
  // RAM holds noise; every colour of the reset palette has its low two bits clear.
  for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(pixels[i]) & 3, 0) << i;
  // A picture that cannot be written makes the driver exit with 2.
  EXPECT_EQ(RunDriver("--screen /no/such/dir/s.ppm " + kGolden + "run_empty.asm").rc, 2);
}

}  // namespace
