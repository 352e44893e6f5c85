// The source-editor control. The document is an array of line records with
// the per-line fields the program keeps (levels, selection columns, markers,
// stamps, messages); every change to a line goes through the line
// primitives, which record the undo fragments. The view (visible chain, top
// line, caret, selection corners) is kept apart from the lines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/KyvEditorFormat.h"
#include "controls/KyvEditorKeys.h"
#include "controls/KyvEditorLineStore.h"
#include "controls/KyvScrollBar.h"
#include "platform/CodePage.h"
#include "platform/Controls.h"
#include "platform/Sets.h"

namespace ctl {

constexpr uint16_t SelToEnd = 65535;

// The view: also the record each undo group keeps.
struct TUndoViewRec {
  int32_t Top = 1, Row = 1, VTop = 0, VRow = 0, Left = 1, Column = 1;
  int32_t SelX1 = 1, SelY1 = 1, SelX2 = 1, SelY2 = 1;
  friend bool operator==(const TUndoViewRec&, const TUndoViewRec&) = default;
};

enum class TUndoFragType : uint8_t { uftVoid, uftInsertLine, uftOverwriteLine, uftDeleteLine };

struct TUndoFragRec {
  TUndoFragType UndoFragType = TUndoFragType::uftVoid;
  int32_t LineNo = 0;
  TLineStr Text;
  uint8_t Flags = 0, Mark = 0, SMark = 0;
  int32_t Stamp = 0, Session = 0;
  TLineStr ErrorMsg, ErrorMsgIgnore, UserMsg, UserMsg2;
  bool Changed = false;
  TAuthorStr Author;
};
// Newest fragment last; replay runs from the back.
using TUndoFragList = std::vector<TUndoFragRec>;

struct TUndoRec {
  std::unique_ptr<TUndoRec> Next;  // the next, newer group
  TUndoRec* Prev = nullptr;        // the older one, so that Undo need not search
  TUndoFragList UndoFragList;
  TUndoFragList RedoFragList;
  bool HasRedo = false;  // RedoFragList was taken at the first undo
  TUndoViewRec UndoView, RedoView;
};

enum TEditOption : uint8_t { eoShowCollapsed, eoInsertMode, eoReadOnly, eoErrorLine, eoErrorOverwrite };
enum class TSelectType : uint8_t { stStandard, stColumn, stLine };
using enum TSelectType;
enum class TTabMode : uint8_t { Default, Fixed, Variable, Auto };
enum TSaveOption : uint8_t {
  DocumentStatus, DocumentTabs, DocumentSelection, DocumentUser, LineTimeDate, LineSession, LineFlags,
  LineMarks, LineUser, LineErrors, LineAuthor
};
enum class TSaveAction : uint8_t { SaveOverwrite, SaveRename, SaveAbort };
enum TVisibleField : uint8_t {
  vfMarkers, vfTime, vfDate, vfLine, vfError, vfChars, vfVoid, vfSession, vfAuthor, vfUser, vfDebug, vfUser2,
  vfNone
};
enum class TMouseSelState : uint8_t { mssNull, mssInChars, mssInMargin };
using enum TMouseSelState;
enum class TAutoMode : uint8_t { asWord, asLine, asBlock, asAll };
using enum TAutoMode;
struct TMouseState {
  k41::TShiftState Shift = 0;
  bool Left = false, Middle = false, Right = false;
  int Field = -1;  // a TVisibleField; -1 before the first move
  int32_t MouseCharX = 0, MouseCharY = 0;
  friend bool operator==(const TMouseState&, const TMouseState&) = default;
};
enum class TUserEvent : uint8_t { ueDblClk, ueMouseDown, ueMouseMove };
enum class TFindNextReason : uint8_t { fnrFind, fnrError, fnrMarker, fnrUserMsg, fnrUser2 };

using TEditOptions = k41::TSet<TEditOption>;
using TSaveOptions = k41::TSet<TSaveOption>;
using TVisibleFields = k41::TSet<TVisibleField>;

// 256 bits: a set of 8-bit characters.
class TCharSet {
 public:
  TCharSet() = default;
  void Add(unsigned char c) { FBits[c >> 6] |= uint64_t{1} << (c & 63); }
  void AddRange(unsigned char a, unsigned char b) {
    for (unsigned c = a; c <= b; ++c) Add(static_cast<unsigned char>(c));
  }
  bool Has(char c) const {
    auto u = static_cast<unsigned char>(c);
    return (FBits[u >> 6] >> (u & 63)) & 1;
  }

 private:
  uint64_t FBits[4] = {0, 0, 0, 0};
};

class TFixedFont;

// The colour, bold and underline of one class of text.
class TColorOverride : public k41::TObject {
 public:
  explicit TColorOverride(TFixedFont* AOwner);
  k41::TColor Color() const;
  void SetColor(k41::TColor v);
  bool Bold() const { return OBold; }
  void SetBold(bool v);
  bool Underline() const { return OUnderline; }
  void SetUnderline(bool v);
  bool ParentColor() const { return OParentClr; }
  void SetParentColor(bool v);
  k41::TFontStyles Style() const { return FStyle; }
  int Attr() const { return (OUnderline ? 2 : 0) + (OBold ? 1 : 0); }
  k41::TNotifyEvent OnChange;

