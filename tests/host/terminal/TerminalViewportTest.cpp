// The viewport of a text screen in a smaller terminal: it follows what
// changes, pans by hand, and marks what it hides.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/terminal/Cp437.h"
#include "host/terminal/TerminalScreen.h"
#include "host/terminal/TerminalViewport.h"

namespace {

using pc::TerminalViewport;
using Pan = TerminalViewport::Pan;

constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Down = 0x50, F2 = 0x3C;

// An 80-column text screen of 25 or 50 rows, each row numbered.
struct Screen {
  int Rows;
  std::array<uint8_t, 80 * 50 * 2> Cells{};
  explicit Screen(int rows) : Rows(rows) {
    for (int r = 0; r < rows; ++r) Write(0, r, "row " + std::to_string(r));
  }
  void Write(int column, int row, const std::string& text, uint8_t attribute = 0x07) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      Cells[(std::size_t(row) * 80 + std::size_t(column) + i) * 2] = uint8_t(text[i]);
      Cells[(std::size_t(row) * 80 + std::size_t(column) + i) * 2 + 1] = attribute;
    }
  }
  // The rows move up by one (as the text viewer scrolls) and a new one comes in.
  void ScrollUp(const std::string& newRow) {
    std::memmove(Cells.data(), Cells.data() + 160, std::size_t(Rows - 1) * 160);
    std::memset(Cells.data() + std::size_t(Rows - 1) * 160, 0, 160);
    Write(0, Rows - 1, newRow);
  }
  void ScrollDown(const std::string& newRow) {
    std::memmove(Cells.data() + 160, Cells.data(), std::size_t(Rows - 1) * 160);
    std::memset(Cells.data(), 0, 160);
    Write(0, 0, newRow);
  }
  void Follow(TerminalViewport& v, int width = 80, int height = 24) const {
    v.Follow(Cells.data(), 80, Rows, width, height);
  }
};

TEST(TerminalViewport, FollowsWhatChangesAfterEachKey) {
  struct Step {
    const char* What;
    std::function<void(Screen&, TerminalViewport&)> Act;
    int Top;
  };
  // The 80x50 main screen at 24 rows.
  Screen screen(50);
  TerminalViewport v;
  const Step steps[] = {
      // A whole new screen shows its bottom: the list and the status line.
      {"start", [](Screen& s, TerminalViewport& v) { s.Follow(v); }, 26},
      {"a setting key: the status line",
       [](Screen& s, TerminalViewport& v) {
         v.KeyTaken(F2);
         s.Write(6, 49, "50 row");
         s.Follow(v);
       },
       26},
      {"a change above: brought in at the top edge",
       [](Screen& s, TerminalViewport& v) {
         v.KeyTaken(Down);
         s.Write(10, 20, "changed");
         s.Follow(v);
       },
       20},
      {"and the changes since the key are kept in view together",
       [](Screen& s, TerminalViewport& v) {
         s.Write(10, 40, "changed");
         s.Follow(v);
       },
       20},
      {"a later change that cannot fit with them: the latest",
       [](Screen& s, TerminalViewport& v) {
         s.Write(10, 48, "changed");
         s.Follow(v);
       },
       25},
      {"a still screen stays put",
       [](Screen& s, TerminalViewport& v) {
         v.KeyTaken(Down);
         s.Follow(v);
       },
       25},
      {"a panel over rows 30-49 fits: shown whole",
       [](Screen& s, TerminalViewport& v) {
         v.KeyTaken(0x3B);
         for (int r = 29; r < 49; ++r) s.Write(0, r, "panel", 0x4F);
         s.Follow(v);
       },
       25},
      {"Home redrawing everything: from the top",
       [](Screen& s, TerminalViewport& v) {
         v.KeyTaken(Home);
         for (int r = 0; r < 50; ++r) s.Write(0, r, "home ");
         s.Follow(v);
       },
       0},
      {"End redrawing everything: from the bottom",
       [](Screen& s, TerminalViewport& v) {
         v.KeyTaken(0x4F);
         for (int r = 0; r < 50; ++r) s.Write(0, r, "end  ");
         s.Follow(v);
       },
       26},
      {"PgUp redrawing everything: from the top",
       [](Screen& s, TerminalViewport& v) {
         v.KeyTaken(PgUp);
         for (int r = 0; r < 50; ++r) s.Write(0, r, "pgup ");
         s.Follow(v);
       },
       0},
  };
  for (const Step& step : steps) {
    step.Act(screen, v);
    EXPECT_EQ(v.Top(), step.Top) << step.What;
    EXPECT_EQ(v.Rows(), 24) << step.What;
  }
}

