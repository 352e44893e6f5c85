/*
 * Keeps the fixed table of source slots and carries source text between files and lists of lines.
 * The lookups scan the table upwards from slot 0 and answer -1 when nothing fits, while slot 0's
 * file name also decides which folder relative names are completed from. Loading turns a file's
 * bytes into lines plus a TTextFormat, and saving takes that format back, so encoding and line
 * ends survive the round trip. File trouble leaves here as a k41::Exception, apart from a file
 * that does not exist when loading.
 */
#include "app/SourceSlots.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "assembler/Common.h"
#include "controls/KyvEditorFormat.h"
#include "platform/Exception.h"
#include "platform/Files.h"

namespace app {

std::array<TSource, kSourceSlotCount> SourceSlots;

// Text is a plain pointer: resetting a slot forgets its control without deleting it.
void InitSourceSlots() {
  for (TSource& s : SourceSlots) s = TSource();
}

int32_t FindSourceFN(const std::u16string& fileName) {
  // InUse is tested first, so a name left behind in a free slot is not found.
  for (int32_t i = 0; i < kSourceSlotCount; ++i)
    if (SourceSlots[size_t(i)].InUse && SourceSlots[size_t(i)].FileName == fileName) return i;
  return -1;
}

int32_t FindSourceTabName(const std::u16string& name) {
  for (int32_t i = 0; i < kSourceSlotCount; ++i)
    if (SourceSlots[size_t(i)].InUse && SourceSlots[size_t(i)].ShortName == name) return i;
  return -1;
}

int32_t GetFreeSourceTab() {
  for (int32_t i = 0; i < kSourceSlotCount; ++i)
    if (!SourceSlots[size_t(i)].InUse) return i;
  return -1;
}

std::u16string ShortNameOf(const std::u16string& fileName) {
  if (fileName.empty()) return kNewSourceName;
  // Either separator ends the folder, whichever comes last. A name that ends in a separator gives
  // an empty string, not the new-file name.
  const size_t p = fileName.find_last_of(u"/\\");
  return p == std::u16string::npos ? fileName : fileName.substr(p + 1);
}

void UpdateSlotShortName(int32_t n) {
  // A number outside the table is ignored, so a -1 from one of the lookups does no harm here.
  if (n < 0 || n >= kSourceSlotCount) return;
  SourceSlots[size_t(n)].ShortName = ShortNameOf(SourceSlots[size_t(n)].FileName);
}

namespace {
// The folder part with its last separator, "" when there is none.
std::u16string FolderPart(const std::u16string& name) {
  const size_t p = name.find_last_of(u"/\\");
  return p == std::u16string::npos ? std::u16string() : name.substr(0, p + 1);
}

bool IsAbsoluteName(const std::u16string& name) { return !name.empty() && (name[0] == u'/' || name[0] == u'\\'); }
}  // namespace

std::u16string AbsoluteName(const std::u16string& name) {
  if (name.empty() || IsAbsoluteName(name)) return name;
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(k41::NativePath(name), ec);
  // Normalising folds "." and ".." by text alone, without asking the disk: "a/../b.asm" under /w
  // becomes "/w/b.asm". When the current folder cannot be determined, the name goes back
  // unchanged.
  return ec ? name : k41::FromUtf8(p.lexically_normal().string());
}

std::u16string CheckFilePath(const std::u16string& fileName, const std::u16string& appPath) {
  // The program's folder stands in only while the main source has no name:
  // a main source named without a folder lies in the current one.
  const std::u16string& mainName = SourceSlots[0].FileName;
  std::u16string mainFolder = FolderPart(mainName.empty() ? appPath : AbsoluteName(mainName));
  // The folder is empty when appPath has no separator, or when a bare main name could not be made
  // absolute.
  if (mainFolder.empty()) mainFolder = u"./";
  std::u16string name = fileName;
  // A relative name, with a folder or without, is named from the main source's folder.
  if (!IsAbsoluteName(name)) name = mainFolder + name;
  const std::u16string folder = FolderPart(name);
  // With the main source "/w/main.asm", "inc/a.asm" becomes "/w/inc/a.asm"; if /w/inc does not
  // exist, the folder is dropped and the result is "/w/a.asm". Whether the file itself exists is
  // not checked.
  if (folder.empty() || !k41::DirectoryExists(k41::NativePath(folder))) name = mainFolder + ShortNameOf(name);
  return name;
}

bool bOrvoDirtySources() {
  for (const TSource& s : SourceSlots)
    if (s.InUse && s.Text && s.Text->Modified()) return true;
  return false;
}

void OrvoSaveBackups(int32_t count, bool separateDirs) {
  if (count < 1) return;
  // The backups read "\" as a separator: a name that holds one as a
  // character would have another file's backups rotated.
  for (const TSource& s : SourceSlots)
    if (s.InUse && !s.FileName.empty() && s.FileName.find(u'\\') == std::u16string::npos)
      asmb::MakeBackups(s.FileName, count, separateDirs);
}

namespace {
// The error number arrives by value, taken before the message is built, so calls made while
// building it cannot change the reason reported.
[[noreturn]] void RaiseFileError(const char16_t* what, const std::u16string& fileName, int e) {
  throw k41::Exception(std::u16string(what) + fileName + u": " + k41::FromUtf8(k41::FileErrorText(e)));
}
}  // namespace

bool LoadSourceFile(const std::u16string& fileName, std::vector<std::u16string>& lines, TTextFormat& format) {
  std::string bytes;
  if (!k41::ReadWholeFile(k41::ToUtf8(fileName), bytes)) {
    if (errno == ENOENT) return false;
    RaiseFileError(u"Cannot read ", fileName, errno);
  }
  // Read as text, a formatted document would be written back as text,
  // destroying it: it opens only as itself, in the editor mode.
  if (ctl::StartsAsKvxFile(bytes))
    throw k41::Exception(u"Cannot read " + fileName + u": it is a formatted document, which only the editor mode opens");
  try {
    const k41::DecodedText d = k41::DecodeText(bytes);
    // Swapping with a temporary frees the raw bytes now, so they do not take up memory beside the
    // decoded text and its lines.
    std::string().swap(bytes);
    // Split into a local first: the steps that can run out of memory are over before format or
    // lines is touched, which keeps both unchanged on failure.
    std::vector<std::u16string> read = k41::SplitLines(d.text);
    format.Encoding = d.encoding;
    format.LineEnding = d.lineEnding;
    // "a\nb" gives false and "a\nb\n" gives true. An empty file gives false, so saving it does not
    // add a line end.
    format.FinalLineEnd = !d.text.empty() && (d.text.back() == u'\n' || d.text.back() == u'\r');
    lines = std::move(read);
  } catch (const std::bad_alloc&) {
    RaiseFileError(u"Cannot read ", fileName, ENOMEM);
  }
  return true;
}

bool FitsCodePage(const std::vector<std::u16string>& lines) {
  // The conversion answers "?" for a character the code page lacks, so a "?" that was not one in
  // the text marks a loss.
  for (const std::u16string& l : lines)
    for (char16_t c : l)
      if (k41::WideToCodePage(c) == '?' && c != u'?') return false;
  return true;
}

namespace {
// The format is a copy: a switch to UTF-8 reaches the caller through the return value alone.
TTextFormat WriteLines(const std::u16string& fileName, const std::vector<std::u16string>& lines,
                       TTextFormat format) {
  if (format.Encoding == k41::TextEncoding::CodePage && !FitsCodePage(lines))
    format.Encoding = k41::TextEncoding::Utf8;
  const std::u16string_view eol = k41::LineEndText(format.LineEnding);
  std::u16string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    // Line ends go between lines, and after the last one only if the format asks: "a" and "b" give
    // "a\nb" or "a\nb\n".
    if (i + 1 < lines.size() || format.FinalLineEnd) text += eol;
  }
  if (!k41::WriteFileAtomic(k41::ToUtf8(fileName), k41::EncodeText(text, format.Encoding)))
    RaiseFileError(u"Cannot write ", fileName, errno);
  return format;
}
}  // namespace

TTextFormat SaveSourceFile(const std::u16string& fileName, const std::vector<std::u16string>& lines,
                           const TTextFormat& format) {
  return WriteLines(fileName, lines, format);
}

void SaveTextFileCRLF(const std::u16string& fileName, const std::vector<std::u16string>& lines) {
  // FinalLineEnd keeps its default of true, so the last line ends in CR LF as well.
  TTextFormat f;
  f.Encoding = k41::TextEncoding::CodePage;
  f.LineEnding = k41::LineEnding::CRLF;
  WriteLines(fileName, lines, f);
}

}  // namespace app