 private:
  friend class TFixedFont;
  void Changed();
  k41::TColor OColor = k41::clBlack;
  bool OBold = false, OUnderline = false, OParentClr = true;
  TFixedFont* Owner;
  k41::TFontStyles FStyle = 0;
};

// A monospaced font and its text classes.
class TFixedFont : public k41::TObject {
 public:
  TFixedFont();
  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string_view v);
  int Size() const { return FSize; }
  void SetSize(int v);
  k41::TColor Color() const { return FColor; }
  void SetColor(k41::TColor v);
  k41::TColor SelColor() const { return FSelColor; }
  void SetSelColor(k41::TColor v);
  k41::TColor SelBkGnd() const { return FSelBkGnd; }
  void SetSelBkGnd(k41::TColor v);
  const k41::TFont& GetFont() const { return FFont; }
  void Assign(const TFixedFont& Value);  // name, size and colour only

  TColorOverride OvIdent{this}, OvToken{this}, OvError{this}, OvConstant{this}, OvComment{this},
      OvMarker{this}, OvTime{this}, OvSession{this}, OvLineNo{this}, OvUser{this}, OvUser2{this},
      OvOverlay{this};
  k41::TNotifyEvent OnChange;

 private:
  void Changed();
  void OverrideChanged(k41::TObject* Sender);
  k41::TFont FFont;
  std::u16string FName = u"Courier New";
  int FSize = 12;
  k41::TColor FColor = k41::clBlack;
  k41::TColor FSelColor = k41::clHighlightText, FSelBkGnd = k41::clHighlight;
};

enum class TFindAction : uint8_t { DoSearch, DoReplace };
enum class TFindCase : uint8_t { NoMatchCase, MatchCase };
enum class TFindDirection : uint8_t { FindForward, FindReverse };
enum class TFindLine : uint8_t { AtStart, AnyWhere };
enum class TFindMatch : uint8_t { FindasString, FindasExpression };
enum class TFindScope : uint8_t { FromCursor, FromStart, Selection };

struct TFindOptions {
  TFindAction FindAction = TFindAction::DoSearch;
  TFindCase FindCase = TFindCase::NoMatchCase;
  TFindDirection FindDirection = TFindDirection::FindForward;
  TFindLine FindInLine = TFindLine::AnyWhere;
  TFindMatch FindMatch = TFindMatch::FindasString;
  TFindScope FindScope = TFindScope::FromStart;
  bool PromptOnReplace = true;
  bool WholeWordsOnly = false;
  bool VisibleOnly = false;
};

class TKyvEditor;
using TEditEvent = std::function<void(TKyvEditor* Sender)>;
using TSymbolSearch = std::function<void(const std::string& S, int SPosn, int Length, int& Size, int& Code)>;
using TShowProgress = std::function<void(int pos)>;
using TReportEvent = std::function<void(const std::string& S)>;
using TFindProcEvent = std::function<void(TKyvEditor* Sender, int Line, int Count, bool& Done)>;
using TFindEvent = std::function<void(TKyvEditor* Sender, int Line, int Posn, bool& Done)>;
using TFindNextDoc = std::function<void(TKyvEditor* Sender, TFindNextReason Reason)>;
using TFindFound = std::function<void(TKyvEditor* Sender)>;
using TToolEvent = std::function<void(k41::TObject* Sender, int Event)>;
using TLoadDocEvent = std::function<void(TKyvEditor* Sender, int N)>;
using TLoadLineEvent = std::function<void(TKyvEditor* Sender, int Line, int N)>;
using TSaveDocEvent = std::function<void(TKyvEditor* Sender)>;
using TSaveLineEvent = std::function<void(TKyvEditor* Sender, int Line)>;
using TPaintLineEvent =
    std::function<void(TKyvEditor* Sender, k41::TCanvas& Canvas, int Line, k41::TRect Area, bool& Handled)>;
using TShowUser = std::function<void(TKyvEditor* Sender, int Line, k41::TCanvas& Canvas, k41::TRect MarginR,
                                     bool& bShowText)>;
using TShowDebug = std::function<std::string(TKyvEditor* Sender, int Line)>;
using TOnUserEvent = std::function<void(TKyvEditor* Sender, int Line, k41::TShiftState Shift, TUserEvent Event)>;
using TRequestOverwrite = std::function<void(TKyvEditor* Sender, std::u16string& Filename, TSaveAction& Action)>;

// Token stream tags.
enum : uint8_t {
  tkSpaces = 1, tkIdent = 2, tkInteger = 3, tkFloat = 4, tkString = 5, tkMalformed = 6, tkComment = 7,
  tkSymbol = 8
};

// Small string routines of the editor.
std::string RepeatChar(char C, int N);
std::string IntToAnsi(int64_t N);
inline int32_t IMin(int32_t A, int32_t B) { return A < B ? A : B; }
inline int32_t IMax(int32_t A, int32_t B) { return A > B ? A : B; }
// Fills Fields[0..N] with the runs of S free of TAB and space.
void SplitFields(std::string_view S, std::vector<std::string>& Fields, int N);
void OrderCorners(TSelectType Mode, int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2);
void PutString(std::string_view Src, std::string& Dest, int Col, bool InsertMode);
// Pos is 1-based; returns false for Ended when the buffer ran out first.
void NextTextLine(std::string_view Buf, size_t& Pos, std::string& Line, bool& Ended);
// Equal without regard to the case of ASCII letters.
bool SameText(std::string_view A, std::string_view B);
// Each TAB becomes the spaces up to the next multiple of TabWidth.
std::string ExpandTabs(std::string_view S, int TabWidth);

