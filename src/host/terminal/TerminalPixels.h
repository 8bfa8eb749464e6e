// The monitor's picture for a terminal that shows pixels: where it goes in
// the terminal's pixel area, at what size, and what changed from one frame
// to the next. Both pixel encoders (KittyGraphics, Sixel) draw from this.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Display.h"

namespace pc {

// The picture in the terminal: its top-left corner in the terminal's pixels
// and its size there. Scale is the whole-number enlargement, 0 when the
// picture had to be made smaller than it is.
struct PixelFit {
  int X = 0, Y = 0, Width = 0, Height = 0;
  int Scale = 1;
  bool operator==(const PixelFit&) const = default;
};

// The most pixels a picture is drawn on, across and down (an 8K screen):
// a terminal that says it is larger gets the picture in the middle of it.
constexpr int MaxPixelWidth = 7680, MaxPixelHeight = 4320;

// The largest whole-number scale that fits areaWidth x areaHeight, centred;
// if even scale 1 does not fit, as large as fits with the picture's
// proportions kept.
PixelFit FitPixels(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

// The picture at the fit's size, each pixel the picture's pixel under its
// centre (nearest neighbour); `canvas` is resized to it.
void ScaleNearest(const Picture& picture, const PixelFit& fit, Picture& canvas);

// Where a pixel picture sits in a terminal, and the terminal's cells.
struct PixelPlace {
  int X = 0, Y = 0;                       // the canvas's top-left, in terminal pixels
  int CellWidth = 8, CellHeight = 16;     // one cell, in pixels
  bool operator==(const PixelPlace&) const = default;
};

struct PixelRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The parts of `now` that differ from `before` (pictures of one size): runs
// of changed rows, joined across gaps shorter than `joinGap` rows, each with
// the columns its rows change. rowChanged gets a flag for each row.
void ChangedRects(const Picture& before, const Picture& now, int joinGap, std::vector<PixelRect>& rects,
                  std::vector<uint8_t>& rowChanged);

}  // namespace pc
