#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cells/Blend.h"
#include "cells/CellRenderer.h"
#include "gfxview/GraphicsView.h"
#include "gfxview/ViewerSupport.h"
#include "platform/Platform.h"
#include "screen/Palette.h"
#include "vga/Vga.h"

using namespace gfx_testing;

namespace {

constexpr uint8_t Up = 72, Down = 80, Esc = 27;

// The loading loop swallows keys that come while it runs: these wait until
// reading is over.
std::string AfterReading(const std::string& keys) { return "wait:30000 " + keys; }

// The frames one key's action took: the retraces from its key read up to the
// one that followed its last display-start write.
std::vector<int> FramesPerAction(const std::string& timeline) {
  std::vector<int> frames;
  std::size_t k = timeline.find('K');
  while (k != std::string::npos) {
    const std::size_t next = timeline.find('K', k + 1);
    const std::string action = timeline.substr(k + 1, next == std::string::npos ? std::string::npos : next - k - 1);
    const std::size_t lastStart = action.rfind('S');
    int n = 0;
    if (lastStart != std::string::npos) {
      const std::size_t end = action.find('R', lastStart);
      for (std::size_t i = 0; i <= end && i < action.size(); ++i) n += action[i] == 'R';
    }
    frames.push_back(n);
    k = next;
  }
  return frames;
}

// The screen the key record saw against the window of the list it held.
void ExpectWindowShown(const ViewerCall& call, const KeyRecord& key, int top) {
  EXPECT_EQ(key.Top, top);
  const auto colour = [&](int row, int column) { return CellColour(key.Rows[std::size_t(row) - 1][std::size_t(column) - 1]); };
  const std::vector<uint8_t> expected = ExpectedScreen(call, top, int(key.Rows.size()), colour);
  EXPECT_EQ(CompareScreens(key.Screen, expected, ScreenWidth(call.Mode)), "");
}

// Nothing was ever written past the page: no band or cell outside it.
void ExpectPageKept(const ViewerRun& run) {
  EXPECT_TRUE(std::all_of(run.PlaneTails.begin(), run.PlaneTails.end(), [](uint8_t b) { return b == 0; }))
      << "video memory beyond the page of " << run.PageSize << " bytes was written";
}

// The list holds the file's block rows, then blank rows.
void ExpectRowsOfFile(const KeyRecord& key, int fileRows) {
  for (int k = 1; k <= int(key.Rows.size()); ++k)
    for (int c = 1; c <= 80; ++c) {
      const CellEntry& cell = key.Rows[std::size_t(k) - 1][std::size_t(c) - 1];
      if (k <= fileRows) {
        ASSERT_EQ(cell.Character, 219) << k << "," << c;
        ASSERT_EQ(cell.Foreground, BlockColour(k, c)) << k << "," << c;
      } else {
        ASSERT_EQ(cell.Character, 32) << k << "," << c;
        ASSERT_EQ(cell.Background, 0) << k << "," << c;
      }
    }
}

TEST(GraphicsViewer, WorkedExampleRowByRow) {
  const ViewerCall call{0, 4, 0, ModelViewer};
  ViewerRun run(call, BlockRows(100), AfterReading("Up Up Down Down Esc"));
  ASSERT_EQ(run.ExitCode, 0) << run.Machine().LastEnd().Message;

  std::vector<LineRecord> expected;
  for (int k = 1; k <= 50; ++k) expected.push_back({k, 4 * (k - 1), 4 * (k - 1) - 200, 0});
  for (int k = 51; k <= 100; ++k) expected.push_back({k, 200 + 4 * (k - 51), 4 * (k - 51), 4 * (k - 50)});
  expected.push_back({101, 200, 0, 4});  // MirrorY reached 200 and jumped
  EXPECT_EQ(run.Lines, expected);

  struct Step {
    uint8_t Code;
    int DrawY, MirrorY, Start, Top, Bottom;
  };
  // Each row is the state in which that key was read, i.e. after the one before.
  const Step steps[] = {
      {Up, 200, 0, 4, 52, 101},      // after reading
      {Up, 196, -4, 0, 51, 100},     // new top at 200 and 0
      {Down, 392, 192, 196, 50, 99}, // -8 is below -4: jumped, new top at 396 and 196
      {Down, 396, 196, 200, 51, 100},
      {Esc, 200, 0, 4, 52, 101},     // 200 reached: jumped, new bottom at 200 and 0
  };
  ASSERT_EQ(run.Keys.size(), std::size(steps));
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const KeyRecord& key = run.Keys[i];
    const Step& s = steps[i];
    EXPECT_EQ(key.Code, s.Code);
    EXPECT_FALSE(key.Reading);
    EXPECT_EQ(key.DrawY, s.DrawY);
    EXPECT_EQ(key.MirrorY, s.MirrorY);
    EXPECT_EQ(key.Start, s.Start);
    EXPECT_EQ(key.Bottom, s.Bottom);
    ExpectWindowShown(call, key, s.Top);
  }
  ExpectRowsOfFile(run.Keys[0], 100);
  // One frame per scroll step.
  EXPECT_EQ(FramesPerAction(run.Timeline), (std::vector<int>{1, 1, 1, 1, 0}));
  ExpectPageKept(run);
}