// One key action: its name and the editor operation it runs.
struct TEditorAction {
  std::string Name;
  std::function<void(TKyvEditor&)> Run;
};
// The action table in registration order (the key maps bind these names).
const std::vector<TEditorAction>& EditorActions();

class TKyvEditor : public k41::TCustomPanel {
 public:
  TKyvEditor();
  ~TKyvEditor() override;

  // ---- line store
  TLineStore FLines;
  int32_t FnLines = 0;
  int32_t FnVisible = 0, FDataV = 0, FPage = 0, FCurr = 0;
  TUndoViewRec FView;
  uint32_t FStamp = 0, FSession = 0;
  std::string FAuthor;
  uint32_t TimeDate = 0;
  bool FDocChanged = false, EditChangedF = true;
  int32_t FTabWidth = 8;
  int32_t* FpTabWidth = nullptr;

  // Document fields, read and written by the document formats.
  std::u16string FFileName, FAlias;
  std::string FComment;
  bool FReadOnly = false;
  uint32_t FUserFlags = 0;
  int32_t FNestLvl = 0;
  void* FUser = nullptr;
  TTabMode FTabMode = TTabMode::Fixed;
  std::string FTabLine;

  bool IsValidLine(int32_t Line) const { return Line >= 1 && Line <= FnLines && !FLines.empty(); }
  void InitLine(int32_t Line);
  int32_t CreateNewLineBefore(int32_t Line);
  int32_t CreateNewLineAfter(int32_t Line);
  void DelLine(int32_t L);
  void FreeLine(int32_t L);
  void MoveLinesDown(int32_t FromLine, int32_t ToLine, int32_t Count);
  void MoveLinesUp(int32_t FromLine, int32_t ToLine, int32_t Count);
  void AddLine(std::string_view S, bool QuickF = false);
  void SetLineText(int32_t Line, std::string_view S);
  std::string GetLineText(int32_t Line) const;
  std::string GetLineData(int32_t Line) const;
  void* GetLineUser(int32_t Line) const;
  void SetLineUser(int32_t Line, void* P);
  int32_t TabWidth() const { return FpTabWidth ? *FpTabWidth : FTabWidth; }
  void SetTabWidth(int32_t v);
  TLine& Line(int32_t L) { return FLines[static_cast<size_t>(L)]; }
  const TLine& Line(int32_t L) const { return FLines[static_cast<size_t>(L)]; }
  // For reading only: a line reached this way is not one the view's next
  // rebuild has to look at again (Line, where not const, counts as a change).
  const TLine& ReadLine(int32_t L) const { return FLines[static_cast<size_t>(L)]; }

  int32_t GetNextLine(int32_t Line) const;
  int32_t GetPrevLine(int32_t Line) const;
  int32_t GetNextVLine(int32_t Line) const;
  int32_t GetPrevVLine(int32_t Line) const;
  int32_t GetNextVLineScr(int32_t Line) const;
  int32_t GetPrevVLineScr(int32_t Line) const;
  int32_t GetVLine(int32_t N) const;
  void SetCurrLine(int32_t Line);
  void SetFirstSLine(int32_t Line);
  void SetNestLevel(int32_t Level);

  void SetErrorStr(int32_t Line, std::string_view S);
  void SetErrorIgnoreStr(int32_t Line, std::string_view S);
  std::string GetErrorStr(int32_t Line) const;
  std::string GetErrorIgnoreStr(int32_t Line) const;
  void ClearErrorStr(int32_t Line);
  void ClearErrorIgnoreStr(int32_t Line);
  void ClearUserStr(int32_t Line);
  void ClearErrors();
  void ClearErrorIgnores();
  void ClearUser();

  // ---- control, properties, fonts and colours
  TFixedFont FTextFont, FZoomFont;
  TFindOptions FFindOptions;
  k41::TTimer Timer;
  TKyvScrollBar VScroll, HScroll;
  int32_t CaretX = 0, CaretY = 0, FBlinkTime = 500, LMarg = 0, VSBSize = 16, HSBSize = 16;
  TEditOptions FEditOptions{eoInsertMode, eoErrorLine, eoErrorOverwrite};
  TSelectType FSelectMode = stStandard;
  TSaveOptions FSaveOptions{DocumentStatus, DocumentTabs, DocumentSelection, DocumentUser, LineTimeDate,
                            LineSession, LineFlags, LineMarks, LineUser, LineErrors, LineAuthor};
  bool EraseFlag = false;
  k41::TColor FMarginColor = k41::clBtnFace, FMarginLineColor = k41::clBtnHighlight,
              FMarginLine2Color = k41::clBtnShadow, FRunColor = 0x00FFFF00, FEditLineColor = 0,
              FOverlayColor = k41::clBtnHighlight;
  int32_t FSessionNo = 0, FUserWidthChars = 16, FUser2Width = 9;
  bool FFocused = false, FbFormattedStrings = false, FbShowDualLine = false, FbZoomed = false;
  bool HadPaintMessageF = false, HadNewPaintMessageF = false, FbPostPaintCheckCursor = false,
       FbPaintZoomed = false;
  bool* pInsertModeF = nullptr;
  bool* pZoomedModeF = nullptr;
  TVisibleFields FVisibleFields{vfMarkers, vfLine, vfChars};
  std::string MouseStr, MouseStrLine;
  int32_t MouseCol = 0, MouseLine = 0, MouseDelta = 0;
  int32_t OverlayX = 0, OverlayY = 0, FOverlayW = 0, FOverlayH = 0;
  std::string FOverlayStr;

