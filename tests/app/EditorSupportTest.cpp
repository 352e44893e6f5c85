// The editor mode's support files, token file and tokeniser callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/EditorSupport.h"
#include "controls/KyvEditor.h"
#include "controls/KyvEditorKeys.h"
#include "tests/support/FakeControlHost.h"
#include "tests/support/TempDir.h"
#include "platform/CodePage.h"

namespace {

using k41::FromUtf8;

// Checks the editor's support files, the two search callbacks and the rounding of calculated
// values against tables of inputs and results, without a main window. The support text is written
// out as files, the token file is loaded into a case-sensitive trie, and the identifier callback
// asks that trie for each word the editor draws. One test follows this path down to the bold text
// on the screen; the others check a step by itself. The trie must be filled before the callback is
// of use.
TEST(TokenFile, EntersEachWordInUpperAndLowerCaseUntilALineWithoutItsDigits) {
  k41test::TempDir dir;
  // A record is eight hexadecimal digits, one divider character and the word, so it needs at least
  // ten characters: "0000000A x" has just ten. Shorter lines and comment lines are passed over,
  // but a bad digit in a line that is long enough ends the load. "0000001G bad" does so, and
  // "after" is never reached.
  const std::string tok = dir.Write("k41.tok",
                                    "; a comment line that is long enough\r\n"
                                    "\r\n"
                                    "note\r\n"
                                    "123456789\r\n"  // nine characters: ignored
                                    "80000000 Label\r\n"
                                    "0000000A x\r\n"
                                    "FfFfFfFf two words\r\n"
                                    "12345678_under\r\n"  // any divider
                                    "0000001G bad\r\n"
                                    "00000001 after\r\n");
  asmb::TStringHashTrie trie;
  // With exact case in force, "LABEL" and "label" are two entries, and the mixed "Label" of the
  // file itself is not found.
  trie.SetCaseSensitive(true);
  // Loading empties the trie first, so this word must be gone afterwards.
  trie.Add("stale", 1);
  app::LoadTokenFile(trie, FromUtf8(tok));
  const struct {
    const char* word;
    bool found;
    uint32_t value;
  } cases[] = {
      {"LABEL", true, 0x80000000u}, {"label", true, 0x80000000u}, {"Label", false, 0},
      {"X", true, 10},              {"x", true, 10},              {"TWO WORDS", true, 0xFFFFFFFFu},
      {"two words", true, 0xFFFFFFFFu}, {"UNDER", true, 0x12345678u}, {"123456789", false, 0},
      {"bad", false, 0},            {"after", false, 0},          {"stale", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    uint32_t v = 0;
    EXPECT_EQ(trie.Find(c.word, v), c.found);
    // The value is compared only for a word that is found; the 0 in the other rows is a filler.
    if (c.found) {
      EXPECT_EQ(v, c.value);
    }
  }
  // A missing file leaves the trie empty.
  app::LoadTokenFile(trie, FromUtf8(dir / "none.tok"));
  uint32_t v = 0;
  EXPECT_FALSE(trie.Find("LABEL", v));
}

TEST(TokeniserCallbacks, OperatorsAndCommentDelimiters) {
  const struct {
    const char* text;
    int length;
    int size, code;
  } cases[] = {
      {"<=", 2, 2, 7},         {"<x", 2, 1, 5},         {"==", 2, 1, 2},         {"//", 2, 2, 0x140000},
      {"(*", 2, 2, 0x240001},  {"*)", 2, 2, 0x340002},  {"/*", 2, 2, 0x240001},  {"*/", 2, 2, 0x340002},
      {"{{", 2, 2, 0x440003},  {"}}", 2, 2, 0x540004},  {">>", 2, 2, 1},         {">=", 2, 2, 6},
      {"<<", 2, 2, 0},         {"<>", 2, 2, 3},         {";x", 2, 1, 0x140000},  {">", 1, 1, 4},
      {"<=", 1, 1, 5},  // only one character left: the pair is not looked at
      {"(", 1, 0, -1},         {"*", 1, 0, -1},         {"/", 1, 0, -1},         {"a", 1, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Three characters in front put the text at position 4, counted from 1, so a callback that
    // ignored the position would read "ab" instead.
    const std::string s = std::string("ab ") + c.text;
    // Code 0 is a real answer, for "<<", so the start value is -1: rows with size 0 and code -1
    // show that nothing was changed.
    int size = 0, code = -1;
    // The length is the number of characters that may be looked at, even if the string goes on.
    // "<=" with length 1 is therefore "<" alone, with size 1 and code 5.
    app::OnSymbolSearch(s, 4, c.length, size, code);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(code, c.code);
  }
}

TEST(TokeniserCallbacks, IdentifiersComeFromTheTrie) {
  asmb::TStringHashTrie trie;
  trie.SetCaseSensitive(true);
  trie.Add("ADD", 0x80000000u);
  int size = 0, code = 0;
  app::OnIdentSearch(trie, " x ADD r1", 4, 3, size, code);
  EXPECT_EQ(size, 3);
  // The value has its top bit set and is negative as an int, so it is turned back to unsigned
  // before it is compared.
  EXPECT_EQ(uint32_t(code), 0x80000000u);
  size = 0;
  // "AD" is only the beginning of a known word; the whole word must match, so the size stays 0.
  app::OnIdentSearch(trie, " x AD r1", 4, 2, size, code);
  EXPECT_EQ(size, 0);
}

class SupportFiles : public ::testing::Test {
 protected:
  void Write() {
    // The writer asks this callback for the full path of each bare file name, which lets a test
    // choose the folder.
    app::WriteEditorSupportFiles(app::EditorSupportText(),
                                 [this](const std::u16string& n) { return FromUtf8(dir.Path()) + u"/" + n; });
  }
  k41test::TempDir dir;
};

TEST_F(SupportFiles, WrittenOnlyWhereMissing) {
  Write();
  const std::string tok = k41test::TempDir::Read(dir / "k41.tok");
  EXPECT_TRUE(tok.starts_with("80000000 add\r\n80000000 adc\r\n"));
  // This text spans the join of two sections: the last instruction, an empty line, the heading and
  // the first register.
  EXPECT_NE(tok.find("\r\n80000000 flash_file\r\n\r\n; Registers\r\n80000000 r0\r\n"), std::string::npos);
  EXPECT_TRUE(tok.ends_with("80000000 r127\r\n"));

  // An edited key map is the user's; a removed token file comes back.
  dir.Write("keymap.dat", "0 0 0 F5 Undo\r\n");
  // One file is edited and the other missing in the same call, which shows that each is decided on
  // its own.
  std::filesystem::remove(dir / "k41.tok");
  Write();
  EXPECT_EQ(k41test::TempDir::Read(dir / "keymap.dat"), "0 0 0 F5 Undo\r\n");
  EXPECT_EQ(k41test::TempDir::Read(dir / "k41.tok"), tok);

  // A folder that cannot take the files: nothing written, nothing raised.
  app::WriteEditorSupportFiles(app::EditorSupportText(),
                               [this](const std::u16string& n) { return FromUtf8(dir / "missing/") + n; });
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(SupportFiles, TheKeyMapReadsBackAsTheBuiltInOneButForTheInsertKeys) {
  Write();
  const std::string text = k41test::TempDir::Read(dir / "keymap.dat");
  EXPECT_NE(text.find("\r\n0 x 1\tF12 ToolEvent24\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n1 x 0\tF12 ToolEvent36\r\n"), std::string::npos);

  // One map is filled from the built-in table, the other from the written file, and then they are
  // compared key by key.
  ctl::TKeyMaps builtIn(ctl::BuiltInKeyMapping());
  ctl::TKeyMaps written;
  written.LoadDefKeys(FromUtf8(dir / "keymap.dat"));
  const auto action = [&](const char* name) { return written.Fnccodes.Find(name)->User.Action; };
  constexpr uint16_t kIns = 45;
  // The shift state is a sum of bits, 1 for Shift and 4 for Ctrl. Together they give 5, one of the
  // eight states that the loop goes through.
  constexpr int kShiftCtrl = 1 + 4;
  int differences = 0;
  for (int shift = 0; shift < 8; ++shift)
    for (int key = 0; key < 256; ++key) {
      const ctl::Event& a = builtIn.DefKeyMap[size_t(shift)][size_t(key)];
      const ctl::Event& b = written.DefKeyMap[size_t(shift)][size_t(key)];
      // Two keys without a binding are equal whatever action they hold, so the actions count only
      // where both are valid.
      if (a.Valid == b.Valid && (!a.Valid || a.Action == b.Action)) continue;
      ++differences;
      SCOPED_TRACE(testing::Message() << "shift " << shift << " key " << key);
      EXPECT_EQ(key, kIns);
      EXPECT_TRUE(b.Valid);
      // Insert alone gives ToolEvent46, and with Shift and Ctrl it gives ToolEvent47.
      EXPECT_EQ(b.Action, action(shift == 0 ? "ToolEvent46" : "ToolEvent47"));
      EXPECT_TRUE(shift == 0 || shift == kShiftCtrl);
    }
  // The checks in the loop run only for keys that differ, so without this count two equal maps
  // would pass.
  EXPECT_EQ(differences, 2);
}

// The written token file, through the trie and the ident callback, to the
// painted runs: every word of the file is drawn bold wherever it stands on
// its line, whatever lines come before it.
TEST_F(SupportFiles, TokenFileWordsArePaintedBold) {
  Write();
  asmb::TStringHashTrie trie;
  trie.SetCaseSensitive(true);
  app::LoadTokenFile(trie, FromUtf8(dir / "k41.tok"));
  k41test::TFakePlatform platform;
  ctl::TKyvEditor ed;
  k41test::TFakeHost host{ed, platform};
  ed.SetBounds(0, 0, 400, 300);
  ed.FTextFont.OvToken.SetBold(true);
  // The callback refers to the trie and does not copy it, so the trie is declared before the
  // editor and outlives it.
  ed.OnIdentSearch = [&trie](const std::string& S, int SPosn, int Length, int& Size, int& Code) {
    app::OnIdentSearch(trie, S, SPosn, Length, Size, Code);
  };
  using TRuns = std::vector<std::pair<std::u16string, bool>>;  // text, bold
  // Neighbouring pieces of the same style come as one run, such as " y". "addword" begins with the
  // instruction "add" but stays plain, because only whole words match.
  const struct {
    const char* text;
    TRuns runs;
  } lines[] = {
      {"a: ld r1, r2", {{u"a: ", false}, {u"ld", true}, {u" ", false}, {u"r1", true}, {u", ", false}, {u"r2", true}}},
      {"    ld r1, r2", {{u"    ", false}, {u"ld", true}, {u" ", false}, {u"r1", true}, {u", ", false}, {u"r2", true}}},
      {"x   call y", {{u"x   ", false}, {u"call", true}, {u" y", false}}},
      {"x  call y", {{u"x  ", false}, {u"call", true}, {u" y", false}}},
      {"again:   call addword", {{u"again:   ", false}, {u"call", true}, {u" addword", false}}},
  };
  ed.SetLineText(1, lines[0].text);
  for (size_t i = 1; i < std::size(lines); ++i) ed.AddLine(lines[i].text, true);
  ed.UpdateView();
  host.Paint();
  const auto calls = host.Paint();
  for (size_t i = 0; i < std::size(lines); ++i) {
    SCOPED_TRACE(lines[i].text);
    TRuns runs;
    // Keeps the text drawn on row i, at 22 pixels a row, and leaves out what lies in the left
    // margin. The third line, for example, is looked for at Y = 44.
    for (const auto& c : k41test::Only(calls, k41test::TDrawCall::opText))
      if (c.Points[0].Y == int(i) * 22 && c.Points[0].X >= ed.LMarg)
        runs.push_back({c.Text, (c.Font.Style() & k41::fsBold) != 0});
    EXPECT_EQ(runs, lines[i].runs);
  }
}

// Halves go upwards: 2.5 gives 3, but -2.5 gives -2. A value just short of a whole number, such as
// 0.9999999999, reaches it, while 3.4999 stays 3. What no 64-bit integer can hold, 1e300 or a NaN,
// gives 0.
TEST(CalcValueToInt, RoundsAfterANudge) {
  const struct {
    double value;
    int64_t expected;
  } cases[] = {
      {9.0, 9},          {0.9999999999, 1}, {2.5, 3},  {-2.5, -2}, {3.4999, 3},
      {-0.00000002, 0},  {1e300, 0},        {-1e300, 0}, {std::nan(""), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(app::CalcValueToInt(c.value), c.expected);
  }
}

}  // namespace
