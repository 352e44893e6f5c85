/*
 * Turns the bytes of a code map into assembler source under the control of one-letter definition
 * lines. Disassemble runs the lines twice: pass 1 loads bytes and collects labels while OutputLine
 * stays silent, and pass 2 runs them again and writes the text, so a line can name a label that is
 * defined further down. The shared state sits behind Mirel(); commands that cover bytes work from
 * its CurrentAddress and move it on, which must come out alike in both passes. Labels that could
 * not head a line end up as EQU lines. Setting bStop ends the run.
 */
#include "disassembler/Disassembler_u1.h"

#include <algorithm>

#include "assembler/MemoryImage.h"
#include "disassembler/K4180_Disassembler.h"
#include "disassembler/MirelText.h"
#include "assembler/Assembler.h"

namespace emu {

TRegisterNames DefaultRegisterNames() {
  TRegisterNames names;
  for (int n = 0; n < 128; ++n) names[n] = Cat(u"r", Decimal(n));
  return names;
}

namespace {

bool InCodeMap(int64_t a) { return a >= 0 && a < kCodeMapSize; }

// Any position from the start to the end of the code map (the end included,
// where a run that filled the map leaves the current address).
bool InCodeRange(int64_t a) { return a >= 0 && a <= kCodeMapSize; }

std::u16string SignedHex(int64_t v) {
  return (v < 0 ? u"-$" : u"$") + Hex(static_cast<uint32_t>(v < 0 ? -v : v), 4);
}

// ---- reading arguments -------------------------------------------------------

struct ArgCursor {
  const std::u16string& s;
  size_t pos = 1;  // arguments start after the command letter

