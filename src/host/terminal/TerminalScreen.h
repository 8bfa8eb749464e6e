// What the terminal front end shows, apart from the terminal itself: the
// monitor's picture laid out as terminal cells, text as characters (through
// a viewport when the terminal is smaller than the mode) and graphics as
// upper-half blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal/TerminalColours.h"
#include "host/terminal/TerminalViewport.h"
#include "platform/Display.h"

namespace pc {

struct TerminalCell {
  char32_t Glyph = U' ';
  uint32_t Foreground = TerminalDefaultColour;  // 0xRRGGBB
  uint32_t Background = TerminalDefaultColour;
  bool operator==(const TerminalCell&) const = default;
};

struct TerminalGrid {
  int Columns = 0;
  int Rows = 0;
  std::vector<TerminalCell> Cells;
  int CursorColumn = -1;  // the terminal's cursor, -1 when hidden
  int CursorRow = -1;

  void Reset(int columns, int rows);
  TerminalCell& At(int column, int row) { return Cells[std::size_t(row) * std::size_t(Columns) + std::size_t(column)]; }
  const TerminalCell& At(int column, int row) const {
    return Cells[std::size_t(row) * std::size_t(Columns) + std::size_t(column)];
  }
};

// A cell whose glyph cannot be seen is a blank, so that colour changes of
// invisible glyphs cost nothing.
TerminalCell MakeCell(char32_t glyph, uint32_t foreground, uint32_t background);

// A DAC entry (6-bit components) as 0xRRGGBB, scaled as the monitor does.
uint32_t DacColour(const uint8_t* dac, uint8_t index);

// The colours a text attribute shows now: the attribute palette, the DAC,
// bit 7 as blink (in the current blink phase) or as bright background.
void TextColours(const DisplayState& display, uint8_t attribute, uint32_t& foreground, uint32_t& background);

// The text screen as characters, centred in the grid (which keeps its size).
// cursorOn: the cursor shape is enabled; the terminal's cursor shows it.
void DrawTextScreen(const DisplayState& display, bool cursorOn, TerminalGrid& grid);
// The part of it the viewport shows, centred where the grid is larger, with
// marks of the front end's own on the edges that hide rows or columns: the
// viewport has followed this frame already.
void DrawTextScreen(const DisplayState& display, bool cursorOn, const TerminalViewport& viewport,
                    TerminalGrid& grid);

// Where a 4:3 picture fits in the terminal, in cells; each cell is two
// pixels high. cellAspect is a cell's width over its height.
struct PictureFit {
  int Column = 0, Row = 0, Columns = 0, Rows = 0;
};
PictureFit FitPicture(int columns, int rows, double cellAspect);

// The picture resampled to width x height, each pixel the average of the
// area it covers.
void ScalePicture(const Picture& source, int width, int height, std::vector<uint32_t>& pixels);

// The same with its weights kept from call to call, and for a part of the
// result only: the pixels [x0, x1) x [y0, y1) of a width x height picture.
class PictureScaler {
 public:
  void Scale(const Picture& source, int width, int height, int x0, int y0, int x1, int y1,
             std::vector<uint32_t>& pixels);

  // For each destination pixel, the source pixels it covers and how much.
  struct Taps {
    std::vector<int> First, Count, Offset;
    std::vector<float> Weights;
  };

 private:
  Taps across_, down_;
  int sourceWidth_ = -1, sourceHeight_ = -1, width_ = -1, height_ = -1;
  std::vector<float> lines_;
};

// The picture as upper-half blocks (top pixel foreground, bottom background),
// scaled to fit and centred.
void DrawHalfBlocks(const Picture& picture, double cellAspect, TerminalGrid& grid);

// DrawHalfBlocks frame after frame: it keeps the last picture, so that when a
// few cells change (a blinking cursor) only the pixels they cover are scaled.
// It keeps the picture by swapping: the caller gets back an older buffer to
// compose the next frame into.
class HalfBlockPainter {
 public:
  void Draw(Picture& picture, double cellAspect, TerminalGrid& grid);

 private:
  PictureScaler scaler_;
  Picture last_;
  PictureFit fit_;
  std::vector<uint32_t> pixels_;
};

// The text screen as lines of colour text for a terminal's normal screen:
// trailing black blanks and blank rows cut, colours reset at each line end.
std::string FinalScreenText(const DisplayState& display);
// The same, each row cut at `columns` so that a narrower terminal does not
// wrap it into the next line (0: no limit), in the colours of `depth`.
std::string FinalScreenText(const DisplayState& display, int columns,
                            ColourDepth depth = ColourDepth::TrueColour);

}  // namespace pc
