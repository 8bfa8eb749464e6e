// The terminal picture: text screens as glyphs with their live colours,
// pictures as half blocks, and the bytes that bring a terminal from one
// frame to the next, read back through a strict terminal model.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "host/terminal/Cp437.h"
#include "host/terminal/ScreenModel.h"
#include "host/terminal/TerminalEncoder.h"
#include "host/terminal/TerminalScreen.h"

namespace {

using testing_support::ScreenModel;

// A text screen with a palette of its own: attribute palette i -> DAC 16 + i.
struct TextScreen {
  std::array<uint8_t, 80 * 50 * 2> Cells{};
  std::array<uint8_t, 768> Dac{};
  pc::DisplayState State;

  explicit TextScreen(int rows = 25) {
    for (int i = 0; i < 16; ++i) {
      State.AttributePalette[i] = uint8_t(16 + i);
      if (i > 0) SetDac(16 + i, uint8_t(i * 4), uint8_t(63 - i * 4), uint8_t(i % 2 ? 63 : 0));
    }
    for (std::size_t i = 0; i < Cells.size(); i += 2) {
      Cells[i] = ' ';
      Cells[i + 1] = 0x07;
    }
    State.Graphics = false;
    State.TextCells = Cells.data();
    State.Dac = Dac.data();
    State.Columns = 80;
    State.Rows = rows;
    State.CharHeight = rows == 25 ? 16 : 8;
  }
  void SetDac(int index, uint8_t r, uint8_t g, uint8_t b) {
    Dac[std::size_t(index) * 3] = r;
    Dac[std::size_t(index) * 3 + 1] = g;
    Dac[std::size_t(index) * 3 + 2] = b;
  }
  void Put(int column, int row, uint8_t character, uint8_t attribute) {
    Cells[std::size_t(row * 80 + column) * 2] = character;
    Cells[std::size_t(row * 80 + column) * 2 + 1] = attribute;
  }
  uint32_t Colour(int attributeColour) const { return pc::DacColour(Dac.data(), uint8_t(16 + attributeColour)); }
};

std::string Frame(pc::TerminalEncoder& encoder, const pc::DisplayState& d, int columns, int rows,
                  bool cursorOn = false) {
  pc::TerminalGrid grid;
  grid.Reset(columns, rows);
  pc::DrawTextScreen(d, cursorOn, grid);
  std::string out;
  encoder.Encode(grid, out);
  return out;
}

TEST(TerminalScreen, DacComponentsScaleAsTheMonitorDoes) {
  uint8_t dac[768] = {};
  dac[3] = 63, dac[4] = 42, dac[5] = 21;
  EXPECT_EQ(pc::DacColour(dac, 1), 0xFFAA55u);
  EXPECT_EQ(pc::DacColour(dac, 0), 0x000000u);
}

TEST(TerminalScreen, EveryCodeIsDrawnAsItsGlyphInItsColours) {
  TextScreen screen;
  for (int code = 0; code < 256; ++code) screen.Put(code % 64, code / 64, uint8_t(code), uint8_t(code % 15 + 1));
  pc::TerminalEncoder encoder;
  ScreenModel model(80, 25);
  model.Feed("\x1b[?1049h");
  model.Feed(Frame(encoder, screen.State, 80, 25));
  EXPECT_TRUE(model.Faults.empty()) << model.Faults.front();
  for (int code = 0; code < 256; ++code) {
    const testing_support::ModelCell& cell = model.At(code % 64, code / 64);
    EXPECT_EQ(cell.Glyph, pc::Cp437ToUnicode(uint8_t(code))) << code;
    if (cell.Glyph != U' ') {
      EXPECT_EQ(cell.Foreground, screen.Colour(code % 15 + 1)) << code;
    }
    EXPECT_EQ(cell.Background, screen.Colour(0)) << code;
  }
  EXPECT_EQ(model.SyncBegins, 1);
  EXPECT_EQ(model.SyncEnds, 1);
}

TEST(TerminalScreen, StillScreenCostsNothingAndChangesCostOnlyTheirCells) {
  TextScreen screen;
  for (int column = 0; column < 80; ++column) screen.Put(column, 3, 'A', 0x1E);
  screen.Put(5, 10, 'B', 0x02);
  pc::TerminalEncoder encoder;
  ScreenModel model(80, 25);
  model.Feed("\x1b[?1049h");
  model.Feed(Frame(encoder, screen.State, 80, 25));
  EXPECT_EQ(Frame(encoder, screen.State, 80, 25), "");

  // A palette change recolours exactly the cells that use the entry.
  screen.SetDac(16 + 0x0E, 10, 20, 30);
  const int before = model.Printed;
  const std::string out = Frame(encoder, screen.State, 80, 25);
  model.Feed(out);
  EXPECT_EQ(model.Printed - before, 80);
  EXPECT_EQ(model.At(7, 3).Foreground, 0x285179u);
  EXPECT_EQ(model.At(5, 10).Foreground, screen.Colour(2));
  EXPECT_LT(out.size(), 80u * 4 + 64);  // one colour change and a run of glyphs
  EXPECT_TRUE(model.Faults.empty());

  screen.Put(79, 24, 'Z', 0x07);
  model.Feed(Frame(encoder, screen.State, 80, 25));
  EXPECT_EQ(model.At(79, 24).Glyph, U'Z');
  EXPECT_EQ(model.SyncBegins, 3);
  EXPECT_EQ(model.SyncEnds, 3);
}

TEST(TerminalScreen, BlinkFollowsThePhaseOrGivesBrightBackgrounds) {
  TextScreen screen;
  screen.Put(0, 0, 'X', 0x9C);  // blinking red-ish 12 on 1, or 12 on bright 9
  uint32_t fg, bg;
  screen.State.BlinkEnabled = true;
  screen.State.BlinkPhaseOn = true;
  pc::TextColours(screen.State, 0x9C, fg, bg);
  EXPECT_EQ(fg, screen.Colour(12));
  EXPECT_EQ(bg, screen.Colour(1));
  screen.State.BlinkPhaseOn = false;
  pc::TextColours(screen.State, 0x9C, fg, bg);
  EXPECT_EQ(fg, screen.Colour(1));
  screen.State.BlinkEnabled = false;
  pc::TextColours(screen.State, 0x9C, fg, bg);
  EXPECT_EQ(fg, screen.Colour(12));
  EXPECT_EQ(bg, screen.Colour(9));

  // Through the encoder: the glyph goes away in the off phase and comes back.
  pc::TerminalEncoder encoder;
  ScreenModel model(80, 25);
  model.Feed("\x1b[?1049h");
  screen.State.BlinkEnabled = true;
  screen.State.BlinkPhaseOn = true;
  model.Feed(Frame(encoder, screen.State, 80, 25));
  EXPECT_EQ(model.At(0, 0).Glyph, U'X');
  screen.State.BlinkPhaseOn = false;
  model.Feed(Frame(encoder, screen.State, 80, 25));
  EXPECT_EQ(model.At(0, 0).Glyph, U' ');
  EXPECT_EQ(model.At(0, 0).Background, screen.Colour(1));
}

TEST(TerminalScreen, TextIsCentredInALargerTerminalWithTheCursorWhereTheVgaHasIt) {
  TextScreen screen;
  screen.Put(0, 0, 'T', 0x07);
  screen.Put(79, 24, 'E', 0x07);
  screen.State.CursorColumn = 3;
  screen.State.CursorRow = 4;
  screen.State.CursorStart = 14;
  screen.State.CursorEnd = 15;
  pc::TerminalEncoder encoder;
  ScreenModel model(100, 31);
  model.Feed("\x1b[?1049h");
  model.Feed(Frame(encoder, screen.State, 100, 31, true));
  EXPECT_EQ(model.At(10, 3).Glyph, U'T');
  EXPECT_EQ(model.At(89, 27).Glyph, U'E');
  EXPECT_EQ(model.At(0, 0).Background, testing_support::ModelDefault);
  EXPECT_TRUE(model.CursorVisible);
  EXPECT_EQ(model.CursorColumn(), 13);
  EXPECT_EQ(model.CursorRow(), 7);
  // The cursor turned off by its shape hides the terminal's.
  model.Feed(Frame(encoder, screen.State, 100, 31, false));
  EXPECT_FALSE(model.CursorVisible);
  EXPECT_TRUE(model.Faults.empty());
}

TEST(TerminalScreen, InvalidatedTerminalIsClearedAndRedrawnWhole) {
  TextScreen screen;
  screen.Put(2, 2, 'Q', 0x07);
  pc::TerminalEncoder encoder;
  Frame(encoder, screen.State, 80, 25);
  encoder.Invalidate();
  ScreenModel model(80, 25);
  model.Feed("\x1b[?1049h");
  model.Feed(Frame(encoder, screen.State, 80, 25));
  EXPECT_EQ(model.Clears, 1);
  EXPECT_EQ(model.At(2, 2).Glyph, U'Q');
  EXPECT_EQ(model.At(40, 20).Background, screen.Colour(0));
}

TEST(TerminalScreen, FourByThreeFitsTheTerminalWithSquarePixels) {
  struct Case {
    int Columns, Rows;
    double CellAspect;
    pc::PictureFit Fit;
  };
  const Case cases[] = {
      {80, 24, 0.5, {8, 0, 64, 24}},    // height-bound: 64 x 48 pixels
      {40, 12, 0.5, {4, 0, 32, 12}},
      {40, 40, 0.5, {0, 12, 40, 15}},   // width-bound: 40 x 30 pixels
      {80, 24, 0.4, {0, 0, 80, 24}},    // taller cells: pixels 0.8 wide
      {1, 1, 0.5, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const pc::PictureFit fit = pc::FitPicture(c.Columns, c.Rows, c.CellAspect);
    EXPECT_EQ(fit.Column, c.Fit.Column) << c.Columns << "x" << c.Rows;
    EXPECT_EQ(fit.Row, c.Fit.Row) << c.Columns << "x" << c.Rows;
    EXPECT_EQ(fit.Columns, c.Fit.Columns) << c.Columns << "x" << c.Rows;
    EXPECT_EQ(fit.Rows, c.Fit.Rows) << c.Columns << "x" << c.Rows;
  }
}

TEST(TerminalScreen, ScalingAveragesTheAreaEachPixelCovers) {
  pc::Picture p;
  p.Width = 3;
  p.Height = 2;
  p.Pixels = {0x000000, 0x5A0000, 0xB40000,   // red 0, 90, 180
              0x000000, 0x5A0000, 0xB40000};
  std::vector<uint32_t> out;
  pc::ScalePicture(p, 2, 1, out);
  ASSERT_EQ(out.size(), 2u);
  // [0, 1.5) holds 0 and half of 90; [1.5, 3) half of 90 and 180.
  EXPECT_EQ(out[0], 0x1E0000u);
  EXPECT_EQ(out[1], 0x960000u);

  pc::Picture checker;
  checker.Width = 720;
  checker.Height = 400;
  checker.Pixels.resize(720 * 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 720; ++x) checker.Pixels[std::size_t(y * 720 + x)] = (x + y) % 2 ? 0xFFFFFF : 0;
  pc::ScalePicture(checker, 64, 48, out);
  for (uint32_t pixel : out) {
    EXPECT_NEAR(int(pixel & 0xFF), 128, 2);
    EXPECT_NEAR(int(pixel >> 16), 128, 2);
  }
}

TEST(TerminalScreen, HalfBlocksCarryTheTopPixelInFrontAndTheBottomBehind) {
  pc::Picture p;
  p.Width = 4;
  p.Height = 6;
  p.Pixels.assign(24, 0x0000FF);
  for (int x = 0; x < 4; ++x) p.Pixels[std::size_t(x)] = 0xFF0000;  // a red top line
  pc::TerminalGrid grid;
  grid.Reset(40, 12);
  pc::DrawHalfBlocks(p, 0.5, grid);
  // 32 x 24 pixels from column 4: the top line covers 4 of the 24 pixel rows.
  EXPECT_EQ(grid.At(3, 0), pc::TerminalCell{});
  EXPECT_EQ(grid.At(4, 0), (pc::TerminalCell{U' ', 0xFF0000, 0xFF0000}));
  EXPECT_EQ(grid.At(4, 1), (pc::TerminalCell{U' ', 0xFF0000, 0xFF0000}));
  EXPECT_EQ(grid.At(4, 5), (pc::TerminalCell{U' ', 0x0000FF, 0x0000FF}));
  EXPECT_EQ(grid.At(35, 11), (pc::TerminalCell{U' ', 0x0000FF, 0x0000FF}));
  EXPECT_EQ(grid.At(36, 11), pc::TerminalCell{});

  // A boundary inside a cell: red above, blue below, as one half block.
  // Cells 4:3 high make a 3 x 3 terminal hold exactly 3 x 6 pixels.
  p.Width = 3;
  p.Height = 6;
  p.Pixels.assign(18, 0x0000FF);
  for (int x = 0; x < 3; ++x) p.Pixels[std::size_t(x)] = 0xFF0000;
  grid.Reset(3, 3);
  pc::DrawHalfBlocks(p, 4.0 / 3.0, grid);
  const pc::TerminalCell& top = grid.At(0, 0);
  EXPECT_EQ(top.Glyph, U'\u2580');
  EXPECT_EQ(top.Foreground, 0xFF0000u);
  EXPECT_EQ(top.Background, 0x0000FFu);
}

TEST(TerminalScreen, PainterRescalingOnlyWhatChangedGivesTheWholeResult) {
  pc::Picture picture;
  picture.Width = 720;
  picture.Height = 400;
  picture.Pixels.resize(720 * 400);
  uint32_t seed = 1;
  for (uint32_t& p : picture.Pixels) p = (seed = seed * 134775813u + 1u) >> 8;
  pc::HalfBlockPainter painter;
  pc::Picture frame = picture;
  pc::TerminalGrid grid;
  grid.Reset(80, 24);
  painter.Draw(frame, 0.5, grid);
  // A cursor-sized change, then one at the far corner, then none.
  for (const auto& [x0, y0, w, h] : {std::array<int, 4>{9, 14, 9, 2}, {700, 390, 20, 10}, {0, 0, 0, 0}}) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) picture.Pixels[std::size_t(y * 720 + x)] ^= 0xFFFFFF;
    frame = picture;
    grid.Reset(80, 24);
    painter.Draw(frame, 0.5, grid);
    pc::TerminalGrid whole;
    whole.Reset(80, 24);
    pc::DrawHalfBlocks(picture, 0.5, whole);
    EXPECT_TRUE(grid.Cells == whole.Cells) << "after a change at " << x0 << "," << y0;
  }
}

