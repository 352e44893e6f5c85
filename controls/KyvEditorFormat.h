// The editor's formatted document: a checksummed binary file that keeps, with
// each line's text, its per-line fields, and the document's own state. This
// module holds the buffered write and read primitives and the record codec;
// the editor builds its lines from the records only once the whole file has
// been read, so a file it refuses leaves the old document in place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ctl {

// The header string's text (the file starts with its length word, 53).
extern const std::string_view kKvxHeader;
// Whether bytes begin as a formatted document does: the length word, then
// the header.
bool StartsAsKvxFile(std::string_view bytes);

// Bits of the document flag word: which optional fields the records hold.
namespace KvxFlag {
enum : uint16_t {
  DocumentStatus = 0x0001,
  DocumentSelection = 0x0002,
  DocumentTabs = 0x0004,
  DocumentUser = 0x0008,
  LineTimeDate = 0x0100,
  LineFlags = 0x0200,
  LineMarks = 0x0400,
  LineUser = 0x0800,
  LineErrors = 0x1000,
  LineSession = 0x2000,
  LineAuthor = 0x4000,
};
}

constexpr uint32_t kKvxBufferSize = 1048576;
constexpr uint32_t kKvxNoLimit = 2147483647;

// The primitives. Writing assembles the whole file in Buffer (it is written
// to disk in one piece and renamed into place); reading takes the file's
// bytes and never reads past the limit BufEnd or the data's end BufLen:
// such reads give 0, do not move and set Overrun.
class TKvxBuffer {
 public:
  std::string Buffer;
  uint32_t BufStart = 0, BufPtr = 0, BufEnd = 0, BufLen = 0;
  uint16_t CheckSum = 0;
  bool Overrun = false;

  void BeginSave();
  void SaveByte(uint8_t B);
  void SaveWord(uint16_t W);
  void SaveLong(int32_t I);
  void SaveString(std::string_view S);  // at most 65,535 bytes (raises k41::Exception)
  void SaveBlock(const void* Data, uint32_t Length);
  void SaveWordAt(uint32_t Addr, uint16_t W);
  void SaveFlush();

  void BeginLoad(std::string Bytes);
  int ReadByte();
  uint16_t ReadWord();
  int32_t ReadLong();
  std::string ReadString();
  std::string ReadShortText();
  void ReadBlock(void* Data, uint32_t Length);
};

struct TKvxDocRecord {
  uint16_t Version = 512;
  uint16_t Flags = 0;
  int32_t Stamp = 0, Session = 0;
  std::string Comment;
  int32_t Row = 1, Column = 1, NestLvl = 0, UserFlags = 0;
  bool ReadOnly = false;
  int32_t SelX1 = 0, SelY1 = 0, SelX2 = 0, SelY2 = 0;
  uint8_t TabMode = 0;
  int32_t TabWidth = 8;
  std::string TabLine;
  // Reading: where the user block starts in the file, the length it announces,
  // and where its bytes end (at most the record's end; reads past it give 0).
  uint32_t UserPos = 0, UserLen = 0, UserEnd = 0;
};

struct TKvxLineRecord {
  std::string Text;
  uint8_t Flags = 0;
  int32_t Stamp = 0, Session = 0;
  uint16_t UserFlags = 0;
  std::string ErrorMsg, ErrorMsgIgnore;
  uint8_t Mark = 0;
  std::string Author;
  uint32_t UserPos = 0, UserLen = 0, UserEnd = 0;  // as in the document record
};

// Writes a user block's bytes with the Save primitives.
using TKvxUserWriter = std::function<void()>;

// One record each, framed and summed. Raise k41::Exception when a text, a
// user block or the record is too long for its 16-bit length.
void SaveKvxHeader(TKvxBuffer& b);
void SaveKvxDocRecord(TKvxBuffer& b, const TKvxDocRecord& d, const TKvxUserWriter& user);
void SaveKvxLineRecord(TKvxBuffer& b, uint16_t F, const TKvxLineRecord& l, const TKvxUserWriter& user);

struct TKvxFile {
  TKvxDocRecord Doc;
  std::vector<TKvxLineRecord> Lines;
  // A damaged line record ends the lines: its line number (the lines before
  // it are in Lines) and what is wrong with it. 0 when the file read whole.
  int32_t DamagedLine = 0;
  std::u16string Damage;
};

// Reads a formatted file from b (after BeginLoad). False when the file does
// not start with the header (it is then plain text). Fields and user blocks
// past the end of their record read as 0; zero bytes after the last record
// end the file; the caret and the selection are brought inside the lines.
// A line record that is cut short or does not match its sum (or anything but
// zero bytes after an empty record) ends the lines and is named in
// DamagedLine and Damage. A damaged document record, a value out of its
// range, or a file too large raises k41::Exception.
bool ReadKvxFile(TKvxBuffer& b, TKvxFile& out);

}  // namespace ctl
