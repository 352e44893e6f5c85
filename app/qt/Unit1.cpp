/*
 * Builds the main window, brings the assembler and its companions up and down with it, and passes
 * user actions to their handlers. The constructor lays out tabs, menus and dialogs first, then
 * FormCreate readies the engine, settings and recent files; FormDestroy takes these down while the
 * widgets still exist. Handlers run inside Guard, which drops them during an assembly run unless
 * told otherwise and turns exceptions into a log entry and usually a box. IdleHandler refreshes
 * the status bar whenever the event loop is about to wait. Closing goes from closeEvent to
 * FormClose, which asks about unsaved work and stores the settings.
 */
#include "app/qt/Unit1.h"

#include <sys/stat.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextBlock>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>

#include "app/EditorSupport.h"
#include "app/TextTidy.h"
#include "app/qt/Dialogs.h"
#include "app/qt/MemoText.h"
#include "app/qt/OurEditor.h"
#include "assembler/Common.h"
#include "assembler/MemoryImage.h"
#include "assembler/MioAsm.h"
#include "assembler/OutputFiles.h"
#include "assembler/Reports.h"
#include "assembler/SymbolTable.h"
#include "assembler/Tokens.h"
#include "link/VanTrel.h"
#include "link/qt/VanTrelSerial.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/KyvRegistryStore.h"
#include "platform/qt/VaComm.h"
#include "disassembler/Disassembler_u1.h"
#include "emulator/K4180_Emulator.h"

namespace app {

// Set as the first step of the constructor, and cleared by the destructor only if it still points
// at that window.
TForm1* Form1 = nullptr;
// While set, these two answer in place of the real boxes and file dialogs, so the window can be
// driven without anyone at the screen.
TMessageBoxFn TForm1::MessageBoxHook;
TFileDialogFn TForm1::FileDialogHook;

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::u16string U(const QString& s) { return s.toStdU16String(); }

// A page whose controls need more room than the window has scrolls instead
// of widening the window.
QScrollArea* Scrolling(QWidget* page) {
  auto* scroll = new QScrollArea;
  // The page grows with the area and scrolls only below its minimum size. The area takes ownership
  // of the page.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(page);
  return scroll;
}

// Without wrapping, one line of text is one row, and long listing lines scroll sideways.
QPlainTextEdit* NewMemo(QWidget* parent, bool readOnly) {
  auto* m = new QPlainTextEdit(parent);
  m->setReadOnly(readOnly);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  return m;
}

constexpr const char* kMakerPage1 = "https://torvane-technology.example/orvo";
constexpr const char* kMakerPage2 = "https://torvane-technology.example/k4180";

}  // namespace

namespace {
// A message box centred on the screen: it knows its size only as it is shown.
class TCentredBox : public QMessageBox {
 public:
  // The box gets no parent; the main window is kept only to find the screen to centre on, and must
  // outlive the box.
  TCentredBox(const QWidget* main, Icon icon, const QString& title, const QString& text, StandardButtons buttons)
      : QMessageBox(icon, title, text, buttons), FMain(main) {}

 protected:
  // The screen is looked up when the centring asks for it, not here. A window without a screen
  // gives an empty rectangle.
  void showEvent(QShowEvent* e) override {
    QMessageBox::showEvent(e);
    const QWidget* main = FMain;
    CentreWhenFramed(this, [main] { return main->screen() ? main->screen()->geometry() : QRect(); }, main);
  }

 private:
  const QWidget* FMain;
};
}  // namespace

// The "&Reopen" menu's items as the recent-files list places them.
class TQtHistoryMenu : public THistoryMenu {
 public:
  TQtHistoryMenu(QMenu* menu, TForm1* form) : FMenu(menu), FForm(form) {}
  // Separators count as items too, so indexes passed to Insert and Remove must include them.
  int32_t Count() override { return int32_t(FMenu->actions().size()); }
  void Insert(int32_t index, const std::u16string& caption, int32_t tag, bool separator) override {
    const QList<QAction*> acts = FMenu->actions();
    // An index outside the menu leaves no item to insert before, and Qt then appends. With three
    // items, index 1 goes before the second and index 3 goes to the end.
    QAction* before = index >= 0 && index < acts.size() ? acts[index] : nullptr;
    auto* a = new QAction(FMenu);
    if (separator) {
      a->setSeparator(true);
    } else {
      a->setText(Q(caption));
      a->setData(tag);
      // The tag is captured by value, so an item keeps reporting the number it was placed with
      // even when its position in the menu shifts.
      QObject::connect(a, &QAction::triggered, FForm,
                       [f = FForm, tag] { f->Guard([f, tag] { f->HistoryFiles.ItemClick(tag); }); });
    }
    FMenu->insertAction(before, a);
  }
  // removeAction only detaches the item, so it is deleted as well; otherwise each rebuild of the
  // list would leave its old items behind in the menu's children. An index out of range is
  // ignored.
  void Remove(int32_t index) override {
    const QList<QAction*> acts = FMenu->actions();
    if (index < 0 || index >= acts.size()) return;
    FMenu->removeAction(acts[index]);
    delete acts[index];
  }

