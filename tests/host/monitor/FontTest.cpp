// The ROM fonts: their sheets for people to look at, and the geometry of the
// line-drawing characters, which must join across cells at both heights.
#include <gtest/gtest.h>

#include <bit>

#include "platform/vga/RomFonts.h"
#include "support/MonitorFixture.h"

namespace {

using monitor_test::TextScreen;

struct FontCase {
  const char* Name;
  int Height;
  const uint8_t* (*Font)();
};
const FontCase kFonts[] = {{"8x16", 16, pc::OwnFont8x16}, {"8x8", 8, pc::OwnFont8x8}};
std::string CaseName(const FontCase& font) { return std::string("Font") + font.Name; }
void PrintTo(const FontCase& font, std::ostream* os) { *os << CaseName(font); }

class RomFontTest : public ::testing::TestWithParam<FontCase> {
 protected:
  int H() const { return GetParam().Height; }
  const uint8_t* Glyph(int code) const { return GetParam().Font() + code * H(); }
  bool Dot(int code, int x, int y) const { return (Glyph(code)[y] >> (7 - x)) & 1; }
  int LitDots(int code) const {
    int n = 0;
    for (int y = 0; y < H(); ++y) n += std::popcount(unsigned(Glyph(code)[y]));
    return n;
  }
};

// Glyphs as a 16x16 sheet, one empty cell between neighbours so each glyph
// stands alone, then every line-drawing character next to its neighbours.
TEST_P(RomFontTest, WritesItsSheetIntoTheBuildTree) {
  const int rows = H() == 16 ? 25 : 50;
  TextScreen screen(rows);
  for (int code = 0; code < 256; ++code) screen.Put(2 + (code % 16) * 2, 1 + (code / 16) * (rows == 25 ? 1 : 2), uint8_t(code), 0x07);
  screen.Display();
  pc::Picture sheet = pc::ComposePicture(screen.State);
  const auto path = monitor_test::OutputDirectory() / (std::string("font-") + GetParam().Name + ".png");
  ASSERT_TRUE(pc::WritePng(path.string(), sheet));

  // Frames, crossings, shades and blocks set edge to edge.
  TextScreen joins(rows);
  const char* art[] = {
      "\xC9\xCD\xCD\xCB\xCD\xCD\xBB \xDA\xC4\xC4\xC2\xC4\xC4\xBF \xD5\xCD\xCD\xD1\xCD\xCD\xB8 \xD6\xC4\xC4\xD2\xC4\xC4\xB7 \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB",
      "\xBA  \xBA  \xBA \xB3  \xB3  \xB3 \xB3  \xB3  \xB3 \xBA  \xBA  \xBA \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB",
      "\xCC\xCD\xCD\xCE\xCD\xCD\xB9 \xC3\xC4\xC4\xC5\xC4\xC4\xB4 \xC6\xCD\xCD\xD8\xCD\xCD\xB5 \xC7\xC4\xC4\xD7\xC4\xC4\xB6 \xDC\xDC\xDF\xDF\xDD\xDE\xDD\xDE",
      "\xBA  \xBA  \xBA \xB3  \xB3  \xB3 \xB3  \xB3  \xB3 \xBA  \xBA  \xBA \xDF\xDF\xDC\xDC\xDD\xDE\xDD\xDE",
      "\xC8\xCD\xCD\xCA\xCD\xCD\xBC \xC0\xC4\xC4\xC1\xC4\xC4\xD9 \xD4\xCD\xCD\xCF\xCD\xCD\xBE \xD3\xC4\xC4\xD0\xC4\xC4\xBD \xFE\xF9\xFA\x07\x09\xF4\xF5\x10",
      "",
      "The quick brown fox jumps over the lazy dog. 0123456789 !\"#$%&'()*+,-./:;<=>?@",
      "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG. [\\]^_`{|}~ \x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F",
      "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF "
      "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE",
  };
  int row = 1;
  for (const char* line : art) {
    for (int column = 0; line[column] != 0; ++column) joins.Put(2 + column, row, uint8_t(line[column]), 0x07);
    ++row;
  }
  joins.Display();
  const auto joinsPath = monitor_test::OutputDirectory() / (std::string("joins-") + GetParam().Name + ".png");
  ASSERT_TRUE(pc::WritePng(joinsPath.string(), pc::ComposePicture(joins.State)));

  pc::Picture back;
  ASSERT_TRUE(monitor_test::ReadPng(path, back));
  EXPECT_EQ(back.Width, 720);
  EXPECT_EQ(back.Height, 400);
  EXPECT_EQ(back.Pixels, sheet.Pixels);
}

TEST_P(RomFontTest, EveryDrawnGlyphHasInkAndTheBlanksHaveNone) {
  for (int code = 0; code < 256; ++code) {
    const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
    if (blank)
      EXPECT_EQ(LitDots(code), 0) << std::hex << code;
    else
      EXPECT_GT(LitDots(code), 0) << std::hex << code;
  }
  // No two printable characters look alike.
  for (int a = 0x21; a < 0x7F; ++a)
    for (int b = a + 1; b < 0x7F; ++b)
      EXPECT_FALSE(std::equal(Glyph(a), Glyph(a) + H(), Glyph(b))) << char(a) << " and " << char(b);
}

TEST_P(RomFontTest, LettersKeepTheEighthDotFreeSoCellsStaySeparate) {
  for (int code = 0x21; code < 0x7F; ++code) {
    if (code == 0x5F) continue;  // the low line runs on into its neighbour
    for (int y = 0; y < H(); ++y) EXPECT_FALSE(Dot(code, 7, y)) << char(code) << " line " << y;
  }
}

TEST_P(RomFontTest, ShadesAndBlocksCoverTheirShareOfTheCell) {
  const int cell = 8 * H();
  EXPECT_EQ(LitDots(0xB0), cell / 4);
  EXPECT_EQ(LitDots(0xB1), cell / 2);
  EXPECT_EQ(LitDots(0xB2), cell * 3 / 4);
  EXPECT_EQ(LitDots(0xDB), cell);
  for (int y = 0; y < H(); ++y) {
    EXPECT_EQ(Glyph(0xDC)[y], y >= H() / 2 ? 0xFF : 0x00);
    EXPECT_EQ(Glyph(0xDF)[y], y < H() / 2 ? 0xFF : 0x00);
    EXPECT_EQ(Glyph(0xDD)[y], 0xF0);
    EXPECT_EQ(Glyph(0xDE)[y], 0x0F);
    // The top and bottom halves are exact complements, as are light and dark shade.
    EXPECT_EQ(uint8_t(Glyph(0xB0)[y] ^ Glyph(0xB2)[y]), 0xFF);
  }
  // Shade patterns repeat every two lines, so 8- and 16-line cells tile alike.
  for (int code : {0xB0, 0xB1, 0xB2})
    for (int y = 2; y < H(); ++y) EXPECT_EQ(Glyph(code)[y], Glyph(code)[y - 2]) << std::hex << code;
}

enum Kind { No = 0, S = 1, D = 2 };
struct Arms {
  Kind Up, Down, Left, Right;
};

// Arms of B3h-DAh, read off the characters' names (e.g. "down single and
// left double").
const Arms kArms[] = {
    {S, S, No, No}, {S, S, S, No},  {S, S, D, No},  {D, D, S, No},  {No, D, S, No},
    {No, S, D, No}, {D, D, D, No},  {D, D, No, No}, {No, D, D, No}, {D, No, D, No},
    {D, No, S, No}, {S, No, D, No}, {No, S, S, No}, {S, No, No, S}, {S, No, S, S},
    {No, S, S, S},  {S, S, No, S},  {No, No, S, S}, {S, S, S, S},   {S, S, No, D},
    {D, D, No, S},  {D, No, No, D}, {No, D, No, D}, {D, No, D, D},  {No, D, D, D},
    {D, D, No, D},  {No, No, D, D}, {D, D, D, D},   {S, No, D, D},  {D, No, S, S},
    {No, S, D, D},  {No, D, S, S},  {D, No, No, S}, {S, No, No, D}, {No, S, No, D},
    {No, D, No, S}, {D, D, S, S},   {S, S, D, D},   {S, No, S, No}, {No, S, No, S},
};

// What crosses one edge of a glyph: the lit dots along it, counted as runs.
int RunsAcross(const std::vector<bool>& edge) {
  int runs = 0;
  for (std::size_t i = 0; i < edge.size(); ++i) runs += edge[i] && (i == 0 || !edge[i - 1]);
  return runs;
}

TEST_P(RomFontTest, LineDrawingJoinsAcrossEveryEdge) {
  auto column = [&](int code, int x) {
    std::vector<bool> v;
    for (int y = 0; y < H(); ++y) v.push_back(Dot(code, x, y));
    return v;
  };
  auto row = [&](int code, int y) {
    std::vector<bool> v;
    for (int x = 0; x < 8; ++x) v.push_back(Dot(code, x, y));
    return v;
  };
  for (int a = 0xB3; a <= 0xDA; ++a) {
    const Arms& arms = kArms[a - 0xB3];
    // Each edge carries exactly as many lines as its arm has.
    EXPECT_EQ(RunsAcross(row(a, 0)), arms.Up) << std::hex << a;
    EXPECT_EQ(RunsAcross(row(a, H() - 1)), arms.Down) << std::hex << a;
    EXPECT_EQ(RunsAcross(column(a, 0)), arms.Left) << std::hex << a;
    EXPECT_EQ(RunsAcross(column(a, 7)), arms.Right) << std::hex << a;
    for (int b = 0xB3; b <= 0xDA; ++b) {
      const Arms& other = kArms[b - 0xB3];
      // a to the left of b, and a above b: the lines continue dot for dot.
      if (arms.Right != No && arms.Right == other.Left) {
        EXPECT_EQ(column(a, 7), column(b, 0)) << std::hex << a << " then " << b;
      }
      if (arms.Down != No && arms.Down == other.Up) {
        EXPECT_EQ(row(a, H() - 1), row(b, 0)) << std::hex << a << " over " << b;
      }
    }
  }
  // A lone line is one dot thick, a double two dots with one between.
  EXPECT_EQ(column(0xC4, 0), column(0xC4, 7));
  EXPECT_EQ(row(0xB3, 0), (std::vector<bool>{0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(row(0xBA, 0), (std::vector<bool>{0, 0, 1, 0, 1, 0, 0, 0}));
  // The integral halves stack into one stroke.
  EXPECT_EQ(row(0xF4, H() - 1), row(0xF5, 0));
}

// The art of one box corner, for a case a person can read.
TEST(RomFont8x16, DoubleCornerHasItsInnerAndOuterWalls) {
  const uint8_t* g = pc::OwnFont8x16() + 0xC9 * 16;  // double down and right
  EXPECT_EQ(g[5], 0x00);
  EXPECT_EQ(g[6], 0x3F);  // ..######  outer wall
  EXPECT_EQ(g[7], 0x20);  // ..#.....
  EXPECT_EQ(g[8], 0x2F);  // ..#.####  inner wall
  EXPECT_EQ(g[9], 0x28);  // ..#.#...
  EXPECT_EQ(g[15], 0x28);
}

INSTANTIATE_TEST_SUITE_P(Fonts, RomFontTest, ::testing::ValuesIn(kFonts),
                         [](const auto& info) { return CaseName(info.param); });

}  // namespace
