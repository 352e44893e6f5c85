// The editor commands that need no window: slot searches, tool events, the
// find settings, the search into other documents, the memo's find and the
// position part of diagnostic lines.
#include <gtest/gtest.h>

#include <memory>

#include "app/EditCommands.h"
#include "tests/support/FakeControlHost.h"

namespace {

using namespace app;
using ctl::TFindNextReason;
using ctl::TKyvEditor;

TEST(EditSlots, OwnNextAndPreviousSlots) {
  TKyvEditor a, b, c, stray;
  TSlotEditors eds{};
  eds[0] = &a;
  eds[3] = &b;
  eds[7] = &b;  // the lower slot counts
  eds[32] = &c;
  EXPECT_EQ(EditorSlotOf(eds, &a), 0);
  EXPECT_EQ(EditorSlotOf(eds, &b), 3);
  EXPECT_EQ(EditorSlotOf(eds, &c), 32);
  EXPECT_EQ(EditorSlotOf(eds, &stray), -1);
  EXPECT_EQ(EditorSlotOf(eds, nullptr), -1);
  struct Case {
    int32_t from, next, prev;
  };
  for (const Case& k : {Case{0, 3, -1}, Case{3, 7, 0}, Case{7, 32, 3}, Case{32, -1, 7}, Case{5, 7, 3},
                        Case{-1, -1, -1}}) {
    EXPECT_EQ(NextEditorSlot(eds, k.from), k.next) << k.from;
    EXPECT_EQ(PrevEditorSlot(eds, k.from), k.prev) << k.from;
  }
  EXPECT_EQ(NextEditorSlot(TSlotEditors{}, 0), -1);
}

TEST(EditSlots, TheSlotThatTakesAnAssemblerMark) {
  InitSourceSlots();
  for (int32_t n : {0, 1, 2}) SourceSlots[size_t(n)].InUse = true;
  SourceSlots[0].ShortName = u"MAIN.ASM";
  SourceSlots[1].ShortName = u"x.asm";
  SourceSlots[2].ShortName = u"x.asm";
  struct Case {
    int32_t source;
    const char16_t* name;
    int32_t slot;
  };
  for (const Case& c : {Case{0, u"MAIN.ASM", 0}, Case{2, u"x.asm", 2}, Case{1, u"x.asm", 1},
                        Case{7, u"x.asm", 1},        // a number without its slot: by the name
                        Case{0, u"x.asm", 1},        // a slot that carries another name now
                        Case{40, u"GONE.ASM", -1},   // a source that never had a slot
                        Case{-1, u"MAIN.ASM", 0}}) {
    EXPECT_EQ(SourceMarkSlot(c.source, c.name), c.slot) << c.source;
  }
  InitSourceSlots();
}

TEST(EditSlots, ToolEventsByNumber) {
  for (int32_t e = -1; e <= 70; ++e) {
    TToolAction want = TToolAction::None;
    if ((e >= 1 && e <= 6) || (e >= 10 && e <= 36)) want = TToolAction::Assemble;
    if (e == 46) want = TToolAction::ToggleInsert;
    if (e == 47) want = TToolAction::SetInsert;
    if (e == 48) want = TToolAction::PrevTab;
    if (e == 49) want = TToolAction::NextTab;
    EXPECT_EQ(ToolEventAction(e), want) << e;
  }
  // The edges, written out: the ranges above could share a fault with the code.
  EXPECT_EQ(ToolEventAction(7), TToolAction::None);
  EXPECT_EQ(ToolEventAction(9), TToolAction::None);
  EXPECT_EQ(ToolEventAction(10), TToolAction::Assemble);
  EXPECT_EQ(ToolEventAction(37), TToolAction::None);
}

TEST(EditSlots, FindSettingsReachTheEditor) {
  using namespace ctl;
  struct Case {
    TFindSettings s;
    TFindCase fcase;
    TFindLine line;
    TFindScope scope;
  };
  const Case cases[] = {
      {{u"ab\u00e9", true, true, true, true, TFindOrigin::EntireScope, TFindDocScope::CurrentFile},
       TFindCase::MatchCase, TFindLine::AtStart, TFindScope::FromStart},
      {{u"x", false, false, false, false, TFindOrigin::FromCursor, TFindDocScope::OpenFiles},
       TFindCase::NoMatchCase, TFindLine::AnyWhere, TFindScope::FromCursor},
      {{u"x", false, false, false, false, TFindOrigin::SelectedText, TFindDocScope::ProjectFiles},
       TFindCase::NoMatchCase, TFindLine::AnyWhere, TFindScope::Selection},
  };
  for (const Case& c : cases) {
    TKyvEditor ed;
    ed.FindOptions().FindDirection = TFindDirection::FindReverse;
    CopyFindSettings(c.s, ed);
    EXPECT_EQ(ed.FindStg, k41::ToCodePage(c.s.Text));
    EXPECT_EQ(ed.ReplaceStg, ed.FindStg);
    const TFindOptions& o = ed.FindOptions();
    EXPECT_EQ(o.FindDirection, TFindDirection::FindForward);
    EXPECT_EQ(o.FindCase, c.fcase);
    EXPECT_EQ(o.WholeWordsOnly, c.s.WholeWords);
    EXPECT_EQ(o.VisibleOnly, c.s.VisibleLines);
    EXPECT_EQ(o.FindInLine, c.line);
    EXPECT_EQ(o.FindScope, c.scope);
  }
  TKyvEditor ed;
  CopyFindSettings({u"\u00e9", false, false, false, false, TFindOrigin::EntireScope, TFindDocScope::OpenFiles}, ed);
  EXPECT_EQ(ed.FindStg, "\xe9");
}

// Editors in slots 0, 2 and 5, each in its own fake window, their
// continuation events wired the way the main window wires them.
class EditDocs : public testing::Test {
 protected:
  struct Slot {
    TKyvEditor ed;
    std::unique_ptr<k41test::TFakeHost> host;
  };
  EditDocs() {
    for (int32_t n : {0, 2, 5}) {
      auto& s = slots[size_t(n)];
      s = std::make_unique<Slot>();
      s->ed.SetBounds(0, 0, 400, 300);
      s->host = std::make_unique<k41test::TFakeHost>(s->ed, platform);
      eds[size_t(n)] = &s->ed;
      TKyvEditor* e = &s->ed;
      e->OnFindNextDoc = [this](TKyvEditor* sender, TFindNextReason r) {
        ContinueInNextDoc(eds, sender, r, true, scope, muted);
      };
      e->OnFindPrevDoc = [this](TKyvEditor* sender, TFindNextReason r) {
        ContinueInNextDoc(eds, sender, r, false, scope, muted);
      };
      e->OnFindFound = [this, n](TKyvEditor*) { found.push_back({n, muted}); };
    }
  }
  TKyvEditor& Ed(int32_t n) { return slots[size_t(n)]->ed; }
  // The slot whose tab the window would show: the last found event that was
  // not muted; -1 for none.
  int32_t ShownSlot() const {
    for (auto it = found.rbegin(); it != found.rend(); ++it)
      if (!it->second) return it->first;
    return -1;
  }
  void Load(int32_t n, const std::vector<std::string>& lines) {
    TKyvEditor& ed = Ed(n);
    ed.SetLineText(1, lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) ed.AddLine(lines[i], true);
    ed.FCurr = 1;
    ed.UpdateView();
  }
  void FindIn(int32_t n, const char* text, ctl::TFindDirection dir) {
    for (TKyvEditor* e : eds)
      if (e) {
        CopyFindSettings({k41::FromCodePage(text), true, false, false, false, TFindOrigin::FromCursor, scope}, *e);
        e->FindOptions().FindDirection = dir;
      }
    found.clear();
    Ed(n).FindFirst();
  }

