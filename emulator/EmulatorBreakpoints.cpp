/*
 * Keeps three records in step: the breakpoint bit in an editor line's flags, the image cell number
 * stored with that line, and the Breakpoint field of the cell. UpdateUserFields rebuilds the cell
 * numbers and the cells' flags after an assembly; from then on UserAreaDblClk follows a line's
 * cell number to flip both flags, and DrawUserArea reads them to choose the mark. The line flags
 * are the lasting copy, because the image's are cleared and filled again from them.
 * DebugOverlayText is separate and reads a register of the current machine.
 */
#include "emulator/EmulatorBreakpoints.h"

#include <cctype>

#include "assembler/MemoryImage.h"
#include "disassembler/Disassembler_u1.h"
#include "emulator/K4180_Emulator.h"
#include "disassembler/MirelText.h"
#include "assembler/Assembler.h"

namespace emu {

namespace {

// kNoImageCell is -1 and fails the sign test, so a line without a cell never indexes the image.
bool InImage(int32_t cell) { return cell >= 0 && static_cast<uint32_t>(cell) < kMemoryImageSize; }

std::string Hex8Bit(uint32_t v, int digits) {
  std::u16string h = Hex(v, digits);
  return std::string(h.begin(), h.end());
}

bool IsWordChar(char16_t c) { return IsNameChar(c) || c == u'\''; }

// Only ASCII letters are folded; other characters must match exactly. The limit of 128 also keeps
// the argument of tolower in its defined range.
bool SameIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x < 128) x = static_cast<char16_t>(std::tolower(x));
    if (y < 128) y = static_cast<char16_t>(std::tolower(y));
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool UserAreaDblClk(BreakpointLines& lines, int32_t slot, int32_t line, TUserEvent event) {
  if (event != ueMouseDown) return false;
  if (line < 1 || line > lines.LineCount(slot)) return false;
  // The line keeps the flip even without a cell, so a breakpoint set before assembling reaches the
  // image through UpdateUserFields.
  const uint32_t flags = lines.UserFlags(slot, line) ^ kBreakpointBit;
  lines.SetUserFlags(slot, line, flags);
  const int32_t cell = lines.User(slot, line);
  if (InImage(cell)) asmb::Asm().MemoryImage[static_cast<size_t>(cell)].Breakpoint = (flags & kBreakpointBit) ? 1 : 0;
  return true;
}

void DrawUserArea(k41::TCanvas& canvas, const k41::TRect& field, uint32_t userFlags, int32_t user) {
  const int cx = (field.Left + field.Right) / 2;
  const int cy = (field.Top + field.Bottom) / 2;
  const bool code = InImage(user) && asmb::Asm().MemoryImage[static_cast<size_t>(user)].IsCode != 0;
  const bool breakpoint = (userFlags & kBreakpointBit) != 0;
  if (!breakpoint) {
    if (!code) return;
    canvas.Pen = k41::TPen{k41::clNavy, 1};
    canvas.Brush = k41::TBrush{k41::clNavy};
    canvas.Ellipse(cx - 2, cy - 2, cx + 2, cy + 2);
    return;
  }
  if (code) {
    canvas.Pen = k41::TPen{k41::clRed, 1};
    canvas.Brush = k41::TBrush{k41::clRed};
  } else {
    canvas.Pen = k41::TPen{k41::clRed, 2};
    canvas.Brush = k41::TBrush{k41::clBtnFace};
  }
  canvas.Ellipse(cx - 6, cy - 6, cx + 6, cy + 6);
}

void UpdateUserFields(BreakpointLines& lines, bool showAssemblyData) {
  auto& image = asmb::Asm().MemoryImage;
  // Cleared first, or a cell now planted by another line would keep its old breakpoint.
  for (TImageCell& c : image) c.Breakpoint = 0;
  const int32_t slots = lines.SlotCount();
  for (int32_t s = 0; s < slots; ++s) {
    const int32_t n = lines.LineCount(s);
    for (int32_t l = 1; l <= n; ++l) lines.SetUser(s, l, kNoImageCell);
  }
  // Runs of consecutive cells planted by one line; a line that planted
  // several runs ends pointing to its last.
  for (int pass = 0; pass < (showAssemblyData ? 2 : 1); ++pass) {
    uint32_t i = 0;
    while (i < kMemoryImageSize) {
      // If cells $10 to $12 come from one line, end stops at $13, the line's cell becomes $10, and
      // its message shows the address, two values and "..".
      const TImageCell& first = image[i];
      uint32_t end = i + 1;
      while (end < kMemoryImageSize && image[end].SourceSlot == first.SourceSlot &&
             image[end].SourceLine == first.SourceLine)
        ++end;
      const int32_t slot = first.SourceSlot, line = first.SourceLine;
      if (slot >= 0 && slot < slots && line >= 1 && line <= lines.LineCount(slot)) {
        if (pass == 0) {
          lines.SetUser(slot, line, static_cast<int32_t>(i));
          // Done for each run, so a line with two runs flags the first cell of both.
          if (lines.UserFlags(slot, line) & kBreakpointBit) image[i].Breakpoint = 1;
        } else {
          std::string msg = Hex8Bit(i, 4);
          const uint32_t count = end - i;
          for (uint32_t k = 0; k < count && k < 2; ++k) {
            msg += ' ';
            msg += Hex8Bit(image[i + k].Value, 8);
          }
          if (count > 2) msg += "..";
          lines.SetUserMsg(slot, line, msg);
        }
      }
      i = end;
    }
  }
}

std::optional<TDebugOverlay> DebugOverlayText(const std::u16string& mouseStr, int32_t mouseCol) {
  if (mouseCol < 1 || static_cast<size_t>(mouseCol) > mouseStr.size()) return std::nullopt;
  // With the mouse at column 6 of "add r12", from goes back to 4 and to stops at 7, so the
  // overlay's 1-based column is 8.
  size_t from = static_cast<size_t>(mouseCol) - 1;
  if (!IsWordChar(mouseStr[from])) return std::nullopt;
  size_t to = from + 1;
  while (from > 0 && IsWordChar(mouseStr[from - 1])) --from;
  while (to < mouseStr.size() && IsWordChar(mouseStr[to])) ++to;
  const std::u16string word = mouseStr.substr(from, to - from);
  for (int n = 0; n < 128; ++n) {
    if (!SameIgnoringCase(word, Mirel().DisassemblerRegisterNames[static_cast<size_t>(n)])) continue;
    const uint32_t v = CurrentMachine().GetEmulatorRegister(n);
    return TDebugOverlay{Cat(u"$", Hex(v, 8), u" ", Decimal(static_cast<int32_t>(v))), static_cast<int32_t>(to) + 1};
  }
  return std::nullopt;
}

}  // namespace emu
