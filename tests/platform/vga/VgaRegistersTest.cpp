// The VGA at register level, driven through the ports and the A000h window
// the way the VGA layer and the palette code drive it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "support/VirtualPc.h"

namespace {

using testing_support::HeadlessConfig;
using testing_support::TempDir;
using testing_support::WaitRetraceStart;

struct CrtcPair {
  uint8_t Index, Value;
};
const std::vector<CrtcPair> H320 = {{0x00, 0x5F}, {0x01, 0x4F}, {0x02, 0x50}, {0x03, 0x82}, {0x04, 0x54}, {0x05, 0x80}};
const std::vector<CrtcPair> H360 = {{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A}};
const std::vector<CrtcPair> V400 = {{0x06, 0xBF}, {0x07, 0x1F}, {0x10, 0x9C}, {0x11, 0x8E},
                                    {0x12, 0x8F}, {0x15, 0x96}, {0x16, 0xB9}};
const std::vector<CrtcPair> V480 = {{0x06, 0x0D}, {0x07, 0x3E}, {0x10, 0xEA}, {0x11, 0x8C},
                                    {0x12, 0xDF}, {0x15, 0xE7}, {0x16, 0x06}};
const std::vector<CrtcPair> Double = {{0x09, 0x41}, {0x14, 0x00}, {0x17, 0xE3}};
const std::vector<CrtcPair> Single = {{0x09, 0x40}, {0x14, 0x00}, {0x17, 0xE3}};

struct Geometry {
  int Mode;
  uint8_t Misc;
  const std::vector<CrtcPair>* Lists[3];
  int Width, Height;  // memory lines; the monitor shows twice as many when doubled
  bool DoubleLines;
  double RefreshHz;
};

const Geometry Geometries[] = {
    {0, 0x63, {&H320, &V400, &Double}, 320, 200, true, 70.086},
    {1, 0x63, {&H320, &V400, &Single}, 320, 400, false, 70.086},
    {2, 0x67, {&H360, &V400, &Double}, 360, 200, true, 70.399},
    {3, 0x67, {&H360, &V400, &Single}, 360, 400, false, 70.399},
    {4, 0xE3, {&H320, &V480, &Double}, 320, 240, true, 59.713},
    {5, 0xE3, {&H320, &V480, &Single}, 320, 480, false, 59.713},
    {6, 0xE7, {&H360, &V480, &Double}, 360, 240, true, 59.980},
    {7, 0xE7, {&H360, &V480, &Single}, 360, 480, false, 59.980},
};

// The unchained mode set as the VGA layer writes it.
void SetUnchained(const Geometry& g, int virtualWidth) {
  Registers r;
  r.AX = 0x0013;
  Int10(r);
  OutPortW(0x3C4, 0x0604);
  OutPortW(0x3C4, 0x0100);
  OutPort(0x3C2, g.Misc);
  OutPortW(0x3C4, 0x0300);
  OutPort(0x3D4, 0x11);
  const uint8_t v = InPort(0x3D5);
  OutPort(0x3D5, v & 0x7F);
  for (const auto* list : g.Lists) {
    for (const auto& p : *list) OutPortW(0x3D4, uint16_t(p.Index | (p.Value << 8)));
  }
  OutPortW(0x3D4, uint16_t(0x13 | ((virtualWidth / 8) << 8)));
  OutPortW(0x3C4, 0x0F02);
  for (int i = 0; i < 65536; ++i) WriteVideoByte(uint16_t(i), 0);
}

// The pixel the monitor shows at (x, y) of an unchained picture, y counted in
// memory lines.
uint8_t ShownPixel(const pc::DisplayState& d, int x, int y) {
  const int px = x + d.Panning;
  const int address = (d.StartAddress + y * d.PitchBytes + px / 4) & 0xFFFF;
  return d.Planes[px % 4][address];
}

class Vga : public ::testing::Test {
 protected:
  void SetUp() override { machine.Boot(); }
  TempDir dir;
  pc::Machine machine{HeadlessConfig(dir)};
};

TEST_F(Vga, EachUnchainedGeometryGivesItsSizePitchAndRefresh) {
  for (const Geometry& g : Geometries) {
    SCOPED_TRACE("mode " + std::to_string(g.Mode));
    for (int virtualWidth : {g.Width, g.Width + 64}) {
      SetUnchained(g, virtualWidth);
      WaitRetraceStart();
      const pc::DisplayState d = machine.Display();
      EXPECT_TRUE(d.Graphics);
      EXPECT_EQ(d.Width, g.Width);
      EXPECT_EQ(d.Height, g.DoubleLines ? 2 * g.Height : g.Height);
      EXPECT_EQ(d.DoubleLines, g.DoubleLines);
      EXPECT_EQ(d.PitchBytes, virtualWidth / 4);
      EXPECT_NEAR(d.RefreshHz, g.RefreshHz, 0.01);
    }
    // The retrace really comes at that rate.
    const uint64_t before = machine.Frames();
    testing_support::IdleFor(machine, 1000000000);
    EXPECT_NEAR(double(machine.Frames() - before), g.RefreshHz, 1.0);
  }
}

TEST_F(Vga, StartAddressAndPanningMoveThePictureByTheRequestedPixels) {
  SetUnchained(Geometries[0], 320);
  // A page where every pixel tells its position: colour = (x + 7 * y) mod 256.
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 320; ++x) {
      OutPortW(0x3C4, uint16_t(0x02 | ((1 << (x % 4)) << 8)));
      WriteVideoByte(uint16_t(y * 80 + x / 4), uint8_t(x + 7 * y));
    }
  }
  struct Window {
    int X, Y;
  };
  for (const Window w : {Window{0, 0}, Window{1, 0}, Window{2, 3}, Window{3, 17}, Window{4, 100}, Window{7, 199}}) {
    SCOPED_TRACE(std::to_string(w.X) + "," + std::to_string(w.Y));
    const int start = w.Y * 80 + w.X / 4;
    while (InPort(0x3DA) & 8) Idle();
    OutPortW(0x3D4, uint16_t(0x0D | ((start & 0xFF) << 8)));
    OutPortW(0x3D4, uint16_t(0x0C | ((start >> 8) << 8)));
    while (!(InPort(0x3DA) & 8)) Idle();
    OutPort(0x3C0, 0x33);
    OutPort(0x3C0, uint8_t((w.X % 4) * 2));
    const pc::DisplayState d = machine.Display();
    EXPECT_EQ(d.StartAddress, start);
    EXPECT_EQ(d.Panning, w.X % 4);
    for (int y = 0; y < 200; y += 13) {
      for (int x = 0; x < 310; x += 7) {
        ASSERT_EQ(ShownPixel(d, x, y), uint8_t((x + w.X) + 7 * (y + w.Y))) << x << "," << y;
      }
    }
  }
}

