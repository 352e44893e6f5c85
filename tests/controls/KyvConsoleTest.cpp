/*
 * Drives TKyvConsole, a grid of character cells with a caret, through a fake host and platform,
 * and reads back its rows, caret, invalidated rectangles and draw calls. Text enters in two ways:
 * Write obeys control codes and moves the caret, WriteString stores characters as they are and
 * leaves the caret. Typed characters and keys go to OnKey if it is set, otherwise they are edited
 * in the grid, and Enter passes the row to OnCommand. Changing the width or height rebuilds the
 * grid and clears its text, so tests size it first and write afterwards.
 */
#include "controls/KyvConsole.h"

#include <gtest/gtest.h>

#include "tests/support/FakeControlHost.h"

namespace {

using namespace k41;
using namespace ctl;
using k41test::TDrawCall;
using k41test::TFakeHost;
using k41test::TFakePlatform;

// The default font (Courier New, 12 points = 16 pixels) gives the fake's
// cells 8 x 20 pixels.
class Console : public testing::Test {
 protected:
  // Drops the repaints that the resizing itself asked for, so a test counts only its own.
  void Grid(int w, int h) {
    con.SetcWidth(w);
    con.SetcHeight(h);
    host.ClearLog();
  }
  // Rows come back without their trailing blanks, so an empty row compares equal to an empty
  // string.
  std::vector<std::u16string> Rows() const {
    std::vector<std::u16string> r;
    for (int y = 0; y < con.cHeight(); ++y) r.push_back(con.ReadScreenLine(y));
    return r;
  }
  TFakePlatform platform;
  TKyvConsole con;
  // Built from the console and the platform, so it is declared after them and destroyed before
  // them.
  TFakeHost host{con, platform};
};

TEST_F(Console, NewConsole) {
  EXPECT_EQ(con.cWidth(), 80);
  EXPECT_EQ(con.cHeight(), 25);
  EXPECT_EQ(con.Font().Name(), u"Courier New");
  EXPECT_EQ(con.Font().Size(), 12);
  EXPECT_EQ(con.cAttr(), (TAttr{clBlack, clBtnFace}));
  EXPECT_EQ(con.Screen().CW, 8);
  EXPECT_EQ(con.Screen().CH, 20);
  EXPECT_EQ(con.BoundsRect(), Rect(0, 0, 640, 500));
  EXPECT_EQ(con.Screen().Lines[3].Top, 60);
  EXPECT_EQ(con.Screen().Lines[3].Bottom, 79);
  EXPECT_EQ(con.CaretX(), 0);
  EXPECT_EQ(con.ReadScreenLine(24), u"");
}

TEST_F(Console, ControlCodes) {
  // Each case starts with the rows abcdef, gh and ij on a 7 x 3 grid, the caret at x, y. Filling
  // the last cell scrolls at once: 1234567 behind ij puts 12345 in columns 2 to 6, and 67 starts
  // the new last row. A full row has no column after its text, so end of text stays on 6. The low
  // byte decides what a character does: U+0141 has 0x41 and is stored whole, U+010D has 13 and
  // acts as CR, and U+00E9 stores nothing.
  struct {
    const char* what;
    int x, y;
    std::u16string input;
    std::vector<std::u16string> rows;
    int cx, cy;
  } cases[] = {
      {"printable", 1, 1, u"xy", {u"abcdef", u"gxy", u"ij"}, 3, 1},
      {"last cell scrolls up", 6, 2, u"z", {u"gh", u"ij    z", u""}, 0, 2},
      {"wraps to next row", 6, 0, u"z", {u"abcdefz", u"gh", u"ij"}, 0, 1},
      {"line feed and 2 go down", 2, 0, u"\n\x02", {u"abcdef", u"gh", u"ij"}, 2, 2},
      {"down on last row scrolls", 2, 2, u"\n", {u"gh", u"ij", u""}, 2, 2},
      {"up on top row scrolls down", 2, 0, u"\x01", {u"", u"abcdef", u"gh"}, 2, 0},
      {"left and right", 2, 1, u"\x03\x03\x04", {u"abcdef", u"gh", u"ij"}, 1, 1},
      {"left of column 0 goes up", 0, 1, u"\x03", {u"abcdef", u"gh", u"ij"}, 6, 0},
      {"right of last column goes down", 6, 0, u"\x04", {u"abcdef", u"gh", u"ij"}, 0, 1},
      {"back space", 2, 0, u"\b", {u"a cdef", u"gh", u"ij"}, 1, 0},
      {"back space in column 0", 0, 1, u"\b", {u"abcdef", u"gh", u"ij"}, 6, 0},
      {"insert blank", 1, 0, u"\x05", {u"a bcdef", u"gh", u"ij"}, 1, 0},
      {"delete 15", 1, 0, u"\x0f", {u"acdef", u"gh", u"ij"}, 1, 0},
      {"delete 22", 0, 0, u"\x16", {u"bcdef", u"gh", u"ij"}, 0, 0},
      {"end of text", 0, 1, u"\x17", {u"abcdef", u"gh", u"ij"}, 2, 1},
      {"end of text on a full row stays on the grid", 6, 0, u"g\x01\x17", {u"abcdefg", u"gh", u"ij"}, 6, 0},
      {"writing past the end of the last row", 0, 2, u"\x17" u"1234567", {u"gh", u"ij12345", u"67"}, 2, 2},
      {"ESC clears the row", 3, 0, u"\x1b" u"12", {u"12", u"gh", u"ij"}, 2, 0},
      {"CR", 3, 1, u"\r9", {u"abcdef", u"9h", u"ij"}, 1, 1},
      {"form feed clears", 3, 1, u"\x0c", {u"", u"", u""}, 0, 0},
      {"128 clears", 3, 1, u"\x80", {u"", u"", u""}, 0, 0},
      {"full code kept by its low byte", 0, 2, u"\u0141\u00e9", {u"abcdef", u"gh", u"\u0141j"}, 1, 2},
      {"low byte 13 is CR", 4, 1, u"\u010d", {u"abcdef", u"gh", u"ij"}, 0, 1},
      {"others do nothing", 1, 1, u"\x07\x0e\x1f\u0100", {u"abcdef", u"gh", u"ij"}, 1, 1},
  };
  for (const auto& c : cases) {
    Grid(7, 3);
    con.Clear();
    con.WriteString(0, 0, u"abcdef", con.cAttr());
    con.WriteString(0, 1, u"gh", con.cAttr());
    con.WriteString(0, 2, u"ij", con.cAttr());
    con.GotoXY(c.x, c.y);
    con.Write(c.input);
    EXPECT_EQ(Rows(), c.rows) << c.what;
    EXPECT_EQ(con.CaretX(), c.cx) << c.what;
    EXPECT_EQ(con.CaretY(), c.cy) << c.what;
  }
}

TEST_F(Console, CodesKeepTheWritingColours) {
  Grid(4, 2);
  TAttr red{clRed, clWhite};
  con.SetcAttr(red);
  // ESC wipes the a, the form feed clears the grid and sends the caret to 0, 0, and b lands in the
  // first cell.
  con.Write(u"a\x1b\x0c" u"b");
  EXPECT_EQ(con.cAttr(), red);
  EXPECT_EQ(con.Screen().Lines[0].Chars[0].Char, u'b');
  EXPECT_EQ(con.Screen().Lines[0].Chars[0].Attr, red);
  EXPECT_EQ(con.Screen().Lines[1].Chars[3].Attr, red);  // cleared in the new colours
}

TEST_F(Console, WriteStringStoresWithoutCodesAndLeavesTheCaret) {
  Grid(4, 3);
  TAttr a{clYellow, clNavy};
  con.GotoXY(1, 1);
  // CR and ESC take columns 2 and 3 as plain characters; xyzw goes on in row 1.
  con.WriteString(2, 0, u"\r\x1b" u"xyzw", a);
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"  \r\x1b", u"xyzw", u""}));
  EXPECT_EQ(con.Screen().Lines[1].Chars[3].Attr, a);
  EXPECT_EQ(con.CaretX(), 1);
  EXPECT_EQ(con.CaretY(), 1);
  // Each row's written part, without erase: the first row from column 2, the
  // second whole; the third row got nothing.
  ASSERT_EQ(host.Invalidations.size(), 2u);
  // Columns 2 and 3 are pixels 16 to 32, and the rectangle is one pixel wider on either side.
  EXPECT_EQ(host.Invalidations[0].R, Rect(15, 0, 33, 20));
  EXPECT_FALSE(host.Invalidations[0].Erase);
  EXPECT_EQ(host.Invalidations[1].R, Rect(-1, 20, 33, 40));
}

