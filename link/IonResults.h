// The scan results: the board's results frame (code 0x40) unpacked from its
// byte stream and filed by mode into the table of samples, the plot drawn from
// them, and the cursor read-outs. The window's fields live in the link's
// state (VanTrelState.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Graphics.h"

namespace lnk {

struct TIonResult {
  double Value = 0.0;
  double Value2 = 0.0;  // the reference; negative means none
  uint32_t Status = 0;  // 1 normal, 2 after an overload marker, 0 not written
  uint8_t Valid = 0;
};

constexpr int32_t kIonResults = 22001;       // samples 0 .. 22000
constexpr int32_t kFiledSamples = 20001;     // a frame files samples 0 .. 20000
constexpr int32_t kCursorSamples = 20000;    // cursors read samples 0 .. 19999
constexpr double kNoReference = -2000000000.0;
constexpr size_t kStreamBytes = 262144;      // the packed stream is read up to here
constexpr size_t kStreamValues = 100001;     // and decoded into at most this many values
constexpr uint32_t kMaxRepeat = 22000;
constexpr int32_t kParkedX = 100000;         // IonCurX that parks the read-out off the plot

struct TScanResults {
  std::vector<TIonResult> IonResults = std::vector<TIonResult>(kIonResults);
  double FaradayMax = 1.0;
  int32_t IonReportMode = 0;
  int32_t IonCurPos = 0;
  int32_t IonCurX = 0, IonCurY = 0;
  int32_t IonCurPos1 = 0, IonCurPos2 = 0;
};

// Those of the current link.
TScanResults& ScanResults();

// The values of a packed stream of `length` bytes (bytes past `count` read as
// 0); decoding stops at the end code, at a repeat count above 22000, or once
// an item ends at or past `length`.
std::vector<uint32_t> DecodeScanStream(const uint8_t* bytes, size_t count, uint32_t length);

// Files a results frame's N payload words (length, mode, packed stream) into
// the samples by its mode. With showScanData the first 99 values go to the
// link console.
void ParseScanResults(const uint32_t* payload, uint32_t n, bool showScanData);

// The plot of W x H pixels from sample P on: S is the sample trace's full
// scale, faradayScale the reference trace's (FaradayMax, at least 1.0).
void PaintScanResults(k41::TCanvas& canvas, int W, int H, int32_t P, int32_t S, double faradayScale);

// The cursor read-outs (edits and the label at the mouse).
struct TCursorTexts {
  std::u16string Cursor1, Cursor2, Maths, Label;
};
TCursorTexts CursorTexts(bool showADC);

// Where the mouse read-out goes: 10 pixels right of and below the mouse,
// moved to the other side where it would reach the plot's edge.
k41::TPoint CursorLabelPosition(int32_t curX, int32_t curY, int labelW, int labelH, int plotW, int plotH);

}  // namespace lnk
