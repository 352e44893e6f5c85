/*
 * Parses key-map lines into tables of bound actions and finds the entry for a pressed key. The
 * TKeyMaps constructor first registers key and action names in two symbol tables, because
 * AddMapLine resolves fields against them. Lines from the built-in list, a property or a file pass
 * through AddMapLine, while AddKey and AddDefKey take a key code directly; both routes end in
 * Bind, which writes the entries. There are two maps: the default one, and a user map that starts
 * as a copy of it and hides it in Lookup until ClearKeys drops it.
 */
#include "controls/KyvEditorKeys.h"

#include <cerrno>
#include <cstdio>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"

namespace ctl {

namespace {

std::string Numbered(const char* prefix, size_t n) { return std::string(prefix).append(std::to_string(n)); }

// The position of a name is its action ordinal, and RunKeyEvent uses that ordinal as an index into
// EditorActions(), so both lists must keep the same order. Counting from 0, SetMarker0 is 35,
// GotoMarker0 is 51, ToolEvent1 is 84 and ZoomFlip, the last, is 154. Inserting a name in the
// middle shifts the ordinals after it; the total must stay equal to kActionCount.
std::vector<std::string> MakeActionNames() {
  std::vector<std::string> n = {
      "CurUp",       "CurDown",      "CurLeft",     "CurRight",    "PageUp",       "PageDown",
      "WordLeft",    "WordRight",    "GotoSOL",     "GotoEOL",     "InsertOn",     "InsertOff",
      "InsertFlip",  "GotoSOF",      "GotoEOF",     "Tab",         "BackTab",      "SetVariTabs",
      "SplitLine",   "CombineLine",  "DeleteLine",  "DupLine",     "Carret",       "Backspace",
      "Find",        "Replace",      "FindNextUp",  "FindNextDown", "Delete",      "DeleteChar",
      "DeleteBlock", "CopyToClip",   "CutToClip",   "CopyFromClip", "SetGeneralMarker"};
  for (int i = 0; i <= 15; ++i) n.push_back(Numbered("SetMarker", i));
  for (int i = 0; i <= 15; ++i) n.push_back(Numbered("GotoMarker", i));
  for (const char* s : {"ExpandAll", "Expand", "Collapse", "MoveUpToAuthor", "MoveDownToAuthor", "MoveUpToMark",
                        "MoveDownToMark", "MoveUpToMarkCtrl", "MoveDownToMarkCtrl", "MoveUpToError",
                        "MoveDownToError", "MoveUpToErrorCtrl", "MoveDownToErrorCtrl", "MoveUpToUserMsg",
                        "MoveDownToUserMsg", "MoveUpToUserMsgCtrl", "MoveDownToUserMsgCtrl"})
    n.push_back(s);
  for (int i = 1; i <= 60; ++i) n.push_back(Numbered("ToolEvent", i));
  for (const char* s : {"Undo", "Redo", "SelectModeColumn", "SelectModeLine", "SelectModeStandard", "SelectModeNext",
                        "Debug1", "Debug2", "ZoomOn", "ZoomOff", "ZoomFlip"})
    n.push_back(s);
  return n;
}

const std::vector<std::string>& ActionNames() {
  static const std::vector<std::string> names = MakeActionNames();
  return names;
}

struct TKeyName {
  const char* Name;
  uint16_t Code;
};

// The named keys besides digits, letters, PAD0..PAD9 and F1..F24.
constexpr TKeyName kOtherKeys[] = {
    {"LBUTTON", 1},    {"RBUTTON", 2},    {"CANCEL", 3},     {"MBUTTON", 4},     {"XBUTTON1", 5},
    {"XBUTTON2", 6},   {"BKSP", 8},       {"TAB", 9},        {"RET", 13},        {"SHIFT", 16},
    {"CONTROL", 17},   {"MENU", 18},      {"PAUSE", 19},     {"CAPITAL", 20},    {"ESC", 27},
    {"CONVERT", 28},   {"NONCONVERT", 29}, {"SPACE", 32},    {"PAGEUP", 33},     {"PAGEDN", 34},
    {"END", 35},       {"HOME", 36},      {"LEFT", 37},      {"UP", 38},         {"RIGHT", 39},
    {"DOWN", 40},      {"INS", 45},       {"DEL", 46},       {"HELP", 47},       {"LWIN", 91},
    {"RWIN", 92},      {"APP", 93},       {"SLEEP", 95},     {"PAD*", 106},      {"PAD+", 107},
    {"PAD-", 109},     {"PAD.", 110},     {"PAD/", 111},     {"NUMLOCK", 144},   {"SCROLL", 145},
    {"LSHIFT", 160},   {"RSHIFT", 161},   {"LCONTROL", 162}, {"RCONTROL", 163},  {"LMENU", 164},
    {"RMENU", 165},    {"PLUS", 187},     {"COMMA", 188},    {"MINUS", 189},     {"PERIOD", 190},
    {"ATTN", 246},     {"CRSEL", 247},    {"EXSEL", 248},    {"EREOF", 249},     {"PLAY", 250},
    {"ZOOM", 251},     {"PA1", 253},      {"OEM_CLEAR", 254}};

// Order matters here: when two lines name the same key and shift state, the later one wins. F11
// without modifiers is first bound to Debug1, then the loop over F4 to F12 rebinds it to
// ToolEvent11.
std::vector<std::string> MakeBuiltIn() {
  std::vector<std::string> l;
  l.push_back(";SHIFT ALT CTRL KEY ACTION");
  l.push_back("0 0 0 F11 Debug1");
  l.push_back("1 0 0 F11 Debug2");
  l.push_back("; Markers");
  l.push_back("1 0 1 M SetGeneralMarker");
  // The position of a character is its marker number, so A stands for marker 10 and E for 14. Some
  // of these Ctrl bindings are replaced further down, such as Ctrl+A by CombineLine.
  const std::string marks = "0123456789ABCDE";
  for (size_t n = 0; n < marks.size(); ++n) l.push_back("1 0 1 " + marks.substr(n, 1) + Numbered(" SetMarker", n));
  for (size_t n = 0; n < marks.size(); ++n) l.push_back("0 0 1 " + marks.substr(n, 1) + Numbered(" GotoMarker", n));
  for (const char* s :
       {"; General purpose keys", "0 0 0 BKSP Backspace", "0 0 0 DEL Delete", "0 0 1 N SplitLine",
        "0 0 0 RET Carret", "0 0 1 RET DupLine", "0 0 1 Y DeleteLine", "0 0 1 A CombineLine", "0 0 0 TAB Tab",
        "1 0 0 TAB BackTab", "0 0 1 PAD+ Expand", "1 0 1 PLUS Expand", "0 0 1 PAD- Collapse", "0 0 1 MINUS Collapse",
        "1 0 1 MINUS Collapse", "0 0 0 INS InsertFlip", "; Undo/Redo", "0 0 1 Z Undo", "0 0 1 BKSP Undo",
        "1 0 1 Z Redo", "1 0 1 BKSP Redo", "; Set select modes", "0 0 1 B SelectModeNext",
        "1 0 1 B SelectModeStandard", "; Find/Replace/Search keys", "0 0 1 F Find", "0 0 1 R Replace",
        "0 0 1 L FindNext", "0 0 1 P FindPrev", "x 0 1 Pageup FindNextUp", "x 0 1 Pagedn FindNextDown",
        "; Clipboard operations", "0 0 1 C CopyToClip", "0 0 1 INS CopyToClip", "0 0 1 X CutToClip",
        "0 0 1 DEL CutToClip", "0 0 1 V CopyFromClip", "1 0 0 INS CopyFromClip", "; Movement keys",
        "x 0 0 left curleft", "x 0 0 right curright", "x 0 0 up curup", "x 0 0 down curdown",
        "x 0 1 left wordleft", "x 0 1 right wordright", "x 0 0 Pageup Pageup", "x 0 0 PageDn PageDown",
        "x 0 0 HOME GotoSOL", "x 0 0 END GotoEOL", "x 0 1 HOME GotoSOF", "x 0 1 END GotoEOF",
        "x 0 1 up MoveUpToError", "x 0 1 down MoveDownToError", "x 0 1 left ToolEvent48",
        "x 0 1 right ToolEvent49", "; Tool keys", "0 x 0 F1 ZoomFlip", "0 x 0 F2 ZoomOn", "0 x 0 F3 ZoomOff"})
    l.push_back(s);
  // Starts at 4 because F1 to F3 carry the zoom actions. The two loops below continue the
  // numbering in steps of 12: Ctrl+F1 gives ToolEvent13 and Shift+F1 gives ToolEvent25.
  for (size_t k = 4; k <= 12; ++k) l.push_back(Numbered("0 x 0 F", k) + Numbered(" ToolEvent", k));
  for (size_t k = 1; k <= 12; ++k) l.push_back(Numbered("0 x 1 F", k) + Numbered(" ToolEvent", k + 12));
  for (size_t k = 1; k <= 12; ++k) l.push_back(Numbered("1 x 0 F", k) + Numbered(" ToolEvent", k + 24));
  l.push_back("0 0 1 TAB ToolEvent48");
  l.push_back("1 0 1 TAB ToolEvent49");
  return l;
}

// The runs of a line between spaces and TABs, at most five.
std::array<std::string_view, 5> KeyMapFields(std::string_view s) {
  // Fields the line does not have stay empty views, which later make the line void or its action
  // empty. The views point into s and must not outlive it.
  std::array<std::string_view, 5> f{};
  size_t i = 0, n = 0;
  while (n < f.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    size_t b = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    f[n++] = s.substr(b, i - b);
  }
  return f;
}

// 1 = must be up, 2 = either, 3 = must be down, 0 = void.
int ModifierState(std::string_view field) {
  // Only the first character counts, and an empty or unknown field gives 0, which makes the whole
  // binding void.
  if (field.empty()) return 0;
  switch (field[0]) {
    case '0': return 1;
    case 'x': case 'X': return 2;
    case '1': return 3;
    default: return 0;
  }
}

// Expects a state of 1 to 3. A 0 would behave like "must be up", so Bind rejects it before calling
// here.
bool ModifierMatches(int state, bool down) { return state == 2 || (state == 3) == down; }

// A decimal number as a 32-bit integer; 0 when the text is no number.
int32_t DecimalOrZero(std::string_view s) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i >= s.size()) return 0;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
    // Stopping here keeps v far from 64-bit overflow however long the text is. The bound is one
    // above the largest positive value so that -2147483648 still passes; the positive 2147483648
    // is turned to 0 after the sign is applied.
    if (v > 2147483648LL) return 0;
  }
  if (neg) v = -v;
  if (v > 2147483647LL) return 0;
  return static_cast<int32_t>(v);
}

