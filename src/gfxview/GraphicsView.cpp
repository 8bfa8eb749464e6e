#include "gfxview/GraphicsView.h"

#include "cells/Blend.h"
#include "cells/CellRenderer.h"
#include "formats/CellLoop.h"
#include "formats/PictureLook.h"
#include "platform/Platform.h"
#include "screen/Cursor.h"
#include "screen/DisplayModes.h"
#include "screen/FileWidth.h"
#include "screen/Keys.h"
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

// The cells of one row as the page shows them (80 of them for most
// pictures) and one pixel column to their right, in black; never past the page.
int ShownColumns() {
  const int columns = V.Columns - V.FirstColumn;
  const int fit = (V.PageWidth - ColumnX(1)) / V.CellWidth;
  return columns < fit ? columns : fit;
}

void ClearBand(int y) {
  if (!RowFits(y)) return;
  const uint16_t left = ColumnX(1);
  int right = left + ShownColumns() * V.CellWidth;
  if (right > V.PageWidth - 1) right = V.PageWidth - 1;
  FillBlock(left, uint16_t(y), uint16_t(right), uint16_t(y + V.CellHeight - 1), 0);
}

// The picture centred when the screen holds it, else from the page's left edge.
int16_t PictureLeftMargin() {
  const int width = V.Columns * V.CellWidth;
  if (width > V.ScreenWidth) return int16_t(-V.CellWidth);
  return int16_t(((V.ScreenWidth - width) >> 1) - V.CellWidth);
}

// The display start at line y, at the pan's x.
void ShowWindow(uint16_t y) {
  V.WindowY = y;
  SetDisplayWindow(0, V.PanX, y);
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
    ShowWindow(uint16_t(V.MirrorY + V.CellHeight));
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
  const CellEntry* cells = row.Data() + V.FirstColumn;
  const int shown = ShownColumns();
  for (int c = 1; c <= shown; ++c) {
    const uint16_t x = ColumnX(c);
    if (first) DrawOneCell(cells[c - 1], x, y);
    if (second) DrawOneCell(cells[c - 1], x, mirror);
  }
}

// ---------------------------------------------------------------- target

GraphicsTarget::CellWriter GraphicsTarget::Cells() {
  return {CurrentRow()->Data(), Cursor.Foreground, Cursor.Background, V.Model == ModelViewer};
}

void GraphicsTarget::PutCell(uint8_t column, uint8_t character) { Cells().Put(column, character); }

void DrawNewCell(uint8_t column, const CellEntry& cell) {
  // Only a picture wider than the page has cells it does not show.
  if (column > V.FirstColumn + ShownColumns()) [[unlikely]]
    return;
  const uint16_t x = ColumnX(column - V.FirstColumn);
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
  ShowWindow(0);
  ResetBlendPalette();
  WriteDac(WorkingPalette);
  V.LeftMargin = PictureLeftMargin();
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

bool StartGraphicsView(uint8_t modeIndex, uint8_t cellSize, uint8_t model, int columns) {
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

  V.Columns = columns < 1 ? 1 : columns;
  V.PanX = 0;
  V.WindowY = 0;
  V.FirstColumn = 0;
  V.ColumnPan = false;
  V.PageWidth = V.ScreenWidth;
  // Every combination of the two tables lies within the mode's limits. A
  // picture wider than the screen gets a page as wide as it when the mode
  // has the memory for one, and is panned by the display start; else the
  // screen shows the columns that fit, from a first column of its own.
  const int width = V.Columns * V.CellWidth;
  bool set = false;
  if (width > V.ScreenWidth) {
    const uint16_t wide = uint16_t((width + 7) & ~7);
    set = SetUnchainedMode(modeIndex, wide, V.PageHeight, 1);
    if (set) V.PageWidth = wide;
    else V.ColumnPan = true;
  }
  if (!set) SetUnchainedMode(modeIndex, V.ScreenWidth, V.PageHeight, 1);

  CursorState& c = V.Target.Cursor;
  c = CursorState{};
  V.Target.BrightBackgrounds = Settings.BackgroundIntensity;
  c.Foreground = 7;
  c.Background = 0;
  ClearPage(0);
  ResetBlendPalette();
  WriteDac(WorkingPalette);
  V.Rows = CellRowList{};
  if (V.Columns > CellColumns) V.Rows.ExtraBytes = std::size_t(V.Columns - CellColumns) * sizeof(CellEntry);
  CreateCellRows(V.Rows);
  c.Column = 1;
  c.SavedColumn = 1;
  c.CurrentRow = V.Rows.WindowTop;
  c.SavedRow = V.Rows.WindowTop;
  c.Width = uint16_t(V.Columns);
  V.LeftMargin = PictureLeftMargin();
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
  ShowWindow(uint16_t(V.MirrorY + V.CellHeight));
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
  ShowWindow(uint16_t(V.MirrorY + V.CellHeight));
  ClearBand(V.MirrorY + V.CellHeight);
  ClearBand(V.DrawY + V.CellHeight);
  V.Rows.WindowUp();
  DrawCellRow(*V.Rows.WindowTop, int16_t(V.DrawY + V.CellHeight));
}

void RedrawWindow() {
  ClearPage(0);
  ShowWindow(0);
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
                             ScrollDownOneRow, ScrollUpOneRow, RedrawWindow,     false, PanGraphics};
  RunScrollBack(V.Rows, steps);
}

