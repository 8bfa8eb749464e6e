/*
 * Creates, frees and draws the rows of the one global TextViewer.
 */
#include "textview/TextRows.h"

#include <cstring>

#include "textview/TextView.h"

void CreateRows(int count) { TextViewer.Rows.Create(count); }

void FreeRows() { TextViewer.Rows.Free(); }

void DrawRow(int k) {
  const TextRow* row = TextViewer.Rows.WindowTop;
  // If the list ends before k, its last row is drawn.
  for (int i = 1; i < k && row->Next != nullptr; ++i) row = row->Next;
  std::memcpy(TextViewer.Video + (k - 1) * RowBytes, row->Cells.data(), RowBytes);
}
