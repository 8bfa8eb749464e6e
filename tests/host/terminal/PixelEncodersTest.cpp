// The pixel encoders, decoded back: what kitty graphics and sixel send is
// read by a strict model of a pixel terminal and must show the picture,
// pixel for pixel, and after a change only what changed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/terminal/KittyGraphics.h"
#include "host/terminal/PixelScreen.h"
#include "host/terminal/Sixel.h"
#include "host/terminal/TerminalPixels.h"

namespace {

using testing_support::PixelScreen;

// A 6-bit DAC level as the monitor widens it.
uint32_t Level(int six) { return uint32_t((six << 2) | (six >> 4)); }
// Packed as 0xRRGGBB. Widening repeats the top two bits at the bottom, so 63 becomes 252 + 3 = 255
// and 32 becomes 128 + 2 = 130, and the full range is reached.
uint32_t DacColour(int r, int g, int b) { return Level(r) << 16 | Level(g) << 8 | Level(b); }

// Art-like: cells of colour runs, with `colours` colours of a DAC.
pc::Picture ArtPicture(int width, int height, int colours, unsigned seed) {
  // The generator's sequence is fixed by the C++ standard, so a seed gives the same picture on
  // each run and a failure can be repeated.
  std::mt19937 random(seed);
  std::vector<uint32_t> palette;
  for (int i = 0; i < colours; ++i) palette.push_back(DacColour(int(random() % 64), int(random() % 64), int(random() % 64)));
  pc::Picture p;
  p.Width = width;
  p.Height = height;
  p.Pixels.resize(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Blocks of 9x16 in two colours, with dots: a text screen's texture.
      const unsigned cell = unsigned(x / 9 * 131 + y / 16 * 977) ^ seed;
      const bool dot = ((x * 7 + y * 3) ^ cell) % 5 == 0;
      // A dot takes the palette entry seven further on, wrapped round. With 5 colours that is two
      // entries on and with 2 colours the other one; a count of 7 would make dot and ground the
      // same.
      p.Pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = palette[(cell + (dot ? 7 : 0)) % unsigned(colours)];
    }
  return p;
}

// Place gives the picture's top left corner in pixels, then the size of a terminal cell. A corner
// such as 13, 27 with cells of 10x20 lies inside a cell, not on its edge.
struct EncoderCase {
  const char* Name;
  bool Kitty;
  int Width, Height, Colours;
  pc::PixelPlace Place;
};

// The encoders remember the last picture they sent, so the tests depend on order: the first Encode
// sends the whole picture and later ones only differences. Each output must be fed to the same
// screen in turn, or the screen and the encoder's memory part ways.
class PixelEncoders : public ::testing::TestWithParam<EncoderCase> {
 protected:
  // The screen the picture's place and cells call for, with room below.
  PixelScreen Screen() const {
    const EncoderCase& c = GetParam();
    // Two spare columns and rows let painting outside the picture be seen rather than cut off. A
    // 720 pixel picture at 0 with cells 9 wide gets 720 / 9 + 2 = 82 columns.
    const int columns = (c.Place.X + c.Width) / c.Place.CellWidth + 2;
    const int rows = (c.Place.Y + c.Height + pc::SixelEncoder::BottomMargin) / c.Place.CellHeight + 2;
    PixelScreen screen(columns, rows, c.Place.CellWidth, c.Place.CellHeight);
    screen.Feed("\x1b[?1049h");
    return screen;
  }
  void Encode(const pc::Picture& picture, std::string& out) {
    if (GetParam().Kitty)
      kitty_.Encode(picture, GetParam().Place, out);
    else
      sixel_.Encode(picture, GetParam().Place, out);
  }
  // The screen shows the picture at its place, pixel for pixel.
  void ExpectShows(const PixelScreen& screen, const pc::Picture& picture) {
    // The screen is put together once here, and At only looks pixels up in the result.
    const std::vector<uint32_t> shown = screen.Shown();
    int wrong = 0;
    for (int y = 0; y < picture.Height; ++y)
      for (int x = 0; x < picture.Width; ++x) {
        const uint32_t want = picture.Pixels[std::size_t(y) * std::size_t(picture.Width) + std::size_t(x)];
        const uint32_t got = screen.At(shown, GetParam().Place.X + x, GetParam().Place.Y + y);
        // Each wrong pixel is counted, but only the first three are reported, so a badly wrong
        // picture does not flood the log. The count runs on into the second loop, which shares
        // that limit.
        if (got != want && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " not " << want;
      }
    EXPECT_EQ(wrong, 0);
    // Nothing is painted outside the picture.
    for (int y = 0; y < screen.Height; ++y)
      for (int x = 0; x < screen.Width; ++x) {
        const bool inside = x >= GetParam().Place.X && x < GetParam().Place.X + picture.Width &&
                            y >= GetParam().Place.Y && y < GetParam().Place.Y + picture.Height;
        if (!inside && screen.At(shown, x, y) != testing_support::Unpainted && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " painted outside the picture";
      }
    EXPECT_EQ(wrong, 0);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(screen.Faults.empty()) << screen.Faults.front();
    EXPECT_EQ(screen.CutImages, 0);
  }

  // Only the encoder the case names is used. Both are made anew for each test, so no remembered
  // picture carries over.
  pc::KittyEncoder kitty_;
  pc::SixelEncoder sixel_;
};

TEST_P(PixelEncoders, APictureDecodesBackPixelForPixel) {
  const EncoderCase& c = GetParam();
  PixelScreen screen = Screen();
  const pc::Picture picture = ArtPicture(c.Width, c.Height, c.Colours, 7);
  std::string out;
  Encode(picture, out);
  screen.Feed(out);
  ExpectShows(screen, picture);
  // A second frame of the same picture sends nothing.
  out.clear();
  Encode(picture, out);
  EXPECT_EQ(out, "");
}

TEST_P(PixelEncoders, OneChangedRowSendsOneBandOrOneRowsImage) {
  const EncoderCase& c = GetParam();
  PixelScreen screen = Screen();
  pc::Picture picture = ArtPicture(c.Width, c.Height, c.Colours, 11);
  std::string out;
  Encode(picture, out);
  screen.Feed(out);
  // The picture is not restored between rounds, so each change is measured against the frame
  // before it. The first and last rows try the edges, where a band or rectangle could run past the
  // picture.
  for (const int row : {0, c.Height / 2 + 1, c.Height - 1}) {
    // Part of one row changes colour.
    for (int x = c.Width / 3; x < c.Width / 2; ++x)
      picture.Pixels[std::size_t(row) * std::size_t(c.Width) + std::size_t(x)] ^= 0x00FF00;
    out.clear();
    screen.ResetCounts();
    Encode(picture, out);
    screen.Feed(out);
    if (c.Kitty) {
      EXPECT_EQ(screen.KittyTransmits, 1) << "row " << row;
      EXPECT_EQ(screen.KittyRowsSent, 1) << "row " << row;
      // Only the changed columns go, not the full row: a width of 61 gives 30 - 20 = 10 pixels,
      // and 720 gives 360 - 240 = 120.
      EXPECT_EQ(screen.KittyPixelsSent, c.Width / 2 - c.Width / 3) << "row " << row;
    } else {
      EXPECT_EQ(sixel_.BandsSent(), 1) << "row " << row;
      EXPECT_EQ(screen.SixelBandsPainted, 1) << "row " << row;
      EXPECT_EQ(screen.Clears, 0);
    }
    ExpectShows(screen, picture);
  }
}

// A cursor or a blinking cell: only its rectangle goes.
TEST_P(PixelEncoders, AToggledCellSendsOnlyTheCell) {
  const EncoderCase& c = GetParam();
  PixelScreen screen = Screen();
  pc::Picture picture = ArtPicture(c.Width, c.Height, c.Colours, 3);
  std::string out;
  Encode(picture, out);
  screen.Feed(out);
  const std::size_t whole = out.size();
  // Rows 16 to 31 and columns 18 to 26, one 9x16 block that fits even the smallest case, 61x37.
  // Flipping all the colour bits makes certain that each of its pixels changes.
  for (int y = 16; y < 32; ++y)
    for (int x = 18; x < 27; ++x) picture.Pixels[std::size_t(y) * std::size_t(c.Width) + std::size_t(x)] ^= 0xFFFFFF;
  out.clear();
  screen.ResetCounts();
  Encode(picture, out);
  screen.Feed(out);
  if (c.Kitty) {
    // ResetCounts leaves this list alone, so it holds the whole picture's images and the update's:
    // one each.
    ASSERT_EQ(screen.KittySizes.size(), 2u);
    EXPECT_EQ(screen.KittySizes.back(), std::make_pair(9, 16));
  } else {
    EXPECT_EQ(screen.SixelImages, 1);
    // A sixel band is six rows high. Counted from the picture's top, rows 16 to 31 touch the bands
    // starting at 12, 18, 24 and 30.
    EXPECT_LE(screen.SixelBandsPainted, 4);  // 16 rows, at worst across four bands
  }
  // The update must be under a twentieth of the whole. Small pictures are left out because the
  // cell is too large a share of them: 144 of the 2257 pixels in 61x37 is already over 6 percent.
  if (c.Width >= 320) {
    EXPECT_LT(out.size() * 20, whole);
  }
  ExpectShows(screen, picture);
}

TEST_P(PixelEncoders, AnInvalidatedScreenIsClearedAndDrawnWhole) {
  const EncoderCase& c = GetParam();
  PixelScreen screen = Screen();
  const pc::Picture picture = ArtPicture(c.Width, c.Height, c.Colours, 5);
  std::string out;
  Encode(picture, out);
  screen.Feed(out);
  // Something else drew on it (a shell while suspended): erased by the frame.
  screen.Feed("\x1b[?1049l\x1b[?1049h");
  // The picture itself has not changed, so without this call the encoder would find no difference
  // and send nothing to the erased screen.
  if (c.Kitty) kitty_.Invalidate(); else sixel_.Invalidate();
  out.clear();
  screen.ResetCounts();
  Encode(picture, out);
  screen.Feed(out);
  // The counts were reset after the screen switch, so this one clear comes from the encoder's own
  // output.
  EXPECT_EQ(screen.Clears, 1);
  ExpectShows(screen, picture);
}

// The sizes cover whole cells, a place off the cell grid, and a picture that fills no whole number
// of cells. Only kitty has a case with 1000 colours: sixel approximates colours beyond its
// registers, which a comparison pixel for pixel would reject. A new case must be at least 27x32 to
// hold the toggled cell.
const EncoderCase EncoderCases[] = {
    {"KittyText", true, 720, 400, 16, {0, 0, 9, 16}},
    {"KittyGraphicsOffCell", true, 320, 200, 256, {13, 27, 10, 20}},
    {"KittyOddSize", true, 61, 37, 5, {3, 4, 7, 15}},
    {"KittyOver256Colours", true, 120, 64, 1000, {0, 0, 8, 16}},
    {"SixelText", false, 720, 400, 16, {0, 0, 9, 16}},
    {"SixelGraphicsOffCell", false, 320, 200, 256, {13, 27, 10, 20}},
    {"SixelOddSize", false, 61, 37, 5, {3, 4, 7, 15}},
};
// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, PixelEncoders, ::testing::ValuesIn(EncoderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(KittyEncoder, ImagesNoLongerShownAreDeletedSoTheTerminalHoldsAboutTwoFrames) {
  const pc::PixelPlace place{0, 0, 9, 16};
  PixelScreen screen(82, 27, 9, 16);
  screen.Feed("\x1b[?1049h");
  pc::KittyEncoder kitty;
  pc::Picture picture = ArtPicture(720, 400, 16, 1);
  std::mt19937 random(4);
  std::string out;
  for (int frame = 0; frame < 300; ++frame) {
    // True at frames 49, 99 and so on up to 299, the last one. A full change replaces all that was
    // shown, while the small ones between pile up images that the encoder has to clear away.
    if (frame % 50 == 49) {
      // A fade: every pixel changes.
      for (uint32_t& p : picture.Pixels) p ^= 0x040404;
    } else {
      // A few rows somewhere.
      const int y = int(random() % 380), rows = 1 + int(random() % 20);
      for (int r = y; r < y + rows; ++r)
        for (int x = 0; x < 720; x += 3) picture.Pixels[std::size_t(r) * 720 + std::size_t(x)] ^= 0x0C0000;
    }
    out.clear();
    kitty.Encode(picture, place, out);
    screen.Feed(out);
    ASSERT_LE(screen.KittyPixelsHeld(), 2 * 720 * 400) << "frame " << frame;
    ASSERT_LE(screen.KittyImages(), 65u) << "frame " << frame;
    // The encoder's own count must agree with what the terminal holds; a difference means an image
    // was lost track of or deleted twice.
    EXPECT_EQ(screen.KittyImages(), kitty.LiveImages());
  }
  // The limits above would also be met by deleting too much, so the final picture is compared to
  // show that no image still in view was removed.
  const std::vector<uint32_t> shown = screen.Shown();
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 720; ++x) ASSERT_EQ(screen.At(shown, x, y), picture.Pixels[std::size_t(y) * 720 + std::size_t(x)]);
  EXPECT_TRUE(screen.Faults.empty()) << screen.Faults.front();
  // The way out takes every image with it.
  screen.Feed(pc::KittyEncoder::Leave);
  EXPECT_EQ(screen.KittyImages(), 0u);
}

TEST(SixelEncoder, MoreColoursThanRegistersTakeTheNearestOfTheMostUsed) {
  pc::Picture picture = ArtPicture(64, 24, 2, 9);
  // Four pixels of a colour close to the first.
  const uint32_t first = picture.Pixels[0];
  // Flipping one bit moves red by 4 and leaves green and blue alone, so the original colour is the
  // near one. With four pixels, the new colour is also the least used and gets no register of its
  // own.
  for (int x = 0; x < 4; ++x) picture.Pixels[std::size_t(x)] = first ^ 0x040000;
  pc::SixelEncoder sixel;
  sixel.SetRegisters(2);
  std::string out;
  sixel.Encode(picture, {0, 0, 8, 16}, out);
  PixelScreen screen(10, 4, 8, 16);
  screen.Feed("\x1b[?1049h");
  screen.Feed(out);
  EXPECT_TRUE(screen.Faults.empty()) << screen.Faults.front();
  // Registers count from 0, so two of them are #0 and #1, and a definition of #2 would exceed the
  // limit.
  EXPECT_EQ(out.find("#2;"), std::string::npos) << "a third register";
  const std::vector<uint32_t> shown = screen.Shown();
  for (int x = 0; x < 4; ++x) EXPECT_EQ(screen.At(shown, x, 0), first);
}

// ---- the picture's place and size

struct FitCase {
  const char* Name;
  int PictureWidth, PictureHeight, AreaWidth, AreaHeight;
  pc::PixelFit Fit;
};

class PixelFits : public ::testing::TestWithParam<FitCase> {};

// Scales are whole numbers where the picture fits: 1600x960 allows 2.2 and 2.4 times 720x400, so
// 2, with (1600 - 1440) / 2 = 80 on the left. A picture too large gets scale 0 and rounds down:
// 640 wide gives 400 * 640 / 720 = 355 rows, and (384 - 355) / 2 = 14 above. An empty area yields
// all zeros.
TEST_P(PixelFits, LargestWholeScaleCentredOrSmallerInProportion) {
  const FitCase& c = GetParam();
  EXPECT_EQ(pc::FitPixels(c.PictureWidth, c.PictureHeight, c.AreaWidth, c.AreaHeight), c.Fit);
}

const FitCase FitCases[] = {
    {"Exact", 720, 400, 720, 400, {0, 0, 720, 400, 1}},
    {"TwiceCentred", 720, 400, 1600, 960, {80, 80, 1440, 800, 2}},
    {"WidthBinds", 320, 200, 1000, 1000, {20, 200, 960, 600, 3}},
    {"OneShortOfTwo", 640, 400, 1279, 900, {319, 250, 640, 400, 1}},
    {"SmallerByWidth", 720, 400, 640, 384, {0, 14, 640, 355, 0}},
    {"SmallerByHeight", 720, 400, 800, 200, {220, 0, 360, 200, 0}},
    {"NoArea", 720, 400, 0, 384, {0, 0, 0, 0, 0}},
};
INSTANTIATE_TEST_SUITE_P(Cases, PixelFits, ::testing::ValuesIn(FitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ScaleNearest, EachPixelIsThePicturePixelUnderItsCentre) {
  pc::Picture picture;
  picture.Width = 7;
  picture.Height = 5;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) picture.Pixels.push_back(uint32_t(y << 8 | x));
  for (const pc::PixelFit& fit : {pc::PixelFit{0, 0, 21, 15, 3}, pc::PixelFit{0, 0, 4, 3, 0}, pc::PixelFit{0, 0, 7, 5, 1}}) {
    pc::Picture canvas;
    pc::ScaleNearest(picture, fit, canvas);
    ASSERT_EQ(canvas.Width, fit.Width);
    ASSERT_EQ(canvas.Height, fit.Height);
    for (int y = 0; y < fit.Height; ++y)
      for (int x = 0; x < fit.Width; ++x) {
        // The centre (x + 0.5, y + 0.5) on the picture's grid.
        const int sx = int((x + 0.5) * 7 / fit.Width), sy = int((y + 0.5) * 5 / fit.Height);
        EXPECT_EQ(canvas.Pixels[std::size_t(y * fit.Width + x)], uint32_t(sy << 8 | sx)) << x << "," << y;
      }
  }
}

TEST(ChangedRects, RunsOfChangedRowsJoinAcrossShortGapsWithTheirColumns) {
  pc::Picture before;
  before.Width = 40;
  before.Height = 60;
  before.Pixels.assign(40 * 60, 0);
  pc::Picture now = before;
  const auto poke = [&](int x, int y) { now.Pixels[std::size_t(y * 40 + x)] = 1; };
  poke(5, 2);
  poke(9, 4);   // two rows later: joined
  poke(30, 40); // far below: apart
  std::vector<pc::PixelRect> rects;
  std::vector<uint8_t> rows;
  pc::ChangedRects(before, now, 4, rects, rows);
  ASSERT_EQ(rects.size(), 2u);
  // Columns 5 to 9 and rows 2 to 4, which includes the unchanged row 3 between the two.
  EXPECT_EQ(rects[0], (pc::PixelRect{5, 2, 5, 3}));
  EXPECT_EQ(rects[1], (pc::PixelRect{30, 40, 1, 1}));
  // The row marks stay exact though the rectangles join: only rows 2, 4 and 40 are set, not row 3.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), 1), 3);
  // The vectors still hold the last result, so this also checks that old rectangles are dropped.
  pc::ChangedRects(before, before, 4, rects, rows);
  EXPECT_TRUE(rects.empty());
}

}  // namespace
