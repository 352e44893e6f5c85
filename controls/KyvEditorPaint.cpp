// Painting: the margin layout, the rows of text in the colours of their
// token streams with the selection and the caret line, and the caret.
#include <cstdio>
#include <cstring>

#include "controls/KyvEditor.h"
#include "platform/CodePage.h"

namespace ctl {

using namespace k41;

// Hands out pixel columns from left to right by moving x along, and returns the total width of the
// margin. A hidden field leaves its bounds and its divider at 0, and Paint takes a divider of 0 as
// absent. PaintMarginRow reads these bounds for the fields in FVisibleFields, so the layout has to
// be computed again whenever that set, the font or the zoom changes.
int32_t TKyvEditor::CalcMarginLayout(TVisibleFields F) {
  rhsAuthor = delxAuthor = lhsMarker = rhsMarker = delxMarker = lhsDate = rhsDate = lhsTime = rhsTime = 0;
  delxDate = lhsSession = rhsSession = delxSession = lhsLine = rhsLine = delxLine = lhsError = rhsError = 0;
  delxError = lhsUser = rhsUser = delxUser = lhsDebug = rhsDebug = lhsUser2 = rhsUser2 = delxDebug = 0;
  // The widths come from measuring text on the canvas, which waits for the first paint. Until then
  // the margin has width 0; Paint sets the flag and calls again.
  if (!HadPaintMessageF) return 0;
  Canvas().Font = CurrentFont().GetFont();
  auto tw = [this](std::u16string_view s) { return Canvas().TextWidth(s); };
  // The debug field takes its text from this handler, so without one it counts as hidden even when
  // F contains it. PaintMarginRow makes the same test.
  bool debug = static_cast<bool>(OnShowDebug);
  // Fields in layout order; a divider follows a field only when a later one is shown.
  const TVisibleField order[] = {vfAuthor, vfMarkers, vfDate, vfTime, vfSession, vfLine, vfError, vfUser, vfDebug,
                                 vfUser2};
  auto shown = [&](TVisibleField f) { return F.Contains(f) && (f != vfDebug || debug); };
  // True when a field after f in layout order is shown; f itself need not be shown. With only
  // vfAuthor and vfLine in F it is true for vfAuthor and false for vfLine, so the last field gets
  // no divider.
  auto later = [&](TVisibleField f) {
    bool after = false;
    for (TVisibleField g : order) {
      if (after && shown(g)) return true;
      if (g == f) after = true;
    }
    return false;
  };
  int32_t x = 0;
  // Places one field at x. With x = 0 and a width of 41, lhs is 0, rhs is 40, x moves on to 41,
  // and the divider, if one is needed, goes to 39. A field that is not shown takes no room.
  auto field = [&](TVisibleField f, int32_t width, int32_t& lhs, int32_t& rhs, int32_t* delx) {
    if (!shown(f)) return;
    lhs = x;
    x += width;
    rhs = x - 1;
    if (delx && later(f)) *delx = rhs - 1;
  };
  // The author field comes first and so starts at 0, which PaintMarginRow passes as a literal.
  int32_t unused = 0;
  field(vfAuthor, tw(u"     ") + 6, unused, rhsAuthor, &delxAuthor);
  field(vfMarkers, tw(u"M") + 6, lhsMarker, rhsMarker, &delxMarker);
  field(vfDate, tw(u"     ") + 3, lhsDate, rhsDate, nullptr);
  // Five pixels keep the date and the time apart; no divider stands between them.
  if (shown(vfTime) && shown(vfDate)) x += 5;
  field(vfTime, tw(u"    ") + 5, lhsTime, rhsTime, nullptr);
  // Date and time share one divider, placed after whichever of them comes last. If that field ends
  // at x = 100, x becomes 105 and the divider 104. Asking later(vfTime) also works when only the
  // date is shown, because the scan covers what follows the time in either case.
  if (shown(vfDate) || shown(vfTime)) {
    x += 5;
    if (later(vfTime)) delxDate = x - 1;
  }
  field(vfSession, tw(u"0000") + 6, lhsSession, rhsSession, &delxSession);
  field(vfLine, tw(u"000000") + 3, lhsLine, rhsLine, &delxLine);
  field(vfError, tw(u"E") + 5, lhsError, rhsError, &delxError);
  field(vfUser, tw(u"W") * FUserWidthChars, lhsUser, rhsUser, &delxUser);
  if (shown(vfDebug)) {
    std::string t = OnShowDebug(this, 0);
    field(vfDebug, tw(t.empty() ? u"Debug Field" : FromCodePage(t)) + 5, lhsDebug, rhsDebug, nullptr);
    // The same place field() would choose: rhs is x - 1, and the divider lies one pixel before it.
    if (shown(vfUser2)) delxDebug = x - 2;
  }
  field(vfUser2, FUser2Width, lhsUser2, rhsUser2, nullptr);
  // Room for the two edge lines that Paint draws at LMarg - 2 and LMarg - 1.
  if (x > 0) x += 2;
  return x;
}

namespace {

// The look of a run of text. Comparing two of them lets EditTextRect join neighbouring tokens that
// look alike into one drawing call.
struct TRunStyle {
  TColor Color;
  TFontStyles Style;
  bool operator==(const TRunStyle&) const = default;
};

// Reads four bytes, lowest first, as TStreamWriter::Word32 writes them: 78 56 34 12 gives
// 0x12345678. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended. The
// caller must make sure that at + 3 is inside d.
uint32_t Read32(const std::string& d, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

// Walks the token stream in r.Data and the characters in r.Text side by side: the stream gives
// lengths and colours, the text gives what is drawn. X is the pixel of column 1 and lies left of
// Bounds when the view is scrolled sideways. The stream must belong to the present text, which is
// why Paint calls Compress on the line first.
void TKyvEditor::EditTextRect(TRect Bounds, int32_t X, int32_t Y, int32_t L) {
  if (!IsValidLine(L)) return;
  const TLine& r = ReadLine(L);
  const TFixedFont& font = CurrentFont();
  // The run line outranks the current line, and both outrank the control's own colour.
  TColor b = L == FRunLine ? FRunColor : L == FCurr ? FEditLineColor : Color();
  TCanvas& cv = Canvas();
  int32_t x = X;
  // Draws columns start up to, but not including, end, cut into the parts before, inside and after
  // the selection. Each part draws the whole text from the same x and lets its rectangle clip it,
  // so characters don't shift where the selection begins or ends.
  auto segment = [&](int32_t start, int32_t end, TRunStyle st, bool fill) {
    // With start 5, end 12 and a selection from 7 to 9 the bounds are 5, 7, 9, 12, and part 1,
    // columns 7 and 8, is the selected one. A selection outside the run gives an empty middle
    // part.
    int32_t parts[4] = {start, IMax(start, IMin(end, r.bSel)), IMax(start, IMin(end, r.eSel)), end};
    // Equal bounds mean no selection: the whole run becomes part 0 and is drawn in one go.
    if (r.bSel == r.eSel) parts[1] = parts[2] = end;
    std::u16string text;
    if (!fill) {
      auto s = static_cast<size_t>(start - 1);
      text = FromCodePage(std::string_view(r.Text).substr(s, static_cast<size_t>(end - start)));
    }
    for (int p = 0; p < 3; ++p) {
      if (parts[p + 1] <= parts[p]) continue;
      bool sel = p == 1;
      TRect pr{X + (parts[p] - 1) * FSizeX, Y, X + (parts[p + 1] - 1) * FSizeX, Y + FCombinedSizeY};
      if (pr.Left < Bounds.Left) pr.Left = Bounds.Left;
      if (pr.Right > Bounds.Right) pr.Right = Bounds.Right;
      if (pr.IsEmpty()) continue;
      cv.Brush.Color = sel ? font.SelBkGnd() : b;
      cv.Brush.Style = TBrushStyle::bsSolid;
      cv.FillRect(pr);
      if (fill) continue;
      cv.Font = font.GetFont();
      cv.Font.SetColor(sel ? font.SelColor() : st.Color);
      cv.Font.SetStyle(st.Style);
      cv.TextRect(pr, x, Y, text);
    }
    // Every column is FSizeX wide, so x stays in step with the columns without measuring the text.
    x += (end - start) * FSizeX;
  };
  const std::string& d = r.Data;
  auto len = static_cast<int32_t>(r.Text.size());
  TRunStyle plain{font.Color(), 0}, cur = plain;
  int32_t col = 1, runStart = 1;
  size_t at = 0;
  auto style = [&](const TColorOverride& o) { return TRunStyle{o.Color(), FontAttr(o.Attr())}; };
  // Adds n columns in style st. Nothing is drawn until the style changes; then the run from
  // runStart to col goes out and a new one starts. The last run is therefore still pending when
  // the loop ends and is drawn after it.
  auto span = [&](int32_t n, TRunStyle st) {
    if (n <= 0) return;
    if (!(st == cur)) {
      if (col > runStart) segment(runStart, col, cur, false);
      runStart = col;
      cur = st;
    }
    col += n;
  };
  // Stops at the right edge, so the hidden tail of a long line is not decoded.
  while (col <= len && X + (col - 1) * FSizeX < Bounds.Right) {
    // The stream ended before the text: the rest is drawn plain. A line with an empty stream comes
    // out wholly plain this way.
    if (at >= d.size()) {
      span(len - col + 1, plain);
      break;
    }
    auto tag = static_cast<unsigned char>(d[at]);
    auto n8 = [&] { return static_cast<int32_t>(static_cast<unsigned char>(d[at + 1])); };
    auto n16 = [&] {
      return static_cast<int32_t>(static_cast<unsigned char>(d[at + 1]) |
                                  (static_cast<unsigned char>(d[at + 2]) << 8));
    };
    // The steps of at must match the records TStreamWriter writes: a tag, a length of one or two
    // bytes, then the payload. An integer takes 1 + 1 + 4 = 6 bytes and a float 1 + 1 + 8 = 10. A
    // wrong step would make payload bytes read as tags. The length is read through at, so at moves
    // only after span.
    switch (tag) {
      // Spaces keep the current colour but drop the attributes, so an underline does not run
      // through the gap, and an unstyled run goes on without a break.
      case tkSpaces: span(n16(), TRunStyle{cur.Color, 0}); at += 3; break;
      case tkIdent: span(n8(), style(font.OvIdent)); at += 2 + static_cast<size_t>(n8()); break;
      case tkInteger: span(n8(), style(font.OvConstant)); at += 6; break;
      case tkFloat: span(n8(), style(font.OvConstant)); at += 10; break;
      case tkString: {
        int32_t n = n8();
        // The second length is that of the decoded value and may differ from the columns covered.
        // With escapes enabled, "a\nb" covers 6 columns but stores 3 bytes, so the record is 6
        // bytes long.
        size_t vlen = static_cast<unsigned char>(d[at + 2]);
        span(n, style(font.OvConstant));
        at += 3 + vlen;
        break;
      }
      case tkMalformed: span(n16(), style(font.OvError)); at += 3; break;
      case tkComment: span(n16(), style(font.OvComment)); at += 3; break;
      case tkSymbol: {
        uint32_t code = Read32(d, at + 2);
        // The top bit of the symbol's code selects the token colour; otherwise the symbol looks
        // like plain text.
        span(n8(), code & 0x80000000u ? style(font.OvToken) : plain);
        at += 6;
        break;
      }
      // A byte that is no tag is the plain character itself: one byte, one column.
      default: span(1, plain); at += 1; break;
    }
  }
  // Pulls the column back to one past the last character in case the token lengths add up to more
  // than the text.
  if (col > len + 1) col = len + 1;
  if (col > runStart) segment(runStart, col, cur, false);
  // Fills the rest of the row; 100000 is just a far column that Bounds cuts off. Going through
  // segment shows a selection past the line's end: with 5 characters and a selection from 3 to 9,
  // columns 6 to 8 get the selection colour.
  if (x < Bounds.Right) segment(col, 100000, TRunStyle{b, 0}, true);
}

namespace {
// f must take exactly one int. Longer output is cut at 31 characters.
std::string Printf(const char* f, int v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}
}  // namespace

// Draws the visible margin fields of line L at the columns set by CalcMarginLayout. The fields do
// not depend on each other, but layout and painting must use the same set of fields.
void TKyvEditor::PaintMarginRow(int32_t L, int32_t y) {
  TCanvas& cv = Canvas();
  const TFixedFont& font = CurrentFont();
  const TLine& r = ReadLine(L);
  // One field: its cell on the margin colour, the text 2 pixels in, clipped.
  auto cell = [&](int32_t lhs, int32_t rhs, const TColorOverride& o, const std::string& text, bool frameOnUnderline,
                  int32_t top, TColor colour) {
    TRect rc = Rect(lhs, top, rhs, top + FSizeY);
    // Only the first text row of a line gets its background here; the second row of a dual line
    // lies below y and is drawn without a fill of its own.
    if (top == y) {
      cv.Brush.Color = FMarginColor;
      cv.Brush.Style = TBrushStyle::bsSolid;
      cv.FillRect(rc);
    }
    cv.Font = font.GetFont();
    cv.Font.SetColor(colour);
    TFontStyles st = FontAttr(o.Attr());
    // For the marker and error fields the underline attribute means a frame around the cell, so it
    // is taken out of the font and drawn below, and only when there is text.
    if (frameOnUnderline) st = static_cast<TFontStyles>(st & ~fsUnderline);
    cv.Font.SetStyle(st);
    if (!text.empty()) cv.TextRect(rc, lhs + 2, top, FromCodePage(text));
    if (frameOnUnderline && o.Underline() && !text.empty()) {
      cv.Brush.Color = o.Color();
      cv.FrameRect(rc);
    }
  };
  auto field = [&](int32_t lhs, int32_t rhs, const TColorOverride& o, const std::string& text, bool frame = false) {
    cell(lhs, rhs, o, text, frame, y, o.Color());
  };
  const TVisibleFields F = FVisibleFields;
  if (F.Contains(vfAuthor)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%-8s", r.Author.c_str());
    field(0, rhsAuthor, font.OvLineNo, buf);
  }
  if (F.Contains(vfMarkers)) {
    std::string m;
    // 0 shows nothing, 1 to 15 show their hex digit (10 gives A), 16 shows 0 and anything higher
    // M. The test for 16 comes first because the digit table has no entry of its own for it.
    if (r.Mark == 16)
      m = "0";
    else if (r.Mark > 16)
      m = "M";
    else if (r.Mark > 0)
      m = std::string(1, "0123456789ABCDEF"[r.Mark]);
    field(lhsMarker, rhsMarker, font.OvMarker, m, true);
  }
  // A packed DOS stamp: the date in the high 16 bits, the time in the low 16.
  auto u = static_cast<uint32_t>(r.Stamp);
  if (F.Contains(vfDate)) {
    uint32_t d = u >> 16;
    char buf[32];
    // Day in the low 5 bits, month in the next 4, years since 1980 above them: 0x0021 gives
    // 01/01/1980.
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04u", d & 31u, (d >> 5) & 15u, 1980u + (d >> 9));
    // A stamp of 0 stands for no time at all and shows as crosses, not as a date with day 0.
    field(lhsDate, rhsDate, font.OvTime, u == 0 ? "xx-xx-xxxx" : buf);
  }
  if (F.Contains(vfTime)) {
    uint32_t t = u & 0xFFFF;
    char buf[32];
    // Seconds are stored halved, so only even ones appear: 0x6B2F gives 13:25:30.
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", t >> 11, (t >> 5) & 63u, (t & 31u) * 2u);
    field(lhsTime, rhsTime, font.OvTime, u == 0 ? "xx-xx-xx" : buf);
  }
  if (F.Contains(vfSession)) field(lhsSession, rhsSession, font.OvSession, Printf("%3d", r.Session));
  if (F.Contains(vfLine)) field(lhsLine, rhsLine, font.OvLineNo, Printf("%5d", L));
  if (F.Contains(vfError)) {
    std::string e;
    if (!r.ErrorMsg.empty()) e = r.ErrorMsg == r.ErrorMsgIgnore ? "I" : r.ErrorMsg.substr(0, 1);
    field(lhsError, rhsError, font.OvError, e, true);
  }
  // The handler may paint the cell itself and clear show, which suppresses both the standard text
  // and the second row. Without a handler show stays true.
  auto user = [&](const TShowUser& ev, int32_t lhs, int32_t rhs, const TColorOverride& o, const std::string& text,
                  bool dual) {
    bool show = true;
    if (ev) ev(this, L, cv, Rect(lhs, y, rhs, y + FCombinedSizeY), show);
    if (!show) return;
    field(lhs, rhs, o, text);
    if (dual) cell(lhs, rhs, o, r.UserMsg2, false, y + FSizeY, 255);
  };
  if (F.Contains(vfUser)) user(OnShowUser, lhsUser, rhsUser, font.OvUser, r.UserMsg, FbShowDualLine);
  if (F.Contains(vfDebug) && OnShowDebug) field(lhsDebug, rhsDebug, font.OvLineNo, OnShowDebug(this, L));
  if (F.Contains(vfUser2)) user(OnShowUser2, lhsUser2, rhsUser2, font.OvUser2, r.UserMsg2, false);
}

// Runs after EditTextRect, because the message and the dotted line go on top of the row's text.
void TKyvEditor::PaintErrorMarks(int32_t L, int32_t y) {
  const TLine& r = ReadLine(L);
  if (!FVisibleFields.Contains(vfError) || r.ErrorMsg.empty()) return;
  TCanvas& cv = Canvas();
  const TColorOverride& o = CurrentFont().OvError;
  // An ignored error gets no message text but still gets the line below.
  if (FEditOptions.Contains(eoErrorOverwrite) && r.ErrorMsg != r.ErrorMsgIgnore) {
    cv.Font = CurrentFont().GetFont();
    cv.Font.SetColor(o.Color());
    cv.Font.SetStyle(static_cast<TFontStyles>(FontAttr(o.Attr()) & ~fsUnderline));
    std::u16string t = FromCodePage(std::string_view(r.ErrorMsg).substr(1));
    // Aligned to the right edge, but never left of LMarg, so a message too wide for the area keeps
    // its beginning in view.
    int32_t ex = IMax(EditArea.Right - cv.TextWidth(FromCodePage(r.ErrorMsg)) - 3, LMarg);
    // A clear brush leaves the row's text visible behind the message; solid is restored for the
    // fills that follow.
    cv.Brush.Style = TBrushStyle::bsClear;
    cv.TextOut(ex, y, t);
    cv.Brush.Style = TBrushStyle::bsSolid;
  }
  if (FEditOptions.Contains(eoErrorLine)) {
    cv.Pen = TPen{o.Color(), 1, TPenStyle::psDot};
    cv.MoveTo(EditArea.Left, y + FSizeY - 1);
    cv.LineTo(EditArea.Right, y + FSizeY - 1);
  }
}

// Drawn after all rows, so it covers them. Its frame lies one pixel inside the filled box.
void TKyvEditor::PaintOverlay() {
  if (FOverlayStr.empty()) return;
  TCanvas& cv = Canvas();
  const TColorOverride& o = CurrentFont().OvOverlay;
  int32_t x = OverlayX, y = OverlayY, W = FOverlayW, H = FOverlayH;
  cv.Brush.Color = FOverlayColor;
  cv.Brush.Style = TBrushStyle::bsSolid;
  cv.FillRect(Rect(x, y, x + W, y + H));
  cv.Pen = TPen{o.Color(), 1, TPenStyle::psSolid};
  cv.MoveTo(x + 1, y + 1);
  cv.LineTo(x + W - 2, y + 1);
  cv.LineTo(x + W - 2, y + H - 2);
  cv.LineTo(x + 1, y + H - 2);
  cv.LineTo(x + 1, y + 1);
  cv.Font = CurrentFont().GetFont();
  cv.Font.SetColor(o.Color());
  cv.Font.SetStyle(0);
  size_t b = 0;
  // The <= lets an empty last piece through, so a closing '\r' adds a blank line. For "a\rb" b
  // goes 0, 2, 4, and 4 is past the size of 3, which ends the loop.
  for (int k = 0; b <= FOverlayStr.size(); ++k) {
    size_t e = FOverlayStr.find('\r', b);
    if (e == std::string::npos) e = FOverlayStr.size();
    cv.TextOut(x + 3, y + 3 + k * FSizeY, FromCodePage(std::string_view(FOverlayStr).substr(b, e - b)));
    b = e + 1;
  }
}

// Each stage needs the one before: the margin width fixes LMargin and EditArea, the font gives the
// cell size, and both give CountX and CountY for the scroll bars. Then come the rows, the
// dividers, the empty space below, the overlay and last the caret.
void TKyvEditor::Paint() {
  TCanvas& cv = Canvas();
  // The flag must be set before CalcMarginLayout, which returns 0 without it.
  if (!HadPaintMessageF) {
    HadPaintMessageF = true;
    FontChanged(this);
    FbPaintZoomed = bZoomed();
    SetMargin(CalcMarginLayout(FVisibleFields));
    FbPostPaintCheckCursor = true;
  }
  HadNewPaintMessageF = true;
  // A zoom change since the last paint means new measurements, so the caret and the margin are
  // sized again before the areas are derived from them.
  if (bZoomed() != FbPaintZoomed) {
    FbPaintZoomed = bZoomed();
    cv.Font = CurrentFont().GetFont();
    int h = cv.TextHeight(u" ");
    SetCaretSize(h / 6, h * 11 / 10);
    SetMargin(CalcMarginLayout(FVisibleFields));
  }
  Platform().SetCaretBlinkTime(FBlinkTime);
  LMargin = Rect(0, 0, LMarg, Height() - HSBSize);
  EditArea = Rect(LMarg, 0, Width() - VSBSize - 1, Height() - HSBSize - 1);
  if (Width() != FLastWidth || Height() != FLastHeight) {
    FLastWidth = Width();
    FLastHeight = Height();
    HScroll.SetBounds(0, Height() - HSBSize, Width(), HSBSize);
    VScroll.SetBounds(Width() - VSBSize, 0, VSBSize, Height() - HSBSize);
  }
  Timer.SetEnabled(true);
  cv.Font = CurrentFont().GetFont();
  // The width of a space stands for every column, so the editor relies on a fixed-pitch font. Rows
  // are a tenth higher than the text: 20 pixels give 22.
  FSizeX = cv.TextWidth(u" ");
  FSizeY = cv.TextHeight(u" ") * 11 / 10;
  FCombinedSizeY = FbShowDualLine ? 2 * FSizeY : FSizeY;
  CountX = FSizeX > 0 ? EditArea.Width() / FSizeX : 0;
  CountY = FCombinedSizeY > 0 ? EditArea.Height() / FCombinedSizeY : 0;
  if (!FFixedScrollPos) FScrollPos = CountY / 4;
  HScroll.SetScroll(1, 1024, CountX - 1, FView.Left);
  HScroll.SetLargeChange(CountX / 2 - 1);
  VScroll.SetScroll(1, FnVisible, CountY - 1, FView.VTop);
  VScroll.SetLargeChange(CountY / 2 - 1);
  // Runs on the first paint only, and down here because CountX and CountY have just been set.
  if (FbPostPaintCheckCursor) {
    UpdateView();
    CheckCursor();
  }
  // With an OnDrawMargin handler the background and edge lines are left to that handler.
  if (LMarg > 0 && !OnDrawMargin) {
    cv.Brush.Color = FMarginColor;
    cv.Brush.Style = TBrushStyle::bsSolid;
    cv.FillRect(LMargin);
    cv.Pen = TPen{clWhite, 1, TPenStyle::psSolid};
    cv.MoveTo(LMarg - 2, EditArea.Top);
    cv.LineTo(LMarg - 2, EditArea.Bottom);
    cv.Pen.Color = clBtnShadow;
    cv.MoveTo(LMarg - 1, EditArea.Top);
    cv.LineTo(LMarg - 1, EditArea.Bottom);
  }
  int32_t L = FPage, y = EditArea.Top;
  // The pixel of column 1. With FView.Left at 11 and 8-pixel columns it lies 80 pixels left of the
  // edit area.
  int32_t tx = EditArea.Left - (FView.Left - 1) * FSizeX;
  // Without the height test a row height of 0 would never move y on.
  while (FCombinedSizeY > 0 && y < EditArea.Bottom && IsValidLine(L)) {
    // Rebuilds the line's token stream in full, so that EditTextRect finds one that fits the
    // present text.
    Compress(L, false);
    if (LMarg > 0) {
      if (OnDrawMargin) {
        bool handled = false;
        OnDrawMargin(this, cv, L, Rect(0, y, EditArea.Left, y + FCombinedSizeY), handled);
      } else {
        PaintMarginRow(L, y);
      }
    }
    cv.Brush.Color = Color();
    TRect row = Rect(EditArea.Left, y, EditArea.Right, y + FCombinedSizeY);
    bool handled = false;
    // A handler that sets handled replaces both the text and the error marks; the line for
    // collapsed text is still drawn.
    if (OnDrawLine) OnDrawLine(this, cv, L, row, handled);
    if (!handled) {
      EditTextRect(row, tx, y, L);
      PaintErrorMarks(L, y);
    }
    // When the next visible line is not L + 1, hidden lines follow, and a rule under the row shows
    // it.
    if (FEditOptions.Contains(eoShowCollapsed) && GetNextVLine(L) != L + 1) {
      cv.Pen = TPen{clBtnShadow, 1, TPenStyle::psSolid};
      cv.MoveTo(EditArea.Left, y + FSizeY - 1);
      cv.LineTo(EditArea.Right, y + FSizeY - 1);
    }
    L = GetNextVLine(L);
    y += FCombinedSizeY;
  }
  // Drawn after the rows, whose cell fills would cover these columns.
  for (int32_t d : {delxAuthor, delxMarker, delxDate, delxSession, delxLine, delxError, delxUser, delxDebug}) {
    if (!d) continue;
    cv.Pen = TPen{FMarginLine2Color, 1, TPenStyle::psSolid};
    cv.MoveTo(d - 1, EditArea.Top);
    cv.LineTo(d - 1, EditArea.Bottom);
    cv.Pen.Color = FMarginLineColor;
    cv.MoveTo(d, EditArea.Top);
    cv.LineTo(d, EditArea.Bottom);
  }
  cv.Brush.Color = Color();
  cv.Brush.Style = TBrushStyle::bsSolid;
  // Clears what lies below the last row, margin included, so the dividers end with the text.
  if (y < EditArea.Bottom) cv.FillRect(Rect(LMarg > 0 ? 0 : EditArea.Left, y, EditArea.Right, EditArea.Bottom));
  PaintOverlay();
  UpdateCaret();
  if (FbPostPaintCheckCursor) {
    // Cleared before Repaint, so the paint that follows does not enter this block again.
    FbPostPaintCheckCursor = false;
    CursorRight();
    CursorLeft();
    SetFocus();
    HScroll.SetPosition(0);
    Repaint();
  }
}

}  // namespace ctl