TEST_F(Console, WriteStringPositions) {
  // A negative x loses one character for each column missing on the left. The last two starts are
  // the ends of the int range, where a sum that wraps could bring the text back onto the grid; the
  // lowest is a subtraction because 2147483648 is no int literal.
  struct {
    int x, y;
    std::u16string s;
    std::vector<std::u16string> rows;
  } cases[] = {
      {-3, 0, u"ab", {u"", u"", u""}},          // all dropped
      {-2, 0, u"abcd", {u"cd", u"", u""}},      // the rest from column 0
      {9, 0, u"ab", {u"", u"", u" ab"}},        // column 9 of 4 is row 2, column 1
      {3, 2, u"abcdef", {u"", u"", u"   a"}},   // stops after the last row
      {0, 3, u"ab", {u"", u"", u""}},
      {0, -1, u"ab", {u"", u"", u""}},
      {2147483647, 0, u"ab", {u"", u"", u""}},
      {-2147483647 - 1, 0, u"ab", {u"", u"", u""}},
  };
  for (const auto& c : cases) {
    Grid(4, 3);
    con.Clear();
    con.WriteString(c.x, c.y, c.s, con.cAttr());
    EXPECT_EQ(Rows(), c.rows) << c.x << "," << c.y;
  }
}

TEST_F(Console, EmptyOrNegativeGridTakesNothing) {
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-4, 3}, {3, -1}}) {
    con.SetcWidth(5);
    con.SetcHeight(5);
    // Starting from 5 x 5 gives the change some rows to drop. One bad dimension is enough to leave
    // no lines.
    con.SetcWidth(w);
    con.SetcHeight(h);
    con.WriteString(0, 0, u"abc", con.cAttr());
    con.Write(u"ab\x05\x0f\x17\r\n\x01\b\x1b");
    con.ScrollRegion(0, 3, 0, 0);
    EXPECT_EQ(con.ReadScreenLine(0), u"");
    EXPECT_EQ(con.Screen().Lines.size(), 0u);
  }
}

