/*
 * Turns the option statements of a source into controls whose values the user can change, and
 * feeds those values back into labels. A statement reads its operands through TOptionStatement and
 * builds a key from them. If a component with that key is in the chain, its present value is used;
 * otherwise one is created and the default is returned. The chain outlives the passes and the
 * assembly: UnmarkAllOptions before a run and FreeUnmarkedOptions after a good one remove
 * components no statement asked for. An observer, if set, mirrors all this in a window.
 */
#include "assembler/OptionComponents.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "assembler/ExprEval.h"
#include "assembler/MioAsm.h"
#include "assembler/Parser.h"
#include "assembler/Reports.h"
#include "assembler/SymbolTable.h"
#include "assembler/Tokens.h"
#include "assembler/Assembler.h"

namespace asmb {

namespace {

// Positions wrap like the assembler's own arithmetic; widths are clamped.
int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// With no observer every text is 0 wide, so controls get just their fixed margins.
int32_t TextWidth(const std::u16string& text) { return Asm().Options.Observer ? Asm().Options.Observer->OptionTextWidth(text) : 0; }

void AppendHex8(std::u16string& s, uint32_t v) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  // Always eight digits, so the numbers in a key cannot run into each other: 10 gives 0000000A and
  // -1 gives FFFFFFFF.
  for (int shift = 28; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 0xF];
}

void SetPageVisible(bool visible) {
  Asm().Options.PageVisible = visible;
  if (Asm().Options.Observer) Asm().Options.Observer->OptionsPageVisibility(visible);
}

void FreeComp(TMyOptionComp* comp) {
  // Takes ownership of a component the caller has already unlinked. The observer is told while the
  // object still exists, and the deletion follows even if the observer throws.
  std::unique_ptr<TMyOptionComp> owned(comp);
  if (Asm().Options.Observer) Asm().Options.Observer->OptionFreed(*comp);
}

// Where a new component's main control goes: in live layout a control at
// (0, 0) takes the free spot at the right of the group, and every other one
// moves below the group's own buttons.
void Place(int32_t& x, int32_t& y, bool isList) {
  if (!Asm().Options.bLiveLayout) return;
  if (x == 0 && y == 0) {
    x = 544;
    y = isList ? 14 : 16;
  } else {
    y = Add32(y, 51);
  }
}

// Links a new component at the head of the chain under its key.
template <class T>
T* NewComp(const std::u16string& key) {
  auto* comp = new T;
  comp->pNext = Asm().Options.Head;
  Asm().Options.Head = comp;
  comp->Parent = Asm().Options.bLiveLayout ? TOptionParent::gbAssemble : TOptionParent::tsOptions;
  comp->Name = key;
  return comp;
}

// Shows a new component and sizes it by its texts; every new component sets
// the Options page's visibility anew. A failure of the window here is ignored:
// the source's default stands.
template <class F>
void Build(TMyOptionComp* comp, F&& layout) {
  try {
    SetPageVisible(!Asm().Options.bLiveLayout);
    // Layout runs before OptionCreated, so the observer is handed the final sizes. If either
    // throws, the component stays in the chain with its default and later passes still find it.
    layout();
    if (Asm().Options.Observer) Asm().Options.Observer->OptionCreated(*comp);
  } catch (...) {
  }
}

template <class T>
T* Existing(const std::u16string& key) {
  // Gives null both when the key is unknown and when the component found is of another type. A hit
  // also marks the component as referenced, through FindOptionComp.
  return dynamic_cast<T*>(FindOptionComp(key));
}

TMyOptionNum* NumComp(const std::u16string& label, int32_t x, int32_t y, const std::u16string& caption,
                      const char16_t* kindWord, bool& created) {
  // The key is built from x and y as written, before Place moves them. Built afterwards it would
  // not match on the next pass, and each pass would add another control.
  std::u16string key = MakeOptionKey(label, x, y, caption, kindWord);
  if (TMyOptionNum* comp = Existing<TMyOptionNum>(key)) {
    // Box, caption and position are left alone here, so whatever the user has entered survives
    // reassembly.
    created = false;
    return comp;
  }
  created = true;
  TMyOptionNum* comp = NewComp<TMyOptionNum>(key);
  Place(x, y, false);
  comp->NumBox.Left = x;
  comp->NumBox.Width = 100;
  comp->NumBox.Top = y;
  comp->L1.Caption = caption;
  comp->L1.Left = Add32(x, 114);
  comp->L1.Top = Add32(y, 2);
  return comp;
}

}  // namespace

