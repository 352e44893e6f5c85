#include <gtest/gtest.h>

#include "tests/support/FakeControlHost.h"
#include "link/IonResults.h"
#include "link/VanTrel.h"
#include "link/VanTrelState.h"

namespace {

using lnk::ScanResults;

// A results frame's payload: the stream's length, the mode, the stream packed
// four bytes to a word.
std::vector<uint32_t> Frame(uint32_t mode, const std::vector<uint8_t>& stream, int32_t length = -1) {
  std::vector<uint32_t> p{length < 0 ? static_cast<uint32_t>(stream.size()) : static_cast<uint32_t>(length), mode};
  for (size_t i = 0; i < stream.size(); ++i) {
    if (i % 4 == 0) p.push_back(0);
    p.back() |= uint32_t{stream[i]} << (8 * (i % 4));
  }
  return p;
}

// The stream of whole 32-bit values.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> s;
  for (uint32_t v : values) s.insert(s.end(), {254, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  return s;
}

void Parse(uint32_t mode, const std::vector<uint8_t>& stream) {
  const auto p = Frame(mode, stream);
  lnk::ParseScanResults(p.data(), static_cast<uint32_t>(p.size()), false);
}

const lnk::TIonResult& Sample(int i) { return ScanResults().IonResults.at(static_cast<size_t>(i)); }

class IonResultsTest : public ::testing::Test {
 protected:
  lnk::TVanTrelState link;  // a fresh link, so no samples of another test
  lnk::TVanTrelScope current{link};
};

TEST(ScanStream, ItemsAndRepeats) {
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t length;  // -1: all of them
    std::vector<uint32_t> values;
  } cases[] = {
      {{232, 7}, -1, {7, 7, 7, 7}},
      {{255, 0, 0, 5}, -1, {}},
      {{251, 0}, -1, {230}},
      {{252, 0x34, 0x12}, -1, {0x1234}},
      {{253, 1, 2, 3}, -1, {0x030201}},
      {{254, 1, 2, 3, 0x84}, -1, {0x84030201}},
      {{255, 3, 0, 9, 8}, -1, {9, 9, 9, 8}},
      {{229, 230, 1, 250, 2}, -1, {229, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
      {{1, 255, 0xF1, 0x55, 1}, -1, {1}},   // a repeat above 22000 ends decoding
      {{1, 2, 3}, 2, {1, 2}},
      {{252, 0x34, 0x12}, 1, {0x1234}},     // an item that starts before the end is read whole
      {{252, 0x34}, -1, {0x34}},            // bytes past the stream read as 0
  };
  for (const Case& c : cases) {
    const uint32_t length = c.length < 0 ? static_cast<uint32_t>(c.bytes.size()) : static_cast<uint32_t>(c.length);
    EXPECT_EQ(lnk::DecodeScanStream(c.bytes.data(), c.bytes.size(), length), c.values)
        << testing::PrintToString(c.bytes);
  }
  const uint8_t many[] = {255, 0xF0, 0x55, 7, 255, 0xF0, 0x55, 7, 255, 0xF0, 0x55, 7, 255, 0xF0, 0x55, 7, 255, 0xF0, 0x55, 7};
  EXPECT_EQ(lnk::DecodeScanStream(many, sizeof many, sizeof many).size(), lnk::kStreamValues);
}

TEST_F(IonResultsTest, ModeOneFilesEverySampleAndMarksOverloads) {
  Parse(1, Words({10, 20, 30, 40, 50, 0x80000000, 0xFFFFFFFF}));
  EXPECT_EQ(ScanResults().IonReportMode, 1);
  EXPECT_EQ(Sample(4).Value, 50.0);
  EXPECT_TRUE(Sample(4).Valid);
  EXPECT_FALSE(Sample(5).Valid);
  EXPECT_EQ(Sample(6).Value, -1.0);
  EXPECT_EQ(Sample(6).Status, 1u);
  EXPECT_FALSE(Sample(7).Valid);  // the frame carried no such value
  ScanResults().IonCurPos1 = 5;
  ScanResults().IonCurPos2 = 4;
  auto t = lnk::CursorTexts(false);
  EXPECT_EQ(t.Cursor1, u"Cursor x1 = 5 value = OVERLOAD");
  EXPECT_EQ(t.Cursor2, u"Cursor x2 = 4 value = 50");
  EXPECT_EQ(t.Maths, u"Delta X = 1");
}

TEST_F(IonResultsTest, RecordModesFileByIndexAndCarryReferencesOn) {
  Parse(4, Words({10, 0x80000001, 0, 1, 50, 60, 0x80000003, 70}));
  EXPECT_EQ(Sample(0).Value, 5.0);
  EXPECT_EQ(Sample(1).Value, 6.0);
  EXPECT_EQ(Sample(1).Status, 1u);
  EXPECT_FALSE(Sample(2).Valid);
  ScanResults().IonCurPos1 = 2;
  EXPECT_EQ(lnk::CursorTexts(false).Cursor1, u"Cursor x1 = 2 value = NOT READ");

  // References at 3 and 10: the samples before 3 take the last one read.
  Parse(2, Words({2, 0x80000002, 3, 80, 0x80000002, 10, 40, 0x80000001, 5, 2, 9, 0x80000001, 20000, 1, 4}));
  EXPECT_EQ(Sample(0).Value2, 20.0);
  EXPECT_EQ(Sample(3).Value2, 40.0);
  EXPECT_EQ(Sample(9).Value2, 40.0);
  EXPECT_EQ(Sample(10).Value2, 20.0);
  EXPECT_EQ(Sample(19999).Value2, 20.0);
  EXPECT_EQ(Sample(5).Value, 4.5);
  EXPECT_EQ(Sample(5).Status, 2u);
  EXPECT_FALSE(Sample(0).Valid);  // 0x80000001 20000 ...: beyond the samples, parsing ended

  // A value before any status record ends the parsing.
  Parse(2, Words({1, 7, 0x80000001, 0, 1, 8}));
  EXPECT_FALSE(Sample(0).Valid);
  // An index record outside the table ends it too.
  Parse(2, Words({1, 0x80000001, 30000, 1, 8}));
  EXPECT_FALSE(Sample(0).Valid);
}

TEST_F(IonResultsTest, StreamModesMarkOverloadsAndTakeAReferenceRun) {
  Parse(7, Words({2, 8, 0x80000000, 4, 0x80000003}));
  EXPECT_EQ(Sample(0).Value, 1.0);
  EXPECT_EQ(Sample(0).Status, 1u);
  EXPECT_EQ(Sample(1).Value, 4.0);
  EXPECT_EQ(Sample(2).Value, 2.0);
  EXPECT_EQ(Sample(2).Status, 2u);
  EXPECT_FALSE(Sample(3).Valid);
  EXPECT_EQ(Sample(0).Value2, lnk::kNoReference);

  Parse(16, Words({4, 8, 0x80000002, 100, 0x80000001, 0x80000003}));
  EXPECT_EQ(Sample(1).Value, 2.0);
  EXPECT_EQ(Sample(0).Value2, 100.0);
  EXPECT_EQ(Sample(1).Value2, static_cast<double>(static_cast<int32_t>(0x80000001)));

  // An unknown mode leaves the samples.
  Parse(3, Words({9, 9}));
  EXPECT_EQ(ScanResults().IonReportMode, 3);
  EXPECT_EQ(Sample(1).Value, 2.0);
}

TEST_F(IonResultsTest, ShowScanDataLogsTheFirstValues) {
  struct Log : lnk::ConsoleWriter {
    std::u16string text;
    void WriteLinkConsole(std::u16string_view t) override { text += t; }
    void WriteConsole2(std::u16string_view) override {}
    void LinkConsoleLocalKey(char16_t) override {}
  } log;
  lnk::SetConsoleWriter(&log);
  const auto p = Frame(1, {232, 7, 0xFF, 0xFF});  // a repeat with no value after it adds nothing
  lnk::ParseScanResults(p.data(), static_cast<uint32_t>(p.size()), true);
  lnk::SetConsoleWriter(nullptr);
  EXPECT_EQ(log.text, u"results: 00000007 00000007 00000007 00000007 \r\n");
}

TEST_F(IonResultsTest, PlotDrawsStatusColoursHatchesReferenceAndCursors) {
  k41test::TFakePlatform platform;
  k41test::TRecordingSurface surface(platform.Metrics);
  Parse(7, Words({1, 50, 100, 0x80000000, 200, 0x80000002, 25, 50}));
  ScanResults().IonCurPos1 = 1;
  ScanResults().IonCurPos2 = 3;
  k41::TCanvas c;
  c.SetSurface(&surface, k41::Rect(0, 0, 6, 101));
  lnk::PaintScanResults(c, 6, 101, 0, 100, 100.0);
  // Value 0 (the divisor 1) is sample 0 as well: samples 0..3 are 1, 50, 100,
  // 200 (statuses 1, 1, 1, 2); 4 and 5 are not valid.
  auto lines = surface.Of(k41test::TDrawCall::opLine);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].Points, (std::vector<k41::TPoint>{{0, 99}, {1, 50}}));
  EXPECT_EQ(lines[0].Pen.Color, k41::clBlack);
  EXPECT_EQ(lines[1].Points[1], (k41::TPoint{2, 0}));
  EXPECT_EQ(lines[2].Points[1], (k41::TPoint{3, 0}));  // above full scale: at the top
  EXPECT_EQ(lines[2].Pen.Color, k41::clBlue);
  auto rects = surface.Of(k41test::TDrawCall::opRectangle);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].R, k41::Rect(4, 51, 5, 101));  // the bottom 50 pixels outside mode 1
  EXPECT_EQ(rects[0].Brush.Style, k41::TBrushStyle::bsDiagCross);
  EXPECT_EQ(rects[0].Brush.Color, k41::clRed);
  size_t aqua = 0, green = 0;
  for (const auto& l : lines) {
    aqua += l.Pen.Color == k41::clAqua;
    green += l.Pen.Color == k41::clGreen;
  }
  EXPECT_EQ(aqua, 7u);  // six reference steps and cursor 2
  EXPECT_EQ(green, 1u);
  EXPECT_EQ(ScanResults().FaradayMax, 100.0);
  lnk::PaintScanResults(c, 6, 101, 0, 100, 0.25);
  EXPECT_EQ(ScanResults().FaradayMax, 1.0);
}

TEST(CursorLabel, StaysOnThePlot) {
  struct Case {
    int32_t x, y;
    k41::TPoint at;
  } cases[] = {{100, 100, {110, 110}}, {1020, 100, {960, 110}}, {100, 530, {110, 510}}, {1020, 530, {960, 510}}};
  for (const Case& c : cases) EXPECT_EQ(lnk::CursorLabelPosition(c.x, c.y, 50, 10, 1070, 543), c.at) << c.x << "," << c.y;
}

}  // namespace