TEST(TerminalScreen, FinalScreenIsColourTextWithBlanksCut) {
  TextScreen screen;
  const char* hello = "Hello";
  for (int i = 0; i < 5; ++i) screen.Put(i, 0, uint8_t(hello[i]), 0x1F);
  screen.Put(0, 2, 0x01, 0x87);   // a blinking smiley
  screen.Put(79, 3, ' ', 0x40);   // a coloured blank is kept
  screen.State.BlinkEnabled = true;
  screen.State.BlinkPhaseOn = false;
  const std::string text = pc::FinalScreenText(screen.State);
  const std::string expected =
      "\x1b[25;38;2;" + std::to_string(screen.Colour(15) >> 16) + ";" + std::to_string((screen.Colour(15) >> 8) & 255) +
      ";" + std::to_string(screen.Colour(15) & 255) + ";48;2;" + std::to_string(screen.Colour(1) >> 16) + ";" +
      std::to_string((screen.Colour(1) >> 8) & 255) + ";" + std::to_string(screen.Colour(1) & 255) + "mHello\x1b[0m\n";
  EXPECT_EQ(text.substr(0, expected.size()), expected);

  ScreenModel model(80, 25);
  model.Feed(text);
  EXPECT_TRUE(model.Faults.empty()) << model.Faults.front();
  // Four rows: the empty row between stays, the blank rows after the last go.
  EXPECT_EQ(model.NormalText, "Hello\n\n\u263A\n" + std::string(80, ' ') + "\n");
  EXPECT_NE(text.find("\x1b[5;"), std::string::npos);
  EXPECT_EQ(text.find("\x1b[0m\n\x1b[0m"), std::string::npos);
}