  const TFixedFont& TextFont() const { return FTextFont; }
  void SetTextFont(const TFixedFont& f);
  const TFixedFont& ZoomFont() const { return FZoomFont; }
  void SetZoomFont(const TFixedFont& f);
  bool EraseBackGround() const { return EraseFlag; }
  void SetEraseBackGround(bool v) { EraseFlag = v; }
  k41::TColor MarginColor() const { return FMarginColor; }
  void SetMarginColor(k41::TColor v);
  k41::TColor MarginLineColor() const { return FMarginLineColor; }
  void SetMarginLineColor(k41::TColor v);
  k41::TColor MarginLine2Color() const { return FMarginLine2Color; }
  void SetMarginLine2Color(k41::TColor v);
  int32_t HorzScrollSize() const { return HSBSize; }
  void SetHorzScrollSize(int32_t v);
  int32_t VertScrollSize() const { return VSBSize; }
  void SetVertScrollSize(int32_t v);
  int32_t Margin() const { return LMarg; }
  void SetMargin(int32_t v);
  int32_t BlinkRate() const { return FBlinkTime; }
  void SetBlinkRate(int32_t v);
  TFindOptions& FindOptions() { return FFindOptions; }
  TEditOptions Options() const { return FEditOptions; }
  void SetEditOptions(TEditOptions v);
  TSelectType SelectMode() const { return FSelectMode; }
  void SetSelectMode(TSelectType v);
  int32_t ScrollThreshold() const { return FScrollThresh; }
  void SetScrollThreshold(int32_t v) { FScrollThresh = v; }
  int32_t ScrollPos() const { return FScrollPos; }
  void SetScrollPos(int32_t v);
  TVisibleFields VisibleFields() const { return FVisibleFields; }
  void SetVisibleFields(TVisibleFields v);
  int32_t UserWidthChars() const { return FUserWidthChars; }
  void SetUserWidthChars(int32_t v);
  int32_t User2Width() const { return FUser2Width; }
  void SetUser2Width(int32_t v);
  int32_t RunLine() const { return FRunLine; }
  k41::TColor RunColor() const { return FRunColor; }
  void SetRunColor(k41::TColor v);
  k41::TColor EditLineColor() const { return FEditLineColor; }
  void SetEditLineColor(k41::TColor v);
  const std::string& OverlayStr() const { return FOverlayStr; }
  k41::TColor OverlayColor() const { return FOverlayColor; }
  bool bFormattedStrings() const { return FbFormattedStrings; }
  void SetbFormattedStrings(bool v);
  bool bShowDualLine() const { return FbShowDualLine; }
  void SetbShowDualLine(bool v);
  bool bZoomed() const { return pZoomedModeF ? *pZoomedModeF : FbZoomed; }

  void Report(const std::string& S) {
    if (OnReportEvent) OnReportEvent(S);
  }
  void SetCaretSize(int32_t X, int32_t Y);
  void FontChanged(k41::TObject* Sender);
  static k41::TFontStyles FontAttr(int Attr);
  void TimerEvent(k41::TObject* Sender);
  void UpdateTimeDate();
  // The packed file-date form of a local time.
  static uint32_t PackTimeDate(int Year, int Month, int Day, int Hour, int Min, int Sec);
  void SelectModeStandard() { SetSelectMode(stStandard); }
  void SelectModeColumn() { SetSelectMode(stColumn); }
  void SelectModeLine() { SetSelectMode(stLine); }
  void SelectModeNext();
  void VScrollEvent(k41::TObject* Sender, TScrollCode ScrollCode, int& ScrollPos);
  void HScrollEvent(k41::TObject* Sender, TScrollCode ScrollCode, int& ScrollPos);
  void SetTextColour(k41::TColor Colour);
  void SetCommentColour(k41::TColor Colour);
  void SetBackgroundColour(k41::TColor Colour);
  k41::TColor CalcEditLineColor() const;
  // The font in use: the zoom font while zoomed.
  const TFixedFont& CurrentFont() const { return bZoomed() ? FZoomFont : FTextFont; }

  // ---- undo and redo
  std::unique_ptr<TUndoRec> UndopAll;
  TUndoRec* UndopTop = nullptr;
  TUndoRec* UndopLast = nullptr;
  TUndoFragList Undo_pChanges;
  bool UndoEnabled = false, bInUndoCommand = false;
  TUndoViewRec UndoView;
  uint32_t FUndoTicks = 0, FUndoProgress = 0;