// Writes the action to each of the 8 shift states the three modifiers allow. With Shift "x", Alt
// "0" and Ctrl "1" the states are 4 and 5, since Shift adds 1 and Ctrl adds 4. A void modifier or
// a key outside 1..254 changes nothing.
void Bind(TKeyMapTable& Map, int sShift, int sAlt, int sCtrl, uint16_t Key, const Event& Action) {
  if (!sShift || !sAlt || !sCtrl || Key < 1 || Key > 254) return;
  for (int i = 0; i < 8; ++i) {
    if (ModifierMatches(sShift, i & 1) && ModifierMatches(sAlt, i & 2) && ModifierMatches(sCtrl, i & 4)) {
      // The whole entry is replaced, so a handler left by an earlier binding goes too. Valid is
      // set afterwards because the events stored under the action names carry false.
      Map[i][Key] = Action;
      Map[i][Key].Valid = true;
    }
  }
}

// Leaves Action at DoNothing, and Bind sets Valid later; RunKeyEvent tries Other before it looks
// at Action.
Event OtherEvent(TEditEvent Action) {
  Event e;
  e.Other = std::move(Action);
  return e;
}

}  // namespace

// The pointer refers to a static list, so it stays good for the run of the program; an ordinal out
// of range gives an empty string.
const char* ActionName(int i) {
  const auto& n = ActionNames();
  return i >= 0 && static_cast<size_t>(i) < n.size() ? n[i].c_str() : "";
}