TEST(TerminalScreen, FinalScreenRowsAreCutToANarrowerTerminal) {
  TextScreen screen;
  for (int column = 0; column < 80; ++column) screen.Put(column, 0, uint8_t('0' + column % 10), 0x07);
  screen.Put(79, 1, 'X', 0x07);  // only beyond the edge: the row stays, empty
  screen.Put(2, 2, 'Y', 0x07);
  const std::string text = pc::FinalScreenText(screen.State, 60);
  ScreenModel model(60, 25);
  model.Feed(text);
  EXPECT_TRUE(model.Faults.empty()) << model.Faults.front();
  std::string first;
  for (int column = 0; column < 60; ++column) first += char('0' + column % 10);
  EXPECT_EQ(model.NormalText, first + "\n\n  Y\n");
  // A wide enough terminal, or an unknown width, gets every column.
  EXPECT_EQ(pc::FinalScreenText(screen.State, 80), pc::FinalScreenText(screen.State));
  EXPECT_EQ(pc::FinalScreenText(screen.State, 0), pc::FinalScreenText(screen.State));
}

// A grid of distinct coloured rows, as art in a viewer shows it.
pc::TerminalGrid Rows(const std::vector<int>& labels) {
  pc::TerminalGrid grid;
  grid.Reset(80, int(labels.size()));
  for (int r = 0; r < grid.Rows; ++r) {
    const std::string text = "row " + std::to_string(labels[std::size_t(r)]);
    for (int c = 0; c < 80; ++c) {
      const char32_t glyph = c < int(text.size()) ? char32_t(text[std::size_t(c)]) : U'\u2591';
      const uint32_t colour = uint32_t(labels[std::size_t(r)] * 0x050301 + c * 0x010203) & 0xFFFFFF;
      grid.At(c, r) = pc::MakeCell(glyph, colour ^ 0xFFFFFF, colour);
    }
  }
  return grid;
}