  void UndoRecordInsertLine(int32_t L);
  void UndoRecordOverwriteLine(int32_t L);
  void UndoRecordDeleteLine(int32_t L);
  void BeginUndoGroup();
  void EndUndoGroup();
  void Undo();
  void Redo();
  void UndoClear();
  void UndoReset();
  void UndoTick() { ++FUndoTicks; }
  void UndoDebugReport(const TUndoRec* G);
  void Debug1() { UndoDebugReport(UndopTop); }
  void Debug2() { UndoDebugReport(UndopTop); }

  // ---- tokeniser
  TCharSet FIdent1, FIdentN, FHexPfx, FStrPfx;
  char FBinPfx = '%', FChrPfx = '\'';
  TSymbolSearch OnSymbolSearch, OnIdentSearch;
  void Compress(int32_t Line, bool Quick);
  void StringToInt(std::string_view S, int Start, int Stop, int64_t& Value, bool& Error) const;
  void StringToFloat(std::string_view S, int Start, int Stop, double& Value, bool& Error) const;
  void StringToStr(std::string_view S, int Start, int Stop, std::string& Value, bool& Error) const;

  // ---- caret movement and view
  int32_t FSizeX = 0, FSizeY = 0, FCombinedSizeY = 0, CountX = 0, CountY = 0;
  int32_t FScrollThresh = 0, FScrollPos = 0;
  bool FFixedScrollPos = false, UpdateFlag = false;
  k41::TShiftState KeyShift = 0;
  int32_t FRunLine = 0;
  int32_t FProgMax = 0, FProgOld = 0, FProgNew = 0;
  bool FSlowProgress = false;

  void UpdateView();
  void GuaranteeLineIsVisible(int32_t Line);
  void CheckCursor();
  void CharToScreenXY(int32_t cx, int32_t cy, int32_t& sX, int32_t& sY) const;
  // Pixels to a field, a column in it and a visible-line number (0 below the
  // last line).
  void ScreenToFieldXY(int32_t sX, int32_t sY, int32_t& X, int32_t& Y, TVisibleField& F) const;
  void MoveToXY(int32_t X, int32_t Y);
  void MoveToVXY(int32_t X, int32_t Y);
  void CursorLeft();
  void CursorRight();
  void CursorUp();
  void CursorDown();
  void PageUp();
  void PageDown();
  void WordLeft();
  void WordRight();
  void MoveToSOL();
  void MoveToEOL();
  void MoveToSOF();
  void MoveToEOF();
  void TabForward();
  void TabBackward();
  void InsertOn();
  void InsertOff();
  void InsertFlip();
  void SetVariTabs();
  void ShiftViewToFixedPos();
  void SetRunLine(int32_t Line);
  void ShowLine(int32_t Line);
  void SetOverlayBox(int32_t MaxX, int32_t MaxY);
  void SetOverlayStr(std::string_view S);
  void SetOverlayColor(k41::TColor Val);
  bool GetInsertMode() const;
  void ProgressBegin(int32_t Max);
  void ProgressStep(int32_t N);
  void ProgressEnd();
  void UpdateCaret();
  // The margin width for a set of fields (0 before the first paint).
  int32_t CalcMarginLayout(TVisibleFields Fields);
  void EditTextRect(k41::TRect Bounds, int32_t X, int32_t Y, int32_t L);
  // Margin layout: a field's left and right pixel column, and the divider
  // after it; 0 when not shown.
  int32_t rhsAuthor = 0, delxAuthor = 0, lhsMarker = 0, rhsMarker = 0, delxMarker = 0, lhsDate = 0, rhsDate = 0,
          lhsTime = 0, rhsTime = 0, delxDate = 0, lhsSession = 0, rhsSession = 0, delxSession = 0, lhsLine = 0,
          rhsLine = 0, delxLine = 0, lhsError = 0, rhsError = 0, delxError = 0, lhsUser = 0, rhsUser = 0,
          delxUser = 0, lhsDebug = 0, rhsDebug = 0, lhsUser2 = 0, rhsUser2 = 0, delxDebug = 0;
  k41::TRect LMargin, EditArea;

  // ---- editing commands and clipboard
  void InsertChar(char Key);
  void SplitLine();
  void CombineLine();
  void DeleteLine();
  void DupLine();
  void Carret();
  void Backspace();
  void DeleteChar();
  bool DeleteBlock();
  void DeleteBlockProc() { DeleteBlock(); }
  void DeleteCmd();
  void CopyToClip();
  void CutToClip();
  void CopyFromClip();
  void Expand();
  void ExpandAll();
  void Collapse();
  void InsertText(std::string_view S);
  bool IsReadOnly() const { return FEditOptions.Contains(eoReadOnly) || FReadOnly; }

  // ---- selection
  bool Selected(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) const;
  void SetSelect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void ClearSelect();
  void StartSelect();
  void UpdateSelect();
  void SelectWord();
  void SelectLine();
  void SelectBlock();
  void SelectAll();

  // ---- find and replace
  std::string FindStg, ReplaceStg;
  int32_t FindLine = 0, FindPosn = 1, EndLine = 0, EndPosn = 1;
  bool Finding = false;
  void FindStart();
  void ReplaceStart();
  void FindNextUp();
  void FindNextDown();
  void FindFirst();
  void ReplFirst();
  void FindNext();
  void ReplNext();
  void MoveFindToCursor();
  // False when nothing was replaced (no match line, or the document is read-only).
  bool Replace() { return Replace(ReplaceStg); }
  bool Replace(std::string_view S);
  void Find();
  void DoNothing() {}
  // Runs the action of that name (case-insensitive); an unknown name does
  // nothing. Returns whether the name was known.
  bool RunAction(std::string_view Name);

