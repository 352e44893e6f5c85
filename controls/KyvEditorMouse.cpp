// The mouse: presses, drags and double clicks in the text and the margin
// fields, the wheel, and the word under the pointer.
#include "controls/KyvEditor.h"

namespace ctl {

using namespace k41;

namespace {
void SetButton(TKyvEditor& e, TMouseButton b, bool down) {
  switch (b) {
    case TMouseButton::mbLeft: e.MouseLeft = down; break;
    case TMouseButton::mbMiddle: e.MouseMiddle = down; break;
    case TMouseButton::mbRight: e.MouseRight = down; break;
  }
}
// The fields where a press places the caret and can start a drag over lines. The other margin
// fields react to clicks in their own way.
bool MarginLineField(TVisibleField f) {
  return f == vfTime || f == vfDate || f == vfLine || f == vfSession || f == vfDebug;
}
}  // namespace

// Position, keys and button state are stored before the handler is called, so it can read them
// from the editor. A host handler replaces the built-in processing; the same pattern holds for
// moves and releases.
void TKyvEditor::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  MouseX = X, MouseY = Y, KeyShift = Shift;
  SetButton(*this, Button, true);
  if (OnMouseDown)
    OnMouseDown(this, Button, Shift, X, Y);
  else
    ProcessMouseDown(Button, Shift, X, Y);
}

void TKyvEditor::MouseMove(TShiftState Shift, int X, int Y) {
  MouseX = X, MouseY = Y, KeyShift = Shift;
  if (OnMouseMove)
    OnMouseMove(this, Shift, X, Y);
  else
    ProcessMouseMove(Shift, X, Y);
  // Runs whether or not the host handles the move, so the word under the pointer stays current.
  WordUnderMouse();
}

void TKyvEditor::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  MouseX = X, MouseY = Y, KeyShift = Shift;
  SetButton(*this, Button, false);
  if (OnMouseUp)
    OnMouseUp(this, Button, Shift, X, Y);
  else
    ProcessMouseUp(Button, Shift, X, Y);
}

// The event brings no position or keys, so those stored by the last mouse event are used.
void TKyvEditor::DblClick() {
  if (OnDblClick)
    OnDblClick(this);
  else
    ProcessDblClick(KeyShift, MouseX, MouseY);
}

// The result tells the caller whether the wheel was used. A host handler decides it through
// handled, which starts as false.
bool TKyvEditor::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  MouseX = MousePos.X, MouseY = MousePos.Y, MouseWheel = WheelDelta, KeyShift = Shift;
  if (OnMouseWheel) {
    bool handled = false;
    OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    return handled;
  }
  ProcessWheel(Shift, WheelDelta, MousePos.X, MousePos.Y);
  return true;
}

// Carries out a view update that earlier steps merely requested through UpdateFlag, so several
// requests cost one rebuild.
void TKyvEditor::SyncView() {
  if (UpdateFlag) {
    UpdateFlag = false;
    UpdateView();
    Repaint();
  }
}

// Outside the text the x value is no text column, so the caret goes to column 1.
void TKyvEditor::MouseCaret(TVisibleField F, int32_t X, int32_t VY) { MoveToVXY(F == vfChars ? X : 1, VY); }

