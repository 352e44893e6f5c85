// The headless link driver against the simulated board over a pseudo-terminal.
#include "tools/lib/BoardMonitor.h"
#include "tools/lib/Pty.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace {

// The exit code stays -1 when the pipe cannot be made or the driver ends by a signal, so it never
// passes for an exit status of 0 to 255.
struct LinkRun {
  int exitCode = -1;
  std::string out;
};

// Runs bin/k41link with the input on stdin; the time limit only stops a hang.
LinkRun RunLink(const std::vector<std::string>& args, const std::string& input) {
  // The running test's name is part of the path, so each test has an input file of its own.
  std::string inPath = ::testing::TempDir() + "k41link_in_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::ofstream(inPath, std::ios::binary) << input;
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(inPath.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    close(out[0]);
    // execv takes pointers to writable characters; exe and copy own the text and must outlive the
    // call, so copy is filled before any pointer into it is taken.
    std::vector<char*> argv;
    std::string exe = std::string(K41_BIN_DIR) + "/k41link";
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Reached only if execv fails; _exit leaves without running the test program's exit handlers
    // in the child.
    _exit(127);
  }
  // The parent must drop its own write end, or read would never report the end of the output once
  // the driver is gone.
  close(out[1]);
  LinkRun r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  char buf[4096];
  for (;;) {
    pollfd p{out[0], POLLIN, 0};
    // Checked on every pass, so a driver that keeps printing is stopped as well as a silent one;
    // the 200 ms poll bounds the wait between checks.
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(&p, 1, 200) <= 0) continue;
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::remove(inPath.c_str());
  return r;
}

class K41LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.Open());
    board.Start(pty.master);
  }
  void TearDown() override { board.Stop(); }
  LinkRun Link(const std::string& input) { return RunLink({"--device", pty.slaveName}, input); }

  tools::PtyPair pty;
  tools::BoardMonitor board;
};

}  // namespace

TEST_F(K41LinkTest, ConsoleSessionAgainstTheBoard) {
  board.SetMemory(0x1000, {0xA7A6A7A6, 0x000000A6, 2, 3, 4, 5, 6, 0xFFFFFFFF});
  board.SetRegister(5, 0x3F800000);
  board.SetCallText(0x40, u"called\x07");
  std::string file = "k41link_bulk.bin";
  LinkRun r = Link(
      "t 1000\n"
      "m 100 1 2 [ 0 ] 3 .\n"
      "c 40\n"
      "r 5\n"
      "w 10 1 2\n"
      "> 1000 3 " + file + "\n"
      "q\n"
      "w\n");
  EXPECT_EQ(r.exitCode, 0);
  // The backslashes are literal: the driver prints control characters as escapes. "ok" has no line
  // break, so the next command's error follows it on the same row.
  EXPECT_EQ(r.out,
            "1| \\r\\e001000 A7A6A7A6 000000A6 00000002 00000003 00000004 00000005 00000006 "
            "FFFFFFFF \n"
            "2| Rx: called\\x07\\r\n"
            "1| \\r\\e0005 3F800000 (    1.00000000)  ; okUnknown command - not t,m,c,e,b,r or w\\r\n"
            "1| Invalid register address\\r\n");
  std::vector<uint32_t> mem;
  for (uint32_t a = 0x100; a < 0x105; ++a) mem.push_back(board.Memory(a));
  EXPECT_EQ(mem, (std::vector<uint32_t>{1, 2, 0, 0, 0}));
  EXPECT_EQ(board.Calls(), (std::vector<uint32_t>{0x40}));
  EXPECT_EQ(board.Register(0x10), 1u);
  EXPECT_EQ(board.Register(0x11), 2u);
  std::ifstream f(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), {});
  // The length is given because the literal holds zero bytes: three words make 12 bytes, low byte
  // first.
  EXPECT_EQ(bytes, std::string("\xA6\xA7\xA6\xA7\xA6\0\0\0\x02\0\0\0", 12));
  std::remove(file.c_str());
}

TEST_F(K41LinkTest, FaultsOnTheLineAreDroppedAndTheLinkGoesOn) {
  board.SetMemory(0x20, {0x11});
  for (auto f : {tools::BoardFault::CutShort, tools::BoardFault::StrayBytes,
                 tools::BoardFault::BadCheck, tools::BoardFault::OversizedCount})
    board.Fault(f);
  // Cut short and stray bytes still give the line; a bad check word and an
  // oversized frame leave the request unanswered until the driver gives up.
  LinkRun r = Link("t 20\nt\nt\nt\nt\n");
  EXPECT_EQ(r.exitCode, 0);
  // Five requests meet four faults: two faulty replies still show the line, two show nothing, and
  // the fifth is answered normally, which makes three lines.
  std::string line = "\\r\\e000020 00000011 00000000 00000000 00000000 00000000 00000000 "
                     "00000000 00000000 ";
  EXPECT_EQ(r.out, "1| " + line + line + line + "\n");
}

TEST(K41Link, DeviceThatCannotBeOpened) {
  EXPECT_EQ(RunLink({"--device", "/nonexistent/ttyX"}, "t 0\n").exitCode, 2);
}
