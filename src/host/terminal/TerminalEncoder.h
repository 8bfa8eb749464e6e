// The bytes that bring a terminal from one frame to the next: only the cells
// that changed, in the colours the terminal has, with rows that moved sent
// as a scroll. Only the system's own sequences and the UTF-8 of the code
// page 437 glyphs are ever written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal/TerminalColours.h"
#include "host/terminal/TerminalScreen.h"

namespace pc {

class TerminalEncoder {
 public:
  explicit TerminalEncoder(ColourDepth depth = ColourDepth::TrueColour) : depth_(depth) {}

  // The terminal's screen is unknown (start, resize, resume): the next frame
  // clears it and draws every cell.
  void Invalidate() { valid_ = false; }

  // Appends the bytes that turn the terminal from the last frame into this
  // one, as one synchronized update; nothing when nothing changed.
  void Encode(const TerminalGrid& frame, std::string& out);

 private:
  // The frame in the terminal's colours, into wanted_.
  void Quantize(const TerminalGrid& frame);
  // Rows of the terminal that hold rows now wanted elsewhere are moved by a
  // scroll of the rows between them; false when no scroll pays.
  bool Scroll(std::string& out);
  void MoveTo(int column, int row, std::string& out);
  void Pen(uint32_t foreground, uint32_t background, bool needForeground, std::string& out);
  uint32_t Colour(uint32_t rgb);

  ColourDepth depth_;
  TerminalGrid wanted_;
  TerminalGrid shown_;
  std::vector<uint64_t> wantedHash_, shownHash_;
  std::vector<int> keptCost_;
  bool valid_ = false;
  bool cursorShown_ = false;
  // What the terminal holds between frames; unknown after Invalidate.
  uint32_t penForeground_ = TerminalDefaultColour;
  uint32_t penBackground_ = TerminalDefaultColour;
  int column_ = -1, row_ = -1;
  // The last colour looked up, as art repeats its colours cell after cell.
  uint32_t lastRgb_ = TerminalDefaultColour, lastColour_ = TerminalDefaultColour;
};

}  // namespace pc
