/*
 * Drives the controls that option statements in an assembled source put on screen, and checks that
 * the source gets their current values back. A Take call looks for a component by a key built from
 * label, group height, position, caption and kind; a new one yields the default from the source, a
 * found one yields what its control shows. The components hang in one global chain, newest first,
 * and report to a window object, here a fake with a log. An assembly unmarks the chain, takes its
 * options in each pass and frees those still unmarked only after success.
 */
#include "assembler/OptionComponents.h"

#include "AsmTestHost.h"
#include "assembler/AssemblerHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <deque>
#include <optional>
#include <stdexcept>
#include <variant>

#include "platform/CodePage.h"

using namespace asmb;

namespace {

std::string N(const std::u16string& s) { return k41::ToUtf8(s); }

// Every text is 7 pixels a character; the window's calls are logged.
class FakeWindow : public TOptionObserver {
 public:
  std::vector<std::string> log;
  bool failCreate = false;

  int32_t OptionTextWidth(const std::u16string& text) override { return 7 * static_cast<int32_t>(text.size()); }
  void OptionCreated(TMyOptionComp& comp) override {
    log.push_back("create " + N(comp.Name));
    if (failCreate) throw std::runtime_error("no widget");
  }
  void OptionFreed(TMyOptionComp& comp) override { log.push_back("free " + N(comp.Name)); }
  void OptionsPageVisibility(bool visible) override { log.push_back(visible ? "page shown" : "page hidden"); }
  void OptionPanelHeight(int32_t height, int32_t delta) override {
    // The delta is the old height less the new one: growing from 51 to 91 gives -40.
    log.push_back("height " + std::to_string(height) + " " + std::to_string(delta));
  }
};

// Options live in global state, so a test starts and ends with an empty chain; the window is a
// member and must be detached before the fixture goes away.
class OptionComponents : public ::testing::Test {
 protected:
  FakeWindow window;

  void SetUp() override {
    SetOptionObserver(&window);
    FlushOptions();
    // FlushOptions reports to the window too, and those entries would spoil the exact log
    // comparisons.
    window.log.clear();
  }
  void TearDown() override {
    FlushOptions();
    SetOptionObserver(nullptr);
  }

  // One assembly of `passes` passes over the same source.
  void Assemble(int passes, bool succeeds, const std::function<void()>& source) {
    // Marks are cleared once for the whole run, not for each pass, so an option taken in any pass
    // survives the sweep.
    UnmarkAllOptions();
    for (int i = 0; i < passes; ++i) source();
    // A failed run skips the sweep, which keeps the controls of options it may not have reached,
    // with the user's settings in them.
    if (succeeds) FreeUnmarkedOptions();
  }

  static int ChainLength() {
    int n = 0;
    for (TMyOptionComp* c = OptionChain(); c; c = c->pNext) ++n;
    return n;
  }
  // New components go to the front, so right after a creation the head is the one just made. A
  // wrong kind or an empty chain throws, which fails the test with a message.
  template <class T>
  static T& Head() {
    T* c = dynamic_cast<T*>(OptionChain());
    if (!c) throw std::logic_error("no such component at the head");
    return *c;
  }
};

}  // namespace

// The 8-digit hex fields are group height, x and y: 51 gives 00000033, -1 gives FFFFFFFF.
// BeginLiveOptions(40) raises the height to 91, 0000005B, and adds the [UAP] prefix, so a changed
// group size makes a new key for the same statement.
TEST_F(OptionComponents, KeyIsLabelHeightPositionCaptionAndKind) {
  EXPECT_EQ(N(MakeOptionKey(u"Speed", -1, 2, u"Fast mode", u"NUM")), "Speed00000033FFFFFFFF00000002Fast modeNUM");
  BeginLiveOptions(40);
  EXPECT_EQ(N(MakeOptionKey(u"b", 0, 0, u"", u"BOOLEAN")), "[UAP]b0000005B0000000000000000BOOLEAN");
}