struct ThreeLineCase {
  uint8_t Mode;
  int VisibleHeight, RowsPerScreen;
};

TEST(GraphicsViewer, ThreeLineCellsUseAWholeNumberOfRows) {
  for (const ThreeLineCase c : {ThreeLineCase{0, 201, 67}, ThreeLineCase{1, 402, 134}}) {
    SCOPED_TRACE(int(c.Mode));
    const ViewerCall call{c.Mode, 3, 0, ModelViewer};
    const int fileRows = c.RowsPerScreen + 20;
    ViewerRun run(call, BlockRows(fileRows), AfterReading("Up Up Up PgUp Esc"));
    ASSERT_EQ(run.ExitCode, 0) << run.Machine().LastEnd().Message;
    EXPECT_EQ(GraphicsViewer.VisibleHeight, c.VisibleHeight);
    EXPECT_EQ(GraphicsViewer.PageHeight, 2 * c.VisibleHeight);
    EXPECT_EQ(GraphicsViewer.RowsPerScreen, c.RowsPerScreen);
    EXPECT_EQ(VgaState.VirtualHeight, 2 * c.VisibleHeight);
    EXPECT_EQ(VgaState.LineBytes, 80);

    // The display start first moves with the row after a screenful.
    ASSERT_GT(run.Lines.size(), std::size_t(c.RowsPerScreen));
    EXPECT_EQ(run.Lines[std::size_t(c.RowsPerScreen) - 1],
              (LineRecord{c.RowsPerScreen, 3 * (c.RowsPerScreen - 1), 3 * (c.RowsPerScreen - 1) - c.VisibleHeight, 0}));
    EXPECT_EQ(run.Lines[std::size_t(c.RowsPerScreen)], (LineRecord{c.RowsPerScreen + 1, c.VisibleHeight, 0, 3}));

    const int listRows = fileRows + 1;
    int top = listRows - c.RowsPerScreen + 1;
    ASSERT_EQ(run.Keys.size(), 5u);
    for (std::size_t i = 0; i < run.Keys.size(); ++i) {
      SCOPED_TRACE(i);
      ExpectWindowShown(call, run.Keys[i], top);
      if (i < 3) --top;
      if (i == 3) top = 1;
    }
    ExpectRowsOfFile(run.Keys[0], fileRows);
    ExpectPageKept(run);
  }
}

TEST(GraphicsViewer, TheMonitorShowsTheScrolledRows) {
  // Mode 1 shows every memory line once: the monitor's picture, in colours,
  // is the window of rows line for line.
  const ViewerCall call{1, 3, 0, ModelViewer};
  ViewerRun run(call, BlockRows(150), AfterReading("Up Up Down Esc"));
  ASSERT_EQ(run.ExitCode, 0) << run.Machine().LastEnd().Message;
  ASSERT_EQ(run.Keys.size(), 4u);
  for (const KeyRecord& key : run.Keys) {
    const auto colour = [&](int row, int column) { return CellColour(key.Rows[std::size_t(row) - 1][std::size_t(column) - 1]); };
    const std::vector<uint8_t> indices = ExpectedScreen(call, key.Top, int(key.Rows.size()), colour);
    ASSERT_EQ(key.Monitor.Width, 320);
    ASSERT_EQ(key.Monitor.Height, 400);
    int differences = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
      const uint8_t* rgb = key.Dac.data() + 3 * indices[i];
      const auto scale = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
      const uint32_t expected = scale(rgb[0]) << 16 | scale(rgb[1]) << 8 | scale(rgb[2]);
      differences += key.Monitor.Pixels[i] != expected;
    }
    EXPECT_EQ(differences, 0) << "window from row " << key.Top;
  }
}

