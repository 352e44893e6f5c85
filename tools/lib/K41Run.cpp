/*
 * Turns a command line into RunOptions and carries out one run of the emulated machine. RunMachine
 * resets the machine before it sets registers and queues UART input, so that the run starts from
 * those values. During the run a RunHost collects LED digits, sent bytes and errors, which are
 * printed afterwards with the registers and history. Results go to one stream and complaints to
 * the other.
 */
#include "tools/lib/K41Run.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "platform/CodePage.h"

namespace tools {

const char* const kRunUsage =
    "usage: k41run [--reg N=HEX]... [--uart-in HEXBYTES] [--steps N | --budget CLOCKS] [--screen FILE] MAIN";

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Eight digits fill 32 bits exactly, so the shift never loses a digit. A "0x" prefix fails, as x
// is no hex digit.
bool ParseHex32(const std::string& s, uint32_t& v) {
  if (s.empty() || s.size() > 8) return false;
  v = 0;
  for (char c : s) {
    const int d = HexValue(c);
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  return true;
}

// Eighteen digits always fit in 64 bits, so the sum cannot overflow before it is compared with the
// limit. Signs and blanks are refused.
bool ParseDecimal(const std::string& s, int64_t limit, int64_t& v) {
  if (s.empty() || s.size() > 18) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v <= limit;
}

std::string Hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

}  // namespace

// Values are added to `o` as they are read, so the caller passes a fresh one and drops it after a
// failure, when it may be half filled.
bool ParseRunOptions(int argc, const char* const* argv, RunOptions& o, std::string& error) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A lone "-" is too short to be a switch and counts as MAIN, as does anything after "--".
    if (!options || a.size() < 2 || a[0] != '-') {
      if (!o.MainFile.empty()) {
        error = "only one MAIN";
        return false;
      }
      o.MainFile = a;
      continue;
    }
    if (a == "--") {
      options = false;
      continue;
    }
    const bool takesValue = a == "--reg" || a == "--uart-in" || a == "--steps" || a == "--budget" || a == "--screen";
    if (takesValue && i + 1 >= argc) {
      error = "missing value after " + a;
      return false;
    }
    if (a == "--reg") {
      const std::string v = argv[++i];
      const size_t eq = v.find('=');
      int64_t n = 0;
      uint32_t value = 0;
      // "5=1F" puts 0x1F in register 5. A missing "=" is tested first, so the two substrings are
      // taken only with a valid position.
      if (eq == std::string::npos || !ParseDecimal(v.substr(0, eq), 127, n) || !ParseHex32(v.substr(eq + 1), value)) {
        error = "bad register setting " + v + " (N=HEX, N from 0 to 127)";
        return false;
      }
      o.Registers.emplace_back(static_cast<int>(n), value);
    } else if (a == "--uart-in") {
      const std::string v = argv[++i];
      // An even length guarantees that v[k + 1] exists below. "0aFF" gives the bytes 0x0A and
      // 0xFF; a repeated switch appends more.
      if (v.size() % 2 != 0) {
        error = "odd number of hex digits in --uart-in";
        return false;
      }
      for (size_t k = 0; k < v.size(); k += 2) {
        const int hi = HexValue(v[k]), lo = HexValue(v[k + 1]);
        if (hi < 0 || lo < 0) {
          error = "bad hex byte in --uart-in";
          return false;
        }
        o.UartIn.push_back(static_cast<uint8_t>(hi << 4 | lo));
      }
    } else if (a == "--steps" || a == "--budget") {
      // Also refuses the same switch given twice. With neither, the mode stays None and the state
      // after the setup is printed without a run.
      if (o.RunMode != RunOptions::Mode::None) {
        error = "give one of --steps and --budget";
        return false;
      }
      int64_t n = 0;
      if (!ParseDecimal(argv[++i], INT64_C(999999999999999999), n)) {
        error = "bad count after " + a;
        return false;
      }
      if (a == "--steps") {
        o.RunMode = RunOptions::Mode::Steps;
        o.Steps = n;
      } else {
        o.RunMode = RunOptions::Mode::Budget;
        o.Budget = emu::EmulatorBudget(static_cast<double>(n));
      }
    } else if (a == "--screen") {
      o.ScreenFile = argv[++i];
    } else {
      error = "unknown switch " + a;
      return false;
    }
  }
  if (o.MainFile.empty()) {
    error = "no MAIN given";
    return false;
  }
  return true;
}