// The first take hands back 5 untouched; from then on the box decides, and a box can only answer 0
// or 1.
TEST_F(OptionComponents, BoolFollowsItsCheckBoxAfterCreation) {
  int32_t got = 0;
  auto source = [&] { got = TakeOptionBool(u"Opt", 10, 20, u"Verbose", 5); };
  UnmarkAllOptions();
  source();
  // Created with the default as written; the next pass finds the box, ticked.
  EXPECT_EQ(got, 5);
  source();
  EXPECT_EQ(got, 1);
  FreeUnmarkedOptions();

  auto& box = Head<TMyOptionBool>();
  EXPECT_EQ(box.Parent, TOptionParent::tsOptions);
  EXPECT_EQ(N(box.CheckBox.Caption), "Verbose");
  EXPECT_TRUE(box.CheckBox.Checked);
  EXPECT_EQ(box.CheckBox.Left, 10);
  EXPECT_EQ(box.CheckBox.Top, 20);
  // The caption has seven characters at 7 pixels; 20 pixels are added, which is the whole width
  // when no window measures the text.
  EXPECT_EQ(box.CheckBox.Width, 7 * 7 + 20);
  EXPECT_TRUE(OptionsPageVisible());
  EXPECT_EQ(window.log, (std::vector<std::string>{"page shown", "create " + N(box.Name)}));

  box.CheckBox.Checked = false;  // the user unticks it
  Assemble(3, true, source);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(ChainLength(), 1);
}

TEST_F(OptionComponents, IntRoundsTheFieldAndClampsTo32Bits) {
  int32_t got = 0;
  auto source = [&] { got = TakeOptionInt(u"N", 8, 30, u"Count", 7); };
  Assemble(1, true, source);
  EXPECT_EQ(got, 7);
  auto& num = Head<TMyOptionNum>();
  EXPECT_EQ(N(num.NumBox.DisplayFormat), ",0");
  EXPECT_EQ(num.NumBox.Value, 7.0);
  EXPECT_EQ(num.NumBox.Left, 8);
  EXPECT_EQ(num.NumBox.Width, 100);
  EXPECT_EQ(num.NumBox.Top, 30);
  EXPECT_EQ(N(num.L1.Caption), "Count");
  // The caption label sits 14 pixels right of the field, 8 + 100 + 14 = 122, and 2 pixels lower.
  EXPECT_EQ(num.L1.Left, 8 + 114);
  EXPECT_EQ(num.L1.Top, 32);

  // Halves go upward, also below zero: 2.5 gives 3 and -2.5 gives -2. A value a hair under a half
  // counts as one, so 0.4999995 gives 1 while 2.4999 stays 2. Out-of-range values and infinity
  // stop at the 32-bit limits, and NaN gives 0.
  const std::pair<double, int32_t> cases[] = {
      {2.5, 3},          {-2.5, -2},          {2.4999, 2},
      {0.4999995, 1},    {1e12, INT32_MAX},   {-1e12, INT32_MIN},
      {2147483647.4, INT32_MAX}, {std::numeric_limits<double>::infinity(), INT32_MAX},
      {std::nan(""), 0},
  };
  for (auto [shown, expected] : cases) {
    num.NumBox.Value = shown;
    Assemble(1, true, source);
    EXPECT_EQ(got, expected) << shown;
  }
  EXPECT_EQ(ChainLength(), 1);
}

TEST_F(OptionComponents, FloatTakesTheFieldUnchanged) {
  long double got = 0;
  auto source = [&] { got = TakeOptionFloat(u"F", 0, 0, u"Gain", 1.25L); };
  Assemble(1, true, source);
  EXPECT_EQ(got, 1.25L);
  auto& num = Head<TMyOptionNum>();
  EXPECT_EQ(N(num.NumBox.DisplayFormat), ",0.##########");
  EXPECT_EQ(num.NumBox.DecimalPlaces, 10);
  num.NumBox.Value = 3.0625;
  Assemble(1, true, source);
  EXPECT_EQ(got, 3.0625L);
}