 private:
  QMenu* FMenu;
  TForm1* FForm;
};

// Qt may not know the program's path; the name in the application folder then stands in, so
// callers get a path to split either way.
std::u16string TForm1::AppPath() {
  const QString p = QCoreApplication::applicationFilePath();
  return p.isEmpty() ? asmb::PathInAppFolder(u"orvo") : U(p);
}

// ---- the guard -------------------------------------------------------------------

void TForm1::Guard(const std::function<void()>& handler, bool allowDuringRun) {
  // A dropped call is silent: the handler does not run later, and variables it would have set keep
  // their values. Callers that read a result afterwards must therefore give it a starting value.
  if (FRunning && !allowDuringRun) return;
  try {
    handler();
  } catch (const std::exception& e) {
    HandleException(&e);
  } catch (...) {
    HandleException(nullptr);
  }
}

// Goes to standard error first, so the message is out even if writing to the debug log fails.
void TForm1::LogFailure(const std::u16string& text) {
  std::fprintf(stderr, "orvo: %s\n", k41::ToUtf8(text).c_str());
  DebugLog(text);
}

// A null pointer stands for something thrown that is not a standard exception. Memory exhaustion
// gets its own wording, and other errors show their own text, read as UTF-8.
void TForm1::HandleException(const std::exception* e) {
  // Nothing that failed goes unsaid: standard error and the debug log get
  // every one, the user sees it once in a box. The serial component's errors
  // get no box, so that a port that keeps failing cannot bury the window.
  const QString what = !e ? QString("An unknown error occurred")
                       : dynamic_cast<const std::bad_alloc*>(e) ? QString("Out of memory")
                                                                 : QString::fromUtf8(e->what());
  LogFailure(what.toStdU16String());
  if (dynamic_cast<const k41::EVaCommError*>(e)) return;
  // A failure inside the box's own event loop is not shown over it.
  if (FShowingException) return;
  // The initialiser raises the flag and binds to it in one step. The destructor lowers it even
  // when the box throws; a flag left up would suppress later error boxes.
  struct TShowing {
    bool& on;
    ~TShowing() { on = false; }
  } showing{FShowingException = true};
  Box(TBoxKind::Error, what, QMessageBox::Ok);
}

// ---- building the window ------------------------------------------------------------

TForm1::TForm1(const QStringList& args, QWidget* parent) : QMainWindow(parent) {
  Form1 = this;
  // The self-drawn controls of the pages schedule their timers through it.
  FPlatform = std::make_unique<k41::TQtPlatform>();
  BuildWindow();
  ConnectEditCommands();
  HistoryForm = new THistoryForm(nullptr);
  AboutForm = new TAboutForm(HistoryForm);
  AboutForm->CentreOver = this;
  MirelHelp = new TMirelHelp(nullptr);
  FindDlg = new TFindDlg(this);
  // A failure during start-up is reported like any other and does not leave the constructor, so
  // the window still comes up with whatever was set up before it.
  Guard([&] { FormCreate(args); });
}

TForm1::~TForm1() {
  // Comes before any deletion, since it still uses the serial page, the option group and the
  // editors.
  FormDestroy();
  // The disassembler page looks at its code page's tab as it goes.
  delete MirelPage;
  MirelPage = nullptr;
  // AboutForm was created on HistoryForm and so goes before it. These dialogs and MirelHelp do not
  // have the main window as parent and are deleted by hand.
  delete AboutForm;
  delete HistoryForm;
  delete MirelHelp;
  if (Form1 == this) Form1 = nullptr;
}

// Pages appear in the order of these calls. Later code finds a tab by its widget with indexOf, so
// hiding or reordering tabs needs no fixed numbers.
QWidget* TForm1::AddPage(QWidget* page, const char* name, const QString& caption) {
  page->setObjectName(name);
  pcMainApp->addTab(page, caption);
  return page;
}

