/*
 * Checks how Compress turns a line into a stream of tagged items, and how comment and fold levels
 * pass from line to line. The fixture's two callbacks stand for a small language, and Items loads
 * a text, compresses it and decodes the bytes into strings that can be compared. Later tests type
 * into folded text and compare the levels and the visible lines with those of a fresh load. The
 * parsers for numbers and strings are also called directly.
 */
#include <cstring>

#include "EditorFixture.h"

namespace {

using namespace ctl;
using edtest::EditorTest;

// The top bit of a code marks a known word, which is put in the stream with tag 8 where an unknown
// one gets tag 2.
constexpr int kToken = int(0x80000000u);
// The class of a symbol sits from bit 20 up, which leaves the lower bits for other data, such as
// the 3 of "@".
int Cls(int c) { return c << 20; }

class EdTokens : public EditorTest {
 protected:
  void SetUp() override {
    ed.OnIdentSearch = [](const std::string& s, int pos, int len, int& size, int& code) {
      std::string w = s.substr(size_t(pos - 1), size_t(len));
      if (w == "mov" || w == "r1") size = len, code = kToken;
    };
    // Gets the position counted from 1 and compares the rest of the line with each symbol. No
    // symbol here is the start of another, so at most one matches; without a match size and code
    // stay as they were.
    ed.OnSymbolSearch = [](const std::string& s, int pos, int, int& size, int& code) {
      std::string rest = s.substr(size_t(pos - 1));
      struct {
        const char* sym;
        int code;
      } syms[] = {{";", Cls(1)}, {"/*", Cls(2)}, {"*/", Cls(3)}, {"{", Cls(4)},
                  {"}", Cls(5)}, {"@", Cls(6) | 3}, {"#", (1 << 18)}};
      for (auto& y : syms)
        if (rest.rfind(y.sym, 0) == 0) size = int(std::strlen(y.sym)), code = y.code;
    };
  }
  // The stream of a line as readable items: "tag:length" or "tag:length=value".
  std::vector<std::string> Items(const std::string& text, int comIn = 0, int nestIn = 0) {
    ed.SetLineText(1, text);
    ed.Line(1).ComLi = int8_t(comIn);
    ed.Line(1).Nesti = int8_t(nestIn);
    ed.Compress(1, false);
    const std::string& d = ed.Line(1).Data;
    std::vector<std::string> r;
    // Goes through unsigned char, since a byte above 127 could otherwise turn negative and spoil
    // the lengths and values.
    auto u8 = [&](size_t i) { return unsigned(static_cast<unsigned char>(d[i])); };
    for (size_t i = 0; i < d.size();) {
      unsigned tag = u8(i);
      std::string t = std::to_string(tag) + ":";
      switch (tag) {
        // Spaces, errors and comments hold a length of two bytes, low byte first, and no text, so
        // they can be longer than 255.
        case 1: case 6: case 7:
          r.push_back(t + std::to_string(u8(i + 1) | u8(i + 2) << 8));
          i += 3;
          break;
        // An identifier has one length byte, followed by its text.
        case 2:
          r.push_back(t + d.substr(i + 2, u8(i + 1)));
          i += 2 + u8(i + 1);
          break;
        // An integer has a length byte and then 32 bits, low byte first, six bytes in all.
        case 3: {
          uint32_t v = u8(i + 2) | u8(i + 3) << 8 | u8(i + 4) << 16 | u8(i + 5) << 24;
          r.push_back(t + std::to_string(u8(i + 1)) + "=" + std::to_string(v));
          i += 6;
          break;
        }
        // The value is a double copied bytewise, as it may not be aligned in the stream; it is
        // shown without its fraction.
        case 4: {
          double v;
          std::memcpy(&v, d.data() + i + 2, 8);
          r.push_back(t + std::to_string(u8(i + 1)) + "=" + std::to_string(int(v)));
          i += 10;
          break;
        }
        // The first byte is the length in the source, quotes included, and the second that of the
        // decoded text which follows.
        case 5:
          r.push_back(t + std::to_string(u8(i + 1)) + "=" + d.substr(i + 3, u8(i + 2)));
          i += 3 + u8(i + 2);
          break;
        // The four bytes after the length aren't shown, but must be skipped to reach the next
        // item.
        case 8:
          r.push_back(t + std::to_string(u8(i + 1)));
          i += 6;
          break;
        // Other bytes stand for themselves, like the comma between operands.
        default:
          r.push_back(std::string(1, char(tag)));
          i += 1;
      }
    }
    return r;
  }
  using V = std::vector<std::string>;
};

TEST_F(EdTokens, InstructionWithLineComment) {
  // After ";" the rest of the line is one comment: " note" has five characters with its space.
  EXPECT_EQ(Items("mov r1, 23 ; note"), (V{"8:3", "1:1", "8:2", ",", "1:1", "3:2=23", "1:1", "8:1", "7:5"}));
}

// Tag 6 marks a malformed literal with the length taken. Spaces and dots may group binary digits:
// 18 characters give 0xAAAA = 43690. Integers must fit 32 bits, so "$100000000" fails. Quoted
// characters are packed with the first one highest: 'AB' is 0x41 * 256 + 0x42 = 16706. An escape
// with plain digits is decimal, and 300 doesn't fit a byte.
TEST_F(EdTokens, Literals) {
  struct Case {
    const char* text;
    V items;
  } cases[] = {
      {"0x1F", {"3:4=31"}},
      {"0x", {"6:2"}},
      {"12x", {"6:2", "2:x"}},
      {"1.5e3", {"4:5=1500"}},
      {"1.", {"6:2"}},
      {"1e", {"6:2"}},
      {"1e+", {"6:3"}},
      {"%10101010 10101010", {"3:18=43690"}},
      {"%1.1", {"3:4=3"}},
      {"%", {"%"}},
      {"$FF", {"3:3=255"}},
      {"$", {"$"}},
      {"$100000000", {"6:10"}},
      {"'AB'", {"3:4=16706"}},
      {"'it''s'", {"3:7=1769219955"}},  // i t ' s
      {"'ab", {"6:3"}},
      {"'\\n'", {"3:4=10"}},
      {"'\\$41'", {"3:6=65"}},
      {"'\\300'", {"6:6"}},
      {"\"a\"\"b\"", {"5:6=a\"b"}},
      {"\"abc", {"6:4"}},
      {"abc_1 x", {"2:abc_1", "1:1", "2:x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Items(c.text), c.items) << c.text;
}

TEST_F(EdTokens, FormattedStrings) {
  // Without the option a backslash is an ordinary character and the two characters stay in the
  // text.
  EXPECT_EQ(Items("\"a\\nb\""), (V{"5:6=a\\nb"}));
  ed.SetbFormattedStrings(true);
  EXPECT_EQ(Items("\"a\\nb\""), (V{"5:6=a\nb"}));
  EXPECT_EQ(Items("\"a\\Nb\""), (V{"5:6=a\nb"}));
  // "\$41" is hexadecimal and "\066" decimal, so they give 65 and 66, A and B; the source length
  // is 10 with the quotes.
  EXPECT_EQ(Items("\"\\$41\\066\""), (V{"5:10=AB"}));
  EXPECT_EQ(Items("\"\\q\""), (V{"6:4"}));
  EXPECT_EQ(Items("\"x\\\""), (V{"6:4"}));  // the escape would swallow the delimiter
}

TEST_F(EdTokens, BlockCommentsCarryTheirLevel) {
  // The number inside the comment isn't decoded: " b 1" is a single item of four characters.
  EXPECT_EQ(Items("a /* b 1"), (V{"2:a", "1:1", "8:2", "7:4"}));
  EXPECT_EQ(ed.Line(1).ComLo, 1);
  EXPECT_EQ(Items("b */ c", 1), (V{"7:2", "8:2", "1:1", "2:c"}));
  EXPECT_EQ(ed.Line(1).ComLo, 0);
  // Starts at level 1, rises to 3 with two opens and falls to 2 with the close, so it never leaves
  // the comment.
  EXPECT_EQ(Items("/* /* */ x", 1), (V{"7:10"}));
  EXPECT_EQ(ed.Line(1).ComLo, 2);
  // A close with nothing open is an error and changes no level.
  EXPECT_EQ(Items("*/ y"), (V{"6:2", "1:1", "2:y"}));
  EXPECT_EQ(ed.Line(1).ComLo, 0);
}

TEST_F(EdTokens, NestingAndMarkersInBothModes) {
  struct Case {
    const char* text;
    int nestIn, nestOut, smark;
  } cases[] = {
      {"{ {", 0, 1, 0}, {"}", 0, 0, 0}, {"} }", 3, 2, 0}, {"x @", 0, 0, 4}, {"; {", 0, 0, 0}, {"/* { @", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The quick mode must give the same levels and marks, though it writes no stream.
    for (bool quick : {true, false}) {
      ed.SetLineText(1, c.text);
      ed.Line(1).Nesti = int8_t(c.nestIn);
      ed.Line(1).ComLi = 0;
      ed.Compress(1, quick);
      EXPECT_EQ(ed.Line(1).Nesto, c.nestOut) << c.text << quick;
      EXPECT_EQ(ed.Line(1).SMark, c.smark) << c.text << quick;
    }
  }
}

// After an edit that opens or closes a fold, every line below carries the
// levels (and so the visibility) that loading the same text gives.
TEST_F(EdTokens, FoldLevelsAfterAnEditMatchALoadOfTheSameText) {
  Shown();
  struct Case {
    std::vector<std::string> lines;
    int line, column;
    char typed;  // 0: Backspace
    const char* visible;
  } cases[] = {
      {{"start", "body", "}", "after1", "after2"}, 1, 6, '{', "10111"},  // a fold opened above its close
      {{"start{", "body", "}", "after1", "after2"}, 1, 7, 0, "11111"},
      {{"a{", "{", "b", "}", "}", "c"}, 1, 3, '}', "110111"},  // the second close finds nothing open
      {{"a", "{", "b", "}", "c", "}", "d"}, 1, 2, '{', "1000011"},
  };
  // One string per line with the level coming in, the level going out and whether it is hidden, so
  // a mismatch shows where the levels part.
  auto levels = [&] {
    std::vector<std::string> r;
    for (int L = 1; L <= ed.FnLines; ++L)
      r.push_back(std::to_string(ed.Line(L).Nesti) + ">" + std::to_string(ed.Line(L).Nesto) +
                  ((ed.Line(L).Flags & lfVisible) ? "" : " hidden"));
    return r;
  };
  auto load = [&](const std::vector<std::string>& lines) {
    std::vector<std::u16string> w;
    // Widens byte by byte, which is right for plain ASCII lines only.
    for (const std::string& l : lines) w.emplace_back(l.begin(), l.end());
    ed.LoadTextStrings(w);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[size_t(c.line - 1)]);
    load(c.lines);
    Caret(c.column, c.line);
    Cmd([&] { c.typed ? ed.InsertChar(c.typed) : ed.Backspace(); });
    // Must be taken before the load below, which replaces the lines.
    const std::vector<std::string> edited = levels();
    std::string shown;
    for (int L = 1; L <= ed.FnLines; ++L) shown += (ed.Line(L).Flags & lfVisible) ? '1' : '0';
    EXPECT_EQ(shown, c.visible);
    load(Texts());
    EXPECT_EQ(edited, levels());
  }
}

// An edit that brings the caret's line inside a folded block keeps that
// line in view: the next keys go on there, not into the line below.
TEST_F(EdTokens, AnEditNeverHidesTheCaretLine) {
  Shown();
  const std::vector<std::u16string> folded{u"a{", u"body", u"}", u"after"};  // as loaded: the body is folded
  struct Case {
    // D Delete, B Backspace, E Enter, Y delete the line, S select to the next
    // line's start, others typed
    const char* keys;
    int column;        // on the closing line 3
    std::vector<std::string> lines;
    int caretLine;
  } cases[] = {
      {"DD", 1, {"a{", "body", "after"}, 3},  // the second joins the next line
      {"Bz", 2, {"a{", "body", "z", "after"}, 3},
      {"EE", 1, {"a{", "body", "", "", "}", "after"}, 5},
      {"Dz", 1, {"a{", "body", "z", "after"}, 3},
      {"SDz", 1, {"a{", "body", "zafter"}, 3},
      {"YY", 1, {"a{", "body"}, 2},  // the second takes the line now third, "after"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ed.LoadTextStrings(folded);
    ASSERT_FALSE(ed.Line(2).Flags & lfVisible);
    Caret(c.column, 3);
    // Each key is a command of its own, so what the first one hides or shows is settled before the
    // next.
    for (const char* k = c.keys; *k; ++k)
      Cmd([&] {
        switch (*k) {
          case 'D': ed.DeleteChar(); break;
          case 'B': ed.Backspace(); break;
          case 'E': ed.Carret(); break;
          case 'Y': ed.DeleteLine(); break;
          case 'S': ed.SetSelect(Col(), ed.FCurr, 1, ed.FCurr + 1); break;
          default: ed.InsertChar(*k); break;
        }
      });
    EXPECT_EQ(Texts(), c.lines);
    EXPECT_EQ(ed.FCurr, c.caretLine);
    EXPECT_TRUE(ed.Line(ed.FCurr).Flags & lfVisible);
  }
}

TEST_F(EdTokens, QuickModeKeepsTheStream) {
  Items("mov");
  std::string before = ed.Line(1).Data;
  // Written to the field directly, so that the quick Compress is the first to see the new text: it
  // updates the level but leaves the old stream.
  ed.Line(1).Text = "x /*";
  ed.Compress(1, true);
  EXPECT_EQ(ed.Line(1).Data, before);
  EXPECT_EQ(ed.Line(1).ComLo, 1);
}

TEST_F(EdTokens, ShownAsCommentAndControlCharacters) {
  EXPECT_EQ(Items("a # b"), (V{"2:a", "1:1", "7:1", "1:1", "2:b"}));
  // A character that reads as a tag is kept apart from the tags.
  EXPECT_EQ(Items("a\x03" "b"), (V{"2:a", "6:1", "2:b"}));
  std::string longIdent(300, 'q');
  // An identifier's length byte holds at most 255, so 300 characters become items of 255 and 45.
  EXPECT_EQ(Items(longIdent), (V{"2:" + std::string(255, 'q'), "2:" + std::string(45, 'q')}));
  // A string can't be split like that, so it becomes one error of 300 characters and two quotes.
  EXPECT_EQ(Items("\"" + std::string(300, 's') + "\""), (V{"6:302"}));
}

TEST_F(EdTokens, LiteralParsers) {
  int64_t v;
  bool err;
  // Positions count from 1 and the end is exclusive: the four characters of "0x10" are 1 to 5.
  ed.StringToInt("0x10", 1, 5, v, err);
  EXPECT_FALSE(err);
  EXPECT_EQ(v, 16);
  ed.StringToInt("4294967295", 1, 11, v, err);
  EXPECT_FALSE(err);
  // The largest value of 32 bits; one more, below, is an error.
  EXPECT_EQ(v, 4294967295);
  ed.StringToInt("4294967296", 1, 11, v, err);
  EXPECT_TRUE(err);
  ed.StringToInt("z", 1, 2, v, err);
  EXPECT_TRUE(err);
  double f;
  // Starts at column 2, after the x, and reads 2.5e-1 = 0.25.
  ed.StringToFloat("x2.5e-1", 2, 8, f, err);
  EXPECT_FALSE(err);
  EXPECT_DOUBLE_EQ(f, 0.25);
  ed.StringToFloat("2,5", 1, 4, f, err);
  EXPECT_TRUE(err);
  std::string s;
  // 256 characters are one too many for a string, whose limit of 255 holds without the quotes.
  ed.StringToStr("\"" + std::string(256, 'a') + "\"", 1, 259, s, err);
  EXPECT_TRUE(err);
  ed.StringToStr("\"ab\"", 1, 5, s, err);
  EXPECT_FALSE(err);
  EXPECT_EQ(s, "ab");
}

}  // namespace