void TKyvEditor::ProcessMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!Focused()) SetFocus();
  // Other buttons give the editor the focus and do nothing more here.
  if (Button != TMouseButton::mbLeft) return;
  int32_t cx, vy;
  TVisibleField F;
  ScreenToFieldXY(X, Y, cx, vy, F);
  // L is 0 for a press on no visible line, so the cases below test it before touching a record.
  int32_t L = GetVLine(vy);
  // The zoom flag may be the host's, shared with its other editors.
  if (bZoomed()) {
    // Zooming itself belongs to the sections; a press while zoomed goes
    // back to the normal view at the pressed line.
    FbZoomed = false;
    // Both the editor's own flag and the shared one are cleared, or the editor would not agree
    // with the host.
    if (pZoomedModeF) *pZoomedModeF = false;
    MouseSelState = mssNull;
    MouseCaret(F, cx, vy);
    ShiftViewToFixedPos();
    ClearSelect();
    Repaint();
  } else if (!DblClickF) {
    MouseSelState = mssNull;
    bool shift = (Shift & ssShift) != 0;
    switch (F) {
      case vfMarkers:
      case vfAuthor:
        ClearSelect();
        // Clearing the button state makes later moves count as moves without a button, so this
        // click cannot turn into a drag.
        MouseLeft = false;
        SetCurrLine(L);
        if (IsValidLine(L)) SetGeneralMarker();
        break;
      case vfError:
        ClearSelect();
        MouseLeft = false;
        SetCurrLine(L);
        if (IsValidLine(L)) {
          TLine& r = Line(L);
          // A warning's ignored state toggles; errors cannot be ignored.
          if (!r.ErrorMsgIgnore.empty())
            r.ErrorMsgIgnore.clear();
          else if (!r.ErrorMsg.empty())
            r.ErrorMsgIgnore = r.ErrorMsg[0] == 'E' ? std::string() : r.ErrorMsg;
        }
        Repaint();
        break;
      case vfChars:
        // This state allows ProcessMouseMove to extend the selection. It is set before the caret
        // moves to the press, which then becomes either the new start or, with Shift, the new end
        // of the selection.
        MouseSelState = mssInChars;
        MouseCaret(F, cx, vy);
        if (shift)
          UpdateSelect();
        else
          ClearSelect();
        break;
      case vfUser:
      case vfUser2:
        ClearSelect();
        MouseLeft = false;
        // L may be 0 here, so handlers have to expect a press that is on no line.
        if (F == vfUser && OnUserEvent) OnUserEvent(this, L, Shift, TUserEvent::ueMouseDown);
        if (F == vfUser2 && OnUser2Event) OnUser2Event(this, L, Shift, TUserEvent::ueMouseDown);
        Repaint();
        break;
      default:
        if (MarginLineField(F)) {
          MouseSelState = mssInMargin;
          MouseCaret(F, cx, vy);
          if (shift)
            UpdateSelect();
          else
            ClearSelect();
        }
        break;
    }
  }
  SyncView();
  // The flag covers one press. ProcessDblClick sets it so that the press that follows does not
  // clear the new selection; after that, presses work normally.
  DblClickF = false;
}

void TKyvEditor::ProcessMouseMove(TShiftState Shift, int X, int Y) {
  int32_t cx, vy;
  TVisibleField F;
  ScreenToFieldXY(X, Y, cx, vy, F);
  // The state is kept in columns and rows, not pixels, so movement within one cell ends at the
  // comparison below.
  TMouseState now{Shift, MouseLeft, MouseMiddle, MouseRight, F, cx, vy};
  if (now == FMouseState) return;
  FMouseState = now;
  // A drag needs a held button and a press that armed it. Once the state is mssNull, a new press
  // is needed to select again.
  if (!MouseLeft || MouseSelState == mssNull) {
    MouseSelState = mssNull;
    return;
  }
  int32_t L = GetVLine(vy);
  // While a handler is set, the user fields belong to the host, and a drag over them does not
  // extend the selection.
  if ((F == vfUser && OnUserEvent) || (F == vfUser2 && OnUser2Event)) {
    (F == vfUser ? OnUserEvent : OnUser2Event)(this, L, Shift, TUserEvent::ueMouseMove);
  } else if (F == vfChars || MarginLineField(F) || F == vfUser || F == vfUser2) {
    // Dragging past the last visible line leaves the selection as it was.
    if (IsValidLine(L)) {
      MouseCaret(F, cx, vy);
      UpdateSelect();
    }
  }
  SyncView();
}