TEST_F(Console, RebuildClearsAndKeepsTheCaretOnTheGrid) {
  Grid(10, 5);
  con.WriteString(0, 0, u"hello", con.cAttr());
  con.GotoXY(8, 4);
  Grid(6, 3);
  EXPECT_EQ(con.ReadScreenLine(0), u"");
  EXPECT_EQ(con.CaretX(), 5);
  EXPECT_EQ(con.CaretY(), 2);
  con.Write(u"x");
  EXPECT_EQ(con.ReadScreenLine(1), u"     x");  // last cell of the last row scrolled up
  EXPECT_EQ(con.BoundsRect(), Rect(0, 0, 48, 60));
}

TEST_F(Console, ScrollRegionAndGotoClamp) {
  Grid(5, 2);
  con.WriteString(0, 0, u"abcde", con.cAttr());
  host.ClearLog();
  con.ScrollRegion(2, 2, 0, 0);
  EXPECT_TRUE(host.Invalidations.empty());
  con.ScrollRegion(-7, 99, -3, -3);  // clamped to the whole first row
  EXPECT_EQ(con.ReadScreenLine(0), u"bcde");
  EXPECT_EQ(host.Invalidations.size(), 1u);
  // The first column is held to 4 and lies right of the second, so columns 1 to 4 move right and a
  // blank enters at column 1. In the call before, the columns ran from left to right and the cells
  // moved left.
  con.ScrollRegion(99, 1, 0, 0);
  EXPECT_EQ(con.ReadScreenLine(0), u"b cde");
  con.GotoXY(-1, 9);
  EXPECT_EQ(con.CaretX(), 0);
  EXPECT_EQ(con.CaretY(), 1);
  con.SetCaretX(12);
  EXPECT_EQ(con.CaretX(), 4);
  EXPECT_EQ(con.CaretY(), 1);
  EXPECT_EQ(con.ReadScreenLine(-1), u"");
  EXPECT_EQ(con.ReadScreenLine(2), u"");
}