void TForm1::BuildWindow() {
  setWindowTitle("Orvo K4180 grumpy assembler");
  resize(1180, 821);
  pcMainApp = new QTabWidget(this);
  pcMainApp->setObjectName("pcMainApp");
  setCentralWidget(pcMainApp);
  // The plot follows the page: it is set up when shown and let go when left.
  connect(pcMainApp, &QTabWidget::currentChanged, this, [this](int) {
    Guard([this] {
      QWidget* now = pcMainApp->currentWidget();
      // Leaving is handled before entering, and ScanResultsShown remembers whether the plot is set
      // up. A change between two other pages thus calls neither method, and Exit is called only
      // after the page was shown.
      if (ScanResultsShown && now != tsScanResults) ScanResultsPage->tsScanResultsExit();
      ScanResultsShown = now == tsScanResults;
      if (ScanResultsShown) ScanResultsPage->tsScanResultsEnter();
    });
  });

  // Source page: source tabs over the debug log, the "Orvo" group at the foot.
  tsSource = AddPage(new QWidget, "tsSource", "Orvo (assembler)");
  auto* sl = new QVBoxLayout(tsSource);
  sl->setContentsMargins(2, 2, 2, 2);
  Splitter1 = new QSplitter(Qt::Vertical, tsSource);
  Splitter1->setObjectName("Splitter1");
  pcOrvo = new QTabWidget(Splitter1);
  pcOrvo->setObjectName("pcOrvo");
  mDebugMemo = NewMemo(Splitter1, true);
  mDebugMemo->setObjectName("mDebugMemo");
  mDebugMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Splitter1->addWidget(pcOrvo);
  Splitter1->addWidget(mDebugMemo);
  Splitter1->setSizes({560, 140});
  // A taller or shorter window gives or takes the source tabs' room; the log keeps its height.
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  // The filter lets eventFilter apply the stored height of the source tabs once the splitter has a
  // real size; the sizes above are only the starting split.
  Splitter1->installEventFilter(this);
  sl->addWidget(Splitter1, 1);
  gbAssemble = new QGroupBox("Orvo", tsSource);
  gbAssemble->setObjectName("gbAssemble");
  gbAssemble->setFixedHeight(asmb::kOptionGroupBaseHeight);
  // The group's own resize events drive FormResize, which keeps the flush button at the right
  // edge.
  gbAssemble->installEventFilter(this);
  sl->addWidget(gbAssemble);
  auto label = [&](const char* text, int x) {
    auto* l = new QLabel(text, gbAssemble);
    l->move(x, 22);
    return l;
  };
  label("Errors :", 8);
  L_Errors = label("0", 60);
  label("Undefined:", 100);
  L_Undef = label("0", 170);
  label("Redefined:", 210);
  L_Redef = label("0", 280);
  for (QLabel* l : {L_Errors, L_Undef, L_Redef}) l->setMinimumWidth(36);
  L_Errors->setObjectName("L_Errors");
  L_Undef->setObjectName("L_Undef");
  L_Redef->setObjectName("L_Redef");
  auto button = [&](const char* name, const char* text, int x, int w) {
    auto* b = new QPushButton(text, gbAssemble);
    b->setObjectName(name);
    b->setGeometry(x, 16, w, 28);
    return b;
  };
  btnAssemble = button("btnAssemble", "Assemble", 330, 110);
  btnVanTrel = button("btnVanTrel", "VanTrel", 450, 90);
  btnAssembleThenEmulate = button("btnAssembleThenEmulate", "Assemble Then Emulate", 550, 180);
  // The x of 1000 is only a starting place; FormResize moves the button as soon as the group gets
  // its width.
  btnFlushOptions = button("btnFlushOptions", "FlushOptions", 1000, 95);

  tsOptions = AddPage(new QWidget, "tsOptions", "Options");
  btnOptionAssemble = new QPushButton("Assemble", tsOptions);
  btnOptionAssemble->setObjectName("btnOptionAssemble");
  btnOptionAssemble->setGeometry(8, 8, 100, 28);

  VanTrelPage = new lnk::TVanTrelPage(*this);
  // The tab holds the scroll area, not the page inside it. Code that compares with currentWidget
  // or calls indexOf must use tsVanTrel, and code that calls the page's methods must use
  // VanTrelPage.
  tsVanTrel = AddPage(Scrolling(VanTrelPage), "tsVanTrel", "VanTrel");
  tsOrvoCode = AddPage(new QWidget, "tsOrvoCode", "Orvo Code");
  OrvoHexMemo = NewMemo(tsOrvoCode, true);
  OrvoHexMemo->setObjectName("OrvoHexMemo");
  (new QVBoxLayout(tsOrvoCode))->addWidget(OrvoHexMemo);
  tsOrvoSyms = AddPage(new QWidget, "tsOrvoSyms", "Orvo Symbols");
  mSymbols = NewMemo(tsOrvoSyms, true);
  mSymbols->setObjectName("mSymbols");
  (new QVBoxLayout(tsOrvoSyms))->addWidget(mSymbols);
  MirelPage = new emu::TMirelPage(*this);
  // One object supplies two tabs, its own widget here and its code page below. The destructor
  // deletes it by hand before Qt clears the remaining tabs, because it looks at the second one
  // while going.
  tsMirel = AddPage(MirelPage, "tsMirel", "Mirel (disassembler)");
  mDefn = MirelPage->mDefn;
  tsMirelCode = AddPage(MirelPage->CodePage(), "tsMirelCode", "MirelCode");
  tsConfiguration = AddPage(BuildConfigPage(), "tsConfiguration", "Config");
  tsEditorSettings = AddPage(new QWidget, "tsEditorSettings", "tsEditorSettings");
  mEditorFiles = NewMemo(tsEditorSettings, false);
  mEditorFiles->setObjectName("mEditorFiles");
  {
    QStringList text;
    // Shows the texts of the editor's support files as one editable document, a line per entry.
    for (const std::u16string& l : EditorSupportText()) text << Q(l);
    mEditorFiles->setPlainText(text.join('\n'));
  }
  (new QVBoxLayout(tsEditorSettings))->addWidget(mEditorFiles);
  ScanResultsPage = new lnk::TScanResultsPage(*this);
  tsScanResults = AddPage(Scrolling(ScanResultsPage), "tsScanResults", "Scan Results");
  EmulatorPage = new emu::TEmulatorPage(*this, emu::CurrentMachine());
  tsEmulator = AddPage(Scrolling(EmulatorPage), "tsEmulator", "Emulator");

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  setStatusBar(StatusBar1);
  const int widths[3] = {60, 350, 50};
  for (int i = 0; i < 3; ++i) {
    // Panel 0 shows the caret position, which IdleHandler fills in.
    StatusPanels[size_t(i)] = new QLabel(StatusBar1);
    StatusPanels[size_t(i)]->setFixedWidth(widths[i]);
    StatusPanels[size_t(i)]->setFrameShape(QFrame::Panel);
    StatusPanels[size_t(i)]->setFrameShadow(QFrame::Sunken);
    StatusBar1->addWidget(StatusPanels[size_t(i)]);
  }

  // The form sees F7, F8 and F9 before its controls: the emulator's keys.
  for (const auto& [qtKey, vk] : {std::pair{Qt::Key_F7, 118}, {Qt::Key_F8, 119}, {Qt::Key_F9, 120}}) {
    auto* a = new QAction(this);
    a->setShortcut(qtKey);
    a->setShortcutContext(Qt::WindowShortcut);
    // FormKeyDown gets 118, 119 or 120 for F7, F8 or F9, the same codes eventFilter works out for
    // editors. The code is copied into the lambda, as the loop variable is gone when the key is
    // pressed.
    connect(a, &QAction::triggered, this, [this, key = uint16_t(vk)] { Guard([this, key] { EmulatorPage->FormKeyDown(key); }); });
    addAction(a);
  }

  BuildMenus();

  // The two assembly buttons pass true and so still reach their handlers during a run. Clicks on
  // the other buttons below are dropped until it ends.
  connect(btnAssemble, &QPushButton::clicked, this, [this] { Guard([this] { btnAssembleClick(); }, true); });
  connect(btnAssembleThenEmulate, &QPushButton::clicked, this,
          [this] { Guard([this] { btnAssembleThenEmulateClick(); }, true); });
  connect(btnVanTrel, &QPushButton::clicked, this, [this] { Guard([this] { pcMainApp->setCurrentWidget(tsVanTrel); }); });
  connect(btnFlushOptions, &QPushButton::clicked, this, [this] { Guard([this] { btnFlushOptionsClick(); }); });
  connect(btnOptionAssemble, &QPushButton::clicked, this, [this] { Guard([this] { btnOptionAssembleClick(); }); });
  // toggled comes only when the state changes, so it cannot be relied on for the first hiding of
  // the two tabs; FormCreate hides them itself.
  connect(cbEnableMirel, &QCheckBox::toggled, this, [this](bool on) {
    Guard([this, on] {
      pcMainApp->setTabVisible(pcMainApp->indexOf(tsMirel), on);
      pcMainApp->setTabVisible(pcMainApp->indexOf(tsMirelCode), on);
    });
  });
  connect(btnSetFont, &QPushButton::clicked, this, [this] { Guard([this] { btnSetFontClick(); }); });
  connect(btnSetSerialPort, &QPushButton::clicked, this,
          [this] { Guard([this] { VanTrelPage->TryToOpenSerialPort(jceVanTrelPort->value()); }); });
}