  // ---- markers, navigation and tool events
  void SetMarker(int Mark);
  void SetGeneralMarker() { SetMarker(255); }
  void EraseMarker() { SetMarker(0); }
  void GotoMarker(int Mark);
  // Marker n of the key actions: marker 0 is kept as 16.
  static int MarkerCode(int n) { return n == 0 ? 16 : n; }
  void ToolEvent(int Event) {
    if (OnToolEvent) OnToolEvent(this, Event);
  }
  void MoveDownToNextMarker() { MoveDownToNextMarkerFrom(false, FCurr); }
  void MoveDownToNextMarkerCtrl() { MoveDownToNextMarkerFrom(true, FCurr); }
  void MoveDownToNextMarkerFromStart(bool bCtrl) { MoveDownToNextMarkerFrom(bCtrl, 0); }
  void MoveDownToNextMarkerFrom(bool bCtrl, int32_t L);
  void MoveUpToNextMarker() { MoveUpToNextMarkerFrom(false, FCurr); }
  void MoveUpToNextMarkerCtrl() { MoveUpToNextMarkerFrom(true, FCurr); }
  void MoveUpToNextMarkerFromEnd(bool bCtrl) { MoveUpToNextMarkerFrom(bCtrl, FnLines + 1); }
  void MoveUpToNextMarkerFrom(bool bCtrl, int32_t L);
  void MoveDownToNextError() { MoveDownToNextErrorFrom(false, FCurr); }
  void MoveDownToNextErrorCtrl() { MoveDownToNextErrorFrom(true, FCurr); }
  void MoveDownToNextErrorFromStart(bool bCtrl) { MoveDownToNextErrorFrom(bCtrl, 0); }
  void MoveDownToNextErrorFrom(bool bCtrl, int32_t L);
  void MoveUpToNextError() { MoveUpToNextErrorFrom(false, FCurr); }
  void MoveUpToNextErrorCtrl() { MoveUpToNextErrorFrom(true, FCurr); }
  void MoveUpToNextErrorFromEnd(bool bCtrl) { MoveUpToNextErrorFrom(bCtrl, FnLines + 1); }
  void MoveUpToNextErrorFrom(bool bCtrl, int32_t L);
  void MoveDownToNextUserMsg() { MoveDownToNextUserMsgFrom(false, FCurr); }
  void MoveDownToNextUserMsgCtrl() { MoveDownToNextUserMsgFrom(true, FCurr); }
  void MoveDownToNextUserMsgFromStart(bool bCtrl) { MoveDownToNextUserMsgFrom(bCtrl, 0); }
  void MoveDownToNextUserMsgFrom(bool bCtrl, int32_t L);
  void MoveUpToNextUserMsg() { MoveUpToNextUserMsgFrom(false, FCurr); }
  void MoveUpToNextUserMsgCtrl() { MoveUpToNextUserMsgFrom(true, FCurr); }
  void MoveUpToNextUserMsgFromEnd(bool bCtrl) { MoveUpToNextUserMsgFrom(bCtrl, FnLines + 1); }
  void MoveUpToNextUserMsgFrom(bool bCtrl, int32_t L);
  void MoveDownToNextUser2() { MoveDownToNextUser2From(false, FCurr); }
  void MoveDownToNextUser2Ctrl() { MoveDownToNextUser2From(true, FCurr); }
  void MoveDownToNextUser2FromStart(bool bCtrl) { MoveDownToNextUser2From(bCtrl, 0); }
  void MoveDownToNextUser2From(bool bCtrl, int32_t L);
  void MoveUpToNextUser2() { MoveUpToNextUser2From(false, FCurr); }
  void MoveUpToNextUser2Ctrl() { MoveUpToNextUser2From(true, FCurr); }
  void MoveUpToNextUser2FromEnd(bool bCtrl) { MoveUpToNextUser2From(bCtrl, FnLines + 1); }
  void MoveUpToNextUser2From(bool bCtrl, int32_t L);
  void MoveUpToSameSession();
  void MoveDownToSameSession();
  void MoveUpToNextSession();
  void MoveDownToNextSession();
  void MoveUpToNextTime();
  void MoveDownToNextTime();
  void MoveUpToNextAuthor();
  void MoveDownToNextAuthor();

  // ---- key maps (KyvEditorKeyMap.cpp)
  // The key names, the actions, the default map and the user map; the
  // default map starts from the built-in KeyMapping lines.
  TKeyMaps Keys{BuiltInKeyMapping()};
  int32_t KeyValue = 0;
  const std::vector<std::string>& KeyMapping() const { return fKeyMapping; }
  void SetKeyMapping(std::vector<std::string> Lines);
  uint16_t LookUpKey(std::string_view KeyName) const { return Keys.LookUpKey(KeyName); }
  void ClearDefKeys() { Keys.ClearDefKeys(); }
  void AddDefKeys(const std::u16string& Filename) { Keys.AddDefKeys(Filename); }
  void LoadDefKeys(const std::u16string& Filename) { Keys.LoadDefKeys(Filename); }
  void ClearKeys() { Keys.ClearKeys(); }
  void AddKeys(const std::u16string& Filename) { Keys.AddKeys(Filename); }
  void LoadKeys(const std::u16string& Filename) { Keys.LoadKeys(Filename); }
  void ProcessKey(uint16_t Key, k41::TShiftState Shift);
  // Runs a bound entry inside one undo group; an entry not Valid does nothing.
  void RunKeyEvent(const Event& E);

