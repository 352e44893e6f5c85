/*
 * Turns the editor's document into bytes and back: a header string, one document record, then a
 * record for each line. BeginRecord reserves the checksum and length words, the Save calls add up
 * each byte, and EndRecord fills both in, so records cannot be nested. When reading,
 * TRecordReader::Open checks the frame before a field is read and limits the Read calls to the
 * record, and Close moves on to the next. The document's flag word decides which optional fields
 * the line records hold, so writer and reader must test the same flags in the same order.
 */
#include "controls/KyvEditorFormat.h"

#include <cstring>

#include "platform/Exception.h"

namespace ctl {

// The length is given because it must match the literal: 50 characters of text, then CR, LF and
// 0x1A.
const std::string_view kKvxHeader("Dokvale File - Open only with Qyx Certified Editor\r\n\x1A", 53);

namespace {

// The largest length a 16-bit word can hold.
constexpr uint32_t kMaxLen = 65535;

[[noreturn]] void TooLong(const char16_t* what) {
  throw k41::Exception(std::u16string(what) + u" is too long for the formatted document (at most 65535 bytes)");
}

// A short text holds at most 255 bytes.
void SaveShortText(TKvxBuffer& b, std::string_view s, size_t max) {
  // Longer text is cut, not refused: 12 bytes with a max of 9 are saved as a length byte of 9 and
  // the first 9 bytes. The max must not exceed 255.
  if (s.size() > max) s = s.substr(0, max);
  b.SaveByte(static_cast<uint8_t>(s.size()));
  b.SaveBlock(s.data(), static_cast<uint32_t>(s.size()));
}

// The length is known only after the writer has run, so a zero word holds its place. If u is 100
// and the writer saves 5 bytes, BufEnd is 107 and the length is 107 - 100 - 2 = 5. Without a
// writer the block has length 0.
void SaveUserBlock(TKvxBuffer& b, const TKvxUserWriter& user) {
  const uint32_t u = b.BufPtr;
  b.SaveWord(0);
  if (user) user();
  const uint32_t len = b.BufEnd - u - 2;
  if (len > kMaxLen) TooLong(u"A user block");
  b.SaveWordAt(u, static_cast<uint16_t>(len));
}

// The two zero words add nothing to the sum, so their real values can be filled in later. The
// returned address must be handed to EndRecord.
uint32_t BeginRecord(TKvxBuffer& b) {
  b.CheckSum = 0;
  const uint32_t p = b.BufPtr;
  b.SaveWord(0);
  b.SaveWord(0);
  return p;
}

// The length goes in first because it is part of the sum; the complement of the sum comes last.
// Fields 1, 2, 3 give 6, the length 3 makes 9, and 0xFFF6 is stored.
void EndRecord(TKvxBuffer& b, uint32_t p) {
  const uint32_t len = b.BufEnd - p - 4;
  if (len > kMaxLen) TooLong(u"A record");
  b.SaveWordAt(p + 2, static_cast<uint16_t>(len));
  b.SaveWordAt(p, static_cast<uint16_t>(~b.CheckSum));
}

// Reading one record: checks its frame and sum, sets the limit to its end.
class TRecordReader {
 public:
  explicit TRecordReader(TKvxBuffer& b) : b_(b) {}

