/*
 * Checks the conversions between bytes and UTF-16, the choice of encoding and line end, the
 * splitting into lines and the name hash. Conversions without loss are tested as round trips, the
 * others against set results. EachLine is compared with SplitLines itself, so the two have to
 * change together.
 */
#include "platform/CodePage.h"
#include "platform/NameHash.h"

#include <gtest/gtest.h>

using namespace k41;

TEST(CodePage, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    std::string s(1, static_cast<char>(b));
    EXPECT_EQ(ToCodePage(FromCodePage(s)), s) << b;
  }
  // As in Windows-1252, 0x80 is the euro sign. 0x81 has no character there and becomes U+0081,
  // without which it could not round trip.
  EXPECT_EQ(FromCodePage("\x80\x81\x9F"), u"\u20AC\u0081\u0178");
  EXPECT_EQ(ToCodePage(u"a\u4E2Db"), "a?b");
  EXPECT_EQ(ToCodePage(u"\U0001F600"), "?");  // one character, one '?'
}

TEST(CodePage, Utf8RoundTripAndValidity) {
  std::u16string w = u"K\u00E9\u20AC\U0001F600";
  EXPECT_EQ(FromUtf8(ToUtf8(w)), w);
  EXPECT_TRUE(IsValidUtf8("plain \xC3\xA9"));
  EXPECT_FALSE(IsValidUtf8("\xC3"));
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));       // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));   // surrogate
}

TEST(CodePage, DecodeTextPicksEncodingAndLineEnd) {
  auto a = DecodeText("\xEF\xBB\xBFx\r\ny");
  EXPECT_EQ(a.encoding, TextEncoding::Utf8Bom);
  EXPECT_EQ(a.text, u"x\r\ny");
  EXPECT_EQ(a.lineEnding, LineEnding::CRLF);
  // 0xE9 opens a longer UTF-8 sequence that the line end breaks off, so the bytes are taken as
  // code page text.
  auto b = DecodeText("caf\xE9\n");
  EXPECT_EQ(b.encoding, TextEncoding::CodePage);
  EXPECT_EQ(b.text, u"caf\u00E9\n");
  EXPECT_EQ(b.lineEnding, LineEnding::LF);
  EXPECT_EQ(EncodeText(b.text, b.encoding), "caf\xE9\n");
  EXPECT_EQ(DecodeText("x\ry\r").lineEnding, LineEnding::CR);  // an old Mac file's
}

TEST(CodePage, SplitLines) {
  using V = std::vector<std::u16string>;
  EXPECT_EQ(SplitLines(u""), V{});
  EXPECT_EQ(SplitLines(u"a\n\nb"), (V{u"a", u"", u"b"}));
  EXPECT_EQ(SplitLines(u"a\r\nb\rc\n"), (V{u"a", u"b", u"c"}));
  // A line end closes its line and opens no further one: two of them give two empty lines, not
  // three.
  EXPECT_EQ(SplitLines(u"\n\n"), (V{u"", u""}));
}

// EachLine splits as SplitLines does, bytes or wide characters.
TEST(CodePage, EachLineSplitsAsSplitLines) {
  // A CR with an LF behind it is one line end, but LF and then CR are two, so the last text has an
  // empty line between x and y.
  for (const char* c : {"", "a", "a\n", "a\r\nb\rc\n\nd", "\r\r\n\n", "x\n\ry"}) {
    std::vector<std::u16string> got;
    EachLine(std::string_view(c), [&got](const char* p, size_t n) { got.emplace_back(p, p + n); });
    EXPECT_EQ(got, SplitLines(DecodeText(c).text)) << c;
  }
  EXPECT_TRUE(IsAscii("plain text, 0123456789 and more than eight bytes\r\n"));
  // The high byte is the ninth, just past a group of eight plain ones.
  EXPECT_FALSE(IsAscii("eight by\x80"));
  EXPECT_FALSE(IsAscii("\xC3\xA9"));
}

TEST(NameHash, KnownValues) {
  EXPECT_EQ(NameHash(""), 0xFFFFFFFFu);
  // One step by hand: h0 = 0xFFFFFFFE, b = 'A'.
  uint32_t h = 0xFFFFFFFEu;
  h = NameHashTable()[(h ^ 'A') & 0xFF] ^ (h >> 8);
  EXPECT_EQ(NameHash("A"), h);
  // Entry 1 of the usual CRC-32 table.
  EXPECT_EQ(NameHashTable()[1], 0x77073096u);
  EXPECT_NE(NameHash("ab"), NameHash("ba"));
}