void TKyvEditor::ProcessDblClick(TShiftState Shift, int X, int Y) {
  int32_t cx, vy;
  TVisibleField F;
  ScreenToFieldXY(X, Y, cx, vy, F);
  int32_t L = GetVLine(vy);
  if (F == vfUser && OnUserEvent) OnUserEvent(this, L, Shift, TUserEvent::ueDblClk);
  if (F == vfUser2 && OnUser2Event) OnUser2Event(this, L, Shift, TUserEvent::ueDblClk);
  if (F == vfChars && FView.SelX1 == FView.SelX2 && FView.SelY1 == FView.SelY2) {
    MouseSelState = mssNull;
    // A repeated double click at the remembered caret position moves to the next mode; elsewhere
    // it starts again with the word.
    if (FView.Column == AutoSelX && FView.Row == AutoSelY) {
      // By the mode now: word -> line -> block -> all, or with Ctrl
      // word -> all -> block -> line.
      static constexpr TAutoMode plain[] = {asLine, asBlock, asAll, asWord};
      static constexpr TAutoMode ctrl[] = {asAll, asWord, asLine, asBlock};
      // The tables are indexed by the current mode, so their entries must follow the order of
      // TAutoMode. Reordering that type would change the cycle without an error.
      AutoMode = ((Shift & ssCtrl) ? ctrl : plain)[static_cast<int>(AutoMode)];
    } else {
      AutoMode = asWord;
    }
    switch (AutoMode) {
      case asWord: SelectWord(); break;
      case asLine: SelectLine(); break;
      case asBlock: SelectBlock(); break;
      case asAll: SelectAll(); break;
    }
    // Stored after the selection, because selecting may move the caret.
    AutoSelX = FView.Column;
    AutoSelY = FView.Row;
  }
  SyncView();
  DblClickF = true;
}

void TKyvEditor::ProcessWheel(TShiftState Shift, int WheelDelta, int X, int Y) {
  int32_t lines = WheelScrollLines;
  // Fine wheels send parts of a notch, which are summed until a full 120 is reached. Three events
  // of 50 give 50, 100 and 150: the third makes one notch and leaves 30. Division truncates
  // towards zero, so both directions behave alike.
  MouseDelta += WheelDelta;
  int32_t notches = MouseDelta / 120;
  MouseDelta %= 120;
  // The remainder has already been stored, so a small turn is not lost by returning here.
  if (FPage == 0 || notches == 0) return;
  if (bZoomed()) lines *= 3;
  int32_t cx, vy;
  TVisibleField F;
  ScreenToFieldXY(X, Y, cx, vy, F);
  bool ctrl = (Shift & ssCtrl) != 0, up = notches > 0;
  int32_t n = up ? notches : -notches;
  // Runs one step per notch in the direction of the wheel, so a fast turn makes several jumps.
  auto each = [&](void (TKyvEditor::*upM)(), void (TKyvEditor::*downM)()) {
    for (int32_t k = 0; k < n; ++k) (this->*(up ? upM : downM))();
  };
  switch (F) {
    case vfMarkers:
      ctrl ? each(&TKyvEditor::MoveUpToNextMarkerCtrl, &TKyvEditor::MoveDownToNextMarkerCtrl)
           : each(&TKyvEditor::MoveUpToNextMarker, &TKyvEditor::MoveDownToNextMarker);
      break;
    case vfTime:
    case vfDate:
      // Makes one jump per event, however many notches it holds.
      up ? MoveUpToNextTime() : MoveDownToNextTime();
      break;
    case vfError:
      ctrl ? each(&TKyvEditor::MoveUpToNextErrorCtrl, &TKyvEditor::MoveDownToNextErrorCtrl)
           : each(&TKyvEditor::MoveUpToNextError, &TKyvEditor::MoveDownToNextError);
      break;
    case vfSession:
      if (ctrl) {
        up ? MoveUpToNextSession() : MoveDownToNextSession();
      } else {
        // The repeat count comes from the Shift key, not from the notches: one step, or as many as
        // the wheel's line setting.
        for (int32_t k = (Shift & ssShift) ? lines : 1; k > 0; --k)
          up ? MoveUpToSameSession() : MoveDownToSameSession();
      }
      break;
    case vfAuthor:
      each(&TKyvEditor::MoveUpToNextAuthor, &TKyvEditor::MoveDownToNextAuthor);
      break;
    case vfUser:
      ctrl ? each(&TKyvEditor::MoveUpToNextUserMsgCtrl, &TKyvEditor::MoveDownToNextUserMsgCtrl)
           : each(&TKyvEditor::MoveUpToNextUserMsg, &TKyvEditor::MoveDownToNextUserMsg);
      break;
    case vfUser2:
      ctrl ? each(&TKyvEditor::MoveUpToNextUser2Ctrl, &TKyvEditor::MoveDownToNextUser2Ctrl)
           : each(&TKyvEditor::MoveUpToNextUser2, &TKyvEditor::MoveDownToNextUser2);
      break;
    case vfLine:
    case vfChars:
    case vfDebug:
    case vfNone:
      // Without Ctrl a notch scrolls by the line setting, so two notches with three lines make six
      // actions, and eighteen when zoomed.
      for (int32_t k = 0; k < n; ++k) {
        if (ctrl)
          VScroll.ScrollAction(up ? 2 : 4);
        else
          for (int32_t s = 0; s < lines; ++s) VScroll.ScrollAction(up ? 1 : 5);
      }
      break;
    default:
      break;
  }
}

