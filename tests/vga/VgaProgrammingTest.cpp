/*
 * Drives the VGA drawing routines on a booted virtual PC and checks what they leave behind: CRTC
 * and other registers, the four memory planes, the shared VgaState record and the composed monitor
 * picture. A probe logs port traffic and BIOS calls, so the tests can also check the order and
 * number of writes, or that a refused call made none. Most tests set a mode first, because page
 * size, line length and window limits in VgaState come from it. Drawing is judged by collecting
 * all pixels of one colour and comparing the set with an independently computed one, which shows
 * missing and stray pixels alike.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "host/monitor/Monitor.h"
#include "platform/Machine.h"
#include "vga/PortLog.h"
#include "vga/Vga.h"

using vga_testing::CrtcStart;
using vga_testing::PixelAt;
using vga_testing::PortEvent;
using vga_testing::PortLog;

namespace {

class VgaTest : public ::testing::Test {
 protected:
  // VgaState is global and outlives a test, so it is reset for each one; DisplayWindowLimits
  // relies on starting with no mode set. The probe goes on last, which keeps the traffic of the
  // boot out of the log.
  void SetUp() override {
    machine.Boot();
    ResetVgaState();
    machine.SetProbe(&log);
  }
  // Members are destroyed in reverse order, log before machine, so the probe is detached while
  // both still exist.
  void TearDown() override { machine.SetProbe(nullptr); }

  // Takes the line length from VgaState, so it follows the mode in force, and reads from plane
  // offset 0, the first page.
  uint8_t Pixel(int x, int y) const { return PixelAt(machine, x, y, VgaState.LineBytes); }

  // Every pixel of the rectangle that is `colour`, as (x, y) pairs.
  std::set<std::pair<int, int>> Lit(int x0, int y0, int x1, int y1, uint8_t colour) const {
    // Both corners are inclusive and must be given in ascending order; otherwise the loops do not
    // run and the set is empty.
    std::set<std::pair<int, int>> lit;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (Pixel(x, y) == colour) lit.insert({x, y});
    return lit;
  }

  pc::Machine machine;
  PortLog log;
};

struct ModeCase {
  // Height counts lines of memory. With DoubleLines each is shown twice, so mode 0 with 200 lines
  // fills 400 on the monitor.
  uint16_t Mode;
  uint8_t Misc;
  int Width, Height, Pages;
  bool DoubleLines;
};

TEST_F(VgaTest, DefaultModeSetLeavesTheRegistersOfItsTables) {
  const ModeCase cases[] = {
      {0, 0x63, 320, 200, 4, true},  {1, 0x63, 320, 400, 2, false}, {2, 0x67, 360, 200, 3, true},
      {3, 0x67, 360, 400, 1, false}, {4, 0xE3, 320, 240, 3, true},  {5, 0xE3, 320, 480, 1, false},
      {6, 0xE7, 360, 240, 3, true},  {7, 0xE7, 360, 480, 1, false},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    log.Clear();
    ASSERT_TRUE(SetUnchainedModeDefault(c.Mode));
    EXPECT_EQ(log.Int10Calls(0x0013), 1);
    // AX 1130h asks the BIOS for a font address; the two calls go with the two font pointers
    // checked at the end of the loop.
    EXPECT_EQ(log.Int10Calls(0x1130), 2);
    EXPECT_EQ(machine.MiscOutput(), c.Misc);
    EXPECT_EQ(machine.Sequencer(0x04), 0x06);  // chain-4 and odd/even off
    EXPECT_EQ(machine.Sequencer(0x00), 0x03);
    EXPECT_EQ(machine.Sequencer(0x02), 0x0F);

    const bool wide = c.Width == 360;
    // The vertical timing depends on the lines scanned, not on those stored: 240 doubled lines
    // take the same 480-line timing as 480 single ones, and 200 doubled lines the same as 400.
    const bool tall = c.Height == 240 || c.Height == 480;
    // Register 09h differs only in its low bits, where 1 means each memory line is scanned twice.
    // Register 11h ends with bit 7 set, so the timing registers are locked again after the mode
    // set. Register 13h counts two-byte units: 320 pixels are 80 bytes per plane, hence 320 / 8 =
    // 40.
    const std::vector<std::pair<uint8_t, uint8_t>> expected = {
        {0x00, uint8_t(wide ? 0x6B : 0x5F)}, {0x01, uint8_t(wide ? 0x59 : 0x4F)},
        {0x02, uint8_t(wide ? 0x5A : 0x50)}, {0x03, uint8_t(wide ? 0x8E : 0x82)},
        {0x04, uint8_t(wide ? 0x5E : 0x54)}, {0x05, uint8_t(wide ? 0x8A : 0x80)},
        {0x06, uint8_t(tall ? 0x0D : 0xBF)}, {0x07, uint8_t(tall ? 0x3E : 0x1F)},
        {0x10, uint8_t(tall ? 0xEA : 0x9C)}, {0x11, uint8_t(tall ? 0x8C : 0x8E)},
        {0x12, uint8_t(tall ? 0xDF : 0x8F)}, {0x15, uint8_t(tall ? 0xE7 : 0x96)},
        {0x16, uint8_t(tall ? 0x06 : 0xB9)}, {0x09, uint8_t(c.DoubleLines ? 0x41 : 0x40)},
        {0x14, 0x00},                        {0x17, 0xE3},
        {0x13, uint8_t(c.Width / 8)},
    };
    for (const auto& [reg, value] : expected) EXPECT_EQ(machine.Crtc(reg), value) << "CRTC " << int(reg);

    // The monitor reads the same geometry out of those registers.
    const pc::DisplayState d = machine.Display();
    EXPECT_TRUE(d.Graphics);
    EXPECT_EQ(d.Width, c.Width);
    EXPECT_EQ(d.Height, c.DoubleLines ? 2 * c.Height : c.Height);  // lines shown
    EXPECT_EQ(d.DoubleLines, c.DoubleLines);
    EXPECT_EQ(d.PitchBytes, c.Width / 4);
    EXPECT_EQ(d.StartAddress, 0);

    EXPECT_EQ(VgaState.LineBytes, c.Width / 4);
    EXPECT_EQ(VgaState.VirtualHeight, c.Height);
    EXPECT_EQ(VgaState.PageCount, c.Pages);
    // Four pixels share one plane offset, so a 320 x 200 page takes 80 * 200 = 16,000 bytes and
    // four fit in 65,536. At 360 x 240 it is 90 * 240 = 21,600, and three fit.
    EXPECT_EQ(VgaState.PageSize, uint32_t(c.Width / 4 * c.Height));
    for (int p = 0; p < c.Pages; ++p) EXPECT_EQ(VgaState.PageStart[p], p * VgaState.PageSize);
    // The default page is exactly as large as the screen, which leaves the window no room to move.
    EXPECT_EQ(VgaState.MaxWindowX, 0);
    EXPECT_EQ(VgaState.MaxWindowY, 0);
    EXPECT_NE(VgaState.FontLow, nullptr);
    EXPECT_NE(VgaState.FontHigh, nullptr);
  }
}

// Every memory line of the page, in order, makes up the monitor's picture,
// each once or (in the doubled modes) twice.
TEST_F(VgaTest, TheMonitorShowsEveryLineOfTheScreen) {
  for (uint16_t mode = 0; mode < 8; ++mode) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(SetUnchainedModeDefault(mode));
    const ModeDescriptor& d = DisplayModes[mode].Vga;
    // Gives every colour index its own DAC entry, the low six bits in red and the top two in
    // green, so the index can be read back from a picture's pixel. Index 70 becomes red 6, green
    // 1.
    for (int i = 0; i < 256; ++i) SetDacEntry(uint8_t(i), uint8_t(i & 63), uint8_t(i >> 6), 0);
    for (int y = 0; y < d.VisibleHeight; ++y) FillBlock(0, uint16_t(y), uint16_t(d.VisibleWidth - 1), uint16_t(y), uint16_t(y % 255 + 1));
    const pc::Picture picture = pc::ComposePicture(machine.Display());
    ASSERT_EQ(picture.Width, d.VisibleWidth);
    std::vector<int> lines;  // the memory line behind each picture row
    for (int row = 0; row < picture.Height; ++row) {
      const uint32_t rgb = picture.Pixels[std::size_t(row) * picture.Width];
      // Shifting each 8-bit channel right by two recovers the six-bit DAC value; red 6 and green 1
      // give 6 | 1 << 6 = 70 again. Taking 1 off then yields y % 255.
      const int index = int((rgb >> 16) >> 2) | int(((rgb >> 8) & 0xFF) >> 2) << 6;
      lines.push_back(index - 1);
    }
    std::vector<int> distinct(lines.begin(), lines.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<int> expected;
    for (int y = 0; y < d.VisibleHeight; ++y) expected.push_back(y % 255);
    EXPECT_EQ(distinct, expected);
  }
}

// While bit 7 of CRTC register 11h is set, the card ignores writes to registers 0 to 7, apart from
// one bit of register 7. Timings written before the unlock would be lost.
TEST_F(VgaTest, ModeSetUnlocksTheTimingRegistersBeforeWritingThem) {
  ASSERT_TRUE(SetUnchainedModeDefault(0));
  // Find the write of register 11h with bit 7 clear, and the first write of
  // register 0 after it.
  uint8_t index = 0xFF;
  // Both stay -1 if the write is never seen. firstTimingAt takes the first write of register 0 in
  // the whole log, so one made before the unlock fails the comparison, as does none at all.
  int unlockedAt = -1, firstTimingAt = -1;
  for (int i = 0; i < int(log.Events.size()); ++i) {
    const PortEvent& e = log.Events[i];
    if (e.What != PortEvent::Write) continue;
    if (e.Port == 0x3D4) index = e.Value;
    if (e.Port == 0x3D5 && index == 0x11 && !(e.Value & 0x80) && unlockedAt < 0) unlockedAt = i;
    if (e.Port == 0x3D5 && index == 0x00 && firstTimingAt < 0) firstTimingAt = i;
  }
  ASSERT_GE(unlockedAt, 0);
  EXPECT_LT(unlockedAt, firstTimingAt);
}

// The paint covers only the 16,000 bytes of mode 0's drawing page in each plane, but the check
// runs over all 65,536, beyond the single screen of the new mode.
TEST_F(VgaTest, ModeSetClearsAllFourPlanes) {
  ASSERT_TRUE(SetUnchainedModeDefault(0));
  ClearPage(0x5A);
  ASSERT_TRUE(SetUnchainedModeDefault(1));
  for (int p = 0; p < 4; ++p) {
    const uint8_t* plane = machine.Plane(p);
    EXPECT_TRUE(std::all_of(plane, plane + 65536, [](uint8_t b) { return b == 0; })) << "plane " << p;
  }
}

struct RequestCase {
  uint16_t Mode, Width, Height, Pages;
  bool Accepted;
  uint16_t LineBytes;  // when accepted
};

// A width is first lowered to a multiple of 8, then must lie between the screen's width and the
// mode's largest. The bytes per line are a quarter of it, and line bytes * height * pages may not
// exceed 65,536: 512 x 512 gives 128 * 512, which just fits.
TEST_F(VgaTest, VirtualPageRequestsAreCheckedAgainstTheModeLimits) {
  const RequestCase cases[] = {
      {0, 327, 200, 1, true, 80},    // lowered to 320
      {0, 319, 200, 1, false, 0},    // lowered to 312, below the screen
      {0, 320, 400, 1, true, 80},    // 32,000 bytes
      {1, 320, 804, 1, true, 80},    // 64,320 bytes
      {0, 512, 512, 1, true, 128},   // exactly 65,536
      {0, 520, 512, 1, false, 0},    // 66,560
      {0, 320, 200, 4, true, 80},    // 64,000
      {0, 320, 205, 4, false, 0},    // 65,600
      {0, 320, 200, 0, false, 0},    // no page
      {0, 320, 200, 5, false, 0},    // above the maximum of 4
      {1, 320, 400, 3, false, 0},    // above the maximum of 2
      {8, 320, 200, 1, false, 0},    // no such mode
      {200, 320, 200, 1, false, 0},
      {0, 320, 199, 1, false, 0},    // below the screen height
      {0, 1303, 200, 1, true, 324},  // lowered to 1296, within 1302
      {0, 1304, 200, 1, false, 0},   // above the largest width
      {0, 320, 816, 1, true, 80},
      {0, 320, 817, 1, false, 0},    // above the largest height
      {5, 540, 480, 1, true, 134},   // lowered to 536
      {7, 552, 480, 1, false, 0},    // above 544
      {4, 320, 818, 2, false, 0},    // 130,880
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Mode << ": " << c.Width << "x" << c.Height << " x" << c.Pages);
    // A mode in force with something drawn, which a refusal must not disturb.
    ASSERT_TRUE(SetUnchainedModeDefault(4));
    PlotPoint(5, 7, 99);
    const VgaStateRecord before = VgaState;
    const uint8_t crtc09 = machine.Crtc(0x09), misc = machine.MiscOutput();
    // Cleared after the mode set and the plotted point, so the log holds the traffic of the
    // request alone.
    log.Clear();

    const bool accepted = SetUnchainedMode(c.Mode, c.Width, c.Height, c.Pages);
    EXPECT_EQ(accepted, c.Accepted);
    if (accepted) {
      EXPECT_EQ(VgaState.LineBytes, c.LineBytes);
      // The 512 x 512 page has 65,536 bytes, one more than 16 bits can hold.
      EXPECT_EQ(VgaState.PageSize, uint32_t(c.LineBytes) * c.Height);
      EXPECT_EQ(machine.Crtc(0x13), c.LineBytes / 2);
      // The window may move by what the page has beyond the screen: 512 pixels in mode 0 leave 512
      // - 320 = 192.
      EXPECT_EQ(VgaState.MaxWindowX, c.LineBytes * 4 - DisplayModes[c.Mode].Vga.VisibleWidth);
      EXPECT_EQ(VgaState.MaxWindowY, c.Height - DisplayModes[c.Mode].Vga.VisibleHeight);
    } else {
      // Not even a port read or BIOS call is allowed, so every limit has to be checked before the
      // mode set begins.
      EXPECT_EQ(log.Events.size(), 0u) << "a refusal touched the hardware";
      EXPECT_EQ(std::memcmp(&before, &VgaState, sizeof before), 0);
      EXPECT_EQ(machine.Crtc(0x09), crtc09);
      EXPECT_EQ(machine.MiscOutput(), misc);
      // The pitch of mode 4 is given as a number, so this check does not depend on VgaState.
      EXPECT_EQ(PixelAt(machine, 5, 7, 80), 99);
    }
  }
  EXPECT_FALSE(SetUnchainedModeDefault(8));
}

// A length of 65,536 is 0 in 16 bits, so a fill that kept its byte count in such a variable would
// paint nothing.
TEST_F(VgaTest, ClearPagePaintsAWholeSixtyFourKilobytePage) {
  ASSERT_TRUE(SetUnchainedMode(0, 512, 512, 1));
  ClearPage(0x1A5);  // the low byte is the colour
  for (int p = 0; p < 4; ++p) {
    const uint8_t* plane = machine.Plane(p);
    EXPECT_TRUE(std::all_of(plane, plane + 65536, [](uint8_t b) { return b == 0xA5; })) << "plane " << p;
  }
}

TEST_F(VgaTest, ClearPagePaintsOnlyTheDrawingPage) {
  ASSERT_TRUE(SetUnchainedModeDefault(0));  // four pages of 16,000 bytes
  ClearPage(7);
  for (int p = 0; p < 4; ++p) {
    const uint8_t* plane = machine.Plane(p);
    EXPECT_TRUE(std::all_of(plane, plane + 16000, [](uint8_t b) { return b == 7; }));
    EXPECT_TRUE(std::all_of(plane + 16000, plane + 65536, [](uint8_t b) { return b == 0; }));
  }
}

TEST_F(VgaTest, PlotPointWritesOnePlane) {
  // 648 pixels make 162 bytes per line. The point (647, 399) falls on offset 399 * 162 + 161 =
  // 64,799, the last byte of the page.
  ASSERT_TRUE(SetUnchainedMode(1, 648, 400, 1));
  const std::pair<int, int> points[] = {{0, 0}, {1, 0}, {2, 5}, {3, 5}, {4, 9}, {647, 399}, {325, 201}};
  uint8_t colour = 10;
  for (const auto& [x, y] : points) {
    log.Clear();
    PlotPoint(uint16_t(x), uint16_t(y), colour);
    // One Map Mask write with one bit: for x = 325, 325 & 3 is 1 and the mask is 2.
    EXPECT_EQ(log.MapMasks, std::vector<uint8_t>{uint8_t(1 << (x & 3))});
    EXPECT_EQ(Pixel(x, y), colour);
    ++colour;
  }
  // The points have colours from 10 up, so any other pixel that was touched would lower the count
  // of zeros by more than the points themselves.
  EXPECT_EQ(Lit(0, 0, 647, 399, 0).size(), 648u * 400 - std::size(points));
}

TEST_F(VgaTest, FillBlockUsesEdgeMasksAndWholeColumns) {
  ASSERT_TRUE(SetUnchainedModeDefault(0));
  log.Clear();
  FillBlock(1, 3, 10, 3, 9);
  // Pixels 1 to 3 are planes 1 to 3 of the first byte column (0Eh), 8 to 10 are planes 0 to 2 of
  // the third (07h), and the column between takes all four (0Fh). The expected order is left edge,
  // right edge, then the whole columns.
  EXPECT_EQ(log.MapMasks, (std::vector<uint8_t>{0x0E, 0x07, 0x0F}));
  std::set<std::pair<int, int>> expected;
  for (int x = 1; x <= 10; ++x) expected.insert({x, 3});
  EXPECT_EQ(Lit(0, 0, 40, 10, 9), expected);

  // One pixel wide inside a byte column: one plane per row.
  log.Clear();
  FillBlock(6, 20, 6, 25, 4);
  // x = 6 lies in plane 2, so the mask is 1 << 2. The single entry shows that it is set once for
  // all six rows.
  EXPECT_EQ(log.MapMasks, std::vector<uint8_t>{0x04});
  expected.clear();
  for (int y = 20; y <= 25; ++y) expected.insert({6, y});
  EXPECT_EQ(Lit(0, 15, 40, 30, 4), expected);
}

TEST_F(VgaTest, FillBlockCoversExactlyItsRectangleWhateverTheCornerOrder) {
  ASSERT_TRUE(SetUnchainedModeDefault(0));
  struct Block {
    int X1, Y1, X2, Y2;
  };
  // The blocks vary how the edges meet the four-pixel columns: 4 to 7 is one whole column, 5 to 6
  // lies inside one, 3 to 4 touches two neighbours with nothing between. The last one ends in the
  // screen's far corner.
  const Block blocks[] = {
      {1, 3, 10, 3},    {10, 8, 1, 2},  {4, 0, 7, 5},  {0, 0, 3, 0},   {5, 5, 6, 6},   {3, 1, 4, 1},
      {2, 2, 2, 2},     {7, 9, 12, 4},  {0, 0, 0, 7},  {13, 1, 30, 9}, {31, 6, 16, 6}, {8, 3, 11, 10},
      {319, 199, 300, 190},
  };
  for (const Block& b : blocks) {
    SCOPED_TRACE(testing::Message() << b.X1 << "," << b.Y1 << " - " << b.X2 << "," << b.Y2);
    // Every block uses the same colour, so the one before has to be wiped or it would count as
    // lit.
    ClearPage(0);
    FillBlock(uint16_t(b.X1), uint16_t(b.Y1), uint16_t(b.X2), uint16_t(b.Y2), 33);
    std::set<std::pair<int, int>> expected;
    for (int y = std::min(b.Y1, b.Y2); y <= std::max(b.Y1, b.Y2); ++y)
      for (int x = std::min(b.X1, b.X2); x <= std::max(b.X1, b.X2); ++x) expected.insert({x, y});
    EXPECT_EQ(Lit(0, 0, 319, 199, 33), expected);
  }
}

// The pixels of a line by the rule of the accumulator: from the upper end,
// pixel k is k steps along the major axis and floor((32768 + k * step) / 65536)
// along the minor one.
std::set<std::pair<int, int>> LinePixels(int x1, int y1, int x2, int y2) {
  std::set<std::pair<int, int>> pixels;
  if (x1 == x2) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) pixels.insert({x1, y});
    return pixels;
  }
  if (y1 == y2) {
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) pixels.insert({x, y1});
    return pixels;
  }
  // Starting from the upper end makes the result independent of the order of the ends. Level lines
  // have returned already, so dy is at least 1 and neither division below is by zero.
  if (y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
  const int dy = y2 - y1, dx = std::abs(x2 - x1), dir = x2 > x1 ? 1 : -1;
  if (dx >= dy) {
    // The line (0,0) to (3,1) has a step of 65535 / 3 = 21845. The sums 32768, 54613, 76458 and
    // 98303 give y = 0, 0, 1, 1. With 65535 the step still fits 16 bits when dx equals dy.
    const long step = long(dy) * 65535 / dx;
    for (int k = 0; k <= dx; ++k) pixels.insert({x1 + dir * k, y1 + int((32768 + k * step) / 65536)});
  } else {
    // Here dx is below dy, so the step stays under 65,536 with the full factor. From (50,0) to
    // (53,100) it is 1966, and x first moves to 51 at row 17, where 32768 + 17 * 1966 = 66190.
    const long step = long(dx) * 65536 / dy;
    for (int k = 0; k <= dy; ++k) pixels.insert({x1 + dir * int((32768 + k * step) / 65536), y1 + k});
  }
  return pixels;
}

TEST_F(VgaTest, DrawLineSpecialCases) {
  ASSERT_TRUE(SetUnchainedModeDefault(0));
  // Each case draws in its own colour and in its own place, so the page need not be cleared in
  // between.
  DrawLine(9, 9, 9, 9, 5);
  EXPECT_EQ(Lit(0, 0, 40, 40, 5), (std::set<std::pair<int, int>>{{9, 9}}));

  log.Clear();
  DrawLine(6, 20, 5, 20, 6);
  // Pixels 5 and 6 share a byte column, planes 1 and 2, so one write with mask 2 | 4 = 6 covers
  // both.
  EXPECT_EQ(log.MapMasks, std::vector<uint8_t>{0x06});
  EXPECT_EQ(Lit(0, 0, 40, 40, 6), (std::set<std::pair<int, int>>{{5, 20}, {6, 20}}));

  DrawLine(0, 0, 3, 1, 7);
  EXPECT_EQ(Lit(0, 0, 40, 40, 7), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));

  // A vertical run keeps one mask for all its rows.
  log.Clear();
  DrawLine(30, 12, 30, 3, 8);
  EXPECT_EQ(log.MapMasks, std::vector<uint8_t>{0x04});
  EXPECT_EQ(Lit(0, 0, 40, 40, 8), LinePixels(30, 3, 30, 12));
}

TEST_F(VgaTest, DrawLineFollowsTheAccumulatorRule) {
  ASSERT_TRUE(SetUnchainedModeDefault(0));
  struct Line {
    int X1, Y1, X2, Y2;
  };
  // Flat, steep and diagonal lines in both directions; a few appear twice with their ends swapped
  // and must give the same pixels.
  const Line lines[] = {
      {0, 0, 3, 1},      {3, 1, 0, 0},      {10, 10, 20, 20},  {20, 10, 10, 20},  {5, 5, 105, 7},
      {105, 7, 5, 5},    {50, 0, 53, 100},  {53, 100, 50, 0},  {60, 30, 2, 90},   {1, 199, 318, 0},
      {7, 3, 8, 150},    {100, 100, 99, 101}, {40, 40, 200, 41}, {0, 199, 319, 198}, {12, 0, 0, 1},
      {150, 20, 160, 30}, {3, 3, 6, 50},    {6, 3, 3, 50},     {2, 1, 9, 3},      {200, 50, 170, 160},
      {20, 40, 100, 41}, {17, 0, 21, 199}, {319, 0, 0, 199},
      {0, 0, 1, 1},      {10, 0, 319, 199}, {128, 64, 64, 128}, {33, 10, 31, 11},  {300, 5, 299, 190},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(testing::Message() << l.X1 << "," << l.Y1 << " - " << l.X2 << "," << l.Y2);
    ClearPage(0);
    DrawLine(uint16_t(l.X1), uint16_t(l.Y1), uint16_t(l.X2), uint16_t(l.Y2), 77);
    EXPECT_EQ(Lit(0, 0, 319, 199, 77), LinePixels(l.X1, l.Y1, l.X2, l.Y2));
  }
}

TEST_F(VgaTest, SetDacEntryWritesOneRegister) {
  SetDacEntry(200, 1, 2, 63);
  const uint8_t* dac = machine.Dac();
  // Each entry has three bytes, so entry 200 starts at 600.
  EXPECT_EQ(dac[600], 1);
  EXPECT_EQ(dac[601], 2);
  EXPECT_EQ(dac[602], 63);
  int dacWrites = 0;
  for (const PortEvent& e : log.Events) dacWrites += e.What == PortEvent::Write && (e.Port == 0x3C8 || e.Port == 0x3C9);
  // One write of the index to 3C8h and three of the colour to 3C9h, which steps from red to green
  // to blue by itself.
  EXPECT_EQ(dacWrites, 4);
}

TEST_F(VgaTest, DisplayWindowLimits) {
  // With no mode set there are no pages, so even page 0 is out of range.
  SetDisplayWindow(0, 0, 0);  // before any mode set: no page
  EXPECT_EQ(log.Writes(), 0);

  ASSERT_TRUE(SetUnchainedMode(0, 328, 400, 1));  // MaxWindowX 8, MaxWindowY 200
  // The limits are inclusive: y = 200 is the last line the window may start on, and 201 is
  // refused.
  SetDisplayWindow(0, 0, 200);
  EXPECT_EQ(CrtcStart(machine), 200 * 82);
  EXPECT_EQ(VgaState.WindowOffset, 200 * 82);

  log.Clear();
  SetDisplayWindow(0, 0, 201);
  SetDisplayWindow(0, 9, 0);
  SetDisplayWindow(1, 0, 0);
  // No reads either: a refused call returns without waiting for the retrace.
  EXPECT_EQ(log.Events.size(), 0u);
  EXPECT_EQ(CrtcStart(machine), 200 * 82);

  SetDisplayWindow(0, 8, 3);
  EXPECT_EQ(CrtcStart(machine), 3 * 82 + 2);
}

TEST_F(VgaTest, DisplayWindowPansByPixels) {
  ASSERT_TRUE(SetUnchainedMode(0, 336, 400, 1));
  const int pitch = 84;
  for (int x = 0; x <= 8; ++x) {
    SCOPED_TRACE(x);
    SetDisplayWindow(0, uint16_t(x), 10);
    EXPECT_EQ(CrtcStart(machine), 10 * pitch + x / 4);
    // In 256-colour modes the panning register moves one pixel for every 2. For x = 7 the start
    // address takes 7 / 4 = 1 byte and the panning the other 3 pixels, as 6.
    EXPECT_EQ(machine.AttributeRegister(0x13), (x % 4) * 2);
    const pc::DisplayState d = machine.Display();
    EXPECT_EQ(d.StartAddress, 10 * pitch + x / 4);  // latched by the retrace that began
    EXPECT_EQ(d.Panning, x % 4);
  }
}

// The start address is latched when a retrace begins, while the panning acts as soon as it is
// written. Keeping to this order lets both change in the same frame; otherwise the picture would
// jump by up to three pixels.
TEST_F(VgaTest, DisplayWindowWritesTheStartOutsideARetraceAndThePanningInsideOne) {
  ASSERT_TRUE(SetUnchainedMode(0, 336, 400, 1));
  // A call returns with the retrace it waited for just begun, so the later rounds start inside one
  // and must first wait for it to end.
  for (int round = 0; round < 3; ++round) {
    log.Clear();
    const uint64_t frames = machine.Frames();
    SetDisplayWindow(0, 2, uint16_t(50 + round));
    bool lastRetrace = false;
    std::vector<std::pair<uint16_t, bool>> writes;  // port, retrace bit of the read before it
    for (const PortEvent& e : log.Events) {
      if (e.What == PortEvent::Read && e.Port == 0x3DA) lastRetrace = (e.Value & 8) != 0;
      if (e.What == PortEvent::Write) writes.push_back({e.Port, lastRetrace});
    }
    // Two index and data pairs for the CRTC, then index and data for the attribute controller,
    // which takes both through 3C0h.
    ASSERT_EQ(writes.size(), 6u);
    // Start address low, then high, with no retrace under way...
    const uint8_t expectedIndex[] = {0x0D, 0x0C};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(writes[2 * i].first, 0x3D4);
      EXPECT_EQ(writes[2 * i + 1].first, 0x3D5);
      EXPECT_FALSE(writes[2 * i].second);
    }
    int indexWrite = 0;
    for (const PortEvent& e : log.Events)
      if (e.What == PortEvent::Write && e.Port == 0x3D4) {
        EXPECT_EQ(e.Value, expectedIndex[indexWrite++]);
      }
    // ...then the panning register once a retrace has begun.
    EXPECT_EQ(writes[4], (std::pair<uint16_t, bool>{0x3C0, true}));
    EXPECT_EQ(writes[5], (std::pair<uint16_t, bool>{0x3C0, true}));
    // Each call costs exactly one retrace, so a caller that pans in a loop moves once per frame.
    EXPECT_EQ(machine.Frames(), frames + 1);
  }
}

}  // namespace