TEST_F(Console, EnterHandsTheRowToTheOwner) {
  Grid(8, 3);
  std::vector<std::u16string> cmds;
  con.OnCommand = [&](const std::u16string& s) { cmds.push_back(s); };
  con.WriteString(0, 2, u"old text", con.cAttr());
  con.GotoXY(0, 2);
  host.Type(u"ab\r");  // typed over what was there: the whole row counts
  EXPECT_EQ(cmds, (std::vector<std::u16string>{u"abd text"}));
  // Enter on the last row scrolled the grid, so the row handed over now stands in row 1 and the
  // caret is on a blank row 2.
  EXPECT_EQ(con.ReadScreenLine(1), u"abd text");
  EXPECT_EQ(con.ReadScreenLine(2), u"");
  EXPECT_EQ(con.CaretX(), 0);
  EXPECT_EQ(con.CaretY(), 2);
  con.WriteString(0, 0, u"top", con.cAttr());
  con.GotoXY(1, 0);
  host.Type(u"\r");  // not on the last row: the row below is cleared
  EXPECT_EQ(cmds.back(), u"top");
  EXPECT_EQ(con.ReadScreenLine(1), u"");
  EXPECT_EQ(con.CaretY(), 1);
}

TEST_F(Console, KeysGoToOnKeyOrAreEditedLocally) {
  struct {
    uint16_t vk;
    char16_t code;
  } keys[] = {{VK_PRIOR, 5}, {VK_NEXT, 6},    {VK_END, 23},    {VK_HOME, 22},  {VK_LEFT, 3},
              {VK_UP, 1},    {VK_RIGHT, 4},   {VK_DOWN, 2},    {VK_INSERT, 14}, {VK_DELETE, 15},
              {VK_F1, 128},  {VK_F12, 139},   {VK_F13, 0},     {VK_RETURN, 0}, {'A', 0}};
  std::u16string got;
  con.OnKey = [&](char16_t k) { got += k; };
  // A code of 0 means that OnKey must not be called. Return and A give nothing as keys; the Type
  // call below shows Return arriving as a character.
  for (auto k : keys) {
    got.clear();
    host.Key(k.vk);
    EXPECT_EQ(got, k.code ? std::u16string(1, k.code) : u"") << k.vk;
  }
  got.clear();
  host.Type(u"q\r");
  EXPECT_EQ(got, u"q\r");
  EXPECT_EQ(con.ReadScreenLine(0), u"");  // nothing edited locally

  con.OnKey = nullptr;
  Grid(6, 2);
  con.WriteString(0, 0, u"abc", con.cAttr());
  host.Key(VK_HOME);  // code 22 deletes the cell at the caret
  EXPECT_EQ(con.ReadScreenLine(0), u"bc");
  host.Key(VK_END);
  EXPECT_EQ(con.CaretX(), 2);
  host.Key(VK_F1);  // 128: clears
  EXPECT_EQ(con.ReadScreenLine(0), u"");
}

TEST_F(Console, PaintDrawsRunsOfEqualColours) {
  Grid(6, 3);
  TAttr hi{clWhite, clRed};
  con.WriteString(0, 1, u"ab", con.cAttr());
  con.WriteString(2, 1, u"cd", hi);
  // Row 1 spans pixels 20 to 40. Its cells fall into three runs, ab, cd and the two blanks that
  // fill the row, each drawn with one call.
  auto calls = host.Paint(Rect(0, 25, 10, 30), true);  // only row 1 meets the clip; no erase
  ASSERT_EQ(calls.size(), 3u);
  const TDrawCall& run = calls[1];
  EXPECT_EQ(run.Op, TDrawCall::opText);
  EXPECT_EQ(run.Text, u"cd");
  EXPECT_EQ(run.Points[0], (TPoint{16, 20}));
  EXPECT_EQ(run.Clip, Rect(16, 20, 32, 40));
  EXPECT_EQ(run.Font.Color(), clWhite);
  EXPECT_EQ(run.Brush.Color, clRed);
  EXPECT_EQ(run.Font.Name(), u"Courier New");
  EXPECT_EQ(calls[0].Text, u"ab");
  EXPECT_EQ(calls[0].Brush.Color, clBtnFace);  // still symbolic
  EXPECT_EQ(calls[2].Text, u"  ");
  EXPECT_EQ(calls[2].Clip, Rect(32, 20, 48, 40));
}

