// The main window: the page control with the source page (source tabs, debug
// log, the "Orvo" group), the code and symbol pages, the configuration page
// and the places of the link, scan-results, emulator and disassembler pages;
// the menus, the status bar, the Assemble command, the file commands and the
// settings.
//
// Everything runs on the GUI thread. While an assembly runs it pumps the
// message queue; the window then takes only the Assemble button (which
// aborts) and defers a close until the run has ended. Every handler goes
// through Guard, which hands an escaped exception to HandleException.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/EditCommands.h"
#include "app/HistoryFiles.h"
#include "app/Settings.h"
#include "app/SourceSlots.h"
#include "assembler/AssemblerHost.h"
#include "assembler/HashTrie.h"
#include "assembler/OptionComponents.h"
#include "controls/KyvEditor.h"
#include "link/qt/ScanResultsPage.h"
#include "link/qt/VanTrelPage.h"
#include "platform/qt/QtControlHost.h"
#include "emulator/qt/EmulatorPage.h"
#include "disassembler/qt/MirelPage.h"

namespace app {

class TAboutForm;
class THistoryForm;
class TMirelHelp;
class TFindDlg;
class TMemoFindDialog;
class TMemoText;
class TOurEditor;
class TQtHistoryMenu;

// The message boxes and file dialogs go through these, so tests can answer.
enum class TBoxKind { Confirmation, Warning, Error };
using TMessageBoxFn = std::function<QMessageBox::StandardButton(TBoxKind kind, const QString& text,
                                                               QMessageBox::StandardButtons buttons)>;
enum class TFileDialogKind { OpenOrvo, SaveOrvo, OpenMirel, SaveMirel, SaveSymbols };
// The chosen name, or empty for a cancelled dialog.
using TFileDialogFn = std::function<QString(TFileDialogKind kind, const QString& initialName)>;

class TForm1 : public QMainWindow,
               public asmb::AssemblerHost,
               public asmb::TOptionObserver,
               public lnk::VanTrelPageHost,
               public emu::EmulatorPageHost,
               public emu::MirelPageHost,
               public lnk::ScanResultsPageHost {
  Q_OBJECT

 public:
  // args: the command line after the program's name.
  explicit TForm1(const QStringList& args = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  static TMessageBoxFn MessageBoxHook;
  static TFileDialogFn FileDialogHook;

  // ---- the guard --------------------------------------------------------------
  // Runs a handler; while an assembly runs only handlers that may run then
  // (allowDuringRun) are run, the others are dropped.
  void Guard(const std::function<void()>& handler, bool allowDuringRun = false);
  void HandleException(const std::exception* e);
  void HandleException(const std::exception& e) override { HandleException(&e); }

  // ---- start, idle, close ---------------------------------------------------------
  void FormCreate(const QStringList& args);
  void IdleHandler();
  void FormDestroy();
  void FormResize();
  bool AssemblyRunning() const { return FRunning; }

  // ---- Assemble -------------------------------------------------------------------
  void btnAssembleClick();
  void btnAssembleThenEmulateClick();
  void AssBTNClick();
  void StopEmulation();
  bool bAssemblyOK = false;
  bool bThenEmulate = false;

  // ---- slots ----------------------------------------------------------------------
  void InitOrvoEditor();
  void DestroyOrvoEditor();
  void OrvoClearSources();
  void UpdateTabName(int32_t n);
  QString AddSourceQ(const std::u16string& fileName);
  std::u16string AddSourceSlot(const std::u16string& fileName);
  std::u16string CheckFilePath(const std::u16string& fileName) const;
  // The slot of the shown source tab; -1 when none.
  int32_t ShownSlot() const;
  QPlainTextEdit* SlotMemo(int32_t n) const;
  // Slot n's editor; none in the memo mode or for a free slot.
  TOurEditor* SlotEditor(int32_t n) const;
  // The editor of the shown source tab (slot 0's on other pages); none in
  // the memo mode.
  TOurEditor* ActiveEditor() const;
  void ClearEditorText(int32_t n);
  void LoadEditorFile(int32_t n, bool bVanTrel = false);
  void SaveEditorFile(int32_t n, const std::u16string& fileName);
  bool bEditorModified(int32_t n) const;
  void SetAnEditorFont(int32_t n, const std::u16string& name, int64_t size);
  std::u16string GetAnEditorFontName(int32_t n) const;
  int64_t GetAnEditorFontSize(int32_t n) const;
  void ShowSourceLine(int32_t n, int32_t line);

  // ---- the editor mode ------------------------------------------------------------
  // The folder of the editor's support files when set (tests keep theirs
  // apart). Otherwise they are written to the per-user folder beside the
  // settings, and read from there or else from beside the program.
  static std::u16string SupportFolder;
  // A file the program writes for itself: in the folder of the settings file.
  static std::u16string UserFilePath(const std::u16string& name);
  std::u16string EditorSupportPath(const std::u16string& name) const;
  std::u16string EditorSupportWritePath(const std::u16string& name) const;
  void WriteEditorSupportFiles();
  // A failure as a line in the debug log and on standard error.
  void LogFailure(const std::u16string& text);
  // LogFailure the first time this text comes up in a run: a failure that
  // every new editor meets is said once.
  void LogOnce(const std::u16string& text);
  void LoadTokenFile();
  // Insert and zoom are one state for all editors.
  bool bInsertMode = true;
  bool bZoomedMode = false;
  // Breakpoints, the run line and the register overlay in the editors.
  void DrawUserArea(ctl::TKyvEditor* Editor, int Line, k41::TCanvas& Canvas, k41::TRect MarginR, bool& bShowText);
  void UserAreaDblClk(ctl::TKyvEditor* Sender, int Line, k41::TShiftState Shift, ctl::TUserEvent Event);
  void UpdateUserFields();
  void cbShowAssemblyDataClick();
  void puShowCodeClick();
  void UpdateDebugOverlay();

  // ---- file commands --------------------------------------------------------------
  void New1Click();
  void Open1Click();
  void SaveClick();
  void SaveAsClick();
  void SaveAllClick();
  // False when the file failed to load: it is reported, and slot 0 keeps its
  // name and text.
  bool OrvoLoadMainSource(const std::u16string& fileName);
  // False when nothing was saved: the save failed (reported; the old file and
  // the modified flag stay) or its dialog was cancelled.
  bool SaveOrvoFile(int32_t n, bool bUseName);
  QMessageBox::StandardButton OrvoCheckSave();
  void OrvoSaveAll();
  // The same for the definition.
  bool MirelSave();
  bool SaveMirelAs();
  // Makes a file the definition; false (reported, the definition as it was)
  // when it fails to load.
  bool LoadDefinition(const std::u16string& fileName);
  QMessageBox::StandardButton MirelCheckSave();
  void SaveSymbolFile();
  void HistoryFilesClickHistoryItem(const std::u16string& fileName);
  // A stored name (settings, recent files) whose file has gone: says so and
  // gives true.
  bool MainSourceGone(const std::u16string& fileName);
  std::u16string DefFileName = u"NEWFILE.DEF";

  // ---- settings -------------------------------------------------------------------
  void ExtractFromRegistry(const QStringList& args);
  // place when a screen shows the top edge of a frame of that size there,
  // else the primary screen's top left.
  static QPoint ReachablePlace(QPoint place, QSize frame);
  void SaveToRegistry();

  // ---- small commands -------------------------------------------------------------
  void TidySource(int32_t n);
  void mnuTextTidyClick();
  void mnuShrinkClick();
  void About1Click();
  void mnuMirelHelpClick();
  void btnOptionAssembleClick();
  void btnFlushOptionsClick();
  static QFont EditorFontFor(const std::u16string& name, int64_t size);

  // ---- editor commands and find across documents (Unit1Edit.cpp) ---------------------
  // The text control the Edit menu acts on: the shown source's memo, or the
  // page's own text, else slot 0's memo; none in the editor mode but for the
  // pages with texts of their own.
  QPlainTextEdit* ActiveMemo() const;
  TSlotEditors SlotEditors() const;
  static std::u16string GetEditorPosition(const ctl::TKyvEditor* Editor);
  // The insert mode all editors share (bInsertMode); status panel 1 shows it.
  void SetINS_Mode(bool On);
  void actEditINS_ToggleExecute();
  void actEditINS_SetExecute();
  void actEditNextTabExecute(ctl::TKyvEditor* Editor);
  void actEditPrevTabExecute(ctl::TKyvEditor* Editor);
  void EditorToolEvent(k41::TObject* Sender, int Event);
  // An assembler mark ('E', 'W') on a line of the source's editor.
  void AddVanTrelError(int32_t Source, int32_t Line, const std::u16string& Text, char Letter);
  void ClearEditorUser();
  void SetEditorFont(const std::u16string& Name, int64_t Size);
  void btnSetFontClick();
  // Answers the font dialog in tests: the font to start from in, the chosen
  // one out; false for Cancel.
  static std::function<bool(QFont& font)> FontDialogHook;
  void Cut1Click();
  void Copy1Click();
  void Paste1Click();
  void Find1Click();
  // The memo mode's find dialog and its find event.
  TMemoFindDialog* Find = nullptr;
  int32_t FSelPos = 0;
  void FindFind();
  // The editor mode's find: the find dialog's settings, the editors' find
  // requests and their searches into the other sources.
  TFindSettings FindDlgSettings() const;
  bool bFindFoundMuted = false;
  void EditorFindRequest(ctl::TKyvEditor* Sender);
  void EditorFindNextUpRequest(ctl::TKyvEditor* Sender);
  void EditorFindNextDownRequest(ctl::TKyvEditor* Sender);
  void EditorFindNextDoc(ctl::TKyvEditor* Sender, ctl::TFindNextReason Reason);
  void EditorFindPrevDoc(ctl::TKyvEditor* Sender, ctl::TFindNextReason Reason);
  void EditorOnFindFound(ctl::TKyvEditor* Sender);
  // A click or double click on a diagnostic's position in the debug log.
  void DebugMemoClick();
  // Makes the memo find dialog and hooks the debug log's clicks.
  void ConnectEditCommands();

  // ---- AssemblerHost --------------------------------------------------------------
  void DebugLog(const std::u16string& line) override;
  bool DetailedReports() override;
  void ShowCounts(const std::u16string& errors, const std::u16string& undef, const std::u16string& redef) override;
  void SetStatusText(const std::u16string& text) override;
  void SetStatusText2(const std::u16string& text) override;
  bool UseEditorMarks() override { return UseVanTrelEditor; }
  void AddEditorMark(int32_t slot, int32_t line, char mark, const std::u16string& text) override;
  void ClearEditorErrors() override;
  const std::vector<std::u16string>* SourceLines(int32_t slot) override;
  std::u16string SourceShortName(int32_t slot) override;
  int32_t AddSource(const std::u16string& fileName, std::u16string& tabName) override;
  int32_t FindSourceTab(const std::u16string& tabName) override;
  std::string ResolvePath(const std::u16string& name) override;
  void ProcessMessages() override;
  void AddHighlightIdentifier(std::u16string_view name, uint32_t data) override;
  void ClearConsoleSymbols() override;
  void AddConsoleSymbol(const std::u16string& name, int64_t value) override;
  void ClearRegisterNames() override;
  void SetRegisterName(int32_t index, const std::u16string& name) override;
  std::u16string GetRegisterName(int32_t index) override;
  void SetDisassemblerRegisterName(int32_t index, const std::u16string& name) override;
  void ExtractRegisterNamesToEmulator() override;
  void SetCodeLines(const std::vector<std::u16string>& lines) override;
  void SetSymbolLines(const std::vector<std::u16string>& lines) override;
  bool EmulateSerialPort() override;
  void SendWriteMemory(uint32_t address, const std::vector<uint32_t>& words) override;

  // ---- TOptionObserver ------------------------------------------------------------
  int32_t OptionTextWidth(const std::u16string& text) override;
  void OptionCreated(asmb::TMyOptionComp& comp) override;
  void OptionFreed(asmb::TMyOptionComp& comp) override;
  void OptionsPageVisibility(bool visible) override;
  void OptionPanelHeight(int32_t height, int32_t delta) override;

  // ---- the pages' hosts ------------------------------------------------------------
  void ShowSourcePage() override;
  void ParseScanResults() override;
  bool ShowScanData() override;
  bool EmulatorPageShown() override;
  asmb::TIntEval* Evaluator() override;
  void SetRunLine(int32_t slot, int32_t line) override;
  void ClearRunLine() override;
  void UartTransmit(uint8_t byte) override;
  void ReportEmulatorError(const std::u16string& text) override;
  bool CopyToMainSource(const std::vector<std::u16string>& lines) override;
  std::string DefinitionFolder() override;

  // ---- controls -------------------------------------------------------------------
  QTabWidget* pcMainApp;
  // Null until built: the page control reports page changes while its pages are being added.
  QWidget *tsSource = nullptr, *tsOptions = nullptr, *tsVanTrel = nullptr, *tsOrvoCode = nullptr,
          *tsOrvoSyms = nullptr, *tsMirel = nullptr, *tsMirelCode = nullptr, *tsConfiguration = nullptr,
          *tsEditorSettings = nullptr, *tsScanResults = nullptr, *tsEmulator = nullptr;
  QTabWidget* pcOrvo;
  QSplitter* Splitter1;
  QPlainTextEdit* mDebugMemo;
  QGroupBox* gbAssemble;
  QLabel *L_Errors, *L_Undef, *L_Redef;
  QPushButton *btnAssemble, *btnVanTrel, *btnAssembleThenEmulate, *btnFlushOptions, *btnOptionAssemble;
  QPlainTextEdit *OrvoHexMemo, *mSymbols, *mEditorFiles, *mDefn;
  QCheckBox *cbSyntaxHighlighting, *cbAutoSave, *cbSeparateDirs, *cbShowAssemblyData;
  QCheckBox *cbORG_Change, *cbSilentOctal, *cbExecutingChecks, *cbDontPlantUnrefProcs;
  QCheckBox *cbEnableMirel, *cbDetailedReports, *cbShowItems;
  QGroupBox* gbDebugging;
  QSpinBox *jceBackupCount, *jceVanTrelPort;
  QPushButton *btnSetFont, *btnSetSerialPort;
  QAction* puShowCode = nullptr;
  QStatusBar* StatusBar1;
  std::array<QLabel*, 3> StatusPanels{};
  QMenu* mnuReopen;
  lnk::TVanTrelPage* VanTrelPage = nullptr;
  emu::TEmulatorPage* EmulatorPage = nullptr;
  emu::TMirelPage* MirelPage = nullptr;
  lnk::TScanResultsPage* ScanResultsPage = nullptr;
  bool ScanResultsShown = false;

  TAboutForm* AboutForm = nullptr;
  THistoryForm* HistoryForm = nullptr;
  TMirelHelp* MirelHelp = nullptr;
  TFindDlg* FindDlg = nullptr;

  std::unique_ptr<asmb::TStringHashTrie> IdentHashTrieK41;
  double FaradayMax = 1.0;
  bool UseVanTrelEditor = false;
  THistoryFiles HistoryFiles;

  // The settings as read at start; values of pages not built yet go back as
  // they came.
  TOrvoSettings FPageSettings;

  // The program's own path (the recent-files ini lies beside it).
  static std::u16string AppPath();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* e) override;

 private:
  void BuildWindow();
  void BuildMenus();
  QWidget* BuildConfigPage();
  QWidget* AddPage(QWidget* page, const char* name, const QString& caption);
  QMessageBox::StandardButton Box(TBoxKind kind, const QString& text, QMessageBox::StandardButtons buttons);
  QString FileDialog(TFileDialogKind kind, const QString& initialName);
  void SetCaption(const QString& prefix, const std::u16string& name);
  // A file that failed to open or save: one error box, or a line of the
  // report that GatherSaveFailures shows once its saves are done.
  void ReportFileError(const QString& text);
  // Raises when a tab other than slot own holds the file: two tabs of one
  // file would build from the one that no longer holds what is on disk, and
  // a save of either would undo the other's.
  void CheckNoOtherTabHolds(const std::u16string& fileName, int32_t own) const;
  void GatherSaveFailures(const QString& heading, const std::function<void()>& saves);
  static QString OpenFailureText(const std::u16string& fileName, const std::exception& e);
  QStringList* FSaveFailures = nullptr;
  void SnapshotSourceLines();
  bool FormClose();

  std::array<QWidget*, kSourceSlotCount> FTabs{};
  std::array<std::unique_ptr<TSourceText>, kSourceSlotCount> FTexts;
  std::array<std::unique_ptr<TOurEditor>, kSourceSlotCount> FEditors;
  void FreeSlotControls(int32_t n);
  std::map<asmb::TMyOptionComp*, std::vector<QWidget*>> FOptionWidgets;
  std::array<std::u16string, 64> FLinkRegisterNames;
  std::unique_ptr<TQtHistoryMenu> FHistoryMenu;
  std::unique_ptr<k41::TQtPlatform> FPlatform;
  bool FRunning = false;
  bool FCloseDeferred = false;
  bool FRunAborted = false;
  bool FDestroyed = false;
  bool FIdlePosted = false;
  // The stored height of the source tabs, until the splitter is laid out.
  int FPendingOrvoHeight = -1;
  bool FShowingException = false;
  std::set<std::u16string> FLoggedOnce;
  QString FLastSaveDialogName;
};

extern TForm1* Form1;

}  // namespace app
