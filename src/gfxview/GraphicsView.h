// The miniature viewer in the unchained 256-colour modes: every text cell a
// block of 1x1 to 2x4 pixels, the page twice the screen height with every row
// drawn in both halves, scrolling by the hardware display start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gfxview/CellRows.h"
#include "stream/LoadingLoop.h"
#include "stream/StreamReader.h"

// Shows the file until Esc or Enter; returns in the text mode it was called
// in, bit 7 applied, the cursor hidden and the palette at full red.
void ViewGraphics(std::string_view fileName, uint8_t modeIndex, uint8_t cellSize, uint16_t bps, uint8_t model);

// A cell just stored into the current row, drawn in both halves of the page.
void DrawNewCell(uint8_t column, const CellEntry& cell);

// The escape-sequence interpreter's target while the file is read.
class GraphicsTarget final : public AnsiTarget {
 public:
  // A run's cells: stored into the row and, in the Viewer model, drawn.
  // Drawing writes VGA ports and memory, never the keyboard.
  struct CellWriter {
    static constexpr bool KeyboardUntouched = true;
    CellEntry* Row;  // column 1 of the current row
    uint8_t Foreground;
    uint8_t Background;
    bool Draw;
    void Put(uint8_t column, uint8_t character) const {
      CellEntry& cell = Row[column - 1];
      cell = {character, Foreground, Background};
      if (Draw) DrawNewCell(column, cell);
    }
    void PutRun(uint8_t column, const uint8_t* characters, std::size_t count, std::size_t, std::size_t) const {
      for (std::size_t i = 0; i < count; ++i) Put(uint8_t(column + i), characters[i]);
    }
  };
  CellWriter Cells();

  void PutCell(uint8_t column, uint8_t character) override;
  bool RowUp() override;
  bool RowDown() override;
  void RowToTop() override;
  void ClearScreen() override;
  void NewLine() override;
};

// The viewer's state for one call.
struct GraphicsViewerRecord {
  CellRowList Rows;
  GraphicsTarget Target;  // the cursor state; Target.Cursor.CurrentRow is a CellRow
  StreamReader Reader;
  uint8_t ModeIndex = 0;
  uint8_t CellSize = 0;
  uint8_t Model = 0;
  uint8_t CellWidth = 1;
  uint8_t CellHeight = 1;
  uint16_t ScreenWidth = 320;
  uint16_t VisibleHeight = 200;  // a whole number of cell rows
  uint16_t PageHeight = 400;
  uint16_t RowsPerScreen = 200;
  int16_t LeftMargin = 0;
  // The picture's width in cells, the page's in pixels (the screen's, or
  // wider for a picture the screen cannot hold, panned by the display
  // start), the display start's x, and for a picture the page cannot hold
  // either, the first column shown.
  int Columns = 80;
  uint16_t PageWidth = 320;
  uint16_t PanX = 0;
  uint16_t WindowY = 0;  // the display start's y, as last set
  int FirstColumn = 0;
  bool ColumnPan = false;
  // The two page lines of the current row while reading, of WindowBottom
  // while scrolling; MirrorY = DrawY - VisibleHeight.
  int16_t DrawY = 0;
  int16_t MirrorY = 0;
  uint16_t SavedTextMode = 0;
};

extern GraphicsViewerRecord GraphicsViewer;

// The phases of ViewGraphics, for tests and benchmarks.
// Start steps up to the opening of the file; false (and nothing done) for a
// mode or cell size outside the viewer's tables.
// columns: the picture's width (screen/FileWidth.h).
bool StartGraphicsView(uint8_t modeIndex, uint8_t cellSize, uint8_t model, int columns = 80);
// After reading: the window becomes the last screenful (the Reader model
// then shows the start of the picture).
void PlaceGraphicsWindow();
void RunGraphicsKeyLoop();
void EndGraphicsView();

void ScrollDownOneRow();
void ScrollUpOneRow();
void RedrawWindow();
// The row at line y and, when it is in the lower half, again at y - VisibleHeight.
void DrawCellRow(const CellRow& row, int16_t y);
// x of the left edge of column c (1 to the picture's width).
uint16_t ColumnX(int column);
// Left, Right, Ctrl+Left and Ctrl+Right over a picture wider than the screen.
void PanGraphics(uint8_t key);