const std::vector<std::string>& BuiltInKeyMapping() {
  static const std::vector<std::string> lines = MakeBuiltIn();
  return lines;
}

TKeyMaps::TKeyMaps() {
  for (char c = '0'; c <= '9'; ++c) Keycodes.Add(std::string(1, c))->User = static_cast<uint16_t>(c);
  for (char c = 'A'; c <= 'Z'; ++c) Keycodes.Add(std::string(1, c))->User = static_cast<uint16_t>(c);
  for (int i = 0; i <= 9; ++i) Keycodes.Add(Numbered("PAD", i))->User = static_cast<uint16_t>(96 + i);
  // Function keys have consecutive codes, from 112 for F1 to 135 for F24.
  for (int i = 1; i <= 24; ++i) Keycodes.Add(Numbered("F", i))->User = static_cast<uint16_t>(111 + i);
  for (const TKeyName& k : kOtherKeys) Keycodes.Add(k.Name)->User = k.Code;
  const auto& names = ActionNames();
  for (size_t i = 0; i < names.size(); ++i) StoreMethod(Fnccodes.Add(names[i]), static_cast<int16_t>(i));
  ClearDefKeys();
}

void TKeyMaps::StoreMethod(TFncSym::Symbol* Ptr, int16_t Action) {
  if (!Ptr) return;
  Ptr->User = Event{};
  Ptr->User.Action = Action;
}

