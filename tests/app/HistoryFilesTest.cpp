/*
 * Exercises the recent-files list against an ini file in a temporary folder and a menu kept in
 * memory. The fixture joins list, menu and error handler; the tests then enter names with
 * UpdateList, or write the ini file by hand and call UpdateParentMenu. What comes out is read from
 * the ini text, the menu captions, the click handler and the collected errors. The list lives in
 * the ini file, so a hand-written file shows in the menu once UpdateParentMenu has run.
 */
#include <gtest/gtest.h>

#include "app/HistoryFiles.h"
#include "tests/support/TempDir.h"
#include "platform/CodePage.h"

namespace {

// Starts with one entry that is not the list's own, so the tests can see that a rebuild leaves it
// alone and puts the names before it.
struct FakeMenu : app::THistoryMenu {
  struct Item {
    std::u16string Caption;
    int32_t Tag;
  };
  std::vector<Item> Items{{u"fixed", 0}};
  int32_t Count() override { return int32_t(Items.size()); }
  void Insert(int32_t i, const std::u16string& c, int32_t tag, bool sep) override {
    // A separator's caption is replaced by "-"; i may equal Count(), which appends.
    Items.insert(Items.begin() + i, {sep ? u"-" : c, tag});
  }
  void Remove(int32_t i) override { Items.erase(Items.begin() + i); }
  std::vector<std::u16string> Captions() const {
    std::vector<std::u16string> r;
    for (const Item& i : Items) r.push_back(i.Caption);
    return r;
  }
};

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With three places, the fourth different name pushes out the oldest.
    h.MaxItems = 3;
    h.IniFile = k41::FromUtf8(dir / "orvo.ini");
    h.LocalPath = u"/opt/orvo/";
    h.OnError = [this](const std::u16string& e) { errors.push_back(e); };
    h.SetParentMenu(&menu);
  }
  std::string Ini() { return k41test::TempDir::Read(dir / "orvo.ini"); }
  k41test::TempDir dir;
  // Declared before h and so destroyed after it, since h is given a pointer to this menu.
  FakeMenu menu;
  app::THistoryFiles h;
  std::vector<std::u16string> errors;
};

TEST_F(HistoryTest, NamesMoveToTheTopWithoutDuplicatesAndTheListIsCapped) {
  h.UpdateList(u"/w/a.asm");
  h.UpdateList(u"/w/b.asm");
  h.UpdateList(u"/w/c.asm");
  h.UpdateList(u"/W/A.ASM");  // already there in another case: moves up
  // The match ignores case but the newest spelling is kept: c, b, a becomes A, c, b.
  EXPECT_EQ(Ini(), "[History Files]\r\n1=/W/A.ASM\r\n2=/w/c.asm\r\n3=/w/b.asm\r\n\r\n");
  h.UpdateList(u"/w/d.asm");
  // d takes key 1, the others move down one, and b, now fourth, is dropped.
  EXPECT_EQ(Ini(), "[History Files]\r\n1=/w/d.asm\r\n2=/W/A.ASM\r\n3=/w/c.asm\r\n\r\n");
  EXPECT_EQ(menu.Captions(), (std::vector<std::u16string>{u"&1 /w/d.asm", u"&2 /W/A.ASM", u"&3 /w/c.asm", u"fixed"}));
}

TEST_F(HistoryTest, EmptyKeysAreAlwaysWrittenAndBareNamesGetTheLocalFolder) {
  h.UpdateList(u"x.asm");
  EXPECT_EQ(Ini(), "[History Files]\r\n1=/opt/orvo/x.asm\r\n2=\r\n3=\r\n\r\n");
  // In the program's folder the caption shows the bare name.
  EXPECT_EQ(menu.Captions(), (std::vector<std::u16string>{u"&1 x.asm", u"fixed"}));
  h.UpdateList(u"");  // a source without a name enters the folder itself
  EXPECT_EQ(h.Items().front(), u"/opt/orvo/");
}

