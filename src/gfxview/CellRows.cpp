#include "gfxview/CellRows.h"

#include "platform/Platform.h"

namespace {

CellRow* NewBlankRow() {
  CellRow* row = HeapNew<CellRow>();
  for (CellEntry& cell : row->Cells) cell = {' ', 0, 0};
  row->Next = nullptr;
  row->Prev = nullptr;
  return row;
}

}  // namespace

void CreateCellRows(CellRowList& list) {
  CellRow* first = NewBlankRow();
  list.Head = list.WindowTop = list.WindowBottom = first;
  for (int n = 2; n <= CellWindowRows; ++n) {
    CellRow* row = NewBlankRow();
    row->Prev = list.WindowBottom;
    list.WindowBottom->Next = row;
    list.WindowBottom = row;
  }
}

CellRow* AppendCellRow(CellRowList& list) {
  list.WindowTop = list.WindowTop->Next;
  CellRow* row = NewBlankRow();
  row->Prev = list.WindowBottom;
  list.WindowBottom->Next = row;
  list.WindowBottom = row;
  return row;
}

void FreeCellRows(CellRowList& list) {
  while (list.Head != nullptr) {
    CellRow* row = list.Head;
    list.Head = row->Next;
    HeapDelete(row);
  }
  list.WindowTop = list.WindowBottom = nullptr;
}