// Text mode: a line of text memory longer than the screen (the offset
// register counts pairs of cells), the screen's left edge at a cell by the
// start address and dots into it by the pixel panning: 8 none, 0-7 one to
// eight in 9-dot cells; 0-7 in 8-dot cells.
TEST_F(Vga, TextModeFollowsTheOffsetStartAddressAndPixelPanning) {
  Registers r;
  r.AX = 0x0003;
  Int10(r);
  // Every cell tells its place: character = column, attribute = row.
  constexpr int Pitch = 160;
  uint8_t* text = RealPointer(0xB800, 0);
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < Pitch; ++column) {
      text[(row * Pitch + column) * 2] = uint8_t(column);
      text[(row * Pitch + column) * 2 + 1] = uint8_t(row);
    }
  OutPortW(0x3D4, uint16_t(0x13 | ((Pitch / 2) << 8)));
  struct Case {
    int Start;
    uint8_t Panning;
    bool EightDots;
    int Hidden;  // dots of the first cell not shown
  };
  for (const Case c : {Case{0, 8, false, 0}, Case{0, 0, false, 1}, Case{5, 3, false, 4}, Case{80, 7, false, 8},
                       Case{80, 8, false, 0}, Case{7, 9, false, 0}, Case{3, 5, true, 5}, Case{3, 8, true, 0}}) {
    SCOPED_TRACE(std::to_string(c.Start) + ", panning " + std::to_string(c.Panning) + (c.EightDots ? ", 8 dots" : ""));
    OutPort(0x3C4, 0x01);
    const uint8_t clocking = InPort(0x3C5);
    OutPort(0x3C5, uint8_t(c.EightDots ? clocking | 1 : clocking & ~1));
    while (InPort(0x3DA) & 8) Idle();
    OutPortW(0x3D4, uint16_t(0x0D | ((c.Start & 0xFF) << 8)));
    OutPortW(0x3D4, uint16_t(0x0C | ((c.Start >> 8) << 8)));
    WaitRetraceStart();
    OutPort(0x3C0, 0x33);
    OutPort(0x3C0, c.Panning);
    const pc::DisplayState d = machine.Display();
    ASSERT_FALSE(d.Graphics);
    ASSERT_EQ(d.Columns, 80);
    EXPECT_EQ(d.CharWidth, c.EightDots ? 8 : 9);
    EXPECT_EQ(d.TextPanning, c.Hidden);
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column) {
        const uint8_t* cell = d.TextCells + (row * 80 + column) * 2;
        ASSERT_EQ(cell[0], uint8_t(c.Start + column)) << row << "," << column;
        ASSERT_EQ(cell[1], uint8_t(row)) << row << "," << column;
      }
    if (c.Hidden == 0) continue;
    // Panned: each line ends in part of the cell after the 80th, the next
    // line's first at the end of text memory's line.
    ASSERT_NE(d.PannedCells, nullptr);
    for (int row = 0; row < 24; row += 6)
      for (int column = 0; column <= 80; ++column) {
        const uint8_t* cell = d.PannedCells + (row * 81 + column) * 2;
        ASSERT_EQ(cell[0], uint8_t((c.Start + column) % Pitch)) << row << "," << column;
        ASSERT_EQ(cell[1], uint8_t(row + (c.Start + column) / Pitch)) << row << "," << column;
      }
  }
  // The mode's own line again: the cells are text memory itself.
  OutPortW(0x3D4, uint16_t(0x13 | (40 << 8)));
  OutPortW(0x3D4, 0x000D);
  OutPortW(0x3D4, 0x000C);
  WaitRetraceStart();
  OutPort(0x3C0, 0x33);
  OutPort(0x3C0, 0x08);
  const pc::DisplayState d = machine.Display();
  EXPECT_EQ(d.TextCells, machine.TextMemory());
  EXPECT_EQ(d.TextPanning, 0);
  EXPECT_EQ(d.PannedCells, nullptr);
}

