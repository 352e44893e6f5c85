/*
 * Drives an editor through its host with key presses, typed characters and focus changes, then
 * checks the text, fonts and caret. A key press reaches an assigned OnKeyDown handler first;
 * otherwise the key map turns key and shift state into an action. Typed characters take a separate
 * path through OnKeyPress. The last test ties the editor's action table to the names the key maps
 * use.
 */
#include "EditorFixture.h"

namespace {

using namespace ctl;
using edtest::EditorTest;

using EdKeys = EditorTest;

TEST_F(EdKeys, BuiltInKeysRunTheirActionsInOneUndoGroup) {
  Load({"ab", "cd"});
  std::vector<std::string> reports;
  ed.OnReportEvent = [&](const std::string& s) { reports.push_back(s); };
  host.Key('A', k41::ssCtrl);  // CombineLine
  // The report gives the key in hexadecimal, 0x41 for 'A', followed by 4 for Ctrl.
  EXPECT_EQ(reports, (std::vector<std::string>{"  41 4"}));
  EXPECT_EQ(ed.KeyValue, 0x41);
  EXPECT_EQ(ed.KeyShift, k41::ssCtrl);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"abcd"}));
  host.Key('Z', k41::ssCtrl);  // Undo: the whole command at once
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "cd"}));

  int tool = 0;
  ed.OnToolEvent = [&](k41::TObject*, int n) { tool = n; };
  host.Key(k41::VK_F1);  // ZoomFlip
  EXPECT_TRUE(ed.bZoomed());
  host.Key(k41::VK_F1, k41::ssAlt);
  EXPECT_FALSE(ed.bZoomed());
  host.Key('L', k41::ssCtrl);  // "FindNext" names no action: taken, nothing happens
  EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "cd"}));
}

TEST_F(EdKeys, HandlersOfTheHostComeFirst) {
  Load({""});
  int downs = 0;
  // The handler leaves the key unchanged, yet the binding of Ctrl+A still does not run: being
  // assigned is enough.
  ed.OnKeyDown = [&](k41::TObject*, uint16_t&, k41::TShiftState) { ++downs; };
  std::vector<std::string> reports;
  ed.OnReportEvent = [&](const std::string& s) { reports.push_back(s); };
  host.Key('A', k41::ssCtrl);
  EXPECT_EQ(downs, 1);
  EXPECT_TRUE(reports.empty());

  TKyvEditor* sender = nullptr;
  ed.OnKeyDown = nullptr;
  ed.Keys.AddKey("0", "0", "0", k41::VK_F5, [&](TKyvEditor* s) { sender = s; });
  host.Key(k41::VK_F5);
  EXPECT_EQ(sender, &ed);
  // The user map made by AddKey still stands in front, so F6 is looked up after ClearKeys has
  // dropped it.
  ed.SetKeyMapping({"0 0 0 F6 SplitLine"});  // replaces the default map only
  ed.ClearKeys();
  EXPECT_FALSE(ed.Keys.Lookup(0, k41::VK_F5).Valid);
  EXPECT_TRUE(ed.Keys.Lookup(0, k41::VK_F6).Valid);
  EXPECT_FALSE(ed.Keys.Lookup(k41::ssCtrl, 'A').Valid);
  ed.LoadDefKeys(u"/nonexistent/keymap.dat");  // no file: no keys at all
  EXPECT_FALSE(ed.Keys.Lookup(0, k41::VK_F6).Valid);
}

TEST_F(EdKeys, TypedCharactersAreInsertedAsCodePageBytes) {
  Load({""});
  // The accented letter becomes byte E9 and the euro sign byte 80, while the two control
  // characters add nothing.
  host.Type(u"a\u00e9\u20ac\x01\t");
  EXPECT_EQ(ed.GetLineText(1), "a\xE9\x80");
  char16_t key = u'x';
  ed.OnKeyPress = [&](k41::TObject*, char16_t& k) { key = k; };
  host.Type(u"q");
  EXPECT_EQ(key, u'q');
  EXPECT_EQ(ed.GetLineText(1), "a\xE9\x80");
}

TEST_F(EdKeys, ZoomSharedAndFocusCaret) {
  bool shared = false;
  TKyvEditor other;
  ed.pZoomedModeF = &shared;
  other.pZoomedModeF = &shared;
  ed.ZoomToggle();
  EXPECT_TRUE(shared);
  EXPECT_TRUE(other.bZoomed());
  EXPECT_EQ(&other.CurrentFont(), &other.FZoomFont);
  ed.ZoomToggle();
  EXPECT_FALSE(other.bZoomed());

  ed.FTextFont.OvComment.SetParentColor(false);
  ed.FTextFont.OvComment.SetColor(k41::clRed);
  ed.FTextFont.OvComment.SetBold(true);
  ed.CopyTextAttributesToZoom();
  // Changing the source after the copy shows that the zoom font holds its own values.
  ed.FTextFont.OvComment.SetColor(k41::clBlue);
  EXPECT_EQ(ed.FZoomFont.OvComment.Color(), k41::clRed);
  EXPECT_TRUE(ed.FZoomFont.OvComment.Bold());
  EXPECT_FALSE(ed.FZoomFont.OvComment.ParentColor());

  host.Focus();
  EXPECT_TRUE(ed.FFocused);
  EXPECT_TRUE(host.Caret.Created);
  // Multiplying before dividing keeps the extra tenth in integers: a height of 15 gives 165 / 10 =
  // 16.
  EXPECT_EQ(host.Caret.H, ed.Canvas().TextHeight(u" ") * 11 / 10);
  host.Blur();
  EXPECT_FALSE(ed.FFocused);
  EXPECT_FALSE(host.Caret.Created);
}

}  // namespace

namespace {

TEST(EdKeyActions, TheKeyMapsNameTheEditorsActionsInOrder) {
  // Key events store an action as an index, so both lists must agree in order as well as in
  // length.
  ASSERT_EQ(ctl::EditorActions().size(), static_cast<size_t>(ctl::kActionCount));
  for (int i = 0; i < ctl::kActionCount; ++i) EXPECT_EQ(ctl::EditorActions()[i].Name, ctl::ActionName(i)) << i;
}

}  // namespace
