// A picture wider than 80 columns in the graphics viewer: the whole width
// where the mode holds it (1x1 cells in 320 pixels), else a page as wide as
// the picture, panned by the display start.
#include <gtest/gtest.h>

#include <string>

#include "gfxview/ViewerSupport.h"
#include "support/SauceMaker.h"

using namespace gfx_testing;

namespace {

uint8_t WideColour(int row, int column) { return uint8_t(1 + (row * 7 + column) % 15); }

// Rows of full blocks, each wrapped at the width, and a SAUCE record that
// gives the width.
std::string WideBlocks(int width, int rows) {
  std::string s;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= width; ++c) s += ColouredCell(WideColour(r, c));
  testing_support::SauceFields sauce;
  sauce.Title = "wide";
  sauce.TInfo1 = uint16_t(width);
  return testing_support::WithSauce(s, sauce);
}

TEST(WideGraphics, The1x1MiniatureShowsEveryColumnOfA255ColumnPicture) {
  ViewerRun run({.Mode = 0, .Size = 0, .Model = 1}, WideBlocks(255, 20), "wait:30000 Esc");
  ASSERT_EQ(run.ExitCode, 0);
  ASSERT_FALSE(run.Keys.empty());
  EXPECT_EQ(GraphicsViewer.Columns, 255);
  EXPECT_EQ(GraphicsViewer.PageWidth, 320);
  const std::vector<uint8_t>& screen = run.Keys.back().Screen;
  ASSERT_EQ(screen.size(), std::size_t(320 * 200));
  // Centred: (320 - 255) / 2 dots to the left of column 1.
  const int left = (320 - 255) / 2;
  for (int r = 1; r <= 20; ++r) {
    for (int c = 1; c <= 255; ++c)
      ASSERT_EQ(screen[std::size_t(r - 1) * 320 + std::size_t(left + c - 1)], WideColour(r, c)) << r << "," << c;
    EXPECT_EQ(screen[std::size_t(r - 1) * 320 + std::size_t(left - 1)], 0) << r;
    EXPECT_EQ(screen[std::size_t(r - 1) * 320 + std::size_t(left + 255)], 0) << r;
  }
  // The rows hold every column.
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(CellColour(run.Keys.back().Rows[0][std::size_t(c - 1)]), WideColour(1, c));
}

// 2x2 cells: 510 dots of picture on a page of 512, the screen's 320 of it
// panned to the right edge and back.
TEST(WideGraphics, A2x2MiniatureWiderThanTheScreenPansOverItsPage) {
  ViewerRun run({.Mode = 0, .Size = 2, .Model = 1}, WideBlocks(255, 30), "wait:30000 Home CtrlRight Left Esc");
  ASSERT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Keys.size(), 4u);
  EXPECT_EQ(GraphicsViewer.PageWidth, 512);
  const auto expectFrom = [&](const std::vector<uint8_t>& screen, int x, const char* what) {
    ASSERT_EQ(screen.size(), std::size_t(320 * 200)) << what;
    for (int y = 0; y < 60; y += 3)
      for (int i = 0; i < 320; ++i) {
        const int column = (x + i) / 2 + 1, row = y / 2 + 1;
        ASSERT_EQ(screen[std::size_t(y) * 320 + std::size_t(i)], WideColour(row, column))
            << what << ": dot " << i << ", line " << y;
      }
  };
  expectFrom(run.Keys[1].Screen, 0, "Home");
  expectFrom(run.Keys[2].Screen, 510 - 320, "Ctrl+Right");
  expectFrom(run.Keys[3].Screen, 510 - 320 - 16, "Left");
}

// 320x400 has no memory for a page 512 dots wide and 800 lines high: the
// screen shows the 160 columns that fit, from a first column that moves.
TEST(WideGraphics, WhereNoWiderPageFitsTheColumnsShownMove) {
  ViewerRun run({.Mode = 1, .Size = 2, .Model = 1}, WideBlocks(255, 30), "wait:30000 Home CtrlRight Left Esc");
  ASSERT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Keys.size(), 4u);
  EXPECT_EQ(GraphicsViewer.PageWidth, 320);
  const auto expectFrom = [&](const std::vector<uint8_t>& screen, int first, const char* what) {
    ASSERT_EQ(screen.size(), std::size_t(320 * 400)) << what;
    for (int y = 0; y < 60; y += 3)
      for (int i = 0; i < 320; ++i)
        ASSERT_EQ(screen[std::size_t(y) * 320 + std::size_t(i)], WideColour(y / 2 + 1, first + i / 2))
            << what << ": dot " << i << ", line " << y;
  };
  expectFrom(run.Keys[1].Screen, 1, "Home");
  expectFrom(run.Keys[2].Screen, 255 - 160 + 1, "Ctrl+Right");
  expectFrom(run.Keys[3].Screen, 255 - 160 + 1 - 8, "Left");
}

// An 80-column picture keeps the screen's own page and margin.
TEST(WideGraphics, An80ColumnPictureKeepsItsPage) {
  ViewerRun run({.Mode = 0, .Size = 2, .Model = 1}, BlockRows(30), "wait:30000 CtrlRight Right Esc");
  ASSERT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Keys.size(), 3u);
  EXPECT_EQ(GraphicsViewer.PageWidth, 320);
  EXPECT_EQ(run.Keys[0].Screen, run.Keys[2].Screen);
  EXPECT_EQ(ColumnX(1), 80);
}

}  // namespace