  // ---- text and Van-Trel block documents (KyvEditorDocuments.cpp)
  k41::TextEncoding FTextEncoding = k41::TextEncoding::Utf8;  // as the text file was read
  k41::LineEnding FLineEnding = k41::LineEnding::LF;
  void OpenDocument(const std::u16string& Name, const std::string& Tokens);
  void CloseDocument() { UnLoadDocument(); }
  TKyvEditor* FindDocument(const std::u16string&) { return nullptr; }
  TKyvEditor* FindDocumentAlias(const std::u16string&) { return nullptr; }
  void LoadTextDocument(const std::u16string& Filename);
  void InsertTextDocument(const std::u16string& Filename);
  void LoadTextStrings(const std::vector<std::u16string>& Lines);
  void InsertTextStrings(const std::vector<std::u16string>& Lines);
  void LoadVanTrelDocument(const std::u16string& Filename, const std::string& Tokens);
  void InsertVanTrelDocument(const std::u16string& Filename, const std::string& TokenName);
  void ShowDocument() { Repaint(); }
  void UnLoadDocument();
  void ClearChanges();
  void SaveTextDocument(std::u16string Filename, bool ForceOverwrite);
  bool CanTerminate();
  int32_t SessionNo() const { return FSessionNo; }
  void SetSessionNo(int32_t v) { FSessionNo = v; }

  // ---- formatted documents (KyvEditorDocuments.cpp)
  TKvxBuffer FKvx;  // the buffer of one save or load; the user-block events use it
  void SaveDocument(std::u16string Filename, bool ForceOverwrite);
  void LoadDocument(const std::u16string& Filename);
  // A formatted file whose line record N is damaged loads only lines 1 to
  // N - 1, read-only (eoReadOnly), and says why through Report. Until another
  // document is loaded, saving over that file is refused (another name is
  // fine), so the shortened text never replaces it. N, 0 when read whole:
  int32_t LoadStoppedAtLine() const { return FLoadStoppedAt; }
  const std::u16string& LoadDamage() const { return FLoadDamage; }
  void SaveByte(uint8_t B) { FKvx.SaveByte(B); }
  void SaveWord(uint16_t W) { FKvx.SaveWord(W); }
  void SaveLong(int32_t I) { FKvx.SaveLong(I); }
  void SaveString(std::string_view S) { FKvx.SaveString(S); }
  void SaveBlock(const void* Data, uint32_t Length) { FKvx.SaveBlock(Data, Length); }
  void SaveWordAt(uint32_t Addr, uint16_t W) { FKvx.SaveWordAt(Addr, W); }
  void SaveFlush() { FKvx.SaveFlush(); }
  int ReadByte() { return FKvx.ReadByte(); }
  uint16_t ReadWord() { return FKvx.ReadWord(); }
  int32_t ReadLong() { return FKvx.ReadLong(); }
  std::string ReadString() { return FKvx.ReadString(); }
  void ReadBlock(void* Data, uint32_t Length) { FKvx.ReadBlock(Data, Length); }

  // ---- sections, zoom and focus (KyvEditorSections.cpp)
  bool IsBlankLine(int32_t L) const { return IsValidLine(L) && Line(L).Text.empty(); }
  void ClearSection(std::string_view Section);
  void GetSectionEntries(std::string_view Section, std::vector<std::string>& Res) const;
  void SetSectionEntry(std::string_view Section, std::string_view Target, std::string_view Replace);
  void AddLineToSection(std::string_view Section, std::string_view New);
  void SetbZoomed(bool v);
  void ZoomOn() { SetbZoomed(true); }
  void ZoomOff() { SetbZoomed(false); }
  void ZoomToggle() { SetbZoomed(!bZoomed()); }
  void CopyTextAttributesToZoom();

  // ---- mouse
  int32_t MouseX = 0, MouseY = 0, MouseWheel = 0;
  bool MouseLeft = false, MouseMiddle = false, MouseRight = false, DblClickF = false;
  TMouseSelState MouseSelState = mssNull;
  int32_t AutoSelX = 0, AutoSelY = 0;
  TAutoMode AutoMode = asWord;
  TMouseState FMouseState;
  // Lines per wheel notch (the system's usual setting).
  int32_t WheelScrollLines = 3;
  void ProcessMouseDown(k41::TMouseButton Button, k41::TShiftState Shift, int X, int Y);
  void ProcessMouseMove(k41::TShiftState Shift, int X, int Y);
  void ProcessMouseUp(k41::TMouseButton, k41::TShiftState, int, int) {}
  void ProcessDblClick(k41::TShiftState Shift, int X, int Y);
  void ProcessWheel(k41::TShiftState Shift, int WheelDelta, int X, int Y);
  // The token of line L at column Col: an identifier or a symbol (the rest
  // of the line when Whole); empty for anything else.
  void GetWordAt(int32_t L, int32_t Col, std::string& Res, bool Whole, int32_t& StartCol);