TEST_F(Vga, StartAddressTakesEffectAtTheNextRetraceStart) {
  SetUnchained(Geometries[0], 320);
  WaitRetraceStart();
  while (InPort(0x3DA) & 8) Idle();
  OutPortW(0x3D4, 0x500D);
  EXPECT_EQ(machine.Display().StartAddress, 0);
  WaitRetraceStart();
  EXPECT_EQ(machine.Display().StartAddress, 0x50);
}

TEST_F(Vga, MapMaskWritesReachOnlyTheirPlanes) {
  SetUnchained(Geometries[1], 320);
  for (uint8_t mask = 0; mask < 16; ++mask) {
    OutPortW(0x3C4, 0x0F02);
    WriteVideoByte(1000, 0x11);
    OutPortW(0x3C4, uint16_t(0x02 | (mask << 8)));
    WriteVideoByte(1000, uint8_t(0xA0 + mask));
    for (int p = 0; p < 4; ++p) {
      const uint8_t expected = (mask & (1 << p)) ? uint8_t(0xA0 + mask) : 0x11;
      EXPECT_EQ(machine.Plane(p)[1000], expected) << "mask " << int(mask) << " plane " << p;
      // Read map select reads back the same plane.
      OutPortW(0x3CE, uint16_t(0x04 | (p << 8)));
      EXPECT_EQ(ReadVideoByte(1000), expected);
    }
  }
  EXPECT_EQ(machine.Plane(0)[999], 0);
  EXPECT_EQ(machine.Plane(0)[1001], 0);
}

