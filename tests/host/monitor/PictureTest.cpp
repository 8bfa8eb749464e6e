// Pictures from hand-built display states, checked pixel by pixel.
#include <gtest/gtest.h>

#include "platform/vga/RomFonts.h"
#include "support/MonitorFixture.h"

namespace {

using monitor_test::At;
using monitor_test::Rgb;
using monitor_test::TextColour;
using monitor_test::TextScreen;

// Every dot of one cell: the glyph's dots in fg, the rest in bg; the ninth
// column repeats the eighth only when the character is a line-graphics one.
void ExpectCell(const pc::Picture& p, const uint8_t* font, int height, int column, int row,
                uint8_t ch, uint32_t fg, uint32_t bg, bool ninthRepeats) {
  for (int line = 0; line < height; ++line) {
    const uint8_t bits = font[ch * height + line];
    for (int x = 0; x < 9; ++x) {
      const bool lit = x < 8 ? (bits >> (7 - x)) & 1 : ninthRepeats && (bits & 1);
      ASSERT_EQ(At(p, column * 9 + x, row * height + line), lit ? fg : bg)
          << "char " << std::hex << int(ch) << std::dec << " dot " << x << " line " << line;
    }
  }
}

struct GlyphCase {
  uint8_t Char;
  bool NinthRepeats;
};
// Inside C0h-DFh the ninth dot repeats the eighth; elsewhere it is blank,
// even for glyphs whose eighth dot is lit.
const GlyphCase kGlyphs[] = {{0x41, false}, {0xC4, true}, {0xDB, true}, {0xC0, true}, {0xDF, true},
                             {0xB2, false}, {0xB3, false}, {0xBF, false}, {0xE0, false}, {0x5F, false}};

TEST(TextPicture, GlyphsAtKnownCellsIn25And50Rows) {
  for (int rows : {25, 50}) {
    TextScreen screen(rows);
    const int height = rows == 25 ? 16 : 8;
    const uint8_t* font = height == 16 ? pc::OwnFont8x16() : pc::OwnFont8x8();
    int column = 3;
    for (const GlyphCase& g : kGlyphs) {
      screen.Put(column, rows - 2, g.Char, 0x1E);  // yellow on blue
      column += 7;
    }
    screen.Display().Font = font;
    const pc::Picture p = pc::ComposePicture(screen.State);
    ASSERT_EQ(p.Width, 720);
    ASSERT_EQ(p.Height, 400);
    column = 3;
    for (const GlyphCase& g : kGlyphs) {
      ExpectCell(p, font, height, column, rows - 2, g.Char, TextColour(14), TextColour(1), g.NinthRepeats);
      column += 7;
    }
    // Untouched cells are blank grey-on-black spaces.
    EXPECT_EQ(At(p, 0, 0), TextColour(0));
    EXPECT_EQ(At(p, 719, 399), TextColour(0));
  }
}

TEST(TextPicture, WithoutLineGraphicsTheNinthDotIsAlwaysBlank) {
  TextScreen screen;
  screen.Put(0, 0, 0xC4, 0x07);
  screen.Display().LineGraphics = false;
  const pc::Picture p = pc::ComposePicture(screen.State);
  ExpectCell(p, pc::OwnFont8x16(), 16, 0, 0, 0xC4, TextColour(7), TextColour(0), false);
}

TEST(TextPicture, TheRomFontStandsInWhenNoneIsGiven) {
  TextScreen screen(50);
  screen.Put(1, 1, 'K', 0x07);
  screen.Display().Font = nullptr;
  const pc::Picture p = pc::ComposePicture(screen.State);
  ExpectCell(p, pc::OwnFont8x8(), 8, 1, 1, 'K', TextColour(7), TextColour(0), false);
}

TEST(TextPicture, BitSevenBlinksOrBrightensTheBackground) {
  TextScreen screen;
  screen.Put(0, 0, 0xDB, 0x9E);  // full block: yellow, bit 7, background 1
  screen.Put(1, 0, 0xDB, 0x1E);  // the same without bit 7
  auto shot = [&](bool blinkEnabled, bool phaseOn) {
    screen.Display().Font = pc::OwnFont8x16();
    screen.State.BlinkEnabled = blinkEnabled;
    screen.State.BlinkPhaseOn = phaseOn;
    return pc::ComposePicture(screen.State);
  };
  const uint32_t yellow = TextColour(14), blue = TextColour(1), brightBlue = TextColour(9);

  pc::Picture on = shot(true, true), off = shot(true, false);
  EXPECT_EQ(At(on, 4, 8), yellow);
  EXPECT_EQ(At(off, 4, 8), blue) << "off phase hides the foreground";
  EXPECT_EQ(At(off, 8, 8), blue) << "the ninth dot goes with it";
  EXPECT_EQ(At(off, 9 + 4, 8), yellow) << "cells without bit 7 do not blink";

  for (bool phase : {true, false}) {
    pc::Picture bright = shot(false, phase);
    EXPECT_EQ(At(bright, 4, 8), yellow) << "no blinking in either phase";
    screen.Put(2, 0, ' ', 0x9E);
    bright = shot(false, phase);
    EXPECT_EQ(At(bright, 18 + 4, 8), brightBlue) << "bit 7 picks background 9";
    screen.Put(2, 0, ' ', 0x1E);
  }
}

// Panned by pixels, each line of 80 cells starts that many dots into its
// first cell and ends in part of the 81st: the 81-cell picture, shifted.
TEST(TextPicture, PixelPanningShiftsTheLinesIntoTheNextCell) {
  TextScreen wide(25, 81);
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 81; ++column)
      wide.Put(column, row, uint8_t(0xB0 + (column + row) % 48), uint8_t(1 + (column * 3 + row) % 126));
  const pc::Picture whole = pc::ComposePicture(wide.Display());
  ASSERT_EQ(whole.Width, 81 * 9);
  for (const int hidden : {1, 4, 8}) {
    SCOPED_TRACE(hidden);
    TextScreen screen(25, 80);
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column)
        screen.Put(column, row, wide.Cells[(std::size_t(row) * 81 + std::size_t(column)) * 2],
                   wide.Cells[(std::size_t(row) * 81 + std::size_t(column)) * 2 + 1]);
    pc::DisplayState& d = screen.Display();
    d.TextPanning = hidden;
    d.PannedCells = wide.Cells.data();
    const pc::Picture p = pc::ComposePicture(d);
    ASSERT_EQ(p.Width, 720);
    ASSERT_EQ(p.Height, 400);
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 720; ++x) ASSERT_EQ(At(p, x, y), At(whole, x + hidden, y)) << x << "," << y;
  }
}

