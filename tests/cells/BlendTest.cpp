/*
 * Checks how two of the sixteen base colours are mixed into a new palette entry, which is kept in
 * a table and reused. Each test starts from a reset palette and table on a booted machine, with a
 * log attached that records port traffic. The results are compared in several places: the returned
 * index, the table, the working palette, the DAC and the next free index. Counting DAC writes
 * separates a new mix from a remembered one. The last test fills the palette, after which blends
 * must fall back on the nearest existing colour.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "cells/Blend.h"
#include "platform/Machine.h"
#include "screen/Palette.h"
#include "vga/PortLog.h"

using vga_testing::PortEvent;
using vga_testing::PortLog;

namespace {

using Rgb = std::array<int, 3>;

class BlendTest : public ::testing::Test {
 protected:
  // The probe is attached last, so the log does not contain the port writes of the set-up.
  void SetUp() override {
    machine.Boot();
    ResetPalettes();
    ResetBlendPalette();
    machine.SetProbe(&log);
  }
  // The log is declared after the machine and so destroyed before it; the machine must not keep a
  // pointer to it.
  void TearDown() override { machine.SetProbe(nullptr); }

  Rgb DacEntry(int i) const { return {machine.Dac()[3 * i], machine.Dac()[3 * i + 1], machine.Dac()[3 * i + 2]}; }
  static Rgb Working(int i) { return {WorkingPalette[3 * i], WorkingPalette[3 * i + 1], WorkingPalette[3 * i + 2]}; }
  // Setting one register takes four writes, the index to 3C8h and three components to 3C9h, so 4
  // means exactly one new colour.
  int DacWrites() const {
    int n = 0;
    for (const PortEvent& e : log.Events) n += e.What == PortEvent::Write && (e.Port == 0x3C8 || e.Port == 0x3C9);
    return n;
  }

  pc::Machine machine;
  PortLog log;
};

TEST_F(BlendTest, ResetLeavesTheSixteenBaseColoursAndAnEmptyTable) {
  const Rgb base[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},   {42, 0, 0},   {42, 0, 42},
                        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63},  {21, 63, 21}, {21, 63, 63},
                        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  // Spoils the working palette and uses up an index first; otherwise the checks would also pass if
  // the reset did nothing.
  std::memset(WorkingPalette, 9, PaletteBytes);
  BlendColour(7, 1, 0);
  ResetBlendPalette();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Working(i), base[i]) << i;
  for (int i = 16; i < 256; ++i) EXPECT_EQ(Working(i), (Rgb{0, 0, 0})) << i;
  EXPECT_EQ(NextFreeColour, 16);
  for (const auto& byBackground : BlendTable)
    for (const auto& byForeground : byBackground)
      for (uint8_t entry : byForeground) EXPECT_EQ(entry, 0);
}

// Mix is in the DAC's units, 0 to 63 for each component.
struct MixCase {
  uint8_t Foreground, Background, Level;
  Rgb Mix;
};

TEST_F(BlendTest, FirstBlendGetsIndexSixteenWithItsMixInTheDac) {
  // Level 0 is three quarters foreground, 1 half and half, 2 one quarter. The quarters are cut to
  // whole numbers before they are added: for 7 on 1 at level 0, blue is 3 * (42 >> 2) + (42 >> 2)
  // = 40, not 42.
  const MixCase cases[] = {
      {7, 1, 0, {30, 30, 40}},  {7, 1, 1, {21, 21, 42}}, {7, 1, 2, {10, 10, 40}},
      {12, 4, 0, {55, 15, 15}}, {12, 4, 1, {52, 10, 10}}, {12, 4, 2, {45, 5, 5}},
  };
  for (const MixCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Foreground) << " on " << int(c.Background) << " level " << int(c.Level));
    ResetBlendPalette();
    log.Clear();
    EXPECT_EQ(BlendColour(c.Foreground, c.Background, c.Level), 16);
    EXPECT_EQ(DacEntry(16), c.Mix);
    EXPECT_EQ(Working(16), c.Mix);
    EXPECT_EQ(DacWrites(), 4);  // one register, no burst
    EXPECT_EQ(NextFreeColour, 17);

    // The second request must be answered from the table, without a DAC write or a new index.
    log.Clear();
    EXPECT_EQ(BlendColour(c.Foreground, c.Background, c.Level), 16);
    EXPECT_EQ(DacWrites(), 0);
    EXPECT_EQ(NextFreeColour, 17);
  }
}

// Half and half is the same mix whichever colour is in front, so one index serves both. The table
// is indexed by background, then foreground: 7 on 1 is at [1][7] and its mirror at [7][1].
TEST_F(BlendTest, MediumShadeIsSharedWithTheExchangedPair) {
  EXPECT_EQ(BlendColour(7, 1, ShadeMedium), 16);
  EXPECT_EQ(BlendTable[7][1][ShadeMedium], 16);  // written as the mirror: 7 is below 8
  log.Clear();
  EXPECT_EQ(BlendColour(1, 7, ShadeMedium), 16);
  EXPECT_EQ(DacWrites(), 0);
  EXPECT_EQ(NextFreeColour, 17);

  EXPECT_EQ(BlendColour(12, 4, ShadeMedium), 17);
  EXPECT_EQ(BlendTable[12][4][ShadeMedium], 0);  // 12 is not below 8: no mirror written
  EXPECT_EQ(BlendColour(4, 12, ShadeMedium), 17);  // found by the mirrored look-up
  EXPECT_EQ(NextFreeColour, 18);
}

// Dark 1 on 7 and light 7 on 1 are the same colour, (10, 10, 40), yet each takes an index. Only
// the medium level looks for the exchanged pair.
TEST_F(BlendTest, DarkAndLightShadesAreNeverShared) {
  EXPECT_EQ(BlendColour(7, 1, ShadeLight), 16);
  EXPECT_EQ(BlendColour(1, 7, ShadeDark), 17);
  EXPECT_EQ(DacEntry(16), (Rgb{10, 10, 40}));
  EXPECT_EQ(DacEntry(17), (Rgb{10, 10, 40}));
  EXPECT_EQ(BlendColour(1, 7, ShadeLight), 18);
}

TEST_F(BlendTest, EqualColoursNeedNoBlend) {
  for (uint8_t c = 0; c < 16; ++c)
    for (uint8_t level = 0; level < 3; ++level) EXPECT_EQ(BlendColour(c, c, level), c);
  EXPECT_EQ(NextFreeColour, 16);
  EXPECT_EQ(DacWrites(), 0);
}

// Distance is the sum of the three component differences. (0, 0, 21) is 21 away from both black
// and colour 1, and the lower index wins.
TEST_F(BlendTest, NearestColourTakesTheLowestIndexOnATie) {
  EXPECT_EQ(NearestColour(0, 0, 0), 0);     // entries 16-255 are black too
  EXPECT_EQ(NearestColour(0, 0, 21), 0);    // as far from 0 as from 1
  EXPECT_EQ(NearestColour(0, 0, 22), 1);
  EXPECT_EQ(NearestColour(40, 40, 40), 7);
  EXPECT_EQ(NearestColour(63, 63, 62), 15);
  EXPECT_EQ(NearestColour(0, 42, 21), 2);   // as far from 2 as from 3
  EXPECT_EQ(NearestColour(32, 10, 10), 4);  // 30 from 4, 31 from 6
}

TEST_F(BlendTest, AFullPaletteAnswersWithTheNearestColour) {
  // 240 dark shades of distinct pairs fill 16-255.
  int expectedIndex = 16;
  for (uint8_t bg = 0; bg < 16; ++bg)
    for (uint8_t fg = 0; fg < 16; ++fg) {
      if (fg == bg) continue;
      // Dark shades are used because they are never shared: 16 backgrounds with 15 other
      // foregrounds take exactly 240 indices. A wrong index ends the test, as the later ones build
      // on it.
      ASSERT_EQ(BlendColour(fg, bg, ShadeDark), expectedIndex);
      EXPECT_EQ(DacEntry(expectedIndex), Working(expectedIndex));
      ++expectedIndex;
    }
  // One past the last index means full, so this counter has to hold more than a byte can.
  ASSERT_EQ(NextFreeColour, 256);

  // The 241st: black and grey half and half is (21, 21, 21), base colour 8.
  log.Clear();
  EXPECT_EQ(BlendColour(0, 7, ShadeMedium), 8);
  // The nearest colour is remembered in the table like a new blend, though no index was used up.
  EXPECT_EQ(BlendTable[7][0][ShadeMedium], 8);
  EXPECT_EQ(BlendTable[0][7][ShadeMedium], 0);  // no mirror on this path
  EXPECT_EQ(DacWrites(), 0);
  EXPECT_EQ(NextFreeColour, 256);

  // Another, compared with a search of the whole palette.
  const uint8_t r = (WorkingPalette[3 * 14] >> 2) + 3 * (WorkingPalette[3 * 2] >> 2);
  // The light mix of 14 on 2, worked out by hand from the working palette: (15, 45, 5).
  const uint8_t g = (WorkingPalette[3 * 14 + 1] >> 2) + 3 * (WorkingPalette[3 * 2 + 1] >> 2);
  const uint8_t b = (WorkingPalette[3 * 14 + 2] >> 2) + 3 * (WorkingPalette[3 * 2 + 2] >> 2);
  int best = 1 << 30, bestIndex = -1;
  for (int i = 0; i < 256; ++i) {
    const Rgb e = Working(i);
    const int d = std::abs(e[0] - r) + std::abs(e[1] - g) + std::abs(e[2] - b);
    // The strict comparison keeps the lowest index on a tie, the same rule NearestColour follows.
    if (d < best) best = d, bestIndex = i;
  }
  EXPECT_EQ(BlendColour(14, 2, ShadeLight), bestIndex);
  EXPECT_EQ(BlendTable[2][14][ShadeLight], bestIndex);
  EXPECT_EQ(DacWrites(), 0);
}

}  // namespace
