// The picture as the viewers keep it: a doubly linked list of rows on the
// program's heap, in a pool of their own, and a window over it. While a file is read the window is
// the stretch of rows that the cursor may address, always the last rows of
// the list; afterwards it is the rows on the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/Platform.h"

// A row of some target's list, as the escape-sequence interpreter holds it
// (the cursor's current and saved rows): it only keeps and compares them,
// and the target turns them back into its own rows.
struct ListRow {};

// The links of a row type: struct TextRow : RowLinks<TextRow> { cells }.
// A fresh row is the row type's value-initialised state (its blank cells).
template <class Row>
struct RowLinks : ListRow {
  Row* Next = nullptr;
  Row* Prev = nullptr;
};

template <class Row>
struct RowList {
  Row* Head = nullptr;
  Row* WindowTop = nullptr;
  Row* WindowBottom = nullptr;
  HeapPool Pool;  // every row of the list
  // Bytes of cells a row of a wide picture holds past the row type's own,
  // in the same allocation, blank as Row::BlankExtra makes them (else zero); 0 for the
  // row type's own width.
  std::size_t ExtraBytes = 0;

  // count fresh rows (at least one), all in the window. An exhausted heap
  // is run-time error 203.
  void Create(int count) {
    Row* first = New();
    Head = WindowTop = WindowBottom = first;
    for (int n = 2; n <= count; ++n) Link(New());
  }

  // A fresh row after the tail, WindowBottom; the window moves down one row
  // and keeps its span. Returns the new row.
  Row* Append() {
    Row* row = New();
    Link(row);
    WindowTop = WindowTop->Next;
    return row;
  }

  // Every row back to the heap at once; the list is empty afterwards.
  void Free() {
    PoolFree(Pool);
    Head = WindowTop = WindowBottom = nullptr;
  }

  // The window one row further, keeping its span; false (and nothing moved)
  // at that end of the list.
  bool WindowDown() {
    if (WindowBottom->Next == nullptr) return false;
    WindowTop = WindowTop->Next;
    WindowBottom = WindowBottom->Next;
    return true;
  }
  bool WindowUp() {
    if (WindowTop->Prev == nullptr) return false;
    WindowTop = WindowTop->Prev;
    WindowBottom = WindowBottom->Prev;
    return true;
  }

  // A window of `rows` rows, or the whole list when it is shorter, at
  // either end of the list. Placed from the end itself: no walk over the
  // rows in between beyond the one to reach the tail.
  void WindowToStart(int rows) {
    WindowTop = WindowBottom = Head;
    for (int n = 2; n <= rows && WindowBottom->Next != nullptr; ++n) WindowBottom = WindowBottom->Next;
  }
  void WindowToEnd(int rows) {
    while (WindowBottom->Next != nullptr) WindowBottom = WindowBottom->Next;
    WindowTop = WindowBottom;
    for (int n = 2; n <= rows && WindowTop->Prev != nullptr; ++n) WindowTop = WindowTop->Prev;
  }

 private:
  Row* New() {
    if (ExtraBytes == 0) [[likely]]
      return PoolNew<Row>(Pool);
    static_assert(std::is_trivially_destructible_v<Row> && std::is_trivially_copyable_v<Row>);
    static constexpr Row Fresh{};
    auto* bytes = static_cast<uint8_t*>(PoolAlloc(Pool, sizeof(Row) + ExtraBytes));
    std::memcpy(bytes, &Fresh, sizeof(Row));
    if constexpr (requires { Row::BlankExtra(bytes, ExtraBytes); })
      Row::BlankExtra(bytes + sizeof(Row), ExtraBytes);
    else
      std::memset(bytes + sizeof(Row), 0, ExtraBytes);
    return std::launder(reinterpret_cast<Row*>(bytes));
  }
  void Link(Row* row) {
    row->Prev = WindowBottom;
    WindowBottom->Next = row;
    WindowBottom = row;
  }
};
