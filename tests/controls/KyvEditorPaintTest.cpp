/*
 * Paints the editor into a list of recorded draw calls and checks texts, fills and lines by
 * position, colour and content. The fixture loads six short lines; a test changes marks, errors,
 * fields or colours, calls Paint and searches the new list. Texts are found by their exact origin,
 * and a background by the last fill that covers a point. A list shows the state at its own Paint,
 * so a later change needs another one.
 */
#include "EditorFixture.h"

namespace {

using namespace ctl;
using namespace k41;
using edtest::EditorTest;
using k41test::TDrawCall;

class EdPaint : public EditorTest {
 protected:
  void SetUp() override {
    Shown();
    Load({"mov x", "two", "three", "four", "five", "six"});
  }
  std::vector<TDrawCall> Texts(const std::vector<TDrawCall>& calls) const {
    std::vector<TDrawCall> r;
    for (const auto& c : calls)
      if (c.Op == TDrawCall::opText) r.push_back(c);
    return r;
  }
  // The text drawn at that spot, if any.
  std::u16string TextAt(const std::vector<TDrawCall>& calls, int x, int y) const {
    // Both coordinates must match exactly, so a text drawn one pixel off counts as missing; with
    // several at one spot the first is returned.
    for (const auto& c : Texts(calls))
      if (c.Points[0].X == x && c.Points[0].Y == y) return c.Text;
    return u"<none>";
  }
  static int RowTop(int L) { return (L - 1) * 22; }
  // Later fills cover earlier ones, so the last one that contains the point gives the colour seen
  // there. The result is null if no fill does, and the tests use it unchecked, so the point must
  // lie in a painted area.
  const TDrawCall* FillAt(const std::vector<TDrawCall>& calls, int x, int y) const {
    const TDrawCall* last = nullptr;
    for (const auto& c : calls)
      if (c.Op == TDrawCall::opFill && c.R.Contains(TPoint{x, y})) last = &c;
    return last;
  }
};

TEST_F(EdPaint, MarginFields) {
  ed.Line(3).Mark = 16;
  ed.Line(4).Mark = 255;
  ed.Line(5).Mark = 11;
  auto calls = host.Paint();
  int mx = ed.lhsMarker + 2;
  // Mark 16 is drawn as 0, 255 as M and 11 as B, while a line without a mark draws no text in the
  // cell.
  EXPECT_EQ(TextAt(calls, mx, RowTop(3)), u"0");
  EXPECT_EQ(TextAt(calls, mx, RowTop(4)), u"M");
  EXPECT_EQ(TextAt(calls, mx, RowTop(5)), u"B");
  EXPECT_EQ(TextAt(calls, mx, RowTop(1)), u"<none>");
  // The number is padded on the left to five characters, so that the digits line up at the right.
  EXPECT_EQ(TextAt(calls, ed.lhsLine + 2, RowTop(2)), u"    2");
  // The divider after the marker cell.
  int dividers = 0;
  for (const auto& c : calls)
    if (c.Op == TDrawCall::opLine && c.Points[0].X == ed.delxMarker && c.Pen.Color == ed.MarginLineColor()) ++dividers;
  EXPECT_EQ(dividers, 1);
}

TEST_F(EdPaint, NoMarginFieldsNoMargin) {
  ed.SetVisibleFields({vfChars});
  ed.SetBackgroundColour(clWhite);
  auto calls = host.Paint();
  EXPECT_EQ(ed.LMarg, 0);
  // Without a margin the text starts at x 0.
  EXPECT_EQ(TextAt(calls, 0, RowTop(1)), u"mov x");
  // Calls other than fills are compared as 0, so the check needs a margin colour that isn't 0.
  for (const auto& c : calls) EXPECT_NE(c.Op == TDrawCall::opFill ? c.Color : 0, ed.MarginColor());
}

TEST_F(EdPaint, ErrorsInTheFieldAndOverTheLine) {
  ed.SetVisibleFields({vfMarkers, vfLine, vfError, vfChars});
  // The first character is the kind shown in the field, and the rest is the message drawn over the
  // line.
  ed.SetErrorStr(2, "Ebad thing");
  ed.SetErrorStr(3, "Wodd");
  ed.SetErrorIgnoreStr(3, "Wodd");
  auto calls = host.Paint();
  int ex = ed.lhsError + 2;
  EXPECT_EQ(TextAt(calls, ex, RowTop(2)), u"E");
  EXPECT_EQ(TextAt(calls, ex, RowTop(3)), u"I");
  int over2 = 0, over3 = 0;
  for (const auto& c : Texts(calls)) {
    if (c.Text == u"bad thing" && c.Points[0].Y == RowTop(2)) ++over2;
    if (c.Text == u"odd") ++over3;
  }
  EXPECT_EQ(over2, 1);
  EXPECT_EQ(over3, 0);
}

TEST_F(EdPaint, RowBackgrounds) {
  Caret(1, 2);
  auto calls = host.Paint();
  // Close to the right edge, beyond the short texts, so that the fill found is the row's
  // background.
  int x = ed.EditArea.Right - 2;
  EXPECT_EQ(FillAt(calls, x, RowTop(2) + 1)->Color, ed.EditLineColor());
  EXPECT_EQ(FillAt(calls, x, RowTop(3) + 1)->Color, ed.Color());
  ed.SetRunLine(2);
  calls = host.Paint();
  EXPECT_EQ(FillAt(calls, x, RowTop(2) + 1)->Color, ed.RunColor());
  // A selection to the end of its line colours the row to the right edge.
  ed.SetSelect(2, 4, 1, 5);
  ed.UpdateView();
  calls = host.Paint();
  EXPECT_EQ(FillAt(calls, x, RowTop(4) + 1)->Color, ed.TextFont().SelBkGnd());
  EXPECT_EQ(FillAt(calls, x, RowTop(5) + 1)->Color, ed.Color());
}

TEST_F(EdPaint, TokenColours) {
  // The position counts from 1, hence pos - 1. Size and code are set on a match alone; x is left
  // as it came and gets the identifier colour.
  ed.OnIdentSearch = [](const std::string& s, int pos, int len, int& size, int& code) {
    if (s.compare(size_t(pos - 1), size_t(len), "mov") == 0) size = len, code = int(0x80000000u);
  };
  ed.FTextFont.OvToken.SetParentColor(false);
  ed.FTextFont.OvToken.SetColor(clBlue);
  ed.FTextFont.OvIdent.SetParentColor(false);
  ed.FTextFont.OvIdent.SetColor(clGreen);
  auto calls = host.Paint();
  std::vector<std::pair<std::u16string, TColor>> runs;
  // The line number is drawn at the same y, so texts left of the margin's edge are passed over.
  for (const auto& c : Texts(calls))
    if (c.Points[0].Y == RowTop(1) && c.Points[0].X >= ed.LMarg) runs.push_back({c.Text, c.Font.Color()});
  // A space run keeps the colour before it.
  EXPECT_EQ(runs, (std::vector<std::pair<std::u16string, TColor>>{{u"mov ", clBlue}, {u"x", clGreen}}));
}

TEST_F(EdPaint, DualLineUserTextAndFoldMark) {
  ed.SetVisibleFields({vfMarkers, vfLine, vfUser, vfChars});
  ed.SetbShowDualLine(true);
  ed.Line(2).UserMsg = "0010";
  ed.Line(2).UserMsg2 = "words";
  TEditOptions o = ed.Options();
  o.Include(eoShowCollapsed);
  ed.SetEditOptions(o);
  auto calls = host.Paint();
  EXPECT_EQ(TextAt(calls, ed.lhsUser + 2, 44), u"0010");
  bool red = false;
  // 255 is pure red, as a TColor holds red in its lowest byte.
  for (const auto& c : Texts(calls))
    if (c.Text == u"words") red = c.Points[0] == TPoint{ed.lhsUser + 2, 44 + 22} && c.Font.Color() == 255;
  EXPECT_TRUE(red);
  int foldLines = 0;  // the last visible line has nothing after it
  for (const auto& c : calls)
    if (c.Op == TDrawCall::opLine && c.Pen.Color == clBtnShadow && c.Points[0].X == ed.EditArea.Left) ++foldLines;
  EXPECT_EQ(foldLines, 1);
}

TEST_F(EdPaint, OverlayBox) {
  ed.OverlayX = 100;
  ed.OverlayY = 50;
  ed.SetOverlayStr("r1\rr2");
  auto calls = host.Paint();
  // The text is set in three pixels from the corner of the box, and the carriage return starts a
  // new row 22 pixels below.
  EXPECT_EQ(TextAt(calls, 103, 53), u"r1");
  EXPECT_EQ(TextAt(calls, 103, 53 + 22), u"r2");
  EXPECT_EQ(FillAt(calls, 101, 51)->Color, ed.OverlayColor());
}

}  // namespace
