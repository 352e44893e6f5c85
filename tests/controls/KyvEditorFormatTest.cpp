/*
 * Checks the bytes of the KVX file format and how its reader treats odd or damaged files. A file
 * is a header, one document record and then the line records, each record framed by a checksum and
 * a length. The flag word in the document record decides which optional fields the records carry,
 * so lines can be read only after it. Files come either from the save functions, after BeginSave,
 * or from hand-built bytes, and are read back after BeginLoad. Damage to a line costs that line
 * and the ones after it, damage to the document record the whole file.
 */
#include "controls/KyvEditorFormat.h"

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "ByteText.h"

namespace ctl {
namespace {

// A record framed and summed around any payload, to build files whose damage
// lies inside an intact frame.
std::string Framed(const std::string& payload) {
  // The sum covers the two length bytes and the payload, and its complement is stored. For the
  // plain document record, length 16 and the single byte 2 give 0x12, stored as 0xFFED, low byte
  // first.
  uint16_t sum = static_cast<uint16_t>((payload.size() & 0xFF) + (payload.size() >> 8));
  // Where char is signed, a byte from 0x80 up would be subtracted without the cast to uint8_t.
  for (char c : payload) sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(c));
  const uint16_t c = static_cast<uint16_t>(~sum);
  return Bytes({c & 0xFF, c >> 8, static_cast<int>(payload.size() & 0xFF), static_cast<int>(payload.size() >> 8)}) +
         payload;
}

// The header text follows its own length word, so the document record starts at offset 55.
std::string Header() { return Bytes({53, 0}) + std::string(kKvxHeader); }

// F = 0, stamp and session 0, no comment.
std::string PlainDocRecord() { return Framed(Bytes({0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})); }

TEST(KvxFormat, RecordBytes) {
  TKvxBuffer b;
  b.BeginSave();
  SaveKvxHeader(b);
  EXPECT_EQ(b.Buffer, Header());
  // The offset is taken before the save, so that substr compares the new record alone.
  const size_t docAt = b.Buffer.size();
  SaveKvxDocRecord(b, TKvxDocRecord{}, nullptr);
  EXPECT_EQ(b.Buffer.substr(docAt),
            Bytes({0xED, 0xFF, 0x10, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const size_t lineAt = b.Buffer.size();
  // With a flag word of 0 a line record is just the text length, the text and the flags byte. For
  // "ab" the sum is 5 + 2 + 0x61 + 0x62 + 1 = 0xCB, and its complement 0xFF34.
  TKvxLineRecord l;
  l.Flags = 1;
  SaveKvxLineRecord(b, 0, l, nullptr);
  l.Text = "ab";
  SaveKvxLineRecord(b, 0, l, nullptr);
  EXPECT_EQ(b.Buffer.substr(lineAt),
            Bytes({0xFB, 0xFF, 3, 0, 0, 0, 1, 0x34, 0xFF, 5, 0, 2, 0, 0x61, 0x62, 1}));
}

uint16_t AllFlags() {
  using namespace KvxFlag;
  // Document and line flags share one word. It is stored once, in the document record, which is
  // why saving a line needs the document's flags.
  return DocumentStatus | DocumentSelection | DocumentTabs | DocumentUser | LineTimeDate | LineFlags | LineMarks |
         LineUser | LineErrors | LineSession | LineAuthor;
}

TEST(KvxFormat, EveryFieldRoundTrips) {
  TKvxBuffer b;
  b.BeginSave();
  SaveKvxHeader(b);
  TKvxDocRecord d;
  d.Flags = AllFlags();
  // The values sit where a narrow or signed field would fail: a negative stamp, a session above 16
  // bits, a text above 255 characters, and a mark and message length of 255.
  d.Stamp = -5;
  d.Session = 70000;
  d.Comment = "doc";
  // The row and the selection's lines stay within the two lines saved below, because the reader
  // pulls larger ones back to the last line.
  d.Row = 2, d.Column = 300, d.NestLvl = 3, d.UserFlags = -1, d.ReadOnly = true;
  d.SelX1 = 1, d.SelY1 = 1, d.SelX2 = 65535, d.SelY2 = 2;
  d.TabMode = 3, d.TabWidth = 4, d.TabLine = "T.......T";
  // The callback writes its own data into the record's user block; its four bytes come back as
  // UserLen 4, and a null callback gives an empty block.
  SaveKvxDocRecord(b, d, [&] { b.SaveLong(0x01020304); });
  TKvxLineRecord l1, l2;
  l1.Text = std::string(300, 'x'), l1.Flags = 2, l1.Stamp = 0x12345678, l1.Session = 9, l1.UserFlags = 0x8001;
  l1.ErrorMsg = std::string(255, 'e'), l1.ErrorMsgIgnore = "ign", l1.Mark = 255, l1.Author = "ann";
  l2.Text = "", l2.Mark = 16, l2.Author = "bob";
  SaveKvxLineRecord(b, d.Flags, l1, [&] { b.SaveString("user"); });
  SaveKvxLineRecord(b, d.Flags, l2, nullptr);

  TKvxBuffer r;
  r.BeginLoad(b.Buffer);
  TKvxFile f;
  ASSERT_TRUE(ReadKvxFile(r, f));
  EXPECT_EQ(f.Doc.Flags, AllFlags());
  EXPECT_EQ(f.Doc.Stamp, -5);
  EXPECT_EQ(f.Doc.Session, 70000);
  EXPECT_EQ(f.Doc.Comment, "doc");
  EXPECT_EQ(std::tie(f.Doc.Row, f.Doc.Column, f.Doc.NestLvl, f.Doc.UserFlags, f.Doc.ReadOnly),
            std::make_tuple(2, 300, 3, -1, true));
  EXPECT_EQ(std::tie(f.Doc.SelX1, f.Doc.SelY1, f.Doc.SelX2, f.Doc.SelY2), std::make_tuple(1, 1, 65535, 2));
  EXPECT_EQ(f.Doc.TabMode, 3);
  EXPECT_EQ(f.Doc.TabWidth, 4);
  EXPECT_EQ(f.Doc.TabLine, "T.......T");
  EXPECT_EQ(f.Doc.UserLen, 4u);
  ASSERT_EQ(f.Lines.size(), 2u);
  const TKvxLineRecord& g = f.Lines[0];
  EXPECT_EQ(g.Text, l1.Text);
  EXPECT_EQ(std::tie(g.Flags, g.Stamp, g.Session, g.UserFlags, g.Mark), std::tie(l1.Flags, l1.Stamp, l1.Session, l1.UserFlags, l1.Mark));
  EXPECT_EQ(std::tie(g.ErrorMsg, g.ErrorMsgIgnore, g.Author), std::tie(l1.ErrorMsg, l1.ErrorMsgIgnore, l1.Author));
  EXPECT_EQ(f.Lines[1].Mark, 16);
  EXPECT_EQ(f.Lines[1].Author, "bob");
  EXPECT_EQ(f.Lines[1].UserLen, 0u);

  // the user blocks read back through the primitives: past the block, zeros
  r.BufPtr = g.UserPos;
  // BufEnd confines the reads to this block. Once "user" is consumed, a further read gives 0 and
  // BufPtr stays at the end.
  r.BufEnd = g.UserPos + g.UserLen;
  EXPECT_EQ(r.ReadString(), "user");
  EXPECT_EQ(r.ReadByte(), 0);
  EXPECT_EQ(r.BufPtr, g.UserPos + g.UserLen);
  r.BufPtr = f.Doc.UserPos;
  // The long is stored as the bytes 4, 3, 2, 1. With only two of them in reach, the missing high
  // bytes count as zero and 0x0304 comes out.
  r.BufEnd = f.Doc.UserPos + 2;
  EXPECT_EQ(r.ReadLong(), 0x0304);
}

TEST(KvxFormat, WithoutOptionsLinesTakeTheDocumentStampAndSession) {
  // The document record holds stamp 7 and session 9 with a flag word of 0. The line record has
  // just the text "q" and its flags, so it has no stamp or session of its own.
  const std::string file =
      Header() + Framed(Bytes({0, 2, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0})) + Framed(Bytes({1, 0, 'q', 1}));
  TKvxBuffer r;
  r.BeginLoad(file);
  TKvxFile f;
  ASSERT_TRUE(ReadKvxFile(r, f));
  ASSERT_EQ(f.Lines.size(), 1u);
  EXPECT_EQ(f.Lines[0].Text, "q");
  EXPECT_EQ(f.Lines[0].Stamp, 7);
  EXPECT_EQ(f.Lines[0].Session, 9);
  EXPECT_EQ(f.Lines[0].Author, "");
}

TEST(KvxFormat, HeaderOnlyFilesAndPlainText) {
  TKvxBuffer r;
  TKvxFile f;
  // A file without line records is valid and has no lines.
  r.BeginLoad(Header() + PlainDocRecord());
  ASSERT_TRUE(ReadKvxFile(r, f));
  EXPECT_TRUE(f.Lines.empty());
  EXPECT_TRUE(StartsAsKvxFile(Header()));
  // These are reported as another kind of file by returning false, not by throwing. "5" is the
  // single byte 53, the first byte of a real header, so half a length word must not be enough. The
  // last text announces a length of 309 instead of 53.
  for (const std::string& text : {std::string(), std::string("5"), std::string("some text\n"),
                                  Bytes({53, 0}) + std::string(kKvxHeader.substr(0, 52)) + "X",
                                  Bytes({53, 0}) + std::string(kKvxHeader.substr(0, 40)),
                                  Bytes({53, 1}) + std::string(kKvxHeader)}) {
    r.BeginLoad(text);
    EXPECT_FALSE(ReadKvxFile(r, f)) << text;
    EXPECT_FALSE(StartsAsKvxFile(text)) << text;
  }
}

// A document of the lines "one" and "two" with every option; where line 2's
// record starts.
std::string TwoLines(size_t* secondAt = nullptr) {
  TKvxBuffer b;
  b.BeginSave();
  SaveKvxHeader(b);
  TKvxDocRecord d;
  d.Flags = AllFlags();
  SaveKvxDocRecord(b, d, nullptr);
  TKvxLineRecord l;
  l.Text = "one";
  SaveKvxLineRecord(b, d.Flags, l, nullptr);
  // Taken between the two saves, when the end of the buffer is where the second record begins.
  if (secondAt) *secondAt = b.Buffer.size();
  l.Text = "two";
  SaveKvxLineRecord(b, d.Flags, l, nullptr);
  return b.Buffer;
}

// A document record with the flag word F and the given fields after the comment.
std::string DocRecord(int F, const std::string& fields = "") {
  // The fields go inside the frame, so length and checksum cover them and the record counts as
  // intact.
  return Framed(Bytes({0, 2, F & 0xFF, F >> 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) + fields);
}

std::string Long(int32_t v) {
  // Shifting an unsigned value gives the same four bytes for negative numbers, low byte first.
  const auto u = static_cast<uint32_t>(v);
  return Bytes({int(u & 0xFF), int(u >> 8 & 0xFF), int(u >> 16 & 0xFF), int(u >> 24)});
}

TEST(KvxFormat, EveryFormTheFormatAllowsReads) {
  using namespace KvxFlag;
  const std::string good = TwoLines();
  const std::string marks = Header() + DocRecord(LineMarks);
  // Fields missing at the end of an intact record read as zero or empty. A text length of 5 with
  // two bytes left takes both, the flags byte 1 included, and is filled up with three zeros. Zero
  // bytes after the last record are accepted in any of the tested numbers. A null check means that
  // comparing the texts is enough.
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> texts;
    void (*check)(const TKvxFile&);
  } cases[] = {
      {"one zero byte after the last record", good + Bytes({0}), {"one", "two"}, nullptr},
      {"three zero bytes", good + Bytes({0, 0, 0}), {"one", "two"}, nullptr},
      {"many zero bytes", good + std::string(100, '\0'), {"one", "two"}, nullptr},
      {"an empty record at the end", good + Framed(""), {"one", "two"}, nullptr},
      {"an empty record, then zero bytes", good + Framed("") + std::string(7, '\0'), {"one", "two"}, nullptr},
      {"markers above 16", marks + Framed(Bytes({1, 0, 'a', 0, 17})) + Framed(Bytes({1, 0, 'b', 0, 200})),
       {"a", "b"},
       [](const TKvxFile& f) {
         EXPECT_EQ(f.Lines[0].Mark, 17);
         EXPECT_EQ(f.Lines[1].Mark, 200);
       }},
      {"a line record without the fields its flags announce",
       Header() + DocRecord(LineMarks | LineAuthor | LineTimeDate | LineUser) + Framed(Bytes({1, 0, 'a', 3})),
       {"a"},
       [](const TKvxFile& f) {
         // The flags byte 3 is the record's last byte; the mark, stamp, user block and author
         // announced for it come out as zero or empty.
         const TKvxLineRecord& l = f.Lines[0];
         EXPECT_EQ(std::tie(l.Flags, l.Mark, l.Stamp, l.UserLen), std::make_tuple(3, 0, 0, 0u));
         EXPECT_EQ(l.Author, "");
       }},
      {"a text running past its record", Header() + DocRecord(0) + Framed(Bytes({5, 0, 'a', 1})),
       {std::string("a\x01\0\0\0", 5)}, nullptr},
      {"a user block running past its record",
       Header() + DocRecord(LineUser) + Framed(Bytes({1, 0, 'a', 0, 9, 0, 'u', 'v'})), {"a"},
       [](const TKvxFile& f) {
         // UserLen keeps the announced 9 while UserEnd stops at the two bytes present, so code
         // that walks the block must go by UserEnd.
         const TKvxLineRecord& l = f.Lines[0];
         EXPECT_EQ(l.UserLen, 9u);
         EXPECT_EQ(l.UserEnd - l.UserPos, 2u);
       }},
      {"a document record without its status fields",
       Header() + DocRecord(DocumentStatus | DocumentSelection, Long(7)) + Framed(Bytes({1, 0, 'a', 0})), {"a"},
       [](const TKvxFile& f) {
         EXPECT_EQ(std::tie(f.Doc.Row, f.Doc.Column, f.Doc.NestLvl, f.Doc.ReadOnly),
                   std::make_tuple(1, 1, 0, false));  // row 7 of 1, column 0
         // The absent selection stays at 0; it is not raised to 1 as the caret's column is.
         EXPECT_EQ(f.Doc.SelY2, 0);
       }},
      // line-select lines 3 and 4 of 4, delete the line twice: the corners stay
      {"the selection and caret beyond the last line",
       Header() +
           DocRecord(DocumentStatus | DocumentSelection,
                     Long(4) + Long(1) + Long(0) + Long(0) + Bytes({0}) + Long(1) + Long(3) + Long(65535) + Long(4)) +
           Framed(Bytes({1, 0, 'a', 0})) + Framed(Bytes({1, 0, 'b', 0})),
       {"a", "b"},
       [](const TKvxFile& f) {
         // Only the lines are pulled back to 2; the end column 65535 stands for the line's end and
         // is kept.
         EXPECT_EQ(f.Doc.Row, 2);
         EXPECT_EQ(std::tie(f.Doc.SelX1, f.Doc.SelY1, f.Doc.SelX2, f.Doc.SelY2), std::make_tuple(1, 2, 65535, 2));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKvxBuffer r;
    r.BeginLoad(c.file);
    TKvxFile f;
    ASSERT_NO_THROW(ASSERT_TRUE(ReadKvxFile(r, f)));
    EXPECT_EQ(f.DamagedLine, 0);
    std::vector<std::string> texts;
    for (const TKvxLineRecord& l : f.Lines) texts.push_back(l.Text);
    // Stops the case on a mismatch, since the check functions index the lines without testing
    // their number.
    ASSERT_EQ(texts, c.texts);
    if (c.check) c.check(f);
  }
}

TEST(KvxFormat, ADamagedLineRecordEndsTheLinesBeforeIt) {
  size_t second = 0;
  const std::string good = TwoLines(&second);
  // The second record's size taken twice from the file's end gives the first record's start.
  const size_t first = TwoLines().size() - (good.size() - second) * 2;  // both lines are of one size
  auto changed = [&](size_t i) {
    std::string s = good;
    // Flipping one bit is certain to change the byte, whatever it was.
    s[i] = static_cast<char>(s[i] ^ 0x10);
    return s;
  };
  // The damaged number counts from 1 and names the first record that cannot be read. Offset 6
  // within a record is its first text byte, behind the four frame bytes and the text length. A
  // lone byte 5 after the last record is damage where a lone zero is not, and zeros are accepted
  // only if they reach the file's end.
  struct Case {
    const char* what;
    std::string file;
    int damaged;
    const char16_t* damage;
  } cases[] = {
      {"a changed byte in line 2", changed(second + 6), 2, u"the record of line 2 has a wrong checksum"},
      {"a changed checksum of line 2", changed(second), 2, u"the record of line 2 has a wrong checksum"},
      {"a changed length of line 1", changed(first + 2), 1, u"the record of line 1 has a wrong checksum"},
      {"line 2 cut short", good.substr(0, good.size() - 1), 2, u"the record of line 2 runs past the end of the file"},
      {"line 2's frame cut short", good.substr(0, second + 3), 2, u"the record of line 2 is cut short"},
      {"a byte after the last record", good + Bytes({5}), 3, u"the record of line 3 is cut short"},
      {"zero bytes, then more", good + Bytes({0, 0, 0, 0, 0, 1}), 3,
       u"the record of line 3 is empty, and more follows it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKvxBuffer r;
    r.BeginLoad(c.file);
    TKvxFile f;
    // Reading succeeds despite the damage, so a caller must look at DamagedLine to learn that
    // lines are lost.
    ASSERT_TRUE(ReadKvxFile(r, f));
    EXPECT_EQ(f.DamagedLine, c.damaged);
    EXPECT_EQ(f.Damage, c.damage);
    // The lines before the damage are kept: damage in record 3 leaves two.
    ASSERT_EQ(f.Lines.size(), size_t(c.damaged - 1));
    if (c.damaged > 1) {
      EXPECT_EQ(f.Lines[0].Text, "one");
    }
  }
}

TEST(KvxFormat, ADamagedDocumentRecordIsRefused) {
  const std::string good = TwoLines();
  std::vector<std::pair<const char*, std::string>> bad;
  // The header takes 55 bytes, so these offsets hit the record's checksum, its length and its
  // payload.
  for (size_t i : {size_t{55}, size_t{57}, size_t{60}}) {
    std::string s = good;
    s[i] = static_cast<char>(s[i] ^ 0x10);
    bad.push_back({"a changed byte", s});
  }
  // 56 bytes end inside the record's frame, 62 bytes three bytes into its payload.
  for (size_t n : {size_t{56}, size_t{62}}) bad.push_back({"cut short", good.substr(0, n)});
  // This frame is intact, so the checksum passes and the value itself must be refused: tab mode 4
  // here, a tab width of 0 in the next file.
  bad.push_back({"tab mode", Header() + DocRecord(KvxFlag::DocumentTabs, Bytes({4}) + Long(8) + Bytes({0, 0}))});
  bad.push_back({"tab width", Header() + DocRecord(KvxFlag::DocumentTabs, Bytes({1}) + Long(0) + Bytes({0, 0}))});
  for (const auto& [what, file] : bad) {
    TKvxBuffer r;
    r.BeginLoad(file);
    TKvxFile f;
    EXPECT_THROW(ReadKvxFile(r, f), k41::Exception) << what;
  }
}

TEST(KvxFormat, OversizeTextsAreRefusedAndShortTextsCut) {
  TKvxBuffer b;
  b.BeginSave();
  TKvxLineRecord l;
  l.Text = std::string(65536, 'a');
  EXPECT_THROW(SaveKvxLineRecord(b, 0, l, nullptr), k41::Exception);
  // With two length bytes and the flags byte the payload is 65536 bytes, one more than the
  // record's length word can hold.
  l.Text = std::string(65533, 'a');  // fits its length word, not the record's
  b.BeginSave();
  EXPECT_THROW(SaveKvxLineRecord(b, 0, l, nullptr), k41::Exception);
  l.Text = "x";
  // An author longer than nine characters is cut without an error, unlike a text that is too long.
  l.Author = "abcdefghijkl";
  // Starts the buffer anew after the failed save, so that the file begins with its header.
  b.BeginSave();
  SaveKvxHeader(b);
  TKvxDocRecord d;
  d.Flags = KvxFlag::LineAuthor;
  SaveKvxDocRecord(b, d, nullptr);
  SaveKvxLineRecord(b, d.Flags, l, nullptr);
  TKvxBuffer r;
  r.BeginLoad(b.Buffer);
  TKvxFile f;
  ASSERT_TRUE(ReadKvxFile(r, f));
  EXPECT_EQ(f.Lines.at(0).Author, "abcdefghi");
}

}  // namespace
}  // namespace ctl
