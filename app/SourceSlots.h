// The source slots of the main window: slot 0 is the main source (the one
// that is assembled), INCLUDE opens the others. A slot keeps its number while
// it is in use: the number is the source's identity in the image cells.
//
// The slot's text control is either a plain memo or the editor control; both
// are reached through TSourceText so the table does not care which.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/CodePage.h"

namespace app {

constexpr int32_t kSourceSlotCount = 33;
constexpr const char16_t* kNewSourceName = u"NEWFILE.ASM";

// The text control of a slot, memo or editor.
class TSourceText {
 public:
  virtual ~TSourceText() = default;
  virtual std::vector<std::u16string> GetLines() const = 0;
  virtual void SetLines(const std::vector<std::u16string>& lines) = 0;
  virtual bool Modified() const = 0;
  virtual void SetModified(bool modified) = 0;
};

// How a source file was written, so it goes back the same way.
struct TTextFormat {
  k41::TextEncoding Encoding = k41::TextEncoding::Utf8;
  k41::LineEnding LineEnding = k41::LineEnding::LF;
  bool FinalLineEnd = true;
};

struct TSource {
  std::u16string FileName;   // full name; empty for a source never named
  std::u16string ShortName;  // file-name part, or "NEWFILE.ASM"; the tab caption
  bool InUse = false;        // the slot has its tab
  TSourceText* Text = nullptr;
  // The lines handed to the assembler: a copy of the text taken when a run
  // starts, so edits during the run cannot move them.
  std::vector<std::u16string> Lines;
  TTextFormat Format;
  // The editor could not keep every character of the file: it is shown
  // read-only and never written back.
  bool Lossy = false;
};

extern std::array<TSource, kSourceSlotCount> SourceSlots;

// Every slot free.
void InitSourceSlots();

// The lowest slot whose FileName (case-sensitive) / ShortName equals name; -1.
int32_t FindSourceFN(const std::u16string& fileName);
int32_t FindSourceTabName(const std::u16string& name);
// The lowest slot not in use; -1 when all are.
int32_t GetFreeSourceTab();

// The file-name part of a full name, "\" or "/" separated; "NEWFILE.ASM" for
// an empty name.
std::u16string ShortNameOf(const std::u16string& fileName);
// Sets the slot's ShortName from its FileName.
void UpdateSlotShortName(int32_t n);

// A name relative to the current folder made absolute; an absolute or empty
// name as it stands.
std::u16string AbsoluteName(const std::u16string& name);

// Completes a source file name: a relative name lies in the main source's
// folder (the program's folder while the main source has no name, the
// current folder while its name has no folder), and a name whose folder does
// not exist goes there too. appPath is the program's own path.
std::u16string CheckFilePath(const std::u16string& fileName, const std::u16string& appPath);

// Whether any slot's text is modified.
bool bOrvoDirtySources();

// The rotating backups of every named source (modified or not), before the
// sources are written; nothing when count < 1.
void OrvoSaveBackups(int32_t count, bool separateDirs);

// File names here are taken as they are: "\" is a character of the name
// (names from a source, a definition or a setting are given with "/" by the
// caller).
//
// A source file's lines and how it was written. A file that does not exist
// gives false; one that cannot be read, is not a regular file or is larger
// than a source can be raises k41::Exception naming the file and the reason,
// and lines and format are left as they were.
bool LoadSourceFile(const std::u16string& fileName, std::vector<std::u16string>& lines, TTextFormat& format);
// Whether every character has a byte in the system code page.
bool FitsCodePage(const std::vector<std::u16string>& lines);
// Writes the lines in the given format through a temporary file renamed over
// the target; raises k41::Exception (the old file untouched) on failure.
// Lines the code page cannot hold are written as UTF-8 instead of losing
// characters to "?": the format written is returned.
TTextFormat SaveSourceFile(const std::u16string& fileName, const std::vector<std::u16string>& lines,
                           const TTextFormat& format);
// Lines as a CR LF text (definitions, symbol listings) written atomically, in
// the code page when it holds them, else UTF-8; raises k41::Exception on
// failure.
void SaveTextFileCRLF(const std::u16string& fileName, const std::vector<std::u16string>& lines);

}  // namespace app