TEST_F(OptionComponents, ListSelectsTheFirstItemThenFollowsTheChoice) {
  int32_t got = -9;
  std::vector<std::u16string> items = {u"Slow", u"Medium", u"Fast"};
  auto source = [&] { got = TakeOptionList(u"L", 5, 6, u"Speed", items).value_or(-9); };
  Assemble(1, true, source);
  EXPECT_EQ(got, 0);
  auto& list = Head<TMyOptionList>();
  EXPECT_EQ(list.ListBox.Items, items);
  EXPECT_EQ(list.ListBox.ItemIndex, 0);
  // The longest item, Medium, sets the width: 6 * 7 = 42, times 105 / 100 in whole numbers gives
  // 44, plus 25 makes 69.
  int32_t width = 7 * 6 * 105 / 100 + 25;
  EXPECT_EQ(list.ListBox.Width, width);
  EXPECT_EQ(list.ListBox.Left, 5);
  EXPECT_EQ(list.ListBox.Top, 6);
  EXPECT_EQ(list.L1.Left, 5 + width + 14);
  EXPECT_EQ(list.L1.Top, 8);

  list.ListBox.ItemIndex = 2;
  items = {u"other", u"items"};  // read and ignored once the list exists
  Assemble(1, true, source);
  EXPECT_EQ(got, 2);
  list.ListBox.ItemIndex = -1;
  Assemble(1, true, source);
  EXPECT_EQ(got, -1);

  // An empty item list gives no value and creates no component, so the chain still holds just the
  // first list.
  EXPECT_FALSE(TakeOptionList(u"M", 0, 0, u"None", {}).has_value());
  EXPECT_EQ(ChainLength(), 1);
}

TEST_F(OptionComponents, ChangedKeyMakesAFreshControlAndTheOldGoesOnSuccess) {
  Assemble(2, true, [] { TakeOptionBool(u"B", 1, 1, u"Caption", 1); });
  Head<TMyOptionBool>().CheckBox.Checked = false;

  struct Change {
    const char* what;
    std::function<int32_t()> take;
  };
  // Each row differs from the row before it in one part of the key, so the rows must run in this
  // order.
  const Change changes[] = {
      {"caption", [] { return TakeOptionBool(u"B", 1, 1, u"Other", 1); }},
      {"x", [] { return TakeOptionBool(u"B", 2, 1, u"Other", 1); }},
      {"y", [] { return TakeOptionBool(u"B", 2, 3, u"Other", 1); }},
      {"kind", [] { return TakeOptionInt(u"B", 2, 3, u"Other", 1); }},
      {"label", [] { return TakeOptionInt(u"C", 2, 3, u"Other", 1); }},
  };
  for (const Change& c : changes) {
    // A failed assembly keeps the old control beside the new one.
    int32_t got = 0;
    Assemble(1, false, [&] { got = c.take(); });
    EXPECT_EQ(got, 1) << c.what;
    EXPECT_EQ(ChainLength(), 2) << c.what;
    Assemble(1, true, [&] { got = c.take(); });
    EXPECT_EQ(ChainLength(), 1) << c.what;
  }
}

TEST_F(OptionComponents, UnmentionedOptionsDieOnlyAfterASuccessfulAssembly) {
  Assemble(1, true, [] {
    TakeOptionBool(u"A", 0, 0, u"a", 0);
    TakeOptionBool(u"B", 0, 10, u"b", 0);
    TakeOptionBool(u"C", 0, 20, u"c", 0);
  });
  window.log.clear();
  auto onlyB = [] { TakeOptionBool(u"B", 0, 10, u"b", 0); };
  Assemble(1, false, onlyB);
  EXPECT_EQ(ChainLength(), 3);
  Assemble(1, true, onlyB);
  ASSERT_EQ(ChainLength(), 1);
  EXPECT_EQ(N(OptionChain()->Name).substr(0, 1), "B");
  ASSERT_EQ(window.log.size(), 2u);
  EXPECT_EQ(window.log[0].substr(0, 6), "free C");  // newest first
  EXPECT_EQ(window.log[1].substr(0, 6), "free A");
}

