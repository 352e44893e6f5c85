// The option components: a source gives itself check boxes, number fields and
// lists (OPTIONBOOL, OPTIONINT, OPTIONFLOAT, OPTIONLIST) whose values its
// labels take. The first assembly creates a control with the source's
// default; later ones find it again by its key and take what the user set.
// Controls stand on the Options page or, after OPTIONSIZE, in the group
// "Orvo" at the foot of the source page, which grows to hold them.
//
// This module holds the components, their controls' state and layout. The
// main window draws them through TOptionObserver and writes the user's changes
// back into the control fields (CheckBox.Checked, NumBox.Value,
// ListBox.ItemIndex). The directive handlers read their operands through
// TOptionStatement and call the Take... routines below; the label gets the
// result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace asmb {

// Where a component's controls stand: the Options page (tsOptions) or the
// group "Orvo" (gbAssemble).
enum class TOptionParent { tsOptions, gbAssemble };

struct TOptionControlBounds {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
};

struct TOptionCheckBox : TOptionControlBounds {
  std::u16string Caption;
  bool Checked = false;
};

struct TOptionNumBox : TOptionControlBounds {
  std::u16string DisplayFormat;          // ",0" or ",0.##########"
  std::optional<int32_t> DecimalPlaces;  // unset: the field's own default
  double Value = 0;
};

struct TOptionListBox : TOptionControlBounds {
  std::vector<std::u16string> Items;
  int32_t ItemIndex = -1;  // -1: nothing selected
};

// A caption beside a field; it sizes itself to its text.
struct TOptionLabel {
  std::u16string Caption;
  int32_t Left = 0;
  int32_t Top = 0;
};

class TMyOptionComp {
 public:
  enum TKind { okBool, okNum, okList };
  virtual ~TMyOptionComp() = default;
  virtual TKind Kind() const = 0;

  std::u16string Name;  // the key
  TMyOptionComp* pNext = nullptr;
  bool bReferenced = true;
  TOptionParent Parent = TOptionParent::tsOptions;

 protected:
  TMyOptionComp() = default;
};

class TMyOptionBool : public TMyOptionComp {
 public:
  TKind Kind() const override { return okBool; }
  TOptionCheckBox CheckBox;
};

// OPTIONINT and OPTIONFLOAT.
class TMyOptionNum : public TMyOptionComp {
 public:
  TKind Kind() const override { return okNum; }
  TOptionNumBox NumBox;
  TOptionLabel L1;
};

class TMyOptionList : public TMyOptionComp {
 public:
  TKind Kind() const override { return okList; }
  TOptionListBox ListBox;
  TOptionLabel L1;
};

// What the main window implements. Captions and items come from source files:
// show them as plain text, never as rich text.
class TOptionObserver {
 public:
  virtual ~TOptionObserver() = default;
  // Width in pixels of a text in the option controls' font (the hex memo's).
  virtual int32_t OptionTextWidth(const std::u16string& text) = 0;
  // A new component, its controls placed and filled: create the widgets on
  // comp.Parent. An exception from here is ignored; the label still gets the
  // default.
  virtual void OptionCreated(TMyOptionComp& comp) = 0;
  // The component is about to be freed: drop its widgets.
  virtual void OptionFreed(TMyOptionComp& comp) = 0;
  // Show or hide the Options page's tab.
  virtual void OptionsPageVisibility(bool visible) = 0;
  // The group is now `height` high: the source tabs (pcOrvo) grow by `delta`
  // and the splitter above the group moves down by `delta`, so the page's
  // total layout stays the same.
  virtual void OptionPanelHeight(int32_t height, int32_t delta) = 0;
};

constexpr int32_t kOptionGroupBaseHeight = 51;

// The components of the assembler that owns them, newest first, and how they
// are laid out.
struct TOptionState {
  TMyOptionComp* Head = nullptr;
  bool bLiveLayout = false;
  int32_t GroupHeight = kOptionGroupBaseHeight;
  bool PageVisible = false;
  TOptionObserver* Observer = nullptr;

