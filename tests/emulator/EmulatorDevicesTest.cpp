// The memory map, the devices behind it and the system reset.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "EmulatorFixture.h"
#include "assembler/Assembler.h"

namespace {

using namespace k41test;

// Sets one marked word per region, then reads region edges and gaps. An address that nothing
// answers reads as 0xDEADDEAD.
TEST_F(EmulatorTest, MemoryMapReads) {
  // This cell is reached through 0xFFFFFFFF: with the top bit set, the low 13 bits pick the image
  // cell. The plain address 0x1FFF lies in a gap and does not reach it.
  asmb::Asm().MemoryImage[0x1FFF].Value = 0x1F1F;
  asmb::Asm().MemoryImage[0x17FF].Value = 0x17;
  m.Ram[0x5] = 0xAA;
  m.Sdram[0x1FFFFF] = 0x5D;
  m.Flash[1] = 0xB2;
  m.Flash[0x3FFFFF] = 0x80;
  // The register at 0x2004 keeps 18 bits, so all ones read back as 0x3FFFF.
  m.WriteEmulatedMemory(0x2004, 0xFFFFFFFF);
  struct Case {
    uint32_t address, value;
  };
  // RAM repeats every 0x20000 words from 0x200000, so 0x220005 and 0x3E0005 both reach Ram[5].
  // Flash starts at 0x400000 and gives one byte per address; SDRAM starts at 0x800000 and ends at
  // 0x9FFFFF.
  const Case cases[] = {
      {0xFFFFFFFF, 0x1F1F},      {0x17FF, 0x17},         {0x1800, 0xDEADDEAD},  {0x1FFF, 0xDEADDEAD},
      {0x2001, 0xDEADDEAD},      {0x2004, 0x3FFFF},      {0x2005, 0x100},       {0x2030, 0xDEADDEAD},
      {0x21FF, 0xDEADDEAD},      {0x2300, 0xDEADDEAD},   {0x1FFFFF, 0xDEADDEAD}, {0x200005, 0xAA},
      {0x220005, 0xAA},          {0x3E0005, 0xAA},       {0x400001, 0xB2},      {0x7FFFFF, 0x80},
      {0x9FFFFF, 0x5D},          {0xA00000, 0xDEADDEAD}, {0x7FFFFFFF, 0xDEADDEAD},
  };
  for (const Case& c : cases) EXPECT_EQ(m.ReadEmulatedMemory(c.address), c.value) << std::hex << c.address;
}

// Writes follow the same map as reads, except that flash ignores them and a gap swallows them.
TEST_F(EmulatorTest, MemoryMapWrites) {
  m.WriteEmulatedMemory(0x100, 0x11);       // self-modifying code
  m.WriteEmulatedMemory(0x80000001, 0x22);  // negative: the program image
  m.WriteEmulatedMemory(0x1800, 0x33);
  // 0x23FFFF - 0x200000 = 0x3FFFF, and its low 17 bits give cell 0x1FFFF.
  m.WriteEmulatedMemory(0x23FFFF, 0x44);    // RAM mirror
  // Flash stays at its erased value 0xFF.
  m.WriteEmulatedMemory(0x400000, 0x55);
  m.WriteEmulatedMemory(0x800003, 0x66);
  EXPECT_EQ(asmb::Asm().MemoryImage[0x100].Value, 0x11u);
  EXPECT_EQ(asmb::Asm().MemoryImage[1].Value, 0x22u);
  EXPECT_EQ(m.ReadEmulatedMemory(0x1800), 0xDEADDEADu);
  EXPECT_EQ(m.Ram[0x1FFFF], 0x44u);
  EXPECT_EQ(m.Flash[0], 0xFF);
  EXPECT_EQ(m.Sdram[3], 0x66u);
}

// The register holds four hex digits, the highest shown at position 1, and each write repaints the
// digits as segment patterns. 0x2030 loads it whole, and the next three addresses change bits of
// what is there.
TEST_F(EmulatorTest, LedRegisterDrivesTheFourDigits) {
  m.WriteEmulatedMemory(0x2030, 0x12AF);
  EXPECT_EQ(host.digits[1], 0x06);  // 1
  EXPECT_EQ(host.digits[2], 0x5B);  // 2
  EXPECT_EQ(host.digits[3], 0x77);  // A
  EXPECT_EQ(host.digits[4], 0x71);  // F
  // Turns the low digit from F to 0, leaving 0x12A0.
  m.WriteEmulatedMemory(0x2031, 0x000F);
  EXPECT_EQ(host.digits[4], 0x3F);
  // ORs the bits in: 1 | 9 = 9 in the top digit, so the register holds 0x92A0.
  m.WriteEmulatedMemory(0x2032, 0x9000);
  EXPECT_EQ(host.digits[1], 0x67);  // 9
  // Both bits were 0 and become 1: 0x92A0 turns into 0x93A1.
  m.WriteEmulatedMemory(0x2033, 0x0101);
  EXPECT_EQ(m.LedRegister, 0x93A1u);
  const int writes = host.digitWrites;
  m.ResetEmulator();  // clears the register without repainting
  EXPECT_EQ(m.LedRegister, 0u);
  EXPECT_EQ(host.digitWrites, writes);
}

// Received bytes wait in a ring whether or not receiving is enabled; the enable decides only if a
// waiting byte raises interrupt 8.
TEST_F(EmulatorTest, UartReceive) {
  EXPECT_EQ(m.ReadEmulatedMemory(0x2000), 0u);  // empty after reset
  EXPECT_EQ(m.Uart.ReadPos, 0u);
  EXPECT_TRUE(m.UartReceiveByte(0x41));
  EXPECT_EQ(m.PendingInterrupt, 0);  // receive not enabled
  // Bit 1 switches receiving on. The byte that arrived earlier raises its interrupt at once, and
  // reading it takes the request away.
  m.WriteEmulatedMemory(0x2001, 0x02);
  EXPECT_EQ(m.PendingInterrupt, 8);
  EXPECT_EQ(m.ReadEmulatedMemory(0x2000), 0x41u);
  EXPECT_EQ(m.PendingInterrupt, 0);
  m.ReadEmulatedMemory(0x2000);  // empty: nothing moves
  EXPECT_EQ(m.Uart.ReadPos, 1u);
  EXPECT_TRUE(m.UartReceiveByte(0x42));
  EXPECT_EQ(m.PendingInterrupt, 8);
  // Bit 0 is off and bit 1 is on. Switching off withdraws the interrupt although 0x42 is still
  // unread.
  m.WriteEmulatedMemory(0x2001, 0x03);  // off wins over on
  EXPECT_FALSE(m.Uart.RxEnable);
  EXPECT_EQ(m.PendingInterrupt, 0);
  m.WriteEmulatedMemory(0x2001, 0x00);  // neither bit: unchanged
  EXPECT_FALSE(m.Uart.RxEnable);
}

// One place of the ring stays unused, since equal positions already mean empty. When it is full
// the oldest bytes are kept, so reading starts with 0 and 1.
TEST_F(EmulatorTest, FullUartRingRefusesTheNewestByte) {
  for (uint32_t i = 0; i < emu::kUartRingSize - 1; ++i) ASSERT_TRUE(m.UartReceiveByte(static_cast<uint8_t>(i)));
  EXPECT_FALSE(m.UartReceiveByte(0xEE));
  EXPECT_EQ(m.UartBytesWaiting(), emu::kUartRingSize - 1);
  EXPECT_EQ(m.ReadEmulatedMemory(0x2000), 0x00u);
  EXPECT_EQ(m.ReadEmulatedMemory(0x2000), 0x01u);
  EXPECT_TRUE(m.UartReceiveByte(0xEE));  // room again
}

// The low eight bits are sent, so 0x1C3 goes out as 0xC3. With serial emulation off, the second
// byte reaches nobody.
TEST_F(EmulatorTest, UartTransmitAndDevicePendingFlags) {
  m.WriteEmulatedMemory(0x2000, 0x1C3);
  host.emulateSerial = false;
  m.WriteEmulatedMemory(0x2000, 0x44);
  EXPECT_EQ(host.sent, std::vector<uint8_t>{0xC3});
  EXPECT_EQ(m.PendingInterrupt, 0);
  m.WriteEmulatedMemory(0x2001, 0x08);  // auxiliary on
  EXPECT_EQ(m.PendingInterrupt, 2);
  // Both requests now stand, and 3 is the one reported over 2. The 0x14 below combines the two off
  // bits, 0x10 and 0x04.
  m.WriteEmulatedMemory(0x2001, 0x20);  // transmitter on
  EXPECT_EQ(m.PendingInterrupt, 3);
  m.WriteEmulatedMemory(0x2001, 0x14);  // both off
  EXPECT_EQ(m.PendingInterrupt, 0);
  m.WriteEmulatedMemory(0x2203, 1);  // vertical-blank enable alone raises nothing
  EXPECT_EQ(m.PendingInterrupt, 0);
}

// Each call subtracts its clocks. Reaching 0 is not yet the end; falling below it raises the
// request and adds the count back once.
TEST_F(EmulatorTest, TimerCountsDownAndReloads) {
  auto& t = m.EmulatorTimer;
  m.WriteEmulatedMemory(0x2041, 1);  // running, interrupt disabled
  m.WriteEmulatedMemory(0x2040, 100);
  t.ClockIt(50);
  t.ClockIt(50);
  EXPECT_EQ(t.Value, 0);
  EXPECT_FALSE(t.birqTIMER_I);
  // 0 - 2 = -2 raises the request, and -2 + 100 = 98. The request is recorded although its
  // interrupt is disabled, so enabling it later reports 4.
  t.ClockIt(2);
  EXPECT_EQ(t.Value, 98);
  EXPECT_TRUE(t.birqTIMER_I);
  EXPECT_EQ(m.PendingInterrupt, 0);
  m.WriteEmulatedMemory(0x2041, 3);  // enabling resolves at once
  EXPECT_EQ(m.PendingInterrupt, 4);
  m.WriteEmulatedMemory(0x2040, 0);  // a new count clears the request
  EXPECT_EQ(m.PendingInterrupt, 0);
  // 0 - 1 = -1, and reloading adds 0, so the value stays below zero and the next call would raise
  // again.
  t.ClockIt(1);  // count 0: raised at every call
  EXPECT_TRUE(t.birqTIMER_I);
  EXPECT_EQ(t.Value, -1);
  m.WriteEmulatedMemory(0x2041, 0);
  t.ClockIt(1000);
  EXPECT_EQ(t.Value, -1);  // stopped
}

// The arithmetic must wrap in 32 bits, where plain signed overflow would be undefined in C++.
TEST_F(EmulatorTest, TimerArithmeticWraps) {
  auto& t = m.EmulatorTimer;
  t.SetStatus(1);
  t.SetCount(0x80000000u);  // the most negative count
  // The first call wraps -2^31 - (2^31 - 1) to 1, which is not below zero. The second takes it to
  // -(2^31 - 2) and raises the request.
  t.ClockIt(0x7FFFFFFF);
  t.ClockIt(0x7FFFFFFF);
  EXPECT_TRUE(t.birqTIMER_I);
  t.SetCount(0x7FFFFFFF);
  t.ClockIt(-0x7FFFFFFF);  // wraps past the top to -2, then reloads once
  EXPECT_EQ(t.Value, 0x7FFFFFFD);
}

// A palette word holds six bits each of red, green and blue from the low end up. Red ends in the
// high byte of the result, and each part is multiplied by 4, so 63 becomes 0xFC.
TEST_F(EmulatorTest, PaletteAndVideoRegisters) {
  EXPECT_EQ(emu::PaletteColour(0x0003F), 0xFC0000u);
  EXPECT_EQ(emu::PaletteColour(0x00FC0), 0x00FC00u);
  EXPECT_EQ(emu::PaletteColour(0x3F000), 0x0000FCu);
  // The mask to 18 bits leaves 0x3F, pure red, in entry 5.
  m.WriteEmulatedMemory(0x2305, 0xFFFC003F);  // only 18 bits count
  EXPECT_EQ(m.Palette[5], 0xFC0000u);
  // 0x2204 ends in binary 00 and sets the base, while 0x2229 ends in 01 and sets the mode.
  m.WriteEmulatedMemory(0x2204, 0x123);  // low two bits pick the register
  m.WriteEmulatedMemory(0x2229, 0x10011);
  EXPECT_EQ(m.VideoBase, 0x123u);
  EXPECT_EQ(m.VideoMode, 0x10011u);
}

// A reset clears the processor, the UART switches, the timer switches and the vertical-blank
// enable, but leaves SDRAM and the register at 0x2004 alone. Each is set to something else first,
// so that a skipped step shows.
TEST_F(EmulatorTest, ResetState) {
  m.Sdram[7] = 7;
  m.WriteEmulatedMemory(0x2004, 0x1234);
  // 0x2A is 0x20, 0x08 and 0x02: transmitter, auxiliary and receiver on together.
  m.WriteEmulatedMemory(0x2001, 0x2A);
  m.WriteEmulatedMemory(0x2041, 3);
  m.WriteEmulatedMemory(0x2203, 1);
  m.Regs[5] = 5;
  m.Regs[k4180::rPC] = 0x40;
  const std::vector<uint32_t> before(m.Ram, m.Ram + 64);
  m.ResetEmulator();
  EXPECT_EQ(m.Sdram[7], 7u);
  EXPECT_EQ(m.ReadEmulatedMemory(0x2004), 0x1234u);
  EXPECT_EQ(m.PendingInterrupt, 0);
  EXPECT_FALSE(m.Uart.RxEnable || m.Uart.TxEnable || m.Uart.AuxEnable);
  EXPECT_FALSE(m.EmulatorTimer.bTIMER_EN || m.EmulatorTimer.birqTIMER_I_En || m.VBlankEnable);
  EXPECT_EQ(m.Regs[5], 0u);
  EXPECT_EQ(m.Regs[k4180::rPC], 0u);
  EXPECT_EQ(m.VideoMode, 0x80041u);
  EXPECT_EQ(m.Palette[0], 0u);
  // Entries 8 and 15 are greys outside the bit pattern that the later entries follow.
  EXPECT_EQ(m.Palette[8], emu::PaletteColour(0x10410));
  EXPECT_EQ(m.Palette[15], 0xFCFCFCu);
  EXPECT_EQ(m.Palette[255], 0xE0E0C0u);  // red 56, green 56, blue 48, times 4
  // The index splits into three bits of red, three of green and two of blue, from the low end.
  // 0x49 has 1 in each, giving 1 * 8, 1 * 8 and 1 * 16.
  EXPECT_EQ(m.Palette[0x49], emu::PaletteColour(8 | 8 << 6 | 16 << 12));
  EXPECT_EQ(m.PcTrace[0], 0u);
  EXPECT_EQ(m.PcTrace[1], 0xFFFFFFFFu);
  EXPECT_EQ(m.PcTrace[255], 0xFFFFFFFFu);
  // RAM holds no cleared words, and another reset draws new ones.
  uint32_t top = 0;
  for (uint32_t w : m.Ram) top = std::max(top, w);
  // The random words stay below 0x7FFFFFFF, so none has its top bit set.
  EXPECT_LE(top, 0x7FFFFFFEu);
  EXPECT_NE(std::vector<uint32_t>(m.Ram, m.Ram + 64), before);
  EXPECT_NE(m.Ram[0], m.Ram[1]);
}

// Gives each test a folder of its own under the process number, removed again afterwards.
class FlashTest : public EmulatorTest {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    EmulatorTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("k41flash." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    EmulatorTest::TearDown();
  }
  std::u16string Name(const char* leaf) {
    const std::string s = (dir / leaf).string();
    // Widens byte by byte, which is right as long as the path is plain ASCII.
    return std::u16string(s.begin(), s.end());
  }
};

TEST_F(FlashTest, LoadsTheFileAtReset) {
  {
    // The inner scope closes the stream, so the bytes are on disk before the reset reads them.
    std::ofstream f(dir / "image.bin", std::ios::binary);
    f << "\x12\x34\x56";
  }
  asmb::Asm().FlashFileName = Name("image.bin");
  m.ResetEmulator();
  EXPECT_EQ(m.ReadEmulatedMemory(0x400000), 0x12u);
  EXPECT_EQ(m.ReadEmulatedMemory(0x400001), 0x34u);
  // The file has three bytes; the cell behind them reads as erased.
  EXPECT_EQ(m.ReadEmulatedMemory(0x400003), 0xFFu);
  EXPECT_TRUE(host.errors.empty());

  asmb::Asm().FlashFileName = Name("missing.bin");
  m.ResetEmulator();
  // The reset erases before it loads, so the 0x12 of the earlier file is gone.
  EXPECT_EQ(m.ReadEmulatedMemory(0x400000), 0xFFu);
  EXPECT_TRUE(host.errors.empty());  // the assembler warned about it already
  EXPECT_FALSE(m.LoadFlashFile(u""));
  EXPECT_FALSE(m.LoadFlashFile(Name("")));  // a folder is no file
}

TEST_F(FlashTest, TakesAtMostTheFlashSize) {
  {
    std::ofstream f(dir / "big.bin", std::ios::binary);
    std::string data(emu::kFlashBytes + 10, '\x5A');
    // Marks the last byte that fits, so a load that stops one byte short or is shifted by one
    // would show.
    data[emu::kFlashBytes - 1] = '\x01';
    f << data;
  }
  EXPECT_TRUE(m.LoadFlashFile(Name("big.bin")));
  EXPECT_EQ(m.Flash[emu::kFlashBytes - 1], 0x01);
  EXPECT_EQ(m.Flash[0], 0x5A);
}

TEST_F(FlashTest, UnreadableFileLeavesFlashErasedAndFinishesTheReset) {
  {
    std::ofstream f(dir / "image.bin", std::ios::binary);
    f << "\x12\x34";
  }
  // Fills flash first, so that 0xFF later proves the erasing.
  EXPECT_TRUE(m.LoadFlashFile(Name("image.bin")));
  // A FIFO exists but is no regular file, and opening one for reading normally waits for a writer.
  // Unlike a missing file, it is reported to the host.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  asmb::Asm().FlashFileName = Name("pipe");
  m.Regs[3] = 3;
  m.WriteEmulatedMemory(0x2041, 1);
  m.ResetEmulator();
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find(u"pipe"), std::u16string::npos);
  EXPECT_EQ(m.Flash[0], 0xFF);
  EXPECT_EQ(m.Regs[3], 0u);
  EXPECT_FALSE(m.EmulatorTimer.bTIMER_EN);  // the steps after the loader ran
}

TEST_F(FlashTest, BackslashesAreSeparators) {
  {
    std::ofstream f(dir / "image.bin", std::ios::binary);
    f << "\x77";
  }
  std::u16string name = Name("image.bin");
  // Turns all separators of the absolute path around, the leading one included.
  for (char16_t& c : name)
    if (c == u'/') c = u'\\';
  EXPECT_TRUE(m.LoadFlashFile(name));
  EXPECT_EQ(m.Flash[0], 0x77);
}

}  // namespace
