// The boot screen and the video BIOS services, seen in the registers, the
// BIOS data area and what the monitor would show.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "platform/vga/RomFonts.h"
#include "support/VirtualPc.h"

namespace {

using testing_support::HeadlessConfig;
using testing_support::TempDir;
using testing_support::TextRow;
using testing_support::WaitRetraceStart;

// Drives the Int10 services and the text-mode helpers on a headless machine, booted afresh before
// each test body. A test issues its calls, then compares the results with the machine's registers,
// planes and DAC, the BIOS data area at segment 40h, and the picture Display() describes. Tests of
// the picture usually wait for a retrace start first, so that Display() reflects the calls before
// it. The directory is declared ahead of the machine because the machine's configuration is built
// from it, and it therefore also outlives the machine.
class Bios : public ::testing::Test {
 protected:
  void SetUp() override { machine.Boot(); }
  // Registers left out go in as zero, and the copy returned holds what the service put there.
  // Services that take a pointer in EsDx or EsBp need a Registers filled by hand instead.
  Registers Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r;
    r.AX = ax, r.BX = bx, r.CX = cx, r.DX = dx;
    Int10(r);
    return r;
  }
  TempDir dir;
  pc::Machine machine{HeadlessConfig(dir)};
};

TEST_F(Bios, BootsIntoTextWithAPromptAndTheCursorOnTheNextRow) {
  EXPECT_EQ(TextRow(machine, 2), "C:\\>KESTREL");
  // A row is 80 cells of two bytes, so 2 * 160 + 1 is the attribute of the first cell in row 2.
  EXPECT_EQ(machine.TextMemory()[2 * 160 + 1], 0x07);
  uint8_t column = 0, row = 0;
  GetCursorPosition(column, row);
  // This helper counts from one while Display() counts from zero: 1, 4 here is the same cell as 0,
  // 3 below.
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(GetTextMode(), TextMode80x25);
  EXPECT_EQ(*RealPointer(0x40, 0x49), 3);

  WaitRetraceStart();
  const pc::DisplayState d = machine.Display();
  EXPECT_FALSE(d.Graphics);
  EXPECT_EQ(d.Columns, 80);
  EXPECT_EQ(d.Rows, 25);
  EXPECT_EQ(d.CharHeight, 16);
  EXPECT_EQ(d.CharWidth, 9);
  EXPECT_TRUE(d.BlinkEnabled);
  EXPECT_NEAR(d.RefreshHz, 70.087, 0.01);
  EXPECT_EQ(d.TextCells, machine.TextMemory());
  EXPECT_EQ(d.CursorColumn, 0);
  EXPECT_EQ(d.CursorRow, 3);
  EXPECT_EQ(std::memcmp(d.Font, machine.Fonts().Font8x16.data(), 4096), 0);
  // The attribute palette holds DAC entry numbers, not colours: text colour 6 goes to entry 14h.
  EXPECT_EQ(d.AttributePalette[6], 0x14);
  EXPECT_EQ(d.AttributePalette[8], 0x38);
}

TEST_F(Bios, PromptShowsTheStartDirectoryAndTheCommand) {
  dir.MakeDir("ART");
  pc::MachineConfig config = HeadlessConfig(dir);
  config.StartDirectory = (dir.Path() / "ART").string();
  config.Command = "VIEW";
  pc::Machine other(config);
  other.Boot();
  EXPECT_EQ(TextRow(other, 2), "C:\\ART>VIEW");
}

TEST_F(Bios, EightyByFiftyLoadsTheEightByEightFont) {
  SetTextMode(TextMode80x50);
  EXPECT_EQ(GetTextMode(), TextMode80x50);
  // The BIOS data area keeps the last row's number, so 50 rows read as 49.
  EXPECT_EQ(*RealPointer(0x40, 0x84), 49);
  const Registers cursor = Call(0x0300);
  EXPECT_EQ(cursor.CH(), 6);
  EXPECT_EQ(cursor.CL(), 7);
  WaitRetraceStart();
  const pc::DisplayState d = machine.Display();
  EXPECT_EQ(d.Rows, 50);
  EXPECT_EQ(d.CharHeight, 8);
  EXPECT_EQ(std::memcmp(d.Font, machine.Fonts().Font8x8.data(), 2048), 0);

  SetTextMode(TextMode80x25);
  EXPECT_EQ(GetTextMode(), TextMode80x25);
  EXPECT_EQ(machine.Display().Rows, 25);
  EXPECT_EQ(machine.Display().CharHeight, 16);
}

