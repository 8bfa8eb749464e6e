// The graphics viewer's picture: a list of 80-cell rows, each cell keeping
// its character and its two colours apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/RowList.h"

struct CellEntry {
  uint8_t Character = ' ';
  uint8_t Foreground = 0;
  uint8_t Background = 0;
};

constexpr int CellColumns = 80;
// The span of rows the escape-sequence interpreter may address.
constexpr int CellWindowRows = 50;

// Fresh: every cell a space, black on black.
struct CellRow : RowLinks<CellRow> {
  CellEntry Cells[CellColumns];  // columns 1-80 at 0-79; a wider picture's follow in the allocation
  CellEntry* Data() { return Cells; }
  const CellEntry* Data() const { return Cells; }
  static void BlankExtra(uint8_t* cells, std::size_t bytes) {
    for (std::size_t i = 0; i + sizeof(CellEntry) <= bytes; i += sizeof(CellEntry)) {
      cells[i] = ' ';
      cells[i + 1] = 0;
      cells[i + 2] = 0;
    }
  }
};
static_assert(sizeof(CellRow) == sizeof(RowLinks<CellRow>) + CellColumns * sizeof(CellEntry));

using CellRowList = RowList<CellRow>;

// 50 fresh rows; Head and WindowTop the first, WindowBottom the last. An
// exhausted heap is run-time error 203.
void CreateCellRows(CellRowList& list);
// A fresh row after the tail; the window moves down one row and the new row
// is WindowBottom. Returns it: it becomes the viewer's current row.
CellRow* AppendCellRow(CellRowList& list);
// Every row back to the heap at once; the list is empty afterwards.
void FreeCellRows(CellRowList& list);