TEST(GraphicsViewer, FirstMoveOfTheDisplayStartInMode1WithOnePixelCells) {
  const ViewerCall call{1, 0, 0, ModelViewer};
  ViewerRun run(call, BlockRows(401), AfterReading("Up Esc"));
  ASSERT_EQ(run.ExitCode, 0) << run.Machine().LastEnd().Message;
  ASSERT_EQ(run.Lines.size(), 402u);
  for (int k = 1; k <= 400; ++k)
    ASSERT_EQ(run.Lines[std::size_t(k) - 1], (LineRecord{k, k - 1, k - 1 - 400, 0})) << k;
  EXPECT_EQ(run.Lines[400], (LineRecord{401, 400, 0, 1}));
  EXPECT_EQ(run.Lines[401], (LineRecord{402, 401, 1, 2}));
  ExpectWindowShown(call, run.Keys[0], 3);
  ExpectWindowShown(call, run.Keys[1], 2);
  ExpectPageKept(run);
}

TEST(GraphicsViewer, APictureNoTallerThanTheScreenNeverScrolls) {
  const ViewerCall call{0, 0, 0, ModelViewer};  // 200 rows to a screen
  ViewerRun run(call, BlockRows(30), AfterReading("Down Up PgDn PgUp End Home 'P' Esc"));
  ASSERT_EQ(run.ExitCode, 0) << run.Machine().LastEnd().Message;
  EXPECT_EQ(run.StartWrites, 2);  // only the redraws of End and Home
  ASSERT_EQ(run.Keys.size(), 8u);
  for (const KeyRecord& key : run.Keys) {
    EXPECT_EQ(key.Start, 0);
    EXPECT_EQ(key.Bottom, 50);
    ExpectWindowShown(call, key, 1);
  }
  // After reading the lines are those of the last row; a redraw puts the
  // window into both halves.
  EXPECT_EQ(run.Keys[0].DrawY, 49);
  EXPECT_EQ(run.Keys[0].MirrorY, -151);
  EXPECT_EQ(run.Keys[5].DrawY, 249);
  EXPECT_EQ(run.Keys[5].MirrorY, 49);
  EXPECT_EQ(FramesPerAction(run.Timeline), (std::vector<int>{0, 0, 0, 0, 1, 1, 0, 0}));
  ExpectPageKept(run);
}

TEST(GraphicsViewer, ReaderModelDrawsOnlyOnceReadingHasEnded) {
  const ViewerCall call{0, 4, 57600, ModelReader};  // no pacing in this model
  ViewerRun run(call, BlockRows(120), AfterReading("Home Down PgDn End Esc"));
  ASSERT_EQ(run.ExitCode, 0) << run.Machine().LastEnd().Message;
  EXPECT_EQ(run.MapMasksWhileReading, 0);
  EXPECT_TRUE(run.Lines.empty());
  ASSERT_EQ(run.Keys.size(), 5u);
  const int tops[] = {1, 1, 2, 52, 72};
  const int starts[] = {0, 0, 4, 4, 0};
  for (std::size_t i = 0; i < run.Keys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(run.Keys[i].Start, starts[i]);
    ExpectWindowShown(call, run.Keys[i], tops[i]);
  }
  // Home at the start still redraws: the lines of a fresh redraw, one frame.
  EXPECT_EQ(run.Keys[1].DrawY, 396);
  EXPECT_EQ(run.Keys[1].MirrorY, 196);
  EXPECT_EQ(FramesPerAction(run.Timeline), (std::vector<int>{1, 1, 50, 1, 0}));
  ExpectRowsOfFile(run.Keys[0], 120);
  ExpectPageKept(run);
}

TEST(GraphicsViewer, PageKeysMoveFiftyRowsOneFrameEach) {
  const ViewerCall call{0, 4, 0, ModelViewer};
  ViewerRun run(call, BlockRows(109), AfterReading("Home PgDn PgDn PgUp PgUp PgUp 'Q' Esc"));
  ASSERT_EQ(run.ExitCode, 0) << run.Machine().LastEnd().Message;
  ASSERT_EQ(run.Keys.size(), 8u);
  const int tops[] = {61, 1, 51, 61, 11, 1, 1, 51};
  for (std::size_t i = 0; i < run.Keys.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectWindowShown(call, run.Keys[i], tops[i]);
  }
  // 10 rows were left below the window for the second PgDn; none above it
  // for the last PgUp.
  EXPECT_EQ(FramesPerAction(run.Timeline), (std::vector<int>{1, 50, 10, 50, 10, 0, 50, 0}));
  ExpectPageKept(run);
}