  // The zero returned at the end matches no digit or sign, so the scanning loops need no bounds
  // check.
  char16_t Peek() const { return pos < s.size() ? s[pos] : u'\0'; }
  void SkipBlanks() {
    while (Peek() == u' ' || Peek() == u'\t') ++pos;
  }
  std::u16string Rest() const { return pos < s.size() ? s.substr(pos) : std::u16string(); }
};

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

bool IsDecimalDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Digits in a radix, wrapping at 32 bits as every number here does.
uint32_t ReadDigits(ArgCursor& c, uint32_t radix) {
  uint32_t v = 0;
  // A digit not below the radix is left unread: in radix 10, 12A gives 12 and stops at the A. Nine
  // hex digits lose the top one, 123456789 giving 23456789.
  for (int d; (d = HexDigit(c.Peek())) >= 0 && static_cast<uint32_t>(d) < radix; ++c.pos) v = v * radix + d;
  return v;
}

bool ReadMinusSigns(ArgCursor& c) {
  bool negative = false;
  for (; c.Peek() == u'-'; ++c.pos) negative = !negative;
  return negative;
}

int32_t Signed(uint32_t v, bool negative) { return static_cast<int32_t>(negative ? 0u - v : v); }

// Hexadecimal, or "%" and decimal digits.
bool PlainNumber(ArgCursor& c, int32_t& out) {
  // 10 reads as 16 and %10 as ten. A lone % gives 0; false comes back only when there is neither a
  // % nor a hex digit.
  c.SkipBlanks();
  const bool negative = ReadMinusSigns(c);
  uint32_t v;
  if (c.Peek() == u'%') {
    ++c.pos;
    v = ReadDigits(c, 10);
  } else if (HexDigit(c.Peek()) >= 0) {
    v = ReadDigits(c, 16);
  } else {
    return false;
  }
  out = Signed(v, negative);
  return true;
}

// A plain number, "@" and an end address (turned into a count), or "." for
// the current address.
bool AddressOrCount(ArgCursor& c, int32_t& out) {
  c.SkipBlanks();
  if (c.Peek() == u'@') {
    ++c.pos;
    int32_t end;
    if (!PlainNumber(c, end)) return false;
    // With the current address at 100 and @120 this gives a count of 20, all in hex.
    out = static_cast<int32_t>(static_cast<uint32_t>(end) - static_cast<uint32_t>(Mirel().CurrentAddress));
    return true;
  }
  if (c.Peek() == u'.') {
    ++c.pos;
    out = Mirel().CurrentAddress;
    return true;
  }
  return PlainNumber(c, out);
}

// Table and slot numbers: decimal, or "%" and hexadecimal digits.
bool TableNumber(ArgCursor& c, int32_t& out) {
  // The opposite convention to PlainNumber: 10 is ten and %10 is 16. A missing number counts as 0,
  // so t alone picks table 0; a % without a hex digit is the one failure.
  c.SkipBlanks();
  const bool negative = ReadMinusSigns(c);
  while (c.Peek() == u'+') ++c.pos;
  uint32_t v;
  if (c.Peek() == u'%') {
    ++c.pos;
    if (HexDigit(c.Peek()) < 0) return false;
    v = ReadDigits(c, 16);
  } else {
    v = IsDecimalDigit(c.Peek()) ? ReadDigits(c, 10) : 0;
  }
  out = Signed(v, negative);
  return true;
}

std::u16string LabelNameOf(const std::u16string& rest) {
  std::u16string name;
  for (char16_t ch : rest)
    if (IsNameChar(ch)) name += ch;
  return name;
}

// ---- output ----------------------------------------------------------------

bool IsValidName(const std::u16string& name) {
  for (char16_t ch : name)
    if (!IsNameChar(ch)) return false;
  return true;
}

void WriteEquLine(const std::u16string& name, const std::u16string& value, const std::u16string& tail) {
  // A name with other characters gets no line and no message.
  if (!IsValidName(name)) return;
  std::u16string line = name + u" ";
  PadTo(line, 16);
  line += u"EQU " + value;
  PadTo(line, 48);
  line += tail;
  OutputLine(line);
}

// The EQU line that defines the code label of an address.
void WriteAddressEqu(int32_t address) {
  TCodeMapEntry& e = Mirel().CodeMap[address];
  // Both marks keep WriteClosingEquLines from defining the address a second time. The address must
  // lie in the code map.
  e.Placed = true;
  e.LabelWritten = true;
  WriteEquLine(CodeLabelName(address), Cat(u"$", Hex(static_cast<uint32_t>(address), 4)), u";");
}

// A definition line that would leave the code map or a table: said in a line
// of its own, and the run goes on with the next line. Commands that run in
// pass 1 only say it at once.
void ReportOutOfRange(const std::u16string& what, const std::u16string& line, bool passOneOnly) {
  const std::u16string text =
      Cat(u"; ", what, u" (line ", Decimal(int64_t{Mirel().DefinitionLineNumber} + 1), u": ", line, u")");
  if (passOneOnly)
    OutputNow(text);
  else
    OutputLine(text);
}

bool CheckRange(int32_t start, int32_t count, const std::u16string& line) {
  // Only the end needs the test, as the start is the current address. The 64-bit sum keeps a huge
  // count from wrapping back into the map.
  const int64_t end = int64_t{start} + count;
  if (InCodeRange(end)) return true;
  ReportOutOfRange(Cat(u"The range from ", SignedHex(start), u" to ", SignedHex(end), u" lies outside the code map"),
                   line, false);
  return false;
}

void WriteOrgLine(int32_t address, const std::u16string& comment) {
  WriteLine(0, 0, Cat(u"ORG $", Hex(static_cast<uint32_t>(address), 4)), comment);
}

void SizeCheck(int32_t start, int32_t count) {
  // Brings the address to the declared end when a command stopped short of it or ran past it. A w
  // with count 5 at 100 reads two words, stops at 104 and gets an ORG to 105; the next line relies
  // on that address.
  const int32_t end = start + count;  // checked to lie in the code map
  if (Mirel().CurrentAddress == end) return;
  WriteOrgLine(end, u"Data size error!");
  Mirel().CurrentAddress = end;
}

void AddLabel(const std::u16string& name, uint32_t address, TDissLabelType sort) {
  TMirelState& m = Mirel();
  if (m.LabelByName.count(name)) {
    OutputNow(u"Duplicate symbol " + name);
    m.bStop = true;
    return;
  }
  if (m.LabelCount >= kLabelTableSize) {
    m.bStop = true;
    return;
  }
  // Counted before the push, because Labels starts with a dummy entry 0: the first label gets
  // number 1, and 0 in FirstCodeLabel can mean no label.
  ++m.LabelCount;
  if (m.LabelCount > kLabelTableLimit) m.bStop = true;
  m.Labels.push_back(TDissSymbol{name, address, true, sort});
  m.LabelByName.emplace(name, m.LabelCount);
  if (sort == ltCode) {
    // The first code label of an address names it from then on. A later one is recorded without
    // replacing it, and emplace does the same for data labels. FirstCodeLabel is indexed
    // unchecked, so callers must have tested the address.
    if (m.FirstCodeLabel[address] == 0) m.FirstCodeLabel[address] = m.LabelCount;
    m.CodeMap[address].Labelled = true;
  } else {
    m.FirstDataLabel.emplace(address, m.LabelCount);
  }
}

std::u16string ByteText(uint32_t value) {
  // Data labels are looked up by byte value, not by where the byte lies: with a data label LF at
  // 0A, a byte 0A is written as LF.
  auto it = Mirel().FirstDataLabel.find(value);
  if (it != Mirel().FirstDataLabel.end()) return Mirel().Labels[it->second].Name;
  return Cat(u"$", Hex(value, 2));
}

char16_t ShownChar(uint32_t value) {
  const uint32_t b = value & 0xFFu;
  return b < 32 || b >= 128 ? u'.' : static_cast<char16_t>(b);
}

bool NextIsLabelled(int32_t address, int32_t end) {
  return address < end && InCodeMap(address) && Mirel().CodeMap[address].Labelled;
}

// "b": up to 8 byte items a line, the characters in the comment.
void ByteLines(int32_t start, int32_t count) {
  TMirelState& m = Mirel();
  const int32_t end = start + count;
  while (m.CurrentAddress < end) {
    const int32_t lineStart = m.CurrentAddress;
    std::u16string text = u"DEFB ", chars;
    int32_t items = 0;
    // A line takes at least one item and breaks before a labelled address, so that the label can
    // head the next line instead of needing an EQU.
    do {
      const uint32_t v = m.CodeMap[m.CurrentAddress++].Value;
      if (items > 0) text += u',';
      text += ByteText(v);
      chars += ShownChar(v);
      ++items;
    } while (m.CurrentAddress < end && items < 8 && !NextIsLabelled(m.CurrentAddress, end));
    WriteLine(lineStart, items, text, chars);
  }
}

// The quote is left out because it would close the string; it goes out as a number.
bool IsStringChar(uint32_t v) { return v >= 32 && v <= 127 && v != '"'; }

// "a": up to 48 items a line, printable runs as strings.
void StringLines(int32_t start, int32_t count) {
  TMirelState& m = Mirel();
  const int32_t end = start + count;
  std::u16string text;
  int32_t items = 0, lineStart = m.CurrentAddress;
  // At most one of the two is set, and they decide the separator. Bytes 41 42 0A 43 give
  // "AB",$0A,"C" when no data label names 0A: quote and comma close the string before the number,
  // and a comma goes in after it.
  bool inString = false, afterNumber = false;
  auto flush = [&] {
    if (inString) text += u'"';
    while (!text.empty() && text.back() == u',') text.pop_back();
    if (items > 0) WriteLine(lineStart, items, u"DEFB " + text, u"");
    text.clear();
    items = 0;
    inString = afterNumber = false;
    lineStart = m.CurrentAddress;
  };
  while (m.CurrentAddress < end) {
    const uint32_t v = m.CodeMap[m.CurrentAddress].Value;
    if (IsStringChar(v)) {
      if (!inString) {
        // Breaks a long line only where a string would open, so this test does not split a run of
        // characters. CurrentAddress still points at the unwritten item, which flush takes as the
        // next line start.
        if (text.size() > 40) flush();
        if (afterNumber) text += u',';
        text += u'"';
        inString = true;
        afterNumber = false;
      }
      text += static_cast<char16_t>(v);
    } else {
      if (inString)
        text += u"\",";
      else if (afterNumber)
        text += u',';
      text += ByteText(v);
      inString = false;
      afterNumber = true;
    }
    ++items;
    ++m.CurrentAddress;
    if (items >= 48 || NextIsLabelled(m.CurrentAddress, end)) flush();
  }
  flush();
}

// "w": word items of two byte addresses each, named as code labels.
void WordLines(int32_t start, int32_t count) {
  TMirelState& m = Mirel();
  const int32_t itemsTotal = count / 2;
  const int32_t end = start + itemsTotal * 2;
  while (m.CurrentAddress < end) {
    const int32_t lineStart = m.CurrentAddress;
    std::u16string text = u"DEFW ";
    int32_t items = 0;
    do {
      const int32_t p = m.CurrentAddress;
      // Low byte first: 34 followed by 12 gives $1234.
      const uint32_t v = ((m.CodeMap[p + 1].Value & 0xFFFFu) * 256u + (m.CodeMap[p].Value & 0xFFFFu)) & 0xFFFFu;
      if (items > 0) text += u',';
      if (InCodeMap(v)) {
        // Marking the target makes sure its label gets defined, at a line of its own or in the
        // closing EQU lines.
        m.CodeMap[v].Labelled = true;
        text += CodeLabelName(static_cast<int32_t>(v));
      } else {
        text += Cat(u"$", Hex(v, 4));  // beyond the code map: no label can name it
      }
      ++items;
      m.CurrentAddress += 2;
    } while (m.CurrentAddress < end && items < 8 && !NextIsLabelled(m.CurrentAddress, end));
    WriteLine(lineStart, items, text, u"");
  }
}

void FillLines(int32_t count, int32_t fill) {
  TMirelState& m = Mirel();
  const uint32_t fillByte = static_cast<uint32_t>(fill) & 0xFFu;
  WriteLine(m.CurrentAddress, count,
            Cat(u"DEFS $", Hex(static_cast<uint32_t>(count), 4), u",$", Hex(fillByte, 2)), u"");
  // A DEFS can only repeat one value, so each differing byte is named in a comment line below it.
  for (int32_t k = 0; k < count; ++k) {
    const int32_t a = m.CurrentAddress + k;
    if (m.CodeMap[a].Value != fillByte) OutputLine(Cat(u"; Not fill value at $", Hex(static_cast<uint32_t>(a), 4)));
  }
  m.CurrentAddress += count;
}

void LoadFile(const std::u16string& line) {
  TMirelState& m = Mirel();
  // The rest of the line is the file name, blanks included. Bytes go in from the current address,
  // which does not move; an unreadable file is reported and the run continues.
  const std::u16string name = line.substr(1);
  std::optional<std::string> bytes;
  if (!name.empty() && m.Host) bytes = m.Host->ReadBinaryFile(name, kMaxDefinitionFileBytes);
  if (!bytes) {
    OutputNow(u"File not found \"" + name + u"\"");
  } else {
    const size_t room = static_cast<size_t>(kCodeMapSize - m.CurrentAddress);
    const size_t n = std::min(bytes->size(), room);
    for (size_t k = 0; k < n; ++k) m.CodeMap[m.CurrentAddress + k].Value = static_cast<unsigned char>((*bytes)[k]);
    if (n < bytes->size())
      ReportOutOfRange(Cat(u"The file runs past the end of the code map: ", Decimal(static_cast<int64_t>(n)), u" of ",
                           Decimal(static_cast<int64_t>(bytes->size())), u" bytes loaded"),
                       line, true);
  }
  ShowMirelCode();
}

void TakeOverImage() {
  // Only the values are copied; label marks survive, which matters because this runs in both
  // passes.
  for (int32_t a = 0; a < kCodeMapSize; ++a) Mirel().CodeMap[a].Value = asmb::Asm().MemoryImage[a].Value;
  ShowMirelCode();
}

void WriteDisplacementNames() {
  TMirelState& m = Mirel();
  // Called before the first line of each pass, so in pass 2 it lists the names as pass 1 left
  // them.
  if (m.Pass != 2 || !m.Host->PlantOffsets()) return;
  for (const TDisplacementSet* set : {&m.YNames, &m.ZNames})
    for (const auto& table : *set)
      for (int slot = 0; slot < kDisplacementSlots; ++slot)
        if (!table[slot].empty()) {
          std::u16string line = table[slot] + u" ";
          PadTo(line, 16);
          line += Cat(u"EQU ", Decimal(slot));
          PadTo(line, 48);
          line += u";  ";
          OutputLine(line);
        }
  OutputLine(u"");
}

void ClearDisplacementNames() {
  for (TDisplacementSet* set : {&Mirel().YNames, &Mirel().ZNames})
    for (auto& table : *set) table.fill(std::u16string());
  Mirel().CurrentTable = 0;
}

// The closing EQU lines: data labels, code labels that never started a line,
// and every automatic label that was referenced but never defined.
void WriteClosingEquLines() {
  TMirelState& m = Mirel();
  if (m.CodeMap[0].Labelled && !m.CodeMap[0].Placed) WriteAddressEqu(0);
  for (int32_t i = 1; i <= m.LabelCount; ++i) {
    const TDissSymbol& rec = m.Labels[i];
    if (rec.Sort == ltData) {
      WriteEquLine(rec.Name, Cat(u"$", Hex(rec.Val, 4)), u";");
    } else if (!m.CodeMap[rec.Val].Placed) {
      WriteAddressEqu(static_cast<int32_t>(rec.Val));
    }
  }
  // Placed alone does not prove that the label was written: a line with count 0 sets it too, which
  // is why this loop tests LabelWritten.
  for (int32_t a = 0; a < kCodeMapSize; ++a)
    if (m.CodeMap[a].Labelled && !m.CodeMap[a].LabelWritten) WriteAddressEqu(a);
}

void CountedCommand(char16_t command, ArgCursor& c) {
  TMirelState& m = Mirel();
  int32_t count, fill = 0;
  if (!AddressOrCount(c, count) || (command == u's' && !PlainNumber(c, fill))) {
    m.bStop = true;
    return;
  }
  const int32_t start = m.CurrentAddress;
  if (!CheckRange(start, count, c.s)) return;
  switch (command) {
    case u'a': StringLines(start, count); break;
    case u'b': ByteLines(start, count); break;
    case u'w': WordLines(start, count); break;
    case u's': FillLines(count, fill); break;
    default:
      // Decoding goes by whole instructions, so the last one can cross the end; SizeCheck then
      // writes an ORG back to it.
      while (!m.bStop && m.CurrentAddress < start + count)
        if (!DecodeInstruction()) break;
      break;
  }
  SizeCheck(start, count);
}

void LabelCommand(char16_t command, ArgCursor& c) {
  TMirelState& m = Mirel();
  int32_t address;
  if (!AddressOrCount(c, address)) {
    m.bStop = true;
    return;
  }
  const std::u16string name = LabelNameOf(c.Rest());
  if (command == u'd') {
    // A second data label for the same value is passed over silently, while a repeated name for a
    // new value reaches AddLabel and stops the run.
    if (!m.FirstDataLabel.count(static_cast<uint32_t>(address)) && !name.empty())
      AddLabel(name, static_cast<uint32_t>(address), ltData);
    return;
  }
  if (!InCodeMap(address)) {
    ReportOutOfRange(Cat(u"The label address ", SignedHex(address), u" lies outside the code map"), c.s, true);
    return;
  }
  // Marked even without a name; CodeLabelName then makes one from the address.
  m.CodeMap[address].Labelled = true;
  if (!name.empty()) AddLabel(name, static_cast<uint32_t>(address), ltCode);
}

// A table or slot number below `limit`; false when the command is not to run
// (a number that cannot be read stops the run, one out of range is reported).
bool TableArgument(ArgCursor& c, int32_t limit, const char16_t* what, int32_t& out) {
  if (!TableNumber(c, out)) {
    Mirel().bStop = true;
    return false;
  }
  if (out >= 0 && out < limit) return true;
  ReportOutOfRange(Cat(u"The ", what, u" number ", Decimal(out), u" lies outside 0-", Decimal(limit - 1)), c.s,
                   false);
  return false;
}

void TableCommand(ArgCursor& c) {
  TMirelState& m = Mirel();
  int32_t table;
  if (!TableArgument(c, kDisplacementTables, u"table", table)) return;
  m.CurrentTable = table;
  c.SkipBlanks();
  // t3 clear empties the y and z names of table 3. Without clear the line only selects the table
  // for the y and z lines that follow.
  if (c.Rest() == u"clear") {
    m.YNames[table].fill(std::u16string());
    m.ZNames[table].fill(std::u16string());
  }
}

void SlotCommand(TDisplacementSet& set, ArgCursor& c) {
  int32_t slot;
  if (!TableArgument(c, kDisplacementSlots, u"slot", slot)) return;
  c.SkipBlanks();
  // The rest of the line is kept as it stands, trailing blanks included; an empty rest removes the
  // name.
  set[Mirel().CurrentTable][slot] = c.Rest();
}

void OrgCommand(ArgCursor& c) {
  TMirelState& m = Mirel();
  int32_t address;
  if (!PlainNumber(c, address)) {
    m.bStop = true;
    return;
  }
  if (!InCodeRange(address)) {
    ReportOutOfRange(Cat(u"The address ", SignedHex(address), u" lies outside the code map"), c.s, false);
    return;
  }
  m.CurrentAddress = address;
  WriteOrgLine(address, u"");
}

}  // namespace

// ---- routines ------------------------------------------------------------------

void OutputLine(const std::u16string& text) {
  if (Mirel().Pass == 2 && Mirel().Host) Mirel().Host->AppendOutput(text);
}

void OutputNow(const std::u16string& text) {
  if (Mirel().Host) Mirel().Host->AppendOutput(text);
}

// More than a lookup: asking for a name marks the address as labelled, so that a definition for it
// gets written. A name from the definition lines wins over the automatic one made of L and the
// address.
std::u16string CodeLabelName(int32_t address) {
  if (!InCodeMap(address)) return Cat(u"$", Hex(static_cast<uint32_t>(address), 4));  // nothing to label
  TCodeMapEntry& e = Mirel().CodeMap[address];
  if (const int32_t rec = Mirel().FirstCodeLabel[address]) return Mirel().Labels[rec].Name;
  e.Labelled = true;
  return Cat(u"L", Hex(static_cast<uint32_t>(address), 4));
}

void WriteLine(int32_t address, int32_t count, const std::u16string& text, std::u16string comment) {
  TMirelState& m = Mirel();
  if (m.Pass != 2) return;
  if (m.Host && m.Host->CommentAddr()) comment = Hex(static_cast<uint32_t>(address), 4) + u" " + comment;
  std::u16string label;
  if (InCodeMap(address)) {
    TCodeMapEntry& e = m.CodeMap[address];
    // A line without bytes, such as ORG, carries no label.
    if (count >= 1 && e.Labelled) {
      label = CodeLabelName(address);
      e.LabelWritten = true;
    }
    e.Placed = true;
  }
  std::u16string line = label + u" ";
  PadTo(line, 16);
  line += text;
  if (!comment.empty()) {
    PadTo(line, 56);
    line += u"; " + comment;
  }
  OutputLine(line);
  // Labels inside the line cannot head it, so each gets an EQU counted back from the address after
  // the line: three bytes at 100 with a label at 101 give *-2. The EQU must follow the line
  // directly, as * moves on with the next.
  for (int32_t j = 1; j < count; ++j) {
    const int64_t a = int64_t{address} + j;
    if (!InCodeMap(a) || !m.CodeMap[a].Labelled) continue;
    TCodeMapEntry& e = m.CodeMap[a];
    e.Placed = true;
    e.LabelWritten = true;
    WriteEquLine(CodeLabelName(static_cast<int32_t>(a)), Cat(u"*", Decimal(-(int64_t{count} - j))), u";");
  }
}

void ClearLabels() {
  TMirelState& m = Mirel();
  m.LabelCount = 0;
  m.Labels.assign(1, TDissSymbol{});
  m.LabelByName.clear();
  m.FirstCodeLabel.fill(0);
  m.FirstDataLabel.clear();
}

void SetDisassemblerRegisterName(int n, const std::u16string& name) {
  if (n >= 0 && n < 128) Mirel().DisassemblerRegisterNames[n] = name;
}

void ResetDisassemblerRegisterNames() { Mirel().DisassemblerRegisterNames = DefaultRegisterNames(); }

std::vector<std::u16string> MirelCodeRows() {
  std::vector<std::u16string> rows;
  rows.reserve(kMirelCodeRows);
  for (int32_t row = 0; row < kMirelCodeRows; ++row) {
    const int32_t first = row * 8;
    std::u16string s = Hex(static_cast<uint32_t>(first), 4) + u" ";
    std::u16string chars;
    for (int32_t k = 0; k < 8; ++k) {
      const uint32_t v = Mirel().CodeMap[first + k].Value;
      s += u' ';
      AppendHex(s, v, 8);
      chars += ShownChar(v);
    }
    rows.push_back(s + u" ; " + chars);
  }
  return rows;
}

void ShowMirelCode() {
  if (Mirel().Host) Mirel().Host->ShowCode(MirelCodeRows());
}

void InterpretDefinitionLine(const std::u16string& line) {
  TMirelState& m = Mirel();
  if (line.empty() || line[0] == u';') return;
  ArgCursor c{line};
  const char16_t command = line[0];
  switch (command) {
    case u'_': OutputLine(u""); break;
    case u'a':
    case u'b':
    case u'i':
    case u's':
    case u'w': CountedCommand(command, c); break;
    case u'c': OutputLine(line.substr(1)); break;
    case u'd':
    case u'L':
    case u'l':
      // Labels outlive pass 1, and adding a name again would count as a duplicate and stop the
      // run.
      if (m.Pass == 1) LabelCommand(command, c);
      break;
    case u'f':
      if (m.Pass == 1) LoadFile(line);
      break;
    case u'o': OrgCommand(c); break;
    case u't': TableCommand(c); break;
    case u'y': SlotCommand(m.YNames, c); break;
    case u'z': SlotCommand(m.ZNames, c); break;
    case u'Z': TakeOverImage(); break;
    default:
      m.Pass = 2;  // so the message is written even in pass 1
      OutputLine(u"Didn't understand this : " + line);
      // Needed with the changed Pass, which would make the following lines run as pass 2.
      m.bStop = true;
      break;
  }
}

void Disassemble(DisassemblerHost& host) {
  TMirelState& m = Mirel();
  if (m.Host) return;  // a run is active: messages pumped by it cannot start another
  m.Host = &host;
  m.CodeMap.fill(TCodeMapEntry{});
  m.bUseRegisterNames = host.UseRegisterNames();
  m.bRenameInstructions = host.RenameInstructions();
  ClearLabels();
  // A copy, so edits made while messages are pumped do not touch this run.
  const std::vector<std::u16string> lines = host.DefinitionLines();

  m.Pass = 1;
  host.BeginOutput();
  ClearDisplacementNames();
  bool stopped = false;
  while (m.Pass <= 2 && !stopped) {
    // Both passes start from the same address; label, file and displacement data from pass 1 stay.
    m.CurrentAddress = 0;
    m.DefinitionLineNumber = 0;
    m.bStop = false;
    WriteDisplacementNames();
    for (; !m.bStop && static_cast<size_t>(m.DefinitionLineNumber) < lines.size(); ++m.DefinitionLineNumber) {
      InterpretDefinitionLine(lines[m.DefinitionLineNumber]);
      host.ProcessMessages();
    }
    stopped = m.bStop;
    ++m.Pass;
  }
  if (!stopped) {
    // The loop leaves Pass at 3, where OutputLine is silent.
    m.Pass = 2;
    WriteClosingEquLines();
  }
  host.EndOutput();
  m.Host = nullptr;
}

}  // namespace emu
