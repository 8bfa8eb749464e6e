#include "host/terminal/TerminalEncoder.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "host/terminal/Cp437.h"

namespace pc {
namespace {

// A cell the terminal's screen holds but nobody knows: never equal to one
// that is wanted, so it is always drawn.
constexpr char32_t UnknownGlyph = 0xFFFFFFFFu;

void AppendNumber(std::string& out, int value) {
  char buffer[12];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void HashRows(const TerminalGrid& grid, std::vector<uint64_t>& hashes) {
  hashes.resize(std::size_t(grid.Rows));
  for (int r = 0; r < grid.Rows; ++r) {
    uint64_t h = 0x84222325CBF29CE4ull;
    for (int c = 0; c < grid.Columns; ++c) {
      const TerminalCell& cell = grid.At(c, r);
      for (uint64_t v : {uint64_t(cell.Glyph), uint64_t(cell.Foreground) << 32 | cell.Background}) {
        h = (h ^ v) * 0x100000001B3ull;
        h ^= h >> 31;
      }
    }
    hashes[std::size_t(r)] = h;
  }
}

}  // namespace

uint32_t TerminalEncoder::Colour(uint32_t rgb) {
  if (rgb != lastRgb_) {
    lastRgb_ = rgb;
    lastColour_ = TerminalColour(rgb, depth_);
  }
  return lastColour_;
}

void TerminalEncoder::Quantize(const TerminalGrid& frame) {
  wanted_.Columns = frame.Columns;
  wanted_.Rows = frame.Rows;
  wanted_.CursorColumn = frame.CursorColumn;
  wanted_.CursorRow = frame.CursorRow;
  if (depth_ == ColourDepth::TrueColour) {
    wanted_.Cells = frame.Cells;
    return;
  }
  wanted_.Cells.resize(frame.Cells.size());
  for (std::size_t i = 0; i < frame.Cells.size(); ++i) {
    const TerminalCell& in = frame.Cells[i];
    const uint32_t background = Colour(in.Background);
    // A blank's foreground is its background already.
    const uint32_t foreground = in.Glyph == U' ' ? background : Colour(in.Foreground);
    wanted_.Cells[i] = MakeCell(in.Glyph, foreground, background);
  }
}

void TerminalEncoder::MoveTo(int column, int row, std::string& out) {
  if (column == column_ && row == row_) return;
  out += "\x1b[";
  if (row == row_ && column_ >= 0 && column > column_) {
    // Forward along the row: shorter than a position.
    if (column - column_ > 1) AppendNumber(out, column - column_);
    out += 'C';
  } else {
    AppendNumber(out, row + 1);
    out += ';';
    AppendNumber(out, column + 1);
    out += 'H';
  }
  column_ = column;
  row_ = row;
}

void TerminalEncoder::Pen(uint32_t foreground, uint32_t background, bool needForeground, std::string& out) {
  const bool setForeground = needForeground && foreground != penForeground_;
  const bool setBackground = background != penBackground_;
  if (!setForeground && !setBackground) return;
  out += "\x1b[";
  if (setForeground) AppendSgrColour(out, true, foreground);
  if (setForeground && setBackground) out += ';';
  if (setBackground) AppendSgrColour(out, false, background);
  out += 'm';
  if (setForeground) penForeground_ = foreground;
  if (setBackground) penBackground_ = background;
}

bool TerminalEncoder::Scroll(std::string& out) {
  const int rows = wanted_.Rows;
  if (rows < 3 || wanted_.Columns <= 0) return false;
  HashRows(wanted_, wantedHash_);
  HashRows(shown_, shownHash_);
  int differing = 0;
  for (int r = 0; r < rows; ++r) differing += wantedHash_[std::size_t(r)] != shownHash_[std::size_t(r)];
  if (differing < 2) return false;

  // What drawing a wanted row over a shown one costs, in bytes, roughly:
  // nothing when they are alike; for the few cells that differ (a viewport
  // mark stays put while the rows move under it), a cursor move and a glyph
  // each; else the whole row, a byte a cell.
  const int columns = wanted_.Columns;
  const int fewCells = std::min(4, columns / 8);
  constexpr int LoneCellBytes = 8;
  const auto cost = [&](int wanted, int shown) {
    if (wantedHash_[std::size_t(wanted)] == shownHash_[std::size_t(shown)]) return 0;
    int differing = 0;
    for (int c = 0; c < columns && differing <= fewCells; ++c) differing += !(wanted_.At(c, wanted) == shown_.At(c, shown));
    return differing <= fewCells ? std::min(columns, differing * LoneCellBytes) : columns;
  };
  // For each distance and direction, the run of rows where a scroll saves
  // the most, less the rows it empties: the best plan that saves more than
  // the scroll's own bytes.
  struct Plan {
    int Gain = 16, First = 0, Last = -1, Shift = 0;
  } best;
  keptCost_.resize(std::size_t(rows));
  for (int r = 0; r < rows; ++r) keptCost_[std::size_t(r)] = cost(r, r);
  for (int k = 1; k < rows; ++k) {
    for (const int direction : {1, -1}) {
      const int from = direction > 0 ? 0 : k, to = direction > 0 ? rows - k : rows;
      // A scroll pays only where rows arrive whole: too few, and this
      // distance is not worth pricing.
      int arriving = 0;
      for (int r = from; r < to && arriving < 2; ++r)
        arriving += wantedHash_[std::size_t(r)] == shownHash_[std::size_t(r + direction * k)] &&
                    wantedHash_[std::size_t(r)] != shownHash_[std::size_t(r)];
      if (arriving < 2) continue;
      int sum = 0, start = from, bestSum = 0, bestFirst = 0, bestLast = -1;
      for (int r = from; r < to; ++r) {
        if (sum <= 0) {
          sum = 0;
          start = r;
        }
        sum += keptCost_[std::size_t(r)] - cost(r, r + direction * k);
        if (sum > bestSum) {
          bestSum = sum;
          bestFirst = start;
          bestLast = r;
        }
      }
      if (bestLast < 0) continue;
      const int emptiedFirst = direction > 0 ? bestLast + 1 : bestFirst - k;
      int gain = bestSum;
      for (int r = emptiedFirst; r < emptiedFirst + k; ++r) gain -= columns - keptCost_[std::size_t(r)];
      if (gain > best.Gain) best = {gain, bestFirst, bestLast, direction * k};
    }
  }
  if (best.Last < 0) return false;

  const int k = std::abs(best.Shift);
  const int top = best.Shift > 0 ? best.First : best.First - k;
  const int bottom = best.Shift > 0 ? best.Last + k : best.Last;
  const bool margins = top > 0 || bottom < rows - 1;
  if (margins) {
    out += "\x1b[";
    AppendNumber(out, top + 1);
    out += ';';
    AppendNumber(out, bottom + 1);
    out += 'r';
  }
  // Setting the margins homes the cursor; deleting and inserting lines
  // take it to the first column.
  column_ = row_ = -1;
  MoveTo(0, top, out);
  out += "\x1b[";
  if (k > 1) AppendNumber(out, k);
  out += best.Shift > 0 ? 'M' : 'L';
  if (margins) out += "\x1b[r";
  column_ = row_ = -1;

  const TerminalCell unknown{UnknownGlyph, 0, 0};
  const auto copyRow = [&](int to, int from) {
    for (int c = 0; c < columns; ++c) shown_.At(c, to) = shown_.At(c, from);
  };
  const auto forget = [&](int row) {
    for (int c = 0; c < columns; ++c) shown_.At(c, row) = unknown;
  };
  if (best.Shift > 0) {
    for (int r = top; r + k <= bottom; ++r) copyRow(r, r + k);
    for (int r = bottom - k + 1; r <= bottom; ++r) forget(r);
  } else {
    for (int r = bottom; r - k >= top; --r) copyRow(r, r - k);
    for (int r = top; r < top + k; ++r) forget(r);
  }
  return true;
}

void TerminalEncoder::Encode(const TerminalGrid& frame, std::string& out) {
  static constexpr const char* BeginUpdate = "\x1b[?2026h";
  bool begun = false;
  const auto begin = [&] {
    if (!begun) out += BeginUpdate;
    begun = true;
  };

  Quantize(frame);
  if (!valid_ || shown_.Columns != wanted_.Columns || shown_.Rows != wanted_.Rows) {
    begin();
    out += "\x1b[0m\x1b[2J";
    penForeground_ = penBackground_ = TerminalDefaultColour;
    column_ = row_ = -1;
    shown_.Reset(wanted_.Columns, wanted_.Rows);
    // Unknown: set explicitly below.
    cursorShown_ = wanted_.CursorColumn < 0;
    valid_ = true;
  } else {
    std::string scroll;
    if (Scroll(scroll)) {
      begin();
      out += scroll;
    }
  }

  for (int row = 0; row < wanted_.Rows; ++row) {
    for (int column = 0; column < wanted_.Columns; ++column) {
      const TerminalCell& cell = wanted_.At(column, row);
      TerminalCell& shown = shown_.At(column, row);
      if (cell == shown) continue;
      begin();
      MoveTo(column, row, out);
      Pen(cell.Foreground, cell.Background, cell.Glyph != U' ', out);
      AppendUtf8(out, cell.Glyph);
      shown = cell;
      // Autowrap is off: at the last column the cursor stays put.
      column_ = column + 1 < wanted_.Columns ? column + 1 : -1;
    }
  }

  const bool wantCursor = wanted_.CursorColumn >= 0 && wanted_.CursorRow >= 0;
  if (wantCursor && (begun || !cursorShown_ || wanted_.CursorColumn != shown_.CursorColumn ||
                     wanted_.CursorRow != shown_.CursorRow)) {
    begin();
    MoveTo(wanted_.CursorColumn, wanted_.CursorRow, out);
  }
  if (wantCursor != cursorShown_) {
    begin();
    out += wantCursor ? "\x1b[?25h" : "\x1b[?25l";
    cursorShown_ = wantCursor;
  }
  shown_.CursorColumn = wanted_.CursorColumn;
  shown_.CursorRow = wanted_.CursorRow;
  if (begun) out += "\x1b[?2026l";
}

}  // namespace pc
