// The editor control itself: creation, properties, fonts, colours and the
// 100 ms timer.
#include "controls/KyvEditor.h"

#include <cmath>
#include <ctime>

namespace ctl {

using namespace k41;

// ---- TColorOverride

TColorOverride::TColorOverride(TFixedFont* AOwner) : Owner(AOwner) {}

// While OParentClr is set the owner's colour wins and OColor is only kept in reserve.
TColor TColorOverride::Color() const { return OParentClr && Owner ? Owner->Color() : OColor; }

// The new colour is stored even while the parent's is in use, but listeners hear of it only when
// it is the one shown.
void TColorOverride::SetColor(TColor v) {
  if (v == OColor) return;
  OColor = v;
  if (!OParentClr) Changed();
}

void TColorOverride::SetBold(bool v) {
  if (v == OBold) return;
  OBold = v;
  Changed();
}

void TColorOverride::SetUnderline(bool v) {
  if (v == OUnderline) return;
  OUnderline = v;
  Changed();
}

void TColorOverride::SetParentColor(bool v) {
  if (v == OParentClr) return;
  OParentClr = v;
  if (v && Owner && Owner->Color() != OColor) Changed();
}

// FStyle is a cached form of the two flags, so it is rebuilt before OnChange runs and a handler
// reads the new style.
void TColorOverride::Changed() {
  FStyle = static_cast<TFontStyles>((OBold ? fsBold : 0) | (OUnderline ? fsUnderline : 0));
  if (OnChange) OnChange(this);
}

// ---- TFixedFont

TFixedFont::TFixedFont() {
  // The setters return early on an unchanged value, so the defaults have to be pushed into FFont
  // here; a later SetSize(12) would not reach it.
  FFont.SetName(FName);
  FFont.SetSize(FSize);
  FFont.SetColor(FColor);
  for (TColorOverride* o : {&OvIdent, &OvToken, &OvError, &OvConstant, &OvComment, &OvMarker, &OvTime,
                            &OvSession, &OvLineNo, &OvUser, &OvUser2, &OvOverlay}) {
    o->OColor = FColor;
    // OnChange is still empty at this point, so this call just computes FStyle.
    o->Changed();
    o->OnChange = [this](TObject* s) { OverrideChanged(s); };
  }
}

void TFixedFont::SetName(std::u16string_view v) {
  if (v == FName) return;
  FFont.SetName(v);
  FName = v;
  Changed();
}

void TFixedFont::SetSize(int v) {
  if (v == FSize) return;
  FFont.SetSize(v);
  FSize = v;
  Changed();
}

void TFixedFont::SetColor(TColor v) {
  if (v == FColor) return;
  FFont.SetColor(v);
  FColor = v;
  Changed();
}

void TFixedFont::SetSelColor(TColor v) {
  if (v == FSelColor) return;
  FSelColor = v;
  Changed();
}

void TFixedFont::SetSelBkGnd(TColor v) {
  if (v == FSelBkGnd) return;
  FSelBkGnd = v;
  Changed();
}

// Going through the setters raises OnChange once for each property that differs, and not at all
// when the fonts already match.
void TFixedFont::Assign(const TFixedFont& Value) {
  SetName(Value.Name());
  SetSize(Value.Size());
  SetColor(Value.Color());
}

void TFixedFont::Changed() {
  if (OnChange) OnChange(this);
}

// Passes the override itself on as the sender, not the font that owns it.
void TFixedFont::OverrideChanged(TObject* Sender) {
  if (OnChange) OnChange(Sender);
}

// ---- TKyvEditor

TKyvEditor::TKyvEditor() {
  FLines.resize(100);
  SetDoubleBuffered(true);
  SetOpaque(true);
  FIdent1.AddRange('A', 'Z');
  FIdent1.AddRange('a', 'z');
  FIdentN.AddRange('0', '9');
  FIdentN.AddRange('A', 'Z');
  FIdentN.Add('_');
  FIdentN.AddRange('a', 'z');
  FHexPfx.Add('$');
  FStrPfx.Add('"');
  FTextFont.OnChange = [this](TObject* s) { FontChanged(s); };
  FZoomFont.OnChange = [this](TObject* s) { FontChanged(s); };
  // This already fires FontChanged, which returns at once because nothing has been painted yet.
  // The default size 12 gives a zoom size of 6.
  FZoomFont.SetSize(FTextFont.Size() / 2);
  UpdateTimeDate();
  Timer.SetInterval(100);
  Timer.OnTimer = [this](TObject* s) { TimerEvent(s); };
  FEditLineColor = CalcEditLineColor();
  // The program carries no thumb glyphs, so the bars keep their own drawing.
  for (TKyvScrollBar* bar : {&HScroll, &VScroll}) {
    bar->SetKind(bar == &HScroll ? sbHorz : sbVert);
    bar->SetParent(this);
    bar->SetOptions(TScrollOptions{soFixedThumb, soEditor});
    bar->SetScroll(1, 1, 1, 1);
    bar->SetMinThumbSize(30);
    bar->SetBorder(true);
  }
  HScroll.OnScroll = [this](TObject* s, TScrollCode c, int& p) { HScrollEvent(s, c, p); };
  VScroll.OnScroll = [this](TObject* s, TScrollCode c, int& p) { VScrollEvent(s, c, p); };
  UndoReset();
  AddLine("");
  // The first line is not an edit: the history starts empty.
  Undo_pChanges.clear();
  // Cleared after the first AddLine, so that a new editor counts as unchanged.
  FDocChanged = false;
  SetCurrLine(1);
  GuaranteeLineIsVisible(1);
  Repaint();
}

TKyvEditor::~TKyvEditor() {
  // The timer's handler captures this, so it is stopped before the rest is taken down.
  Timer.SetEnabled(false);
  HScroll.SetParent(nullptr);
  VScroll.SetParent(nullptr);
  UndoClear();
}

bool TKyvEditor::EraseBackground(TCanvas& canvas) {
  // Painting covers the whole control; erasing first would only flicker.
  if (EraseFlag) return TCustomPanel::EraseBackground(canvas);
  return true;
}

void TKyvEditor::SetTextFont(const TFixedFont& f) {
  FTextFont.Assign(f);
  Repaint();
}

void TKyvEditor::SetZoomFont(const TFixedFont& f) {
  FZoomFont.Assign(f);
  Repaint();
}

void TKyvEditor::SetMarginColor(TColor v) {
  FMarginColor = v;
  Repaint();
}
void TKyvEditor::SetMarginLineColor(TColor v) {
  FMarginLineColor = v;
  Repaint();
}
void TKyvEditor::SetMarginLine2Color(TColor v) {
  FMarginLine2Color = v;
  Repaint();
}

void TKyvEditor::SetHorzScrollSize(int32_t v) {
  if (v == HSBSize) return;
  HScroll.SetHeight(v);
  HSBSize = v;
  Repaint();
}

void TKyvEditor::SetVertScrollSize(int32_t v) {
  if (v == VSBSize) return;
  VScroll.SetWidth(v);
  VSBSize = v;
  Repaint();
}

void TKyvEditor::SetMargin(int32_t v) {
  if (v == LMarg) return;
  LMarg = v;
  Repaint();
}

void TKyvEditor::SetBlinkRate(int32_t v) {
  if (v == FBlinkTime) return;
  // The rate is just stored here; SetCaretSize is what hands it to the platform.
  FBlinkTime = v;
  Repaint();
}

void TKyvEditor::SetEditOptions(TEditOptions v) {
  if (v == FEditOptions) return;
  FEditOptions = v;
  Repaint();
}

void TKyvEditor::SetSelectMode(TSelectType v) {
  if (v == FSelectMode) return;
  FSelectMode = v;
  UpdateView();
  Repaint();
}

// A non-zero position is stored and pinned. Zero is not a position but the signal to unpin, and
// FScrollPos then keeps its last value.
void TKyvEditor::SetScrollPos(int32_t v) {
  if (v != 0) {
    FScrollPos = v;
    FFixedScrollPos = true;
  } else {
    FFixedScrollPos = false;
    Repaint();
  }
}

void TKyvEditor::SetVisibleFields(TVisibleFields v) {
  FVisibleFields = v;
  UpdateView();
}

void TKyvEditor::SetUserWidthChars(int32_t v) {
  // Clamped before the comparison, so a negative width on an editor already at 0 changes nothing.
  if (v < 0) v = 0;
  if (v == FUserWidthChars) return;
  FUserWidthChars = v;
  // Puts the control back in its unpainted state, in which FontChanged does nothing.
  HadPaintMessageF = false;
  Repaint();
}

void TKyvEditor::SetUser2Width(int32_t v) {
  if (v < 0) v = 0;
  if (v == FUser2Width) return;
  FUser2Width = v;
  HadPaintMessageF = false;
  Repaint();
}

void TKyvEditor::SetRunColor(TColor v) {
  FRunColor = v;
  Repaint();
}

void TKyvEditor::SetEditLineColor(TColor v) {
  FEditLineColor = v;
  Repaint();
}

void TKyvEditor::SetbFormattedStrings(bool v) {
  FbFormattedStrings = v;
  Repaint();
}

void TKyvEditor::SetbShowDualLine(bool v) {
  if (v == FbShowDualLine) return;
  // The row height is derived from FSizeY, so the two must change together: with FSizeY 16 a dual
  // line takes 32 pixels.
  FCombinedSizeY = v ? 2 * FSizeY : FSizeY;
  FbShowDualLine = v;
  Repaint();
}

void TKyvEditor::SetCaretSize(int32_t X, int32_t Y) {
  CaretX = X;
  CaretY = Y;
  DestroyCaret();
  CreateCaret(X, Y);
  Platform().SetCaretBlinkTime(FBlinkTime);
  ShowCaret();
  Repaint();
}

void TKyvEditor::FontChanged(TObject*) {
  // Before the first paint there is no caret to fit to the font.
  if (!HadPaintMessageF) return;
  Canvas().Font = CurrentFont().GetFont();
  int h = Canvas().TextHeight(u" ");
  // Integer arithmetic: a text height of 18 gives a caret 3 wide and 19 high.
  SetCaretSize(h / 6, h * 11 / 10);
  Repaint();
}

// Takes the number TColorOverride::Attr returns: 1 for bold plus 2 for underline. Other values
// give the plain style.
TFontStyles TKyvEditor::FontAttr(int Attr) {
  switch (Attr) {
    case 1: return fsBold;
    case 2: return fsUnderline;
    case 3: return static_cast<TFontStyles>(fsBold | fsUnderline);
    default: return 0;
  }
}

void TKyvEditor::TimerEvent(TObject*) {
  UpdateTimeDate();
  UndoTick();
}

// DOS date and time layout, with the date in the high word, so later times compare greater as
// integers. Seconds are halved, losing the odd one, and years before 1980 become 1980. For example
// 2024-03-15 14:30:10 packs to 0x586F73C5.
uint32_t TKyvEditor::PackTimeDate(int Year, int Month, int Day, int Hour, int Min, int Sec) {
  auto y = static_cast<uint32_t>(Year < 1980 ? 0 : Year - 1980) & 127u;
  uint32_t date = (y << 9) | ((static_cast<uint32_t>(Month) & 15u) << 5) | (static_cast<uint32_t>(Day) & 31u);
  uint32_t time = ((static_cast<uint32_t>(Hour) & 31u) << 11) | ((static_cast<uint32_t>(Min) & 63u) << 5) |
                  ((static_cast<uint32_t>(Sec) / 2u) & 31u);
  return (date << 16) | time;
}

void TKyvEditor::UpdateTimeDate() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
  TimeDate = PackTimeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

void TKyvEditor::SelectModeNext() {
  switch (FSelectMode) {
    case stStandard: SetSelectMode(stLine); break;
    case stLine: SetSelectMode(stColumn); break;
    case stColumn: SetSelectMode(stStandard); break;
  }
}

void TKyvEditor::VScrollEvent(TObject*, TScrollCode, int& ScrollPos) {
  int32_t L = FPage;
  if (!IsValidLine(L)) return;
  while (ReadLine(L).VLineNo > ScrollPos && IsValidLine(ReadLine(L).PrevV)) L = ReadLine(L).PrevV;
  while (ReadLine(L).VLineNo < ScrollPos && IsValidLine(ReadLine(L).NextV)) L = ReadLine(L).NextV;
  SetFirstSLine(L);
  Repaint();
}

void TKyvEditor::HScrollEvent(TObject*, TScrollCode, int& ScrollPos) {
  FView.Left = ScrollPos;
  Repaint();
}

// Moves each 8-bit channel 5% of the way from the background to the text colour. Black text on
// white gives 255 - 12.75 = 242.25, rounded to 242, so 0xF2F2F2.
TColor TKyvEditor::CalcEditLineColor() const {
  TColor t = FTextFont.Color(), b = Color(), r = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    double tb = (t >> shift) & 0xFF, bb = (b >> shift) & 0xFF;
    auto v = static_cast<TColor>(std::nearbyint(bb + 0.05 * (tb - bb)));
    r |= (v & 0xFF) << shift;
  }
  return r;
}

void TKyvEditor::SetTextColour(TColor Colour) {
  // Must be asked before any colour changes: it compares the line colour with the one computed
  // from the current colours, and afterwards a derived colour would look like one set by hand.
  bool follows = ColorFollowsText();
  for (TFixedFont* f : {&FTextFont, &FZoomFont}) {
    f->SetColor(Colour);
    f->OvToken.SetColor(Colour);
    f->OvIdent.SetColor(Colour);
    f->OvConstant.SetColor(Colour);
  }
  if (follows) SetEditLineColor(CalcEditLineColor());
}

// The colour shows only where OvComment does not use its parent's colour.
void TKyvEditor::SetCommentColour(TColor Colour) {
  FTextFont.OvComment.SetColor(Colour);
  FZoomFont.OvComment.SetColor(Colour);
}

void TKyvEditor::SetBackgroundColour(TColor Colour) {
  bool follows = ColorFollowsText();
  SetColor(Colour);
  // Computed after SetColor, as it reads the new background.
  if (follows) FEditLineColor = CalcEditLineColor();
  Repaint();
}

}  // namespace ctl
