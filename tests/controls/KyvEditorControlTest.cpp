/*
 * Tests the editor control apart from its text: default settings, what the first paint starts,
 * colours, the fonts with their overrides, the packed time stamp and the scroll bars. The tests
 * set a property or call a handler and read the result at once; some call Shown first, since the
 * first paint starts the timer, the caret and the focus. An override uses its font's colour until
 * its parent colour is switched off, and reports changes through the font's OnChange.
 */
#include "EditorFixture.h"

namespace {

using namespace ctl;
using namespace k41;
using edtest::EditorTest;

using EdControl = EditorTest;

TEST_F(EdControl, Defaults) {
  EXPECT_TRUE(ed.GetInsertMode());
  EXPECT_TRUE(ed.Options() == (TEditOptions{eoInsertMode, eoErrorLine, eoErrorOverwrite}));
  EXPECT_EQ(ed.ZoomFont().Size(), 6);
  EXPECT_EQ(ed.TextFont().Name(), u"Courier New");
  EXPECT_EQ(ed.TextFont().Size(), 12);
  EXPECT_EQ(ed.FSaveOptions.Bits(), (1u << 11) - 1);
  EXPECT_EQ(ed.SelectMode(), stStandard);
  EXPECT_EQ(ed.RunColor(), 0x00FFFF00u);
  EXPECT_EQ(ed.Color(), clBtnFace);
  EXPECT_TRUE(ed.VisibleFields() == (TVisibleFields{vfMarkers, vfLine, vfChars}));
  EXPECT_FALSE(ed.Timer.Enabled());
  EXPECT_EQ(ed.Timer.Interval(), 100u);
}

TEST_F(EdControl, FirstPaintStartsTimerCaretAndFocus) {
  Shown();
  EXPECT_TRUE(ed.HadPaintMessageF);
  EXPECT_TRUE(ed.Timer.Enabled());
  // A space of the fake font is 20 pixels high.
  EXPECT_EQ(host.Caret.W, 20 / 6);
  EXPECT_EQ(host.Caret.H, 22);
  EXPECT_TRUE(ed.Focused());
  EXPECT_EQ(ed.FSizeX, 8);
  EXPECT_EQ(ed.FSizeY, 22);
  // The horizontal scroll bar takes 16 of the 300 pixels and one more is left out, so 283 / 22
  // gives 12 whole rows; a quarter of them, 3, is the scroll position.
  EXPECT_EQ(ed.CountY, (300 - 16 - 1) / 22);
  EXPECT_EQ(ed.FScrollPos, ed.CountY / 4);
  platform.Advance(250);
  // The interval is 100 ms, so 250 ms hold two full ticks.
  EXPECT_EQ(ed.FUndoTicks, 2u);
}

TEST_F(EdControl, WidthsStayNonNegative) {
  ed.SetUserWidthChars(-5);
  EXPECT_EQ(ed.UserWidthChars(), 0);
  ed.SetUser2Width(-1);
  EXPECT_EQ(ed.User2Width(), 0);
}

TEST_F(EdControl, DualLineDoublesTheRowBeforeTheNextPaint) {
  Shown();
  ed.SetbShowDualLine(true);
  EXPECT_EQ(ed.FCombinedSizeY, 44);
  ed.SetbShowDualLine(false);
  EXPECT_EQ(ed.FCombinedSizeY, 22);
}

TEST_F(EdControl, EditLineColourIsFivePercentTowardsTheText) {
  struct Case {
    TColor back, text, want;
  } cases[] = {
      {clWhite, clBlack, 0xF2F2F2}, {clWhite, 0x0000FF, 0xF2F2FF}, {clBlack, clWhite, 0x0D0D0D},
      {clSystemColor | 0xFFFFFF, clBlack, 0xF2F2F2},  // the top byte takes no part
  };
  // Each colour byte moves by 5 percent of its distance to the text: 255 * 0.05 = 12.75, rounded
  // to 13, so 0xFF becomes 0xF2 and 0 becomes 0x0D. With text 0x0000FF on white the low byte has
  // no distance to go and stays.
  for (const Case& c : cases) {
    ed.SetColor(c.back);
    TFixedFont f;
    f.SetColor(c.text);
    ed.SetTextFont(f);
    EXPECT_EQ(ed.CalcEditLineColor(), c.want) << std::hex << c.back << " " << c.text;
  }
}

TEST_F(EdControl, EditLineColourFollowsTheTextOnlyWhileComputed) {
  ed.SetBackgroundColour(clWhite);
  EXPECT_EQ(ed.EditLineColor(), 0xF2F2F2u);
  ed.SetTextColour(0x0000FF);
  EXPECT_EQ(ed.EditLineColor(), 0xF2F2FFu);
  EXPECT_EQ(ed.ZoomFont().Color(), 0x0000FFu);
  EXPECT_EQ(ed.TextFont().OvToken.Color(), 0x0000FFu);
  // A colour set by hand ends the computing, so the next text colour leaves yellow in place.
  ed.SetEditLineColor(clYellow);
  ed.SetTextColour(clBlack);
  EXPECT_EQ(ed.EditLineColor(), clYellow);
  ed.SetCommentColour(clGreen);
  EXPECT_EQ(ed.ZoomFont().OvComment.Color(), clBlack);  // still the parent's colour
  // The green was stored above but hidden; it shows once the override stops taking the font's
  // colour.
  ed.FTextFont.OvComment.SetParentColor(false);
  EXPECT_EQ(ed.TextFont().OvComment.Color(), clGreen);
}

TEST_F(EdControl, SelectModeCycle) {
  std::vector<TSelectType> seen;
  for (int i = 0; i < 3; ++i) {
    ed.SelectModeNext();
    seen.push_back(ed.SelectMode());
  }
  EXPECT_EQ(seen, (std::vector<TSelectType>{stLine, stColumn, stStandard}));
}

TEST(EdFixedFont, AssignCopiesNameSizeAndColourOnly) {
  TFixedFont a, b;
  a.SetName(u"Mono");
  a.SetSize(20);
  a.SetColor(clRed);
  // Bold and the selection colour are set only to show that Assign leaves them behind.
  a.OvIdent.SetBold(true);
  a.SetSelColor(clBlue);
  b.Assign(a);
  EXPECT_EQ(b.Name(), u"Mono");
  EXPECT_EQ(b.Size(), 20);
  EXPECT_EQ(b.Color(), clRed);
  EXPECT_EQ(b.GetFont().Size(), 20);
  EXPECT_FALSE(b.OvIdent.Bold());
  EXPECT_NE(b.SelColor(), clBlue);
}

TEST(EdFixedFont, ChangesReachTheListener) {
  TFixedFont f;
  int changes = 0;
  f.OnChange = [&](TObject*) { ++changes; };
  f.SetSelColor(f.Color());  // compared with the selection colour, not the text colour
  EXPECT_EQ(f.SelColor(), f.Color());
  EXPECT_EQ(changes, 1);
  f.SetSize(12);  // unchanged
  EXPECT_EQ(changes, 1);
  f.OvError.SetBold(true);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(f.OvError.Style(), fsBold);
  f.OvError.SetUnderline(true);
  EXPECT_EQ(f.OvError.Attr(), 3);
  EXPECT_EQ(TKyvEditor::FontAttr(f.OvError.Attr()), fsBold | fsUnderline);

  changes = 0;
  f.OvUser.SetParentColor(false);
  EXPECT_EQ(changes, 0);
  f.OvUser.SetParentColor(true);  // the font's colour equals the override's own
  EXPECT_EQ(changes, 0);
  f.OvUser.SetColor(clRed);  // stored, no change while the parent colour counts
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(f.OvUser.Color(), f.Color());
  // Now that the override's own colour is red, switching away and back makes one change in all.
  f.OvUser.SetParentColor(false);
  f.OvUser.SetParentColor(true);
  EXPECT_EQ(changes, 1);
}

TEST(EdTimeDate, PackedForm) {
  // 2026-12-21 13:45:58
  uint32_t t = TKyvEditor::PackTimeDate(2026, 12, 21, 13, 45, 58);
  // The date fills the upper half: 2026 - 1980 = 46, then month and day. The time fills the lower
  // half with the seconds halved, 58 / 2 = 29, so a stamp counts in steps of two seconds.
  EXPECT_EQ(t >> 16, (46u << 9) | (12u << 5) | 21u);
  EXPECT_EQ(t & 0xFFFF, (13u << 11) | (45u << 5) | 29u);
}

}  // namespace