void ExpectShows(const ScreenModel& model, const pc::TerminalGrid& grid, const char* what) {
  for (int r = 0; r < grid.Rows; ++r)
    for (int c = 0; c < grid.Columns; ++c) {
      const testing_support::ModelCell& got = model.At(c, r);
      const pc::TerminalCell& want = grid.At(c, r);
      ASSERT_EQ(got.Glyph, want.Glyph) << what << " at " << c << "," << r;
      ASSERT_EQ(got.Background, want.Background) << what << " at " << c << "," << r;
      if (want.Glyph != U' ') {
        ASSERT_EQ(got.Foreground, want.Foreground) << what << " at " << c << "," << r;
      }
    }
}

TEST(TerminalScreen, RowsThatMovedAreSentAsAScroll) {
  std::vector<int> base(24);
  for (int i = 0; i < 24; ++i) base[std::size_t(i)] = i;
  const auto with = [&](std::initializer_list<std::pair<int, int>> changes) {
    std::vector<int> rows = base;
    for (auto [row, label] : changes) rows[std::size_t(row)] = label;
    return rows;
  };
  std::vector<int> up(base.begin() + 1, base.end()), down(base.begin(), base.end() - 1), region = base, three;
  up.push_back(100);
  down.insert(down.begin(), -1);
  // The list window: rows 5-18 move up between a still top and bottom.
  for (int r = 5; r < 18; ++r) region[std::size_t(r)] = r + 1;
  region[18] = 100;
  three.assign(base.begin() + 3, base.end());
  three.insert(three.end(), {100, 101, 102});

  struct Case {
    const char* What;
    std::vector<int> Next;
    const char* Scroll;  // the sequence that moves the rows, or "" for none
    int NewRows;         // rows drawn after it
  };
  const Case cases[] = {
      {"one row up, as the viewer reading on", up, "\x1b[1;1H\x1b[M", 1},
      {"one row down, as the viewer going back", down, "\x1b[1;1H\x1b[L", 1},
      {"the rows of a region", region, "\x1b[6;19r\x1b[6;1H\x1b[M\x1b[r", 1},
      {"three rows up", three, "\x1b[1;1H\x1b[3M", 3},
      {"rows changed in place", with({{3, 50}, {9, 51}, {17, 52}}), "", 3},
  };
  for (const Case& c : cases) {
    pc::TerminalEncoder encoder;
    ScreenModel model(80, 24);
    model.Feed("\x1b[?1049h");
    std::string out;
    encoder.Encode(Rows(base), out);
    model.Feed(out);
    const int printed = model.Printed;
    out.clear();
    encoder.Encode(Rows(c.Next), out);
    model.Feed(out);
    ExpectShows(model, Rows(c.Next), c.What);
    EXPECT_TRUE(model.Faults.empty()) << c.What << ": " << model.Faults.front();
    EXPECT_FALSE(model.MarginsSet()) << c.What;
    EXPECT_EQ(model.Printed - printed, c.NewRows * 80) << c.What;
    if (*c.Scroll != 0) {
      EXPECT_NE(out.find(c.Scroll), std::string::npos) << c.What;
    } else {
      EXPECT_EQ(model.Scrolls, 0) << c.What;
    }
  }
}