void TKeyMaps::LoadMethod(const TFncSym::Symbol* Ptr, Event& Action) const {
  Action = Ptr ? Ptr->User : Event{};
}

uint16_t TKeyMaps::LookUpKey(std::string_view KeyName) const {
  const TKeySym::Symbol* s = Keycodes.Find(KeyName);
  return s ? s->User : 0;
}

// Only Valid is reset, which is enough because RunKeyEvent tests it first. The old Action and
// Other stay in the entry until Bind overwrites it.
void TKeyMaps::ClearDefKeys() {
  for (auto& row : DefKeyMap)
    for (Event& e : row) e.Valid = false;
}

bool TKeyMaps::AddMapLine(TKeyMapTable& Map, std::string_view Line) const {
  if (Line.empty() || Line[0] == ';') return false;
  const auto f = KeyMapFields(Line);
  const int sShift = ModifierState(f[0]), sAlt = ModifierState(f[1]), sCtrl = ModifierState(f[2]);
  uint16_t key = LookUpKey(f[3]);
  // Names are tried before numbers, so "5" means the digit key with code 53, while "112" is no
  // registered name and is read as the code of F1.
  if (key == 0) key = static_cast<uint16_t>(static_cast<uint32_t>(DecimalOrZero(f[3])));
  // Repeats the test in Bind so that the caller learns whether the line was bound.
  if (!sShift || !sAlt || !sCtrl || key < 1 || key > 254) return false;
  Event action;
  // When no symbol is found the action is an empty Event, yet the line still binds: the key then
  // replaces any earlier binding and runs nothing.
  LoadMethod(Fnccodes.Find(f[4]), action);
  Bind(Map, sShift, sAlt, sCtrl, key, action);
  return true;
}

void TKeyMaps::AddDefKey(const std::string& sShift, const std::string& sAlt, const std::string& sCtrl, uint16_t Key,
                         const Event& Action) {
  Bind(DefKeyMap, ModifierState(sShift), ModifierState(sAlt), ModifierState(sCtrl), Key, Action);
}

void TKeyMaps::AddDefKey(const std::string& sShift, const std::string& sAlt, const std::string& sCtrl, uint16_t Key,
                         TEditEvent Action) {
  AddDefKey(sShift, sAlt, sCtrl, Key, OtherEvent(std::move(Action)));
}