void SetOptionObserver(TOptionObserver* observer) { Asm().Options.Observer = observer; }

TMyOptionComp* OptionChain() { return Asm().Options.Head; }
bool OptionLiveLayout() { return Asm().Options.bLiveLayout; }
int32_t OptionGroupHeight() { return Asm().Options.GroupHeight; }
bool OptionsPageVisible() { return Asm().Options.PageVisible; }

std::u16string MakeOptionKey(const std::u16string& name, int32_t x, int32_t y, const std::u16string& caption,
                             const char16_t* kindWord) {
  // The layout mode and the group height are part of the key, so the same statement placed after a
  // different OPTIONSIZE is a different option. The default and a list's items are not part of it:
  // editing those in the source leaves an existing control and its value as they are.
  std::u16string key = Asm().Options.bLiveLayout ? u"[UAP]" : u"";
  key += name;
  AppendHex8(key, static_cast<uint32_t>(Asm().Options.GroupHeight));
  AppendHex8(key, static_cast<uint32_t>(x));
  AppendHex8(key, static_cast<uint32_t>(y));
  key += caption;
  key += kindWord;
  return key;
}

TMyOptionComp* FindOptionComp(const std::u16string& key) {
  for (TMyOptionComp* c = Asm().Options.Head; c; c = c->pNext) {
    if (c->Name == key) {
      // The lookup is also the mark that saves the component from FreeUnmarkedOptions.
      c->bReferenced = true;
      return c;
    }
  }
  return nullptr;
}

void SetOptionPanelHeight(int32_t h) {
  // Old height minus new, taken before the old one is overwritten: going from 100 to 160 gives
  // -60. The subtraction is done in 64 bits, so extreme heights clamp instead of overflowing.
  int32_t d = Clamp32(int64_t{Asm().Options.GroupHeight} - h);
  Asm().Options.GroupHeight = h;
  if (Asm().Options.Observer) Asm().Options.Observer->OptionPanelHeight(h, d);
}

int32_t RoundOptionValue(double v) {
  // The small addend lifts exact halves, which the default rounding mode would send to the even
  // neighbour: 2.5 becomes 3 rather than 2, while -2.5 becomes -2.
  long double r = std::nearbyint(static_cast<long double>(v) + 0.000001L);
  // NaN would pass through the clamp, and converting it to an integer is undefined, so it is
  // caught first.
  if (std::isnan(r)) return 0;
  return static_cast<int32_t>(std::clamp<long double>(r, INT32_MIN, INT32_MAX));
}

void BeginLiveOptions(int32_t n) {
  Asm().Options.bLiveLayout = true;
  // Added in 64 bits so that a huge n cannot wrap; a negative n ends at the base height and a
  // large one at the maximum.
  int64_t h = std::clamp<int64_t>(int64_t{n} + kOptionGroupBaseHeight, kOptionGroupBaseHeight,
                                  kOptionGroupMaxHeight);
  SetOptionPanelHeight(static_cast<int32_t>(h));
}

int32_t TakeOptionBool(const std::u16string& label, int32_t x, int32_t y, const std::u16string& caption,
                       int32_t defaultValue) {
  std::u16string key = MakeOptionKey(label, x, y, caption, u"BOOLEAN");
  // Later passes see the box and get 1 or 0. A default of 5 thus gives the label 5 in the pass
  // that creates the option and 1 from then on, as long as the box stays checked.
  if (TMyOptionBool* comp = Existing<TMyOptionBool>(key)) return comp->CheckBox.Checked ? 1 : 0;
  TMyOptionBool* comp = NewComp<TMyOptionBool>(key);
  comp->CheckBox.Caption = caption;
  comp->CheckBox.Checked = defaultValue != 0;
  Place(x, y, false);
  comp->CheckBox.Left = x;
  comp->CheckBox.Top = y;
  Build(comp, [&] { comp->CheckBox.Width = Clamp32(int64_t{TextWidth(caption)} + 20); });
  // The label takes the default as written, not its truth value.
  return defaultValue;
}

