// The text viewer's picture: a list of rows, each laid out as a row of
// colour text video memory so that it reaches the screen in one copy. A row
// is 80 cells; a wider picture's rows are its pitch (TextViewer.Pitch), the
// cells past 80 following Cells in the row's allocation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "screen/RowList.h"

constexpr int RowBytes = 160;  // 80 cells of (character, attribute)

constexpr std::array<uint8_t, RowBytes> MakeBlankRow() {
  std::array<uint8_t, RowBytes> row{};
  for (int i = 0; i < RowBytes; i += 2) row[i] = ' ';
  return row;
}

// 80 spaces with attribute 0: black and empty.
inline constexpr std::array<uint8_t, RowBytes> BlankRow = MakeBlankRow();

struct TextRow : RowLinks<TextRow> {
  std::array<uint8_t, RowBytes> Cells = BlankRow;
  // The cells from column 1, as many as the list's rows hold.
  uint8_t* Data() { return Cells.data(); }
  const uint8_t* Data() const { return Cells.data(); }
  // Cells past the 80th: spaces with attribute 0, like the rest.
  static void BlankExtra(uint8_t* cells, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0;
    }
  }
};
static_assert(sizeof(TextRow) == sizeof(RowLinks<TextRow>) + RowBytes, "the cells past 80 follow Cells");

// WindowTop to WindowBottom is on the screen.
using TextRowList = RowList<TextRow>;

// The viewer's list (TextViewer.Rows).
void CreateRows(int count);
void FreeRows();
// AppendRow, inline in TextView.h: the window slides down one row onto a
// new blank last row, which becomes the current row of the viewer.
// Copies window row k (from 1) to screen row k.
void DrawRow(int k);
