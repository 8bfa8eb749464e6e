/*
 * A frame is compared with the copy kept from the one before to find the rows and columns that
 * changed. Follow narrows a scroll to its new rows, drops blank edges and has Place move the
 * window, once for rows and once for columns. KeyTaken empties the spans collected so far and Move
 * suspends the following, so both shape what the next Follow does.
 */
#include "host/terminal/TerminalViewport.h"

#include <algorithm>
#include <cstring>

namespace pc {
namespace {

// Takes eight bytes at a time, the tail padded with zeros: a row of 81 cells (162 bytes) ends in a
// word holding 2. Hashes serve the search for scrolls; changed rows are found by comparing bytes.
uint64_t RowHash(const uint8_t* p, std::size_t n) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < n; i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, p + i, std::min<std::size_t>(8, n - i));
    h = (h ^ word) * 0x100000001B3ull;
    h ^= h >> 29;
  }
  return h;
}

// Nothing to see: blanks (or nothing) on black, as a clear or a scroll leaves.
bool BlankRow(const uint8_t* row, int columns) {
  for (int c = 0; c < columns; ++c) {
    // 0xFF also shows as a blank in code page 437. The mask tests background colour only, so the
    // foreground does not matter.
    const uint8_t character = row[c * 2], attribute = row[c * 2 + 1];
    if ((character != 0 && character != ' ' && character != 0xFF) || (attribute & 0x70) != 0) return false;
  }
  return true;
}

constexpr uint8_t HomeScan = 0x47, UpScan = 0x48, PgUpScan = 0x49;
constexpr int ColumnStep = 8;

}  // namespace

int TerminalViewport::Place(int position, int size, int total, const Span& sinceKey, const Span& latest,
                            bool fromEnd) {
  if (size >= total) return 0;
  const auto show = [&](const Span& s) {
    // Moves no further than needed: from position 0 with 10 rows shown, a span of 12 to 14 gives
    // 14 - 10 + 1 = 5.
    if (s.First < position) position = s.First;
    if (s.Last >= position + size) position = s.Last - size + 1;
    return position;
  };
  if (sinceKey.Empty()) return position;
  if (sinceKey.Size() <= size) return show(sinceKey);
  if (!latest.Empty() && latest.Size() <= size) return show(latest);
  const Span& whole = latest.Empty() ? sinceKey : latest;
  return fromEnd ? whole.Last - size + 1 : whole.First;
}

void TerminalViewport::Clamp() {
  top_ = std::clamp(top_, 0, std::max(0, rows_ - shownRows_));
  left_ = std::clamp(left_, 0, std::max(0, columns_ - shownColumns_));
}

void TerminalViewport::Follow(const uint8_t* cells, int columns, int rows, int width, int height) {
  if (cells == nullptr || columns <= 0 || rows <= 0) return;
  const bool sameShape = known_ && columns == columns_ && rows == rows_;
  const bool resized = width != width_ || height != height_;
  columns_ = columns;
  rows_ = rows;
  width_ = width;
  height_ = height;
  shownColumns_ = std::clamp(width, 0, columns);
  shownRows_ = std::clamp(height, 0, rows);

  const std::size_t rowBytes = std::size_t(columns) * 2;
  rowHash_.resize(std::size_t(rows));
  for (int r = 0; r < rows; ++r) rowHash_[std::size_t(r)] = RowHash(cells + std::size_t(r) * rowBytes, rowBytes);

  Span latestRows, latestColumns;
  if (!sameShape) {
    latestRows = {0, rows - 1};
    latestColumns = {0, columns - 1};
  } else {
    for (int r = 0; r < rows; ++r) {
      const uint8_t* now = cells + std::size_t(r) * rowBytes;
      const uint8_t* then = last_.data() + std::size_t(r) * rowBytes;
      if (std::memcmp(now, then, rowBytes) == 0) continue;
      latestRows.Add({r, r});
      // The rows differ in at least one cell, so both scans stop without a bound.
      int first = 0, last = columns - 1;
      while (now[first * 2] == then[first * 2] && now[first * 2 + 1] == then[first * 2 + 1]) ++first;
      while (now[last * 2] == then[last * 2] && now[last * 2 + 1] == then[last * 2 + 1]) --last;
      latestColumns.Add({first, last});
    }
    // A scroll moves rows that were already seen: only the rows it brings
    // in are new.
    const auto shifted = [&](int k) {
      bool up = true, down = true;
      for (int r = latestRows.First; r + k <= latestRows.Last && (up || down); ++r) {
        up = up && rowHash_[std::size_t(r)] == lastRowHash_[std::size_t(r + k)];
        down = down && rowHash_[std::size_t(r + k)] == lastRowHash_[std::size_t(r)];
      }
      return up ? 1 : down ? -1 : 0;
    };
    // The smallest shift that fits wins. When rows 0 to 24 scroll up by one, rows 0 to 23 match
    // the old rows 1 to 24, so k = 1 leaves only row 24 as new.
    for (int k = 1; k < latestRows.Size(); ++k) {
      const int direction = shifted(k);
      if (direction > 0) {
        latestRows.First = latestRows.Last - k + 1;
        break;
      }
      if (direction < 0) {
        latestRows.Last = latestRows.First + k - 1;
        break;
      }
    }
  }

  // Rows that changed to nothing at the edges of the change are not worth
  // showing: a short file drawn at once is its first rows, not the blank
  // rest of its screen.
  while (!latestRows.Empty() && BlankRow(cells + std::size_t(latestRows.First) * rowBytes, columns))
    ++latestRows.First;
  while (!latestRows.Empty() && BlankRow(cells + std::size_t(latestRows.Last) * rowBytes, columns))
    --latestRows.Last;
  if (latestRows.Empty()) latestColumns = {};

  if (!latestRows.Empty()) {
    rowsSinceKey_.Add(latestRows);
    columnsSinceKey_.Add(latestColumns);
  }
  // Changes are collected even while held, but the position stays. A resize alone places the
  // window again from the spans since the key.
  if (!held_ && (!latestRows.Empty() || resized)) {
    top_ = Place(top_, shownRows_, rows_, rowsSinceKey_, latestRows, !fromTop_);
    left_ = Place(left_, shownColumns_, columns_, columnsSinceKey_, latestColumns, false);
  }
  // Needed while held too, since the screen or the area may have shrunk.
  Clamp();
  last_.assign(cells, cells + std::size_t(rows) * rowBytes);
  lastRowHash_ = rowHash_;
  known_ = true;
}

void TerminalViewport::KeyTaken(uint8_t scanCode) {
  rowsSinceKey_ = {};
  columnsSinceKey_ = {};
  held_ = false;
  fromTop_ = scanCode == HomeScan || scanCode == UpScan || scanCode == PgUpScan;
}

void TerminalViewport::Move(Pan pan) {
  held_ = true;
  switch (pan) {
    case Pan::Up: --top_; break;
    case Pan::Down: ++top_; break;
    case Pan::PageUp: top_ -= std::max(1, shownRows_ - 1); break;
    case Pan::PageDown: top_ += std::max(1, shownRows_ - 1); break;
    case Pan::Top: top_ = 0; break;
    // Clamp brings this back to the last full window: 50 rows with 25 shown give 25.
    case Pan::Bottom: top_ = rows_; break;
    case Pan::Left: left_ -= ColumnStep; break;
    case Pan::Right: left_ += ColumnStep; break;
  }
  Clamp();
}

// Position, hold and collected spans stay; last_ is not read again until a Follow has refilled it.
void TerminalViewport::Reset() { known_ = false; }

}  // namespace pc
