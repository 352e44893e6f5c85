/*
 * Supplies the editor's key map and token words and looks tokens up while text is coloured. The
 * word table becomes lines of eight hex digits, a blank and a word; WriteEditorSupportFiles puts
 * them on disk where no such file exists, and LoadTokenFile reads that format back into a trie.
 * OnIdentSearch then returns the stored number as the token code, while OnSymbolSearch uses fixed
 * tables of its own. The line format therefore ties the text builder and the reader together.
 * CalcValueToInt stands apart from this path.
 */
#include "app/EditorSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <memory>

#include "controls/KyvEditorKeys.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

namespace app {

namespace {

// The words every editor colours, in groups; each gets the built-in token code.
const char* const kTokenGroups[][100] = {
    {"add", "adc", "sub", "sbc", "and", "mul", "inc", "dec", "com", "neg", "cp", "cpc", "or", "eor", "xor", "jr",
     "jl", "br", "call", "jp", "ret", "reti", "retf", "ld", "lsl", "lsr", "asr", "rol", "ror", "tst", "clr", "slam",
     "rorc", nullptr},
    {"eq", "ne", "z", "nz", "c", "nc", "s", "ns", "v", "nv", "m", "p", "slt", "sgte", "ult", "ugte", "lock", "nf",
     "f", nullptr},
    {"nop", "andnot", "div", "as", "ls", "rot", nullptr},
    {"dw", "ds", "dv", "include", "include_bin", "def", "enabled", "org", "output_bin", "orvoprint", "orvoprinthex",
     "orvoprintroman", "if", "else", "elseif", "elif", "endif", "loop", "lend", "struct", "send", "repeat", "until",
     "while", "wend", "import_bin", "inv", "end", "export_sym", "export_regs", "macro", "mend", "endm", "endp",
     "endw", "endl", "endmacro", "proc", "pend", "for", "to", "step", "fend", "next", "retp", "noflow", "segment",
     nullptr},
    {"mod", "round", "flt", "float", "sin", "cos", "tan", "log", "exp", "ln", "asin", "acos", "atan", "abs", "int",
     "frac", "sqrt", "length", nullptr},
    {"orvoerror", "orvoerrorhex", "orvoabort", "output_intel", "output_srec", "output_unit", "output_motorola",
     "output_vantrel", "variable_def", "highlight", "true", "false", "orvover", "high", "low", "word", "rand", "equ",
     "not", "reg", "aliasreg", "sum_flash", "xor_flash", "space", "bitmap", "invbitmap", "optionbool", "optionlist",
     "optionint", "optionfloat", "optionsize", "switch", "case", "endcase", "endswitch", "default", "referenced",
     "align", "s0f", "s1f", "s2f", "s3f", "s4f", "s0t", "s1t", "s2t", "s3t", "s4t", "setlinkpool", "setfreepool",
     "freereg", "flash_file", nullptr},
};

// Must stay exactly eight hex digits, because LoadTokenFile takes the word from the tenth
// character on.
constexpr const char* kBuiltInTokenCode = "80000000";

std::vector<std::u16string> MakeSupportText() {
  std::vector<std::u16string> t;
  t.push_back(u"file keymap.dat");
  for (const std::string& l : SupportKeyMapLines()) t.push_back(k41::FromCodePage(l));
  t.push_back(u"file k41.tok");
  for (const auto& group : kTokenGroups) {
    // The nullptr that closes each group ends this walk, so a new word has to go before it.
    for (const char* const* w = group; *w; ++w) t.push_back(k41::FromCodePage(std::string(kBuiltInTokenCode) + ' ' + *w));
    // The blank line only separates the groups; LoadTokenFile skips it as too short.
    t.push_back(u"");
  }
  // At eleven characters this line is long enough to be an entry; only its semicolon makes
  // LoadTokenFile skip it.
  t.push_back(u"; Registers");
  for (int r = 0; r < 128; ++r) t.push_back(k41::FromCodePage(std::string(kBuiltInTokenCode) + " r" + std::to_string(r)));
  return t;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Changes ASCII letters only; other bytes of the code page pass through unchanged, whatever the
// locale.
std::string AsciiCase(std::string s, bool upper) {
  for (char& c : s) {
    if (upper && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

// A file created only where none is, so an edited one is never overwritten.
class TNewFile {
 public:
  explicit TNewFile(const std::u16string& name) {
    // O_EXCL makes the existence test and the creation one step. An existing file leaves the
    // descriptor at -1, which IsOpen reports as not open.
    if (!name.empty()) FFd = ::open(k41::NativePath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  }
  ~TNewFile() { Close(); }
  // A copy would close the same descriptor a second time.
  TNewFile(const TNewFile&) = delete;
  TNewFile& operator=(const TNewFile&) = delete;
  bool IsOpen() const { return FFd >= 0; }
  void WriteLine(const std::u16string& line) {
    std::string bytes = k41::ToCodePage(line) + "\r\n";
    const char* p = bytes.data();
    size_t left = bytes.size();
    // write may take fewer bytes than it was given, so the rest is offered again until nothing is
    // left.
    while (FFd >= 0 && left > 0) {
      const ssize_t n = ::write(FFd, p, left);
      if (n <= 0) {
        Close();  // a full disk ends this file; the others are still tried
        return;
      }
      p += n;
      left -= size_t(n);
    }
  }
  void Close() {
    if (FFd >= 0) ::close(FFd);
    // The -1 turns a second Close, such as the destructor's, into a no-op.
    FFd = -1;
  }

 private:
  int FFd = -1;
};

}  // namespace

// Entries are matched by their exact text, so a built-in line worded or spaced differently passes
// through unchanged. The insert entry is the one that becomes two lines.
std::vector<std::string> SupportKeyMapLines() {
  std::vector<std::string> out;
  for (const std::string& l : ctl::BuiltInKeyMapping()) {
    if (l == "0 0 0 INS InsertFlip") {
      // The main window keeps the insert mode, one for all editors.
      out.push_back("0 0 0 INS ToolEvent46");
      out.push_back("1 0 1 INS ToolEvent47");
    } else if (l == "0 x 1 F12 ToolEvent24") {
      out.push_back("0 x 1\tF12 ToolEvent24");
    } else if (l == "1 x 0 F12 ToolEvent36") {
      out.push_back("1 x 0\tF12 ToolEvent36");
    } else {
      out.push_back(l);
    }
  }
  return out;
}

const std::vector<std::u16string>& EditorSupportText() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<std::u16string> text = MakeSupportText();
  return text;
}

void WriteEditorSupportFiles(const std::vector<std::u16string>& lines,
                             const std::function<std::u16string(const std::u16string&)>& pathOf) {
  std::unique_ptr<TNewFile> file;
  for (const std::u16string& l : lines) {
    if (l.starts_with(u"file")) {
      // Closes the previous file before the next is opened. Lines that follow a header without a
      // name, or come before the first header, are dropped.
      file.reset();
      // The name starts at the sixth character: "file k41.tok" gives "k41.tok".
      const std::u16string name = l.size() > 5 ? l.substr(5) : std::u16string();
      if (!name.empty()) file = std::make_unique<TNewFile>(pathOf(name));
    } else if (file && file->IsOpen()) {
      file->WriteLine(l);
    }
  }
}

void LoadTokenFile(asmb::TStringHashTrie& trie, const std::u16string& fileName) {
  trie.Clear();
  std::string bytes;
  if (fileName.empty() || !k41::ReadWholeFile(k41::NativePath(fileName), bytes)) return;
  for (const std::u16string& wide : k41::SplitLines(k41::DecodeText(bytes).text)) {
    // Ten characters is the shortest entry: eight digits, one separator and a one-letter word, as
    // in "80000000 z".
    if (wide.size() < 10 || wide[0] == u';') continue;
    const std::string line = k41::ToCodePage(wide);
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
      // Ends the whole reading, not just this line; words added before it stay in the trie.
      if (!IsHexDigit(line[size_t(i)])) return;
      const char c = line[size_t(i)];
      // Setting bit 0x20 folds A-F to a-f, so 'A' and 'a' both give 10. The test against '9'
      // suffices because IsHexDigit has already passed c.
      const uint32_t d = c <= '9' ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10);
      value = (value << 4) | d;
    }
    const std::string word = line.substr(9);
    // Just these two spellings are entered; a mixed one such as "Add" is not.
    trie.Add(AsciiCase(word, true), value);
    trie.Add(AsciiCase(word, false), value);
  }
}

void OnSymbolSearch(const std::string& S, int SPosn, int Length, int& Size, int& Code) {
  if (SPosn < 1 || Length < 1 || size_t(SPosn) > S.size()) return;
  const char c1 = S[size_t(SPosn) - 1];
  // A zero stands for no second character, which skips the pair table.
  const char c2 = Length >= 2 && size_t(SPosn) < S.size() ? S[size_t(SPosn)] : '\0';
  struct TForm {
    char a, b;
    int code;
  };
  static constexpr TForm kPairs[] = {
      {'>', '>', 1},        {'>', '=', 6},        {'<', '<', 0},        {'<', '>', 3},
      {'<', '=', 7},        {'/', '/', 0x140000}, {'/', '*', 0x240001}, {'*', '/', 0x340002},
      {'(', '*', 0x240001}, {'*', ')', 0x340002}, {'{', '{', 0x440003}, {'}', '}', 0x540004}};
  static constexpr TForm kSingles[] = {{';', 0, 0x140000}, {'=', 0, 2}, {'>', 0, 4}, {'<', 0, 5}};
  // Pairs go before singles, or ">=" would be taken as ">" with code 4 instead of as one token of
  // size 2 with code 6. With no match at all, Size and Code keep the caller's values.
  if (c2)
    for (const TForm& f : kPairs)
      if (f.a == c1 && f.b == c2) {
        Size = 2;
        Code = f.code;
        return;
      }
  for (const TForm& f : kSingles)
    if (f.a == c1) {
      Size = 1;
      Code = f.code;
      return;
    }
}

void OnIdentSearch(const asmb::TStringHashTrie& trie, const std::string& S, int SPosn, int Length, int& Size,
                   int& Code) {
  if (SPosn < 1 || Length < 1 || size_t(SPosn) > S.size()) return;
  uint32_t data = 0;
  if (trie.Find(S.substr(size_t(SPosn) - 1, size_t(Length)), data)) {
    Size = Length;
    // The bit pattern is kept, so 0x80000000 arrives as a negative int.
    Code = int(data);
  }
}

int64_t CalcValueToInt(double Value) {
  // In the default rounding mode nearbyint sends halves to the even neighbour, so 2.5 alone would
  // give 2; with the nudge it gives 3. For -2.5 the result is -2.
  const double v = std::nearbyint(Value + 0.00000001);
  // A field can hold anything a double can; what no integer holds reads as 0.
  if (!(v >= -9.2233720368547758e18 && v < 9.2233720368547758e18)) return 0;
  // The negated range test above also turns NaN away, since its comparisons are false. The upper
  // bound is exclusive because 2^63 itself does not fit, and casting such a value would be
  // undefined.
  return int64_t(v);
}

}  // namespace app