TEST_F(OptionComponents, LiveLayoutGrowsTheGroupAndPlacesControlsInIt) {
  UnmarkAllOptions();
  BeginLiveOptions(40);
  EXPECT_EQ(OptionGroupHeight(), 91);
  EXPECT_EQ(window.log, (std::vector<std::string>{"height 91 -40"}));
  EXPECT_TRUE(OptionLiveLayout());

  TakeOptionBool(u"B", 0, 0, u"x", 0);
  auto& box = Head<TMyOptionBool>();
  EXPECT_EQ(box.Parent, TOptionParent::gbAssemble);
  // A position of 0, 0 is replaced by a fixed place in the group, 544, 16 for the box and 544, 14
  // for the list. The number fields below show that other positions keep x and add 51 to y, so 5
  // becomes 56, even when x alone or y alone is zero.
  EXPECT_EQ(box.CheckBox.Left, 544);
  EXPECT_EQ(box.CheckBox.Top, 16);
  EXPECT_EQ(N(box.Name).substr(0, 5), "[UAP]");
  EXPECT_FALSE(OptionsPageVisible());

  TakeOptionList(u"L", 0, 0, u"x", {u"i"});
  EXPECT_EQ(Head<TMyOptionList>().ListBox.Left, 544);
  EXPECT_EQ(Head<TMyOptionList>().ListBox.Top, 14);
  TakeOptionInt(u"N", 0, 5, u"x", 0);
  EXPECT_EQ(Head<TMyOptionNum>().NumBox.Left, 0);
  EXPECT_EQ(Head<TMyOptionNum>().NumBox.Top, 56);
  TakeOptionInt(u"M", 30, 0, u"x", 0);
  EXPECT_EQ(Head<TMyOptionNum>().NumBox.Top, 51);

  FreeUnmarkedOptions();
  EXPECT_FALSE(OptionLiveLayout());
  EXPECT_EQ(OptionGroupHeight(), 91);  // the height stays until flushed
  EXPECT_EQ(ChainLength(), 4);

  // Without live layout a new component shows the Options page again.
  TakeOptionBool(u"P", 0, 0, u"x", 0);
  EXPECT_EQ(Head<TMyOptionBool>().Parent, TOptionParent::tsOptions);
  EXPECT_EQ(Head<TMyOptionBool>().CheckBox.Left, 0);
  EXPECT_TRUE(OptionsPageVisible());
}

TEST_F(OptionComponents, GroupHeightIsClamped) {
  // The height is 51 plus the argument, counted from the base each time and not from the current
  // height: 100 gives 151, then -20 gives 51, the minimum. INT32_MAX must not wrap to a negative
  // sum but stop at kOptionGroupMaxHeight.
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 51}, {100, 151}, {-20, 51}, {INT32_MIN, 51}, {INT32_MAX, kOptionGroupMaxHeight}};
  for (auto [n, height] : cases) {
    BeginLiveOptions(n);
    EXPECT_EQ(OptionGroupHeight(), height) << n;
  }
}

// Components go from newest to oldest, then the page is hidden, and the height message comes last
// with 91 - 51 = 40.
TEST_F(OptionComponents, FlushOptionsReturnsToTheStart) {
  BeginLiveOptions(40);
  TakeOptionBool(u"A", 0, 0, u"a", 1);
  TakeOptionInt(u"B", 0, 0, u"b", 1);
  window.log.clear();
  FlushOptions();
  EXPECT_EQ(OptionChain(), nullptr);
  EXPECT_FALSE(OptionsPageVisible());
  EXPECT_FALSE(OptionLiveLayout());
  EXPECT_EQ(OptionGroupHeight(), 51);
  ASSERT_EQ(window.log.size(), 4u);
  EXPECT_EQ(window.log[0].substr(0, 11), "free [UAP]B");
  EXPECT_EQ(window.log[1].substr(0, 11), "free [UAP]A");
  EXPECT_EQ(window.log[2], "page hidden");
  EXPECT_EQ(window.log[3], "height 51 40");
}

// The component stays in the chain when the window throws, with its field filled, so the next run
// finds it and does not ask for a second creation.
TEST_F(OptionComponents, AWindowFailureStillGivesTheDefault) {
  window.failCreate = true;
  int32_t got = 0;
  Assemble(1, true, [&] { got = TakeOptionInt(u"N", 0, 0, u"n", 42); });
  EXPECT_EQ(got, 42);
  ASSERT_EQ(ChainLength(), 1);
  Assemble(1, true, [&] { got = TakeOptionInt(u"N", 0, 0, u"n", 42); });
  EXPECT_EQ(got, 42);  // found again, from its field
  EXPECT_EQ(ChainLength(), 1);
}

TEST_F(OptionComponents, WorksWithoutAWindow) {
  SetOptionObserver(nullptr);
  int32_t got = 0;
  Assemble(2, true, [&] { got = TakeOptionBool(u"B", 0, 0, u"caption", 3); });
  EXPECT_EQ(got, 1);
  EXPECT_EQ(Head<TMyOptionBool>().CheckBox.Width, 20);
}

