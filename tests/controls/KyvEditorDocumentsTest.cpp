/*
 * Tests how the editor loads, inserts and saves documents: plain text, the formatted file of
 * SaveDocument and LoadDocument, and Van Trel block files. The usual path is to fill ed with Load,
 * save it into the test's own folder, read it into a second editor and compare lines, fields and
 * view. A load first asks the host about unsaved changes, then replaces the lines and leaves no
 * undo history. Loads that raise and saves that are refused must leave the document and the files
 * on disk as they were.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "ByteText.h"
#include "EditorFixture.h"
#include "controls/KyvEditorFormat.h"
#include "platform/Exception.h"

namespace {

using namespace ctl;
using edtest::EditorTest;

class EdDocs : public EditorTest {
 protected:
  EdDocs() {
    // The process id keeps test programs running side by side out of each other's folder; what an
    // earlier run left there is removed first.
    dir = std::filesystem::path(testing::TempDir()) / ("eddocs_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~EdDocs() override { std::filesystem::remove_all(dir); }
  std::u16string File(const std::string& name, const std::string& bytes) {
    // Binary mode keeps CR LF and zero bytes as given. The stream is a temporary, closed at the
    // end of the statement, so the bytes are in the file before its name is used.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return Name(name);
  }
  std::u16string Name(const std::string& name) const { return (dir / name).u16string(); }
  std::string Contents(const std::string& name) const {
    // A file that cannot be opened reads as an empty string.
    std::ifstream f(dir / name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // A load is not undoable: it leaves no history, and no room kept for one.
  bool HistoryEmpty() const {
    // Capacity counts as well, because clear() on a vector keeps its memory.
    return ed.UndopAll == nullptr && ed.Undo_pChanges.empty() && ed.Undo_pChanges.capacity() == 0;
  }
  std::filesystem::path dir;
};

TEST_F(EdDocs, TextFilesLoadExpandedAndSaveInTheirEncoding) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    std::string saved;
  };
  // A TAB fills up to the next multiple of 8 columns, so a, TAB, b becomes a, 7 blanks, b, and is
  // saved as blanks. Blanks at a line's end are dropped and a missing last line end is added. The
  // lone byte 0xE9 is not valid UTF-8, so that file counts as code page text; in the UTF-8 file
  // the same letter is converted to that byte and back, and a leading mark is written again.
  const Case cases[] = {
      {"CR LF, TABs", "a\tb\r\n\tx\r\nlast", {"a       b", "        x", "last"}, "a       b\r\n        x\r\nlast\r\n"},
      {"code page", "caf\xE9  \n", {"caf\xE9"}, "caf\xE9\n"},
      {"UTF-8", "caf\xC3\xA9\n\xE2\x82\xAC\n", {"caf\xE9", "\x80"}, "caf\xC3\xA9\n\xE2\x82\xAC\n"},
      {"UTF-8 with its mark", "\xEF\xBB\xBFx\r\n", {"x"}, "\xEF\xBB\xBFx\r\n"},
  };
  for (const Case& c : cases) {
    // With the flag still set the load would first ask the host about saving.
    ed.FDocChanged = false;
    const std::u16string f = File("t.txt", c.bytes);
    ed.LoadTextDocument(f);
    EXPECT_EQ(Texts(), c.lines) << c.what;
    EXPECT_EQ(ed.FFileName, f);
    EXPECT_EQ(ed.FView.Row, 1);
    EXPECT_EQ(ed.FView.Column, 1);
    EXPECT_FALSE(ed.FDocChanged);
    EXPECT_TRUE(ed.EditChangedF);
    EXPECT_TRUE(HistoryEmpty()) << c.what;
    ed.SaveTextDocument(Name("out.txt"), true);
    EXPECT_EQ(Contents("out.txt"), c.saved) << c.what;
  }
}

TEST_F(EdDocs, InsertingGoesBeforeTheCaretLine) {
  const std::u16string f = File("ins.txt", "x\ny\n");
  Load({"1", "2", "3", "4", "5"});
  ed.SetCurrLine(3);
  ed.InsertTextDocument(f);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1", "2", "x", "y", "3", "4", "5"}));
  ed.SetCurrLine(1);
  ed.InsertTextStrings({u"top"});
  EXPECT_EQ(Texts().front(), "top");
  EXPECT_EQ(ed.Line(1).Flags & lfExpanded, 0);
}

TEST_F(EdDocs, SavingTextWritesThePrefixesAndAsksAboutExistingFiles) {
  // Saving turns the {{TAB}} marker into a real TAB and drops a leading {{ or }}, while a single {
  // is ordinary text.
  Load({"{{TAB}}x", "{{abc", "}}abc", "{abc", "{"});
  ed.FDocChanged = true;
  ed.SaveTextDocument(Name("sub/dir/p.txt"), false);  // folders are created
  EXPECT_EQ(Contents("sub/dir/p.txt"), "\tx\nabc\nabc\n{abc\n{\n");
  EXPECT_FALSE(ed.FDocChanged);

  File("old.txt", "keep");
  std::vector<std::u16string> asked;
  // Name and action go back to the editor through the references. After a rename the new name is
  // tested in its turn, so the handler runs once while p.txt is new and twice when it exists.
  ed.RequestOverwrite = [&](TKyvEditor*, std::u16string& name, TSaveAction& action) {
    asked.push_back(name);
    action = asked.size() == 1 ? TSaveAction::SaveRename : TSaveAction::SaveAbort;
    name = asked.size() == 1 ? Name("p.txt") : name;  // p.txt does not exist: written there
  };
  ed.FDocChanged = true;
  ed.SaveTextDocument(Name("old.txt"), false);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(Contents("old.txt"), "keep");
  EXPECT_EQ(ed.FFileName, Name("p.txt"));
  EXPECT_FALSE(ed.FDocChanged);

  // The handler decides by the number of names asked, so the list must be empty for a rename to
  // come first again.
  asked.clear();
  ed.FDocChanged = true;
  ed.SaveDocument(Name("old.txt"), false);  // renamed onto p.txt, which exists now: abort
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(Contents("old.txt"), "keep");
  EXPECT_TRUE(ed.FDocChanged);
}

TEST_F(EdDocs, UnloadingAsksTheHost) {
  Load({"a", "b"});
  ed.FDocChanged = true;
  int asked = 0;
  // Since the flag stays set, the load gives up and the old lines remain. CanTerminate asks the
  // host too but still returns true.
  ed.RequestSaveFile = [&](TKyvEditor*) { ++asked; };  // neither saves nor clears
  const std::u16string f = File("t.txt", "new\n");
  ed.LoadTextDocument(f);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(ed.UndoEnabled);  // the kept document goes on recording
  EXPECT_TRUE(ed.CanTerminate());
  EXPECT_EQ(asked, 2);

  ed.RequestSaveFile = [](TKyvEditor* e) { e->ClearChanges(); };
  ed.LoadTextStrings({});
  // An empty list leaves no line at all, not one empty line.
  EXPECT_EQ(ed.FnLines, 0);
  EXPECT_EQ(ed.FFileName, u"");
  EXPECT_TRUE(HistoryEmpty());
}

TEST_F(EdDocs, FilesThatCannotBeReadLeaveTheDocument) {
  Load({"mine"});
  const std::string damagedKvx = Bytes({53, 0}) + std::string(kKvxHeader) + Bytes({0, 0, 1, 0, 0});
  const std::u16string kvx = File("bad.Kvx", damagedKvx), vt = File("bad.vt", Bytes({9, 0, 1}));
  EXPECT_THROW(ed.LoadTextDocument(Name("missing.txt")), k41::Exception);
  EXPECT_THROW(ed.LoadDocument(Name("missing.Kvx")), k41::Exception);
  EXPECT_THROW(ed.LoadDocument(kvx), k41::Exception);
  EXPECT_THROW(ed.LoadVanTrelDocument(vt, "K41"), k41::Exception);
  EXPECT_THROW(ed.InsertTextDocument(Name("missing.txt")), k41::Exception);
  // One check serves the five calls: if one had dropped the lines before raising, it would show
  // here.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"mine"}));
}

TEST_F(EdDocs, VanTrelBlockFilesLoadWithMarkersAndErrors) {
  const std::u16string f = File("v.bin", Bytes({2, 0, 0, 7, 0x23, 0}) + "x" + Bytes({0, 0, 0, 0, 0, 255, 1, 0}));
  ed.LoadVanTrelDocument(f, "K41");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"; x", "ORG"}));
  EXPECT_EQ(ed.Line(1).ErrorMsg, "EError 7");
  EXPECT_EQ(ed.Line(1).Mark, 3);
  // The error belongs to the first line and must not carry over to the next one.
  EXPECT_EQ(ed.Line(2).ErrorMsg, "");
  EXPECT_EQ(ed.FFileName, f);
  EXPECT_FALSE(ed.FDocChanged);
  EXPECT_TRUE(HistoryEmpty());
}

TEST_F(EdDocs, FormattedDocumentsKeepEveryField) {
  Load({"first", "", "third"});
  ed.FComment = "comment";
  ed.FNestLvl = 2, ed.FUserFlags = 5, ed.FReadOnly = true;
  ed.FTabMode = TTabMode::Variable, ed.FTabLine = "T   T";
  ed.SetTabWidth(4);
  ed.FView.Row = 3, ed.FView.Column = 40;
  ed.FView.SelX1 = 2, ed.FView.SelY1 = 1, ed.FView.SelX2 = 65535, ed.FView.SelY2 = 3;
  // l refers to the line inside ed and is compared again after the reload, so the lines of ed must
  // not change in between.
  TLine& l = ed.Line(3);
  l.Stamp = 0x12345678, l.Session = 42, l.UserFlags = 1, l.ErrorMsg = "err", l.ErrorMsgIgnore = "ign";
  l.Mark = 16, l.Author = "ann", l.Flags = 3;
  ed.OnSaveDoc = [](TKyvEditor* e) { e->SaveLong(77); };
  ed.OnSaveLine = [](TKyvEditor* e, int L) { e->SaveString(e->GetLineText(L)); };
  ed.FDocChanged = true;
  ed.SaveDocument(Name("d.Kvx"), false);
  EXPECT_FALSE(ed.FDocChanged);

  TKyvEditor other;
  k41test::TFakeHost otherHost{other, platform};
  int docUser = 0;
  std::vector<std::string> lineUser;
  // n is the size of the user block, the 4 bytes that SaveLong wrote; reading past it gives 0
  // instead of running into the data behind.
  other.OnLoadDoc = [&](TKyvEditor* e, int n) {
    EXPECT_EQ(n, 4);
    docUser = e->ReadLong();
    EXPECT_EQ(e->ReadByte(), 0);  // past the block
  };
  other.OnLoadLine = [&](TKyvEditor* e, int, int) { lineUser.push_back(e->ReadString().substr(0, 2)); };
  other.SetBounds(0, 0, 400, 300);
  otherHost.Paint();
  other.LoadDocument(Name("d.Kvx"));
  EXPECT_EQ(other.FCurr, 3);  // the caret is back on its line
  std::vector<std::string> texts;
  for (int L = 1; L <= other.FnLines; ++L) texts.push_back(other.GetLineText(L));
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "", "third"}));
  EXPECT_EQ(docUser, 77);
  EXPECT_EQ(lineUser, (std::vector<std::string>{"fi", "", "th"}));  // short reads skip the rest exactly
  EXPECT_EQ(other.FComment, "comment");
  EXPECT_EQ(std::tie(other.FNestLvl, other.FUserFlags, other.FReadOnly), std::make_tuple(2, 5u, true));
  EXPECT_EQ(other.FTabMode, TTabMode::Variable);
  EXPECT_EQ(other.TabWidth(), 4);
  EXPECT_EQ(other.FTabLine, "T   T");
  EXPECT_EQ(std::tie(other.FView.Row, other.FView.Column), std::make_tuple(3, 40));
  EXPECT_EQ(std::tie(other.FView.SelX1, other.FView.SelY1, other.FView.SelX2, other.FView.SelY2),
            std::make_tuple(2, 1, 65535, 3));
  const TLine& g = other.Line(3);
  EXPECT_EQ(std::tie(g.Stamp, g.Session, g.UserFlags, g.ErrorMsg, g.ErrorMsgIgnore, g.Mark, g.Author),
            std::tie(l.Stamp, l.Session, l.UserFlags, l.ErrorMsg, l.ErrorMsgIgnore, l.Mark, l.Author));
  EXPECT_EQ(g.Flags & lfExpanded, 1);
  EXPECT_FALSE(other.FDocChanged);
  EXPECT_TRUE(other.UndopAll == nullptr && other.Undo_pChanges.empty());
}

TEST_F(EdDocs, FormattedWithoutOptionsAndAsPlainText) {
  Load({"a", "b"});
  ed.Line(2).Author = "zed";
  ed.FSaveOptions = TSaveOptions{};
  ed.FStamp = 1234, ed.FSession = 9;
  ed.SaveDocument(Name("plain.Kvx"), true);
  TKyvEditor other;
  k41test::TFakeHost otherHost{other, platform};
  other.LoadDocument(Name("plain.Kvx"));
  ASSERT_EQ(other.FnLines, 2);
  EXPECT_EQ(other.Line(2).Stamp, 1234);
  EXPECT_EQ(other.Line(2).Session, 9);
  EXPECT_EQ(other.Line(2).Author, "");

  ed.FSaveOptions = TSaveOptions{DocumentStatus, DocumentSelection};
  ed.LoadTextStrings({});  // an empty document, its caret left where it was
  // Row 7 and selection row 9 do not exist in a document without lines, so reading must bring the
  // row back to 1.
  ed.FView.Row = 7, ed.FView.SelY2 = 9;
  ed.SaveDocument(Name("empty.Kvx"), true);
  other.LoadDocument(Name("empty.Kvx"));
  EXPECT_EQ(other.FnLines, 0);
  EXPECT_EQ(other.FView.Row, 1);

  // The contents decide, not the extension: this file is read as plain text and its TAB expanded.
  other.LoadDocument(File("text.Kvx", "just\ttext\n"));
  EXPECT_EQ(other.FnLines, 1);
  EXPECT_EQ(other.GetLineText(1), "just    text");
}

TEST_F(EdDocs, ADamagedFormattedFileLoadsItsIntactLinesReadOnlyAndIsNeverSavedOver) {
  Load({"first", "second", "third"});
  ed.SaveDocument(Name("d.Kvx"), true);
  std::string bytes = Contents("d.Kvx");
  // Flipping one bit keeps the file's length, so the checksum has to reveal it.
  bytes[bytes.size() - 3] ^= 0x20;  // inside line 3's record
  File("d.Kvx", bytes);

  TKyvEditor other;
  k41test::TFakeHost otherHost{other, platform};
  other.SetBounds(0, 0, 400, 300);
  otherHost.Paint();
  std::vector<std::string> said;
  other.OnReportEvent = [&](const std::string& s) { said.push_back(s); };
  other.LoadDocument(Name("d.Kvx"));
  std::vector<std::string> texts;
  for (int L = 1; L <= other.FnLines; ++L) texts.push_back(other.GetLineText(L));
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(other.LoadStoppedAtLine(), 3);
  EXPECT_NE(other.LoadDamage().find(u"the record of line 3 has a wrong checksum"), std::u16string::npos);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("line 3"), std::string::npos);
  EXPECT_TRUE(other.Options().Contains(eoReadOnly));
  EXPECT_FALSE(other.FDocChanged);
  other.MoveToXY(1, 1);
  other.InsertChar('x');
  EXPECT_EQ(other.GetLineText(1), "first");

  // a plain save, by any name of the file, leaves it as it was, even with
  // read-only lifted by the host
  TEditOptions o = other.Options();
  o.Exclude(eoReadOnly);
  other.SetEditOptions(o);
  // The second name is the same file spelt otherwise, so comparing names as text would not do.
  // True normally permits overwriting, yet here both kinds of save must raise.
  for (const std::u16string& same : {Name("d.Kvx"), Name("./d.Kvx")}) {
    EXPECT_THROW(other.SaveDocument(same, true), k41::Exception);
    EXPECT_THROW(other.SaveTextDocument(same, true), k41::Exception);
  }
  EXPECT_EQ(Contents("d.Kvx"), bytes);

  // saving under another name works, and that file reads whole
  other.SaveDocument(Name("copy.Kvx"), true);
  other.LoadDocument(Name("copy.Kvx"));
  EXPECT_EQ(other.FnLines, 2);
  EXPECT_EQ(other.LoadStoppedAtLine(), 0);
  EXPECT_FALSE(other.Options().Contains(eoReadOnly));
  other.SaveDocument(Name("d.Kvx"), true);  // another document: no longer refused
  EXPECT_NE(Contents("d.Kvx"), bytes);
}

// Line-select lines 3 and 4 of 4, then delete the line twice: the selection
// stays below the last line; the file reads back with it inside the lines.
TEST_F(EdDocs, ASelectionLeftBelowTheLastLineReadsBack) {
  Load({"one", "two", "three", "four"});
  ed.SetSelectMode(stLine);
  ed.SetSelect(1, 3, 1, 4);
  Caret(1, 4);
  Cmd([&] { ed.DeleteLine(); });
  Cmd([&] { ed.DeleteLine(); });
  // Makes sure the deletions really left the selection below the 2 remaining lines; otherwise the
  // reload would prove nothing.
  ASSERT_GT(ed.FView.SelY2, ed.FnLines);
  ed.SaveDocument(Name("sel.Kvx"), true);
  File("sel0.Kvx", Contents("sel.Kvx") + std::string(5, '\0'));  // and zero bytes after it
  for (const char* name : {"sel.Kvx", "sel0.Kvx"}) {
    TKyvEditor other;
    k41test::TFakeHost otherHost{other, platform};
    other.LoadDocument(Name(name));
    EXPECT_EQ(other.FnLines, 2) << name;
    EXPECT_LE(other.FView.SelY2, 2) << name;
    EXPECT_LE(other.FView.Row, 2) << name;
    // The zero bytes added to the second file must not count as damage.
    EXPECT_EQ(other.LoadStoppedAtLine(), 0) << name;
  }
}

TEST_F(EdDocs, FormattedSaveRefusesATooLongLine) {
  File("long.Kvx", "old");
  Load({std::string(70000, 'x')});
  ed.FDocChanged = true;
  // Overwriting is allowed here, so the refusal has to come before the old contents are lost, and
  // the change flag must stay set.
  EXPECT_THROW(ed.SaveDocument(Name("long.Kvx"), true), k41::Exception);
  EXPECT_EQ(Contents("long.Kvx"), "old");
  EXPECT_TRUE(ed.FDocChanged);
}

}  // namespace