TEST_F(Bios, ModeSetClearsTheScreenAndReloadsPaletteAndCursor) {
  const std::vector<uint8_t> dac(machine.Dac(), machine.Dac() + 768);
  // Spoils entry 7 and hides the cursor, so that the comparisons below fail unless the mode set
  // restores both.
  OutPort(0x3C8, 7);
  for (int i = 0; i < 3; ++i) OutPort(0x3C9, 63);
  Call(0x0100, 0, 0x2000);
  SetTextMode(TextMode80x25);
  EXPECT_EQ(std::vector<uint8_t>(machine.Dac(), machine.Dac() + 768), dac);
  EXPECT_EQ(Call(0x0300).CX, 0x0D0E);
  // Row 2 held the prompt since boot, so an empty row shows that the text was cleared.
  EXPECT_EQ(TextRow(machine, 2), "");
  for (int i = 0; i < 4000; i += 2) ASSERT_EQ(machine.TextMemory()[i + 1], 0x07);
}

TEST_F(Bios, DefaultPaletteGivesTheSixteenTextColours) {
  const uint8_t* dac = machine.Dac();
  // Three bytes an entry in the order red, green, blue, each from 0 to 63; this is the blue of
  // entry 1.
  EXPECT_EQ(dac[1 * 3 + 2], 42);  // blue
  // Through the attribute palette: colour 6 brown, 14 yellow, 15 white.
  const uint8_t brown = machine.AttributeRegister(6), yellow = machine.AttributeRegister(14);
  EXPECT_EQ(dac[brown * 3 + 0], 42);
  EXPECT_EQ(dac[brown * 3 + 1], 21);
  EXPECT_EQ(dac[brown * 3 + 2], 0);
  EXPECT_EQ(dac[yellow * 3 + 0], 63);
  EXPECT_EQ(dac[yellow * 3 + 1], 63);
  EXPECT_EQ(dac[yellow * 3 + 2], 21);
  EXPECT_EQ(dac[machine.AttributeRegister(15) * 3], 63);
}

TEST_F(Bios, CursorShapeReadBackAndHiddenByBitFive) {
  Call(0x0100, 0, 0x0607);
  Registers r = Call(0x0300);
  EXPECT_EQ(r.CH(), 6);
  EXPECT_EQ(r.CL(), 7);
  int shown = 0;
  // Eight frames on and eight off make a period of 16, so 32 frames hold two whole periods and
  // give 16 visible ones wherever in the blink the loop starts.
  for (int i = 0; i < 32; ++i) {
    WaitRetraceStart();
    shown += machine.Display().CursorVisible;
  }
  EXPECT_EQ(shown, 16) << "the cursor blinks every 8 frames";

  // Bit 5 of the start line (20h) hides the cursor; the line number 6 stays beside it, hence 26h
  // on reading back.
  Call(0x0100, 0, 0x2607);
  EXPECT_EQ(Call(0x0300).CH(), 0x26);
  for (int i = 0; i < 32; ++i) {
    WaitRetraceStart();
    ASSERT_FALSE(machine.Display().CursorVisible);
  }
}

TEST_F(Bios, CursorPositionIsCountedFromOne) {
  SetCursorPosition(80, 25);
  uint8_t column = 0, row = 0;
  GetCursorPosition(column, row);
  EXPECT_EQ(column, 80);
  EXPECT_EQ(row, 25);
  const Registers r = Call(0x0300);
  EXPECT_EQ(r.DL(), 79);
  EXPECT_EQ(r.DH(), 24);
  WaitRetraceStart();
  EXPECT_EQ(machine.Display().CursorColumn, 79);
  EXPECT_EQ(machine.Display().CursorRow, 24);
}

TEST_F(Bios, WindowClearFillsOnlyTheWindowWithTheAttribute) {
  uint8_t* text = machine.TextMemory();
  // Fills every cell with a character and attribute the clear does not use, so a cell touched
  // outside the window shows up.
  for (int i = 0; i < 4000; i += 2) text[i] = 'x', text[i + 1] = 0x1F;
  Call(0x0700, 0x4E00, 0x0203, 0x0405);  // rows 2-4, columns 3-5
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const bool inside = row >= 2 && row <= 4 && column >= 3 && column <= 5;
      const uint8_t* cell = text + (row * 80 + column) * 2;
      ASSERT_EQ(cell[0], inside ? ' ' : 'x') << row << "," << column;
      ASSERT_EQ(cell[1], inside ? 0x4E : 0x1F) << row << "," << column;
    }
  }
}

