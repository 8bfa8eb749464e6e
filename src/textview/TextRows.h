// The text viewer's picture: a list of 80-column rows, each laid out as a
// row of colour text video memory so that it reaches the screen in one copy.
#pragma once

#include <array>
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
};

// WindowTop to WindowBottom is on the screen.
using TextRowList = RowList<TextRow>;

// The viewer's list (TextViewer.Rows).
void CreateRows(int count);
void FreeRows();
// AppendRow, inline in TextView.h: the window slides down one row onto a
// new blank last row, which becomes the current row of the viewer.
// Copies window row k (from 1) to screen row k.
void DrawRow(int k);