  // What is wrong with the frame at BufPtr, or nullptr when it is intact.
  const char16_t* Open() {
    const uint32_t at = b_.BufPtr;
    // BufPtr is not past BufLen here, so the subtraction cannot wrap.
    if (b_.BufLen - at < 4) return u"is cut short";
    // Without the cast, bytes from 0x80 up could turn negative where char is signed.
    const auto byte = [&](uint32_t i) { return static_cast<uint8_t>(b_.Buffer[i]); };
    const uint16_t c = static_cast<uint16_t>(byte(at) | byte(at + 1) << 8);
    const uint32_t n = byte(at + 2) | byte(at + 3) << 8;
    // Compares with what is left instead of adding n to an address.
    if (b_.BufLen - at - 4 < n) return u"runs past the end of the file";
    uint16_t s = 0;
    // Covers the length word and the fields, but not the checksum word. Added to the stored
    // complement, an intact record gives 0xFFFF, as in 9 + 0xFFF6.
    for (uint32_t i = at + 2; i < at + 4 + n; ++i) s = static_cast<uint16_t>(s + byte(i));
    if (static_cast<uint16_t>(c + s) != 0xFFFF) return u"has a wrong checksum";
    // The position and limit change only for an intact record; after a failure BufPtr still points
    // at the frame.
    b_.BufPtr = at + 4;
    b_.BufEnd = at + 4 + n;
    return nullptr;
  }

  // A user block: where it starts, the length it announces, and where its
  // bytes end, at the record's end at the latest. Skipped.
  void UserBlock(uint32_t& pos, uint32_t& len, uint32_t& end) {
    len = b_.ReadWord();
    pos = b_.BufPtr;
    // If 10 bytes are announced but only 4 are left in the record, end is pos + 4 while len keeps
    // the 10.
    end = b_.BufEnd - pos < len ? b_.BufEnd : pos + len;
    b_.BufPtr = end;
  }

  // Fields past the record's end have read as 0; bytes of a later
  // version's fields are skipped.
  void Close() {
    // BufPtr must take the record's end before the limit is lifted.
    b_.BufPtr = b_.BufEnd;
    b_.BufEnd = kKvxNoLimit;
  }