TEST_F(Bios, BlinkOrBrightBackgrounds) {
  Call(0x1003, 0x0000);
  EXPECT_FALSE(machine.AttributeRegister(0x10) & 0x08);
  EXPECT_FALSE(machine.Display().BlinkEnabled);
  Call(0x1003, 0x0001);
  EXPECT_TRUE(machine.Display().BlinkEnabled);

  // The blink phase turns every 16 frames.
  int changes = 0;
  bool phase = machine.Display().BlinkPhaseOn;
  // Any 64 frames in a row contain four multiples of 16, so four changes are due whatever frame
  // the loop starts on.
  for (int i = 0; i < 64; ++i) {
    WaitRetraceStart();
    if (machine.Display().BlinkPhaseOn != phase) {
      ++changes;
      phase = !phase;
      EXPECT_EQ(machine.Frames() % 16, 0u);
    }
  }
  EXPECT_EQ(changes, 4);
}

TEST_F(Bios, DacBlockReadCopiesTheRequestedEntries) {
  OutPort(0x3C8, 255);
  OutPort(0x3C9, 1), OutPort(0x3C9, 2), OutPort(0x3C9, 3);
  uint8_t all[768] = {};
  Registers r;
  r.AX = 0x1017, r.BX = 0, r.CX = 256, r.EsDx = all;
  Int10(r);
  EXPECT_EQ(std::memcmp(all, machine.Dac(), 768), 0);
  EXPECT_EQ(all[765], 1);

  uint8_t part[9];
  // The filler shows where the copy stops: entries 254 and 255 take bytes 0 to 5, and byte 6 must
  // still be EEh.
  std::memset(part, 0xEE, sizeof part);
  r.AX = 0x1017, r.BX = 254, r.CX = 5, r.EsDx = part;  // only two exist from 254
  Int10(r);
  EXPECT_EQ(std::memcmp(part, machine.Dac() + 254 * 3, 6), 0);
  EXPECT_EQ(part[6], 0xEE);
}

TEST_F(Bios, FontAddressesAreTheHalvesOfTheEightByEightFont) {
  Registers r = Call(0x1130, 0x0300);
  EXPECT_EQ(r.EsBp, machine.Fonts().Font8x8.data());
  r = Call(0x1130, 0x0400);
  // The second half starts at code 128, with 8 bytes a glyph: 1024 bytes in.
  EXPECT_EQ(r.EsBp, machine.Fonts().Font8x8.data() + 128 * 8);
}

TEST_F(Bios, GetModeAndMonoText) {
  Registers r = Call(0x0F00);
  EXPECT_EQ(r.AL(), 3);
  EXPECT_EQ(r.AH(), 80);
  Call(0x0007);
  EXPECT_EQ(*RealPointer(0x40, 0x49), 7);
  EXPECT_EQ(machine.TextMemory(), RealPointer(0xB000, 0));
  EXPECT_EQ(GetTextMode(), 7);
  EXPECT_FALSE(machine.InGraphicsMode());
  // Modes this BIOS does not have change nothing.
  Call(0x0012);
  EXPECT_EQ(*RealPointer(0x40, 0x49), 7);
}

}  // namespace