TEST(TerminalViewport, FollowsTheViewerDrawingAndScrolling) {
  // The 25-row viewer at 24 rows: the screen is cleared, then rows come in
  // from the top; once it is full, each line end scrolls it up.
  Screen screen(25);
  TerminalViewport v;
  screen.Follow(v);
  v.KeyTaken(0x1C);  // Enter: the viewer starts
  for (int r = 0; r < 25; ++r) screen.Write(0, r, std::string(10, ' '));
  screen.Follow(v);
  EXPECT_EQ(v.Top(), 1);  // a whole new screen: its bottom
  for (int r = 0; r < 24; ++r) {
    screen.Write(0, r, "line " + std::to_string(r));
    screen.Follow(v);
    EXPECT_EQ(v.Top(), 0) << "drawing row " << r;
  }
  screen.Write(0, 24, "line 24");
  screen.Follow(v);
  EXPECT_EQ(v.Top(), 1);
  screen.ScrollUp("line 25");
  screen.Follow(v);
  EXPECT_EQ(v.Top(), 1);

  // Scroll-back: Up brings a row in at the top, Down at the bottom.
  v.KeyTaken(Up);
  screen.ScrollDown("line 0");
  screen.Follow(v);
  EXPECT_EQ(v.Top(), 0);
  v.KeyTaken(Up);
  screen.ScrollDown("line -1");
  screen.Follow(v);
  EXPECT_EQ(v.Top(), 0);
  v.KeyTaken(Down);
  screen.ScrollUp("line 24");
  screen.Follow(v);
  EXPECT_EQ(v.Top(), 1);
}

TEST(TerminalViewport, APictureDrawnAtOnceShowsItsRowsNotTheBlankRest) {
  Screen screen(25);
  TerminalViewport v;
  screen.Follow(v);
  ASSERT_EQ(v.Top(), 1);
  // Cleared to black and three rows drawn, all in one frame.
  v.KeyTaken(0x1C);
  std::memset(screen.Cells.data(), 0, screen.Cells.size());
  for (int r = 0; r < 3; ++r) screen.Write(0, r, "short " + std::to_string(r));
  screen.Follow(v);
  EXPECT_EQ(v.Top(), 0);
  // A blank row coloured in is something to see.
  v.KeyTaken(0x1C);
  screen.Write(0, 24, "    ", 0x40);
  screen.Follow(v);
  EXPECT_EQ(v.Top(), 1);
}

TEST(TerminalViewport, PanningByHandHoldsUntilTheNextKey) {
  Screen screen(50);
  TerminalViewport v;
  screen.Follow(v);
  ASSERT_EQ(v.Top(), 26);
  struct Case {
    Pan Move;
    int Top;
  };
  const Case cases[] = {
      {Pan::Up, 25},       {Pan::PageUp, 2},  {Pan::PageUp, 0}, {Pan::Up, 0},
      {Pan::Down, 1},      {Pan::PageDown, 24}, {Pan::Bottom, 26}, {Pan::Down, 26},
      {Pan::Top, 0},
  };
  for (const Case& c : cases) {
    v.Move(c.Move);
    EXPECT_EQ(v.Top(), c.Top) << int(c.Move);
  }
  // Changes out of view do not take it away while held...
  screen.Write(0, 45, "loading");
  screen.Follow(v);
  EXPECT_EQ(v.Top(), 0);
  // ...until the program gets a key.
  v.KeyTaken(Down);
  screen.Write(0, 46, "after the key");
  screen.Follow(v);
  EXPECT_EQ(v.Top(), 23);
}

TEST(TerminalViewport, KeepsItsPlaceAcrossResizes) {
  Screen screen(50);
  TerminalViewport v;
  struct Case {
    int Width, Height, Top, Rows;
  };
  const Case cases[] = {
      {80, 24, 26, 24}, {80, 25, 25, 25}, {100, 30, 20, 30}, {90, 40, 10, 40},
      {80, 49, 1, 49},  {80, 50, 0, 50},  {132, 60, 0, 50},  {80, 24, 26, 24},
  };
  for (const Case& c : cases) {
    screen.Follow(v, c.Width, c.Height);
    EXPECT_EQ(v.Top(), c.Top) << c.Width << "x" << c.Height;
    EXPECT_EQ(v.Rows(), c.Rows) << c.Width << "x" << c.Height;
    EXPECT_EQ(v.HiddenAbove(), c.Top > 0);
    EXPECT_EQ(v.HiddenBelow(), c.Top + c.Rows < 50);
  }
}