TEST_F(Vga, LatchCopyWithBitMaskZeroCopiesAllFourPlanes) {
  SetUnchained(Geometries[1], 320);
  for (int p = 0; p < 4; ++p) {
    OutPortW(0x3C4, uint16_t(0x02 | ((1 << p) << 8)));
    WriteVideoByte(10, uint8_t(0x40 + p));
  }
  OutPortW(0x3C4, 0x0F02);
  OutPortW(0x3CE, 0x0008);
  (void)ReadVideoByte(10);
  WriteVideoByte(20000, 0xFF);
  OutPortW(0x3CE, 0xFF08);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(machine.Plane(p)[20000], 0x40 + p);
}

TEST_F(Vga, Mode13hIsChainFourUntilTheProgramUnchainsIt) {
  Registers r;
  r.AX = 0x0013;
  Int10(r);
  EXPECT_TRUE(machine.InGraphicsMode());
  EXPECT_EQ(*RealPointer(0x40, 0x49), 0x13);
  // Pixel (x, y) is the byte y * 320 + x of the window.
  WriteVideoByte(5 * 320 + 6, 0x2A);
  WriteVideoByte(5 * 320 + 7, 0x2B);
  EXPECT_EQ(ReadVideoByte(5 * 320 + 6), 0x2A);
  WaitRetraceStart();
  const pc::DisplayState d = machine.Display();
  EXPECT_EQ(d.Width, 320);
  EXPECT_EQ(d.Height, 400);
  EXPECT_TRUE(d.DoubleLines);
  EXPECT_NEAR(d.RefreshHz, 70.086, 0.01);
  EXPECT_EQ(ShownPixel(d, 6, 5), 0x2A);
  EXPECT_EQ(ShownPixel(d, 7, 5), 0x2B);
  EXPECT_EQ(ShownPixel(d, 5, 5), 0x00);

  // Memory mode 06h: the same offset now reaches every plane of the map mask.
  OutPortW(0x3C4, 0x0604);
  OutPortW(0x3C4, 0x0302);
  WriteVideoByte(100, 0x77);
  EXPECT_EQ(machine.Plane(0)[100], 0x77);
  EXPECT_EQ(machine.Plane(1)[100], 0x77);
  EXPECT_EQ(machine.Plane(2)[100], 0x00);
}

TEST_F(Vga, DacIndexAdvancesAfterEachBlueForWritesAndReads) {
  const std::vector<uint8_t> entry12(machine.Dac() + 36, machine.Dac() + 39);
  OutPort(0x3C8, 10);
  const uint8_t values[] = {1, 2, 3, 4, 5, 6, 0xFF};
  for (uint8_t v : values) OutPort(0x3C9, v);
  EXPECT_EQ(std::memcmp(machine.Dac() + 30, values, 6), 0);
  // Components keep six bits; the seventh write waits for its entry's others.
  EXPECT_EQ(std::vector<uint8_t>(machine.Dac() + 36, machine.Dac() + 39), entry12)
      << "entry 12 changes only when complete";
  OutPort(0x3C9, 7);
  OutPort(0x3C9, 8);
  EXPECT_EQ(machine.Dac()[36], 0x3F);
  EXPECT_EQ(machine.Dac()[37], 7);
  EXPECT_EQ(machine.Dac()[38], 8);
  EXPECT_EQ(InPort(0x3C8), 13);

  OutPort(0x3C7, 11);
  EXPECT_EQ(InPort(0x3C7), 3);
  const uint8_t expected[] = {4, 5, 6, 0x3F, 7, 8};
  for (uint8_t e : expected) EXPECT_EQ(InPort(0x3C9), e);

  // The whole palette in one burst ends where it began.
  OutPort(0x3C8, 0);
  for (int i = 0; i < 768; ++i) OutPort(0x3C9, uint8_t(i % 64));
  for (int i = 0; i < 768; ++i) ASSERT_EQ(machine.Dac()[i], i % 64);
  EXPECT_EQ(InPort(0x3C8), 0);
}

