// The disassembler's two pages: "Mirel (disassembler)" with the definition
// memo, the output memo and the switches, and "MirelCode" with the hex view of
// the code map. The main window embeds both as tabs (shown while "Enable
// Mirel" is checked) and serves them through MirelPageHost.
#pragma once

#include <QWidget>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "disassembler/Disassembler_u1.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace emu {

class MirelPageHost {
 public:
  virtual ~MirelPageHost() = default;
  // "CopyToOrvo": after the main source's save question (false when it was
  // cancelled), the lines become the text of source slot 0, which loses its
  // file name and is called "NEWFILE.ASM".
  virtual bool CopyToMainSource(const std::vector<std::u16string>& lines) = 0;
  // The folder relative "f" file names are read from (the loaded
  // definition's); empty: the working folder.
  virtual std::string DefinitionFolder() = 0;
  virtual void HandleException(const std::exception& e) = 0;
};

class TMirelPage : public QWidget, public DisassemblerHost {
  Q_OBJECT

 public:
  explicit TMirelPage(MirelPageHost& host, QWidget* parent = nullptr);
  ~TMirelPage() override;

  // The "MirelCode" tab's page (owned by this page's owner as a tab).
  QWidget* CodePage() const { return FCodePage; }
  bool Disassembling() const { return FRunning; }

  void btnDisassembleClick();  // also the pop-up's "&Disassemble"
  void btnCopyToOrvoClick();

  QPlainTextEdit *mDefn, *mOutput, *MirelHexMemo;
  QPushButton *btnDisassemble, *btnCopyToOrvo;
  QCheckBox *cbCommentAddr, *cbPlantOffsets, *cbUseRegisterNames, *cbRenameInstructions;

  // DisassemblerHost
  std::vector<std::u16string> DefinitionLines() override;
  bool CommentAddr() override;
  bool PlantOffsets() override;
  bool UseRegisterNames() override;
  bool RenameInstructions() override;
  std::optional<std::string> ReadBinaryFile(const std::u16string& name, size_t maxBytes) override;
  void BeginOutput() override;
  void AppendOutput(const std::u16string& line) override;
  void EndOutput() override;
  void ShowCode(const std::vector<std::u16string>& rows) override;
  void ProcessMessages() override;

 private:
  void Guard(const std::function<void()>& f);

  MirelPageHost& FHost;
  QWidget* FCodePage;
  bool FRunning = false;
  QStringList FOutput;
  int FCaretLine = 0, FCaretColumn = 0;
};

}  // namespace emu