namespace {

// A statement whose operands are already items: integers, strings, floats and
// commas, in source order.
struct Comma {};
using Operand = std::variant<int32_t, std::u16string, long double, Comma>;

// Plays the parser's part: the handlers pull operands from the front of the queue, and the log
// keeps the results in order.
class FakeStatement : public TOptionStatement {
 public:
  std::optional<std::u16string> label;
  std::deque<Operand> operands;
  std::vector<std::string> log;

  bool HasPendingLabel() override { return label.has_value(); }
  std::u16string PendingLabelName() override { return *label; }
  void ClearPendingLabel() override {
    label.reset();
    log.push_back("label cleared");
  }
  template <class T>
  T Take() {
    // A value of the wrong type stays in the queue and a default is returned; a missing comma
    // therefore shows at the next TakeComma, which meets a value instead. In {1, 2, ...} the 1 is
    // taken as x and the 2 makes TakeComma fail.
    if (operands.empty() || !std::holds_alternative<T>(operands.front())) return T{};
    T v = std::get<T>(operands.front());
    operands.pop_front();
    return v;
  }
  int32_t GetIntExpr() override { return Take<int32_t>(); }
  std::u16string GetStrExpr() override { return Take<std::u16string>(); }
  long double GetFloatExpr() override { return Take<long double>(); }
  bool TakeComma() override {
    if (operands.empty() || !std::holds_alternative<Comma>(operands.front())) return false;
    operands.pop_front();
    return true;
  }
  void DefineLabelAddress(int32_t value) override { log.push_back("address " + std::to_string(value)); }
  void DefineLabelFloat(long double value) override {
    log.push_back("float " + std::to_string(static_cast<double>(value)));
  }
  void SyntaxError() override { log.push_back("error 201"); }
};

}  // namespace

TEST_F(OptionComponents, DirectiveStatements) {
  const Comma c;
  struct Case {
    const char* what;
    void (*handler)(TOptionStatement&);
    bool hasLabel;
    std::vector<Operand> operands;
    std::vector<std::string> log;
    int components;
  };
  // A new component reports its default, or index 0 for a list. The label is cleared after an
  // error too, but without a label the handler stops at the error. No failing row leaves a
  // component.
  const Case cases[] = {
      {"bool", OptionBoolean, true, {1, c, 2, c, u"cap", c, 5}, {"address 5", "label cleared"}, 1},
      {"int", OptionNum, true, {1, c, 2, c, u"cap", c, -3}, {"address -3", "label cleared"}, 1},
      {"float", OptionFloat, true, {1, c, 2, c, u"cap", c, 0.5L}, {"float 0.500000", "label cleared"}, 1},
      {"list", OptionList, true, {1, c, 2, c, u"cap", c, u"a", c, u"b"}, {"address 0", "label cleared"}, 1},
      {"no label", OptionBoolean, false, {1, c, 2, c, u"cap", c, 5}, {"error 201"}, 0},
      {"no comma after x", OptionNum, true, {1, 2, c, u"cap", c, 5}, {"error 201", "label cleared"}, 0},
      {"no comma after y", OptionBoolean, true, {1, c, 2, u"cap", c, 5}, {"error 201", "label cleared"}, 0},
      {"no comma after caption", OptionFloat, true, {1, c, 2, c, u"cap", 0.5L},
       {"error 201", "label cleared"}, 0},
      {"list without items", OptionList, true, {1, c, 2, c, u"cap"}, {"error 201", "label cleared"}, 0},
  };
  for (const Case& k : cases) {
    // Without this, the components of earlier rows would be counted along with those of the
    // current one.
    FlushOptions();
    FakeStatement st;
    if (k.hasLabel) st.label = u"Opt";
    st.operands.assign(k.operands.begin(), k.operands.end());
    k.handler(st);
    EXPECT_EQ(st.log, k.log) << k.what;
    EXPECT_EQ(ChainLength(), k.components) << k.what;
    if (k.components) {
      EXPECT_TRUE(st.operands.empty()) << k.what;  // every operand read, every list item too
    }
  }

  FakeStatement size;
  size.operands = {40};
  OptionsBegin(size);
  EXPECT_EQ(OptionGroupHeight(), 91);
  EXPECT_TRUE(OptionLiveLayout());
}

