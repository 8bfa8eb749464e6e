/*
 * Draws character cells in five small sizes and compares the pixels with pictures written out as
 * text. Two small parsers turn the text into lists of codes and rows of paint codes, which the
 * main test walks for each size. Pixels are read back from the machine's planes, so the drawing is
 * checked through to video memory. Shaded cells take their colour from the blend palette, which
 * ties these tests to its free index and table. The others cover the first shade after a reset,
 * equal colours and a size outside the table.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "cells/Blend.h"
#include "cells/CellRenderer.h"
#include "platform/Machine.h"
#include "screen/Palette.h"
#include "vga/PortLog.h"
#include "vga/Vga.h"

using vga_testing::PixelAt;
using vga_testing::PortLog;

namespace {

// What each class of each size looks like, row by row from the top, rows
// split by "/": F foreground, B background, S0-S2 the dark, medium and light
// blends of the two.
struct ClassPicture {
  // Index into CellWidths and CellHeights, which the parsed picture must agree with.
  int Size;
  const char* Codes;
  const char* Pixels;
};

// Within one size the lists of codes must not overlap and must together cover 0 to 255; the first
// test counts this. When a code moves to another class, it has to leave its old row.
const ClassPicture Pictures[] = {
    {0, "32", "B"},
    {0, "176", "S2"},
    {0, "177, 220, 221, 222, 223", "S1"},
    {0, "178", "S0"},
    {0, "0-31, 33-175, 179-219, 224-255", "F"},

    {1, "32", "B / B"},
    {1, "176", "S2 / S2"},
    {1, "177, 221, 222", "S1 / S1"},
    {1, "178", "S0 / S0"},
    {1, "179-183, 185-187, 191, 194, 195, 197-199, 201, 203, 204, 206, 209, 210, 213-216, 218, 219", "F / F"},
    {1, "188-190, 192, 193, 196, 200, 202, 207, 208, 211, 212, 217, 223", "F / B"},
    {1, "0-31, 33-175, 184, 205, 220, 224-255", "B / F"},

    {2, "32", "BB / BB"},
    {2, "44, 46, 249, 250, 254", "BB / FB"},
    {2, "45, 192, 193, 196, 200, 202, 205, 207, 208, 211, 212, 223", "FF / BB"},
    {2, "124, 179-187, 191", "FB / FB"},
    {2, "176", "S2 S2 / S2 S2"},
    {2, "177", "S1 S1 / S1 S1"},
    {2, "178", "S0 S0 / S0 S0"},
    {2, "188-190, 217", "FB / BB"},
    {2, "194, 195, 197-199, 201, 203, 204, 206, 209, 210, 213-216, 218", "FF / FB"},
    {2, "219", "FF / FF"},
    {2, "220", "BB / FF"},
    {2, "221", "FB / FB"},
    {2, "222", "BF / BF"},
    {2, "0-31, 33-43, 47-123, 125-175, 224-248, 251-253, 255", "BB / FF"},

    {3, "32", "BB / BB / BB"},
    {3, "44, 46, 249, 250, 254", "BB / FB / BB"},
    {3, "124, 179-182, 185, 186", "FB / FB / FB"},
    {3, "176", "S2 S2 / S2 S2 / S2 S2"},
    {3, "177", "S1 S1 / S1 S1 / S1 S1"},
    {3, "178", "S0 S0 / S0 S0 / S0 S0"},
    {3, "183, 184, 187, 191", "BB / FB / FB"},
    {3, "188-190, 217", "FB / FB / BB"},
    {3, "192, 193, 200, 202, 207, 208, 211, 212", "FB / FF / BB"},
    {3, "194, 201, 203, 209, 210, 213, 214, 218", "BB / FF / FB"},
    {3, "195, 197-199, 204, 206, 215, 216", "FB / FF / FB"},
    {3, "219", "FF / FF / FF"},
    {3, "220", "BB / FF / FF"},
    {3, "221", "FB / FB / FB"},
    {3, "222", "BF / BF / BF"},
    {3, "223", "FF / BB / BB"},
    {3, "0-31, 33-43, 45, 47-123, 125-175, 196, 205, 224-248, 251-253, 255", "BB / FF / BB"},

    {4, "32", "BB / BB / BB / BB"},
    {4, "44, 46, 249, 250", "BB / BB / FB / BB"},
    {4, "45, 196, 205", "BB / BB / FF / BB"},
    {4, "48-90", "BB / FF / FB / BB"},
    {4, "124, 179-182, 185, 186", "FB / FB / FB / FB"},
    {4, "176", "S2 S2 / S2 S2 / S2 S2 / S2 S2"},
    {4, "177", "S1 S1 / S1 S1 / S1 S1 / S1 S1"},
    {4, "178", "S0 S0 / S0 S0 / S0 S0 / S0 S0"},
    {4, "183, 184, 187, 191", "BB / BB / FB / FB"},
    {4, "188-190, 217", "FB / FB / FB / BB"},
    {4, "192, 193, 200, 202, 207, 208, 211, 212", "FB / FB / FF / BB"},
    {4, "194, 201, 203, 209, 210, 213, 214, 218", "BB / BB / FF / FB"},
    {4, "195, 197-199, 204, 206, 215, 216", "FB / FB / FF / FB"},
    {4, "219", "FF / FF / FF / FF"},
    {4, "220", "BB / BB / FF / FF"},
    {4, "221", "FB / FB / FB / FB"},
    {4, "222", "BF / BF / BF / BF"},
    {4, "223", "FF / FF / BB / BB"},
    {4, "254", "BB / FF / FF / BB"},
    {4, "0-31, 33-43, 47, 91-123, 125-175, 224-248, 251-253, 255", "BB / BF / FF / BB"},
};

// Expands a list such as "188-190, 217" to 188, 189, 190, 217. The text may hold only digits,
// blanks, commas and a hyphen directly between two numbers, since the loop advances on nothing
// else.
std::vector<int> ParseCodes(const std::string& text) {
  std::vector<int> codes;
  std::size_t i = 0;
  // Reads the digits at i and leaves i on the first character after them, which is where the check
  // for a hyphen looks.
  auto number = [&] {
    int v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) v = v * 10 + (text[i++] - '0');
    return v;
  };
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == ',') {
      ++i;
      continue;
    }
    const int first = number();
    // A single code is a range that ends where it starts, so one loop serves both forms.
    int last = first;
    if (i < text.size() && text[i] == '-') ++i, last = number();
    for (int c = first; c <= last; ++c) codes.push_back(c);
  }
  return codes;
}

// Paint codes: 0 F, 1 B, 2 + level for a blend.
std::vector<std::vector<int>> ParsePixels(const std::string& text) {
  // Starts with one open row, and each slash opens another: "B / F" gives {{1}, {0}}. Blanks match
  // none of the tests and are skipped.
  std::vector<std::vector<int>> rows(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/') rows.emplace_back();
    if (c == 'F') rows.back().push_back(0);
    if (c == 'B') rows.back().push_back(1);
    // Takes the digit along with the S, so S0 becomes 2 and S2 becomes 4.
    if (c == 'S') rows.back().push_back(2 + (text[++i] - '0'));
  }
  return rows;
}

// The sentinel must differ from both colours and from the blend indices 16 to 18, or a stray pixel
// could pass for an untouched one.
constexpr uint8_t Fg = 12, Bg = 1, Sentinel = 250;

class CellRendererTest : public ::testing::Test {
 protected:
  // The mode is set before anything is drawn, and a failure there ends the test. The blend palette
  // is reset last, so each test begins with index 16 free.
  void SetUp() override {
    machine.Boot();
    ResetVgaState();
    ResetPalettes();
    ASSERT_TRUE(SetUnchainedModeDefault(0));
    ResetBlendPalette();
  }
  // Uses the line length of the current mode, so it is only meaningful once SetUp has set that
  // mode.
  uint8_t Pixel(int x, int y) const { return PixelAt(machine, x, y, VgaState.LineBytes); }

  pc::Machine machine;
};

TEST_F(CellRendererTest, EveryCodeOfEverySizeShowsItsClassPicture) {
  int covered[CellSizeCount][256] = {};
  for (const ClassPicture& p : Pictures) {
    const std::vector<std::vector<int>> rows = ParsePixels(p.Pixels);
    const int height = int(rows.size()), width = int(rows[0].size());
    // Ties the pictures to the size tables, so a picture with a row or column too many is reported
    // before anything is drawn from it.
    ASSERT_EQ(width, CellWidths[p.Size]);
    ASSERT_EQ(height, CellHeights[p.Size]);
    for (int code : ParseCodes(p.Codes)) {
      SCOPED_TRACE(testing::Message() << "size " << p.Size << ", code " << code);
      ++covered[p.Size][code];
      // Every alignment to the four planes, in a ring of untouched pixels.
      const int x = 20 + code % 4 + 8 * (code % 16 / 4), y = 10 + 6 * (code / 16);
      // The corners are inclusive, so the block is one pixel larger than the cell on each side.
      // Code 177 in size 4 goes to x 21, y 76 and gets a block from 20, 75 to 23, 80.
      FillBlock(uint16_t(x - 1), uint16_t(y - 1), uint16_t(x + width), uint16_t(y + height), Sentinel);
      DrawCell(uint8_t(p.Size), uint16_t(x), uint16_t(y), uint8_t(code), Fg, Bg);
      // Runs from -1 to the size itself to take in the ring, where the sentinel must have
      // survived.
      for (int dy = -1; dy <= height; ++dy)
        for (int dx = -1; dx <= width; ++dx) {
          const bool inside = dx >= 0 && dx < width && dy >= 0 && dy < height;
          int expected = Sentinel;
          if (inside) {
            const int paint = rows[std::size_t(dy)][std::size_t(dx)];
            // DrawCell has asked for this blend already, so the call reads the index back from the
            // table; the count after the loops shows that no further index was taken.
            expected = paint == 0 ? Fg : paint == 1 ? Bg : BlendColour(Fg, Bg, uint8_t(paint - 2));
          }
          EXPECT_EQ(Pixel(x + dx, y + dy), expected) << "at " << dx << "," << dy;
        }
    }
  }
  // The table above names each code exactly once per size.
  for (int size = 0; size < CellSizeCount; ++size)
    for (int code = 0; code < 256; ++code) EXPECT_EQ(covered[size][code], 1) << size << " " << code;
  EXPECT_EQ(NextFreeColour, 19);  // the three blends of 12 on 1, each once
}

// Code 177 is the medium shade, and grey 7 on blue 1 mixes to (21, 21, 42).
TEST_F(CellRendererTest, FirstShadeCellAfterAResetIsPaintedInIndexSixteen) {
  DrawCell(4, 40, 40, 177, 7, 1);
  for (int dy = 0; dy < 4; ++dy)
    for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(Pixel(40 + dx, 40 + dy), 16);
  // Three bytes for each DAC entry put index 16 at byte 48.
  EXPECT_EQ(machine.Dac()[48], 21);
  EXPECT_EQ(machine.Dac()[49], 21);
  EXPECT_EQ(machine.Dac()[50], 42);
}

TEST_F(CellRendererTest, ShadeOfOneColourIsThatColourAndAllocatesNothing) {
  for (uint8_t size = 0; size < CellSizeCount; ++size)
    for (int code : {176, 177, 178, 220}) {
      // Code 220 is included because the one-pixel size shows it as a medium blend; in the other
      // sizes it is made of foreground and background, here the same colour.
      DrawCell(size, 60, 60, uint8_t(code), 5, 5);
      for (int dy = 0; dy < CellHeights[size]; ++dy)
        for (int dx = 0; dx < CellWidths[size]; ++dx) EXPECT_EQ(Pixel(60 + dx, 60 + dy), 5);
    }
  EXPECT_EQ(NextFreeColour, 16);
}

TEST_F(CellRendererTest, SizeOutsideTheTableDrawsNothing) {
  PortLog log;
  std::vector<uint8_t> planes(4 * 65536);
  // Copies all four planes, 64 KB each, so that a write anywhere in video memory is noticed and
  // not just one near the cell.
  for (int p = 0; p < 4; ++p) std::memcpy(planes.data() + p * 65536, machine.Plane(p), 65536);
  std::vector<uint8_t> table(sizeof BlendTable);
  std::memcpy(table.data(), BlendTable, sizeof BlendTable);
  machine.SetProbe(&log);
  // 5 is the first size past the table and 255 the largest a byte can hold. The shade codes are
  // among those tried because with a valid size they would take a blend index.
  for (uint8_t size : {uint8_t(5), uint8_t(255)})
    for (int code : {65, 176, 177, 178, 219}) DrawCell(size, 8, 8, uint8_t(code), 12, 1);
  // Detached before the checks and before the local log goes out of scope, while the machine lives
  // on in the fixture.
  machine.SetProbe(nullptr);
  // Not a single port access is allowed, so the size has to be rejected before a plane is
  // selected.
  EXPECT_TRUE(log.Events.empty());
  EXPECT_EQ(NextFreeColour, 16);
  EXPECT_EQ(std::memcmp(table.data(), BlendTable, sizeof BlendTable), 0);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(std::memcmp(planes.data() + p * 65536, machine.Plane(p), 65536), 0);
}

}  // namespace