TEST(GraphicsViewer, EscWhileReadingKeepsWhatWasRead) {
  // At 57600 bps a row of about 650 bytes takes more than a tick.
  const ViewerCall call{0, 4, 57600, ModelViewer};
  const int fileRows = 150;
  const std::string file = BlockRows(fileRows);
  ViewerRun run(call, file, "wait:8000 Esc Up Up Esc");
  ASSERT_EQ(run.ExitCode, 0) << run.Machine().LastEnd().Message;
  ASSERT_EQ(run.Keys.size(), 4u);
  EXPECT_TRUE(run.Keys[0].Reading);
  EXPECT_EQ(run.Keys[0].Code, Esc);
  EXPECT_LT(GraphicsViewer.Reader.Consumed, int32_t(file.size()));

  const KeyRecord& first = run.Keys[1];
  const int rows = int(first.Rows.size());
  EXPECT_GT(rows, 60);
  EXPECT_LT(rows, fileRows);
  EXPECT_EQ(first.Bottom, rows);
  for (int k = 1; k < rows - 1; ++k)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(first.Rows[std::size_t(k) - 1][std::size_t(c) - 1].Foreground, BlockColour(k, c));
  ExpectWindowShown(call, first, rows - 49);
  ExpectWindowShown(call, run.Keys[2], rows - 50);
  ExpectWindowShown(call, run.Keys[3], rows - 51);
  ExpectPageKept(run);
}

TEST(GraphicsViewer, EscWhileReadingInTheReaderModelShowsTheStart) {
  // The key is waiting before the first byte: that byte is interpreted, the
  // next one stops loading.
  const ViewerCall call{0, 4, 0, ModelReader};
  ViewerRun run(call, "\xDB" + BlockRows(60), "Esc Esc");
  ASSERT_EQ(run.ExitCode, 0) << run.Machine().LastEnd().Message;
  ASSERT_EQ(run.Keys.size(), 2u);
  EXPECT_TRUE(run.Keys[0].Reading);
  const KeyRecord& key = run.Keys[1];
  ASSERT_EQ(key.Rows.size(), 50u);
  EXPECT_EQ(key.Rows[0][0].Character, 219);
  EXPECT_EQ(key.Rows[0][0].Foreground, 7);
  EXPECT_EQ(key.Rows[0][1].Character, 32);
  ExpectWindowShown(call, key, 1);
}