namespace {

struct OptionSource : OptionComponents {
  TestHost host;
  void SetUp() override {
    OptionComponents::SetUp();
    FreshAssembler();
    SetAssemblerHost(&host);
  }
  void TearDown() override {
    SetAssemblerHost(nullptr);
    OptionComponents::TearDown();
  }
  bool Run(const std::string& text) {
    host.Slots.clear();
    host.AddSlot("t.asm", text);
    host.Log.clear();
    // The qualifier is needed: the fixture inherits a member named Assemble that would hide the
    // assembler's function.
    return asmb::Assemble();
  }
  static int32_t Int(const char16_t* name) { return FindSymbol(name, false)->IntValue; }
};

}  // namespace

TEST_F(OptionSource, DirectivesInASourceKeepTheUsersValues) {
  const std::string source =
      "  OPTIONSIZE 40\n"
      "OptB OPTIONBOOL 0, 0, \"Verbose\", 5\n"
      "OptN OPTIONINT 10, 20, \"Count\", 7\n"
      "OptF OPTIONFLOAT 10, 40, \"Gain\", 1.5\n"
      "OptL OPTIONLIST 200, 20, \"Speed\", \"slow\", \"fast\", \"faster\"\n";
  ASSERT_TRUE(Run(source));
  // The box was created in the first pass and found ticked in the next ones.
  EXPECT_EQ(Int(u"OptB"), 1);
  EXPECT_EQ(Int(u"OptN"), 7);
  EXPECT_EQ(FindSymbol(u"OptF", false)->FltValue, 1.5);
  EXPECT_EQ(Int(u"OptL"), 0);
  EXPECT_EQ(ChainLength(), 4);
  EXPECT_EQ(OptionGroupHeight(), 91);
  EXPECT_FALSE(OptionLiveLayout());  // cleared after the successful run
  auto& list = Head<TMyOptionList>();
  EXPECT_EQ(list.Parent, TOptionParent::gbAssemble);
  EXPECT_EQ(list.ListBox.Items.size(), 3u);

  list.ListBox.ItemIndex = 2;
  // The two number fields are told apart by their display format, ",0" being the integer one. It
  // gets 2.5, which the next run must round to 3.
  for (TMyOptionComp* c = OptionChain(); c; c = c->pNext) {
    if (auto* b = dynamic_cast<TMyOptionBool*>(c)) b->CheckBox.Checked = false;
    if (auto* n = dynamic_cast<TMyOptionNum*>(c)) n->NumBox.Value = n->NumBox.DisplayFormat == u",0" ? 2.5 : 0.25;
  }
  ASSERT_TRUE(Run(source));
  EXPECT_EQ(Int(u"OptB"), 0);
  EXPECT_EQ(Int(u"OptN"), 3);
  EXPECT_EQ(FindSymbol(u"OptF", false)->FltValue, 0.25);
  EXPECT_EQ(Int(u"OptL"), 2);
  EXPECT_EQ(ChainLength(), 4);

  // A source that no longer mentions them sweeps them away.
  ASSERT_TRUE(Run("OptB OPTIONBOOL 0, 0, \"Verbose\", 5\n"));
  // Even OptB is a new box: without OPTIONSIZE its key lacks the [UAP] prefix, so the old one is
  // not found and goes with the others.
  EXPECT_EQ(ChainLength(), 1);
}

TEST_F(OptionSource, MalformedStatementsAreSyntaxErrors) {
  const char* const sources[] = {
      "  OPTIONBOOL 1, 2, \"x\", 1",  // no label
      "B OPTIONBOOL 1, 2 \"x\", 1",
      "L OPTIONLIST 1, 2, \"x\"",
      "F OPTIONFLOAT 1, 2, \"x\" 1.5",
  };
  for (const char* s : sources) {
    EXPECT_FALSE(Run(s)) << s;
    ASSERT_FALSE(host.Log.empty()) << s;
    EXPECT_NE(host.Log[0].find("Syntax Error"), std::string::npos) << s;
    EXPECT_EQ(OptionChain(), nullptr) << s;
  }
}