  TOptionState() = default;
  TOptionState(const TOptionState&) = delete;
  TOptionState& operator=(const TOptionState&) = delete;
  // With the assembler (or at exit) the window is gone: free what remains
  // without telling it.
  ~TOptionState() {
    while (Head) {
      TMyOptionComp* next = Head->pNext;
      delete Head;
      Head = next;
    }
  }
};

// OPTIONSIZE cannot make the group smaller than its own buttons need, nor
// taller than a screen.
constexpr int32_t kOptionGroupMaxHeight = 1024;

// May be null (headless runs): then every text is 0 pixels wide.
void SetOptionObserver(TOptionObserver* observer);

// Directive work, with operands already read. Each returns the value the
// statement's label gets (DefineAddress, or DefineFloatSymbol for the float).
void BeginLiveOptions(int32_t n);  // OPTIONSIZE n
int32_t TakeOptionBool(const std::u16string& label, int32_t x, int32_t y, const std::u16string& caption,
                       int32_t defaultValue);
int32_t TakeOptionInt(const std::u16string& label, int32_t x, int32_t y, const std::u16string& caption,
                      int32_t defaultValue);
long double TakeOptionFloat(const std::u16string& label, int32_t x, int32_t y, const std::u16string& caption,
                            long double defaultValue);
// Empty when items is empty (the directive needs one at least: error 201).
std::optional<int32_t> TakeOptionList(const std::u16string& label, int32_t x, int32_t y,
                                      const std::u16string& caption, const std::vector<std::u16string>& items);

// What the directive handlers need from the statement they sit in: the
// assembler's expression readers and its pending label. The pass driver
// provides it.
class TOptionStatement {
 public:
  virtual ~TOptionStatement() = default;
  virtual bool HasPendingLabel() = 0;
  virtual std::u16string PendingLabelName() = 0;
  virtual void ClearPendingLabel() = 0;
  virtual int32_t GetIntExpr() = 0;
  virtual std::u16string GetStrExpr() = 0;
  virtual long double GetFloatExpr() = 0;
  // Takes the next item when it is a comma.
  virtual bool TakeComma() = 0;
  virtual void DefineLabelAddress(int32_t value) = 0;
  virtual void DefineLabelFloat(long double value) = 0;
  virtual void SyntaxError() = 0;  // error 201
};

// The directive handlers: OPTIONSIZE n; OPTIONBOOL, OPTIONINT, OPTIONFLOAT
// x, y, caption, default; OPTIONLIST x, y, caption, item, item, ...
void OptionsBegin(TOptionStatement& st);
void OptionBoolean(TOptionStatement& st);
void OptionNum(TOptionStatement& st);
void OptionFloat(TOptionStatement& st);
void OptionList(TOptionStatement& st);

// Puts the five handlers, reading from the source, into the pass's keyword
// dispatch.
void InstallOptionDirectives();

// Run hooks: at the start of an assembly, and after a successful one.
void UnmarkAllOptions();
void FreeUnmarkedOptions();
// Frees every component, hides the Options page, gives the group its base
// height and clears live layout: the module's start state.
void FlushOptions();

// Module state and the internal routines, for the window and for tests.
TMyOptionComp* OptionChain();  // newest first
bool OptionLiveLayout();
int32_t OptionGroupHeight();
bool OptionsPageVisible();
std::u16string MakeOptionKey(const std::u16string& name, int32_t x, int32_t y, const std::u16string& caption,
                             const char16_t* kindWord);
TMyOptionComp* FindOptionComp(const std::u16string& key);
void SetOptionPanelHeight(int32_t h);
// The value an OPTIONINT field gives: rounded after a small nudge up, so 2.5
// gives 3 and -2.5 gives -2, clamped to 32 bits.
int32_t RoundOptionValue(double v);

}  // namespace asmb