int32_t TakeOptionInt(const std::u16string& label, int32_t x, int32_t y, const std::u16string& caption,
                      int32_t defaultValue) {
  bool created = false;
  TMyOptionNum* comp = NumComp(label, x, y, caption, u"NUM", created);
  // The box holds a double, so a fraction typed by the user is rounded here to keep the label an
  // integer.
  if (!created) return RoundOptionValue(comp->NumBox.Value);
  comp->NumBox.DisplayFormat = u",0";
  comp->NumBox.Value = defaultValue;
  Build(comp, [] {});
  return defaultValue;
}

long double TakeOptionFloat(const std::u16string& label, int32_t x, int32_t y, const std::u16string& caption,
                            long double defaultValue) {
  bool created = false;
  TMyOptionNum* comp = NumComp(label, x, y, caption, u"FLOAT", created);
  if (!created) return comp->NumBox.Value;
  comp->NumBox.DisplayFormat = u",0.##########";
  comp->NumBox.DecimalPlaces = 10;
  comp->NumBox.Value = static_cast<double>(defaultValue);
  Build(comp, [] {});
  return defaultValue;
}

std::optional<int32_t> TakeOptionList(const std::u16string& label, int32_t x, int32_t y,
                                      const std::u16string& caption, const std::vector<std::u16string>& items) {
  // An empty list has no entry to select, so no component is made and the caller gets no value.
  if (items.empty()) return std::nullopt;
  std::u16string key = MakeOptionKey(label, x, y, caption, u"LIST");
  if (TMyOptionList* comp = Existing<TMyOptionList>(key)) return comp->ListBox.ItemIndex;
  TMyOptionList* comp = NewComp<TMyOptionList>(key);
  comp->L1.Caption = caption;
  comp->ListBox.Items = items;
  comp->ListBox.ItemIndex = 0;
  Place(x, y, true);
  comp->ListBox.Left = x;
  comp->ListBox.Top = y;
  comp->L1.Top = Add32(y, 2);
  Build(comp, [&] {
    int64_t w = 0;
    for (const std::u16string& item : items) w = std::max<int64_t>(w, TextWidth(item));
    // Widest item plus five percent and a margin of 25: 200 gives 235. With x = 10 the caption
    // then starts at 10 + 235 + 14 = 259, which is why its Left is set in here, once the width is
    // known.
    int32_t width = Clamp32(w * 105 / 100 + 25);
    comp->ListBox.Width = width;
    comp->L1.Left = Add32(Add32(x, width), 14);
  });
  return 0;
}

namespace {

// The common frame: x, y and caption, each after the previous one's comma.
struct TPlacedCaption {
  int32_t x = 0, y = 0;
  std::u16string caption;
};

// The operands have to be read in source order, as each call moves the lexer on. On false, p may
// be partly filled and is not to be used.
bool ReadPlacedCaption(TOptionStatement& st, TPlacedCaption& p) {
  p.x = st.GetIntExpr();
  if (!st.TakeComma()) return false;
  p.y = st.GetIntExpr();
  if (!st.TakeComma()) return false;
  p.caption = st.GetStrExpr();
  return st.TakeComma();
}

// No label: error 201 and nothing else. A missing comma: error 201, and no
// component and no label value. Either way the label is consumed.
template <class Rest>
void OptionStatement(TOptionStatement& st, Rest&& rest) {
  // The label arrives here still undefined because these keywords have the TakesLabel role; an
  // ordinary keyword would already have given it the PC.
  if (!st.HasPendingLabel()) {
    st.SyntaxError();
    return;
  }
  TPlacedCaption p;
  if (ReadPlacedCaption(st, p))
    rest(st.PendingLabelName(), p);
  else
    st.SyntaxError();
  // Cleared only after rest has run, since defining the label's value goes through the pending
  // label.
  st.ClearPendingLabel();
}

}  // namespace

void OptionsBegin(TOptionStatement& st) { BeginLiveOptions(st.GetIntExpr()); }

void OptionBoolean(TOptionStatement& st) {
  OptionStatement(st, [&](const std::u16string& label, const TPlacedCaption& p) {
    int32_t def = st.GetIntExpr();
    st.DefineLabelAddress(TakeOptionBool(label, p.x, p.y, p.caption, def));
  });
}