TEST_F(Console, CaretFollowsTheFocus) {
  Grid(6, 3);
  platform.BlinkTime = 530;
  con.GotoXY(2, 1);
  host.Press(3, 3);  // takes the focus
  EXPECT_TRUE(con.Focused());
  EXPECT_TRUE(host.Caret.Created && host.Caret.Shown);
  EXPECT_EQ(host.Caret.W, 8);
  EXPECT_EQ(host.Caret.H, 2);
  EXPECT_EQ(host.Caret.X, 16);
  // Row 1 ends at pixel 40, so a caret 2 high starts at 38.
  EXPECT_EQ(host.Caret.Y, 38);
  // The blink time belongs to the platform, not to the console, so the 530 found on taking the
  // focus must come back on losing it.
  EXPECT_EQ(platform.BlinkTime, 200);
  con.Write(u"x");
  EXPECT_EQ(host.Caret.X, 24);
  host.Blur();
  EXPECT_FALSE(host.Caret.Created);
  EXPECT_EQ(platform.BlinkTime, 530);
  con.Write(u"y");
  EXPECT_EQ(host.Caret.X, 24);  // hidden: not moved
}

TEST_F(Console, BlinkTimeRestoredWhenDestroyedFocused) {
  platform.BlinkTime = 400;
  {
    // The block ends with the focus still held; the host, declared last, goes first. The platform
    // outlives both, so the old blink time can be checked afterwards.
    TKyvConsole c;
    TFakeHost h(c, platform);
    h.Focus();
    EXPECT_EQ(platform.BlinkTime, 200);
  }
  EXPECT_EQ(platform.BlinkTime, 400);
}

TEST_F(Console, FontAndFitting) {
  Grid(10, 3);
  TFont dina;
  dina.SetName(u"Dina");
  dina.SetHeight(-13);
  con.SetFont(dina);
  EXPECT_EQ(con.Screen().CW, 7);
  EXPECT_EQ(con.Screen().CH, 16);
  EXPECT_EQ(con.BoundsRect(), Rect(0, 0, 70, 48));
  con.Font().SetSize(12);  // a change of the font itself also lays out again
  EXPECT_EQ(con.Screen().CW, 8);

  // Size 15 is 20 pixels: cells 10 x 25; size 16 (21 pixels) is 11 wide.
  int32_t w = 100, h = 100;
  // w and h bring the room available and return the room used. 100 pixels for 10 columns allow
  // cells 10 wide, size 15, and 3 rows of 25 need 75.
  EXPECT_EQ(con.SuggestFitTo(w, h), 15);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 75);
  w = 100, h = 60;  // three rows of 20 pixels: size 12
  EXPECT_EQ(con.SuggestFitTo(w, h), 12);
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 60);
  w = 5, h = 100;
  EXPECT_EQ(con.SuggestFitTo(w, h), 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  w = 5, h = 100;
  con.ChangeSizeTo(w, h);  // nothing fits: the font stays
  EXPECT_EQ(con.Font().Size(), 12);
  w = 100, h = 60;
  con.ChangeSizeTo(w, h);
  EXPECT_EQ(con.BoundsRect(), Rect(0, 0, 80, 60));

  int32_t n = 0;
  w = 100, h = 100;
  // Here the number of rows is free: size 15 fills the width, and 100 / 25 gives n = 4.
  EXPECT_EQ(con.SuggestBestFitTo(w, h, n), 15);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(h, 100);
  w = 100, h = 100;
  con.ChangeToBestFit(w, h, n);
  EXPECT_EQ(con.Font().Size(), 15);
  EXPECT_EQ(con.cHeight(), 4);
  EXPECT_EQ(con.BoundsRect(), Rect(0, 0, 100, 100));

  int32_t cx = 0, cy = 0;
  // With cells of 10 x 25, 29 / 10 and 51 / 25 both round down to 2.
  con.ConvGraphicXYToCharXY(29, 51, cx, cy);
  EXPECT_EQ(cx, 2);
  EXPECT_EQ(cy, 2);
}

}  // namespace
