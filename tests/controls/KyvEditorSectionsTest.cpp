/*
 * Checks the calls that treat the text as an INI file, with headers in brackets and entries below
 * them. Reading, clearing, setting and adding are compared on whole documents, and then the effect
 * on undo and the changed flags is checked.
 */
#include "EditorFixture.h"

namespace {

using namespace ctl;
using edtest::EditorTest;
using Lines = std::vector<std::string>;

using EdSections = EditorTest;

TEST_F(EdSections, Entries) {
  Load({"[A]", "x=1", "; note", "// note", "", "[B]", "y=2"});
  // Holds an old item to show that the call replaces the list and doesn't append to it; a missing
  // section empties it too.
  Lines res{"stale"};
  ed.GetSectionEntries("[a]", res);
  // The header is found in any case, comments of both kinds and blank lines are left out, and the
  // next header ends the section.
  EXPECT_EQ(res, Lines{"x=1"});
  ed.GetSectionEntries("[C]", res);
  EXPECT_TRUE(res.empty());
}

TEST_F(EdSections, Changes) {
  const Lines doc = {"[A]", "x=1", "[B]", "y=2"};
  struct Case {
    const char* what;
    Lines start;
    std::function<void(TKyvEditor&)> op;
    Lines result;
  };
  // ClearSection keeps the header, wants its exact case and removes a repeated header with its
  // lines. SetSectionEntry ignores case and matches the start of a line, so key y also replaces
  // "yy=3". New entries go after the section's last entry and before its blank lines; a new
  // section is put at the end after a blank line.
  const Case cases[] = {
      {"clear", doc, [](TKyvEditor& e) { e.ClearSection("[A]"); }, {"[A]", "[B]", "y=2"}},
      {"clear needs the case", doc, [](TKyvEditor& e) { e.ClearSection("[a]"); }, doc},
      {"clear a repeated header", {"[A]", "x", "", "[A]", "z", "[B]"},
       [](TKyvEditor& e) { e.ClearSection("[A]"); }, {"[A]", "[B]"}},
      {"set", doc, [](TKyvEditor& e) { e.SetSectionEntry("[B]", "y", "5"); }, {"[A]", "x=1", "[B]", "y=5"}},
      {"set by prefix", {"[B]", "y=2", "yy=3"}, [](TKyvEditor& e) { e.SetSectionEntry("[b]", "y", "5"); },
       {"[B]", "y=5", "y=5"}},
      {"set a new section", doc, [](TKyvEditor& e) { e.SetSectionEntry("[C]", "z", "1"); },
       {"[A]", "x=1", "[B]", "y=2", "", "[C]", "z=1"}},
      {"set a new entry at the end of its section", doc, [](TKyvEditor& e) { e.SetSectionEntry("[A]", "w", "0"); },
       {"[A]", "x=1", "w=0", "[B]", "y=2"}},
      {"add", doc, [](TKyvEditor& e) { e.AddLineToSection("[A]", "w=0"); }, {"[A]", "x=1", "w=0", "[B]", "y=2"}},
      {"add before blank lines", {"[A]", "x=1", "", "", "[B]"},
       [](TKyvEditor& e) { e.AddLineToSection("[A]", "w=0"); }, {"[A]", "x=1", "w=0", "", "", "[B]"}},
      {"add to the last section", doc, [](TKyvEditor& e) { e.AddLineToSection("[B]", "w=0"); },
       {"[A]", "x=1", "[B]", "y=2", "w=0"}},
      {"add a missing section", doc, [](TKyvEditor& e) { e.AddLineToSection("[C]", "w=0"); },
       {"[A]", "x=1", "[B]", "y=2", "", "[C]", "w=0"}},
  };
  for (const Case& c : cases) {
    Load(c.start);
    c.op(ed);
    EXPECT_EQ(Texts(), c.result) << c.what;
  }
}

TEST_F(EdSections, ChangesUndoAsOneAndInPlaceSetsLeaveNoTrace) {
  Load({"[A]", "x=1", "y=2", "[B]"});
  // Both flags are reset first, so a true value after the set could come from the set alone.
  ed.FDocChanged = false;
  ed.Line(2).Changed = false;
  ed.SetSectionEntry("[A]", "x", "9");
  EXPECT_EQ(ed.GetLineText(2), "x=9");
  EXPECT_FALSE(ed.FDocChanged);
  EXPECT_FALSE(ed.Line(2).Changed);
  ed.ClearSection("[A]");
  EXPECT_EQ(Texts(), (Lines{"[A]", "[B]"}));
  Cmd([&] { ed.Undo(); });
  // One undo brings back both removed lines, but x stays 9: the set in place isn't an undo step.
  EXPECT_EQ(Texts(), (Lines{"[A]", "x=9", "y=2", "[B]"}));
}

}  // namespace