 private:
  TKvxBuffer& b_;
};

[[noreturn]] void DocDamaged(const char16_t* what) {
  throw k41::Exception(std::u16string(u"The formatted document is damaged: the document record ") + what);
}

// Also true when nothing is left from that position on.
bool ZeroFrom(const TKvxBuffer& b, uint32_t from) {
  for (uint32_t i = from; i < b.BufLen; ++i)
    if (b.Buffer[i] != 0) return false;
  return true;
}

std::u16string LineName(size_t n) {
  std::string d = std::to_string(n);
  // Decimal digits are plain ASCII, so each char can be widened by itself.
  return u"the record of line " + std::u16string(d.begin(), d.end());
}

}  // namespace

// Must come before the first Save call: SaveByte appends correctly only while BufPtr is not past
// the end of Buffer.
void TKvxBuffer::BeginSave() {
  Buffer.clear();
  BufStart = BufPtr = BufEnd = BufLen = 0;
  CheckSum = 0;
  Overrun = false;
}

// Overwrites inside Buffer and appends at its end. BufEnd keeps the furthest position written,
// from which the record and user block lengths are taken.
void TKvxBuffer::SaveByte(uint8_t B) {
  CheckSum = static_cast<uint16_t>(CheckSum + B);
  if (BufPtr < Buffer.size()) Buffer[BufPtr] = static_cast<char>(B);
  else Buffer.push_back(static_cast<char>(B));
  ++BufPtr;
  if (BufPtr > BufEnd) BufEnd = BufPtr;
  if (BufEnd - BufStart >= kKvxBufferSize) SaveFlush();
}

// The low byte goes first: 0x1234 is saved as 34 12.
void TKvxBuffer::SaveWord(uint16_t W) {
  SaveByte(static_cast<uint8_t>(W));
  SaveByte(static_cast<uint8_t>(W >> 8));
}

void TKvxBuffer::SaveLong(int32_t I) {
  // Shifting the unsigned value keeps the bit pattern of negative numbers: -2 is saved as FE FF FF
  // FF.
  const uint32_t u = static_cast<uint32_t>(I);
  SaveWord(static_cast<uint16_t>(u));
  SaveWord(static_cast<uint16_t>(u >> 16));
}

void TKvxBuffer::SaveString(std::string_view S) {
  // Checked before the length word is written, so a refused text adds no bytes.
  if (S.size() > kMaxLen) TooLong(u"A text");
  SaveWord(static_cast<uint16_t>(S.size()));
  SaveBlock(S.data(), static_cast<uint32_t>(S.size()));
}

void TKvxBuffer::SaveBlock(const void* Data, uint32_t Length) {
  const auto* p = static_cast<const uint8_t*>(Data);
  for (uint32_t i = 0; i < Length; ++i) SaveByte(p[i]);
}

// Fills in a word reserved earlier and leaves BufPtr where it is. The new bytes are added to the
// sum and the old ones are not taken off, so the sum is right only if the place held zeros.
void TKvxBuffer::SaveWordAt(uint32_t Addr, uint16_t W) {
  // only inside what was written
  if (Addr > BufEnd || BufEnd - Addr < 2) return;
  Buffer[Addr] = static_cast<char>(W & 0xFF);
  Buffer[Addr + 1] = static_cast<char>(W >> 8);
  CheckSum = static_cast<uint16_t>(CheckSum + (W & 0xFF) + (W >> 8));
}

// The file is written in one piece when it is complete; a flush only marks
// what is final.
void TKvxBuffer::SaveFlush() { BufStart = BufEnd; }

void TKvxBuffer::BeginLoad(std::string Bytes) {
  Buffer = std::move(Bytes);
  BufStart = BufPtr = 0;
  // The length is capped at the limit; ReadKvxFile notices a Buffer larger than BufLen and refuses
  // the file.
  BufLen = static_cast<uint32_t>(Buffer.size() > kKvxNoLimit ? kKvxNoLimit : Buffer.size());
  BufEnd = kKvxNoLimit;
  CheckSum = 0;
  Overrun = false;
}

// Overrun stays set after a failed read, so one test after several reads is enough.
int TKvxBuffer::ReadByte() {
  if (BufPtr < BufLen && BufPtr < BufEnd) {
    const uint8_t b = static_cast<uint8_t>(Buffer[BufPtr++]);
    CheckSum = static_cast<uint16_t>(CheckSum + b);
    return b;
  }
  Overrun = true;
  return 0;
}

uint16_t TKvxBuffer::ReadWord() {
  // Read in its own statement, because C++ does not fix the order in which the two sides of | are
  // evaluated.
  const uint16_t lo = static_cast<uint16_t>(ReadByte());
  return static_cast<uint16_t>(lo | ReadByte() << 8);
}

int32_t TKvxBuffer::ReadLong() {
  const uint32_t lo = ReadWord();
  return static_cast<int32_t>(lo | static_cast<uint32_t>(ReadWord()) << 16);
}

// The result has the announced length even when the data ends sooner; the missing bytes are zero.
std::string TKvxBuffer::ReadString() {
  const uint16_t n = ReadWord();
  std::string s(n, '\0');
  ReadBlock(s.data(), n);
  return s;
}

std::string TKvxBuffer::ReadShortText() {
  const int n = ReadByte();
  std::string s(static_cast<size_t>(n), '\0');
  ReadBlock(s.data(), static_cast<uint32_t>(n));
  return s;
}

void TKvxBuffer::ReadBlock(void* Data, uint32_t Length) {
  auto* p = static_cast<uint8_t*>(Data);
  for (uint32_t i = 0; i < Length; ++i) p[i] = static_cast<uint8_t>(ReadByte());
}

void SaveKvxHeader(TKvxBuffer& b) { b.SaveString(kKvxHeader); }

bool StartsAsKvxFile(std::string_view bytes) {
  // The size is tested first, so the indexing and substr that follow stay inside bytes.
  const size_t n = kKvxHeader.size();
  return bytes.size() >= 2 + n && static_cast<uint8_t>(bytes[0]) == (n & 0xFF) &&
         static_cast<uint8_t>(bytes[1]) == (n >> 8) && bytes.substr(2, n) == kKvxHeader;
}

void SaveKvxDocRecord(TKvxBuffer& b, const TKvxDocRecord& d, const TKvxUserWriter& user) {
  const uint32_t p = BeginRecord(b);
  const uint16_t F = d.Flags;
  b.SaveWord(d.Version);
  b.SaveWord(F);
  b.SaveLong(d.Stamp);
  b.SaveLong(d.Session);
  // Holds a place in the layout: the reader reads one string here and drops it.
  b.SaveString("");
  b.SaveString(d.Comment);
  if (F & KvxFlag::DocumentStatus) {
    b.SaveLong(d.Row);
    b.SaveLong(d.Column);
    b.SaveLong(d.NestLvl);
    b.SaveLong(d.UserFlags);
    b.SaveByte(d.ReadOnly ? 1 : 0);
  }
  if (F & KvxFlag::DocumentSelection) {
    b.SaveLong(d.SelX1);
    b.SaveLong(d.SelY1);
    b.SaveLong(d.SelX2);
    b.SaveLong(d.SelY2);
  }
  if (F & KvxFlag::DocumentTabs) {
    b.SaveByte(d.TabMode);
    b.SaveLong(d.TabWidth);
    b.SaveString(d.TabLine);
  }
  if (F & KvxFlag::DocumentUser) SaveUserBlock(b, user);
  EndRecord(b, p);
}

// F must be the flag word saved in the document record, as the reader has no other way to know
// which fields follow. The text and the flags byte are written in any case, so a line record is
// never empty.
void SaveKvxLineRecord(TKvxBuffer& b, uint16_t F, const TKvxLineRecord& l, const TKvxUserWriter& user) {
  const uint32_t p = BeginRecord(b);
  b.SaveString(l.Text);
  b.SaveByte(l.Flags);
  if (F & KvxFlag::LineTimeDate) b.SaveLong(l.Stamp);
  if (F & KvxFlag::LineSession) b.SaveLong(l.Session);
  if (F & KvxFlag::LineFlags) b.SaveWord(l.UserFlags);
  if (F & KvxFlag::LineErrors) {
    SaveShortText(b, l.ErrorMsg, 255);
    SaveShortText(b, l.ErrorMsgIgnore, 255);
  }
  if (F & KvxFlag::LineMarks) b.SaveByte(l.Mark);
  if (F & KvxFlag::LineUser) SaveUserBlock(b, user);
  if (F & KvxFlag::LineAuthor) SaveShortText(b, l.Author, 9);
  EndRecord(b, p);
}

bool ReadKvxFile(TKvxBuffer& b, TKvxFile& out) {
  out = TKvxFile{};
  b.BufPtr = 0;
  b.BufEnd = kKvxNoLimit;
  // Decided before the size check, so a very large plain text gives false and does not throw.
  if (b.ReadString() != kKvxHeader || b.Overrun) return false;

  TKvxDocRecord& d = out.Doc;
  TRecordReader rec(b);
  // file positions are 31-bit
  if (b.Buffer.size() > b.BufLen) throw k41::Exception(u"The file is too large for a formatted document");
  if (const char16_t* what = rec.Open()) DocDamaged(what);
  d.Version = b.ReadWord();
  d.Flags = b.ReadWord();
  // Used for the line records below as well.
  const uint16_t F = d.Flags;
  d.Stamp = b.ReadLong();
  d.Session = b.ReadLong();
  b.ReadString();
  d.Comment = b.ReadString();
  if (F & KvxFlag::DocumentStatus) {
    d.Row = b.ReadLong();
    d.Column = b.ReadLong();
    d.NestLvl = b.ReadLong();
    d.UserFlags = b.ReadLong();
    d.ReadOnly = b.ReadByte() > 0;
  }
  if (F & KvxFlag::DocumentSelection) {
    d.SelX1 = b.ReadLong();
    d.SelY1 = b.ReadLong();
    d.SelX2 = b.ReadLong();
    d.SelY2 = b.ReadLong();
  }
  if (F & KvxFlag::DocumentTabs) {
    d.TabMode = static_cast<uint8_t>(b.ReadByte());
    d.TabWidth = b.ReadLong();
    d.TabLine = b.ReadString();
  }
  if (F & KvxFlag::DocumentUser) rec.UserBlock(d.UserPos, d.UserLen, d.UserEnd);
  rec.Close();
  // Checked only when the tab fields were read; otherwise the defaults of the record stand.
  if ((F & KvxFlag::DocumentTabs) && d.TabMode > 3) DocDamaged(u"has an unknown tab mode");
  if ((F & KvxFlag::DocumentTabs) && d.TabWidth < 1) DocDamaged(u"has a tab width below 1");

  while (b.BufPtr < b.BufLen) {
    const uint32_t at = b.BufPtr;
    // An empty record would end the lines: only zero bytes may follow it.
    const bool empty = b.BufLen - at >= 4 && b.Buffer[at + 2] == 0 && b.Buffer[at + 3] == 0;
    if (const char16_t* what = empty ? u"is empty, and more follows it" : rec.Open()) {
      // For an empty record the search for zeros starts behind its 4 bytes, so its checksum word
      // is not looked at. A tail of fewer than 4 zero bytes fails Open but ends the file quietly
      // here.
      if (ZeroFrom(b, empty ? at + 4 : at)) break;  // zero bytes after the last record
      out.DamagedLine = static_cast<int32_t>(out.Lines.size() + 1);
      out.Damage = LineName(out.Lines.size() + 1) + u" " + what;
      break;
    }
    TKvxLineRecord l;
    l.Text = b.ReadString();
    l.Flags = static_cast<uint8_t>(b.ReadByte());
    // Lines saved without their own stamp or session take the document's.
    l.Stamp = (F & KvxFlag::LineTimeDate) ? b.ReadLong() : d.Stamp;
    l.Session = (F & KvxFlag::LineSession) ? b.ReadLong() : d.Session;
    if (F & KvxFlag::LineFlags) l.UserFlags = b.ReadWord();
    if (F & KvxFlag::LineErrors) {
      l.ErrorMsg = b.ReadShortText();
      l.ErrorMsgIgnore = b.ReadShortText();
    }
    // markers 1 to 15, 16 for marker 0, 255 for the general one; the painter
    // shows any other as the general one
    if (F & KvxFlag::LineMarks) l.Mark = static_cast<uint8_t>(b.ReadByte());
    if (F & KvxFlag::LineUser) rec.UserBlock(l.UserPos, l.UserLen, l.UserEnd);
    if (F & KvxFlag::LineAuthor) {
      l.Author = b.ReadShortText();
      if (l.Author.size() > 9) l.Author.resize(9);
    }
    rec.Close();
    out.Lines.push_back(std::move(l));
  }

  // The editor leaves the selection where it was when lines below it are
  // deleted: the caret and the corners are brought inside the lines (an
  // empty document keeps its caret on line 1).
  const int32_t rows = out.Lines.empty() ? 1 : static_cast<int32_t>(out.Lines.size());
  const auto inside = [](int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; };
  // A caret saved on row 40 of a document with 12 lines goes to row 12. The column has no upper
  // bound, since the caret may stand past the end of a line.
  d.Row = inside(d.Row, 1, rows);
  d.Column = d.Column < 1 ? 1 : d.Column;
  // Row 0 is allowed here, unlike for the caret, because corners that were not saved are 0.
  d.SelY1 = inside(d.SelY1, 0, rows), d.SelY2 = inside(d.SelY2, 0, rows);
  d.SelX1 = d.SelX1 < 0 ? 0 : d.SelX1, d.SelX2 = d.SelX2 < 0 ? 0 : d.SelX2;
  return true;
}

}  // namespace ctl
