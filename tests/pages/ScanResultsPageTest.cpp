/*
 * Feeds a results frame byte by byte into the link and checks what the scan results page files,
 * draws and writes into its labels. One host object serves the page, the link and the console; the
 * link finds it through global pointers that SetUp sets and TearDown clears. A complete frame
 * comes back through the host's ParseScanResults(), which hands it to the page. Cursor texts and
 * the reports of the bars are read after Paint(), since the page brings them up to date while it
 * draws.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "PagesApp.h"
#include "link/IonResults.h"
#include "link/VanTrel.h"
#include "link/VanTrelState.h"
#include "link/qt/ScanResultsPage.h"

namespace {

struct ScanHost : lnk::ScanResultsPageHost, lnk::LinkHost, lnk::ConsoleWriter {
  lnk::TScanResultsPage* page = nullptr;
  bool showScanData = false;
  std::u16string console;
  std::vector<std::string> errors;
  bool ShowScanData() override { return showScanData; }
  void HandleException(const std::exception& e) override { errors.push_back(e.what()); }
  // Closes the circle from the link back to the page, so page must be set before a frame is
  // received.
  void ParseScanResults() override { page->ParseScanResults(); }
  void WriteLinkConsole(std::u16string_view t) override { console += t; }
  void WriteConsole2(std::u16string_view) override {}
  void LinkConsoleLocalKey(char16_t) override {}
};

class ScanResultsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pagestest::App();
    page = std::make_unique<lnk::TScanResultsPage>(host);
    host.page = page.get();
    lnk::SetLinkHost(&host);
    lnk::SetConsoleWriter(&host);
  }
  void TearDown() override {
    // The link would otherwise keep pointers to a host that ends with this fixture.
    lnk::SetLinkHost(nullptr);
    lnk::SetConsoleWriter(nullptr);
    page.reset();
  }

  // A results frame as the board sends it: mode 4, divisor 10, samples 0 and
  // 1 with status 1 (5.0 and 6.0), the end record.
  void ReceiveModeFourFrame() {
    std::vector<uint8_t> stream;
    // Seven values, each as the byte 254 and four bytes with the lowest first, make 35 bytes. The
    // divisor 10 turns the readings 50 and 60 into 5.0 and 6.0.
    for (uint32_t v : {10u, 0x80000001u, 0u, 1u, 50u, 60u, 0x80000003u})
      stream.insert(stream.end(), {254, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    std::vector<uint32_t> words{0x40000000u, static_cast<uint32_t>(stream.size()), 4};
    // Packs four bytes to a word from the low end up, opening a new word at every fourth byte. The
    // 35 bytes take 9 words, the last holding three.
    for (size_t i = 0; i < stream.size(); ++i) {
      if (i % 4 == 0) words.push_back(0);
      words.back() |= uint32_t{stream[i]} << (8 * (i % 4));
    }
    // The low part of the header counts the words behind it: length, mode and 9 data words are 11,
    // which gives 0x4000000B.
    words[0] += static_cast<uint32_t>(words.size() - 1);
    for (uint8_t b : lnk::EncodeFrame(words)) lnk::ReceiveByte(b);
  }
  void Paint() { page->grab(); }

  lnk::TVanTrelState link;  // a fresh link for each test
  lnk::TVanTrelScope current{link};
  ScanHost host;
  std::unique_ptr<lnk::TScanResultsPage> page;
};

TEST_F(ScanResultsPageTest, AResultsFrameIsFiledAndReadAtTheCursors) {
  host.showScanData = true;
  ReceiveModeFourFrame();
  EXPECT_EQ(lnk::ScanResults().IonReportMode, 4);
  // Finding the text at position 0 means that the console begins with it: the divisor 10 in hex,
  // then the status record.
  EXPECT_EQ(host.console.rfind(u"results: 0000000A 80000001 ", 0), 0u);
  page->nbpResults.HostMouseDown(k41::TMouseButton::mbLeft, 0, 1, 100);
  page->nbpResults.HostMouseUp(k41::TMouseButton::mbLeft, 0, 1, 100);
  // With Shift the press sets the second cursor. Sample 4 was not in the frame, hence NOT READ,
  // but the distance 4 - 1 = 3 is still shown.
  page->nbpResults.HostMouseDown(k41::TMouseButton::mbLeft, k41::ssShift | k41::ssLeft, 4, 100);
  Paint();
  EXPECT_EQ(page->eCursor1->text(), "Cursor x1 = 1 value = 6");
  EXPECT_EQ(page->eCursor2->text(), "Cursor x2 = 4 value = NOT READ");
  EXPECT_EQ(page->eCursorMaths->text(), "Delta X = 3");
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(ScanResultsPageTest, TheMouseReadOutFollowsThePointer) {
  ReceiveModeFourFrame();
  page->nbpResults.HostMouseMove(0, 0, 20);
  EXPECT_EQ(page->lCursor->text(), "(0:-2000000000)");
  // The label keeps 10 pixels right of and below the pointer: (0, 20) gives (10, 30).
  EXPECT_EQ(page->lCursor->pos(), QPoint(10, 30));
  // Without this box the label shows the bare value of the sample in place of the pair in
  // brackets.
  page->cbShowADC->setChecked(false);
  page->nbpResults.HostMouseMove(0, 1, 20);
  EXPECT_EQ(page->lCursor->text(), "6");
  page->nbpResults.HostMouseMove(0, 2, 20);
  EXPECT_EQ(page->lCursor->text(), "NOT READ");
  page->tsScanResultsEnter();
  EXPECT_GT(page->lCursor->x(), lnk::TScanResultsPage::kPlotWidth);
}

TEST_F(ScanResultsPageTest, BarsMoveThePlotAndSetTheScales) {
  EXPECT_EQ(page->lResultsPosn->text(), "LHS = Sample 0 RHS = Sample 1069");
  page->kyvSB_ResultsPosn.SetPosition(100);
  Paint();  // the bar reports its change when it paints
  EXPECT_EQ(page->lResultsPosn->text(), "LHS = Sample 100 RHS = Sample 1169");
  page->nbpResults.HostMouseDown(k41::TMouseButton::mbLeft, 0, 5, 100);
  // The plot now starts at sample 100, so x = 5 is sample 105.
  EXPECT_EQ(lnk::ScanResults().IonCurPos1, 105);
  page->sbReportScale->setValue(200);
  EXPECT_EQ(page->lIonRangeScale->text(), "Full scale = 200");
  page->sbFaradayReportScale->setValue(0);  // the bar's minimum is 1
  Paint();
  EXPECT_EQ(lnk::ScanResults().FaradayMax, 1.0);
}

}  // namespace