// A column a frame for Left and Right, four for the edges; a picture wider
// than the page moves by whole columns and is drawn again.
void PanGraphics(uint8_t key) {
  const int step = key == KeyCodes::Left || key == KeyCodes::Right ? 8 : V.Columns;
  const int direction = key == KeyCodes::Left || key == KeyCodes::CtrlLeft ? -1 : 1;
  if (V.ColumnPan) {
    const int shown = (V.ScreenWidth - ColumnX(1)) / V.CellWidth;
    const int last = V.Columns - shown > 0 ? V.Columns - shown : 0;
    int first = V.FirstColumn + direction * step;
    first = first < 0 ? 0 : first > last ? last : first;
    if (first == V.FirstColumn) return;
    V.FirstColumn = first;
    RedrawWindow();
    return;
  }
  const int width = V.Columns * V.CellWidth;
  const int rightmost = width > V.ScreenWidth ? width - V.ScreenWidth : 0;
  int target = V.PanX + direction * step * V.CellWidth;
  target = target < 0 ? 0 : target > rightmost ? rightmost : target;
  const int perFrame = (step == 8 ? 1 : 4) * V.CellWidth;
  while (V.PanX != target) {
    const int left = target - V.PanX;
    V.PanX = uint16_t(V.PanX + (left > perFrame ? perFrame : left < -perFrame ? -perFrame : left));
    SetDisplayWindow(0, V.PanX, V.WindowY);
  }
}

void EndGraphicsView() {
  FadeToRed();
  FreeCellRows(V.Rows);
  SetTextMode(V.SavedTextMode);
  ApplyBit7(Settings.BackgroundIntensity);
  HideCursor();
}

void ViewGraphics(std::string_view fileName, uint8_t modeIndex, uint8_t cellSize, uint16_t bps, uint8_t model) {
  // No letters are drawn here: of a record's hints only bit 7 applies, of
  // a picture's look bit 7 and its colours.
  const ShortText<12> name = fileName;
  const PictureFormat format = ReadPictureFormat(name.View());
  const int columns = format.Kind == PictureKind::Text
                          ? TextWidthOf(format.RecordOrNull()).ViewColumns
                          : WidthOfPicture(format.Width, nullptr, 0, NarrowColumns).ViewColumns;
  if (!StartGraphicsView(modeIndex, cellSize, model, columns < 1 ? 1 : columns)) return;
  if (format.Ice || HintsTaken(format.RecordOrNull()).Ice) V.Target.BrightBackgrounds = true;
  // A picture's palette gives the miniature's 16 colours, and the blends
  // are mixed from them.
  uint8_t colours[3 * PaletteColours];
  if (ReadPictureColours(name.View(), format, colours))
    for (uint8_t i = 0; i < PaletteColours; ++i) SetDacEntryColour(i, colours + 3 * i);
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
