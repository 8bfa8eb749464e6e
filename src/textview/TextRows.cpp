/*
 * Ties the row list to the single global viewer and copies its rows into video memory.
 */
#include "textview/TextRows.h"

#include <cstring>

#include "textview/TextView.h"

void CreateRows(int count) { TextViewer.Rows.Create(count); }

void FreeRows() { TextViewer.Rows.Free(); }

void DrawRow(int k) {
  const TextRow* row = TextViewer.Rows.WindowTop;
  // For k = 1 no step is taken; a list that ends early gives its last row.
  for (int i = 1; i < k && row->Next != nullptr; ++i) row = row->Next;
  const std::size_t bytes = std::size_t(TextViewer.PitchBytes);
  std::memcpy(TextViewer.Video + std::size_t(k - 1) * bytes, row->Data(), bytes);
}
