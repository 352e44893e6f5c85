// The main window's commands on the shown text: the Edit menu, the memo
// find, the jump from a diagnostic, the fonts and the tool events; then the
// same commands on the editors of the editor mode.
#include "tests/app/MainWindowFixture.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>

#include "platform/VirtualKeys.h"
#include "assembler/Parser.h"
#include "assembler/Assembler.h"

namespace {

using app::TForm1;
using k41test::MainWindowTest;
using k41test::Q;

TEST_F(MainWindowTest, EditMenuActsOnTheShownTextAndOnSlotZeroElsewhere) {
  TForm1& f = Start();
  SetMain("hello world");
  QTextCursor c = f.SlotMemo(0)->textCursor();
  c.setPosition(0);
  c.setPosition(5, QTextCursor::KeepAnchor);
  f.SlotMemo(0)->setTextCursor(c);
  // The link page has no text of its own: slot 0's memo it is.
  f.pcMainApp->setCurrentWidget(f.tsVanTrel);
  EXPECT_EQ(f.ActiveMemo(), f.SlotMemo(0));
  f.Copy1Click();
  EXPECT_EQ(QApplication::clipboard()->text(), "hello");
  f.Cut1Click();
  EXPECT_EQ(f.SlotMemo(0)->toPlainText(), " world");
  QApplication::clipboard()->setText("XY");
  f.Paste1Click();
  EXPECT_EQ(f.SlotMemo(0)->toPlainText(), "XY world");

  const std::pair<QWidget*, QPlainTextEdit*> pages[] = {{f.tsOrvoCode, f.OrvoHexMemo},
                                                        {f.tsOrvoSyms, f.mSymbols},
                                                        {f.tsMirel, f.mDefn},
                                                        {f.tsMirelCode, f.MirelPage->MirelHexMemo},
                                                        {f.tsConfiguration, f.SlotMemo(0)}};
  for (const auto& [page, memo] : pages) {
    f.pcMainApp->setCurrentWidget(page);
    EXPECT_EQ(f.ActiveMemo(), memo) << f.pcMainApp->tabText(f.pcMainApp->indexOf(page)).toStdString();
  }
  // Two sources of one file name: the shown tab's own memo, not the first
  // one of that name.
  const std::string a = dir.Write("one/x.asm", "first\n");
  const std::string b = dir.Write("two/x.asm", "second\n");
  f.AddSourceSlot(k41::FromUtf8(a));
  f.AddSourceSlot(k41::FromUtf8(b));
  f.pcMainApp->setCurrentWidget(f.tsSource);
  f.pcOrvo->setCurrentIndex(2);
  ASSERT_EQ(f.pcOrvo->tabText(1), f.pcOrvo->tabText(2));
  EXPECT_EQ(f.ActiveMemo(), f.SlotMemo(2));
  f.ActiveMemo()->selectAll();
  f.Cut1Click();
  EXPECT_EQ(f.SlotMemo(1)->toPlainText(), "first");
  EXPECT_TRUE(f.SlotMemo(2)->toPlainText().isEmpty());
}

TEST_F(MainWindowTest, MemoFindSelectsEachMatchThenSaysThereAreNoMore) {
  TForm1& f = Start();
  SetMain("ab cd\nab");
  f.Find1Click();
  ASSERT_TRUE(f.Find->isVisible());
  EXPECT_FALSE(f.Find->cbMatchCase->isEnabled());
  EXPECT_FALSE(f.Find->cbWholeWord->isEnabled());
  EXPECT_FALSE(f.Find->rbUp->isEnabled());
  EXPECT_TRUE(f.Find->rbDown->isChecked());
  f.Find->eFindText->setText("ab");
  auto selection = [&] {
    const QTextCursor c = f.SlotMemo(0)->textCursor();
    return std::pair<int, int>{c.selectionStart(), c.selectionEnd()};
  };
  f.Find->btnFindNext->click();
  EXPECT_EQ(selection(), (std::pair<int, int>{0, 2}));
  f.Find->btnFindNext->click();
  EXPECT_EQ(selection(), (std::pair<int, int>{6, 8}));
  EXPECT_TRUE(Boxes.isEmpty());
  f.Find->btnFindNext->click();
  EXPECT_EQ(Boxes, QStringList{"There are no further occurences of \"ab\" in Memo1."});
  f.Find->btnFindNext->click();  // from the top again
  EXPECT_EQ(selection(), (std::pair<int, int>{0, 2}));
  f.Find->eFindText->setText("AB");
  f.Find->btnFindNext->click();
  f.Find->btnFindNext->click();
  EXPECT_EQ(Boxes.value(1), "There are no further occurences of \"AB\" in Memo1.");
  EXPECT_EQ(Boxes.value(2), "Could not find \"AB\" in Memo1.");
}

TEST_F(MainWindowTest, AClickOnADiagnosticShowsItsLineInTheIncludedSource) {
  dir.Write("inc.asm", " nop\n nop\n bogus r1\n nop\n");
  const std::string main = dir.Write("main.asm", " INCLUDE \"inc.asm\"\n nop\n");
  TForm1& f = Start({Q(main)});
  f.btnAssemble->click();
  ASSERT_EQ(f.pcOrvo->count(), 2);
  const int row = int(LogLines().indexOf(QRegularExpression("^\"inc.asm\" .*Syntax Error$")));
  ASSERT_GE(row, 0) << LogLines().join('|').toStdString();
  f.pcOrvo->setCurrentIndex(0);
  QCoreApplication::processEvents();
  // A real click on the file name, as the memo receives it.
  QTextCursor at(f.mDebugMemo->document()->findBlockByNumber(row));
  at.setPosition(at.position() + 3);
  const QPointF p = f.mDebugMemo->cursorRect(at).center() + QPointF(1, 0);
  QWidget* vp = f.mDebugMemo->viewport();
  QMouseEvent press(QEvent::MouseButtonPress, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(vp, &press);
  QApplication::sendEvent(vp, &release);
  EXPECT_EQ(f.ShownSlot(), 1);
  EXPECT_EQ(f.SlotMemo(1)->textCursor().blockNumber(), 2);
  EXPECT_EQ(f.SlotMemo(1)->textCursor().positionInBlock(), 0);
  EXPECT_EQ(f.StatusPanels[2]->text(), "3");

  // On the message text nothing happens; just behind the colon before it, it jumps.
  const QString text = f.mDebugMemo->document()->findBlockByNumber(row).text();
  const int colon = int(text.lastIndexOf(" : ")) + 1;
  auto clickAt = [&](int column) {
    f.pcOrvo->setCurrentIndex(0);
    f.StatusPanels[2]->clear();
    QTextCursor c(f.mDebugMemo->document()->findBlockByNumber(row));
    c.setPosition(c.position() + column);
    f.mDebugMemo->setTextCursor(c);
    f.DebugMemoClick();
    return f.ShownSlot();
  };
  EXPECT_EQ(clickAt(colon + 2), 0);
  EXPECT_TRUE(f.StatusPanels[2]->text().isEmpty());
  EXPECT_EQ(clickAt(colon + 1), 1);
  // A line past the end of the source shows nothing.
  f.mDebugMemo->appendPlainText("\"inc.asm\"                 :    99  : Syntax Error");
  f.pcOrvo->setCurrentIndex(0);
  f.mDebugMemo->setTextCursor(QTextCursor(f.mDebugMemo->document()->lastBlock()));
  f.DebugMemoClick();
  EXPECT_EQ(f.ShownSlot(), 0);
  EXPECT_EQ(f.StatusPanels[2]->text(), "99");
}

TEST_F(MainWindowTest, SetEditorFontReachesEverySourceAndTheTextPages) {
  dir.Write("inc.asm", " nop\n");
  const std::string main = dir.Write("main.asm", " INCLUDE \"inc.asm\"\n");
  TForm1& f = Start({Q(main)});
  f.btnAssemble->click();
  ASSERT_NE(f.SlotMemo(1), nullptr);
  f.SetEditorFont(u"Courier New", 13);
  QFont offered;
  int asked = 0;
  TForm1::FontDialogHook = [&](QFont& font) {
    offered = font;
    font = QFont("DejaVu Sans Mono", 15);
    return ++asked == 1;
  };
  f.btnSetFontClick();
  EXPECT_EQ(offered.family(), QFontInfo(f.SlotMemo(0)->font()).family());  // the font in use
  EXPECT_EQ(offered.pointSize(), 13);
  // and upright, as the text shows it: a font that names no style starts the
  // dialog on the family's first style, which may be an oblique one
  ASSERT_TRUE(QFontDatabase::styles(offered.family()).contains(offered.styleName()))
      << offered.styleName().toStdString();
  const QFont style = QFontDatabase::font(offered.family(), offered.styleName(), 13);
  EXPECT_EQ(style.style(), QFont::StyleNormal) << offered.styleName().toStdString();
  EXPECT_EQ(style.weight(), QFont::Normal);
  for (QPlainTextEdit* m : {f.SlotMemo(0), f.SlotMemo(1), f.OrvoHexMemo, f.mSymbols, f.mDefn,
                            f.MirelPage->MirelHexMemo, f.MirelPage->mOutput, f.mDebugMemo}) {
    EXPECT_EQ(m->font().family(), "DejaVu Sans Mono") << m->objectName().toStdString();
    EXPECT_EQ(m->font().pointSize(), 15) << m->objectName().toStdString();
  }
  f.SlotMemo(0)->setFont(QFont("Courier New", 11));
  f.btnSetFontClick();  // cancelled
  EXPECT_EQ(f.SlotMemo(0)->font().pointSize(), 11);
  EXPECT_EQ(f.mDebugMemo->font().pointSize(), 15);
  TForm1::FontDialogHook = nullptr;
}

TEST_F(MainWindowTest, ToolEventsSetTheInsertModeAndAssemble) {
  TForm1& f = Start();
  EXPECT_TRUE(f.bInsertMode);
  struct Step {
    int event;
    bool insert;
    const char* panel;
  };
  for (const Step& s : {Step{46, false, "over"}, Step{46, true, "ins"}, Step{46, false, "over"},
                        Step{47, true, "ins"}, Step{47, true, "ins"}, Step{8, true, "ins"}}) {
    f.EditorToolEvent(nullptr, s.event);
    EXPECT_EQ(f.bInsertMode, s.insert) << s.event;
    EXPECT_EQ(f.StatusPanels[1]->text(), s.panel) << s.event;
  }
  SetMain(" nop\n");
  for (int e : {7, 9, 37, 45, 50, 0}) f.EditorToolEvent(nullptr, e);
  EXPECT_TRUE(LogLines().isEmpty());
  f.EditorToolEvent(nullptr, 36);
  EXPECT_TRUE(f.bAssemblyOK);
  EXPECT_FALSE(LogLines().isEmpty());
}

// ---- the editor mode ------------------------------------------------------------------------

class EditCommandsEditorTest : public k41test::EditorWindowTest {
 protected:
  // A main source that includes the given files, by their full names.
  TForm1& StartWith(const std::string& mainText, const std::vector<std::pair<std::string, std::string>>& files) {
    std::string text;
    for (const auto& [name, body] : files) text += " INCLUDE \"" + dir.Write(name, body) + "\"\n";
    TForm1& f = Start({Q(dir.Write("main.asm", text + mainText))});
    f.btnAssemble->click();
    return f;
  }
  // Answers the modal find dialog with OK.
  void AcceptFindDialog(const QString& text, QRadioButton* origin, QRadioButton* scope) {
    app::TFindDlg& d = *form->FindDlg;
    d.cbFindStr->setEditText(text);
    origin->setChecked(true);
    scope->setChecked(true);
    QTimer::singleShot(0, &d, [&d] { d.accept(); });
  }
};

TEST_F(EditCommandsEditorTest, InsertKeysSetOneModeForEveryEditor) {
  TForm1& f = StartWith(" nop\n", {{"inc.asm", " nop\n"}});
  ASSERT_NE(f.SlotEditor(1), nullptr);
  EXPECT_TRUE(Editor(0).GetInsertMode());
  Editor(1).ProcessKey(k41::VK_INSERT, 0);
  EXPECT_EQ(f.StatusPanels[1]->text(), "over");
  EXPECT_FALSE(Editor(0).GetInsertMode());
  EXPECT_FALSE(Editor(1).GetInsertMode());
  Editor(0).ProcessKey(k41::VK_INSERT, k41::ssShift | k41::ssCtrl);
  Editor(0).ProcessKey(k41::VK_INSERT, k41::ssShift | k41::ssCtrl);
  EXPECT_EQ(f.StatusPanels[1]->text(), "ins");
  EXPECT_TRUE(Editor(1).GetInsertMode());
  // F7 to F9 are the window's own keys: the editors' events do nothing here.
  Editor(0).ProcessKey(k41::VK_F8, 0);
  EXPECT_TRUE(f.bInsertMode);
  // F5 assembles.
  f.mDebugMemo->clear();
  Editor(0).ProcessKey(k41::VK_F5, 0);
  EXPECT_TRUE(f.bAssemblyOK);
  EXPECT_FALSE(f.mDebugMemo->toPlainText().isEmpty());
}

TEST_F(EditCommandsEditorTest, NextTabStopsAtTheLastSlotAndPreviousAtTheFirst) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 1; i <= 33; ++i) files.push_back({QString("s%1.asm").arg(i).toStdString(), " nop\n"});
  TForm1& f = StartWith(" nop\n", files);
  ASSERT_NE(f.SlotEditor(32), nullptr);  // the 33rd include found no slot
  EXPECT_EQ(f.pcOrvo->count(), 33);
  f.pcMainApp->setCurrentWidget(f.tsVanTrel);
  f.EditorToolEvent(&Editor(0), 49);
  EXPECT_EQ(f.pcMainApp->currentWidget(), f.tsSource);
  EXPECT_EQ(f.ShownSlot(), 1);
  for (int i = 0; i < 40; ++i) f.EditorToolEvent(f.ActiveEditor(), 49);
  EXPECT_EQ(f.ShownSlot(), 32);
  Editor(32).ProcessKey(k41::VK_TAB, k41::ssCtrl);  // Ctrl+Tab: the previous tab
  EXPECT_EQ(f.ShownSlot(), 31);
  for (int i = 0; i < 40; ++i) f.EditorToolEvent(f.ActiveEditor(), 48);
  EXPECT_EQ(f.ShownSlot(), 0);
}

