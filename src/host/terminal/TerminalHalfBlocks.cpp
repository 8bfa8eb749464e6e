// Pictures in a terminal: each cell an upper-half block, its foreground the
// top pixel and its background the bottom one, the picture scaled to fit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "host/terminal/TerminalScreen.h"

namespace pc {
namespace {

constexpr char32_t UpperHalfBlock = U'\u2580';

// Lists, for each destination pixel, the run of source pixels it covers and the share of each.
// From 3 pixels to 2 the step is 1.5, so the first takes source 0 at 2/3 and source 1 at 1/3. Both
// sizes must be above zero.
PictureScaler::Taps MakeTaps(int source, int destination) {
  PictureScaler::Taps taps;
  taps.First.resize(std::size_t(destination));
  taps.Count.resize(std::size_t(destination));
  taps.Offset.resize(std::size_t(destination));
  const double step = double(source) / destination;
  for (int j = 0; j < destination; ++j) {
    const double x0 = j * step, x1 = (j + 1) * step;
    const int first = std::min(source - 1, int(std::floor(x0)));
    // Kept within the source if rounding pushes x1 past its end, and never before first, so each
    // pixel has at least one tap.
    const int last = std::max(first, std::min(source - 1, int(std::ceil(x1)) - 1));
    taps.First[std::size_t(j)] = first;
    taps.Count[std::size_t(j)] = last - first + 1;
    // Weights is one flat array for all pixels, so the start of this run is noted before its
    // weights are added.
    taps.Offset[std::size_t(j)] = int(taps.Weights.size());
    for (int i = first; i <= last; ++i) {
      const double covered = std::min(x1, double(i + 1)) - std::max(x0, double(i));
      // Dividing by the step makes the weights of a pixel add up to about 1, which keeps the
      // brightness.
      taps.Weights.push_back(float(std::max(0.0, covered) / step));
    }
  }
  return taps;
}

void DrawCells(const std::vector<uint32_t>& pixels, const PictureFit& fit, TerminalGrid& grid) {
  for (int row = 0; row < fit.Rows; ++row) {
    // Each cell row takes two pixel rows, so pixels must hold fit.Columns by fit.Rows * 2 entries.
    const uint32_t* top = pixels.data() + std::size_t(row * 2) * std::size_t(fit.Columns);
    const uint32_t* bottom = top + fit.Columns;
    for (int column = 0; column < fit.Columns; ++column)
      grid.At(fit.Column + column, fit.Row + row) = MakeCell(UpperHalfBlock, top[column], bottom[column]);
  }
}

}  // namespace

// Finds the largest centred 4:3 box. With 80 by 25 cells of aspect 0.5 the pixels are square: 50
// high gives 67 wide, placed at column 6. With only 40 columns, the width sets the height: 30
// pixels, or 15 rows from row 5.
PictureFit FitPicture(int columns, int rows, double cellAspect) {
  PictureFit fit;
  if (columns <= 0 || rows <= 0) return fit;
  // Written as a negation so that a NaN also falls back to 0.5.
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
  // Negative sizes become 0 here, since cast to size_t they would ask for a huge buffer.
  pixels.assign(std::size_t(std::max(0, width)) * std::size_t(std::max(0, height)), 0);
  PictureScaler scaler;
  scaler.Scale(source, width, height, 0, 0, width, height, pixels);
}

// Redraws only the pixels from x0, y0 up to but not including x1, y1, in destination coordinates.
// The rest of the buffer keeps its contents, as it does in full when the region is empty or a
// buffer is too small.
void PictureScaler::Scale(const Picture& source, int width, int height, int x0, int y0, int x1, int y1,
                          std::vector<uint32_t>& pixels) {
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  x1 = std::min(width, x1);
  y1 = std::min(height, y1);
  if (x0 >= x1 || y0 >= y1 || source.Width <= 0 || source.Height <= 0 ||
      source.Pixels.size() < std::size_t(source.Width) * std::size_t(source.Height) ||
      pixels.size() < std::size_t(width) * std::size_t(height))
    return;
  // The taps depend only on the two sizes of an axis, so they are reused until one of them
  // changes.
  if (source.Width != sourceWidth_ || width != width_) {
    across_ = MakeTaps(source.Width, width);
    sourceWidth_ = source.Width;
    width_ = width;
  }
  if (source.Height != sourceHeight_ || height != height_) {
    down_ = MakeTaps(source.Height, height);
    sourceHeight_ = source.Height;
    height_ = height;
  }

  // Across first, on the source lines the region needs, into three float
  // channels; then down.
  const int firstLine = down_.First[std::size_t(y0)];
  // Source runs move only forward as y grows, so the first and last rows of the region bound every
  // line needed.
  const int lastLine = down_.First[std::size_t(y1 - 1)] + down_.Count[std::size_t(y1 - 1)] - 1;
  const int span = x1 - x0;
  // Holds the region alone: line y is stored at y - firstLine and pixel x at x - x0, three floats
  // each. Every float is written below, so old contents do not matter.
  lines_.resize(std::size_t(lastLine - firstLine + 1) * std::size_t(span) * 3);
  for (int y = firstLine; y <= lastLine; ++y) {
    const uint32_t* in = source.Pixels.data() + std::size_t(y) * std::size_t(source.Width);
    float* out = lines_.data() + std::size_t(y - firstLine) * std::size_t(span) * 3;
    for (int x = x0; x < x1; ++x) {
      float r = 0, g = 0, b = 0;
      const float* w = across_.Weights.data() + across_.Offset[std::size_t(x)];
      const uint32_t* p = in + across_.First[std::size_t(x)];
      for (int k = 0; k < across_.Count[std::size_t(x)]; ++k) {
        r += w[k] * float((p[k] >> 16) & 0xFF);
        g += w[k] * float((p[k] >> 8) & 0xFF);
        b += w[k] * float(p[k] & 0xFF);
      }
      float* o = out + std::size_t(x - x0) * 3;
      o[0] = r;
      o[1] = g;
      o[2] = b;
    }
  }
  // Clamped so that no channel can spill into its neighbour when they are packed together.
  const auto channel = [](float v) { return uint32_t(std::clamp(int(std::lround(v)), 0, 255)); };
  for (int y = y0; y < y1; ++y) {
    const float* w = down_.Weights.data() + down_.Offset[std::size_t(y)];
    const int first = down_.First[std::size_t(y)];
    for (int x = x0; x < x1; ++x) {
      float r = 0, g = 0, b = 0;
      for (int k = 0; k < down_.Count[std::size_t(y)]; ++k) {
        const float* p = lines_.data() + (std::size_t(first + k - firstLine) * std::size_t(span) + std::size_t(x - x0)) * 3;
        r += w[k] * p[0];
        g += w[k] * p[1];
        b += w[k] * p[2];
      }
      pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = channel(r) << 16 | channel(g) << 8 | channel(b);
    }
  }
}

// A new painter has no earlier pixels, so it scales the whole picture. The copy is needed because
// Draw swaps away the picture it is given.
void DrawHalfBlocks(const Picture& picture, double cellAspect, TerminalGrid& grid) {
  HalfBlockPainter painter;
  Picture copy = picture;
  painter.Draw(copy, cellAspect, grid);
}

// Scales only what changed since the last call, but writes every cell of the fitted box. It keeps
// the picture by swapping, so the caller is left with the previous one and must refill it before
// the next call. When nothing fits, the picture is not swapped.
void HalfBlockPainter::Draw(Picture& picture, double cellAspect, TerminalGrid& grid) {
  const PictureFit fit = FitPicture(grid.Columns, grid.Rows, cellAspect);
  if (fit.Columns <= 0 || fit.Rows <= 0) return;
  const int width = fit.Columns, height = fit.Rows * 2;
  int x0 = 0, y0 = 0, x1 = width, y1 = height;

  // Old pixels can be reused only if the box, the source size and the buffer all match; otherwise
  // everything is scaled again.
  const bool sameShape = fit.Column == fit_.Column && fit.Row == fit_.Row && fit.Columns == fit_.Columns &&
                         fit.Rows == fit_.Rows && picture.Width == last_.Width && picture.Height == last_.Height &&
                         picture.Pixels.size() == last_.Pixels.size() &&
                         pixels_.size() == std::size_t(width) * std::size_t(height);
  if (sameShape) {
    // The box of source pixels that changed, mapped to the pixels it touches.
    int bx0 = picture.Width, by0 = picture.Height, bx1 = -1, by1 = -1;
    for (int y = 0; y < picture.Height; ++y) {
      const uint32_t* now = picture.Pixels.data() + std::size_t(y) * std::size_t(picture.Width);
      const uint32_t* then = last_.Pixels.data() + std::size_t(y) * std::size_t(picture.Width);
      if (std::memcmp(now, then, std::size_t(picture.Width) * sizeof(uint32_t)) == 0) continue;
      // The line is known to differ somewhere, so both searches below stop without a bounds check.
      int left = 0, right = picture.Width - 1;
      while (now[left] == then[left]) ++left;
      while (now[right] == then[right]) --right;
      bx0 = std::min(bx0, left);
      bx1 = std::max(bx1, right);
      by0 = std::min(by0, y);
      by1 = y;
    }
    if (bx1 < 0) {
      // The empty region makes Scale return at once, and the cells are drawn from the pixels
      // already held.
      x1 = y1 = 0;  // nothing changed
    } else {
      const double sx = double(width) / picture.Width, sy = double(height) / picture.Height;
      // The extra pixel on each side covers rounding, and Scale clips what falls outside. From 640
      // source pixels to 80, a change in column 320 redraws pixels 39 to 41.
      x0 = int(std::floor(bx0 * sx)) - 1;
      x1 = int(std::ceil((bx1 + 1) * sx)) + 1;
      y0 = int(std::floor(by0 * sy)) - 1;
      y1 = int(std::ceil((by1 + 1) * sy)) + 1;
    }
  } else {
    pixels_.assign(std::size_t(width) * std::size_t(height), 0);
  }
  scaler_.Scale(picture, width, height, x0, y0, x1, y1, pixels_);
  // Only after Scale, which still reads the new picture. From here on last_ matches pixels_, which
  // the next comparison relies on.
  std::swap(last_, picture);
  fit_ = fit;
  DrawCells(pixels_, fit, grid);
}

}  // namespace pc