TEST(TextPicture, TheDacAndThePaletteRegistersRecolour) {
  TextScreen screen;
  screen.Put(0, 0, 0xDB, 0x07);
  screen.Display();
  EXPECT_EQ(At(pc::ComposePicture(screen.State), 0, 0), TextColour(7));

  // DAC entry 7 (what palette register 7 selects) turned orange.
  screen.Dac[7 * 3] = 63;
  screen.Dac[7 * 3 + 1] = 32;
  screen.Dac[7 * 3 + 2] = 1;
  pc::Picture p = pc::ComposePicture(screen.State);
  EXPECT_EQ(At(p, 0, 0), 0xFF8204u);
  EXPECT_EQ(At(p, 9, 0), TextColour(0)) << "the rest of the screen keeps its colours";

  // Palette register 7 pointed at DAC entry 200.
  screen.Dac[200 * 3] = 0;
  screen.Dac[200 * 3 + 1] = 63;
  screen.Dac[200 * 3 + 2] = 0;
  screen.State.AttributePalette[7] = 200;
  EXPECT_EQ(At(pc::ComposePicture(screen.State), 0, 0), 0x00FF00u);
}

TEST(TextPicture, TheCursorFillsItsScanLinesInTheCellsForeground) {
  TextScreen screen;
  screen.Put(10, 5, 'A', 0x4E);  // yellow on red
  screen.Display();
  screen.State.CursorColumn = 10;
  screen.State.CursorRow = 5;
  screen.State.CursorStart = 13;
  screen.State.CursorEnd = 14;
  const pc::Picture hidden = pc::ComposePicture(screen.State);
  screen.State.CursorVisible = true;
  const pc::Picture shown = pc::ComposePicture(screen.State);
  int differing = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 720; ++x) {
      const bool inCursor = x >= 90 && x < 99 && (y == 80 + 13 || y == 80 + 14);
      if (inCursor) {
        EXPECT_EQ(At(shown, x, y), TextColour(14)) << x << "," << y;
      } else {
        differing += At(shown, x, y) != At(hidden, x, y);
      }
    }
  EXPECT_EQ(differing, 0);

  // A start line below the end line shows no cursor.
  screen.State.CursorStart = 15;
  screen.State.CursorEnd = 14;
  EXPECT_EQ(pc::ComposePicture(screen.State).Pixels, hidden.Pixels);
}

// ---- unchained 256-colour modes

// Planes filled so that pixel L of the linear picture (L = address * 4 +
// plane) has colour L mod 251, and a DAC that tells every index apart.
struct Planes {
  std::vector<uint8_t> Bytes[4];
  std::array<uint8_t, 768> Dac{};
  pc::DisplayState State;
  Planes() {
    for (int p = 0; p < 4; ++p) {
      Bytes[p].resize(65536);
      for (uint32_t a = 0; a < 65536; ++a) Bytes[p][a] = uint8_t((a * 4 + p) % 251);
    }
    for (int i = 0; i < 256; ++i) {
      Dac[i * 3] = uint8_t(i & 63);
      Dac[i * 3 + 1] = uint8_t(i >> 6);
    }
    State.Graphics = true;
    State.Dac = Dac.data();
    for (int p = 0; p < 4; ++p) State.Planes[p] = Bytes[p].data();
  }
};