TEST_F(EditCommandsEditorTest, AnAssemblyMarksTheLinesOfEachSourceWithItsErrors) {
  // Two includes of one file name: each keeps its own marks.
  TForm1& f = StartWith(" nop\n bogus r2\n", {{"one/x.asm", " bogus r1\n nop\n"}, {"two/x.asm", " nop\n bogus r3\n"}});
  ASSERT_EQ(f.pcOrvo->tabText(1), f.pcOrvo->tabText(2));
  EXPECT_FALSE(f.bAssemblyOK);
  EXPECT_EQ(Editor(1).Line(1).ErrorMsg, "ESyntax Error");
  EXPECT_EQ(Editor(1).Line(2).ErrorMsg, "");
  EXPECT_EQ(Editor(2).Line(1).ErrorMsg, "");
  EXPECT_EQ(Editor(2).Line(2).ErrorMsg, "ESyntax Error");
  EXPECT_EQ(Editor(0).Line(4).ErrorMsg, "ESyntax Error");  // after the two INCLUDE lines
  // A source the slots never held gets no mark.
  asmb::Asm().Sources[40].ShortName = u"GONE.ASM";
  f.AddVanTrelError(40, 1, u"text", 'E');
  for (int32_t n : {0, 1, 2}) EXPECT_NE(Editor(n).Line(1).ErrorMsg, "Etext") << n;
  asmb::Asm().Sources[40].ShortName.clear();
  // The next assembly starts without the old marks.
  Editor(1).SetLineText(1, " nop");
  Editor(2).SetLineText(2, " nop");
  Editor(0).SetLineText(4, " nop");
  f.btnAssemble->click();
  EXPECT_TRUE(f.bAssemblyOK);
  for (int32_t n : {0, 1, 2})
    for (int32_t L = 1; Editor(n).IsValidLine(L); ++L) EXPECT_EQ(Editor(n).Line(L).ErrorMsg, "") << n << ":" << L;
}

