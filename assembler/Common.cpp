/*
 * Small conversions and file chores that stand largely on their own. Both image folds clip their
 * range with one helper, then account for cells outside the image by arithmetic instead of
 * visiting them. The rotation takes the source and target of every move from BackupFileName, so
 * both follow one naming scheme. PathInAppFolder, ForceFileDirectories and MakeBackups swallow
 * exceptions; RomanToInt lets its own reach the caller.
 */
#include "assembler/Common.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "assembler/MemoryImage.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "assembler/Assembler.h"

namespace asmb {

namespace {

struct RomanPair {
  int32_t value;
  const char16_t* text;
};

// IntToRoman walks this table from the last entry down, so the values must stay in ascending
// order. The two-letter entries are what turn 4 into IV instead of IIII.
constexpr RomanPair kRoman[13] = {{1, u"I"},    {4, u"IV"},   {5, u"V"},   {9, u"IX"},  {10, u"X"},
                                  {40, u"XL"},  {50, u"L"},   {90, u"XC"}, {100, u"C"}, {400, u"CD"},
                                  {500, u"D"},  {900, u"CM"}, {1000, u"M"}};

uint32_t RomanLetterValue(char16_t c) {
  switch (c) {
    case u'C': return 100;
    case u'D': return 500;
    case u'I': return 1;
    case u'L': return 50;
    case u'M': return 1000;
    case u'V': return 5;
    case u'X': return 10;
    default: return 0;
  }
}

std::u16string Decimal(int64_t n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The cells of [Start, Start + Count - 1] that lie inside the image, as an
// index range, and how many of the range lie outside it.
struct FlashRange {
  int64_t first = 0, last = -1;
  uint64_t outside = 0;
};

FlashRange ClipToImage(int32_t Start, int32_t Count) {
  FlashRange r;
  // 64-bit arithmetic keeps Start + Count - 1 from overflowing. In an image of three cells or
  // more, Start -2 with Count 5 gives lo -2 and hi 2, so cells 0 to 2 are visited and outside
  // becomes 2.
  int64_t lo = Start, hi = static_cast<int64_t>(Start) + Count - 1;
  r.first = std::max<int64_t>(lo, 0);
  r.last = std::min<int64_t>(hi, kMemoryImageSize - 1);
  uint64_t inside = r.first <= r.last ? static_cast<uint64_t>(r.last - r.first + 1) : 0;
  r.outside = static_cast<uint64_t>(Count) - inside;
  return r;
}

void ForceFolderOf(const std::string& path) {
  std::string_view folder = k41::FolderOf(path);
  if (!folder.empty()) k41::ForceDirectories(std::string(folder));
}

}  // namespace

int32_t RomanToInt(std::u16string_view s) {
  uint32_t total = 0, previous = 0;
  for (size_t k = s.size(); k-- > 0;) {
    char16_t c = s[k];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    uint32_t v = RomanLetterValue(c);
    if (v == 0) throw k41::Exception(u"Invalid character: " + std::u16string(1, c));
    // The variable previous holds the letter to the right. XIV adds 5, subtracts 1 and adds 10,
    // giving 14.
    if (previous > v)
      total -= v;
    else
      total += v;
    previous = v;
  }
  return static_cast<int32_t>(total);
}

std::u16string IntToRoman(int32_t n) {
  if (n < 0) return u"Ego operor non agnosco";
  if (n == 0) return u"nihil";
  if (n > 100000) return u"\"Romans they go houses?\"";
  std::u16string out;
  // Greedy from the largest value: 1994 yields M, CM, XC and IV in turn.
  for (int k = 12; k >= 0; --k)
    while (n >= kRoman[k].value) {
      out += kRoman[k].text;
      n -= kRoman[k].value;
    }
  return out;
}

uint32_t SumFlash(int32_t Start, int32_t Count) {
  if (Count < 1) return 0;
  FlashRange r = ClipToImage(Start, Count);
  uint32_t sum = 0;
  for (int64_t a = r.first; a <= r.last; ++a) sum += Asm().MemoryImage[static_cast<size_t>(a)].Value;
  // Each missing cell adds 0xFFFFFFFF, i.e. subtracts one modulo 2^32.
  return sum - static_cast<uint32_t>(r.outside);
}

uint32_t XorFlash(int32_t Start, int32_t Count) {
  if (Count < 1) return 0;
  FlashRange r = ClipToImage(Start, Count);
  uint32_t x = 0;
  for (int64_t a = r.first; a <= r.last; ++a) x ^= Asm().MemoryImage[static_cast<size_t>(a)].Value;
  // Exclusive-or with 0xFFFFFFFF flips every bit and a second one flips them back, so just the
  // parity of the outside count matters.
  return (r.outside & 1u) ? ~x : x;
}

std::u16string PathInAppFolder(std::u16string_view name) {
  try {
    std::string exe(PATH_MAX, '\0');
    ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
    // readlink neither ends the text with a null nor reports truncation, so a completely filled
    // buffer is treated as a failure.
    if (n <= 0 || static_cast<size_t>(n) >= exe.size()) return {};
    exe.resize(static_cast<size_t>(n));
    std::string_view folder = k41::FolderOf(exe);
    if (folder.empty()) return {};
    return k41::FromUtf8(folder) + k41::SlashPath(name);
  } catch (...) {
    return {};
  }
}

void ForceFileDirectories(std::u16string_view name) {
  try {
    ForceFolderOf(k41::NativePath(name));
  } catch (...) {
  }
}

bool IsAllDigits(std::u16string_view s) { return std::all_of(s.begin(), s.end(), IsDigit); }

std::u16string BackupFileName(std::u16string_view name, int32_t i, int32_t count, bool separateDirs) {
  std::u16string path = k41::SlashPath(name);
  size_t cut = path.rfind(u'/');
  cut = cut == std::u16string::npos ? 0 : cut + 1;
  std::u16string folder = path.substr(0, cut), file = path.substr(cut);

  size_t width = (count >= 10 && count < 100) ? 2 : (count >= 100 && count < 1000) ? 3 : 0;
  std::u16string digits = Decimal(i);
  if (digits.size() < width) digits.insert(0, width - digits.size(), u'0');
  std::u16string tag = u"b" + digits;

  if (separateDirs) return folder + u"OrvoBak/" + tag + u"/" + file;
  // A backup of a backup is named after the original, not "b1_b2_...".
  for (size_t d = 1; d <= 4; ++d)
    if (file.size() >= d + 3 && file[0] == u'b' && file[d + 1] == u'_' &&
        IsAllDigits(std::u16string_view(file).substr(1, d))) {
      // For b12_main.asm, d = 1 fails and d = 2 matches, so four characters go and main.asm
      // remains. The size test requires at least one character after the prefix, and the break
      // limits removal to one prefix.
      file.erase(0, d + 2);
      break;
    }
  return folder + u"OrvoBak/" + tag + u"_" + file;
}

void MakeBackups(std::u16string_view name, int32_t count, bool separateDirs) {
  try {
    if (count <= 0) return;
    std::string file = k41::NativePath(name);
    if (!k41::FileExists(file)) return;
    // Runs from the oldest generation down, so each file is moved before its name is reused: for
    // count 3 the steps are 2 to 3, 1 to 2, then the file to 1. Going upward would overwrite
    // generation 2 before it had been kept.
    for (int32_t i = count; i >= 1; --i) {
      std::string dst = k41::NativePath(BackupFileName(name, i, count, separateDirs));
      ForceFolderOf(dst);
      if (i > 1) {
        std::string src = k41::NativePath(BackupFileName(name, i - 1, count, separateDirs));
        k41::DeleteFile(dst);
        k41::MoveFileReplacing(src, dst);
      } else {
        k41::CopyFileReplacing(file, dst);
      }
    }
  } catch (...) {
  }
}

}  // namespace asmb