QWidget* TForm1::BuildConfigPage() {
  auto* page = new QWidget;
  // One column: the check boxes' captions are long and never wrap.
  auto* left = new QVBoxLayout(page);
  // Both names mean the same layout, so the groups added to either follow one another down the
  // page.
  QVBoxLayout* right = left;
  // The boxes are made without a parent and get one when their layout is attached to a widget; one
  // that is never added to a layout would leak.
  auto check = [](const char* name, const char* caption) {
    auto* c = new QCheckBox(caption);
    c->setObjectName(name);
    return c;
  };
  auto note = [](const char* text) {
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    return l;
  };

  auto* ed = new QGroupBox("Editor options");
  auto* el = new QVBoxLayout(ed);
  btnSetFont = new QPushButton("Set Editor Font");
  btnSetFont->setObjectName("btnSetFont");
  auto* fontRow = new QHBoxLayout;
  fontRow->addWidget(btnSetFont);
  fontRow->addWidget(note("Only the font name and size are persistent, sorry."), 1);
  el->addLayout(fontRow);
  cbSyntaxHighlighting = check("cbSyntaxHighlighting",
                               "Use syntax highlighting editor - only takes effect after orvo is restarted... "
                               "(Experimental implementation) ");
  el->addWidget(cbSyntaxHighlighting);
  for (const char* t :
       {"An editor that does things the way I like them done, most of which predates the x86 let alone windows, so "
        "don't expect compatibility...",
        "This version has most of the interesting functionality disabled; some I don't want to give away, the rest "
        "is too  much trouble to document.",
        "Not an easy creature to use (from the application writer's POV) outside our development tool environment, "
        "so this may misbehave.",
        "Not recommended  for single source files larger than 10,000 lines or so - the undo stack in this "
        "implementation doesn't like them...",
        "Enabling this will cause some support files to be written in the directory that  Orvo is running in...  "
        "These can be edited to customise it.",
        "Use the mouse scroll wheel when pointing at the error marker or general marker fields. Save sources as "
        "formatted to preserve the marks."})
    el->addWidget(note(t));
  cbAutoSave = check("cbAutoSave", "Save source files on assemble ");
  el->addWidget(cbAutoSave);
  auto* backupRow = new QHBoxLayout;
  backupRow->addWidget(new QLabel("Create this many backup files ->"));
  jceBackupCount = new QSpinBox;
  jceBackupCount->setObjectName("jceBackupCount");
  // Zero is allowed and means no backup files; nine, the upper limit, is what a user without
  // stored settings starts from.
  jceBackupCount->setRange(0, 9);
  jceBackupCount->setValue(9);
  backupRow->addWidget(jceBackupCount);
  cbSeparateDirs = check("cbSeparateDirs", "In separate dirs");
  backupRow->addWidget(cbSeparateDirs);
  backupRow->addStretch(1);
  el->addLayout(backupRow);
  cbShowAssemblyData = check("cbShowAssemblyData", "Show Assembly Data");
  el->addWidget(cbShowAssemblyData);
  left->addWidget(ed);

  auto* as = new QGroupBox("Assembler options");
  auto* al = new QVBoxLayout(as);
  cbORG_Change = check("cbORG_Change", "Show ORG statements that change the position. Useful for checking ROM sources");
  cbSilentOctal = check("cbSilentOctal", "Do not warn about leading zero octal constants.");
  cbExecutingChecks = check("cbExecutingChecks",
                            "Do not attempt to warn about executing undefined space or data or missing proc returns.");
  cbDontPlantUnrefProcs = check("cbDontPlantUnrefProcs", "Don't plant unreferenced procs");
  for (QCheckBox* c : {cbORG_Change, cbSilentOctal, cbExecutingChecks, cbDontPlantUnrefProcs}) al->addWidget(c);
  right->addWidget(as);

  auto* ds = new QGroupBox("Disassembler options");
  cbEnableMirel = check("cbEnableMirel", "Enable Mirel - an K4180 disassembler.");
  (new QVBoxLayout(ds))->addWidget(cbEnableMirel);
  right->addWidget(ds);

  auto* vt = new QGroupBox("VanTrel options");
  auto* vl = new QHBoxLayout(vt);
  jceVanTrelPort = new QSpinBox;
  jceVanTrelPort->setObjectName("jceVanTrelPort");
  // Ports count from 1. Changing the number does nothing by itself: the button beside it tries to
  // open the port.
  jceVanTrelPort->setRange(1, 256);
  jceVanTrelPort->setValue(1);
  btnSetSerialPort = new QPushButton("<- Set VanTrel serial port ");
  btnSetSerialPort->setObjectName("btnSetSerialPort");
  btnSetSerialPort->setToolTip("Serial port that connects to the K4180 SoC");
  vl->addWidget(jceVanTrelPort);
  vl->addWidget(btnSetSerialPort);
  vl->addStretch(1);
  right->addWidget(vt);

  gbDebugging = new QGroupBox("Debugging options - my debugging options for orvo, you'd better leave these alone...");
  // Built like the other groups so that its check boxes exist and can be read, but FormCreate
  // hides it.
  gbDebugging->setObjectName("gbDebugging");
  auto* dl = new QVBoxLayout(gbDebugging);
  cbDetailedReports = check("cbDetailedReports", "Detailed Reports");
  cbShowItems = check("cbShowItems", "ShowItems");
  dl->addWidget(cbDetailedReports);
  dl->addWidget(cbShowItems);
  right->addWidget(gbDebugging);
  right->addStretch(1);
  return Scrolling(page);
}

