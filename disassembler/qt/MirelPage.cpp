/*
 * Builds the disassembler's page and serves as the host the core calls back during a run. A click
 * on the button passes the page itself to Disassemble, which then asks it for the definition
 * lines, the switches and the binary files. Output lines collect in FOutput between BeginOutput
 * and EndOutput and reach the memo in one step at the end. FRunning covers the whole run and
 * blocks both buttons' actions meanwhile.
 */
#include "disassembler/qt/MirelPage.h"

#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "assembler/unFileMapping.h"
#include "platform/qt/SlotGuard.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

namespace emu {

namespace {

QPlainTextEdit* CourierMemo(QWidget* parent) {
  auto* m = new QPlainTextEdit(parent);
  QFont f(QStringLiteral("Courier New"));
  // The hint makes Qt choose another fixed-width font where Courier New is missing, so the columns
  // still line up.
  f.setStyleHint(QFont::Monospace);
  m->setFont(f);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  return m;
}

// Only one trailing empty line is dropped: the text "a", break, break has three blocks and gives
// "a" and an empty line.
std::vector<std::u16string> MemoLines(const QPlainTextEdit* memo) {
  std::vector<std::u16string> lines;
  for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
    lines.push_back(b.text().toStdU16String());
  // An empty memo has no lines, and a final line break ends the last one.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

TMirelPage::TMirelPage(MirelPageHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
  mDefn = CourierMemo(this);
  mOutput = CourierMemo(this);
  auto* group = new QGroupBox(QStringLiteral("MIREL Z80 Disassembler"), this);
  btnDisassemble = new QPushButton(QStringLiteral("Disassemble"), group);
  cbCommentAddr = new QCheckBox(QStringLiteral("CommentAddr"), group);
  cbCommentAddr->setToolTip(QStringLiteral("Add the address as a comment"));
  cbPlantOffsets = new QCheckBox(QStringLiteral("PlantOffsets"), group);
  cbPlantOffsets->setToolTip(QStringLiteral("Declare the y/z offsets"));
  cbUseRegisterNames = new QCheckBox(QStringLiteral("UseRegisterNames"), group);
  cbRenameInstructions = new QCheckBox(QStringLiteral("RenameInstructions"), group);
  btnCopyToOrvo = new QPushButton(QStringLiteral("CopyToOrvo"), group);
  auto* g = new QHBoxLayout(group);
  g->addWidget(btnDisassemble);
  for (QCheckBox* c : {cbCommentAddr, cbPlantOffsets, cbUseRegisterNames, cbRenameInstructions}) {
    c->setChecked(true);
    g->addWidget(c);
  }
  g->addWidget(btnCopyToOrvo);
  g->addStretch(1);

  auto* memos = new QHBoxLayout;
  memos->addWidget(mDefn, 1);
  memos->addWidget(mOutput, 1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(memos, 1);
  v->addWidget(group);

  // Created without a parent, so no Qt parent deletes it until a container adopts it; the memo
  // inside goes with it.
  FCodePage = new QWidget;
  MirelHexMemo = CourierMemo(FCodePage);
  (new QVBoxLayout(FCodePage))->addWidget(MirelHexMemo);

  // Guard passes exceptions to the host, since Qt does not support throwing out of a slot.
  connect(btnDisassemble, &QPushButton::clicked, this, [this] { Guard([this] { btnDisassembleClick(); }); });
  connect(btnCopyToOrvo, &QPushButton::clicked, this, [this] { Guard([this] { btnCopyToOrvoClick(); }); });
}

// The code page is a tab of the page control once embedded; until then it is
// ours.
TMirelPage::~TMirelPage() {
  if (!FCodePage->parent()) delete FCodePage;
}

void TMirelPage::Guard(const std::function<void()>& f) {
  k41::GuardSlot([this](const std::exception& e) { FHost.HandleException(e); }, f);
}

void TMirelPage::btnDisassembleClick() {
  // Pending messages are handled between definition lines; a second click
  // then must not start a run inside the run.
  if (FRunning) return;
  FRunning = true;
  try {
    Disassemble(*this);
  } catch (...) {
    // Without this reset, one failed run would leave both buttons dead.
    FRunning = false;
    throw;
  }
  FRunning = false;
}

void TMirelPage::btnCopyToOrvoClick() {
  // During a run the output memo is still cleared, so a copy would hand over no lines.
  if (FRunning) return;
  FHost.CopyToMainSource(MemoLines(mOutput));
}

std::vector<std::u16string> TMirelPage::DefinitionLines() { return MemoLines(mDefn); }
bool TMirelPage::CommentAddr() { return cbCommentAddr->isChecked(); }
bool TMirelPage::PlantOffsets() { return cbPlantOffsets->isChecked(); }
bool TMirelPage::UseRegisterNames() { return cbUseRegisterNames->isChecked(); }
bool TMirelPage::RenameInstructions() { return cbRenameInstructions->isChecked(); }

std::optional<std::string> TMirelPage::ReadBinaryFile(const std::u16string& name, size_t maxBytes) {
  // An empty name would otherwise resolve to the folder itself.
  if (name.empty()) return std::nullopt;
  std::string path = k41::NativePath(name);
  const std::string folder = FHost.DefinitionFolder();
  // A relative name always gets a folder, so even a one-letter name is a path
  // the file reader takes.
  if (path[0] != '/') {
    // The name "a.bin" becomes "src/a.bin" for the folder "src" or "src/", and "./a.bin" when
    // there is no folder.
    const std::string base = folder.empty() ? std::string(".") : folder;
    path = base + (base.ends_with('/') ? "" : "/") + path;
  }
  if (!k41::FileExists(path) || ::access(path.c_str(), R_OK) != 0) return std::nullopt;
  asmb::TMappedFile file(k41::FromUtf8(path), maxBytes);
  // The bytes are copied because the mapping object ends with this function; the explicit size
  // keeps zero bytes.
  return std::string(reinterpret_cast<const char*>(file.Content()), static_cast<size_t>(file.Size()));
}

void TMirelPage::BeginOutput() {
  // The caret is kept as line and column, because clearing the memo loses it.
  const QTextCursor c = mOutput->textCursor();
  FCaretLine = c.blockNumber();
  FCaretColumn = c.positionInBlock();
  FOutput.clear();
  mOutput->clear();
}

void TMirelPage::AppendOutput(const std::u16string& line) { FOutput << QString::fromStdU16String(line); }

void TMirelPage::EndOutput() {
  mOutput->setPlainText(FOutput.join(QLatin1Char('\n')));
  FOutput.clear();
  QTextBlock b = mOutput->document()->findBlockByNumber(FCaretLine);
  if (!b.isValid()) b = mOutput->document()->lastBlock();
  QTextCursor c(b);
  // A block's length counts its separator, hence the - 1. A caret at column 12 lands at column 3,
  // the end, when the line is now "nop".
  c.setPosition(b.position() + std::min(FCaretColumn, b.length() - 1));
  mOutput->setTextCursor(c);
}

void TMirelPage::ShowCode(const std::vector<std::u16string>& rows) {
  QStringList text;
  for (const std::u16string& r : rows) text << QString::fromStdU16String(r);
  MirelHexMemo->setPlainText(text.join(QLatin1Char('\n')));
}

// Repaints and timers run here, while key and mouse events stay queued for later.
void TMirelPage::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace emu