TEST_F(EditCommandsEditorTest, FindRunsOnIntoTheNextSourceUnlessTheScopeIsTheCurrentFile) {
  TForm1& f = StartWith(" nop\n", {{"inc.asm", " nop\n nop\nxyz: nop ; xyz\n"}});
  app::TFindDlg& d = *f.FindDlg;
  f.pcOrvo->setCurrentIndex(0);
  // Cancel searches nothing and leaves the editors' settings alone.
  d.cbFindStr->setEditText("nop");
  QTimer::singleShot(0, &d, [&d] { d.reject(); });
  f.Find1Click();
  EXPECT_EQ(Editor(0).FindStg, "");
  AcceptFindDialog("xyz", d.rbEntireScope, d.rbCurrentFile);
  f.Find1Click();
  EXPECT_EQ(f.ShownSlot(), 0);
  EXPECT_EQ(Editor(1).FCurr, 1);

  AcceptFindDialog("xyz", d.rbEntireScope, d.rbOpenFiles);
  f.Find1Click();
  EXPECT_EQ(f.ShownSlot(), 1);
  EXPECT_EQ(Editor(1).FCurr, 3);
  EXPECT_EQ(Editor(1).FView.Column, 1);
  // Find next down and up from the caret.
  f.EditorFindNextDownRequest(&Editor(1));
  EXPECT_EQ(Editor(1).FView.Column, 12);
  f.EditorFindNextUpRequest(&Editor(1));
  EXPECT_EQ(Editor(1).FView.Column, 1);
  EXPECT_EQ(Editor(1).FindOptions().FindDirection, ctl::TFindDirection::FindReverse);
  EXPECT_EQ(d.cbFindStr->itemText(0), "xyz");
  EXPECT_TRUE(f.bFindFoundMuted);
  // Every editor took the settings.
  EXPECT_EQ(Editor(0).FindStg, "xyz");
  EXPECT_EQ(Editor(0).FindOptions().FindScope, ctl::TFindScope::FromStart);

  // The found event shows the sender's tab, but not while muted or assembling.
  f.pcOrvo->setCurrentIndex(0);
  f.EditorOnFindFound(&Editor(1));
  EXPECT_EQ(f.ShownSlot(), 0);
  f.bFindFoundMuted = false;
  f.btnAssemble->setText("ABORT!");
  f.EditorOnFindFound(&Editor(1));
  EXPECT_EQ(f.ShownSlot(), 0);
  f.btnAssemble->setText("Assemble");
  f.pcMainApp->setCurrentWidget(f.tsVanTrel);
  f.EditorOnFindFound(&Editor(1));
  EXPECT_EQ(f.pcMainApp->currentWidget(), f.tsSource);
  EXPECT_EQ(f.ShownSlot(), 1);
}

