// WriteText, the main-screen copy and the cursor and bit-7 services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/Cursor.h"
#include "screen/MainScreen.h"

namespace {

// Checks the drawing and cursor services on a booted machine. WriteText draws into the MainScreen
// buffer, and the tests read its characters and attributes back from there; ShowMainScreen then
// copies the buffer to the machine's text memory. The cursor is read back through the BIOS and the
// blink state from the machine's display. MainScreen and VideoSegment are globals, so SetUp puts
// them back before each test.
class ServicesTest : public testing::Test {
 protected:
  pc::Machine Machine;
  void SetUp() override {
    Machine.Boot();
    std::memset(MainScreen, 0, sizeof MainScreen);
    VideoSegment = ColourTextSegment;
  }
  // Columns and rows count from 1, and a cell is two bytes, character first. Column 3 of row 30 is
  // cell 29 * 80 + 2 = 2322, byte 4644.
  static std::string Cells(int column, int row, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += char(MainScreen[((row - 1) * 80 + column - 1 + i) * 2]);
    return s;
  }
  static uint8_t Attribute(int column, int row) { return MainScreen[((row - 1) * 80 + column - 1) * 2 + 1]; }
  // BIOS function 3 returns the cursor's start line in CH, where bit 5 (32) means the cursor is
  // off.
  uint8_t CursorStart() {
    Registers r;
    r.AX = 0x0300;
    Int10(r);
    return r.CH();
  }
};

TEST_F(ServicesTest, WriteTextShowsCapitalIAsSmallI) {
  const std::string text = "INFO.NFO Ii";
  WriteText(3, 30, text, 15, 3);
  EXPECT_EQ(Cells(3, 30, 11), "iNFO.NFO ii");
  // The small i is only for the screen; the caller's string must stay as it was.
  EXPECT_EQ(text, "INFO.NFO Ii");
  for (int c = 3; c < 14; ++c) EXPECT_EQ(Attribute(c, 30), 0x3F);
  EXPECT_EQ(Cells(2, 30, 1), std::string(1, '\0'));
  EXPECT_EQ(Cells(14, 30, 1), std::string(1, '\0'));
}

TEST_F(ServicesTest, WriteTextKeepsTheAttributeToEightBits) {
  struct Row {
    uint8_t Foreground, Background, Attribute;
  };
  // The background goes into the high four bits and anything beyond a byte is cut off: 17 * 16 + 1
  // = 0x111 becomes 0x11.
  for (Row r : {Row{15, 0, 0x0F}, Row{15, 8, 0x8F}, Row{4, 7, 0x74}, Row{1, 17, 0x11}, Row{15, 15, 0xFF}}) {
    WriteText(1, 1, "x", r.Foreground, r.Background);
    EXPECT_EQ(Attribute(1, 1), r.Attribute) << int(r.Foreground) << " " << int(r.Background);
  }
}

TEST_F(ServicesTest, WriteTextRunsOnIntoTheNextRowAndEmptyWritesNothing) {
  WriteText(79, 10, "ABC", 7, 0);
  EXPECT_EQ(Cells(79, 10, 2), "AB");
  EXPECT_EQ(Cells(1, 11, 1), "C");
  WriteText(5, 5, "", 7, 0);
  // SetUp cleared the buffer, so a 0 here shows that not even the attribute was written.
  EXPECT_EQ(Attribute(5, 5), 0);
  // Past the last cell nothing is written.
  WriteText(80, 50, "XYZ", 7, 0);
  EXPECT_EQ(Cells(80, 50, 1), "X");
}

TEST_F(ServicesTest, ShowMainScreenCopiesAllOfIt) {
  // Neighbouring bytes differ, so a copy shifted by a byte or a cell would not compare equal.
  for (int i = 0; i < ScreenBytes; ++i) MainScreen[i] = uint8_t(i * 7);
  ShowMainScreen();
  EXPECT_EQ(std::memcmp(Machine.TextMemory(), MainScreen, ScreenBytes), 0);
}

TEST_F(ServicesTest, HideAndShowCursorFlipOnlyTheOffBit) {
  const uint8_t start = CursorStart();
  // Bit 5 must be clear at the start, or adding 32 below would not stand for setting that bit
  // alone.
  ASSERT_LT(start, 32);
  HideCursor();
  EXPECT_EQ(CursorStart(), start + 32);
  // The second call must change nothing: the services set and clear the bit and do not toggle it.
  HideCursor();
  EXPECT_EQ(CursorStart(), start + 32);
  ShowCursor();
  EXPECT_EQ(CursorStart(), start);
  ShowCursor();
  EXPECT_EQ(CursorStart(), start);
}

TEST_F(ServicesTest, ApplyBit7ChoosesBlinkOrBrightBackgrounds) {
  ApplyBit7(true);
  EXPECT_FALSE(Machine.Display().BlinkEnabled);
  ApplyBit7(false);
  EXPECT_TRUE(Machine.Display().BlinkEnabled);
}

}  // namespace