void TForm1::BuildMenus() {
  // Menu commands made here are guarded without the exception for runs, so choosing one during a
  // run does nothing. Exit and the context menu's Assemble are connected by hand because they must
  // get through.
  auto act = [this](QMenu* m, const char* text, std::function<void()> f) {
    QAction* a = m->addAction(text);
    connect(a, &QAction::triggered, this, [this, f] { Guard(f); });
    return a;
  };
  QMenu* file = menuBar()->addMenu("File");
  act(file, "&New", [this] { New1Click(); });
  act(file, "&Open", [this] { Open1Click(); });
  file->addSeparator();
  mnuReopen = file->addMenu("&Reopen");
  mnuReopen->setObjectName("mnuReopen");
  file->addSeparator();
  act(file, "&Save", [this] { SaveClick(); });
  act(file, "Save &As", [this] { SaveAsClick(); });
  file->addSeparator();
  act(file, "Save All", [this] { SaveAllClick(); });
  file->addSeparator();
  // Exit during a run closes once the run has ended, as the window's own close does.
  connect(file->addAction("E&xit"), &QAction::triggered, this, [this] { Guard([this] { close(); }, true); });

  QMenu* edit = menuBar()->addMenu("Edit");
  act(edit, "Cut", [this] { Cut1Click(); });
  act(edit, "Copy", [this] { Copy1Click(); });
  act(edit, "Paste", [this] { Paste1Click(); });
  edit->addSeparator();
  act(edit, "Tidy Text", [this] { mnuTextTidyClick(); });
  edit->addSeparator();
  act(edit, "Find", [this] { Find1Click(); });
  // Replace was never finished: the item stays disabled.
  act(edit, "Replace", [] {})->setEnabled(false);

  QMenu* help = menuBar()->addMenu("&Help");
  act(help, "&FitToScreen", [this] { mnuShrinkClick(); });
  help->addSeparator();
  act(help, "&About...", [this] { About1Click(); });
  help->addSeparator();
  act(help, "Torvane Technology on the web", [] { QDesktopServices::openUrl(QUrl(kMakerPage1)); });
  act(help, "K4180 SoC on the web", [] { QDesktopServices::openUrl(QUrl(kMakerPage2)); });
  help->addSeparator();
  act(help, "Mirel &Syntax", [this] { mnuMirelHelpClick(); });

  // With this policy the tab widget's own actions form its context menu, in the order they are
  // added, so no menu has to be built or shown by code.
  pcMainApp->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* assemble2 = new QAction("&Assemble", pcMainApp);
  connect(assemble2, &QAction::triggered, this, [this] { Guard([this] { AssBTNClick(); }, true); });
  pcMainApp->addAction(assemble2);
  auto* disassemble = new QAction("&Disassemble", pcMainApp);
  connect(disassemble, &QAction::triggered, this, [this] { Guard([this] { MirelPage->btnDisassembleClick(); }); });
  puShowCode = new QAction("&Show Code", pcMainApp);
  connect(puShowCode, &QAction::triggered, this, [this] { Guard([this] { puShowCodeClick(); }); });
  pcMainApp->addAction(disassemble);
  pcMainApp->addAction(puShowCode);
  connect(cbShowAssemblyData, &QCheckBox::toggled, this, [this](bool) { Guard([this] { cbShowAssemblyDataClick(); }); });
}