TEST_F(EditCommandsEditorTest, ADiagnosticMovesTheIncludesEditorAndTheIdleShowsTheCaret) {
  std::string inc;
  for (int i = 1; i <= 40; ++i) inc += i == 30 ? " bogus r1\n" : " nop\n";
  TForm1& f = StartWith(" nop\n", {{"inc.asm", inc}});
  const int row = int(LogLines().indexOf(QRegularExpression("^\"inc.asm\" .*Syntax Error$")));
  ASSERT_GE(row, 0);
  f.pcOrvo->setCurrentIndex(0);
  QTextCursor c(f.mDebugMemo->document()->findBlockByNumber(row));
  c.setPosition(c.position() + 1);
  f.mDebugMemo->setTextCursor(c);
  f.DebugMemoClick();
  EXPECT_EQ(f.StatusPanels[2]->text(), "30");
  EXPECT_EQ(Editor(1).FView.Row, 30);
  EXPECT_EQ(Editor(1).FView.Column, 1);
  EXPECT_EQ(f.ShownSlot(), 0);

  // The caret of the shown editor, or of slot 0's on a page without a text.
  Editor(0).MoveToXY(3, 2);
  f.pcMainApp->setCurrentWidget(f.tsVanTrel);
  f.IdleHandler();
  EXPECT_EQ(f.StatusPanels[0]->text(), "2:3");
  EXPECT_EQ(TForm1::GetEditorPosition(nullptr), u"");
}

}  // namespace
