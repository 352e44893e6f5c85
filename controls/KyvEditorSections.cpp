// The document as a settings text of sections ("[name]" header lines and
// name=value entries), the zoom mode and the keyboard focus.
#include "controls/KyvEditor.h"
#include "controls/KyvEditorDocs.h"

namespace ctl {

namespace {

// Only the first character counts: an indented bracket is no header, and a missing closing bracket
// goes unnoticed.
bool IsHeader(const std::string& s) { return !s.empty() && s[0] == '['; }

// Folds ASCII letters only. A may go on after the prefix, and an empty prefix matches everything.
// Section names are compared against the whole header line, so callers pass them with the opening
// bracket.
bool PrefixEqualNoCase(std::string_view A, std::string_view Prefix) {
  if (Prefix.size() > A.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i) {
    char a = A[i], b = Prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

int32_t Len(std::string_view s) { return static_cast<int32_t>(s.size()); }

}  // namespace

// Runs a section change in one undo group and shows the result.
class TSectionChange {
 public:
  explicit TSectionChange(TKyvEditor& e) : e_(e) { e_.BeginUndoGroup(); }
  // Doing this in the destructor covers every early return of the methods below. The editor must
  // outlive the object.
  ~TSectionChange() {
    e_.EndUndoGroup();
    e_.CheckCursor();
    e_.UpdateView();
    e_.Invalidate();
  }

 private:
  TKyvEditor& e_;
};

// Removes a section's lines but keeps its first header. After a deletion the next line moves up to
// L, so L advances only when a line is kept.
void TKyvEditor::ClearSection(std::string_view Section) {
  TSectionChange change(*this);
  bool inSection = false;
  int32_t deleted = 0;
  for (int32_t L = 1; L <= FnLines;) {
    const bool header = IsHeader(Line(L).Text);
    if (header) inSection = PrefixEqual(Line(L).Text, Section, Len(Section));
    // a repeated header of the section goes once entries were removed
    if (inSection && (!header || deleted >= 1)) {
      if (FnLines == 1) {
        DelLine(L);
        break;
      }
      DelLine(L);
      if (!header) ++deleted;
    } else {
      ++L;
    }
  }
}

// Entries of repeated sections are collected together, in document order. Blank lines and lines
// starting with ; or // are left out.
void TKyvEditor::GetSectionEntries(std::string_view Section, std::vector<std::string>& Res) const {
  Res.clear();
  bool inSection = false;
  for (int32_t L = 1; L <= FnLines; ++L) {
    const std::string& s = Line(L).Text;
    if (IsHeader(s)) inSection = PrefixEqualNoCase(s, Section);
    else if (inSection && !s.empty() && s[0] != ';' && !s.starts_with("//")) Res.push_back(s);
  }
}

// Overwrites every matching line in every section of that name. Only when there is none does it
// add one, after the section's last line, or in a new section at the end of the document.
void TKyvEditor::SetSectionEntry(std::string_view Section, std::string_view Target, std::string_view Replace) {
  TSectionChange change(*this);
  const std::string entry = std::string(Target) + "=" + std::string(Replace);
  bool inSection = false;
  int32_t replaced = 0, last = 0;
  for (int32_t L = 1; L <= FnLines; ++L) {
    TLine& r = Line(L);
    if (IsHeader(r.Text)) {
      inSection = PrefixEqualNoCase(r.Text, Section);
    } else if (inSection && r.Text.starts_with(Target)) {
      // written in place: no undo, no stamp, no change mark
      r.Text = entry;
      ++replaced;
    }
    // The header counts too, so a section without entries gets its new line right below the
    // header.
    if (inSection) last = L;
  }
  if (replaced) return;
  if (!last) {
    AddLine("", true);
    AddLine(Section, true);
    AddLine(entry, true);
    return;
  }
  // at the end of its own section, not of the document
  if (const int32_t L = CreateNewLineAfter(last)) SetLineText(L, entry);
}

void TKyvEditor::AddLineToSection(std::string_view Section, std::string_view New) {
  TSectionChange change(*this);
  bool found = false;
  for (int32_t L = 1; L <= FnLines; ++L) {
    if (!IsHeader(Line(L).Text)) continue;
    if (found) {
      int32_t at = L;
      while (IsBlankLine(at - 1)) --at;
      if (const int32_t n = CreateNewLineBefore(at)) SetLineText(n, New);
      return;
    }
    found = PrefixEqual(Line(L).Text, Section, Len(Section));
  }
  if (!found) {
    AddLine("", true);
    AddLine(Section, true);
  }
  AddLine(New, true);
}

// Stores the mode and repaints; Paint notices the change and measures the caret and margin again.
void TKyvEditor::SetbZoomed(bool v) {
  if (v != bZoomed() && pZoomedModeF) *pZoomedModeF = v;
  FbZoomed = v;
  Repaint();
}

void TKyvEditor::CopyTextAttributesToZoom() {
  // An override missing from this table would keep its own look in zoom mode. Fonts and sizes are
  // not copied.
  TColorOverride TFixedFont::* const overrides[] = {
      &TFixedFont::OvIdent,  &TFixedFont::OvToken,   &TFixedFont::OvError,  &TFixedFont::OvConstant,
      &TFixedFont::OvComment, &TFixedFont::OvMarker, &TFixedFont::OvTime,   &TFixedFont::OvSession,
      &TFixedFont::OvLineNo, &TFixedFont::OvUser,    &TFixedFont::OvUser2,  &TFixedFont::OvOverlay};
  for (auto ov : overrides) {
    const TColorOverride& from = FTextFont.*ov;
    TColorOverride& to = FZoomFont.*ov;
    to.SetParentColor(from.ParentColor());
    to.SetColor(from.Color());
    to.SetBold(from.Bold());
    to.SetUnderline(from.Underline());
  }
}

void TKyvEditor::FocusIn() {
  const int h = Canvas().TextHeight(u" ");
  // The same proportions as in Paint: a height of 20 gives a caret of 3 by 22.
  SetCaretSize(h / 6, h * 11 / 10);
  FFocused = true;
}

void TKyvEditor::FocusOut() {
  TCustomPanel::FocusOut();
  DestroyCaret();
  DestroyCaret();
  FFocused = false;
}

}  // namespace ctl
