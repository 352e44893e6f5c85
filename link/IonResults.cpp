/*
 * Turns a results frame into samples, then draws and describes them. ParseScanResults unpacks the
 * payload words to bytes, DecodeScanStream expands these into values, and FileSamples sorts the
 * values into the sample table by the frame's mode. PaintScanResults and CursorTexts read that
 * table later and draw or word a gap according to the mode stored with it. All of them share the
 * one TScanResults of the current link, which ScanResults creates on first use.
 */
#include "link/IonResults.h"

#include <algorithm>
#include <cmath>

#include "assembler/OutputFiles.h"
#include "platform/CodePage.h"
#include "link/VanTrel.h"
#include "link/VanTrelState.h"

namespace lnk {

namespace {

// Clears the samples a frame can file, so that nothing of the previous frame shows through where
// the new one is silent. Mode 1 does without it because it writes each of these samples itself.
void ResetSamples(TScanResults& s) {
  for (int32_t i = 0; i < kFiledSamples; ++i) s.IonResults[static_cast<size_t>(i)] = {0.0, kNoReference, 0, 0};
}

double Signed(uint32_t v) { return static_cast<double>(static_cast<int32_t>(v)); }
// A divisor of zero, or one with the top bit set, becomes 1, so the divisions by it are always
// defined.
int32_t Divisor(uint32_t v) { return std::max<int32_t>(1, static_cast<int32_t>(v)); }
// The index comes straight from the frame; this must hold before it is used on the table.
bool Filed(uint32_t index) { return index < static_cast<uint32_t>(kFiledSamples); }

void FileSamples(TScanResults& s, const std::vector<uint32_t>& v) {
  TIonResult* r = s.IonResults.data();
  switch (s.IonReportMode) {
    case 1:
      // Samples the frame did not carry hold no value.
      for (size_t i = 0; i < static_cast<size_t>(kFiledSamples); ++i) {
        // 0x80000000 marks a sample without a value, whether the frame sent it or the frame ended
        // early.
        const uint32_t x = i < v.size() ? v[i] : 0x80000000u;
        r[i] = {Signed(x), 0.0, 1, static_cast<uint8_t>(x != 0x80000000u)};
      }
      break;
    case 2:
    // Value 0 is the divisor; after it, 0x80000001 is followed by a start index and a status for
    // the plain values behind it, and 0x80000002 by an index and one reference. With divisor 10,
    // the values 0x80000001, 5, 1, 200, 300 file 20.0 in sample 5 and 30.0 in sample 6, both with
    // status 1.
    case 4: {
      ResetSamples(s);
      if (v.empty()) break;
      const double divisor = Divisor(v[0]);
      uint32_t index = 0;
      int32_t status = 0;
      double last = kNoReference;
      for (size_t k = 1; k < v.size();) {
        const uint32_t x = v[k];
        if (x == 0x80000000u || x == 0x80000003u) break;
        if (x == 0x80000001u || x == 0x80000002u) {
          // Both codes need two more values and an index inside the table; a cut-off or
          // out-of-range item ends the filing, and what was filed before it stays.
          if (k + 2 >= v.size() || !Filed(v[k + 1])) break;
          if (x == 0x80000001u) {
            index = v[k + 1];
            status = static_cast<int32_t>(v[k + 2]);
          } else {
            last = Signed(v[k + 2]) / divisor;
            r[v[k + 1]].Value2 = last;
            // A plain value directly after a reference has no place to go: with status 0 the test
            // below ends the loop until a new start index is given.
            status = 0;
          }
          k += 3;
          continue;
        }
        if (status <= 0 || index >= static_cast<uint32_t>(kCursorSamples)) break;
        // Value2 is carried over because a reference for this sample may have been filed earlier
        // in the stream.
        r[index] = {Signed(x) / divisor, r[index].Value2, static_cast<uint32_t>(status), 1};
        ++index;
        ++k;
      }
      // References are sparse, so each is carried forward to the samples behind it. Samples before
      // the first one take the reference filed last, which "last" still holds here; with none in
      // the frame, they all stay negative.
      for (size_t i = 0; i < static_cast<size_t>(kCursorSamples); ++i) {
        if (r[i].Value2 < 0.0) r[i].Value2 = last;
        else last = r[i].Value2;
      }
      break;
    }
    case 7:
    case 16: {
      ResetSamples(s);
      if (v.empty()) break;
      const double divisor = Divisor(v[0]);
      uint32_t index = 0;
      bool marker = false, reference = false;
      for (uint32_t x : v) {
        if (x == 0x80000000u) {
          // The marker stays set, so every sample filed after it gets status 2.
          marker = true;
          continue;
        }
        if (x == 0x80000002u) {
          reference = true;
          // The references run from sample 0 again, beside the values already filed, so only
          // Value2 may be written from here on.
          index = 0;
          continue;
        }
        if (x == 0x80000003u || index >= static_cast<uint32_t>(kCursorSamples)) break;
        if (reference) r[index].Value2 = Signed(x);
        else r[index] = {Signed(x) / divisor, kNoReference, marker ? 2u : 1u, 1};
        ++index;
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

TScanResults& ScanResults() {
  std::unique_ptr<TScanResults>& s = VanTrel().ScanResults;
  if (!s) s = std::make_unique<TScanResults>();
  return *s;
}

// Bytes 0-229 are values themselves, 230-250 repeat the next value 2 to 22 times, 251-254
// introduce longer values, low byte first, and 255 a 16-bit repeat count. The bytes 231, 5 give 5,
// 5, 5, and 251, 10 gives 240.
std::vector<uint32_t> DecodeScanStream(const uint8_t* bytes, size_t count, uint32_t length) {
  // Only the start of an item is tested against this end; its operand bytes may lie beyond it, and
  // "at" bounds those reads.
  const size_t end = std::min<size_t>(length, kStreamBytes);
  auto at = [&](size_t i) -> uint32_t { return i < count && i < kStreamBytes ? bytes[i] : 0; };
  std::vector<uint32_t> out;
  uint32_t repeat = 1;
  size_t pos = 0;
  while (pos < end && out.size() < kStreamValues) {
    const uint32_t b = at(pos);
    bool emit = true;
    uint32_t value = b;
    if (b <= 229) {
      pos += 1;
    } else if (b <= 250) {
      repeat = b - 228;
      emit = false;
      pos += 1;
    } else if (b == 251) {
      value = at(pos + 1) + 230;
      pos += 2;
    } else if (b == 252) {
      value = at(pos + 1) | at(pos + 2) << 8;
      pos += 3;
    } else if (b == 253) {
      value = at(pos + 1) | at(pos + 2) << 8 | at(pos + 3) << 16;
      pos += 4;
    } else if (b == 254) {
      value = at(pos + 1) | at(pos + 2) << 8 | at(pos + 3) << 16 | at(pos + 4) << 24;
      pos += 5;
    } else {
      repeat = at(pos + 1) | at(pos + 2) << 8;
      if (repeat == 0 || repeat > kMaxRepeat) break;
      emit = false;
      pos += 3;
    }
    if (!emit) continue;
    for (uint32_t k = 0; k < repeat && out.size() < kStreamValues; ++k) out.push_back(value);
    // A repeat count serves one value only.
    repeat = 1;
  }
  return out;
}

void ParseScanResults(const uint32_t* payload, uint32_t n, bool showScanData) {
  if (n < 2) return;
  // The first two payload words are the stream's length and the mode; the rest is stream, cut to
  // what the decoder would read.
  const uint32_t words = std::min<uint32_t>(n - 2, static_cast<uint32_t>(kStreamBytes / 4));
  std::vector<uint8_t> bytes(static_cast<size_t>(words) * 4);
  for (uint32_t i = 0; i < words; ++i)
    for (uint32_t k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<uint8_t>(payload[2 + i] >> (8 * k));
  const std::vector<uint32_t> values = DecodeScanStream(bytes.data(), bytes.size(), payload[0]);
  if (showScanData) {
    std::u16string line = u"results: ";
    for (size_t i = 0; i < values.size() && i < 99; ++i) line += Hex(values[i], 8) + u" ";
    ConsoleWriteLine(line);
  }
  TScanResults& s = ScanResults();
  // The mode must be stored before FileSamples, which switches on it. A mode not listed there
  // leaves the samples as they were.
  s.IonReportMode = static_cast<int32_t>(payload[1]);
  FileSamples(s, values);
}

namespace {

// Zero lies on the bottom row B and full scale on row 0: with B = 100 and scale 200, a value of 50
// gives row 75.
int YOf(int B, double v, double scale) { return B - static_cast<int>(std::lround(B * v / scale)); }

const TIonResult* SampleAt(int64_t i) {
  return i >= 0 && i < kIonResults ? &ScanResults().IonResults[static_cast<size_t>(i)] : nullptr;
}

// Mode 1 hatches a gap over the full height, the other modes only its lowest 50 pixels.
void Hatch(k41::TCanvas& c, int x1, int x2, int H) {
  const k41::TRect r = ScanResults().IonReportMode == 1 ? k41::Rect(x1, 0, x2, H) : k41::Rect(x1, H - 50, x2, H);
  // Opaque hatching: the white background first, then the red cross.
  c.Brush = k41::TBrush{k41::clWhite};
  c.FillRect(r);
  c.Pen.Color = k41::clRed;
  c.Brush = k41::TBrush{k41::clRed, k41::TBrushStyle::bsDiagCross};
  c.Rectangle(r);
  c.Brush.Style = k41::TBrushStyle::bsSolid;
}

}  // namespace

void PaintScanResults(k41::TCanvas& c, int W, int H, int32_t P, int32_t S, double faradayScale) {
  const int B = H - 1;
  const double scale = S < 1 ? 1.0 : S;
  c.Brush = k41::TBrush{k41::clWhite};
  c.FillRect(k41::Rect(0, 0, W, H));
  c.Pen = k41::TPen{k41::clBlack, 1};
  bool runOpen = false;
  int runStart = 0;
  for (int x = 0; x < W; ++x) {
    // The sum is taken in 64 bits so that a large P cannot overflow; columns outside the table
    // give null and count as gaps.
    const TIonResult* s = SampleAt(int64_t{P} + x);
    int y = B;
    if (s && s->Valid) {
      y = YOf(B, std::min(s->Value, scale), scale);
      // A valid column closes the gap. Hatch leaves the pen red, so the trace colour is set after
      // it, and the MoveTo keeps the trace from being drawn across the gap.
      if (runOpen) {
        Hatch(c, runStart, x, H);
        runOpen = false;
        c.MoveTo(x, y);
      }
      c.Pen.Color = s->Status == 1 ? k41::clBlack : s->Status == 2 ? k41::clBlue : k41::clRed;
    } else {
      if (!runOpen) {
        runOpen = true;
        runStart = x;
      }
      c.Pen.Color = k41::clRed;
    }
    if (x == 0) c.MoveTo(x, y);
    else if (!runOpen) c.LineTo(x, y);
  }
  if (runOpen) Hatch(c, runStart, W - 1, H);

  TScanResults& results = ScanResults();
  results.FaradayMax = std::max(1.0, faradayScale);
  const double fm = results.FaradayMax;
  auto refY = [&](int x) {
    const TIonResult* s = SampleAt(int64_t{P} + x);
    // The clamp puts samples without a reference, which are negative, on the bottom row.
    return YOf(B, std::clamp(s ? s->Value2 : 0.0, 0.0, fm), fm);
  };
  c.Pen = k41::TPen{k41::clAqua, 1};
  c.MoveTo(0, refY(0));
  for (int x = 0; x < W; ++x) c.LineTo(x, refY(x));

  const std::pair<int32_t, k41::TColor> cursors[] = {{results.IonCurPos1, k41::clGreen},
                                                       {results.IonCurPos2, k41::clAqua}};
  for (const auto& [pos, colour] : cursors) {
    const int x = static_cast<int>(int64_t{pos} - P);
    c.Pen = k41::TPen{colour, 1};
    c.MoveTo(x, 0);
    c.LineTo(x, B);
  }
}

TCursorTexts CursorTexts(bool showADC) {
  const TScanResults& s = ScanResults();
  const std::u16string statusText =
      s.IonReportMode == 2 || s.IonReportMode == 4 ? u"NOT READ" : u"OVERLOAD";
  auto inRange = [](int32_t i) { return i >= 0 && i < kCursorSamples; };
  auto valueText = [&](int32_t i) {
    const TIonResult& r = s.IonResults[static_cast<size_t>(i)];
    // An invalid sample's number means nothing, so the text tells why it is absent.
    return r.Valid ? asmb::FloatToText(r.Value) : statusText;
  };
  auto number = [](int64_t v) { return k41::FromUtf8(std::to_string(v)); };
  TCursorTexts t;
  t.Cursor1 = inRange(s.IonCurPos1)
                  ? u"Cursor x1 = " + number(s.IonCurPos1) + u" value = " + valueText(s.IonCurPos1)
                  : u"Invalid";
  t.Cursor2 = inRange(s.IonCurPos2)
                  ? u"Cursor x2 = " + number(s.IonCurPos2) + u" value = " + valueText(s.IonCurPos2)
                  : u"Cursor x2 is invalid";
  t.Maths = u"Delta X = " + number(std::llabs(int64_t{s.IonCurPos1} - s.IonCurPos2));
  if (inRange(s.IonCurPos)) {
    const TIonResult& r = s.IonResults[static_cast<size_t>(s.IonCurPos)];
    t.Label = showADC ? u"(" + number(s.IonCurPos) + u":" + asmb::FloatToText(r.Value2) + u")" : valueText(s.IonCurPos);
  }
  return t;
}

k41::TPoint CursorLabelPosition(int32_t curX, int32_t curY, int labelW, int labelH, int plotW, int plotH) {
  int64_t x = int64_t{curX} + 10, y = int64_t{curY} + 10;
  // The test includes the label's width: for curX 90, labelW 30 and plotW 100, x goes from 100 to
  // 50, and the label ends 10 pixels left of the mouse. In a narrow plot the result can be
  // negative.
  if (x + labelW >= plotW) x = x - 20 - labelW;
  if (y + labelH >= plotH) y = y - 20 - labelH;
  return {static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
          static_cast<int>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX))};
}

}  // namespace lnk
