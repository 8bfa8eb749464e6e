/*
 * Turns a display state or a composed picture into a grid of terminal cells, and the grid into
 * escape sequences. A text screen is copied cell for cell into the middle of the grid; a picture
 * is fitted to a 4:3 area, scaled by area averaging and drawn two pixels to a cell. The drawing
 * functions write only the cells they cover, so the grid must be Reset before each frame. The
 * encoder then compares the grid with its copy of the last frame and sends only the differences,
 * which holds only while its remembered cells, colours and cursor match the terminal.
 */
#include "host/TerminalScreen.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "host/Cp437.h"

namespace pc {
namespace {

constexpr char32_t UpperHalfBlock = U'\u2580';

// Twelve bytes hold the longest int, -2147483648 with its 11 characters, so the conversion cannot
// run out of room.
void AppendNumber(std::string& out, int value) {
  char buffer[12];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// Appends bare parameters, without the leading ESC [ or the final m, so that Pen can join two
// colours in one sequence. Foreground 0xFF8000 gives 38;2;255;128;0.
void AppendColour(std::string& out, bool foreground, uint32_t colour) {
  if (colour == TerminalDefaultColour) {
    out += foreground ? "39" : "49";
    return;
  }
  out += foreground ? "38;2;" : "48;2;";
  AppendNumber(out, int((colour >> 16) & 0xFF));
  out += ';';
  AppendNumber(out, int((colour >> 8) & 0xFF));
  out += ';';
  AppendNumber(out, int(colour & 0xFF));
}

// For each destination pixel, the source pixels it covers and how much.
struct Taps {
  std::vector<int> First;
  std::vector<int> Count;
  std::vector<float> Weights;  // Count[i] weights per pixel, in order
  std::vector<int> Offset;
};

// Both sizes must be positive. Scaling 5 pixels to 2 gives a step of 2.5: the first result covers
// pixels 0 to 2 with weights 0.4, 0.4 and 0.2, the second pixels 2 to 4 with 0.2, 0.4 and 0.4. The
// middle pixel is shared, and each set sums to 1 apart from rounding.
Taps MakeTaps(int source, int destination) {
  Taps taps;
  taps.First.resize(std::size_t(destination));
  taps.Count.resize(std::size_t(destination));
  taps.Offset.resize(std::size_t(destination));
  const double step = double(source) / destination;
  for (int j = 0; j < destination; ++j) {
    const double x0 = j * step, x1 = (j + 1) * step;
    // The limits keep rounding at the right edge from reaching past the source, and leave at least
    // one tap per result.
    const int first = std::min(source - 1, int(std::floor(x0)));
    const int last = std::max(first, std::min(source - 1, int(std::ceil(x1)) - 1));
    taps.First[std::size_t(j)] = first;
    taps.Count[std::size_t(j)] = last - first + 1;
    taps.Offset[std::size_t(j)] = int(taps.Weights.size());
    for (int i = first; i <= last; ++i) {
      const double covered = std::min(x1, double(i + 1)) - std::max(x0, double(i));
      taps.Weights.push_back(float(std::max(0.0, covered) / step));
    }
  }
  return taps;
}

}  // namespace

// Negative sizes count as empty, and a cursor at -1 means none is shown.
void TerminalGrid::Reset(int columns, int rows) {
  Columns = std::max(0, columns);
  Rows = std::max(0, rows);
  Cells.assign(std::size_t(Columns) * std::size_t(Rows), TerminalCell{});
  CursorColumn = CursorRow = -1;
}

// Cells that look alike are made equal, so the encoder does not resend them: a glyph in its own
// background colour becomes a space.
TerminalCell MakeCell(char32_t glyph, uint32_t foreground, uint32_t background) {
  if (glyph == U' ' || foreground == background) return {U' ', background, background};
  return {glyph, foreground, background};
}

uint32_t DacColour(const uint8_t* dac, uint8_t index) {
  if (dac == nullptr) return 0;
  // Widens 6 bits to 8 by repeating the top bits at the bottom, so that full stays full: 63
  // becomes 255, 32 becomes 130.
  const auto scale = [](uint8_t v) {
    v &= 63;
    return uint32_t((v << 2) | (v >> 4));
  };
  const uint8_t* entry = dac + std::size_t(index) * 3;
  return scale(entry[0]) << 16 | scale(entry[1]) << 8 | scale(entry[2]);
}

// With blinking enabled, attribute bit 7 is the blink flag and only three bits choose the
// background: 0x9E is colour 14 on 1, blinking. Without it the same byte is 14 on 9. In the off
// phase the foreground takes the background's colour, which MakeCell turns into a space.
void TextColours(const DisplayState& d, uint8_t attribute, uint32_t& foreground, uint32_t& background) {
  foreground = DacColour(d.Dac, d.AttributePalette[attribute & 0x0F]);
  if (d.BlinkEnabled) {
    background = DacColour(d.Dac, d.AttributePalette[(attribute >> 4) & 0x07]);
    if ((attribute & 0x80) && !d.BlinkPhaseOn) foreground = background;
  } else {
    background = DacColour(d.Dac, d.AttributePalette[attribute >> 4]);
  }
}

bool TextFits(const DisplayState& d, int columns, int rows) {
  return !d.Graphics && d.TextCells != nullptr && d.Columns <= columns && d.Rows <= rows;
}

void DrawTextScreen(const DisplayState& d, bool cursorOn, TerminalGrid& grid) {
  if (d.TextCells == nullptr) return;
  // A grid smaller than the screen makes these negative, and the range checks below then crop the
  // edges.
  const int left = (grid.Columns - d.Columns) / 2, top = (grid.Rows - d.Rows) / 2;
  for (int row = 0; row < d.Rows; ++row) {
    const int y = top + row;
    if (y < 0 || y >= grid.Rows) continue;
    for (int column = 0; column < d.Columns; ++column) {
      const int x = left + column;
      if (x < 0 || x >= grid.Columns) continue;
      const uint8_t* cell = d.TextCells + (std::size_t(row) * std::size_t(d.Columns) + std::size_t(column)) * 2;
      uint32_t fg, bg;
      TextColours(d, cell[1], fg, bg);
      grid.At(x, y) = MakeCell(Cp437ToUnicode(cell[0]), fg, bg);
    }
  }
  if (cursorOn && d.CursorStart <= d.CursorEnd && d.CursorColumn >= 0 && d.CursorColumn < d.Columns &&
      d.CursorRow >= 0 && d.CursorRow < d.Rows) {
    const int x = left + d.CursorColumn, y = top + d.CursorRow;
    if (x >= 0 && x < grid.Columns && y >= 0 && y < grid.Rows) {
      grid.CursorColumn = x;
      grid.CursorRow = y;
    }
  }
}

// For 80 by 24 cells of aspect 0.5, the 48 half-block lines ask for 64 columns, so the picture
// starts at column 8. With only 40 columns the width rules instead: 30 lines, 15 rows, starting at
// row 4.
PictureFit FitPicture(int columns, int rows, double cellAspect) {
  PictureFit fit;
  if (columns <= 0 || rows <= 0) return fit;
  // Written as a negation so that NaN also falls back to 0.5.
  if (!(cellAspect > 0.05 && cellAspect < 20)) cellAspect = 0.5;
  // Half-block pixels are a cell wide and half a cell high.
  const double pixelAspect = cellAspect * 2;
  const double pixelsWidePerHigh = (4.0 / 3.0) / pixelAspect;
  int high = 2 * rows;
  int wide = int(std::lround(high * pixelsWidePerHigh));
  if (wide > columns) {
    wide = columns;
    high = std::min(2 * rows, int(std::lround(wide / pixelsWidePerHigh)));
  }
  fit.Columns = std::max(1, wide);
  fit.Rows = std::max(1, high / 2);
  fit.Column = (columns - fit.Columns) / 2;
  fit.Row = (rows - fit.Rows) / 2;
  return fit;
}

void ScalePicture(const Picture& source, int width, int height, std::vector<uint32_t>& pixels) {
  // Filled before the checks, so an unusable source still leaves a black picture of the size asked
  // for, which the caller can index.
  pixels.assign(std::size_t(std::max(0, width)) * std::size_t(std::max(0, height)), 0);
  if (width <= 0 || height <= 0 || source.Width <= 0 || source.Height <= 0 ||
      source.Pixels.size() < std::size_t(source.Width) * std::size_t(source.Height))
    return;
  const Taps across = MakeTaps(source.Width, width);
  const Taps down = MakeTaps(source.Height, height);

  // Across first, every source line, into three float channels.
  std::vector<float> line(std::size_t(width) * std::size_t(source.Height) * 3);
  for (int y = 0; y < source.Height; ++y) {
    const uint32_t* in = source.Pixels.data() + std::size_t(y) * std::size_t(source.Width);
    float* out = line.data() + std::size_t(y) * std::size_t(width) * 3;
    for (int x = 0; x < width; ++x) {
      float r = 0, g = 0, b = 0;
      const float* w = across.Weights.data() + across.Offset[std::size_t(x)];
      const uint32_t* p = in + across.First[std::size_t(x)];
      for (int k = 0; k < across.Count[std::size_t(x)]; ++k) {
        r += w[k] * float((p[k] >> 16) & 0xFF);
        g += w[k] * float((p[k] >> 8) & 0xFF);
        b += w[k] * float(p[k] & 0xFF);
      }
      out[x * 3] = r;
      out[x * 3 + 1] = g;
      out[x * 3 + 2] = b;
    }
  }
  // Then down, mixing the narrowed lines. The values stay float between the passes, so rounding
  // happens once, at the end.
  for (int y = 0; y < height; ++y) {
    const float* w = down.Weights.data() + down.Offset[std::size_t(y)];
    const int first = down.First[std::size_t(y)];
    for (int x = 0; x < width; ++x) {
      float r = 0, g = 0, b = 0;
      for (int k = 0; k < down.Count[std::size_t(y)]; ++k) {
        const float* p = line.data() + (std::size_t(first + k) * std::size_t(width) + std::size_t(x)) * 3;
        r += w[k] * p[0];
        g += w[k] * p[1];
        b += w[k] * p[2];
      }
      const auto channel = [](float v) { return uint32_t(std::clamp(int(std::lround(v)), 0, 255)); };
      pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = channel(r) << 16 | channel(g) << 8 | channel(b);
    }
  }
}

// The upper half block shows its foreground above and its background below, so each cell carries
// two pixels and the picture is scaled to twice the rows.
void DrawHalfBlocks(const Picture& picture, double cellAspect, TerminalGrid& grid) {
  const PictureFit fit = FitPicture(grid.Columns, grid.Rows, cellAspect);
  if (fit.Columns <= 0 || fit.Rows <= 0) return;
  std::vector<uint32_t> pixels;
  ScalePicture(picture, fit.Columns, fit.Rows * 2, pixels);
  for (int row = 0; row < fit.Rows; ++row) {
    const uint32_t* top = pixels.data() + std::size_t(row * 2) * std::size_t(fit.Columns);
    const uint32_t* bottom = top + fit.Columns;
    for (int column = 0; column < fit.Columns; ++column)
      grid.At(fit.Column + column, fit.Row + row) = MakeCell(UpperHalfBlock, top[column], bottom[column]);
  }
}

// Terminal positions count from 1, so cell 0, 0 is sent as 1;1. Nothing is sent when the cursor is
// already there.
void TerminalEncoder::MoveTo(int column, int row, std::string& out) {
  if (column == column_ && row == row_) return;
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
  column_ = column;
  row_ = row;
}

// A space shows no foreground, so a differing one is neither sent nor remembered; the next visible
// glyph still compares with what the terminal really has.
void TerminalEncoder::Pen(uint32_t foreground, uint32_t background, bool needForeground, std::string& out) {
  const bool setForeground = needForeground && foreground != penForeground_;
  const bool setBackground = background != penBackground_;
  if (!setForeground && !setBackground) return;
  out += "\x1b[";
  if (setForeground) AppendColour(out, true, foreground);
  if (setForeground && setBackground) out += ';';
  if (setBackground) AppendColour(out, false, background);
  out += 'm';
  if (setForeground) penForeground_ = foreground;
  if (setBackground) penBackground_ = background;
}

// Appends to out and records cells as shown at once. Output that is dropped before it reaches the
// terminal therefore calls for a full redraw.
void TerminalEncoder::Encode(const TerminalGrid& frame, std::string& out) {
  static constexpr const char* BeginUpdate = "\x1b[?2026h";
  bool begun = false;
  // Opens the synchronized update at the first difference, so an unchanged frame appends nothing.
  const auto begin = [&] {
    if (!begun) out += BeginUpdate;
    begun = true;
  };

  // The screen is cleared and the records reset to match it, so cells equal to a default one need
  // not be sent.
  if (!valid_ || shown_.Columns != frame.Columns || shown_.Rows != frame.Rows) {
    begin();
    out += "\x1b[0m\x1b[2J";
    penForeground_ = penBackground_ = TerminalDefaultColour;
    column_ = row_ = -1;
    shown_.Reset(frame.Columns, frame.Rows);
    // Unknown: set explicitly below.
    cursorShown_ = frame.CursorColumn < 0;
    valid_ = true;
  }

  for (int row = 0; row < frame.Rows; ++row) {
    for (int column = 0; column < frame.Columns; ++column) {
      const TerminalCell& cell = frame.At(column, row);
      TerminalCell& shown = shown_.At(column, row);
      if (cell == shown) continue;
      begin();
      MoveTo(column, row, out);
      Pen(cell.Foreground, cell.Background, cell.Glyph != U' ', out);
      AppendUtf8(out, cell.Glyph);
      shown = cell;
      // Autowrap is off: at the last column the cursor stays put.
      column_ = column + 1 < frame.Columns ? column + 1 : -1;
    }
  }

  const bool wantCursor = frame.CursorColumn >= 0 && frame.CursorRow >= 0;
  // Drawing cells moves the terminal's cursor, so after any output it must be put back even if its
  // place is unchanged.
  if (wantCursor && (begun || !cursorShown_ || frame.CursorColumn != shown_.CursorColumn ||
                     frame.CursorRow != shown_.CursorRow)) {
    begin();
    MoveTo(frame.CursorColumn, frame.CursorRow, out);
  }
  // After a clear, cursorShown_ was set to the opposite of what the frame wants, which forces the
  // sequence out here.
  if (wantCursor != cursorShown_) {
    begin();
    out += wantCursor ? "\x1b[?25h" : "\x1b[?25l";
    cursorShown_ = wantCursor;
  }
  shown_.CursorColumn = frame.CursorColumn;
  shown_.CursorRow = frame.CursorRow;
  if (begun) out += "\x1b[?2026l";
}

}  // namespace pc