TEST(GraphicsViewer, ClearScreenMidFileStartsThePictureAgain) {
  const ViewerCall call{0, 4, 0, ModelViewer};
  // 70 rows (the display start has moved), a blue background, the clear, then
  // a grey block, a space, a grey block and 20 more rows.
  const std::string file = BlockRows(70) + "\x1b[44m\x1b[2J\xDB \xDB\r\n" + BlockRows(20, 1000);
  ViewerRun run(call, file, AfterReading("Up Down End Esc"));
  ASSERT_EQ(run.ExitCode, 0) << run.Machine().LastEnd().Message;
  ASSERT_EQ(run.Keys.size(), 4u);
  const KeyRecord& key = run.Keys[0];
  ASSERT_EQ(key.Rows.size(), 50u);  // only what followed the clear
  EXPECT_EQ(key.Start, 0);
  EXPECT_EQ(key.Rows[0][0].Foreground, 7);
  EXPECT_EQ(key.Rows[0][1].Background, 0);  // the colours went back to 7 on 0
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(key.Rows[1][std::size_t(c) - 1].Foreground, BlockColour(1000, c));
  for (const KeyRecord& k : run.Keys) ExpectWindowShown(call, k, 1);
  // The blend palette was reset and written: the base colours, nothing more.
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(key.Dac[std::size_t(3 * i + j)], BaseColours[i][j]);
  EXPECT_TRUE(std::all_of(key.Dac.begin() + 48, key.Dac.end(), [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(run.Lines.back().Row, 21);
  ExpectPageKept(run);
}

TEST(GraphicsViewer, ScrollingStaysAlignedWhenTheFileEndsAboveItsLastRow) {
  // 101 rows, then back up three rows to row 99 and paint its first ten
  // cells red: the file ends with the cursor three rows above the last row,
  // and row 99 now differs from the copy drawn when it was appended.
  const ViewerCall call{0, 4, 0, ModelViewer};
  std::string file = BlockRows(101) + "\x1b[3A\x1b[0;41m";
  file += std::string(10, ' ');
  ViewerRun run(call, file, AfterReading("Up Up Up 'P' Enter"));
  ASSERT_EQ(run.ExitCode, 0) << run.Machine().LastEnd().Message;
  ASSERT_EQ(run.Keys.size(), 5u);
  const KeyRecord& last = run.Keys[0];
  ASSERT_EQ(last.Rows.size(), 102u);
  for (int c = 1; c <= 10; ++c) EXPECT_EQ(CellColour(last.Rows[98][std::size_t(c) - 1]), 4);

  struct Step {
    int DrawY, MirrorY, Start, Top;
  };
  const Step steps[] = {
      {204, 4, 8, 53},     // the lines of the last row, not of the cursor's
      {200, 0, 4, 52},
      {196, -4, 0, 51},
      {392, 192, 196, 50},  // jumped: rows 51-99 are shown from their lower copies
      {396, 196, 200, 51},  // 'P' is Down
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(run.Keys[i].DrawY, steps[i].DrawY);
    EXPECT_EQ(run.Keys[i].MirrorY, steps[i].MirrorY);
    EXPECT_EQ(run.Keys[i].Start, steps[i].Start);
    ExpectWindowShown(call, run.Keys[i], steps[i].Top);
  }
  ExpectPageKept(run);
}

TEST(GraphicsViewer, ReturnsInTheTextModeItWasCalledIn) {
  for (const bool bright : {false, true}) {
    SCOPED_TRACE(bright);
    ViewerCall call{6, 2, 0, ModelViewer};
    call.BrightBackgrounds = bright;
    ViewerRun run(call, BlockRows(130) + "\x1b[5;44m \x1b[0m", AfterReading("End Enter"));
    ASSERT_EQ(run.ExitCode, 0) << run.Machine().LastEnd().Message;
    ASSERT_TRUE(run.Return.Returned);
    EXPECT_EQ(run.Return.TextMode, TextMode80x50);
    EXPECT_FALSE(run.Machine().InGraphicsMode());
    EXPECT_EQ((run.Machine().AttributeRegister(0x10) & 0x08) != 0, !bright);  // blink unless bright backgrounds
    EXPECT_NE(run.Machine().Crtc(0x0A) & 0x20, 0);                              // cursor hidden
    EXPECT_TRUE(run.Return.RowsFreed);
    EXPECT_EQ(run.Return.HeapAfter, run.Return.HeapBefore);
    // The picture ran to red before the text mode came back.
    ASSERT_EQ(run.DacAtTextModeSet.size(), 768u);
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(WorkingPalette[3 * i], 63);
      EXPECT_EQ(WorkingPalette[3 * i + 1] | WorkingPalette[3 * i + 2], 0);
      EXPECT_EQ(run.DacAtTextModeSet[std::size_t(3 * i)], 63);
      EXPECT_EQ(run.DacAtTextModeSet[std::size_t(3 * i + 1)] | run.DacAtTextModeSet[std::size_t(3 * i + 2)], 0);
    }
    // SGR 5 brightened the background only with bright backgrounds on.
    const KeyRecord& key = run.Keys[0];
    EXPECT_EQ(key.Rows[130][0].Background, bright ? 9 : 1);
    ExpectPageKept(run);
  }
}

TEST(GraphicsViewer, ModesAndSizesCentreTheEightyColumns) {
  struct Geometry {
    uint8_t Mode, Size;
    int LeftMargin, RowsPerScreen;
  };
  const Geometry cases[] = {{0, 0, 119, 200}, {0, 2, 78, 100}, {2, 1, 139, 100}, {2, 4, 98, 50},
                            {4, 3, 78, 80},   {6, 0, 139, 240}, {1, 4, 78, 100}};
  for (const Geometry& g : cases) {
    SCOPED_TRACE(testing::Message() << int(g.Mode) << "/" << int(g.Size));
    const ViewerCall call{g.Mode, g.Size, 0, ModelViewer};
    ViewerRun run(call, BlockRows(g.RowsPerScreen + 5), AfterReading("Up Esc"));
    ASSERT_EQ(run.ExitCode, 0) << run.Machine().LastEnd().Message;
    EXPECT_EQ(GraphicsViewer.LeftMargin, g.LeftMargin);
    EXPECT_EQ(GraphicsViewer.RowsPerScreen, g.RowsPerScreen);
    EXPECT_EQ(ColumnX(1), g.LeftMargin + CellWidths[g.Size]);
    const int top = g.RowsPerScreen + 5 + 1 - g.RowsPerScreen + 1;
    ExpectWindowShown(call, run.Keys[0], top);
    ExpectWindowShown(call, run.Keys[1], top - 1);
    ExpectPageKept(run);
  }
}

}  // namespace