  // ---- events
  TPaintLineEvent OnDrawMargin, OnDrawLine;
  TLoadDocEvent OnLoadDoc;
  TLoadLineEvent OnLoadLine;
  TSaveDocEvent OnSaveDoc;
  TSaveLineEvent OnSaveLine;
  TShowProgress OnShowProgress;
  TShowUser OnShowUser, OnShowUser2;
  TShowDebug OnShowDebug;
  TOnUserEvent OnUserEvent, OnUser2Event;
  TRequestOverwrite RequestOverwrite;
  TEditEvent RequestSaveFile;
  TEditEvent OnFindRequest, OnReplaceRequest, OnFindNextUpRequest, OnFindNextDownRequest, OnNextRequest;
  TFindProcEvent OnFindProcess;
  TFindEvent OnFindSuccess;
  TFindNextDoc OnFindPrevDoc, OnFindNextDoc;
  TFindFound OnFindFound;
  TToolEvent OnToolEvent;
  TReportEvent OnReportEvent;

 protected:
  void Loaded() override {}
  void Paint() override;
  void MouseDown(k41::TMouseButton Button, k41::TShiftState Shift, int X, int Y) override;
  void MouseMove(k41::TShiftState Shift, int X, int Y) override;
  void MouseUp(k41::TMouseButton Button, k41::TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  bool DoMouseWheel(k41::TShiftState Shift, int WheelDelta, k41::TPoint MousePos) override;
  bool EraseBackground(k41::TCanvas& canvas) override;
  void KeyDown(uint16_t& Key, k41::TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void FocusIn() override;
  void FocusOut() override;

 private:
  void Repaint() { Invalidate(); }
  // Take: the line gives its strings (DelLine) or its text (SetLineText) to
  // the fragment instead of a copy, as it drops them right after.
  void UndoPush(TUndoFragType t, int32_t L, bool Take = false);
  void ReplayFragment(const TUndoFragRec& F);
  // Replays List newest first with progress; Drop: record nothing meanwhile.
  void ReplayList(const TUndoFragList& List, bool Drop);
  bool FDropFragments = false;
  void RestoreView(const TUndoViewRec& V);
  void AppendGroup(std::unique_ptr<TUndoRec> G);
  void UndoFreeFromEntry(TUndoRec* G);
  bool InUndoList(const TUndoRec* G) const;
  void LevelCheck(int32_t L);
  // The line the caret is left on by an edit stays in view whatever its new
  // fold levels: folded away, the view would move the caret to another line
  // and the next keys would change that one.
  void KeepCaretLineShown() {
    if (IsValidLine(FCurr)) Line(FCurr).Flags |= lfExpanded;
  }
  void WordUnderMouse();
  void PaintMarginRow(int32_t L, int32_t y);
  void PaintErrorMarks(int32_t L, int32_t y);
  void PaintOverlay();
  // The caret to a visible line: the column in the text, else column 1.
  void MouseCaret(TVisibleField F, int32_t X, int32_t VY);
  void SyncView();
  void Navigate(bool down, bool bCtrl, int32_t From, TFindNextReason Reason,
                const std::function<bool(const TLine&)>& Qualifies);
  void NavigateTo(int32_t Target);
  // Grows the store; in an empty document creates line 1 and returns 1.
  int32_t StartNewLine();
  void OpenSlot(int32_t L);
  void FindSetStart();
  // The per-line selection columns from the corners.
  void SetLineSelections();
  // Lines FSelLo .. FSelHi are the only ones whose selection columns may be
  // set (they are the editor's own: only SetLineSelections sets them); line
  // insertions and deletions carry the range along.
  int32_t FSelLo = 1, FSelHi = INT32_MAX;
  void CarrySelRange(int32_t L, int32_t Delta);
  void EnsureLine();
  template <typename Move>
  void MoveCommand(Move move);
  bool IsWordChar(std::string_view S, int32_t P) const;
  bool ColorFollowsText() const { return FEditLineColor == CalcEditLineColor(); }

  int32_t FLastWidth = -1, FLastHeight = -1;
  // The visible chain was built (and at which fold level): a later rebuild
  // starts where lines changed.
  bool FChainBuilt = false;
  int32_t FChainNestLvl = 0;
  std::vector<std::string> fKeyMapping = BuiltInKeyMapping();
  // Documents: lines added after Prev carry on its levels.
  int32_t AddLoadedLine(int32_t Prev, std::string_view Text);
  bool UnLoadForLoad();
  // While a document is loaded nothing is recorded: the load ends by
  // clearing the history anyway.
  bool FLoading = false;
  friend struct TLoadScope;
  // Asks the host about an existing file; false when it aborts the save.
  bool AskOverwrite(std::u16string& Filename, bool ForceOverwrite);
  int32_t FLoadStoppedAt = 0;
  std::u16string FLoadDamage, FDamagedFile;
  // Raises when Filename is the damaged file the document was loaded from.
  void RefuseDamagedTarget(const std::u16string& Filename) const;
};

}  // namespace ctl
