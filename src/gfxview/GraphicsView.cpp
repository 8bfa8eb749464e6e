#include "gfxview/GraphicsView.h"

#include "cells/Blend.h"
#include "cells/CellRenderer.h"
#include "formats/CellLoop.h"
#include "platform/Platform.h"
#include "screen/Cursor.h"
#include "screen/DisplayModes.h"
#include "screen/Palette.h"
#include "screen/SauceHints.h"
#include "screen/ScrollBack.h"
#include "screen/Settings.h"
#include "vga/Vga.h"

GraphicsViewerRecord GraphicsViewer;

namespace {

constexpr int PageStepRows = 50;

GraphicsViewerRecord& V = GraphicsViewer;

CellRow* CurrentRow() { return static_cast<CellRow*>(V.Target.Cursor.CurrentRow); }
void SetCurrentRow(CellRow* row) { V.Target.Cursor.CurrentRow = row; }

void MoveLines(int delta) {
  V.DrawY = int16_t(V.DrawY + delta);
  V.MirrorY = int16_t(V.MirrorY + delta);
}

void ResetLines() {
  V.DrawY = 0;
  V.MirrorY = int16_t(-V.VisibleHeight);
}

bool RowFits(int y) { return y >= 0 && y + V.CellHeight <= V.PageHeight; }

// The 80 cells of one row and one pixel column to their right, in black.
void ClearBand(int y) {
  if (!RowFits(y)) return;
  const uint16_t left = ColumnX(1);
  FillBlock(left, uint16_t(y), uint16_t(left + CellColumns * V.CellWidth), uint16_t(y + V.CellHeight - 1), 0);
}

void DrawOneCell(const CellEntry& cell, uint16_t x, int y) {
  DrawCell(V.CellSize, x, uint16_t(y), cell.Character, cell.Foreground, cell.Background);
}

// Called after each appended row in the Viewer model: the display start
// follows the new bottom row, jumping back by a screen at the end of the page.
void FollowNewRow() {
  if (V.MirrorY == int16_t(V.VisibleHeight)) {
    V.DrawY = int16_t(V.VisibleHeight);
    V.MirrorY = 0;
  }
  if (V.MirrorY >= 0) {
    SetDisplayWindow(0, 0, uint16_t(V.MirrorY + V.CellHeight));
    ClearBand(V.MirrorY);
  }
  ClearBand(V.DrawY);
}

// Reading leaves the lines at the cursor's row, which may lie above the last
// row; the scroll steps work from the last row's lines.
void AlignLinesWithWindowBottom() {
  int rowsBelow = 0;
  for (const CellRow* row = CurrentRow(); row != nullptr && row != V.Rows.WindowBottom; row = row->Next) ++rowsBelow;
  MoveLines(rowsBelow * V.CellHeight);
}

}  // namespace

uint16_t ColumnX(int column) { return uint16_t(V.CellWidth * column + V.LeftMargin); }

void DrawCellRow(const CellRow& row, int16_t y) {
  const int mirror = y - V.VisibleHeight;
  const bool first = RowFits(y), second = mirror >= 0 && RowFits(mirror);
  for (int c = 1; c <= CellColumns; ++c) {
    const uint16_t x = ColumnX(c);
    if (first) DrawOneCell(row.Cells[c - 1], x, y);
    if (second) DrawOneCell(row.Cells[c - 1], x, mirror);
  }
}

// ---------------------------------------------------------------- target

GraphicsTarget::CellWriter GraphicsTarget::Cells() {
  return {CurrentRow()->Cells, Cursor.Foreground, Cursor.Background, V.Model == ModelViewer};
}

void GraphicsTarget::PutCell(uint8_t column, uint8_t character) { Cells().Put(column, character); }

void DrawNewCell(uint8_t column, const CellEntry& cell) {
  const uint16_t x = ColumnX(column);
  DrawOneCell(cell, x, V.DrawY);
  // The row's copy in the other half as well, so that both halves stay the
  // same picture for scrolling even where the cursor went back up.
  const int other = V.MirrorY >= 0 ? V.MirrorY : V.DrawY + V.VisibleHeight;
  if (RowFits(other)) DrawOneCell(cell, x, other);
}

bool GraphicsTarget::RowUp() {
  CellRow* row = CurrentRow();
  if (row == V.Rows.WindowTop) return false;
  SetCurrentRow(row->Prev);
  MoveLines(-V.CellHeight);
  return true;
}

bool GraphicsTarget::RowDown() {
  CellRow* row = CurrentRow();
  if (row == V.Rows.WindowBottom) return false;
  SetCurrentRow(row->Next);
  MoveLines(V.CellHeight);
  return true;
}

void GraphicsTarget::RowToTop() {
  while (CurrentRow() != V.Rows.WindowTop) {
    MoveLines(-V.CellHeight);
    SetCurrentRow(CurrentRow()->Prev);
  }
}

void GraphicsTarget::ClearScreen() {
  Cursor.Foreground = 7;
  Cursor.Background = 0;
  FreeCellRows(V.Rows);
  CreateCellRows(V.Rows);
  SetCurrentRow(V.Rows.WindowTop);
  ClearPage(0);
  SetDisplayWindow(0, 0, 0);
  ResetBlendPalette();
  WriteDac(WorkingPalette);
  V.LeftMargin = int16_t(((V.ScreenWidth - CellColumns * V.CellWidth) >> 1) - V.CellWidth);
  ResetLines();
}

void GraphicsTarget::NewLine() {
  Cursor.Column = 1;
  MoveLines(V.CellHeight);
  if (CurrentRow() == V.Rows.WindowBottom) {
    SetCurrentRow(AppendCellRow(V.Rows));
    if (V.Model == ModelViewer) FollowNewRow();
  } else {
    SetCurrentRow(CurrentRow()->Next);
  }
}