// ---- start-up ------------------------------------------------------------------------

void TForm1::FormCreate(const QStringList& args) {
  // Steps here depend on earlier ones: the identifier table and support files precede the first
  // source slot, the slot precedes the settings, and the recent-files callbacks precede the menu
  // they serve.
  emu::CurrentMachine().CreateEmulatorTimer();
  emu::ResetDisassemblerRegisterNames();
  FaradayMax = 1.0;
  IdentHashTrieK41 = std::make_unique<asmb::TStringHashTrie>();
  IdentHashTrieK41->SetCaseSensitive(true);
  // A choice that cannot be read counts as no, and start-up goes on without the syntax editor.
  try {
    UseVanTrelEditor = ReadUseVanTrelEditor();
  } catch (...) {
    UseVanTrelEditor = false;
  }
  // The files must be on disk before a slot is added, because an editor loads its key map while it
  // is being constructed.
  if (UseVanTrelEditor) WriteEditorSupportFiles();
  InitOrvoEditor();
  // Tabs are hidden, not removed, so their pages and controls stay usable by code and can be shown
  // again.
  pcMainApp->setTabVisible(pcMainApp->indexOf(tsEditorSettings), false);
  pcMainApp->setTabVisible(pcMainApp->indexOf(tsMirel), false);
  pcMainApp->setTabVisible(pcMainApp->indexOf(tsMirelCode), false);
  pcMainApp->setTabVisible(pcMainApp->indexOf(tsOptions), false);
  cbEnableMirel->setChecked(false);
  pcMainApp->setCurrentWidget(tsSource);
  AddSourceSlot(kNewSourceName);
  gbDebugging->hide();
  UpdateTabName(0);
  ClearMemoryImage();
  // The host and the observer are registered before the assembler initialises, so that anything it
  // reports or changes in doing so already reaches the window.
  asmb::SetAssemblerHost(this);
  asmb::SetOptionObserver(this);
  asmb::InitAssembler();

  ExtractFromRegistry(args);
  {
    // Settings that cannot be read give the defaults; the user hears why.
    const std::string settings = k41::RegistryFileName();
    std::string bytes;
    struct stat st;
    // A missing file is a normal first start and is not mentioned; only something that exists but
    // cannot be read is. lstat does not follow links, so a link to a missing target counts as
    // existing and is reported.
    if (!settings.empty() && lstat(settings.c_str(), &st) == 0 && !k41::ReadWholeFile(settings, bytes))
      DebugLog(u"Cannot read the settings " + k41::FromUtf8(settings) + u": " +
               k41::FromUtf8(k41::FileErrorText(errno)) + u"; the defaults are used");
  }
  emu::ClearLabels();
  // The signal comes each time the event loop is about to sleep, which makes it the idle hook.
  // Passing true keeps the status bar and captions current during a run.
  if (auto* d = QAbstractEventDispatcher::instance())
    connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] { Guard([this] { IdleHandler(); }, true); });

  // The form owns this adapter and the list only points to it, which is why FormDestroy detaches
  // it before the form's members go.
  FHistoryMenu = std::make_unique<TQtHistoryMenu>(mnuReopen, this);
  HistoryFiles.MaxItems = 20;
  HistoryFiles.IniKey = u"History Files";
  HistoryFiles.OnError = [this](const std::u16string& text) {
    Box(TBoxKind::Error, Q(text), QMessageBox::Ok);
  };
  // The position is ignored: the name alone decides which file is opened.
  HistoryFiles.OnClickHistoryItem = [this](int32_t, const std::u16string& name) {
    HistoryFilesClickHistoryItem(name);
  };
  HistoryFiles.OnWriteError = [this](const std::u16string& text) { LogFailure(text); };
  HistoryFiles.SetParentMenu(FHistoryMenu.get());
  {
    // Named after the program; kept with the settings, since the program's
    // own folder is not writable once it is installed.
    const std::u16string app = AppPath();
    // For a program at /opt/orvo/orvo.bin the name part is orvo.bin, cut at the last dot to orvo,
    // giving orvo.ini; LocalPath becomes /opt/orvo/ with its slash. A dot in first place is kept,
    // so .orvo does not become an empty name.
    const size_t slash = app.find_last_of(u'/');
    std::u16string ini = slash == std::u16string::npos ? app : app.substr(slash + 1);
    const size_t dot = ini.find_last_of(u'.');
    if (dot != std::u16string::npos && dot > 0) ini.resize(dot);
    const std::string folder = k41::SettingsFolder();
    // The folder is created now because on a first start nothing else may have made it before the
    // list is written.
    if (!folder.empty()) k41::ForceDirectories(folder);
    HistoryFiles.IniFile = UserFilePath(ini + u".ini");
    HistoryFiles.LocalPath = slash == std::u16string::npos ? std::u16string() : app.substr(0, slash + 1);
  }
  HistoryFiles.UpdateParentMenu();
  lnk::CreateConsoleEvaluator();
}

