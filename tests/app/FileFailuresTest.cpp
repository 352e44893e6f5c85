// What the window does when a file fails it: an open that fails leaves the
// slot as it was, a save that fails says so and loses nothing, and the
// recent-files list never stands in the way of a save.
#include "tests/app/MainWindowFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/SourceSlots.h"
#include "platform/KyvRegistry.h"

namespace {

using app::TForm1;
using k41test::Q;
using k41test::TempDir;
namespace fs = std::filesystem;

class FileFailuresTest : public k41test::MainWindowTest {
 protected:
  std::string Fifo(const std::string& name) {
    const std::string p = dir / name;
    EXPECT_EQ(mkfifo(p.c_str(), 0644), 0);
    return p;
  }
  // Larger than any source may be, and no disk used for it.
  std::string Huge(const std::string& name) {
    const std::string p = dir.Write(name, "");
    EXPECT_EQ(truncate(p.c_str(), off_t(300) << 20), 0);
    return p;
  }
  void Open(const std::string& name) {
    Names = {Q(name)};
    form->Open1Click();
  }
  // The file was replaced by a FIFO after it was loaded: no save can go there.
  void MakeUnwritable(const std::string& path) {
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  }
};

// The failed file's name never goes over the text that is shown, so no save
// can write that text over it; the box names the file and the reason.
TEST_F(FileFailuresTest, AFailedOpenKeepsTheSlotsNameAndText) {
  const std::string main = dir.Write("main.asm", " nop\n");
  const std::pair<std::string, std::string> bad[] = {{Huge("huge.asm"), "File too large"},
                                                     {Fifo("fifo.asm"), "not a regular file"},
                                                     {"/dev/zero", "not a regular file"},
                                                     {dir / "sub/", "Is a directory"}};
  fs::create_directory(dir / "sub");
  TForm1& f = Start({Q(main)});
  SetMain(" typed\n");
  for (const auto& [name, reason] : bad) {
    Boxes.clear();
    Answers = {QMessageBox::No};  // the modified source is not saved
    Open(name);
    ASSERT_EQ(Boxes.size(), 2) << name;
    EXPECT_EQ(Boxes[1], "Cannot read " + Q(name) + ": " + Q(reason));
    EXPECT_EQ(app::SourceSlots[0].FileName, k41::FromUtf8(main)) << name;
    EXPECT_EQ(f.SlotMemo(0)->toPlainText(), " typed\n");
    EXPECT_EQ(f.pcOrvo->tabText(0), "main.asm");
    EXPECT_EQ(f.windowTitle(), "OrvoK4180 [" + Q(main) + "]");
  }
  // Nothing failed entered the recent files; Save writes where the text came from.
  EXPECT_FALSE(fs::exists(dir / "orvo.ini"));
  f.SaveClick();
  EXPECT_EQ(TempDir::Read(main), " typed\n");
  EXPECT_EQ(fs::file_size(dir / "huge.asm"), uint64_t(300) << 20);
}

// An include that cannot be loaded gets no slot (an empty text under its name
// would be saved over it); the assembly reports it with the reason.
TEST_F(FileFailuresTest, AnIncludeThatFailsToLoadGetsNoSlot) {
  Huge("big.inc");
  const std::string main = dir.Write("main.asm", " INCLUDE \"big.inc\"\n nop\n");
  TForm1& f = Start({Q(main)});
  f.btnAssemble->click();
  EXPECT_FALSE(f.bAssemblyOK);
  EXPECT_EQ(app::FindSourceTabName(u"big.inc"), -1);
  EXPECT_EQ(f.pcOrvo->count(), 1);
  EXPECT_TRUE(LogLines().join('\n').contains("cannot read big.inc: Cannot read " + Q(dir / "big.inc") +
                                             ": File too large"))
      << LogLines().join('\n').toStdString();
}

// A remembered name that fails is reported once and forgotten, so the next
// start does not try it again; "\" in a remembered name is a separator.
TEST_F(FileFailuresTest, ARememberedNameThatFailsIsReportedAndForgotten) {
  k41::RegWriteString(app::kRegBase, app::kRegVersion, u"InitialFile", u"/dev/zero", app::kRegUser);
  k41::RegWriteString(app::kRegBase, app::kRegVersion, u"InitialMirelFile", k41::FromUtf8(Fifo("d.def")),
                      app::kRegUser);
  k41::RegFlush();
  TForm1& f = Start();
  EXPECT_EQ(Boxes, (QStringList{"Cannot read /dev/zero: not a regular file",
                                "Cannot read " + Q(dir / "d.def") + ": not a regular file"}));
  EXPECT_EQ(app::SourceSlots[0].FileName, u"NEWFILE.ASM");
  EXPECT_EQ(f.DefFileName, u"NEWFILE.DEF");
  f.close();
  form.reset();
  k41::InitRegistryStore();
  EXPECT_EQ(k41::RegReadString(app::kRegBase, app::kRegVersion, u"InitialFile", u"", app::kRegUser), u"NEWFILE.ASM");

  dir.Write("sub/m.asm", " nop\n");
  std::u16string windows = k41::FromUtf8(dir / "sub/m.asm");
  windows[windows.rfind(u'/')] = u'\\';
  k41::RegWriteString(app::kRegBase, app::kRegVersion, u"InitialFile", windows, app::kRegUser);
  k41::RegFlush();
  Boxes.clear();
  TForm1& g = Start();
  EXPECT_TRUE(Boxes.isEmpty());
  EXPECT_EQ(g.SlotMemo(0)->toPlainText(), " nop");
  EXPECT_EQ(app::SourceSlots[0].FileName, k41::FromUtf8(dir / "sub/m.asm"));
}

// A settings file that is a FIFO would block the start, a device would fill
// the memory: neither is read (nor replaced at close), and the log says why,
// at the start and at the close.
TEST_F(FileFailuresTest, SettingsThatAreNoRegularFileGiveTheDefaults) {
  const std::string fifo = Fifo("registry.fifo");
  setenv("K41_SETTINGS_FILE", fifo.c_str(), 1);
  k41::InitRegistryStore();
  TForm1& f = Start();
  EXPECT_EQ(LogLines(), QStringList{"Cannot read the settings " + Q(fifo) + ": not a regular file; the defaults are used"});
  EXPECT_EQ(f.jceBackupCount->value(), 9);
  f.close();
  // Nor does the close drop the failure to keep them without a word.
  EXPECT_EQ(LogLines().last(), "Cannot write the settings " + Q(fifo) + ": not a regular file");
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A save that fails leaves the old file and the modified flag, says so in one
// box, and stops the close that asked for it; No still closes.
TEST_F(FileFailuresTest, AFailedSaveSaysSoAndTheCloseWaits) {
  const std::string main = dir.Write("main.asm", " old\n");
  TForm1& f = Start({Q(main)});
  SetMain(" new\n");
  MakeUnwritable(main);
  f.SaveClick();
  EXPECT_EQ(Boxes, QStringList{"Cannot write " + Q(main) + ": not a regular file"});
  EXPECT_TRUE(f.bEditorModified(0));

  Boxes.clear();
  Answers = {QMessageBox::Yes};
  f.close();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(Boxes, (QStringList{"(Orvo) Save changes to " + Q(main) + " ?",
                                "Cannot write " + Q(main) + ": not a regular file"}));
  Answers = {QMessageBox::No};
  f.close();
  EXPECT_FALSE(f.isVisible());
  struct stat st;
  ASSERT_EQ(lstat(main.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));  // never replaced by a regular file
}

// Save All saves what it can: every slot and the definition are tried, and
// one box names the ones that failed.
TEST_F(FileFailuresTest, SaveAllGoesOnAndReportsWhatFailed) {
  const std::string main = dir.Write("main.asm", " INCLUDE \"inc.asm\"\n");
  const std::string inc = dir.Write("inc.asm", " nop\n");
  const std::string def = dir.Write("d.def", "b4\n");
  TForm1& f = Start({Q(main)});
  f.jceBackupCount->setValue(0);
  f.btnAssemble->click();
  ASSERT_EQ(f.pcOrvo->count(), 2);
  ASSERT_TRUE(f.LoadDefinition(k41::FromUtf8(def)));
  for (int32_t n : {0, 1}) {
    f.SlotMemo(n)->setPlainText(" changed\n");
    f.SlotMemo(n)->document()->setModified(true);
  }
  f.mDefn->document()->setModified(true);
  MakeUnwritable(inc);
  MakeUnwritable(def);
  f.SaveAllClick();
  EXPECT_EQ(Boxes, QStringList{"Save All could not save:\nCannot write " + Q(inc) + ": not a regular file\nCannot write " +
                               Q(def) + ": not a regular file"});
  EXPECT_EQ(TempDir::Read(main), " changed\n");
  EXPECT_FALSE(f.bEditorModified(0));
  EXPECT_TRUE(f.bEditorModified(1));
  EXPECT_TRUE(f.mDefn->document()->isModified());
}

// A data send that is refused says so in the log.
TEST_F(FileFailuresTest, ARefusedDataSendReachesTheLog) {
  TForm1& f = Start();
  const std::string big = dir.Write("big.dat", std::string(262137, 'x'));
  f.VanTrelPage->eData1->setText(Q(dir / "missing.dat"));
  f.VanTrelPage->btnSendData1->click();
  f.VanTrelPage->eData2->setText(Q(big));
  f.VanTrelPage->btnSendData2->click();
  EXPECT_EQ(LogLines(), (QStringList{"File \"" + Q(dir / "missing.dat") + "\" does not exists.",
                                     "File \"" + Q(big) + "\" is too large to send."}));
}

// The recent-files list that cannot be written (an installed program's
// folder) is reported on its own; the save and the close go on.
TEST_F(FileFailuresTest, AnUnwritableRecentFilesListNeverStopsASave) {
  TForm1& f = Start();
  fs::create_directory(dir / "ro.ini");  // stands where the list would be written
  f.HistoryFiles.IniFile = k41::FromUtf8(dir / "ro.ini");
  SetMain(" nop\n");
  const std::string saved = dir / "new.asm";
  Answers = {QMessageBox::Yes};
  Names = {Q(saved)};
  f.close();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(TempDir::Read(saved), " nop\n");
  EXPECT_EQ(Boxes, QStringList{"(Orvo) Save changes to NEWFILE.ASM ?"});
  EXPECT_EQ(LogLines(), QStringList{"Cannot write the recent-files list " + Q(dir / "ro.ini") + ": Is a directory"});
}

// The list and the editor's support files are the program's own: they live
// with the settings, since the program's folder is not writable once it is
// installed.
TEST_F(FileFailuresTest, TheProgramsOwnFilesLiveBesideTheSettings) {
  k41::RegWriteBool(app::kRegBase, app::kRegVersion, u"UseVanTrelEditor", true, app::kRegUser);
  k41::RegFlush();
  form = std::make_unique<TForm1>();
  EXPECT_EQ(form->HistoryFiles.IniFile, k41::FromUtf8(dir / "test_app.ini"));
  EXPECT_TRUE(fs::exists(dir / "keymap.dat"));
  EXPECT_TRUE(fs::exists(dir / "k41.tok"));
  uint32_t v = 0;
  EXPECT_TRUE(form->IdentHashTrieK41->Find("ADD", v));
  EXPECT_FALSE(fs::exists(std::string(K41_BIN_DIR) + "/keymap.dat"));
}

// Names chosen in a dialog are the files' own: "\" is a character there.
TEST_F(FileFailuresTest, DialogNamesAreTakenAsTheyAre) {
  const std::string odd = dir.Write("back\\slash.asm", " odd\n");
  const std::string other = dir.Write("back/slash.asm", " other\n");
  TForm1& f = Start();
  Open(odd);
  EXPECT_EQ(f.SlotMemo(0)->toPlainText(), " odd");
  SetMain(" saved\n");
  f.SaveClick();
  EXPECT_EQ(TempDir::Read(odd), " saved\n");
  EXPECT_EQ(TempDir::Read(other), " other\n");
  Names = {Q(dir / "as\\new.asm")};
  f.SaveAsClick();
  EXPECT_EQ(TempDir::Read(dir / "as\\new.asm"), " saved\n");
}

class EditorFileFailuresTest : public k41test::EditorWindowTest {
 protected:
  // The plain file opened and saved as the formatted "doc.kvx": its path.
  std::string SaveAsFormatted(TForm1& f, const std::string& plain) {
    Names = {Q(plain)};
    f.Open1Click();
    const std::string kvx = dir / "doc.kvx";
    Names = {Q(kvx)};
    f.SaveAsClick();
    return kvx;
  }
  // "doc.kvx" written as `bytes` and opened after the plain file; Boxes holds
  // only what that open said.
  void OpenAfterPlain(TForm1& f, const std::string& plain, const std::string& kvx, const std::string& bytes) {
    dir.Write("doc.kvx", bytes);
    Names = {Q(plain)};
    f.Open1Click();
    Boxes.clear();
    Names = {Q(kvx)};
    f.Open1Click();
  }
};

// A damaged formatted file: the editor keeps its document, and the slot its
// name, so Save writes the text where it came from, never over the damage.
TEST_F(EditorFileFailuresTest, ADamagedFormattedFileKeepsTheSlotAsItWas) {
  const std::string plain = dir.Write("main.asm", " nop\n");
  TForm1& f = Start();
  const std::string kvx = SaveAsFormatted(f, plain);
  std::string bytes = TempDir::Read(kvx);
  ASSERT_GT(bytes.size(), 40u);
  bytes[bytes.size() / 2] ^= 0x55;  // the checksum no longer holds
  OpenAfterPlain(f, plain, kvx, bytes);
  ASSERT_EQ(Boxes.size(), 1);
  EXPECT_TRUE(Boxes[0].contains(Q(kvx))) << Boxes[0].toStdString();
  EXPECT_EQ(app::SourceSlots[0].FileName, k41::FromUtf8(plain));
  EXPECT_EQ(f.pcOrvo->tabText(0), "main.asm");
  Editor(0).FDocChanged = true;
  f.SaveClick();
  EXPECT_EQ(TempDir::Read(plain), " nop\n");
  EXPECT_EQ(TempDir::Read(kvx), bytes);

  // A document that came in read-only is not saved over its own file, but
  // may be saved elsewhere.
  Boxes.clear();
  ctl::TEditOptions o = Editor(0).Options();
  o.Include(ctl::eoReadOnly);
  Editor(0).SetEditOptions(o);
  dir.Write("main.asm", " before\n");
  f.SaveClick();
  EXPECT_EQ(TempDir::Read(plain), " before\n");
  EXPECT_EQ(Boxes, QStringList{"\"" + Q(plain) + "\" is read-only: it was not saved over"});
  Names = {Q(dir / "copy.asm")};
  f.SaveAsClick();
  EXPECT_EQ(TempDir::Read(dir / "copy.asm"), " nop\n");
}

// A formatted file damaged past its first lines opens with the lines before
// the damage, read-only, and the log says where it stopped: a plain Save can
// never write the shortened text over it.
TEST_F(EditorFileFailuresTest, AFormattedFileDamagedInALaterLineOpensReadOnlyInPart) {
  const std::string plain = dir.Write("main.asm", " nop\n lda r1, 1\n lda r2, 2\n lda r3, 3\n");
  TForm1& f = Start();
  const std::string kvx = SaveAsFormatted(f, plain);
  std::string bytes = TempDir::Read(kvx);
  const size_t at = bytes.rfind("lda r3");
  ASSERT_NE(at, std::string::npos);
  bytes[at] ^= 0x20;  // the last line's record no longer sums
  OpenAfterPlain(f, plain, kvx, bytes);
  EXPECT_EQ(app::SourceSlots[0].FileName, k41::FromUtf8(kvx));
  EXPECT_EQ(Editor(0).FnLines, 3);
  EXPECT_TRUE(Editor(0).Options().Contains(ctl::eoReadOnly));
  const QStringList log = LogLines();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(log.last().contains("is damaged")) << log.join('\n').toStdString();
  Editor(0).FDocChanged = true;
  f.SaveClick();
  EXPECT_EQ(TempDir::Read(kvx), bytes);
}

// A key map that cannot be read leaves the editors without keys, and the log
// says why once, however many editors meet it.
TEST_F(EditorFileFailuresTest, AnUnreadableKeyMapIsReportedOnce) {
  const std::string keymap = dir / "prog/keymap.dat";
  ASSERT_EQ(mkfifo(keymap.c_str(), 0644), 0);
  dir.Write("inc.asm", " nop\n");
  const std::string main = dir.Write("main.asm", " INCLUDE \"inc.asm\"\n");
  TForm1& f = Start({Q(main)});
  const QString why = "Cannot read file \"" + Q(keymap) + "\": not a regular file: the editors have no keys";
  EXPECT_EQ(LogLines(), QStringList{why});
  f.btnAssemble->click();  // the include's editor meets it again
  ASSERT_NE(f.SlotEditor(1), nullptr);
  EXPECT_EQ(LogLines().count(why), 0) << LogLines().join('\n').toStdString();
  EXPECT_FALSE(Editor(1).Keys.Lookup(0, 37).Valid);
}

}  // namespace
