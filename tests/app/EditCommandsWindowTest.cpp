// The main window's commands on the shown text: the Edit menu, the memo
// find, the jump from a diagnostic, the fonts and the tool events; then the
// same commands on the editors of the editor mode.
#include "tests/app/MainWindowFixture.h"

#include <QClipboard>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBlock>

#include "app/qt/OurEditor.h"
#include "app/Settings.h"
#include "platform/KyvRegistry.h"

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
  EXPECT_EQ(offered.family(), "Courier New");
  EXPECT_EQ(offered.pointSize(), 13);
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

}  // namespace