TEST_F(Vga, ABurstToTheDacDataPortActsAsItsWritesOneByOne) {
  struct Case {
    uint8_t Index;
    int Before, Burst, After;  // single writes, the burst, single writes
  };
  const Case cases[] = {
      {0, 0, 768, 0},    // a whole palette
      {250, 2, 30, 1},   // from inside an entry, across the wrap, ending inside one
      {255, 1, 1, 1},    // a burst shorter than an entry
      {100, 0, 773, 2},  // more than a palette: round again
      {7, 0, 0, 3},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> values(std::size_t(c.Before + c.Burst + c.After));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = uint8_t(i * 37 + c.Index);  // above 63 too
    std::vector<uint8_t> shown[2];
    uint8_t index[2];
    for (int way = 0; way < 2; ++way) {
      OutPort(0x3C8, 0);
      for (int i = 0; i < 768; ++i) OutPort(0x3C9, 0x2A);
      OutPort(0x3C8, c.Index);
      const uint8_t* v = values.data();
      for (int i = 0; i < c.Before; ++i) OutPort(0x3C9, *v++);
      if (way == 0) {
        for (int i = 0; i < c.Burst; ++i) OutPort(0x3C9, v[i]);
      } else {
        OutPortBytes(0x3C9, v, std::size_t(c.Burst));
      }
      v += c.Burst;
      for (int i = 0; i < c.After; ++i) OutPort(0x3C9, *v++);
      shown[way].assign(machine.Dac(), machine.Dac() + 768);
      index[way] = InPort(0x3C8);
    }
    EXPECT_EQ(shown[1], shown[0]) << "from entry " << int(c.Index) << ", a burst of " << c.Burst;
    EXPECT_EQ(index[1], index[0]) << "from entry " << int(c.Index) << ", a burst of " << c.Burst;
  }
}

TEST_F(Vga, ReadingInputStatusResetsTheAttributeFlipFlop) {
  const uint8_t palette4 = machine.AttributeRegister(4);
  OutPort(0x3C0, 0x33);  // index 13h; the next write would be data
  (void)InPort(0x3DA);
  OutPort(0x3C0, 0x33);  // an index again
  OutPort(0x3C0, 0x04);
  EXPECT_EQ(machine.AttributeRegister(0x13), 0x04);
  EXPECT_EQ(machine.AttributeRegister(4), palette4);

  // Without the read the flip-flop alternates.
  OutPort(0x3C0, 0x33);
  OutPort(0x3C0, 0x06);
  OutPort(0x3C0, 0x04);  // index 4
  OutPort(0x3C0, 0x15);
  EXPECT_EQ(machine.AttributeRegister(0x13), 0x06);
  EXPECT_EQ(machine.AttributeRegister(4), 0x15);
}

TEST_F(Vga, ProtectBitGuardsCrtcRegistersZeroToSeven) {
  ASSERT_TRUE(machine.Crtc(0x11) & 0x80);
  const uint8_t total = machine.Crtc(0x00);
  OutPortW(0x3D4, 0x1200);
  EXPECT_EQ(machine.Crtc(0x00), total);
  OutPortW(0x3D4, 0x4013);  // 13h is not protected
  EXPECT_EQ(machine.Crtc(0x13), 0x40);
  OutPort(0x3D4, 0x11);
  OutPort(0x3D5, InPort(0x3D5) & 0x7F);
  OutPortW(0x3D4, 0x1200);
  EXPECT_EQ(machine.Crtc(0x00), 0x12);
}

TEST_F(Vga, RetraceFlagIsSetOncePerFrameForAShortTime) {
  // Sampled at every event for a second of mode 3: one rise per frame.
  int rises = 0;
  bool was = InPort(0x3DA) & 8;
  int64_t inRetrace = 0;
  int64_t last = machine.Now();
  while (machine.Now() < 1000000000) {
    Idle();
    const bool now = InPort(0x3DA) & 8;
    if (was) inRetrace += machine.Now() - last;
    if (now && !was) ++rises;
    was = now;
    last = machine.Now();
  }
  EXPECT_NEAR(rises, 70, 1);
  // Two scan lines of 449 per frame.
  EXPECT_NEAR(double(inRetrace) / 1e9, 2.0 / 449, 0.001);
}

}  // namespace