namespace {

using namespace ctl;
using edtest::EditorTest;

using EdScroll = EditorTest;

TEST_F(EdScroll, BarsFollowTheViewAndMoveIt) {
  Shown();
  std::vector<std::string> v(60, "text");
  Load(v);
  Shown();
  EXPECT_EQ(ed.HScroll.BoundsRect(), k41::Rect(0, 300 - 16, 400, 300));
  EXPECT_EQ(ed.VScroll.BoundsRect(), k41::Rect(400 - 16, 0, 400, 300 - 16));
  EXPECT_EQ(ed.VScroll.Max(), 60);
  EXPECT_EQ(ed.HScroll.Max(), 1024);
  int pos = 30;
  // The handlers are called directly, as if a bar had been moved; the vertical position goes to
  // FPage, the horizontal one to FView.Left.
  ed.VScrollEvent(nullptr, scPosition, pos);
  EXPECT_EQ(ed.FPage, 30);
  pos = 1;
  ed.VScrollEvent(nullptr, scPosition, pos);
  EXPECT_EQ(ed.FPage, 1);
  pos = 7;
  ed.HScrollEvent(nullptr, scPosition, pos);
  EXPECT_EQ(ed.FView.Left, 7);
  ed.SetHorzScrollSize(20);
  EXPECT_EQ(ed.HScroll.Height(), 20);
}

}  // namespace
