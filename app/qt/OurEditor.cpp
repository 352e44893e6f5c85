/*
 * Configures the text editor control for the main window and presents its document as source
 * lines. The constructor sets fonts, colours, visible fields and edit options, loads the key map,
 * and routes the control's requests to the window's handlers through its guard. It keeps the
 * window's address in those callbacks and in two mode pointers, so the window must outlive the
 * editor. The adapter below turns the 8-bit lines into wide strings, and back through the
 * control's own loader.
 */
#include "app/qt/OurEditor.h"

#include "app/EditorSupport.h"
#include "app/qt/Unit1.h"
#include "platform/CodePage.h"

namespace app {

namespace {
// The parent colour is switched off because the text class is to keep the colour given here.
void SetOverride(ctl::TColorOverride& o, bool bold, k41::TColor color) {
  o.SetBold(bold);
  o.SetColor(color);
  o.SetParentColor(false);
  o.SetUnderline(false);
}
}  // namespace

// The window's flags, its support folder and its log are used during construction, so they must be
// ready before the first editor is made.
TOurEditor::TOurEditor(TForm1& AOwner) {
  // The slot keeps the lines handed to the assembler (TSource::Lines).
  FTextFont.SetName(u"Courier New");
  FTextFont.SetSize(12);
  FZoomFont.SetName(u"Courier New");
  FZoomFont.SetSize(5);

  SetVertScrollSize(18);
  SetHorzScrollSize(18);
  VScroll.SetThumbTile(false);
  HScroll.SetThumbTile(false);

  SetMarginColor(k41::clBtnFace);
  SetMarginLineColor(0xD8D8D8);
  SetMarginLine2Color(0xF8F8F8);
  SetColor(0xFFFFFF);
  SetRunColor(0xFFFF00);
  SetEditLineColor(0xFFFAFA);

  SetOverride(FTextFont.OvToken, true, k41::clBlack);
  SetOverride(FTextFont.OvIdent, false, k41::clBlack);
  SetOverride(FTextFont.OvComment, false, k41::clNavy);
  SetOverride(FTextFont.OvConstant, false, k41::clBlack);
  SetOverride(FTextFont.OvLineNo, true, k41::clBlack);
  SetOverride(FTextFont.OvMarker, true, k41::clBlack);
  SetOverride(FTextFont.OvError, true, k41::clRed);
  SetOverride(FTextFont.OvTime, false, k41::clBlack);
  SetOverride(FTextFont.OvSession, false, k41::clNavy);

  // Follows the overrides, so that the attributes it copies are the ones just set and not the
  // control's defaults.
  CopyTextAttributesToZoom();

  FSaveOptions = ctl::TSaveOptions{ctl::DocumentStatus, ctl::DocumentTabs, ctl::DocumentSelection,
                                   ctl::DocumentUser,   ctl::LineTimeDate, ctl::LineSession,
                                   ctl::LineFlags,      ctl::LineMarks,    ctl::LineUser,
                                   ctl::LineErrors};
  SetVisibleFields(ctl::TVisibleFields{ctl::vfMarkers, ctl::vfLine, ctl::vfError, ctl::vfChars, ctl::vfVoid,
                                       ctl::vfUser2});
  SetScrollPos(0);
  SetEditOptions(ctl::TEditOptions{ctl::eoShowCollapsed, ctl::eoInsertMode, ctl::eoErrorLine,
                                   ctl::eoErrorOverwrite});

  // The editor holds the addresses of the window's flags, not copies: editors of one window share
  // one insert mode and one zoom mode.
  pInsertModeF = &AOwner.bInsertMode;
  pZoomedModeF = &AOwner.bZoomedMode;

  TForm1* form = &AOwner;
  OnSymbolSearch = [](const std::string& S, int SPosn, int Length, int& Size, int& Code) {
    app::OnSymbolSearch(S, SPosn, Length, Size, Code);
  };
  // The window drops its identifier table while closing down, so the pointer is tested at each
  // lookup; without a table Size and Code stay as the control passed them.
  OnIdentSearch = [form](const std::string& S, int SPosn, int Length, int& Size, int& Code) {
    if (form->IdentHashTrieK41) app::OnIdentSearch(*form->IdentHashTrieK41, S, SPosn, Length, Size, Code);
  };

  FHexPfx = ctl::TCharSet();
  FHexPfx.Add('$');
  FChrPfx = '\0';
  FStrPfx = ctl::TCharSet();
  FStrPfx.Add('"');
  FStrPfx.Add('\'');
  SetbFormattedStrings(false);

  // A failing load does not stop construction: the map is cleared, so no half-read keys remain,
  // and the editor works on without them.
  try {
    LoadDefKeys(form->EditorSupportPath(u"keymap.dat"));
  } catch (const std::exception& e) {
    ClearDefKeys();  // an unreadable key map is an empty one, and the log says why
    form->LogOnce(k41::FromUtf8(e.what()) + u": the editors have no keys");
  }

  OnToolEvent = [form](k41::TObject* Sender, int Event) {
    form->Guard([=] { form->EditorToolEvent(Sender, Event); });
  };
  // Turns a window method into a callback that runs under the guard: requests made during an
  // assembly run are dropped, and exceptions do not travel back into the control.
  const auto to = [form](void (TForm1::*handler)(ctl::TKyvEditor*)) {
    return [form, handler](ctl::TKyvEditor* Sender) { form->Guard([=] { (form->*handler)(Sender); }); };
  };
  OnFindRequest = to(&TForm1::EditorFindRequest);
  OnFindNextUpRequest = to(&TForm1::EditorFindNextUpRequest);
  OnFindNextDownRequest = to(&TForm1::EditorFindNextDownRequest);
  OnNextRequest = to(&TForm1::EditorFindNextDownRequest);
  OnFindNextDoc = [form](ctl::TKyvEditor* Sender, ctl::TFindNextReason Reason) {
    form->Guard([=] { form->EditorFindNextDoc(Sender, Reason); });
  };
  OnFindPrevDoc = [form](ctl::TKyvEditor* Sender, ctl::TFindNextReason Reason) {
    form->Guard([=] { form->EditorFindPrevDoc(Sender, Reason); });
  };
  OnFindFound = to(&TForm1::EditorOnFindFound);
  // Captures by reference, unlike its neighbours, because the handler reports through bShowText
  // and draws on the caller's canvas. The guard calls the handler before it returns, so the
  // references are still valid.
  OnShowUser2 = [form](ctl::TKyvEditor* Sender, int Line, k41::TCanvas& Canvas, k41::TRect MarginR, bool& bShowText) {
    form->Guard([&] { form->DrawUserArea(Sender, Line, Canvas, MarginR, bShowText); });
  };
  OnUser2Event = [form](ctl::TKyvEditor* Sender, int Line, k41::TShiftState Shift, ctl::TUserEvent Event) {
    form->Guard([=] { form->UserAreaDblClk(Sender, Line, Shift, Event); });
  };

  SetUser2Width(13);
  SetUserWidthChars(24);
}

// The base class goes first, so a view it scrolls during the move is recorded as it ends up, and
// MouseWordCurrent compares against that one.
void TOurEditor::MouseMove(k41::TShiftState Shift, int X, int Y) {
  ctl::TKyvEditor::MouseMove(Shift, X, Y);
  FMouseTop = FView.Top;
  FMouseLeft = FView.Left;
}

std::vector<std::u16string> TEditorText::GetLines() const {
  std::vector<std::u16string> lines;
  for (int32_t L = 1; FEditor.IsValidLine(L); ++L) lines.push_back(k41::FromCodePage(FEditor.ReadLine(L).Text));
  return lines;
}

// The file name is saved and put back around the load, so replacing the text leaves the document
// under its old name whatever the load does to it.
void TEditorText::SetLines(const std::vector<std::u16string>& lines) {
  const std::u16string name = FEditor.FFileName;
  FEditor.LoadTextStrings(lines);
  FEditor.FFileName = name;
}

// Marking as changed only raises the flag, while unmarking goes through the control's
// ClearChanges; writing false to the flag is not a substitute for that call.
void TEditorText::SetModified(bool modified) {
  if (modified)
    FEditor.FDocChanged = true;
  else
    FEditor.ClearChanges();
}

}  // namespace app
