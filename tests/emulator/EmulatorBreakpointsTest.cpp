/*
 * Checks breakpoints from the press on a source line to the mark drawn beside it, and the register
 * value shown under the mouse. A press flips a bit on the line and the breakpoint of the image
 * cell linked to it; an update after planting rebuilds those links and carries the bits over to
 * the cells. FakeLines stands in for the editors, while the cells live in the assembler's shared
 * image, so the fixture clears that image before each test. The overlay test works on the current
 * machine instead, and has to detach it at the end.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "assembler/MemoryImage.h"
#include "tests/support/FakeControlHost.h"
#include "tests/support/K4180Words.h"
#include "disassembler/Disassembler_u1.h"
#include "emulator/EmulatorBreakpoints.h"
#include "emulator/K4180_Emulator.h"
#include "assembler/Assembler.h"

namespace {

// State of one editor line. Bit 0 of `flags` is its breakpoint, `user` the index of its image cell
// or kNoImageCell, and `msg` the text of its planted words.
struct Line {
  uint32_t flags = 0;
  int32_t user = emu::kNoImageCell;
  std::string msg;
};

// Slot 0 and slot 2 have editors; slot 1 has none.
struct FakeLines : emu::BreakpointLines {
  std::map<int32_t, std::vector<Line>> slots{{0, std::vector<Line>(5)}, {2, std::vector<Line>(3)}};
  // Lines count from 1. Both lookups throw for a slot without an editor or a line out of range, so
  // a stray access fails the test.
  Line& At(int32_t s, int32_t l) { return slots.at(s).at(static_cast<size_t>(l - 1)); }
  int32_t SlotCount() override { return 33; }
  // A slot without an editor reports 0 lines, which tells the caller to leave it alone although
  // SlotCount covers it.
  int32_t LineCount(int32_t s) override {
    auto it = slots.find(s);
    return it == slots.end() ? 0 : static_cast<int32_t>(it->second.size());
  }
  uint32_t UserFlags(int32_t s, int32_t l) override { return At(s, l).flags; }
  void SetUserFlags(int32_t s, int32_t l, uint32_t f) override { At(s, l).flags = f; }
  int32_t User(int32_t s, int32_t l) override { return At(s, l).user; }
  void SetUser(int32_t s, int32_t l, int32_t c) override { At(s, l).user = c; }
  void SetUserMsg(int32_t s, int32_t l, const std::string& t) override { At(s, l).msg = t; }
};

// Plants the words and marks each cell with its slot and line, the marks from which
// UpdateUserFields finds the way back to the editor.
void PlantLine(uint32_t address, int32_t slot, int32_t line, std::initializer_list<uint32_t> words) {
  k41test::Plant(address, words);
  for (uint32_t i = 0; i < words.size(); ++i) {
    asmb::Asm().MemoryImage[address + i].SourceSlot = slot;
    asmb::Asm().MemoryImage[address + i].SourceLine = line;
  }
}

class BreakpointTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearMemoryImage(); }
  FakeLines lines;
};

TEST_F(BreakpointTest, APressFlipsTheLineAndItsCellOtherEventsDoNothing) {
  lines.At(0, 2).user = 7;
  // Only the mouse-down event flips; the others return false and leave the bit alone.
  EXPECT_FALSE(emu::UserAreaDblClk(lines, 0, 2, emu::ueDblClk));
  EXPECT_FALSE(emu::UserAreaDblClk(lines, 0, 2, emu::ueMouseMove));
  EXPECT_EQ(lines.At(0, 2).flags, 0u);
  EXPECT_TRUE(emu::UserAreaDblClk(lines, 0, 2, emu::ueMouseDown));
  EXPECT_EQ(lines.At(0, 2).flags, 1u);
  EXPECT_EQ(asmb::Asm().MemoryImage[7].Breakpoint, 1);
  EXPECT_TRUE(emu::UserAreaDblClk(lines, 0, 2, emu::ueMouseDown));
  EXPECT_EQ(asmb::Asm().MemoryImage[7].Breakpoint, 0);
  // A line without code keeps its bit for a later assembly.
  EXPECT_TRUE(emu::UserAreaDblClk(lines, 0, 3, emu::ueMouseDown));
  EXPECT_EQ(lines.At(0, 3).flags, 1u);
  EXPECT_FALSE(emu::UserAreaDblClk(lines, 0, 9, emu::ueMouseDown));
}

// A line may plant several separate runs of words. Its user field takes the first cell of the last
// run, while its breakpoint goes to all its runs.
TEST_F(BreakpointTest, UserFieldsLinkLinesToTheirLastRunAndCarryBreakpoints) {
  // Three words, one more than the message shows, so the text ends in "..".
  PlantLine(0, 0, 1, {0x11111111, 0x22222222, 0x33333333});
  PlantLine(3, 0, 2, {0x44444444});
  PlantLine(4, 2, 1, {0x55555555});
  PlantLine(5, 0, 2, {0x66666666, 0x77777777});  // line 2 again: its last run
  PlantLine(7, 1, 1, {0x88888888});              // slot without an editor
  asmb::Asm().MemoryImage[100].Breakpoint = 1;               // stale
  lines.At(0, 2).flags = 1;
  lines.At(0, 4).user = 50;                      // planted nothing now
  emu::UpdateUserFields(lines, true);
  EXPECT_EQ(lines.At(0, 1).user, 0);
  EXPECT_EQ(lines.At(0, 2).user, 5);
  EXPECT_EQ(lines.At(2, 1).user, 4);
  EXPECT_EQ(lines.At(0, 4).user, emu::kNoImageCell);
  EXPECT_EQ(asmb::Asm().MemoryImage[5].Breakpoint, 1);
  EXPECT_EQ(asmb::Asm().MemoryImage[3].Breakpoint, 1);  // every run of the line
  EXPECT_EQ(asmb::Asm().MemoryImage[100].Breakpoint, 0);
  EXPECT_EQ(lines.At(0, 1).msg, "0000 11111111 22222222..");
  EXPECT_EQ(lines.At(0, 2).msg, "0005 66666666 77777777");
  EXPECT_EQ(lines.At(2, 1).msg, "0004 55555555");
}

TEST_F(BreakpointTest, FieldShowsCodeRingsAndBreakpoints) {
  k41test::TFakePlatform platform;
  k41test::TRecordingSurface surface(platform.Metrics);
  asmb::Asm().MemoryImage[1].IsCode = 1;
  asmb::Asm().MemoryImage[2].IsCode = 0;
  // Expected ring for one line state; radius 0 means that nothing at all is drawn. A breakpoint is
  // red with radius 6, filled when its cell is code and hollow with a thicker pen when it is not.
  struct Case {
    uint32_t flags;
    int32_t user;
    int radius;
    k41::TPen pen;
    k41::TColor brush;
  } cases[] = {
      {0, 1, 2, {k41::clNavy, 1}, k41::clNavy},     // code, no breakpoint
      {1, 2, 6, {k41::clRed, 2}, k41::clBtnFace},  // breakpoint, data
      {1, emu::kNoImageCell, 6, {k41::clRed, 2}, k41::clBtnFace},
      {1, 1, 6, {k41::clRed, 1}, k41::clRed},      // breakpoint on code
      {0, 2, 0, {}, 0},                            // data: nothing
      {0, emu::kNoImageCell, 0, {}, 0},
  };
  for (const Case& c : cases) {
    // Drops the calls of the previous case, so the count of one ellipse holds for this case alone.
    surface.Calls.clear();
    k41::TCanvas canvas;
    canvas.SetSurface(&surface, k41::Rect(0, 0, 100, 100));
    emu::DrawUserArea(canvas, k41::Rect(10, 20, 25, 35), c.flags, c.user);  // centre 17, 27
    auto e = surface.Of(k41test::TDrawCall::opEllipse);
    if (c.radius == 0) {
      EXPECT_TRUE(surface.Calls.empty());
      continue;
    }
    ASSERT_EQ(e.size(), 1u);
    // The ellipse is given by its bounding box: radius 2 around 17, 27 gives 15, 25, 19, 29.
    EXPECT_EQ(e[0].R, k41::Rect(17 - c.radius, 27 - c.radius, 17 + c.radius, 27 + c.radius));
    EXPECT_EQ(e[0].Pen.Color, c.pen.Color);
    EXPECT_EQ(e[0].Pen.Width, c.pen.Width);
    EXPECT_EQ(e[0].Brush.Color, c.brush);
  }
}

TEST(DebugOverlay, NamesTheRegisterUnderTheMouse) {
  emu::ResetDisassemblerRegisterNames();
  // The name differs in case from the source line below, so the lookup has to ignore case.
  emu::SetDisassemblerRegisterName(5, u"Count_1");
  // The overlay reads the window's machine.
  const auto machine = std::make_unique<emu::TK4180Machine>();
  emu::SetCurrentMachine(machine.get());
  machine->SetEmulatorRegister(5, 0xFFFFFFFE);
  const std::u16string line = u"  add count_1,r2";
  // Columns count from 1: the name covers 7 to 13, and the overlay is placed at 14, just behind
  // it, wherever the mouse is within the name.
  for (int col : {7, 9, 13}) {
    auto o = emu::DebugOverlayText(line, col);
    ASSERT_TRUE(o) << col;
    EXPECT_EQ(o->Text, u"$FFFFFFFE -2");
    EXPECT_EQ(o->Column, 14);
  }
  EXPECT_FALSE(emu::DebugOverlayText(line, 14));  // the comma
  EXPECT_FALSE(emu::DebugOverlayText(line, 3));   // "add" is no register
  EXPECT_FALSE(emu::DebugOverlayText(line, 40));
  EXPECT_TRUE(emu::DebugOverlayText(line, 16));   // r2
  // Detaches the machine before the unique_ptr destroys it; otherwise the current machine would be
  // a dangling pointer.
  emu::SetCurrentMachine(nullptr);
}

}  // namespace
