/*
 * Picks the editor, action or text position that a main-window command applies to. The slot
 * functions turn an editor pointer into an index and that index into its nearest occupied
 * neighbour; ContinueInNextDoc chains them to choose where a search carries on. CopyFindSettings
 * loads one editor's options, and ContinueInNextDoc later overrides scope and direction in the
 * neighbour it searches. The memo find and the diagnostic parser work on plain strings and convert
 * between 1-based and 0-based positions.
 */
#include "app/EditCommands.h"

#include <algorithm>
#include <limits>

#include "platform/CodePage.h"

namespace app {

using ctl::TFindDirection;
using ctl::TFindNextReason;
using ctl::TKyvEditor;

int32_t EditorSlotOf(const TSlotEditors& editors, const TKyvEditor* editor) {
  if (!editor) return -1;
  for (int32_t i = 0; i < kSourceSlotCount; ++i)
    if (editors[size_t(i)] == editor) return i;
  return -1;
}

int32_t NextEditorSlot(const TSlotEditors& editors, int32_t slot) {
  // Without this test the -1 that EditorSlotOf gives for an unknown editor would start the scan at
  // slot 0.
  if (slot < 0) return -1;
  for (int32_t i = slot + 1; i < kSourceSlotCount; ++i)
    if (editors[size_t(i)]) return i;
  return -1;
}

int32_t PrevEditorSlot(const TSlotEditors& editors, int32_t slot) {
  if (slot < 0) return -1;
  // The clamp keeps a slot number past the table from indexing outside it; slot 0 starts at -1 and
  // so finds nothing.
  for (int32_t i = std::min(slot, kSourceSlotCount) - 1; i >= 0; --i)
    if (editors[size_t(i)]) return i;
  return -1;
}

int32_t SourceMarkSlot(int32_t source, const std::u16string& name) {
  // Two sources of one tab name each keep their own marks.
  if (source >= 0 && source < kSourceSlotCount && SourceSlots[size_t(source)].InUse &&
      SourceSlots[size_t(source)].ShortName == name)
    return source;
  // Reached when the number is out of range, its slot is not in use, or the slot now carries
  // another short name.
  return FindSourceTabName(name);
}

TToolAction ToolEventAction(int32_t event) {
  // Numbers 7 to 9 and 37 to 45 fall through to None. 46 and 47 are the numbers in the INS entries
  // that SupportKeyMapLines puts into the key map.
  if ((event >= 1 && event <= 6) || (event >= 10 && event <= 36)) return TToolAction::Assemble;
  switch (event) {
    case 46: return TToolAction::ToggleInsert;
    case 47: return TToolAction::SetInsert;
    case 48: return TToolAction::PrevTab;
    case 49: return TToolAction::NextTab;
    default: return TToolAction::None;
  }
}

void CopyFindSettings(const TFindSettings& s, TKyvEditor& ed) {
  ed.FindStg = k41::ToCodePage(s.Text);
  ed.ReplaceStg = ed.FindStg;
  ctl::TFindOptions& o = ed.FindOptions();
  o.FindDirection = TFindDirection::FindForward;
  o.FindCase = s.CaseSensitive ? ctl::TFindCase::MatchCase : ctl::TFindCase::NoMatchCase;
  o.WholeWordsOnly = s.WholeWords;
  o.VisibleOnly = s.VisibleLines;
  o.FindInLine = s.LineStart ? ctl::TFindLine::AtStart : ctl::TFindLine::AnyWhere;
  switch (s.Origin) {
    case TFindOrigin::FromCursor: o.FindScope = ctl::TFindScope::FromCursor; break;
    case TFindOrigin::SelectedText: o.FindScope = ctl::TFindScope::Selection; break;
    default: o.FindScope = ctl::TFindScope::FromStart; break;
  }
}

void ContinueInNextDoc(const TSlotEditors& editors, TKyvEditor* sender, TFindNextReason reason, bool down,
                       TFindDocScope scope, bool& bFindFoundMuted) {
  bFindFoundMuted = false;
  // This return leaves the flag false, unlike the path through the end of the function.
  if (reason == TFindNextReason::fnrFind && scope == TFindDocScope::CurrentFile) return;
  const int32_t own = EditorSlotOf(editors, sender);
  // An unknown sender gives -1 here as well, so no document is searched.
  const int32_t n = down ? NextEditorSlot(editors, own) : PrevEditorSlot(editors, own);
  if (n >= 0) {
    TKyvEditor& ed = *editors[size_t(n)];
    switch (reason) {
      case TFindNextReason::fnrFind:
        ed.FindOptions().FindScope = ctl::TFindScope::FromStart;
        ed.FindOptions().FindDirection = down ? TFindDirection::FindForward : TFindDirection::FindReverse;
        ed.FindFirst();
        break;
      // The next document runs on into the one after it when it has none either.
      case TFindNextReason::fnrError:
        down ? ed.MoveDownToNextErrorFromStart(true) : ed.MoveUpToNextErrorFromEnd(true);
        break;
      case TFindNextReason::fnrMarker:
        down ? ed.MoveDownToNextMarkerFromStart(true) : ed.MoveUpToNextMarkerFromEnd(true);
        break;
      default: break;
    }
  }
  // Also reached when there was no neighbour to search.
  bFindFoundMuted = true;
}

TMemoFindResult MemoFindFind(int32_t& FSelPos, bool& bFindNext, const std::u16string& text,
                             const std::u16string& findText) {
  TMemoFindResult r;
  // A position of 0 also decides the wording of the message below, since bFindNext is read again
  // there.
  if (FSelPos == 0) bFindNext = false;
  // Start is 1-based; a find next searches behind the last match.
  const int64_t start = bFindNext ? int64_t(findText.size()) + FSelPos : 1;
  std::u16string_view searched(text);
  searched = start - 1 < int64_t(searched.size()) ? searched.substr(size_t(start - 1)) : std::u16string_view();
  // An empty search text would match at once, so it counts as not found. For "abc" in "abcabc" the
  // first call gives p = 0 and FSelPos = 1; find next then starts at 3 + 1 = 4 and gives FSelPos =
  // 4, SelStart = 3. A third call starts at 7, finds nothing and resets FSelPos, so the following
  // one begins at the top.
  const size_t p = findText.empty() ? std::u16string_view::npos : searched.find(findText);
  if (p == std::u16string_view::npos) {
    FSelPos = 0;
    r.Message = bFindNext ? u"There are no further occurences of \"" + findText + u"\" in Memo1."
                          : u"Could not find \"" + findText + u"\" in Memo1.";
    return r;
  }
  FSelPos = int32_t(int64_t(p) + start);
  r.Found = true;
  r.SelStart = FSelPos - 1;
  r.SelLength = int32_t(findText.size());
  return r;
}

// In "A.ASM":12: Bad, quotes included, the name is A.ASM, the line is 12 and the second colon has
// index 10, so columns 0 to 11 are accepted. The outputs are written only on success.
bool DiagnosticPosition(const std::u16string& text, int32_t column, std::u16string& name, int32_t& line) {
  const size_t n = text.size();
  if (n < 4 || text[0] != u'"') return false;
  const size_t q = text.find(u'"', 1);
  if (q == std::u16string::npos) return false;
  size_t i = q + 1;
  while (i < n && text[i] == u' ') ++i;
  // The colon's position counted from 1 is i + 1.
  if (i >= n || text[i] != u':' || n <= i + 1 + 4) return false;
  ++i;
  while (i < n && text[i] == u' ') ++i;
  const size_t digits = i;
  int64_t value = 0;
  for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Testing after each digit keeps value far from overflowing and makes the later cast to
    // int32_t exact.
    if (value > std::numeric_limits<int32_t>::max()) return false;
  }
  if (i == digits) return false;
  const size_t colon = text.find(u':', i);
  // Without a second colon the whole line counts as the position part.
  const size_t limit = colon == std::u16string::npos ? n : colon + 1;
  if (column < 0 || size_t(column) > limit) return false;
  name = text.substr(1, q - 1);
  line = int32_t(value);
  return true;
}

}  // namespace app