TEST(TerminalViewport, NarrowTerminalShowsTheLeftOrWhatChanged) {
  Screen screen(25);
  TerminalViewport v;
  screen.Follow(v, 60, 30);
  EXPECT_EQ(v.Left(), 0);
  EXPECT_EQ(v.Columns(), 60);
  EXPECT_TRUE(v.HiddenRight());
  EXPECT_FALSE(v.HiddenBelow());
  v.KeyTaken(F2);
  screen.Write(70, 10, "right");
  screen.Follow(v, 60, 30);
  EXPECT_EQ(v.Left(), 15);
  v.Move(Pan::Left);
  EXPECT_EQ(v.Left(), 7);
  v.Move(Pan::Right);
  v.Move(Pan::Right);
  v.Move(Pan::Right);
  EXPECT_EQ(v.Left(), 20);
}

// The grid as text, row by row, with the marks.
std::string Row(const pc::TerminalGrid& grid, int row) {
  std::string s;
  for (int c = 0; c < grid.Columns; ++c) pc::AppendUtf8(s, grid.At(c, row).Glyph);
  return s;
}

TEST(TerminalViewport, MarksShowWhereRowsAndColumnsAreHidden) {
  std::array<uint8_t, 80 * 50 * 2> cells{};
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = '.';
    cells[i + 1] = 0x07;
  }
  std::array<uint8_t, 768> dac{};
  for (int i = 0; i < 768; ++i) dac[std::size_t(i)] = uint8_t(i % 64);
  pc::DisplayState d;
  d.TextCells = cells.data();
  d.Dac = dac.data();
  d.Rows = 50;
  for (int i = 0; i < 16; ++i) d.AttributePalette[i] = uint8_t(i);

  struct Case {
    const char* What;
    int Width, Height;
    std::vector<Pan> Moves;
    // Where each mark is, or -1 for none: column, row.
    int UpColumn, UpRow, DownColumn, DownRow, LeftRow, RightColumn, RightRow;
  };
  const Case cases[] = {
      {"80x24 at the bottom: over the last column", 80, 24, {}, 79, 0, -1, -1, -1, -1, -1},
      {"80x24 in the middle", 80, 24, {Pan::Up}, 79, 0, 79, 23, -1, -1, -1},
      {"80x24 at the top", 80, 24, {Pan::Top}, -1, -1, 79, 23, -1, -1, -1},
      {"100x30: in the spare column", 100, 30, {Pan::Up}, 90, 0, 90, 29, -1, -1, -1},
      {"60x60: in the spare row", 60, 60, {}, -1, -1, -1, -1, -1, 59, 55},
      {"60x24 in the middle, panned right", 60, 24, {Pan::Up, Pan::Right}, 59, 0, 59, 23, 23, 58, 23},
  };
  for (const Case& c : cases) {
    TerminalViewport v;
    v.Follow(cells.data(), 80, 50, c.Width, c.Height);
    for (Pan p : c.Moves) v.Move(p);
    pc::TerminalGrid grid;
    grid.Reset(c.Width, c.Height);
    pc::DrawTextScreen(d, false, v, grid);
    const auto at = [&](int column, int row) { return grid.At(column, row).Glyph; };
    int marks = 0;
    for (const pc::TerminalCell& cell : grid.Cells) marks += cell.Glyph >= U'\u25B2' && cell.Glyph <= U'\u25C4';
    EXPECT_EQ(marks, (c.UpRow >= 0) + (c.DownRow >= 0) + (c.LeftRow >= 0) + (c.RightRow >= 0)) << c.What;
    if (c.UpRow >= 0) {
      EXPECT_EQ(at(c.UpColumn, c.UpRow), U'\u25B2') << c.What;
    }
    if (c.DownRow >= 0) {
      EXPECT_EQ(at(c.DownColumn, c.DownRow), U'\u25BC') << c.What;
    }
    if (c.LeftRow >= 0) {
      EXPECT_EQ(at(0, c.LeftRow), U'\u25C4') << c.What;
    }
    if (c.RightRow >= 0) {
      EXPECT_EQ(at(c.RightColumn, c.RightRow), U'\u25BA') << c.What;
    }
    // The rest shows the screen's cells from the viewport's corner.
    EXPECT_EQ(at(c.Width / 2, c.Height / 2), U'.') << c.What << "\n" << Row(grid, c.Height / 2);
  }
}

}  // namespace