void TKyvEditor::WordUnderMouse() {
  int32_t cx, vy;
  TVisibleField F;
  ScreenToFieldXY(MouseX, MouseY, cx, vy, F);
  int32_t L = GetVLine(vy);
  // Off the lines, the values from the last valid position are kept.
  if (!IsValidLine(L)) return;
  MouseCol = cx;
  MouseLine = L;
  // The old overlay is removed before the field is tested, so it also goes away when the pointer
  // enters the margin.
  SetOverlayStr("");
  if (F != vfChars) return;
  MouseStrLine = Line(L).Text;
  int32_t start = 0;
  GetWordAt(L, cx, MouseStr, false, start);
  if (!MouseStr.empty()) {
    CharToScreenXY(start, vy, OverlayX, OverlayY);
    OverlayX += 4 * FSizeX;
  }
}

// Finds the token under Col by walking the packed form of the line. Res stays empty for anything
// but a symbol or an identifier that does not follow a dot. With Whole set, the result runs from
// the token to the end of the line.
void TKyvEditor::GetWordAt(int32_t L, int32_t Col, std::string& Res, bool Whole, int32_t& StartCol) {
  Res.clear();
  StartCol = 0;
  if (!IsValidLine(L)) return;
  // Called before Data is read, because the walk depends on the packed form being there.
  Compress(L, false);
  const TLine& r = Line(L);
  const std::string& d = r.Data;
  auto u8 = [&](size_t i) { return static_cast<int32_t>(static_cast<unsigned char>(d[i])); };
  int32_t c = 1;
  bool afterDot = false;
  for (size_t at = 0; at < d.size();) {
    // n is the width in text columns and size the length in packed bytes. They differ by token and
    // must advance separately, or the walk would lose its place.
    int tag = u8(at), n = 1;
    size_t size = 1;
    switch (tag) {
      case tkSpaces: case tkMalformed: case tkComment: n = u8(at + 1) | u8(at + 2) << 8; size = 3; break;
      // The name's bytes follow the two header bytes, so the length depends on n.
      case tkIdent: n = u8(at + 1); size = 2 + static_cast<size_t>(n); break;
      case tkInteger: n = u8(at + 1); size = 6; break;
      case tkFloat: n = u8(at + 1); size = 10; break;
      // The third byte gives the stored length, which is separate from the width in the text.
      case tkString: n = u8(at + 1); size = 3 + static_cast<size_t>(u8(at + 2)); break;
      case tkSymbol: n = u8(at + 1); size = 6; break;
      default: break;
    }
    // The number of columns before the token, one less than its first column.
    StartCol = c - 1;
    if (Col >= c && Col < c + n) {
      if ((tag == tkIdent && !afterDot) || tag == tkSymbol) {
        auto from = static_cast<size_t>(c - 1);
        Res = Whole ? r.Text.substr(from) : r.Text.substr(from, static_cast<size_t>(n));
      }
      return;
    }
    // Holds for the next token alone. In "abc.def" the tokens start at columns 1, 4 and 5, so Col
    // 6 finds "def" after a dot and returns an empty Res with StartCol 4. A blank in between would
    // reset the flag.
    afterDot = tag == '.';
    c += n;
    at += size;
  }
}

}  // namespace ctl
