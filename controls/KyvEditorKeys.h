// Key maps of the source editor: every key the editor handles is looked up,
// under its combination of Shift, Alt and Ctrl, in a table of bound actions
// built from "SHIFT ALT CTRL KEY ACTION" lines (the built-in lines, the
// KeyMapping property or a key-map file such as "keymap.dat").
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/SymTab.h"
#include "platform/Controls.h"

namespace ctl {

class TKyvEditor;
// A method of another object, called with the editor as Sender.
using TEditEvent = std::function<void(TKyvEditor* Sender)>;

// The actions, in the order they are registered; an action is an operation
// of the editor without arguments.
enum class TEditAction : int16_t { DoNothing = -1 };
constexpr int kActionCount = 155;
// Name of action ordinal i (0 .. kActionCount - 1).
const char* ActionName(int i);

// One bound action: Other, when assigned, is called in place of the editor's
// own operation Action.
struct Event {
  bool Valid = false;
  int16_t Action = static_cast<int16_t>(TEditAction::DoNothing);
  TEditEvent Other;
};

// 8 shift states (Shift 1 + Alt 2 + Ctrl 4) x 256 key codes.
using TKeyMapTable = std::array<std::array<Event, 256>, 8>;

// The 129 lines of the built-in key map.
const std::vector<std::string>& BuiltInKeyMapping();

class TKeyMaps {
 public:
  using TKeySym = SymTab<uint16_t>;
  using TFncSym = SymTab<Event>;

  TKeyMaps();  // registers the key and action names; both maps empty
  explicit TKeyMaps(const std::vector<std::string>& Lines) : TKeyMaps() { SetDefKeysFrom(Lines); }

  TKeySym Keycodes{32, 5, SymTabFlags::NoCase};
  TFncSym Fnccodes{32, 5, SymTabFlags::NoCase};
  TKeyMapTable DefKeyMap;
  std::unique_ptr<TKeyMapTable> KeyMap;  // nil until the first AddKey

  void StoreMethod(TFncSym::Symbol* Ptr, int16_t Action);
  void LoadMethod(const TFncSym::Symbol* Ptr, Event& Action) const;
  uint16_t LookUpKey(std::string_view KeyName) const;

  void ClearDefKeys();
  void AddDefKey(const std::string& sShift, const std::string& sAlt, const std::string& sCtrl, uint16_t Key,
                 const Event& Action);
  void AddDefKey(const std::string& sShift, const std::string& sAlt, const std::string& sCtrl, uint16_t Key,
                 TEditEvent Action);
  // The file forms raise k41::Exception when the file cannot be read.
  void AddDefKeys(const std::u16string& Filename);
  void LoadDefKeys(const std::u16string& Filename);  // a missing file leaves the map empty

  void ClearKeys();
  void AddKey(const std::string& sShift, const std::string& sAlt, const std::string& sCtrl, uint16_t Key,
              const Event& Action);
  void AddKey(const std::string& sShift, const std::string& sAlt, const std::string& sCtrl, uint16_t Key,
              TEditEvent Action);
  void AddKeys(const std::u16string& Filename);
  void LoadKeys(const std::u16string& Filename);

  // The KeyMapping change: the default map rebuilt from the lines.
  void SetDefKeysFrom(const std::vector<std::string>& Lines);

  // The entry a key under a shift state runs: from KeyMap while it exists.
  const Event& Lookup(k41::TShiftState Shift, uint16_t Key) const;
  static int ShiftIndex(k41::TShiftState Shift);

  // One key-map line into Map; false for a comment or a void line.
  bool AddMapLine(TKeyMapTable& Map, std::string_view Line) const;

 private:
  TKeyMapTable& UserMap();
  void AddLinesOfFile(TKeyMapTable& Map, const std::u16string& Filename) const;
};

}  // namespace ctl