  k41test::TFakePlatform platform;
  std::array<std::unique_ptr<Slot>, kSourceSlotCount> slots;
  TSlotEditors eds{};
  TFindDocScope scope = TFindDocScope::OpenFiles;
  bool muted = false;
  std::vector<std::pair<int32_t, bool>> found;  // slot, muted at the time
};

TEST_F(EditDocs, AFindRunsOnIntoTheNextDocumentsUnlessTheScopeIsTheCurrentFile) {
  Load(0, {"alpha", "beta"});
  Load(2, {"gamma"});
  Load(5, {"one", "two", "xyz here"});
  FindIn(0, "xyz", ctl::TFindDirection::FindForward);
  // Slot 2 has none and hands on to slot 5, whose found event was not muted.
  EXPECT_EQ(Ed(5).FCurr, 3);
  EXPECT_EQ(Ed(5).FView.Column, 1);
  // Slot 0's own caret update after the hand-over is muted, so it does not
  // take the tab back.
  EXPECT_EQ(ShownSlot(), 5);
  EXPECT_TRUE(muted);

  // Backward from slot 5 finds the word in slot 0 at its last match.
  FindIn(5, "alp", ctl::TFindDirection::FindReverse);
  EXPECT_EQ(Ed(0).FCurr, 1);
  EXPECT_EQ(ShownSlot(), 0);

  scope = TFindDocScope::CurrentFile;
  Ed(5).FCurr = 1;
  Ed(5).FindLine = 0;
  FindIn(0, "xyz", ctl::TFindDirection::FindForward);
  EXPECT_EQ(Ed(5).FCurr, 1);
  EXPECT_NE(ShownSlot(), 5);
  EXPECT_FALSE(muted);
}

TEST_F(EditDocs, ErrorAndMarkerNavigationContinuesAcrossDocuments) {
  Load(0, {"a", "b"});
  Load(2, {"c", "d"});
  Load(5, {"e", "f", "g"});
  Ed(5).SetErrorStr(3, "ESyntax Error");
  Ed(0).MoveDownToNextErrorCtrl();
  EXPECT_EQ(Ed(5).FCurr, 3);
  EXPECT_TRUE(muted);

  Ed(0).Line(2).Mark = 255;
  Ed(5).FCurr = 1;
  Ed(5).MoveUpToNextMarkerCtrl();
  EXPECT_EQ(Ed(0).FCurr, 2);

  // User messages and user flags do not go on into another document.
  Ed(0).FCurr = 1;
  Ed(5).Line(3).UserMsg2 = "note";
  muted = false;
  Ed(2).MoveDownToNextUserMsgCtrl();
  EXPECT_EQ(Ed(5).FCurr, 1);
  EXPECT_TRUE(muted);
}

TEST(MemoFind, FirstNextNotFoundAndNoFurtherOccurrences) {
  const std::u16string text = u"ab cd\nab Ab\n";
  int32_t selPos = 0;
  struct Step {
    const char16_t* find;
    bool found;
    int32_t start;
    const char16_t* message;
  };
  // Every press of "Find Next" turns the dialog's find-next option on.
  const Step steps[] = {
      {u"ab", true, 0, u""},
      {u"ab", true, 6, u""},
      {u"ab", false, 0, u"There are no further occurences of \"ab\" in Memo1."},
      {u"ab", true, 0, u""},  // from the top again
      {u"Ab", true, 9, u""},  // a find next behind the last match, case-sensitive
      {u"zz", false, 0, u"There are no further occurences of \"zz\" in Memo1."},
      {u"zz", false, 0, u"Could not find \"zz\" in Memo1."},
      {u"", false, 0, u"Could not find \"\" in Memo1."},
  };
  for (const Step& s : steps) {
    bool findNext = true;
    const TMemoFindResult r = MemoFindFind(selPos, findNext, text, s.find);
    EXPECT_EQ(r.Found, s.found) << std::u16string(s.find).size();
    EXPECT_EQ(r.Message, s.message);
    if (s.found) {
      EXPECT_EQ(r.SelStart, s.start);
      EXPECT_EQ(r.SelLength, int32_t(std::u16string(s.find).size()));
      EXPECT_EQ(selPos, s.start + 1);
    } else {
      EXPECT_EQ(selPos, 0);
    }
  }
  // Without a last match the option is taken off the dialog.
  bool findNext = true;
  selPos = 0;
  MemoFindFind(selPos, findNext, text, u"cd");
  EXPECT_FALSE(findNext);
  // A last match near the end searches past the text without harm.
  selPos = int32_t(text.size());
  findNext = true;
  EXPECT_FALSE(MemoFindFind(selPos, findNext, text, u"ab").Found);
}

TEST(DebugMemoClick, PositionPartOfADiagnostic) {
  // The reporters' own format: quoted name padded to 24, ": ", %5d, a blank, " : ".
  const std::u16string diag = u"\"INC.ASM\"" + std::u16string(15, u' ') + u":    12 " + u" : Syntax Error";
  const int32_t colon2 = int32_t(diag.rfind(u" : ")) + 1;  // the colon before the message
  struct Case {
    std::u16string text;
    int32_t column;
    bool jumps;
    const char16_t* name;
    int32_t line;
  };
  const Case cases[] = {
      {diag, 0, true, u"INC.ASM", 12},            // on the opening quote
      {diag, 4, true, u"INC.ASM", 12},            // in the name
      {diag, 29, true, u"INC.ASM", 12},           // on the line number
      {diag, colon2 + 1, true, u"INC.ASM", 12},   // just behind the second colon
      {diag, colon2 + 2, false, u"", 0},          // the blank behind it: message text
      {diag, int32_t(diag.size()), false, u"", 0},
      {u"\"A\":7", 0, false, u"", 0},               // not longer than the colon plus 4
      {u"\"A\":   7", 0, false, u"", 0},             // still not longer
      {u"\"A\":    7", 0, true, u"A", 7},           // no colon after the digits: up to the end
      {u"\"A\":    7", 9, true, u"A", 7},
      {u"\"A\":    7", 10, false, u"", 0},
      {u"\"A\" :  x : text", 0, false, u"", 0},     // no digits
      {u"\"A\"  - 12 : text", 0, false, u"", 0},    // no colon after the name
      {u"A.ASM\" : 12 : text", 0, false, u"", 0},   // no opening quote
      {u"\"A.ASM : 12 : text", 0, false, u"", 0},   // no closing quote
      {u"\"A\"", 0, false, u"", 0},                 // shorter than 4
      {u"", 0, false, u"", 0},
      {u"\"A\" : 99999999999 : x", 0, false, u"", 0},  // too large a line number
      {u"            Warning text", 0, false, u"", 0},
  };
  for (const Case& c : cases) {
    std::u16string name;
    int32_t line = 0;
    const bool jumps = DiagnosticPosition(c.text, c.column, name, line);
    EXPECT_EQ(jumps, c.jumps) << k41::ToUtf8(c.text) << " @" << c.column;
    if (jumps) {
      EXPECT_EQ(name, c.name);
      EXPECT_EQ(line, c.line);
    }
  }
}

}  // namespace
