// The main window in the editor mode: the source slots hold editor controls.
#include "tests/app/MainWindowFixture.h"

#include "app/qt/OurEditor.h"
#include "app/Settings.h"
#include "assembler/MemoryImage.h"
#include "platform/KyvRegistry.h"

#include <QKeyEvent>
#include "assembler/Assembler.h"

namespace {

using app::TForm1;
using app::TOurEditor;
using k41test::Q;
using k41test::TempDir;

// Drives the whole main window through its click handlers and then reads the state of the editor
// control in a slot. A test puts its files into the temporary folder, calls Start to build the
// window, and then reaches the controls through Editor(n); text comes in by Open, by Type or by a
// name given to Start. Assembling sends its results back into the editor's line records: error
// messages, memory indexes and listing data. Breakpoints go the other way, from a line's flags
// into the memory image shared through Asm().
class EditorModeTest : public k41test::EditorWindowTest {
 protected:
  // The editor's lines as 8-bit texts.
  std::vector<std::string> Texts(int32_t n) {
    // Lines are counted from 1, and the first number that IsValidLine refuses ends the list.
    std::vector<std::string> t;
    for (int32_t L = 1; Editor(n).IsValidLine(L); ++L) t.push_back(Editor(n).Line(L).Text);
    return t;
  }
  void Open(const std::string& name) {
    // Names holds the answers for the file dialog, so it must be filled before the click asks for
    // one.
    Names = {Q(name)};
    form->Open1Click();
  }
  // The main source as if typed into its editor.
  void Type(const std::vector<std::u16string>& lines) {
    Editor(0).LoadTextStrings(lines);
    // Loading lines is not typing, so the flag is set by hand to leave the slot as an edit would.
    Editor(0).FDocChanged = true;
  }
};

TEST_F(EditorModeTest, StartUpWritesTheSupportFilesAndEverySlotHoldsAnEditor) {
  // Written before Start, so that start-up finds it in place: this file must survive while the
  // absent k41.tok is created beside it.
  dir.Write("prog/keymap.dat", "0 0 0 F5 Undo\r\n");  // edited by the user
  TForm1& f = Start();
  EXPECT_TRUE(f.UseVanTrelEditor);
  EXPECT_EQ(TempDir::Read(dir / "prog/keymap.dat"), "0 0 0 F5 Undo\r\n");
  EXPECT_TRUE(TempDir::Read(dir / "prog/k41.tok").starts_with("80000000 add\r\n"));
  ASSERT_NE(f.SlotEditor(0), nullptr);
  EXPECT_EQ(f.SlotMemo(0), nullptr);
  EXPECT_EQ(f.ActiveMemo(), nullptr);
  EXPECT_EQ(f.ActiveEditor(), f.SlotEditor(0));
  uint32_t v = 0;
  // The token file holds "add" in lower case; finding "ADD" shows that loading enters the
  // upper-case form too.
  EXPECT_TRUE(f.IdentHashTrieK41->Find("ADD", v) && f.IdentHashTrieK41->Find("r127", v));
  // The user's key map is the one the editors take.
  const ctl::Event& f5 = Editor(0).Keys.Lookup(0, 116);
  // 116 is the virtual key code of F5, and the 0 is the state without Shift, Alt or Ctrl.
  EXPECT_TRUE(f5.Valid);
  // The action is compared through the table of function names, so the test does not depend on the
  // number behind "Undo".
  EXPECT_EQ(f5.Action, Editor(0).Keys.Fnccodes.Find("Undo")->User.Action);
  // 45 is the Insert key. The user's file replaces the whole map, so a key it does not name does
  // nothing.
  EXPECT_FALSE(Editor(0).Keys.Lookup(0, 45).Valid);
  // The support text itself sits on the hidden settings page.
  EXPECT_TRUE(f.mEditorFiles->toPlainText().startsWith("file keymap.dat\n;SHIFT ALT CTRL KEY ACTION\n"));
}

TEST_F(EditorModeTest, AProgramFolderThatTakesNoFilesGivesPlainEditors) {
  // The folder is a static member and must be set before Start, because the support files are
  // written while the window is built.
  TForm1::SupportFolder = k41::FromUtf8(dir / "missing");
  TForm1& f = Start();
  ASSERT_NE(f.SlotEditor(0), nullptr);
  uint32_t v = 0;
  EXPECT_FALSE(f.IdentHashTrieK41->Find("ADD", v));
  // 37 is the left arrow. The keys come from the file alone; there is no fallback to the built-in
  // map.
  EXPECT_FALSE(Editor(0).Keys.Lookup(0, 37).Valid);  // not even the cursor keys
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(EditorModeTest, TheEditorIsSetUpForTheShell) {
  TForm1& f = Start();
  // An editor built directly on the window, outside the slots, shows the settings its constructor
  // makes before a document or a slot can change them.
  TOurEditor e(f);
  EXPECT_EQ(e.TextFont().Name(), u"Courier New");
  EXPECT_EQ(e.TextFont().Size(), 12);
  EXPECT_EQ(e.ZoomFont().Size(), 5);
  EXPECT_EQ(e.VertScrollSize(), 18);
  EXPECT_EQ(e.HorzScrollSize(), 18);
  EXPECT_FALSE(e.VScroll.ThumbTile() || e.HScroll.ThumbTile());
  EXPECT_EQ(e.MarginColor(), k41::clBtnFace);
  EXPECT_EQ(e.MarginLineColor(), 0xD8D8D8u);
  EXPECT_EQ(e.MarginLine2Color(), 0xF8F8F8u);
  EXPECT_EQ(e.Color(), 0xFFFFFFu);
  EXPECT_EQ(e.RunColor(), 0xFFFF00u);
  EXPECT_EQ(e.EditLineColor(), 0xFFFAFAu);
  // The rows refer to the editor's own override objects and do not copy them, so they are valid
  // only while `e` lives.
  const struct {
    const ctl::TColorOverride& o;
    bool bold;
    k41::TColor color;
  } overrides[] = {{e.TextFont().OvToken, true, k41::clBlack},    {e.TextFont().OvIdent, false, k41::clBlack},
                   {e.TextFont().OvComment, false, 0x800000},     {e.TextFont().OvConstant, false, k41::clBlack},
                   {e.TextFont().OvLineNo, true, k41::clBlack},   {e.TextFont().OvMarker, true, k41::clBlack},
                   {e.TextFont().OvError, true, 0x0000FF},        {e.TextFont().OvTime, false, k41::clBlack},
                   {e.TextFont().OvSession, false, 0x800000},     {e.ZoomFont().OvError, true, 0x0000FF}};
  for (const auto& c : overrides) {
    EXPECT_EQ(c.o.Bold(), c.bold);
    EXPECT_EQ(c.o.Color(), c.color);
    EXPECT_FALSE(c.o.ParentColor() || c.o.Underline());
  }
  EXPECT_FALSE(e.FSaveOptions.Contains(ctl::LineAuthor));
  EXPECT_TRUE(e.FSaveOptions.Contains(ctl::LineErrors) && e.FSaveOptions.Contains(ctl::DocumentStatus));
  // vfUser, the field for assembly data, is absent until puShowCodeClick adds it; vfUser2 is there
  // from the start, since clicks in it set breakpoints.
  EXPECT_EQ(e.VisibleFields(), (ctl::TVisibleFields{ctl::vfMarkers, ctl::vfLine, ctl::vfError, ctl::vfChars,
                                                    ctl::vfVoid, ctl::vfUser2}));
  EXPECT_EQ(e.Options(), (ctl::TEditOptions{ctl::eoShowCollapsed, ctl::eoInsertMode, ctl::eoErrorLine,
                                            ctl::eoErrorOverwrite}));
  // The editor points at the window's own flags, so a change of mode in the window needs no
  // copying, but the window must outlive the editor.
  EXPECT_EQ(e.pInsertModeF, &f.bInsertMode);
  EXPECT_EQ(e.pZoomedModeF, &f.bZoomedMode);
  EXPECT_EQ(e.User2Width(), 13);
  EXPECT_EQ(e.UserWidthChars(), 24);
  EXPECT_TRUE(e.FStrPfx.Has('\'') && e.FStrPfx.Has('"') && e.FHexPfx.Has('$'));
  EXPECT_TRUE(e.OnToolEvent && e.OnFindRequest && e.OnNextRequest && e.OnShowUser2 && e.OnUser2Event);
  // Words of the token file are coloured; operators and comments come from the table.
  int size = 0, code = 0;
  // Positions count from 1: the word "add" stands at 2 and is 3 long. The size handed back is the
  // length of the match.
  e.OnIdentSearch(" add r1", 2, 3, size, code);
  EXPECT_EQ(size, 3);
  // Zeroed so that the 3 left by the search before cannot pass for an answer.
  size = 0;
  // "<=" stands at position 3 with 4 characters left from there. The pair is taken whole, giving
  // size 2; "<" alone would give size 1 and another code.
  e.OnSymbolSearch("a <= b", 3, 4, size, code);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(code, 7);
}

TEST_F(EditorModeTest, PlainTextKeepsItsEncodingAndLineEnds) {
  const std::string name = dir.Write("main.asm", "start:  ld r1, #1 ; caf\xC3\xA9\r\n        ld r2, #2\r\n");
  TForm1& f = Start();
  Open(name);
  // The two UTF-8 bytes C3 A9 of the file become the single byte E9 in the editor, so a column is
  // one byte.
  EXPECT_EQ(Texts(0), (std::vector<std::string>{"start:  ld r1, #1 ; caf\xE9", "        ld r2, #2"}));
  EXPECT_FALSE(f.bEditorModified(0));
  EXPECT_FALSE(Editor(0).Options().Contains(ctl::eoReadOnly));

  // An edit in the editor is what the next save writes and the next run reads.
  Editor(0).MoveToXY(1, 2);
  // The position is column first, then row: (1, 2) is the start of the second line, where the
  // label is put in.
  Editor(0).InsertText("l2:");
  EXPECT_TRUE(f.bEditorModified(0));
  f.SaveClick();
  EXPECT_FALSE(f.bEditorModified(0));
  // Apart from the new label the bytes equal the file as it was opened: E9 is written as C3 A9
  // again, and the CRLF line ends stay.
  EXPECT_EQ(TempDir::Read(name), "start:  ld r1, #1 ; caf\xC3\xA9\r\nl2:        ld r2, #2\r\n");
  f.btnAssemble->click();
  EXPECT_TRUE(f.bAssemblyOK);
  EXPECT_TRUE(f.mSymbols->toPlainText().contains("l2"));
  EXPECT_FALSE(f.bEditorModified(7));  // a free slot
}

TEST_F(EditorModeTest, FormattedDocumentsByTheirNameInAnyCase) {
  const std::string plain = dir.Write("main.asm", " nop\n nop\n");
  TForm1& f = Start();
  Open(plain);
  // A mark and an error text have no place in plain source, so they show whether the formatted
  // form was really written and read.
  Editor(0).Line(2).Mark = 5;
  Editor(0).SetErrorStr(1, "Wkept");
  const std::string kvx = dir / "main.KvX";
  Names = {Q(kvx)};
  f.SaveAsClick();
  EXPECT_FALSE(TempDir::Read(kvx).starts_with(" nop"));
  EXPECT_EQ(f.pcOrvo->tabText(0), "main.KvX");

  Open(plain);
  // Opening the plain file in between replaces the document, so the mark found afterwards can only
  // have come from the formatted file.
  EXPECT_EQ(Editor(0).Line(2).Mark, 0);
  Open(kvx);
  EXPECT_EQ(Texts(0), (std::vector<std::string>{" nop", " nop"}));
  EXPECT_EQ(Editor(0).Line(2).Mark, 5);
  EXPECT_EQ(Editor(0).Line(1).ErrorMsg, "Wkept");
  EXPECT_FALSE(f.bEditorModified(0));
}

TEST_F(EditorModeTest, AFileTheCodePageCannotHoldOpensReadOnly) {
  // CE A9 is the Greek capital omega, which the editor's one-byte code page cannot hold. The euro
  // sign below has a place in it, as the byte 80.
  const std::string text = " nop ; \xCE\xA9 ohm\n";
  const std::string name = dir.Write("greek.asm", text);
  const std::string other = dir.Write("other.asm", " nop ; \xE2\x82\xAC\n");  // the euro sign fits
  TForm1& f = Start();
  Open(name);
  EXPECT_TRUE(Editor(0).Options().Contains(ctl::eoReadOnly));
  ASSERT_EQ(LogLines().size(), 1);
  EXPECT_TRUE(LogLines()[0].contains("greek.asm") && LogLines()[0].contains("read-only"));
  // A read-only editor drops the insertion, and so the slot stays unmodified.
  Editor(0).InsertText("x");
  EXPECT_FALSE(f.bEditorModified(0));
  // Neither Save nor Save As writes it, and the slot keeps its name.
  f.Guard([&] { f.SaveClick(); });
  Names = {Q(dir / "copy.asm")};
  f.Guard([&] { f.SaveAsClick(); });
  // The bytes on disk must be untouched, since the editor's text could no longer give the omega
  // back.
  EXPECT_EQ(TempDir::Read(name), text);
  EXPECT_FALSE(std::filesystem::exists(dir / "copy.asm"));
  EXPECT_EQ(f.pcOrvo->tabText(0), "greek.asm");
  EXPECT_TRUE(LogLines().last().contains("was not saved"));
  // It still assembles, as the memo would.
  f.btnAssemble->click();
  EXPECT_TRUE(f.bAssemblyOK);

  Open(other);
  EXPECT_FALSE(Editor(0).Options().Contains(ctl::eoReadOnly));
  EXPECT_EQ(Texts(0), std::vector<std::string>{" nop ; \x80"});
}

TEST_F(EditorModeTest, AssemblyMarksErrorsAndIncludeOpensAnEditorTab) {
  dir.Write("inc.asm", " nop\n bogus r2\n");
  const std::string main = dir.Write("main.asm", " INCLUDE \"inc.asm\"\n nop\n bogus r1\n");
  TForm1& f = Start({Q(main)});
  f.btnAssemble->click();
  EXPECT_FALSE(f.bAssemblyOK);
  ASSERT_EQ(f.pcOrvo->count(), 2);
  EXPECT_EQ(f.pcOrvo->tabText(1), "inc.asm");
  EXPECT_EQ(Texts(1), (std::vector<std::string>{" nop", " bogus r2"}));
  EXPECT_EQ(Editor(0).Line(3).ErrorMsg, "ESyntax Error");
  EXPECT_EQ(Editor(1).Line(2).ErrorMsg, "ESyntax Error");
  EXPECT_TRUE(Editor(1).Line(1).ErrorMsg.empty());

  // Mended in the editors, the marks go at the next run.
  Editor(0).SetLineText(3, " nop");
  Editor(1).SetLineText(2, " nop");
  f.btnAssemble->click();
  // The test saved neither file, so a good run must have taken the text of both editors.
  EXPECT_TRUE(f.bAssemblyOK);
  EXPECT_TRUE(Editor(0).Line(3).ErrorMsg.empty());
  EXPECT_TRUE(Editor(1).Line(2).ErrorMsg.empty());
}

TEST_F(EditorModeTest, BreakpointsInTheSecondUserFieldStopTheRunAtTheirLine) {
  dir.Write("inc.asm", "again:  ld r3, #3\n        jr again\n");
  const std::string main = dir.Write("main.asm", "start:  ld r1, #1\n        INCLUDE \"inc.asm\"\n; no code\n");
  TForm1& f = Start({Q(main)});
  f.btnAssemble->click();
  ASSERT_TRUE(f.bAssemblyOK);
  const int32_t jr = int32_t(reinterpret_cast<intptr_t>(Editor(1).Line(2).User)) - 1;
  // Two loads stand before the jump, so its index cannot be 0.
  ASSERT_GT(jr, 0);
  EXPECT_EQ(Editor(0).Line(3).User, nullptr);

  // Only a press flips it; the cell follows at once.
  Editor(1).OnUser2Event(&Editor(1), 2, 0, ctl::TUserEvent::ueDblClk);
  // Bit 0 of UserFlags is the breakpoint; a double click must leave it alone, or it would undo the
  // press that came with it.
  EXPECT_EQ(Editor(1).Line(2).UserFlags & 1, 0);
  Editor(1).OnUser2Event(&Editor(1), 2, 0, ctl::TUserEvent::ueMouseDown);
  EXPECT_EQ(Editor(1).Line(2).UserFlags & 1, 1);
  EXPECT_EQ(asmb::Asm().MemoryImage[size_t(jr)].Breakpoint, 1);
  // A line without code keeps its breakpoint for later.
  Editor(0).OnUser2Event(&Editor(0), 3, 0, ctl::TUserEvent::ueMouseDown);
  EXPECT_EQ(Editor(0).Line(3).UserFlags & 1, 1);

  // The next assembly carries it over; a run from the source page stops there.
  f.btnAssemble->click();
  ASSERT_TRUE(f.bAssemblyOK);
  EXPECT_EQ(asmb::Asm().MemoryImage[size_t(jr)].Breakpoint, 1);
  f.pcMainApp->setCurrentWidget(f.tsSource);
  f.EmulatorPage->btnRunClick();
  // The timer's handler is called directly, so the run goes on without waiting for the event loop.
  f.EmulatorPage->EmulationTimerTimer();
  // The program counter is shown as eight upper-case hexadecimal digits. With the two loads at 0
  // and 1 the jump is at 2, which reads "00000002".
  EXPECT_EQ(f.EmulatorPage->eRegPC->text(), QString("%1").arg(jr, 8, 16, QChar('0')).toUpper());
  EXPECT_EQ(Editor(1).RunLine(), 2);
  EXPECT_EQ(Editor(0).RunLine(), 0);
  // Setting the run line in one slot takes it away from the other, so the two editors never both
  // show one.
  f.SetRunLine(0, 1);
  EXPECT_EQ(Editor(0).RunLine(), 1);
  EXPECT_EQ(Editor(1).RunLine(), 0);
  f.EmulatorPage->StopF9();
  EXPECT_EQ(Editor(0).RunLine(), 0);
}

TEST_F(EditorModeTest, TheEmulatorKeysReachTheWindowFromAnEditorAndTheOverlayShowsRegisters) {
  TForm1& f = Start();
  Type({u"start:  ld r1, #5", u"        ld r2, #6", u"        jr start"});
  f.btnAssemble->click();
  ASSERT_TRUE(f.bAssemblyOK);
  // The keys are sent to the widget that hosts the editor, not to the window, to prove that they
  // are passed on.
  auto* host = f.findChild<QWidget*>("editorSlot0");
  ASSERT_NE(host, nullptr);
  const auto press = [&](Qt::Key key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(host, &e);
  };
  press(Qt::Key_F7);
  EXPECT_EQ(f.EmulatorPage->eRegPC->text(), "00000001");
  EXPECT_EQ(Editor(0).RunLine(), 2);

  // The register under the mouse, while the run was started away.
  Editor(0).MouseLine = 1;
  // The word is looked up in the text noted for the mouse, so line, text and column have to be set
  // to agree.
  Editor(0).MouseStrLine = Editor(0).Line(1).Text;
  Editor(0).MouseCol = 13;  // on "r1"
  f.IdleHandler();
  // The single step loaded 5 into r1; it is shown in hexadecimal and then in decimal.
  EXPECT_EQ(Editor(0).OverlayStr(), "$00000005 5");
  EXPECT_EQ(Editor(0).OverlayColor(), 0xFFD0E0u);
  // Emptied by hand, so that the check below shows no new text was set for a word that is not a
  // register.
  Editor(0).SetOverlayStr("");
  Editor(0).MouseCol = 9;  // on "ld": no register
  f.IdleHandler();
  EXPECT_EQ(Editor(0).OverlayStr(), "");

  press(Qt::Key_F9);
  EXPECT_EQ(Editor(0).RunLine(), 0);
  EXPECT_FALSE(f.EmulatorPage->StartedAway());
}

TEST_F(EditorModeTest, ShowAssemblyDataFillsTheFirstUserField) {
  TForm1& f = Start();
  Type({u"start:  ld r1, #1", u"        jr start", u"; none"});
  // The click is a toggle: this one shows the field, and the second one further down hides it
  // again.
  f.puShowCodeClick();
  EXPECT_TRUE(f.cbShowAssemblyData->isChecked());
  EXPECT_TRUE(Editor(0).VisibleFields().Contains(ctl::vfUser));
  f.btnAssemble->click();
  ASSERT_TRUE(f.bAssemblyOK);
  const std::string first = Editor(0).Line(1).UserMsg;
  EXPECT_EQ(first.substr(0, 5), "0000 ");
  // Four address digits, a space and eight more characters make 13.
  EXPECT_EQ(first.size(), 13u);
  EXPECT_EQ(Editor(0).Line(2).UserMsg.substr(0, 5), "0001 ");
  EXPECT_TRUE(Editor(0).Line(3).UserMsg.empty());
  f.puShowCodeClick();
  EXPECT_FALSE(Editor(0).VisibleFields().Contains(ctl::vfUser));
  // The field's text is checked after another assembly, because assembling is what fills it or
  // leaves it empty.
  f.btnAssemble->click();
  EXPECT_TRUE(Editor(0).Line(1).UserMsg.empty());
}

TEST_F(EditorModeTest, ClearShowAndFontsOfASlot) {
  std::string text;
  // Sixty lines put row 40 far enough down to tell a moved cursor from one left at the top.
  for (int i = 1; i <= 60; ++i) text += " nop\n";
  const std::string main = dir.Write("main.asm", text);
  TForm1& f = Start({Q(main)});
  f.ShowSourceLine(0, 40);
  EXPECT_EQ(Editor(0).FView.Row, 40);
  EXPECT_EQ(Editor(0).FView.Column, 1);

  f.SetAnEditorFont(0, u"DejaVu Sans Mono", 14);
  EXPECT_EQ(f.GetAnEditorFontName(0), u"DejaVu Sans Mono");
  EXPECT_EQ(f.GetAnEditorFontSize(0), 14);
  // Nothing was opened in slot 5: it answers with the defaults, not with the font just given to
  // slot 0.
  EXPECT_EQ(f.GetAnEditorFontName(5), u"couriernew");
  EXPECT_EQ(f.GetAnEditorFontSize(5), 10);

  Editor(0).FDocChanged = true;
  f.ClearEditorText(0);
  // An emptied document may count as no line or as one empty line; both are accepted.
  EXPECT_TRUE(Texts(0).empty() || Texts(0) == std::vector<std::string>{""});
  EXPECT_FALSE(f.bEditorModified(0));

  // The font is a setting of the next start.
  f.close();
  // The first window is destroyed and the settings store set up anew, so the font seen next can
  // only come from what was kept.
  form.reset();
  k41::InitRegistryStore();
  TForm1& g = Start();
  EXPECT_EQ(g.GetAnEditorFontName(0), u"DejaVu Sans Mono");
  EXPECT_EQ(g.GetAnEditorFontSize(0), 14);
}

TEST_F(EditorModeTest, TheRegisterOverlayGoesWithF9AndWithAScroll) {
  TForm1& f = Start();
  std::vector<std::u16string> lines{u"start:  ld r1, #5"};
  // Eighty more lines make the text longer than the view, so that the scrolling below has room to
  // move.
  for (int i = 0; i < 80; ++i) lines.push_back(u"        ld r2, #6");
  lines.push_back(u"        jr start");
  Type(lines);
  f.btnAssemble->click();
  ASSERT_TRUE(f.bAssemblyOK);
  auto* host = f.findChild<QWidget*>("editorSlot0");
  ASSERT_NE(host, nullptr);
  // Pending layout and paint events are handled first, because the mouse position is worked out
  // from the view.
  QCoreApplication::processEvents();
  const auto key = [&](Qt::Key k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(host, &e);
  };
  // The mouse over "r1" of the first line, while stepping away from the emulator.
  const auto hover = [&] {
    int32_t x = 0, y = 0;
    Editor(0).CharToScreenXY(11, Editor(0).FView.Top, x, y);  // column 12, on "r1"
    // Two pixels inward, so that the point falls inside the character and not on its edge.
    const QPointF p(x + 2, y + 2);
    QMouseEvent move(QEvent::MouseMove, p, host->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host, &move);
    // The overlay is set when the window is idle, not by the mouse event itself, so the handler
    // must run after the move.
    f.IdleHandler();
  };
  key(Qt::Key_F7);
  hover();
  ASSERT_EQ(Editor(0).OverlayStr(), "$00000005 5");
  // The mouse has not moved since, so only the end of the run can take the overlay away.
  key(Qt::Key_F9);
  f.IdleHandler();
  EXPECT_EQ(Editor(0).OverlayStr(), "");

  key(Qt::Key_F7);
  hover();
  ASSERT_EQ(Editor(0).OverlayStr(), "$00000005 5");
  // The text moves under the mouse: the overlay no longer names what is there.
  for (int i = 0; i < 3; ++i) Editor(0).VScroll.ScrollAction(5);
  f.IdleHandler();
  EXPECT_EQ(Editor(0).OverlayStr(), "");
  // Until the mouse moves again.
  for (int i = 0; i < 3; ++i) Editor(0).VScroll.ScrollAction(1);
  hover();
  EXPECT_EQ(Editor(0).OverlayStr(), "$00000005 5");
}

}  // namespace