// Digits outside 1 to 4 are dropped, which keeps the index inside the array.
void RunHost::SetLedDigit(int digit, uint8_t segments) {
  if (digit >= 1 && digit <= 4) Digits[digit] = segments;
}

bool WriteScreenPpm(const std::string& path, const std::vector<uint32_t>& pixels) {
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << emu::kScreenWidth << ' ' << emu::kScreenHeight << "\n255\n";
  std::string rgb(pixels.size() * 3, '\0');
  for (size_t i = 0; i < pixels.size(); ++i) {
    // The casts keep the low eight bits, so pixel 0x123456 is written as bytes 12, 34, 56. The
    // vector must hold as many pixels as the header announces.
    rgb[3 * i] = static_cast<char>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<char>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<char>(pixels[i]);
  }
  f << rgb;
  // A failed open or write leaves the stream in a failed state, so this one test covers them all.
  return bool(f.flush());
}

int RunMachine(const RunOptions& o, const emu::TSourceLinesFn& sourceLines, std::ostream& out, std::ostream& err) {
  RunHost host;
  const auto machine = std::make_unique<emu::TK4180Machine>();
  emu::TK4180Machine& m = *machine;
  m.SetEmulatorHost(&host);
  m.ResetEmulator();
  std::vector<uint32_t> screen(emu::kScreenPixels, 0);
  // A null target means no picture is wanted; it is passed to every render and run call and skips
  // the file at the end.
  uint32_t* target = o.ScreenFile.empty() ? nullptr : screen.data();
  m.RenderEmulatorScreen(target);  // as Restart draws it
  for (const auto& [n, v] : o.Registers) m.SetEmulatorRegister(n, v);
  // The first refused byte ends the feeding, but the run still goes ahead with what was accepted.
  for (uint8_t b : o.UartIn)
    if (!m.UartReceiveByte(b)) {
      err << "k41run: the UART receive ring is full\n";
      break;
    }
  if (o.RunMode == RunOptions::Mode::Steps) {
    for (int64_t i = 0; i < o.Steps; ++i) m.RunEmulator(1, target);
    m.RenderEmulatorScreen(target);  // each Step redraws the display
  } else if (o.RunMode == RunOptions::Mode::Budget) {
    m.RunEmulator(o.Budget, target);
  }
  m.SetEmulatorHost(nullptr);

  // Registers holding zero are left out, so a missing line means 0.
  for (int n = 0; n < static_cast<int>(k4180::kRegisterCount); ++n)
    if (const uint32_t v = m.GetEmulatorRegister(n)) out << 'r' << n << ' ' << Hex(v, 8) << '\n';
  out << "leds";
  for (int d = 1; d <= 4; ++d) out << ' ' << Hex(host.Digits[d], 2);
  out << "\nuart-tx";
  for (uint8_t b : host.Sent) out << ' ' << Hex(b, 2);
  out << '\n';
  for (const std::u16string& line : m.ExecutionHistory(sourceLines)) out << "history " << k41::ToUtf8(line) << '\n';
  // Reported errors do not change the exit code; only a failed screen file does, after everything
  // else is printed.
  for (const std::u16string& e : host.Errors) err << "k41run: " << k41::ToUtf8(e) << '\n';
  if (target && !WriteScreenPpm(o.ScreenFile, screen)) {
    err << "k41run: cannot write " << o.ScreenFile << '\n';
    return 2;
  }
  return 0;
}

}  // namespace tools