void OptionNum(TOptionStatement& st) {
  OptionStatement(st, [&](const std::u16string& label, const TPlacedCaption& p) {
    int32_t def = st.GetIntExpr();
    st.DefineLabelAddress(TakeOptionInt(label, p.x, p.y, p.caption, def));
  });
}

void OptionFloat(TOptionStatement& st) {
  OptionStatement(st, [&](const std::u16string& label, const TPlacedCaption& p) {
    long double def = st.GetFloatExpr();
    st.DefineLabelFloat(TakeOptionFloat(label, p.x, p.y, p.caption, def));
  });
}

void OptionList(TOptionStatement& st) {
  OptionStatement(st, [&](const std::u16string& label, const TPlacedCaption& p) {
    std::vector<std::u16string> items{st.GetStrExpr()};
    while (st.TakeComma()) items.push_back(st.GetStrExpr());
    // The list starts with one item read unconditionally, so TakeOptionList always has a value to
    // return here.
    st.DefineLabelAddress(*TakeOptionList(label, p.x, p.y, p.caption, items));
  });
}

namespace {

// A statement of the source being assembled: its operands come from the
// lexer, its label is the pass's pending one.
class TSourceStatement : public TOptionStatement {
 public:
  bool HasPendingLabel() override { return Asm().PendingLabel != nullptr; }
  std::u16string PendingLabelName() override { return Asm().PendingLabel->Name; }
  void ClearPendingLabel() override { Asm().PendingLabel = nullptr; }
  // The asmb:: prefix is needed: without it the name would find this method and call itself
  // forever.
  int32_t GetIntExpr() override { return asmb::GetIntExpr(); }
  std::u16string GetStrExpr() override {
    std::u16string s;
    asmb::GetStrExpr(s);
    return s;
  }
  long double GetFloatExpr() override { return asmb::GetFloatExpr(); }
  bool TakeComma() override {
    // Only looks ahead, so an item that is not a comma stays in place for whoever reads next.
    LookItem();
    if (!ItemIsChar(u",")) return false;
    GetItem();
    return true;
  }
  void DefineLabelAddress(int32_t value) override { DefineAddress(Asm().PendingLabel, value); }
  void DefineLabelFloat(long double value) override { DefineFloatSymbol(Asm().PendingLabel, value); }
  void SyntaxError() override { ReportError(201); }
};

template <void (*Handler)(TOptionStatement&)>
void FromSource() {
  TSourceStatement st;
  Handler(st);
}

}  // namespace

void InstallOptionDirectives() {
  SetStatementHandler(tOPTIONSIZE, FromSource<OptionsBegin>);
  SetStatementHandler(tOPTIONBOOL, FromSource<OptionBoolean>);
  SetStatementHandler(tOPTIONINT, FromSource<OptionNum>);
  SetStatementHandler(tOPTIONFLOAT, FromSource<OptionFloat>);
  SetStatementHandler(tOPTIONLIST, FromSource<OptionList>);
}

void UnmarkAllOptions() {
  for (TMyOptionComp* c = Asm().Options.Head; c; c = c->pNext) c->bReferenced = false;
}

void FreeUnmarkedOptions() {
  Asm().Options.bLiveLayout = false;
  // Link points at the pointer that leads to the current component, be it Head or a pNext, so
  // removing the first one needs no special case. A removed component is unlinked before FreeComp
  // deletes it, and link then stays put because it already leads to the successor.
  for (TMyOptionComp** link = &Asm().Options.Head; *link;) {
    TMyOptionComp* c = *link;
    if (c->bReferenced) {
      link = &c->pNext;
    } else {
      *link = c->pNext;
      FreeComp(c);
    }
  }
}

void FlushOptions() {
  while (Asm().Options.Head) {
    TMyOptionComp* c = Asm().Options.Head;
    // Head moves on before the component is freed, so an observer that walks the chain during
    // OptionFreed does not meet it.
    Asm().Options.Head = c->pNext;
    FreeComp(c);
  }
  SetPageVisible(false);
  SetOptionPanelHeight(kOptionGroupBaseHeight);
  Asm().Options.bLiveLayout = false;
}

}  // namespace asmb