uint32_t ColourOf(uint32_t linear) {
  const uint32_t i = linear % 251;
  return Rgb(uint8_t(i & 63), uint8_t(i >> 6), 0);
}

// The eight unchained modes as the display state gives them: the lines the
// monitor shows (400 or 480), doubled for the 200- and 240-line modes.
struct Geometry {
  const char* Mode;
  int Width, Height;
  bool Double;
};
const Geometry kGeometries[] = {{"320x200", 320, 400, true},  {"320x400", 320, 400, false},
                                {"360x200", 360, 400, true},  {"360x400", 360, 400, false},
                                {"320x240", 320, 480, true},  {"320x480", 320, 480, false},
                                {"360x240", 360, 480, true},  {"360x480", 360, 480, false}};

TEST(UnchainedPicture, EveryGeometryShowsItsSizeFromTheStartAndPanning) {
  for (const Geometry& g : kGeometries) {
    for (int panning : {0, 1, 3}) {
      Planes planes;
      planes.State.Width = g.Width;
      planes.State.Height = g.Height;
      planes.State.DoubleLines = g.Double;
      planes.State.PitchBytes = g.Width / 4 + 8;  // a page wider than the screen
      planes.State.StartAddress = 1234;
      planes.State.Panning = panning;
      const pc::Picture p = pc::ComposePicture(planes.State);
      ASSERT_EQ(p.Width, g.Width);
      ASSERT_EQ(p.Height, g.Height);
      const int memoryLines = g.Double ? g.Height / 2 : g.Height;
      for (int line = 0; line < memoryLines; ++line) {
        // Each memory line starts pitch bytes (4 pixels each) after the last,
        // shifted left by the panning.
        const uint32_t first = (1234u + uint32_t(line) * planes.State.PitchBytes) * 4 + uint32_t(panning);
        for (int x = 0; x < g.Width; ++x) {
          const uint32_t expected = ColourOf(first + uint32_t(x));
          const int y = g.Double ? line * 2 : line;
          ASSERT_EQ(At(p, x, y), expected) << g.Mode << " pan " << panning << " at " << x << "," << y;
          if (g.Double) {
            ASSERT_EQ(At(p, x, y + 1), expected) << "doubled line " << y + 1;
          }
        }
      }
    }
  }
}

TEST(UnchainedPicture, LineDoublingShowsEachMemoryLineTwice) {
  Planes planes;
  planes.State.Width = 320;
  planes.State.Height = 400;
  planes.State.PitchBytes = 80;
  planes.State.DoubleLines = false;
  const pc::Picture single = pc::ComposePicture(planes.State);
  planes.State.DoubleLines = true;
  const pc::Picture doubled = pc::ComposePicture(planes.State);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 320; x += 7) ASSERT_EQ(At(doubled, x, y), At(single, x, y / 2)) << x << "," << y;
  EXPECT_NE(At(single, 0, 1), At(single, 0, 0));
}

TEST(UnchainedPicture, AddressesWrapAtTheEndOfThePlanes) {
  Planes planes;
  planes.State.Width = 320;
  planes.State.Height = 400;
  planes.State.PitchBytes = 80;
  planes.State.DoubleLines = true;
  planes.State.StartAddress = 65535 - 10;  // line 0 runs past the last byte
  planes.State.Panning = 2;
  const pc::Picture p = pc::ComposePicture(planes.State);
  // Pixel 50: dot 52 of the line, byte 65525 + 13 = 65538 -> 2, plane 0.
  EXPECT_EQ(At(p, 50, 0), ColourOf(2 * 4 + 0));
  EXPECT_EQ(At(p, 41, 0), ColourOf(65535u * 4 + 3));
  // Line 1 starts at 65525 + 80 -> 69.
  EXPECT_EQ(At(p, 0, 2), ColourOf(69 * 4 + 2));
}

TEST(UnchainedPicture, ADacChangeRecoloursEveryPixelOfThatIndex) {
  Planes planes;
  planes.State.Width = 320;
  planes.State.Height = 400;
  planes.State.PitchBytes = 80;
  planes.State.DoubleLines = true;
  const pc::Picture before = pc::ComposePicture(planes.State);
  planes.Dac[17 * 3] = 63;
  planes.Dac[17 * 3 + 1] = 63;
  planes.Dac[17 * 3 + 2] = 63;
  const pc::Picture after = pc::ComposePicture(planes.State);
  int recoloured = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool index17 = (uint32_t(y / 2) * 320 + uint32_t(x)) % 251 == 17;
      if (index17) {
        ++recoloured;
        ASSERT_EQ(At(after, x, y), 0xFFFFFFu);
      } else {
        ASSERT_EQ(At(after, x, y), At(before, x, y));
      }
    }
  EXPECT_GT(recoloured, 100);
}

}  // namespace