void TForm1::IdleHandler() {
  // The dispatcher outlives the window, so a late call must not touch what FormDestroy has
  // released.
  if (FDestroyed) return;
  if (isVisible()) FPendingOrvoHeight = -1;  // laid out: the splitter is the user's again
  QString t;
  if (QPlainTextEdit* m = ActiveMemo()) {
    const QTextCursor c = m->textCursor();
    // Qt counts blocks and columns from 0 and the display from 1: a caret at the start of the
    // third line shows 3:1.
    t = QString("%1:%2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1);
  } else if (ctl::TKyvEditor* ed = ActiveEditor()) {
    t = QString::fromStdU16String(GetEditorPosition(ed));
  }
  // With neither kind of editor active the last position stays. The label is touched only on a
  // change, since this runs before each wait and should not give the loop new work every time.
  if (!t.isEmpty() && StatusPanels[0]->text() != t) StatusPanels[0]->setText(t);
  EmulatorPage->UpdateRunCaption();
  if (pcMainApp->currentWidget() == tsSource) UpdateDebugOverlay();
}

void TForm1::FormDestroy() {
  // Makes a second call harmless. The flag is raised before the rest so that IdleHandler stands
  // back while things are taken apart.
  if (FDestroyed) return;
  FDestroyed = true;
  if (auto* d = QAbstractEventDispatcher::instance()) disconnect(d, nullptr, this, nullptr);
  // Without this a late resize of the group would still call into the form during the teardown.
  gbAssemble->removeEventFilter(this);
  emu::CurrentMachine().FreeEmulatorTimer();
  if (VanTrelPage->VaVanTrelComm().Active()) VanTrelPage->VaVanTrelComm().Close();
  // Editors are let go while the identifier table still exists, because their identifier lookups
  // use it; the table is reset further down.
  DestroyOrvoEditor();
  asmb::ClearTokens();
  asmb::FlushOptions();
  // Options are flushed above with the observer still registered; only then are observer and host
  // withdrawn, so the assembler keeps no pointer to a window that is going away.
  asmb::SetOptionObserver(nullptr);
  asmb::SetAssemblerHost(nullptr);
  IdentHashTrieK41.reset();
  lnk::FreeConsoleEvaluator();
  HistoryFiles.SetParentMenu(nullptr);
}

// Qt does not support exceptions passing through its event loop, so events sent to the window are
// handled under the guard, during runs too. An event whose handling throws counts as not handled.
bool TForm1::event(QEvent* e) {
  bool r = false;
  Guard([&] { r = QMainWindow::event(e); }, true);
  return r;
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (FRunning) {
    // The run reads the window's state between passes: close once it ends.
    FCloseDeferred = true;
    event->ignore();
    return;
  }
  // Starts as false so that an exception in FormClose, which the guard swallows, leaves the window
  // open with the unsaved text still in it.
  bool close = false;
  Guard([&] { close = FormClose(); });
  if (close)
    event->accept();
  else
    event->ignore();
}

// Cancel at the first question skips the second and keeps the window open. Settings are stored on
// each path, including a cancelled close and a failed save, where the error is then passed on.
bool TForm1::FormClose() {
  bool close = true;
  try {
    if (OrvoCheckSave() == QMessageBox::Cancel)
      close = false;
    else if (MirelCheckSave() == QMessageBox::Cancel)
      close = false;
  } catch (...) {
    SaveToRegistry();
    throw;
  }
  SaveToRegistry();
  return close;
}

// The "Orvo" group is laid out after the window: follow its own resizes.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Runs during an assembly too, as the user may resize the window meanwhile.
  if (watched == gbAssemble && event->type() == QEvent::Resize) Guard([this] { FormResize(); }, true);
  // The stored height of the source tabs, once the splitter is shown with a
  // height of its own to share; kept until the first idle moment, as the
  // window may still be resized while it comes up.
  if (watched == Splitter1 && (event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
      FPendingOrvoHeight >= 0 && Splitter1->isVisible()) {
    // The handle's width is not available to either part. With 700 to share and a log minimum of
    // 70, a stored 560 leaves the log 140, while a stored 690 is cut to 630. The inner max keeps
    // the upper bound from falling below 0, for which clamp is undefined.
    const int total = Splitter1->height() - Splitter1->handleWidth();
    // The log stays in view, whatever height an earlier run stored.
    const int top = std::clamp(FPendingOrvoHeight, 0, std::max(0, total - mDebugMemo->minimumSizeHint().height()));
    if (total > 0) Splitter1->setSizes({top, total - top});
  }
  // The window sees F7, F8 and F9 before an editor, which takes every key.
  if (event->type() == QEvent::KeyPress && watched->objectName().startsWith("editorSlot")) {
    // Editors are recognised by an object name beginning with editorSlot, so slots must be named
    // that way for these keys to work.
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Relies on Qt numbering the function keys in sequence: F8 is one past F7 and gives 119. The
    // event is not consumed here and goes on to the base class.
    if (key >= Qt::Key_F7 && key <= Qt::Key_F9)
      Guard([this, key] { EmulatorPage->FormKeyDown(uint16_t(118 + (key - Qt::Key_F7))); });
  }
  return QMainWindow::eventFilter(watched, event);
}

// The button is 95 wide, so 100 from the right leaves a margin of 5: a group 1100 wide puts it at
// 1000. Only x changes.
void TForm1::FormResize() { btnFlushOptions->move(gbAssemble->width() - 100, btnFlushOptions->y()); }

// ---- message boxes and dialogs -----------------------------------------------------------

QMessageBox::StandardButton TForm1::Box(TBoxKind kind, const QString& text, QMessageBox::StandardButtons buttons) {
  // The hook replaces the box entirely and its answer is returned as the user's.
  if (MessageBoxHook) return MessageBoxHook(kind, text, buttons);
  TCentredBox box(this, kind == TBoxKind::Confirmation ? QMessageBox::Question
                  : kind == TBoxKind::Warning    ? QMessageBox::Warning
                                                 : QMessageBox::Critical,
                  windowTitle(), text, buttons);
  // Messages can hold file names and source text; as plain text, angle brackets in them are shown
  // and not taken for markup.
  box.setTextFormat(Qt::PlainText);
  // exec runs an event loop of its own, so other handlers can run before it returns; callers
  // should not assume the window's state is unchanged.
  return QMessageBox::StandardButton(box.exec());
}

QString TForm1::FileDialog(TFileDialogKind kind, const QString& initialName) {
  // An empty result means the user cancelled, and callers have to test for it before using the
  // name.
  if (FileDialogHook) return FileDialogHook(kind, initialName);
  switch (kind) {
    case TFileDialogKind::OpenOrvo:
      return QFileDialog::getOpenFileName(this, {}, initialName,
                                          "Sources (*.txt *.asm *.kvx);;Formatted sources (*.kvx);;All Files (*)");
    case TFileDialogKind::SaveOrvo: {
      QFileDialog d(this, {}, initialName, "Sources (*.asm);;Formatted sources (*.kvx);;All Files (*)");
      // Save dialogs are built by hand because the static call offers no default suffix: typing
      // prog here gives prog.asm, while a name that has a suffix keeps it.
      d.setAcceptMode(QFileDialog::AcceptSave);
      d.setDefaultSuffix("asm");
      d.selectFile(initialName);
      return d.exec() ? d.selectedFiles().value(0) : QString();
    }
    case TFileDialogKind::OpenMirel:
      return QFileDialog::getOpenFileName(this, {}, initialName, "Definitions (*.def);;All Files (*)");
    case TFileDialogKind::SaveMirel: {
      QFileDialog d(this, {}, initialName, "Definition files (*.def);;All Files (*)");
      d.setAcceptMode(QFileDialog::AcceptSave);
      d.setDefaultSuffix("def");
      d.selectFile(initialName);
      // value(0) gives an empty string if the list is empty, so this case also reads as a cancel.
      return d.exec() ? d.selectedFiles().value(0) : QString();
    }
    case TFileDialogKind::SaveSymbols: {
      QFileDialog d(this, {}, initialName, "Symbols (*.sym);;Source (*.asm);;All Files (*)");
      d.setAcceptMode(QFileDialog::AcceptSave);
      // The source filter is preselected although symbols come first in the list. No default
      // suffix is set, so the name is returned as the dialog gives it.
      d.selectNameFilter("Source (*.asm)");
      d.selectFile(initialName);
      return d.exec() ? d.selectedFiles().value(0) : QString();
    }
  }
  return {};
}

void TForm1::SetCaption(const QString& prefix, const std::u16string& name) {
  // Only the closing bracket is added here, so the prefix has to bring the opening one: "Orvo ["
  // and a.asm give "Orvo [a.asm]".
  setWindowTitle(prefix + Q(name) + "]");
}

}  // namespace app
