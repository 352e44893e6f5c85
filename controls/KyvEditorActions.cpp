// The editor's key actions by name, in the order the key maps register them.
#include <cctype>
#include <string>

#include "controls/KyvEditor.h"

namespace ctl {

namespace {

using A = TEditorAction;

// The method is a template argument, not a captured value, so the lambda needs no capture and each
// entry calls its own M. Only members that return void and take no arguments fit; actions that
// pass a number build their lambdas in BuildActions.
template <void (TKyvEditor::*M)()>
A Op(const char* name) {
  return A{name, [](TKyvEditor& e) { (e.*M)(); }};
}

// Appends group after group, and the position in the result is the order callers see: the 35
// entries of the first list take indexes 0 to 34, SetMarker0 is at 35, GotoMarker0 at 51,
// ExpandAll at 67, ToolEvent1 at 84 and Undo at 144. An entry added in the middle shifts all later
// ones.
std::vector<TEditorAction> BuildActions() {
  std::vector<A> t = {
      Op<&TKyvEditor::CursorUp>("CurUp"),
      Op<&TKyvEditor::CursorDown>("CurDown"),
      Op<&TKyvEditor::CursorLeft>("CurLeft"),
      Op<&TKyvEditor::CursorRight>("CurRight"),
      Op<&TKyvEditor::PageUp>("PageUp"),
      Op<&TKyvEditor::PageDown>("PageDown"),
      Op<&TKyvEditor::WordLeft>("WordLeft"),
      Op<&TKyvEditor::WordRight>("WordRight"),
      Op<&TKyvEditor::MoveToSOL>("GotoSOL"),
      Op<&TKyvEditor::MoveToEOL>("GotoEOL"),
      Op<&TKyvEditor::InsertOn>("InsertOn"),
      Op<&TKyvEditor::InsertOff>("InsertOff"),
      Op<&TKyvEditor::InsertFlip>("InsertFlip"),
      Op<&TKyvEditor::MoveToSOF>("GotoSOF"),
      Op<&TKyvEditor::MoveToEOF>("GotoEOF"),
      Op<&TKyvEditor::TabForward>("Tab"),
      Op<&TKyvEditor::TabBackward>("BackTab"),
      Op<&TKyvEditor::SetVariTabs>("SetVariTabs"),
      Op<&TKyvEditor::SplitLine>("SplitLine"),
      Op<&TKyvEditor::CombineLine>("CombineLine"),
      Op<&TKyvEditor::DeleteLine>("DeleteLine"),
      Op<&TKyvEditor::DupLine>("DupLine"),
      Op<&TKyvEditor::Carret>("Carret"),
      Op<&TKyvEditor::Backspace>("Backspace"),
      Op<&TKyvEditor::FindStart>("Find"),
      Op<&TKyvEditor::ReplaceStart>("Replace"),
      Op<&TKyvEditor::FindNextUp>("FindNextUp"),
      Op<&TKyvEditor::FindNextDown>("FindNextDown"),
      Op<&TKyvEditor::DeleteCmd>("Delete"),
      Op<&TKyvEditor::DeleteChar>("DeleteChar"),
      Op<&TKyvEditor::DeleteBlockProc>("DeleteBlock"),
      Op<&TKyvEditor::CopyToClip>("CopyToClip"),
      Op<&TKyvEditor::CutToClip>("CutToClip"),
      Op<&TKyvEditor::CopyFromClip>("CopyFromClip"),
      Op<&TKyvEditor::SetGeneralMarker>("SetGeneralMarker"),
  };
  // n is captured by value, so each action keeps its own number after the loop ends: "SetMarker7"
  // passes MarkerCode(7) however late it runs. A capture by reference would dangle.
  for (int n = 0; n <= 15; ++n) {
    t.push_back(A{"SetMarker" + std::to_string(n), [n](TKyvEditor& e) { e.SetMarker(TKyvEditor::MarkerCode(n)); }});
  }
  // A second loop keeps the sixteen set actions together ahead of the goto actions; one shared
  // loop would interleave them and change the order.
  for (int n = 0; n <= 15; ++n) {
    t.push_back(A{"GotoMarker" + std::to_string(n), [n](TKyvEditor& e) { e.GotoMarker(TKyvEditor::MarkerCode(n)); }});
  }
  // The string is the name that RunAction looks up, and it can differ from the method:
  // "MoveUpToMark" runs MoveUpToNextMarker. Renaming a method is harmless here, while changing a
  // string breaks callers that use the old name.
  for (A a : {Op<&TKyvEditor::ExpandAll>("ExpandAll"), Op<&TKyvEditor::Expand>("Expand"),
              Op<&TKyvEditor::Collapse>("Collapse"), Op<&TKyvEditor::MoveUpToNextAuthor>("MoveUpToAuthor"),
              Op<&TKyvEditor::MoveDownToNextAuthor>("MoveDownToAuthor"),
              Op<&TKyvEditor::MoveUpToNextMarker>("MoveUpToMark"),
              Op<&TKyvEditor::MoveDownToNextMarker>("MoveDownToMark"),
              Op<&TKyvEditor::MoveUpToNextMarkerCtrl>("MoveUpToMarkCtrl"),
              Op<&TKyvEditor::MoveDownToNextMarkerCtrl>("MoveDownToMarkCtrl"),
              Op<&TKyvEditor::MoveUpToNextError>("MoveUpToError"),
              Op<&TKyvEditor::MoveDownToNextError>("MoveDownToError"),
              Op<&TKyvEditor::MoveUpToNextErrorCtrl>("MoveUpToErrorCtrl"),
              Op<&TKyvEditor::MoveDownToNextErrorCtrl>("MoveDownToErrorCtrl"),
              Op<&TKyvEditor::MoveUpToNextUserMsg>("MoveUpToUserMsg"),
              Op<&TKyvEditor::MoveDownToNextUserMsg>("MoveDownToUserMsg"),
              Op<&TKyvEditor::MoveUpToNextUserMsgCtrl>("MoveUpToUserMsgCtrl"),
              Op<&TKyvEditor::MoveDownToNextUserMsgCtrl>("MoveDownToUserMsgCtrl")})
    t.push_back(a);
  // Numbers run from 1 to 60 and reach ToolEvent unchanged, so there is no "ToolEvent0" entry.
  for (int n = 1; n <= 60; ++n) {
    t.push_back(A{"ToolEvent" + std::to_string(n), [n](TKyvEditor& e) { e.ToolEvent(n); }});
  }
  for (A a : {Op<&TKyvEditor::Undo>("Undo"), Op<&TKyvEditor::Redo>("Redo"),
              Op<&TKyvEditor::SelectModeColumn>("SelectModeColumn"),
              Op<&TKyvEditor::SelectModeLine>("SelectModeLine"),
              Op<&TKyvEditor::SelectModeStandard>("SelectModeStandard"),
              Op<&TKyvEditor::SelectModeNext>("SelectModeNext"), Op<&TKyvEditor::Debug1>("Debug1"),
              Op<&TKyvEditor::Debug2>("Debug2"), Op<&TKyvEditor::ZoomOn>("ZoomOn"),
              Op<&TKyvEditor::ZoomOff>("ZoomOff"), Op<&TKyvEditor::ZoomToggle>("ZoomFlip")})
    t.push_back(a);
  return t;
}

}  // namespace

// The table is built on the first call and then shared, so the returned reference and the order of
// entries stay valid until static objects are destroyed at exit.
const std::vector<TEditorAction>& EditorActions() {
  static const std::vector<TEditorAction> table = BuildActions();
  return table;
}

// Searches from the front and runs the first entry whose name matches, so a second entry of the
// same name would never run. True means that an action was found and called, not that it changed
// anything.
bool TKyvEditor::RunAction(std::string_view Name) {
  for (const TEditorAction& a : EditorActions()) {
    if (SameText(a.Name, Name)) {
      a.Run(*this);
      return true;
    }
  }
  // An unknown name still goes through DoNothing before the caller gets false.
  DoNothing();
  return false;
}

}  // namespace ctl
