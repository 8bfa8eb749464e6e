// The VGA's own fonts, read from the system's console fonts, as they reach
// the monitor: a file of the glyphs art is drawn with, viewed in 25 and 50
// rows, captured as PNG and checked dot by dot where the VGA's shapes matter.
#include <gtest/gtest.h>

#include <string>

#include "host/monitor/Monitor.h"
#include "platform/Machine.h"
#include "platform/vga/RomFonts.h"
#include "shell/Shell.h"
#include "support/MonitorFixture.h"
#include "support/VirtualPc.h"

namespace {

using monitor_test::At;
using monitor_test::TextColour;

struct Shape {
  uint8_t Code;
  const char* Name;
  // The glyph's dots on a line of a cell of the given height, -1 where the
  // line is not checked.
  int (*Row)(int line, int height);
};

// Half blocks split 7/9 in 16 lines; the shades' dot patterns; line drawing
// with two-dot strokes; the VGA's letters: the T's double bar with its
// notches, the zero's dot, the m's middle stroke (a Linux console font,
// derived from the VGA's, draws each of them otherwise); the ae of 8 lines.
const Shape kShapes[] = {
    {0xDF, "upper half block", [](int y, int h) { return y < (h == 16 ? 7 : 4) ? 0xFF : 0x00; }},
    {0xDC, "lower half block", [](int y, int h) { return y < (h == 16 ? 7 : 4) ? 0x00 : 0xFF; }},
    {0xB0, "light shade", [](int y, int h) { return h == 16 ? (y % 2 ? 0x44 : 0x11) : (y % 2 ? 0x88 : 0x22); }},
    {0xB1, "medium shade", [](int y, int) { return y % 2 ? 0xAA : 0x55; }},
    {0xB2, "dark shade", [](int y, int h) { return h == 16 ? (y % 2 ? 0x77 : 0xDD) : (y % 2 ? 0xDD : 0x77); }},
    {0xDB, "full block", [](int, int) { return 0xFF; }},
    {0xCD, "double horizontal", [](int y, int h) { return (h == 16 ? y == 5 || y == 7 : y == 2 || y == 4) ? 0xFF : 0; }},
    {0xBA, "double vertical", [](int, int) { return 0x36; }},
    {'T', "T, its bar and its foot",
     [](int y, int h) {
       return h == 16 ? (y == 2 || y == 3 ? 0x7E : y == 4 ? 0x5A : y == 11 ? 0x3C : -1)
                      : (y == 0 || y == 1 ? 0x7E : y == 2 ? 0x5A : y == 6 ? 0x3C : -1);
     }},
    {'0', "zero and its dot", [](int y, int h) { return h == 16 ? (y == 6 || y == 7 ? 0xD6 : -1) : (y == 3 ? 0xD6 : -1); }},
    {'m', "m and its middle stroke",
     [](int y, int h) { return h == 16 ? (y == 5 ? 0xEC : y == 7 ? 0xD6 : -1) : (y == 2 ? 0xEC : y == 4 ? 0xD6 : -1); }},
};

// The ninth dot of C0h-DFh repeats the eighth; elsewhere it is background.
void ExpectShapes(const pc::Picture& p, int height) {
  ASSERT_EQ(p.Width, 720);
  ASSERT_EQ(p.Height, 400);
  const uint32_t fg = TextColour(7), bg = TextColour(0);
  int column = 0;
  for (const Shape& s : kShapes) {
    for (int y = 0; y < height; ++y) {
      const int bits = s.Row(y, height);
      if (bits < 0) continue;
      for (int x = 0; x < 9; ++x) {
        const bool lit = x < 8 ? (bits >> (7 - x)) & 1 : s.Code >= 0xC0 && s.Code <= 0xDF && (bits & 1);
        ASSERT_EQ(At(p, column * 9 + x, y), lit ? fg : bg) << s.Name << ", 8x" << height << ", line " << y << ", dot " << x;
      }
    }
    column += 2;
  }
}

TEST(VgaFonts, ViewedArtHasTheVgasShapesInBothHeights) {
  const pc::RomFonts system = pc::LoadRomFonts(pc::FontChoice::Vga);
  ASSERT_TRUE(system.Vga) << "the VGA's fonts (console-data) are needed here: " << system.Problem;

  testing_support::TempDir dir;
  std::string art;
  for (const Shape& s : kShapes) art += std::string(1, char(s.Code)) + " ";
  dir.Write("GLYPHS.ANS", art + "\r\n");
  const std::string tall = dir.Str() + "/tall.png", small = dir.Str() + "/small.png";
  // GLYPHS.ANS is the first entry; F2 turns the 25-row viewer into the 50-row one.
  testing_support::HeadlessMachine machine(
      dir, "Enter wait:2000 png:" + tall + " Esc wait:3000 F2 Enter wait:2000 png:" + small + " Esc wait:3000 Esc");
  ASSERT_EQ(machine.Run(KestrelMain), 0) << machine.LastEnd().Message;
  EXPECT_TRUE(machine.Fonts().Vga);

  pc::Picture p;
  ASSERT_TRUE(monitor_test::ReadPng(tall, p));
  ExpectShapes(p, 16);
  ASSERT_TRUE(monitor_test::ReadPng(small, p));
  ExpectShapes(p, 8);
}

}  // namespace
