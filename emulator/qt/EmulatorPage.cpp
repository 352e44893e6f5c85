/*
 * Puts up the emulator's panel of buttons, register fields, flag boxes, screen and digits, and
 * drives the machine from it. While FRunning is true, a 16 ms timer has the machine run one batch
 * of clocks into the shared buffer FScreen, then shows the registers, history and picture. Typed
 * register values reach the machine just when a run or a step starts; a flag click goes there at
 * once. Both the host and the machine are held by reference and must outlive the page.
 */
#include "emulator/qt/EmulatorPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "assembler/Evaluator.h"
#include "assembler/MemoryImage.h"
#include "platform/qt/QtControlHost.h"
#include "platform/qt/SlotGuard.h"
#include "platform/VirtualKeys.h"

namespace emu {

namespace {

// Register numbers for the status word and the PC, in the same numbering that a row's list index
// uses.
constexpr int kStatus = 126, kPc = 127;
constexpr int kHistoryLines = 8;
// Order matters: caption i belongs to status mask 32 >> i, so X is 32 and C is 1.
constexpr const char* kFlagCaptions[6] = {"X", "S", "V", "N", "Z", "C"};

// Pads with zeros to eight digits, so 255 gives 000000FF.
QString Hex8(uint32_t v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); }

QFont CourierNew() {
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::Monospace);
  return f;
}

}  // namespace

