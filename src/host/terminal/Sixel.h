// The picture in a terminal that shows sixel graphics (xterm -ti vt340,
// mlterm, foot, WezTerm, Windows Terminal, tmux with sixel): the frame as
// sixel images with colour registers from the picture's own colours (the 16
// of a text mode, up to 256 from the DAC), and after it only the bands of
// six pixel rows that changed. Images keep transparent what they do not
// paint, so a band left out stays as the terminal shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal/TerminalPixels.h"

namespace pc {

class SixelEncoder {
 public:
  // Erases our pixels with the text, on the way out, after a string
  // terminator that ends an image a frame may have left unfinished.
  static constexpr const char* Leave = "\x1b\\\x1b[2J";
  // A terminal scrolls when an image's lowest pixel row is on its last
  // pixel row or below; pictures keep this many rows clear of it.
  static constexpr int BottomMargin = 6;

  // The colour registers the terminal has; more colours than that are
  // shown as the nearest of the most used.
  void SetRegisters(int registers) { registers_ = registers > 0 ? registers : 256; }

  // The terminal's screen is unknown: the next frame clears it and is sent whole.
  void Invalidate() { valid_ = false; }

  // Appends what brings the terminal from the last frame to this one;
  // nothing when nothing changed.
  void Encode(const Picture& canvas, const PixelPlace& place, std::string& out);

  // Bands of six rows the last Encode painted.
  int BandsSent() const { return bandsSent_; }

 private:
  // One image over rect of the canvas, from the cell its top-left is in:
  // the bands with a changed row painted, the others left out.
  void Image(const Picture& canvas, const PixelRect& rect, std::string& out);
  // Registers for the colours of the pixels to paint, into index_.
  void Registers(const Picture& canvas, const PixelRect& rect, int firstRow, int rows, std::string& out);

  bool valid_ = false;
  int registers_ = 256;
  Picture shown_;
  PixelPlace place_;
  std::vector<PixelRect> rects_;
  std::vector<uint8_t> rowChanged_;
  int bandsSent_ = 0;
  // The image being made: a register for each pixel, and the colours.
  std::vector<uint16_t> index_;
  std::vector<uint32_t> colours_;
  std::vector<uint32_t> slots_;  // open hash of colour -> register
  std::vector<int> counts_;
  std::vector<uint16_t> present_;  // a colour's place in the band, plus one
  std::vector<uint16_t> inBand_;
  std::vector<uint8_t> sixels_;
};

}  // namespace pc
