// The editors' side of the emulator: breakpoints kept in the lines' second
// user field, the links from editor lines to the image cells they planted,
// and the register read-out under the mouse. The editors are reached through
// BreakpointLines, so the routines here know no editor control.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Graphics.h"

namespace emu {

// A line's image cell when it has none.
constexpr int32_t kNoImageCell = -1;

// The lines of the source slots' editors. Lines are 1-based; a slot without
// an editor has no lines.
class BreakpointLines {
 public:
  virtual ~BreakpointLines() = default;
  virtual int32_t SlotCount() = 0;
  virtual int32_t LineCount(int32_t slot) = 0;
  virtual uint32_t UserFlags(int32_t slot, int32_t line) = 0;
  virtual void SetUserFlags(int32_t slot, int32_t line, uint32_t flags) = 0;
  // The first image cell of the line's last run of cells, or kNoImageCell.
  virtual int32_t User(int32_t slot, int32_t line) = 0;
  virtual void SetUser(int32_t slot, int32_t line, int32_t cell) = 0;
  virtual void SetUserMsg(int32_t slot, int32_t line, const std::string& text) = 0;
};

constexpr uint32_t kBreakpointBit = 1;  // of UserFlags

// The user-field events of an editor line.
enum TUserEvent { ueMouseDown, ueDblClk, ueMouseMove };

// A press in the second user field flips the line's breakpoint and the flag
// of its image cell; the other events do nothing. True when something changed
// (the editor then repaints).
bool UserAreaDblClk(BreakpointLines& lines, int32_t slot, int32_t line, TUserEvent event);

// Draws the breakpoint field of a line (user flags, image cell) into field.
void DrawUserArea(k41::TCanvas& canvas, const k41::TRect& field, uint32_t userFlags, int32_t user);

// After a successful assembly: every line points to the first cell of its
// last run of planted cells, and the lines' breakpoints go into the new
// image. With showAssemblyData each such line's UserMsg shows the run.
void UpdateUserFields(BreakpointLines& lines, bool showAssemblyData);

// The overlay of the word under the mouse (mouseStr the mouse line, mouseCol
// 1-based) when it names one of the disassembler's registers: Text is "$" +
// 8 hex digits + " " + the signed decimal value, shown at Column, the
// character just after the word.
struct TDebugOverlay {
  std::u16string Text;
  int32_t Column = 0;
};
std::optional<TDebugOverlay> DebugOverlayText(const std::u16string& mouseStr, int32_t mouseCol);

// The screen colour of the overlay.
constexpr k41::TColor kDebugOverlayColor = 0xFFD0E0;

}  // namespace emu