TEmulatorPage::TEmulatorPage(EmulatorPageHost& host, TK4180Machine& machine, QWidget* parent)
    : QWidget(parent), FHost(host), FMachine(machine), FScreen(static_cast<size_t>(kScreenPixels), 0) {
  auto* group = new QGroupBox(QStringLiteral("K4180"), this);
  auto* grid = new QGridLayout(group);

  btnRestart = new QPushButton(QStringLiteral("Restart"), group);
  btnRun = new QPushButton(QStringLiteral("Run"), group);
  btnStep = new QPushButton(QStringLiteral("Step"), group);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnRestart);
  buttons->addWidget(btnRun);
  buttons->addWidget(btnStep);
  grid->addLayout(buttons, 0, 0, 1, 2);

  eRegPC = new QLineEdit(QStringLiteral("00000000"), group);
  eRegStatus = new QLineEdit(QStringLiteral("00000000"), group);
  for (QLineEdit* e : {eRegPC, eRegStatus}) e->setFont(CourierNew());
  grid->addWidget(new QLabel(QStringLiteral("PC:"), group), 1, 0);
  grid->addWidget(eRegPC, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Status:"), group), 2, 0);
  grid->addWidget(eRegStatus, 2, 1);

  auto* flags = new QHBoxLayout;
  for (int i = 0; i < 6; ++i) {
    cbFlags[static_cast<size_t>(i)] = new QCheckBox(QString::fromLatin1(kFlagCaptions[i]), group);
    cbFlags[static_cast<size_t>(i)]->setProperty("Tag", 32 >> i);
    flags->addWidget(cbFlags[static_cast<size_t>(i)]);
    // The clicked signal comes from the user alone. setChecked does not emit it, so refreshing the
    // boxes from the status register does not write back to the machine.
    connect(cbFlags[static_cast<size_t>(i)], &QCheckBox::clicked, this, [this, i] { Guard([=, this] { cbFlagClick(i); }); });
  }
  grid->addLayout(flags, 3, 0, 1, 2);

  for (int k = 0; k < kRegisterRows; ++k) {
    auto* list = new QComboBox(group);
    auto* value = new QLineEdit(QStringLiteral("00000000"), group);
    value->setFont(CourierNew());
    list->setObjectName(QStringLiteral("cbRegName%1").arg(k));
    value->setObjectName(QStringLiteral("eReg%1").arg(k));
    cbRegName[static_cast<size_t>(k)] = list;
    eReg[static_cast<size_t>(k)] = value;
    grid->addWidget(list, 4 + k, 0);
    grid->addWidget(value, 4 + k, 1);
    // This signal also fires when code changes the index, which is why UpdateRegisterNames blocks
    // it while it refills a list.
    connect(list, &QComboBox::currentIndexChanged, this, [this] { Guard([this] { UpdateRegisterDisplay(); }); });
  }

  grid->addWidget(new QLabel(QStringLiteral("Clks per 16mS"), group), 4 + kRegisterRows, 0);
  jceCPU_Speed = new QLineEdit(QStringLiteral("2000000"), group);
  grid->addWidget(jceCPU_Speed, 4 + kRegisterRows, 1);
  connect(jceCPU_Speed, &QLineEdit::editingFinished, this, [this] { Guard([this] { CpuSpeedEdited(); }); });
  // Seeds FCpuSpeed and FCpuSpeedText from the default text, so that a later unreadable entry has
  // a value to fall back on.
  CpuSpeed();

  Image1 = new QLabel(this);
  Image1->setFixedSize(kScreenWidth, kScreenHeight);
  auto* leds = new QHBoxLayout;
  for (ctl::TKyvDigit& d : KyvDigit) {
    d.SetColor(k41::clBlack);
    d.SetOffColor(48);
    d.SetOnColor(k41::clRed);
    d.SetSegmentSize(6);
    d.SetValue(0);
    d.SetBounds(0, 0, 49, 73);
    auto* w = new k41::TQtControlHost(d, this);
    w->setFixedSize(49, 73);
    leds->addWidget(w);
  }
  mExecutionHistory = new QPlainTextEdit(this);
  mExecutionHistory->setFont(CourierNew());
  mExecutionHistory->setLineWrapMode(QPlainTextEdit::NoWrap);
  // No scroll bar under the lines: it would cover the last one, the line
  // that executes next.
  mExecutionHistory->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  {
    // Tall enough for its eight lines, beside the digits so that the page
    // still fits the window.
    QPlainTextEdit* m = mExecutionHistory;
    m->document()->setDocumentMargin(2);
    const int margins = 2 * (m->frameWidth() + static_cast<int>(m->document()->documentMargin()));
    m->setFixedHeight(QFontMetrics(m->font()).lineSpacing() * kHistoryLines + margins + 1);
  }
  leds->addWidget(mExecutionHistory, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(Image1);
  right->addLayout(leds);
  right->addStretch(1);
  right->setSpacing(2);
  auto* top = new QHBoxLayout(this);
  top->setContentsMargins(4, 2, 4, 2);  // the display and the history just fit the window's height
  top->addWidget(group);
  top->addLayout(right, 1);

  EmulationTimer = new QTimer(this);
  // The interval matches the field's caption: the number typed there is the budget for one tick.
  EmulationTimer->setInterval(16);
  EmulateStartTimer = new QTimer(this);
  EmulateStartTimer->setInterval(300);
  connect(EmulationTimer, &QTimer::timeout, this, [this] { Guard([this] { EmulationTimerTimer(); }); });
  connect(EmulateStartTimer, &QTimer::timeout, this, [this] { Guard([this] { EmulateStartTimerTimer(); }); });
  connect(btnRestart, &QPushButton::clicked, this, [this] { Guard([this] { btnRestartClick(); }); });
  connect(btnRun, &QPushButton::clicked, this, [this] { Guard([this] { btnRunClick(); }); });
  connect(btnStep, &QPushButton::clicked, this, [this] { Guard([this] { btnStepClick(); }); });

  // Comes last, so that the machine cannot call the page before its widgets exist.
  FMachine.SetEmulatorHost(this);
}

// Detaches the page so that the machine keeps no pointer to a destroyed object.
TEmulatorPage::~TEmulatorPage() { FMachine.SetEmulatorHost(nullptr); }

// Slots go through here because Qt does not support exceptions that leave a slot; they are handed
// to the host instead.
void TEmulatorPage::Guard(const std::function<void()>& f) {
  k41::GuardSlot([this](const std::exception& e) { FHost.HandleException(e); }, f);
}

// Clearing FRunning is enough to end a run: the next tick sees it and stops the timer. The names
// are reloaded before the values, which are looked up by list index.
void TEmulatorPage::btnRestartClick() {
  FRunning = false;
  FMachine.ResetEmulator();
  UpdateRegisterNames();
  UpdateRegisterDisplay();
  UpdateExecutionHistory();
  RedrawDisplay();
}

// Toggles between running and stopped. The timer is started before the fields are read, but its
// first tick has to wait for the event loop, so the typed values are in place by then.
void TEmulatorPage::btnRunClick() {
  NoteWhereStarted();
  FRunning = !FRunning;
  if (FRunning) {
    EmulationTimer->start();
    InputEmulatorValues();
  } else {
    EmulationTimer->stop();
    UpdateRegisterDisplay();
    UpdateExecutionHistory();
    RedrawDisplay();
  }
}

void TEmulatorPage::StopEmulation() {
  NoteWhereStarted();
  FRunning = false;
  EmulationTimer->stop();
  UpdateRegisterDisplay();
  UpdateExecutionHistory();
  RedrawDisplay();
}

// The fields are read first, so the step uses what was typed. A step during a run also ends that
// run, the timer stopping itself at its next tick.
void TEmulatorPage::btnStepClick() {
  NoteWhereStarted();
  InputEmulatorValues();
  FRunning = false;
  FMachine.RunEmulator(1, FScreen.data());
  UpdateRegisterDisplay();
  UpdateExecutionHistory();
  RedrawDisplay();
}

void TEmulatorPage::EmulationTimerTimer() {
  if (!FRunning) {
    EmulationTimer->stop();
    return;
  }
  // The speed field is read anew at each tick, so a change takes effect during a run, even before
  // the field loses focus.
  FMachine.RunEmulator(EmulatorBudget(CpuSpeed()), FScreen.data());
  // A breakpoint has stopped the run and shown everything already.
  if (!FRunning) return;
  UpdateRegisterDisplay();
  UpdateExecutionHistory();
  ShowScreen();
}

// Acts as a press of Run and therefore toggles: it starts a stopped machine and stops a running
// one.
void TEmulatorPage::EmulateStartTimerTimer() {
  EmulateStartTimer->stop();
  btnRunClick();
}

// Starting a timer that is already counting restarts it, so several calls within 300 ms lead to
// one press of Run.
void TEmulatorPage::StartEmulationSoon() {
  EmulateStartTimer->setSingleShot(true);
  EmulateStartTimer->start();
}

void TEmulatorPage::StepF7() { btnStepClick(); }
void TEmulatorPage::RunF8() { btnRunClick(); }
void TEmulatorPage::StopF9() {
  StopEmulation();
  // Must follow StopEmulation, whose register update can set the run line again. Clearing
  // FStartedAway then keeps later updates from marking a line.
  FHost.ClearRunLine();
  FStartedAway = false;
}

// Returns true for a key handled here, even if its action threw, since only the default case
// clears the result.
bool TEmulatorPage::FormKeyDown(uint16_t key) {
  bool taken = true;
  Guard([&] {
    switch (key) {
      case k41::VK_F7: StepF7(); break;
      case k41::VK_F8: RunF8(); break;
      case k41::VK_F9: StopF9(); break;
      default: taken = false;
    }
  });
  return taken;
}

void TEmulatorPage::UpdateRunCaption() { btnRun->setText(FRunning ? QStringLiteral("Stop") : QStringLiteral("Run")); }

// Changes one bit of the machine's own status, not of the typed text. With status 15 hex, ticking
// V (box 2, mask 8) gives 1D, and clearing it gives 15 again. The update that follows overwrites
// register text not yet entered.
void TEmulatorPage::cbFlagClick(int box) {
  const uint32_t tag = 32u >> box;
  uint32_t status = FMachine.GetEmulatorRegister(kStatus);
  status = cbFlags[static_cast<size_t>(box)]->isChecked() ? (status | tag) : (status & ~tag);
  FMachine.SetEmulatorRegister(kStatus, status);
  UpdateRegisterDisplay();
}

// A name missing from the list gives index -1 and is kept as the placeholder, so RegisterRowName
// can still return it and UpdateRegisterNames can select it once the list contains it.
void TEmulatorPage::SetRegisterRowName(int row, const QString& name) {
  QComboBox* list = cbRegName[static_cast<size_t>(row)];
  const int found = list->findText(name, Qt::MatchExactly);
  list->setPlaceholderText(found >= 0 ? QString() : name);
  list->setCurrentIndex(found);
}

QString TEmulatorPage::RegisterRowName(int row) const {
  const QComboBox* list = cbRegName[static_cast<size_t>(row)];
  return list->currentIndex() >= 0 ? list->currentText() : list->placeholderText();
}

void TEmulatorPage::UpdateRegisterNames() {
  for (int row = 0; row < kRegisterRows; ++row) {
    QComboBox* list = cbRegName[static_cast<size_t>(row)];
    // Name and index are taken before the list is cleared, which loses both.
    const QString text = RegisterRowName(row);
    const int index = list->currentIndex();
    // Without this, clearing and refilling would update the display from half-built lists; one
    // update after the loop replaces those.
    QSignalBlocker quiet(list);
    list->clear();
    for (const std::u16string& name : FMachine.EmulatorRegisterNames) list->addItem(QString::fromStdU16String(name));
    // An empty text names nothing: before the first assembly every name is
    // empty, and the last of them would move every row to the last register.
    int match = -1;
    for (int i = 0; i < list->count() && !text.isEmpty(); ++i)
      if (list->itemText(i) == text) match = i;
    // A name that is gone leaves the row at its old position, and a row that had no selection
    // stays at -1.
    list->setCurrentIndex(match >= 0 ? match : index);
  }
  UpdateRegisterDisplay();
}

void TEmulatorPage::UpdateRegisterDisplay() {
  const uint32_t pc = FMachine.GetEmulatorRegister(kPc), status = FMachine.GetEmulatorRegister(kStatus);
  eRegPC->setText(Hex8(pc));
  eRegStatus->setText(Hex8(status));
  // Status 11 hex, for example, ticks S (16) and C (1).
  for (int i = 0; i < 6; ++i) cbFlags[static_cast<size_t>(i)]->setChecked((status & (32u >> i)) != 0);
  for (int k = 0; k < kRegisterRows; ++k) {
    const int reg = cbRegName[static_cast<size_t>(k)]->currentIndex();
    // A row without a selection names no register.
    eReg[static_cast<size_t>(k)]->setText(reg >= 0 ? Hex8(FMachine.GetEmulatorRegister(reg)) : QString());
  }
  // The range test has to come first, because pc indexes Image. The source line is marked just
  // while this page is hidden and the run was started away from it.
  if (pc < kMemoryImageSize && FStartedAway && !FHost.EmulatorPageShown())
    FHost.SetRunLine(FMachine.Image[pc].SourceSlot, FMachine.Image[pc].SourceLine);
}

// Evaluates the text as an expression with hexadecimal as the default radix, so 10 means 16. The
// evaluator belongs to the host, so its radix is put back afterwards. On false, value is unchanged
// and the caller leaves the register alone.
bool TEmulatorPage::ReadField(QLineEdit* field, uint32_t& value) {
  asmb::TIntEval* eval = FHost.Evaluator();
  if (!eval) return false;
  const int32_t radix = eval->DefRadix();
  eval->SetDefRadix(16);
  eval->SetExpr(field->text().toStdU16String());
  bool ok = false;
  try {
    ok = eval->Evaluate();
  } catch (const asmb::EIntEvalDivByZero&) {
    // Does not evaluate: the register keeps its value, and the other fields
    // are still read.
  }
  eval->SetDefRadix(radix);
  // Keeps the low 32 bits, so a result of -1 is stored as FFFFFFFF.
  if (ok) value = static_cast<uint32_t>(eval->Val64);
  return ok;
}

// Rows are written from top to bottom after PC and status, so if two rows show the same register,
// the lower one decides. Rows without a selection and fields that do not evaluate are skipped.
void TEmulatorPage::InputEmulatorValues() {
  uint32_t v = 0;
  if (ReadField(eRegPC, v)) FMachine.SetEmulatorRegister(kPc, v);
  if (ReadField(eRegStatus, v)) FMachine.SetEmulatorRegister(kStatus, v);
  for (int k = 0; k < kRegisterRows; ++k) {
    const int reg = cbRegName[static_cast<size_t>(k)]->currentIndex();
    if (reg >= 0 && ReadField(eReg[static_cast<size_t>(k)], v)) FMachine.SetEmulatorRegister(reg, v);
  }
  // Read back from the machine after all writes, so the boxes show what it holds rather than what
  // was typed.
  const uint32_t status = FMachine.GetEmulatorRegister(kStatus);
  for (int i = 0; i < 6; ++i) cbFlags[static_cast<size_t>(i)]->setChecked((status & (32u >> i)) != 0);
}

void TEmulatorPage::UpdateExecutionHistory() {
  // The callback lets the machine fetch source text from the host by slot as it builds the lines.
  const auto lines =
      FMachine.ExecutionHistory([this](int32_t slot) { return FHost.SourceLines(slot); });
  QStringList text;
  for (const std::u16string& l : lines) text << QString::fromStdU16String(l);
  mExecutionHistory->setPlainText(text.join(QLatin1Char('\n')));
  // The last line is the one that executes next: keep it in view.
  mExecutionHistory->verticalScrollBar()->setValue(mExecutionHistory->verticalScrollBar()->maximum());
}

// Has the machine draw its present state into FScreen first; a timer tick instead shows the buffer
// as RunEmulator left it.
void TEmulatorPage::RedrawDisplay() {
  FMachine.RenderEmulatorScreen(FScreen.data());
  ShowScreen();
}

void TEmulatorPage::ShowScreen() {
  // QImage wraps the buffer without copying it, so FScreen must hold the full width times height
  // in 32-bit pixels, with four bytes per pixel in a row.
  Image1->setPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(FScreen.data()), kScreenWidth,
                                              kScreenHeight, kScreenWidth * 4, QImage::Format_RGB32)));
}