TEST(TerminalScreen, AMarkThatStaysWhileTheRowsMoveDoesNotStopTheScroll) {
  std::vector<int> labels(24), next(24);
  for (int i = 0; i < 24; ++i) {
    labels[std::size_t(i)] = i;
    next[std::size_t(i)] = i - 1;
  }
  pc::TerminalGrid a = Rows(labels), b = Rows(next);
  const pc::TerminalCell mark{U'\u25BC', 0x000000, 0xAAAAAA};
  a.At(79, 23) = mark;
  b.At(79, 23) = mark;
  pc::TerminalEncoder encoder;
  ScreenModel model(80, 24);
  model.Feed("\x1b[?1049h");
  std::string out;
  encoder.Encode(a, out);
  model.Feed(out);
  const int printed = model.Printed;
  out.clear();
  encoder.Encode(b, out);
  model.Feed(out);
  ExpectShows(model, b, "rows moved under a mark");
  // The new row, and the mark and the cell it covered once more.
  EXPECT_EQ(model.Scrolls, 1);
  EXPECT_LE(model.Printed - printed, 80 + 2);
  EXPECT_TRUE(model.Faults.empty()) << model.Faults.front();
}

TEST(TerminalScreen, AScrollLeavesNoRowItEmptiedUndrawn) {
  // Blank rows look alike: moving them must still redraw what they cover.
  std::vector<int> labels(10);
  for (int i = 0; i < 10; ++i) labels[std::size_t(i)] = i;
  pc::TerminalGrid a = Rows(labels), b = Rows(labels);
  for (int r : {0, 1, 2}) {
    for (int c = 0; c < 80; ++c) a.At(c, r + 6) = pc::MakeCell(U' ', 0, 0);
    for (int c = 0; c < 80; ++c) b.At(c, r + 5) = pc::MakeCell(U' ', 0, 0);
  }
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 80; ++c) b.At(c, r) = a.At(c, r + 1);
  pc::TerminalEncoder encoder;
  ScreenModel model(80, 10);
  model.Feed("\x1b[?1049h");
  for (const pc::TerminalGrid* g : {&a, &b, &a}) {
    std::string out;
    encoder.Encode(*g, out);
    model.Feed(out);
    ExpectShows(model, *g, "blank rows moved");
  }
  EXPECT_TRUE(model.Faults.empty()) << model.Faults.front();
}

}  // namespace
