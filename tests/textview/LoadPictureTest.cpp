// The text viewer's loading for a caller that draws the rows itself: the
// rows as the Reader model holds them, and how far down the file reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/MainScreen.h"
#include "support/TempDir.h"
#include "support/VirtualPc.h"
#include "textview/TextView.h"

namespace {

// Carries what one load produced out of the emulated program. Load writes the bytes to T.ANS and
// runs LoadProgram on a headless machine; that copies the row list in here before freeing it, so
// the tests compare plain values and never touch emulated memory.
struct Loaded {
  int Reached = 0;
  std::vector<std::string> Text;  // every row of the list, trailing blanks cut
  std::vector<uint8_t> FirstRow;
  bool WindowAtHead = false;
  std::size_t HeapLeft = 0;
};

// LoadProgram takes no arguments, so its mode goes in and its findings come out through these two
// globals. 8 selects 25 rows; any other value, 9 in these tests, selects 50.
uint8_t ModeIndex = 8;
Loaded Result;

void LoadProgram() {
  VideoSegment = ColourTextSegment;
  SetTextMode(ModeIndex == 8 ? TextMode80x25 : TextMode80x50);
  // Taken after the mode is set and before loading, so that only what the load allocates and
  // FreeRows fails to return shows up in HeapLeft.
  const std::size_t heap = pc::Machine::Current().HeapUsed();
  Result = {};
  Result.Reached = LoadTextPicture("T.ANS", ModeIndex);
  const TextRowList& rows = TextViewer.Rows;
  Result.WindowAtHead = rows.WindowTop == rows.Head;
  Result.FirstRow.assign(rows.Head->Cells.begin(), rows.Head->Cells.end());
  for (const TextRow* row = rows.Head; row != nullptr; row = row->Next) {
    std::string text;
    for (int i = 0; i < RowBytes; i += 2) text += char(row->Cells[i]);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // goes and the row reads as "".
    text.erase(text.find_last_not_of(' ') + 1);
    Result.Text.push_back(text);
  }
  // The rows must be copied by now: the list is gone after this.
  FreeRows();
  Result.HeapLeft = pc::Machine::Current().HeapUsed() - heap;
  DosExit(0);
}

Loaded Load(const std::string& bytes, uint8_t modeIndex = 8) {
  testing_support::TempDir dir;
  dir.Write("T.ANS", bytes);
  testing_support::HeadlessMachine machine(dir);
  ModeIndex = modeIndex;
  EXPECT_EQ(machine.Run(LoadProgram), 0) << machine.LastEnd().Message;
  return Result;
}

// Even the last line ends in CR LF, so Lines(25) leaves the cursor on row 26 while the expected
// reach stays 25.
std::string Lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

TEST(LoadTextPicture, ReachesTheLastRowWrittenOrMovedTo) {
  struct Case {
    const char* Name;
    std::string Bytes;
    uint8_t ModeIndex;
    int Reached;
  };
  // A line end alone doesn't count; a later write or cursor move does. Three line ends after "A"
  // give 1, but two followed by an erase in line give 3.
  const Case cases[] = {
      {"empty file", "", 8, 1},
      {"one character", "A", 8, 1},
      {"a final line end opens no row of the picture", "A\r\n", 8, 1},
      {"nor do several", "A\r\n\r\n\r\n", 8, 1},
      {"blank lines between count", "A\r\n\r\nB", 8, 3},
      {"a full screen", Lines(25), 8, 25},
      {"one row more scrolls", Lines(26), 8, 26},
      {"many screens", Lines(300), 8, 300},
      {"the 80th column ends the line by itself", std::string(80, 'X'), 8, 1},
      {"a cursor position moves there", "\x1b[25;1H", 8, 25},
      {"no further than the window", "\x1b[60;1H", 8, 25},
      {"in 50 rows further", "\x1b[60;1H", 9, 50},
      {"cursor down", "\x1b[2B", 8, 3},
      {"going up again keeps the furthest", Lines(30) + "\x1b[5Aup", 8, 30},
      {"erase in line writes", "\r\n\r\n\x1b[K", 8, 3},
      {"a restore that moves nowhere new", "A\x1b[s\r\n\r\n\x1b[u", 8, 1},
      {"a clear starts again", Lines(30) + "\x1b[2JA", 8, 1},
      {"nothing after a 1Ah", "A\x1a\r\n\r\nB", 8, 1},
  };
  for (const Case& c : cases) {
    const Loaded loaded = Load(c.Bytes, c.ModeIndex);
    EXPECT_EQ(loaded.Reached, c.Reached) << c.Name;
    EXPECT_TRUE(loaded.WindowAtHead) << c.Name;
    // The list holds at least a full screen however little was reached: the empty file reaches 1
    // and still has 25 rows.
    EXPECT_GE(int(loaded.Text.size()), std::max(loaded.Reached, c.ModeIndex == 8 ? 25 : 50)) << c.Name;
    EXPECT_EQ(loaded.HeapLeft, 0u) << c.Name;
  }
}

TEST(LoadTextPicture, RowsHoldWhatTheViewerHolds) {
  const Loaded loaded = Load("\x1b[1;33;44mA\x1b[5mB\x1b[0m\r\n\x1b[3Cx\r\n" + Lines(40));
  // Two coloured lines and 40 numbered ones; the row opened by the last line end is in the list,
  // as Text[42], but isn't counted.
  ASSERT_EQ(loaded.Reached, 42);
  EXPECT_EQ(loaded.Text[0], "AB");
  EXPECT_EQ(loaded.Text[1], "   x");
  EXPECT_EQ(loaded.Text[41], "line 40");
  EXPECT_EQ(loaded.Text[42], "");
  EXPECT_EQ(loaded.FirstRow[1], 0x1E);         // yellow on blue
  EXPECT_EQ(loaded.FirstRow[3], 0x9E);         // and blinking
  EXPECT_EQ(loaded.FirstRow[5], 0x00);         // the blank row's attribute beyond
}

}  // namespace