namespace {

// A glyph of its own for each code: its lines count from the code up.
std::vector<uint8_t> NumberedFont(int height, int salt) {
  std::vector<uint8_t> glyphs(std::size_t(256 * height));
  for (int c = 0; c < 256; ++c)
    for (int l = 0; l < height; ++l) glyphs[std::size_t(c * height + l)] = uint8_t(c + l * 3 + salt);
  return glyphs;
}

TEST_F(Bios, UserFontsGoIntoTheirBlocksOfPlaneTwoAndTheHeightSetsTheRows) {
  struct Case {
    const char* Name;
    int Height;
    int Rows;
  };
  // Rows are the 400 scan lines divided by the height, remainder dropped: 400 / 32 gives 12. The
  // one-line font is the exception, with 204 expected.
  for (const Case& c : {Case{"eight lines", 8, 50}, Case{"sixteen", 16, 25}, Case{"ten", 10, 40},
                        Case{"thirty-two", 32, 12}, Case{"one", 1, 204}}) {
    SCOPED_TRACE(c.Name);
    SetTextMode(TextMode80x25);
    const std::vector<uint8_t> low = NumberedFont(c.Height, 0), high = NumberedFont(c.Height, 77);
    Registers r;
    r.AX = 0x1110, r.BX = uint16_t(c.Height << 8 | 0), r.CX = 256, r.DX = 0, r.EsBp = low.data();
    Int10(r);
    // Only codes 128 to 255 are loaded here, so the first glyph in the buffer is code 128; the
    // check below subtracts 128 for that reason.
    r.AX = 0x1100, r.BX = uint16_t(c.Height << 8 | 1), r.CX = 128, r.DX = 128, r.EsBp = high.data();
    Int10(r);
    // Block 0 at the start of plane 2, block 1 at 16 KiB; 32 bytes a glyph.
    const uint8_t* plane = machine.Plane(2);
    for (const int code : {0, 65, 255}) {
      for (int l = 0; l < 32; ++l) {
        EXPECT_EQ(plane[code * 32 + l], l < c.Height ? low[std::size_t(code * c.Height + l)] : 0) << code << " " << l;
        if (code >= 128) {
          EXPECT_EQ(plane[16384 + code * 32 + l], l < c.Height ? high[std::size_t((code - 128) * c.Height + l)] : 0);
        }
      }
    }
    EXPECT_EQ(plane[16384 + 65 * 32], 0) << "codes below DX stay as they were";
    // The low five bits hold the height minus one, so 32 lines, stored as 31, is the tallest that
    // fits.
    EXPECT_EQ(machine.Crtc(0x09) & 0x1F, c.Height - 1);
    EXPECT_EQ(*RealPointer(0x40, 0x85), c.Height);
    WaitRetraceStart();
    const pc::DisplayState d = machine.Display();
    EXPECT_EQ(d.CharHeight, c.Height);
    EXPECT_EQ(d.Rows, c.Rows);
    // Display() gives glyphs packed at their own height, unlike the 32-byte slots of plane 2, so
    // the user's buffer compares directly.
    EXPECT_EQ(std::memcmp(d.Font, low.data(), low.size()), 0);
    EXPECT_EQ(d.FontHigh, nullptr) << "one map for both halves until the block specifier says otherwise";
  }
}

TEST_F(Bios, TheBlockSpecifierGivesAttributeBitThreeTheSecondMap) {
  SetTextMode(TextMode80x25);
  const std::vector<uint8_t> low = NumberedFont(16, 0), high = NumberedFont(16, 101);
  Registers r;
  r.AX = 0x1110, r.BX = 0x1000, r.CX = 256, r.DX = 0, r.EsBp = low.data();
  Int10(r);
  r.AX = 0x1100, r.BX = 0x1001, r.CX = 256, r.DX = 0, r.EsBp = high.data();
  Int10(r);
  // Clears the font pointer and counts left from the loads before the next call.
  r = {};
  r.AX = 0x1103, r.BX = 0x04;  // map A (bit 3 set) is block 1, map B block 0
  Int10(r);
  EXPECT_EQ(machine.Sequencer(0x03), 0x04);
  uint8_t* text = machine.TextMemory();
  text[0] = 'A', text[1] = 0x07;  // bit 3 clear
  text[2] = 'A', text[3] = 0x0F;  // bit 3 set
  WaitRetraceStart();
  pc::DisplayState d = machine.Display();
  // FontHigh is set only once the two maps differ; with one map for both it is null.
  ASSERT_NE(d.FontHigh, nullptr);
  EXPECT_EQ(std::memcmp(d.Font, low.data(), low.size()), 0);
  EXPECT_EQ(std::memcmp(d.FontHigh, high.data(), high.size()), 0);
  // A mode set selects map 0 for both again.
  SetTextMode(TextMode80x25);
  EXPECT_EQ(machine.Sequencer(0x03), 0x00);
  WaitRetraceStart();
  d = machine.Display();
  EXPECT_EQ(d.FontHigh, nullptr);
  EXPECT_EQ(std::memcmp(d.Font, machine.Fonts().Font8x16.data(), 4096), 0);
}

TEST_F(Bios, AFontTallerThanTheCharacterGeneratorIsRefused) {
  SetTextMode(TextMode80x25);
  // A height of 33 would need 32 in the five-bit field. The FFh fill makes any glyph that got
  // through differ from the ROM font.
  const std::vector<uint8_t> tall(256 * 33, 0xFF);
  Registers r;
  r.AX = 0x1110, r.BX = 0x2100, r.CX = 256, r.DX = 0, r.EsBp = tall.data();
  Int10(r);
  EXPECT_EQ(std::memcmp(machine.Plane(2), machine.Fonts().Font8x16.data(), 16), 0);
  EXPECT_EQ(machine.Crtc(0x09) & 0x1F, 15);
}

}  // namespace