void TEmulatorPage::SetLedDigit(int digit, uint8_t segments) {
  // Digits count from 1, so digit 1 sets KyvDigit[0]; numbers outside 1 to 4 are ignored.
  if (digit >= 1 && digit <= 4) KyvDigit[static_cast<size_t>(digit - 1)].SetValue(segments);
}

// Text that is not a number yields the last accepted speed and leaves the field alone, so
// half-typed input does not disturb a run. The word nan parses successfully, hence the separate
// test.
double TEmulatorPage::CpuSpeed() {
  bool ok = false;
  const double v = jceCPU_Speed->text().trimmed().toDouble(&ok);
  if (!ok || std::isnan(v)) return FCpuSpeed;
  // The field is capped before its text is remembered, so FCpuSpeedText agrees with the capped
  // FCpuSpeed.
  if (v > kMaxTickClocks) jceCPU_Speed->setText(QString::number(kMaxTickClocks));
  FCpuSpeedText = jceCPU_Speed->text();
  FCpuSpeed = std::min<double>(v, kMaxTickClocks);
  return FCpuSpeed;
}

void TEmulatorPage::CpuSpeedEdited() {
  CpuSpeed();
  // Differs only when the entry was rejected: typing abc over 2000000 brings 2000000 back once
  // editing ends.
  if (jceCPU_Speed->text() != FCpuSpeedText) jceCPU_Speed->setText(FCpuSpeedText);
}

}  // namespace emu
