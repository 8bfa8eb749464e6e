/*
 * Turns a text mode's character and attribute bytes into grid cells. Both DrawTextScreen forms
 * choose a window and hand it to DrawWindow, which clips it, colours each cell through TextColours
 * and MakeCell and places the cursor. The viewport form then lays its arrows over the result.
 * Cells outside the window are left alone, so the grid must be reset beforehand if old contents
 * are not to show.
 */
#include "host/terminal/TerminalScreen.h"

#include <algorithm>

#include "host/terminal/Cp437.h"

namespace pc {

void TerminalGrid::Reset(int columns, int rows) {
  Columns = std::max(0, columns);
  Rows = std::max(0, rows);
  Cells.assign(std::size_t(Columns) * std::size_t(Rows), TerminalCell{});
  CursorColumn = CursorRow = -1;
}

TerminalCell MakeCell(char32_t glyph, uint32_t foreground, uint32_t background) {
  // Blanks store the background as both colours, so two that look alike also compare equal.
  if (glyph == U' ' || foreground == background) return {U' ', background, background};
  return {glyph, foreground, background};
}

uint32_t DacColour(const uint8_t* dac, uint8_t index) {
  if (dac == nullptr) return 0;
  const auto scale = [](uint8_t v) {
    v &= 63;
    // Repeating the top two bits at the bottom stretches 0..63 over the full 0..255: 63 becomes
    // 255 and 42 becomes 170.
    return uint32_t((v << 2) | (v >> 4));
  };
  const uint8_t* entry = dac + std::size_t(index) * 3;
  return scale(entry[0]) << 16 | scale(entry[1]) << 8 | scale(entry[2]);
}

void TextColours(const DisplayState& d, uint8_t attribute, uint32_t& foreground, uint32_t& background) {
  foreground = DacColour(d.Dac, d.AttributePalette[attribute & 0x0F]);
  if (d.BlinkEnabled) {
    background = DacColour(d.Dac, d.AttributePalette[(attribute >> 4) & 0x07]);
    // In the off phase the glyph takes the background colour, which MakeCell then turns into a
    // blank. Attribute 0x9E uses palette entries 14 and 1 here, but 14 and 9 when blinking is
    // disabled.
    if ((attribute & 0x80) && !d.BlinkPhaseOn) foreground = background;
  } else {
    background = DacColour(d.Dac, d.AttributePalette[attribute >> 4]);
  }
}

namespace {

// The marks of hidden rows and columns: the code page 437 arrows, dark on
// grey like the ends of a scroll bar.
constexpr TerminalCell MarkUp{U'\u25B2', 0x000000, 0xAAAAAA};
constexpr TerminalCell MarkDown{U'\u25BC', 0x000000, 0xAAAAAA};
constexpr TerminalCell MarkLeft{U'\u25C4', 0x000000, 0xAAAAAA};
constexpr TerminalCell MarkRight{U'\u25BA', 0x000000, 0xAAAAAA};

// Rows [top, top + rows) and columns [left, left + columns) of the screen,
// with the screen's cell (top, left) at grid cell (y, x).
struct TextWindow {
  int Top = 0, Left = 0, Rows = 0, Columns = 0;
  int Y = 0, X = 0;
};

void DrawWindow(const DisplayState& d, bool cursorOn, const TextWindow& w, TerminalGrid& grid) {
  for (int row = 0; row < w.Rows; ++row) {
    const int y = w.Y + row, screenRow = w.Top + row;
    // The window may start at negative grid positions or reach past either edge, so each row and
    // column is checked against both the grid and the screen.
    if (y < 0 || y >= grid.Rows || screenRow < 0 || screenRow >= d.Rows) continue;
    for (int column = 0; column < w.Columns; ++column) {
      const int x = w.X + column, screenColumn = w.Left + column;
      if (x < 0 || x >= grid.Columns || screenColumn < 0 || screenColumn >= d.Columns) continue;
      const uint8_t* cell =
          d.TextCells + (std::size_t(screenRow) * std::size_t(d.Columns) + std::size_t(screenColumn)) * 2;
      uint32_t fg, bg;
      TextColours(d, cell[1], fg, bg);
      grid.At(x, y) = MakeCell(Cp437ToUnicode(cell[0]), fg, bg);
    }
  }
  const int row = d.CursorRow - w.Top, column = d.CursorColumn - w.Left;
  // A start line below the end line means no cursor. When any test fails the grid's cursor fields
  // stay unchanged, so hiding it relies on the -1 that Reset stored.
  if (cursorOn && d.CursorStart <= d.CursorEnd && d.CursorColumn >= 0 && d.CursorColumn < d.Columns &&
      d.CursorRow >= 0 && d.CursorRow < d.Rows && row >= 0 && row < w.Rows && column >= 0 && column < w.Columns) {
    const int x = w.X + column, y = w.Y + row;
    if (x >= 0 && x < grid.Columns && y >= 0 && y < grid.Rows) {
      grid.CursorColumn = x;
      grid.CursorRow = y;
    }
  }
}

}  // namespace

void DrawTextScreen(const DisplayState& d, bool cursorOn, TerminalGrid& grid) {
  if (d.TextCells == nullptr) return;
  TextWindow w;
  w.Rows = d.Rows;
  w.Columns = d.Columns;
  // Negative when the grid is narrower, which crops both sides: 80 columns in a grid of 60 give X
  // = -10, showing columns 10 to 69.
  w.X = (grid.Columns - d.Columns) / 2;
  w.Y = (grid.Rows - d.Rows) / 2;
  DrawWindow(d, cursorOn, w, grid);
}

void DrawTextScreen(const DisplayState& d, bool cursorOn, const TerminalViewport& viewport, TerminalGrid& grid) {
  if (d.TextCells == nullptr) return;
  TextWindow w;
  w.Top = viewport.Top();
  w.Left = viewport.Left();
  // Capped to the grid so that the window and the marks on its edges stay inside it; At does no
  // bounds check.
  w.Rows = std::min(viewport.Rows(), grid.Rows);
  w.Columns = std::min(viewport.Columns(), grid.Columns);
  w.X = (grid.Columns - w.Columns) / 2;
  w.Y = (grid.Rows - w.Rows) / 2;
  DrawWindow(d, cursorOn, w, grid);
  if (w.Rows <= 0 || w.Columns <= 0) return;

  // In the spare column or row beside the window when there is one, else
  // over its own edge cells.
  const int markColumn = w.X + w.Columns < grid.Columns ? w.X + w.Columns : w.X + w.Columns - 1;
  const int markRow = w.Y + w.Rows < grid.Rows ? w.Y + w.Rows : w.Y + w.Rows - 1;
  const int lastRow = w.Y + w.Rows - 1;
  const auto mark = [&](int x, int y, const TerminalCell& cell) {
    grid.At(x, y) = cell;
    // The terminal's cursor never sits on a mark.
    if (x == grid.CursorColumn && y == grid.CursorRow) grid.CursorColumn = grid.CursorRow = -1;
  };
  if (viewport.HiddenAbove()) mark(markColumn, w.Y, MarkUp);
  if (viewport.HiddenBelow()) mark(markColumn, lastRow, MarkDown);
  if (viewport.HiddenLeft()) mark(w.X, markRow, MarkLeft);
  if (viewport.HiddenRight()) {
    int x = w.X + w.Columns - 1;
    // With no spare row or column, the down and right arrows would share the corner. If the window
    // fills a 40x20 grid, the down arrow keeps (39, 19) and the right one moves to (38, 19).
    if (viewport.HiddenBelow() && markRow == lastRow && x == markColumn && x > w.X) --x;
    mark(x, markRow, MarkRight);
  }
}

}  // namespace pc
