// The constant screens: the list frame and status line of the main-screen
// art, the help panel's texts and colours.
#include <gtest/gtest.h>

#include <string>

#include "shell/screens/Screens.h"

namespace {

// Compares the constant screens cell by cell with expected characters and colours. A screen is a
// flat array of byte pairs, character first and attribute second, 80 pairs to a row; the helpers
// turn a column and row counted from 1 into an offset, so column 3 of row 2 is byte 164. The tests
// read the arrays directly, draw nothing and share no state, so they can run in any order.
uint8_t Char(const uint8_t* cells, int column, int row) { return cells[((row - 1) * 80 + column - 1) * 2]; }
uint8_t Attr(const uint8_t* cells, int column, int row) { return cells[((row - 1) * 80 + column - 1) * 2 + 1]; }
// Trailing spaces are cut. On a blank row find_last_not_of gives npos, which plus 1 is 0, so the
// result is an empty string.
std::string Text(const uint8_t* cells, int row) {
  std::string s;
  for (int c = 1; c <= 80; ++c) s += char(Char(cells, c, row));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(MainScreenArt, FramesTheListWindow) {
  for (int row = 29; row <= 49; ++row)
    for (int column = 1; column <= 80; ++column) {
      const bool rule = column == 17 || column == 40;
      // Columns 17 and 40 hold the upright rules: 0xB3 is a vertical line in code page 437, and
      // the small dot 0xF9 closes each rule at its top and bottom row.
      const uint8_t expected = !rule ? ' ' : (row == 29 || row == 49) ? 0xF9 : 0xB3;
      // ASSERT stops at the first wrong cell; shifted art could otherwise report up to 1680 of
      // them.
      ASSERT_EQ(Char(MainScreenArt, column, row), expected) << column << "," << row;
      ASSERT_EQ(Attr(MainScreenArt, column, row), rule ? 0x08 : 0x0F) << column << "," << row;
    }
}

TEST(MainScreenArt, StatusLineLabelsInGreysAndValuesInWhite) {
  EXPECT_EQ(Text(MainScreenArt, 50), "Mode: 25 row  Font: Text  Pause: Off  BPS: Off     Model: Viewer  QUILL: Yes");
  const std::string line = "Mode: 25 row  Font: Text  Pause: Off  BPS: Off     Model: Viewer  QUILL: Yes";
  // Start column and width of each value field. A field may be wider than its text: {7, 7} covers
  // columns 7 to 13, while "25 row" ends at 12.
  const int values[][2] = {{7, 7}, {21, 4}, {34, 3}, {44, 6}, {59, 6}, {74, 3}};
  for (int column = 1; column <= 80; ++column) {
    bool value = false;
    for (const auto& v : values) value = value || (column >= v[0] && column < v[0] + v[1]);
    const uint8_t a = Attr(MainScreenArt, column, 50);
    // The length test must come before the index, since the text has 76 characters and the loop
    // goes on to column 80. Blanks are held to the same white as the values.
    if (value || column > int(line.size()) || line[std::size_t(column - 1)] == ' ')
      EXPECT_EQ(a, 0x0F) << column;
    else
      EXPECT_TRUE(a == 0x08 || a == 0x07 || a == 0x0F) << column;
  }
}

// Bit 7 blinks while the art is shown: no cell of the constant screens may set it.
TEST(ConstantScreens, NoCellBlinks) {
  // Attributes are the odd bytes. 8000 bytes are 50 rows of 160, 3200 are 20 rows and 1760 are 11.
  for (int i = 1; i < 8000; i += 2) ASSERT_LT(MainScreenArt[i], 0x80) << i;
  for (int i = 1; i < 3200; i += 2) ASSERT_LT(HelpPanel[i], 0x80) << i;
  for (int i = 1; i < 1760; i += 2) ASSERT_LT(ExitBanner[i], 0x80) << i;
}

TEST(HelpPanel, TextRowsAsWritten) {
  struct Row {
    int Number;
    std::string Text;  // code page 437
  };
  // The strings must match the art byte for byte, its spellings and the letter O in "1OO" and
  // "vO.1" included.
  const Row rows[] = {
      {3, ""},
      {4, " F2 \xFA Changes the display mode"},
      {5, ""},
      {6, " F3 \xFA Changes the font size"},
      {8, " F4 \xFA Toggles Pausing"},
      {10, " F5 \xFA Adjusts BPS simulation \xFA +/- icriments/decriments by 1OO"},
      {12, " F6 \xFA Changes viewing model"},
      {14, " F7 \xFA Toggles display of QUILL extended description"},
      {16, " F8 \xFA Toggles the use of bit 7 (blinking/background)"},
      {17, ""},
      {18, " Esc \xFA Bleed to DOS" + std::string(57, ' ') + "vO.1"},
  };
  for (const Row& r : rows) EXPECT_EQ(Text(HelpPanel, r.Number), r.Text) << r.Number;
  for (int row : {5, 7, 9, 11, 13, 15, 17}) EXPECT_EQ(Text(HelpPanel, row), "") << row;
}

TEST(HelpPanel, ColoursOfKeysDotsAndWords) {
  struct Cell {
    int Column, Row;
    uint8_t Attribute;
  };
  const Cell cells[] = {
      {2, 4, 0x04},  {3, 4, 0x04},  {4, 4, 0x04},   // "F2 "
      {5, 4, 0x0C},  {6, 4, 0x0C},                  // "· "
      {7, 4, 0x08},  {8, 4, 0x07},  {13, 4, 0x07},  // "Changes"
      {14, 4, 0x07}, {15, 4, 0x08}, {19, 4, 0x08},  // " the display"
      {2, 18, 0x04}, {4, 18, 0x04}, {5, 18, 0x04},  // "Esc "
      {6, 18, 0x0C}, {7, 18, 0x0C}, {8, 18, 0x08},  // "· B"
      {77, 18, 0x08}, {78, 18, 0x08}, {79, 18, 0x08}, {80, 18, 0x08},  // vO.1
  };
  for (const Cell& c : cells) EXPECT_EQ(Attr(HelpPanel, c.Column, c.Row), c.Attribute) << c.Column << "," << c.Row;
  // Row 10: the second "·" and "+/-".
  const std::string row10 = Text(HelpPanel, 10);
  const int plus = int(row10.find('+')) + 1;
  EXPECT_EQ(Attr(HelpPanel, plus - 2, 10), 0x0C);
  EXPECT_EQ(Attr(HelpPanel, plus - 1, 10), 0x0C);
  EXPECT_EQ(Attr(HelpPanel, plus, 10), 0x04);
  EXPECT_EQ(Attr(HelpPanel, plus + 1, 10), 0x08);
  EXPECT_EQ(Attr(HelpPanel, plus + 2, 10), 0x04);
  const int ones = int(row10.find("1OO")) + 1;
  EXPECT_EQ(Attr(HelpPanel, ones, 10), 0x08);
  EXPECT_EQ(Attr(HelpPanel, ones + 1, 10), 0x07);
  // Blank cells are spaces on black.
  for (int row : {3, 5, 17})
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(Attr(HelpPanel, column, row) & 0xF0, 0) << row;
}

TEST(HelpPanel, BandsOfShadesAndBlocksOnLightGrey) {
  const std::string allowed = "\xB0\xB1\xDB\xDC\xDF\xDD ";
  for (int row : {1, 2})
    for (int column = 1; column <= 80; ++column) {
      EXPECT_NE(allowed.find(char(Char(HelpPanel, column, row))), std::string::npos) << column << "," << row;
      EXPECT_EQ(Attr(HelpPanel, column, row) >> 4, 7) << column << "," << row;
      // Rows 19 and 20 repeat rows 1 and 2, characters and attributes alike.
      EXPECT_EQ(Char(HelpPanel, column, row + 18), Char(HelpPanel, column, row));
      EXPECT_EQ(Attr(HelpPanel, column, row + 18), Attr(HelpPanel, column, row));
    }
}

}  // namespace