// The file is read in full before the first line is bound, so a read failure throws with Map
// unchanged.
void TKeyMaps::AddLinesOfFile(TKeyMapTable& Map, const std::u16string& Filename) const {
  std::string bytes;
  if (!k41::ReadWholeFile(k41::NativePath(Filename), bytes))
    throw k41::Exception(u"Cannot read file \"" + Filename + u"\": " + k41::FromUtf8(k41::FileErrorText(errno)));
  for (const std::u16string& line : k41::SplitLines(k41::DecodeText(bytes).text))
    AddMapLine(Map, k41::ToCodePage(line));
}

void TKeyMaps::AddDefKeys(const std::u16string& Filename) { AddLinesOfFile(DefKeyMap, Filename); }

// The old bindings go before the file is looked at. If it exists but cannot be read, the exception
// leaves the default map cleared.
void TKeyMaps::LoadDefKeys(const std::u16string& Filename) {
  ClearDefKeys();
  if (k41::FileExists(k41::NativePath(Filename))) AddDefKeys(Filename);
}

void TKeyMaps::ClearKeys() { KeyMap.reset(); }

// The copy is taken once, at the first user binding. Later changes to DefKeyMap do not reach an
// existing user map, and Lookup does not show them until ClearKeys.
TKeyMapTable& TKeyMaps::UserMap() {
  if (!KeyMap) KeyMap = std::make_unique<TKeyMapTable>(DefKeyMap);
  return *KeyMap;
}

void TKeyMaps::AddKey(const std::string& sShift, const std::string& sAlt, const std::string& sCtrl, uint16_t Key,
                      const Event& Action) {
  Bind(UserMap(), ModifierState(sShift), ModifierState(sAlt), ModifierState(sCtrl), Key, Action);
}

void TKeyMaps::AddKey(const std::string& sShift, const std::string& sAlt, const std::string& sCtrl, uint16_t Key,
                      TEditEvent Action) {
  AddKey(sShift, sAlt, sCtrl, Key, OtherEvent(std::move(Action)));
}

void TKeyMaps::AddKeys(const std::u16string& Filename) {
  // read into a copy, so an unreadable file leaves the user map as it was
  auto map = std::make_unique<TKeyMapTable>(KeyMap ? *KeyMap : DefKeyMap);
  AddLinesOfFile(*map, Filename);
  KeyMap = std::move(map);
}

// Clearing first makes AddKeys start from the defaults instead of the current user map. If the
// file cannot be read, no user map remains and Lookup falls back to DefKeyMap.
void TKeyMaps::LoadKeys(const std::u16string& Filename) {
  ClearKeys();
  AddKeys(Filename);
}

void TKeyMaps::SetDefKeysFrom(const std::vector<std::string>& Lines) {
  ClearDefKeys();
  for (const std::string& l : Lines) AddMapLine(DefKeyMap, l);
}

// The weights must match the bits Bind tests, or keys would be stored under one state and sought
// under another. Shift with Ctrl gives 1 + 4 = 5.
int TKeyMaps::ShiftIndex(k41::TShiftState Shift) {
  return ((Shift & k41::ssShift) ? 1 : 0) + ((Shift & k41::ssAlt) ? 2 : 0) + ((Shift & k41::ssCtrl) ? 4 : 0);
}

// The entry may be unbound, so the caller has to check Valid. The reference points into the table
// itself and ends when ClearKeys or AddKeys replaces the user map.
const Event& TKeyMaps::Lookup(k41::TShiftState Shift, uint16_t Key) const {
  const TKeyMapTable& map = KeyMap ? *KeyMap : DefKeyMap;
  // The mask keeps the index inside the 256 columns; a code of 256 would wrap to 0, but ProcessKey
  // turns away codes above 255 beforehand.
  return map[ShiftIndex(Shift)][Key & 0xFF];
}

}  // namespace ctl