TEST_F(HistoryTest, ClicksReportTheNameAndOtherSectionsSurvive) {
  dir.Write("orvo.ini", "[Other]\nkeep=1\n[history files]\n1=/w/a.asm\n2=/w/b.asm\n");
  h.UpdateParentMenu();
  std::u16string picked;
  h.OnClickHistoryItem = [&](int32_t, const std::u16string& f) { picked = f; };
  // ItemClick takes the number of the ini key, counted from 1, not an index from 0.
  h.ItemClick(2);
  EXPECT_EQ(picked, u"/w/b.asm");
  h.ItemClick(9);  // no such item
  EXPECT_EQ(picked, u"/w/b.asm");
  h.UpdateList(u"/w/c.asm");
  // The section was found as "[history files]", and the rewrite turns the file's LF endings into
  // CRLF.
  EXPECT_NE(Ini().find("[Other]\r\nkeep=1\r\n"), std::string::npos);
  EXPECT_NE(Ini().find("1=/w/c.asm\r\n2=/w/a.asm\r\n3=/w/b.asm"), std::string::npos);
}

// A list edited by hand may leave keys empty between names: a pick opens
// the name its item shows.
TEST_F(HistoryTest, APickOpensTheNameItsItemShowsWhateverTheGaps) {
  dir.Write("orvo.ini", "[History Files]\n1=\n2=/w/b.asm\n3=/w/c.asm\n");
  h.UpdateParentMenu();
  // An empty key makes no item, yet the later ones keep their key numbers, so the first caption is
  // "&2".
  EXPECT_EQ(menu.Captions(), (std::vector<std::u16string>{u"&2 /w/b.asm", u"&3 /w/c.asm", u"fixed"}));
  std::vector<std::u16string> picked;
  h.OnClickHistoryItem = [&](int32_t, const std::u16string& f) { picked.push_back(f); };
  for (const FakeMenu::Item& item : menu.Items) h.ItemClick(item.Tag);  // "fixed" has no item's tag
  EXPECT_EQ(picked, (std::vector<std::u16string>{u"/w/b.asm", u"/w/c.asm"}));
}

TEST_F(HistoryTest, SeparatorsVanishedFilesAndErrors) {
  const std::string keep = dir.Write("k.asm", "");
  // Only the second name exists: with FileMustExist it moves up to key 1 and key 2 is written
  // empty, by UpdateParentMenu alone.
  dir.Write("orvo.ini", "[History Files]\n1=/gone/x.asm\n2=" + keep + "\n");
  h.FileMustExist = true;
  h.Separator = app::sepBoth;
  h.UpdateParentMenu();
  EXPECT_EQ(menu.Captions(), (std::vector<std::u16string>{u"-", u"&1 " + k41::FromUtf8(keep), u"-", u"fixed"}));
  EXPECT_NE(Ini().find("1=" + keep + "\r\n2=\r\n"), std::string::npos);

  // Out-of-range positions and a missing menu are reported through OnError, not thrown.
  h.SetPosition(5);
  EXPECT_EQ(errors, std::vector<std::u16string>{u"Position out of range"});
  app::THistoryFiles orphan;
  orphan.OnError = h.OnError;
  orphan.UpdateParentMenu();
  EXPECT_EQ(errors.back(), u"ParentMenu not assigned");
}

// Names are read back as they were written, blanks at either end included;
// a list that cannot be written is reported and the menu still rebuilt.
TEST_F(HistoryTest, NamesComeBackUntrimmedAndAFailedWriteIsReported) {
  std::vector<std::u16string> writeErrors;
  h.OnWriteError = [&](const std::u16string& e) { writeErrors.push_back(e); };
  h.UpdateList(u"/w/ends in a blank ");
  h.UpdateList(u"/w/ lead.asm");
  // A separate reader on the same file shows that the blanks are on disk, not just in h.
  app::TIniFile ini(h.IniFile);
  EXPECT_EQ(ini.ReadString(u"History Files", u"2", u""), u"/w/ends in a blank ");
  EXPECT_EQ(ini.ReadString(u"History Files", u"1", u""), u"/w/ lead.asm");
  EXPECT_TRUE(writeErrors.empty());

  h.IniFile = k41::FromUtf8(dir.Path());  // a folder stands where the file would go
  h.UpdateList(u"/w/x.asm");
  EXPECT_EQ(writeErrors, std::vector<std::u16string>{u"Cannot write the recent-files list " + h.IniFile +
                                                     u": Is a directory"});
  // Write failures go to OnWriteError alone, so OnError has heard nothing.
  EXPECT_TRUE(errors.empty());
}

}  // namespace