// ---------------------------------------------------------------- phases

bool StartGraphicsView(uint8_t modeIndex, uint8_t cellSize, uint8_t model) {
  if (modeIndex >= DisplayModeCount || cellSize >= CellSizeCount) return false;
  const DisplayMode& mode = DisplayModes[modeIndex];
  if (mode.Text || !mode.Offered) return false;

  // The text mode the viewer was called in; after the mode set the BIOS
  // would report the graphics mode.
  V.SavedTextMode = GetTextMode();
  V.ModeIndex = modeIndex;
  V.CellSize = cellSize;
  V.Model = model;
  V.CellWidth = CellWidths[cellSize];
  V.CellHeight = CellHeights[cellSize];
  V.ScreenWidth = mode.Vga.VisibleWidth;
  V.VisibleHeight = V.CellHeight == 3 ? mode.VisibleHeightThree : mode.Vga.VisibleHeight;
  V.PageHeight = uint16_t(2 * V.VisibleHeight);
  V.RowsPerScreen = uint16_t(V.VisibleHeight / V.CellHeight);

  // Every combination of the two tables lies within the mode's limits.
  SetUnchainedMode(modeIndex, V.ScreenWidth, V.PageHeight, 1);

  CursorState& c = V.Target.Cursor;
  c = CursorState{};
  V.Target.BrightBackgrounds = Settings.BackgroundIntensity;
  c.Foreground = 7;
  c.Background = 0;
  ClearPage(0);
  ResetBlendPalette();
  WriteDac(WorkingPalette);
  V.Rows = CellRowList{};
  CreateCellRows(V.Rows);
  c.Column = 1;
  c.SavedColumn = 1;
  c.CurrentRow = V.Rows.WindowTop;
  c.SavedRow = V.Rows.WindowTop;
  V.LeftMargin = int16_t(((V.ScreenWidth - CellColumns * V.CellWidth) >> 1) - V.CellWidth);
  ResetLines();
  return true;
}

void PlaceGraphicsWindow() {
  // While reading, WindowBottom is the tail of the list.
  V.Rows.WindowToEnd(V.RowsPerScreen);
  if (V.Model == ModelReader) {
    V.Rows.WindowToStart(V.RowsPerScreen);
    RedrawWindow();
  } else {
    AlignLinesWithWindowBottom();
  }
}

void ScrollDownOneRow() {
  MoveLines(V.CellHeight);
  if (V.MirrorY == int16_t(V.VisibleHeight)) {
    V.DrawY = int16_t(V.VisibleHeight);
    V.MirrorY = 0;
  }
  SetDisplayWindow(0, 0, uint16_t(V.MirrorY + V.CellHeight));
  ClearBand(V.MirrorY);
  ClearBand(V.DrawY);
  V.Rows.WindowDown();
  DrawCellRow(*V.Rows.WindowBottom, V.DrawY);
}

void ScrollUpOneRow() {
  MoveLines(-V.CellHeight);
  if (V.MirrorY < -V.CellHeight) {
    V.MirrorY = int16_t(V.VisibleHeight - 2 * V.CellHeight);
    V.DrawY = int16_t(V.MirrorY + V.VisibleHeight);
  }
  SetDisplayWindow(0, 0, uint16_t(V.MirrorY + V.CellHeight));
  ClearBand(V.MirrorY + V.CellHeight);
  ClearBand(V.DrawY + V.CellHeight);
  V.Rows.WindowUp();
  DrawCellRow(*V.Rows.WindowTop, int16_t(V.DrawY + V.CellHeight));
}

void RedrawWindow() {
  ClearPage(0);
  SetDisplayWindow(0, 0, 0);
  V.DrawY = int16_t(V.VisibleHeight);
  V.MirrorY = 0;
  for (const CellRow* row = V.Rows.WindowTop;; row = row->Next) {
    DrawCellRow(*row, V.DrawY);
    MoveLines(V.CellHeight);
    if (row == V.Rows.WindowBottom) break;
  }
  MoveLines(-V.CellHeight);
}

void RunGraphicsKeyLoop() {
  // A page is 50 rows scrolled one by one, each step a frame.
  const ScrollSteps steps = {V.RowsPerScreen,  PageStepRows,    ScrollDownOneRow, ScrollUpOneRow,
                             ScrollDownOneRow, ScrollUpOneRow, RedrawWindow,     false};
  RunScrollBack(V.Rows, steps);
}

void EndGraphicsView() {
  FadeToRed();
  FreeCellRows(V.Rows);
  SetTextMode(V.SavedTextMode);
  ApplyBit7(Settings.BackgroundIntensity);
  HideCursor();
}

void ViewGraphics(std::string_view fileName, uint8_t modeIndex, uint8_t cellSize, uint16_t bps, uint8_t model) {
  if (!StartGraphicsView(modeIndex, cellSize, model)) return;
  // No letters are drawn here: of a record's hints and of a picture's look
  // only bit 7 applies.
  const ShortText<12> name = fileName;
  const PictureFormat format = ReadPictureFormat(name.View());
  if (format.Ice || ReadSauceHints(name.View()).Ice) V.Target.BrightBackgrounds = true;
  V.Reader = StreamReader{};
  OpenStream(V.Reader, fileName, bps, model);
  if (format.Kind == PictureKind::Text) {
    RunLoadingLoop(V.Target, V.Reader);
  } else {
    RunPictureLoop(V.Target, V.Reader, format);
  }
  CloseStream(V.Reader);
  PlaceGraphicsWindow();
  RunGraphicsKeyLoop();
  EndGraphicsView();
}
