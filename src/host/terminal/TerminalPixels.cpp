/*
 * Places a picture in a pixel area, resamples it to that size and finds which parts differ between
 * two pictures. The PixelFit from FitPixels sets the canvas size in ScaleNearest, and ChangedRects
 * compares two pictures row by row. Products of sizes are taken in 64 bits before dividing.
 */
#include "host/terminal/TerminalPixels.h"

#include <algorithm>
#include <cstring>

namespace pc {

PixelFit FitPixels(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
  PixelFit fit;
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) {
    fit.Scale = 0;
    return fit;
  }
  const int scale = std::min(areaWidth / pictureWidth, areaHeight / pictureHeight);
  if (scale >= 1) {
    fit.Scale = scale;
    fit.Width = pictureWidth * scale;
    fit.Height = pictureHeight * scale;
  } else {
    // The side that binds fills the area; the other keeps the proportions.
    fit.Scale = 0;
    // Cross-multiplied comparison of the two ratios, free of rounding. A 640x400 picture in
    // 320x300 gives 128000 <= 192000, so the width binds: 320x200, with Y = 50. The max keeps a
    // very flat picture at least one pixel high.
    if (int64_t(areaWidth) * pictureHeight <= int64_t(areaHeight) * pictureWidth) {
      fit.Width = areaWidth;
      fit.Height = std::max(1, int(int64_t(areaWidth) * pictureHeight / pictureWidth));
    } else {
      fit.Height = areaHeight;
      fit.Width = std::max(1, int(int64_t(areaHeight) * pictureWidth / pictureHeight));
    }
  }
  fit.X = (areaWidth - fit.Width) / 2;
  fit.Y = (areaHeight - fit.Height) / 2;
  return fit;
}

void ScaleNearest(const Picture& picture, const PixelFit& fit, Picture& canvas) {
  canvas.Width = fit.Width;
  canvas.Height = fit.Height;
  canvas.Pixels.resize(std::size_t(fit.Width) * std::size_t(fit.Height));
  if (fit.Width <= 0 || fit.Height <= 0 || picture.Width <= 0 || picture.Height <= 0) return;
  // At scale 1 the fit has the picture's own size, so the pixels are copied as they are.
  if (fit.Scale == 1) {
    canvas.Pixels = picture.Pixels;
    return;
  }
  // For each column of the canvas, the picture's column under its centre.
  static thread_local std::vector<int> columns;
  columns.resize(std::size_t(fit.Width));
  // Doubling both sides puts the centre x + 1/2 in whole numbers: 4 columns drawn on 2 take source
  // columns 1 and 3.
  for (int x = 0; x < fit.Width; ++x)
    columns[std::size_t(x)] = int((int64_t(2 * x + 1) * picture.Width) / (int64_t(2) * fit.Width));
  int lastSource = -1;
  for (int y = 0; y < fit.Height; ++y) {
    const int sy = int((int64_t(2 * y + 1) * picture.Height) / (int64_t(2) * fit.Height));
    uint32_t* out = canvas.Pixels.data() + std::size_t(y) * std::size_t(fit.Width);
    // Enlarged rows repeat their source row, so the finished canvas row just above is copied.
    if (sy == lastSource) {
      std::memcpy(out, out - fit.Width, sizeof(uint32_t) * std::size_t(fit.Width));
      continue;
    }
    lastSource = sy;
    const uint32_t* in = picture.Pixels.data() + std::size_t(sy) * std::size_t(picture.Width);
    for (int x = 0; x < fit.Width; ++x) out[x] = in[columns[std::size_t(x)]];
  }
}

void ChangedRects(const Picture& before, const Picture& now, int joinGap, std::vector<PixelRect>& rects,
                  std::vector<uint8_t>& rowChanged) {
  rects.clear();
  const int width = now.Width, height = now.Height;
  rowChanged.assign(std::size_t(std::max(0, height)), 0);
  // Pictures of different sizes give no rectangles and all flags 0, just as equal ones do.
  if (width <= 0 || height <= 0 || before.Width != width || before.Height != height) return;
  PixelRect run;
  int runLeft = width, runRight = -1, lastChanged = -1;
  const auto close = [&] {
    if (runRight >= 0) rects.push_back({runLeft, run.Y, runRight - runLeft + 1, lastChanged - run.Y + 1});
    runLeft = width;
    runRight = -1;
  };
  for (int y = 0; y < height; ++y) {
    const uint32_t* a = before.Pixels.data() + std::size_t(y) * std::size_t(width);
    const uint32_t* b = now.Pixels.data() + std::size_t(y) * std::size_t(width);
    if (std::memcmp(a, b, sizeof(uint32_t) * std::size_t(width)) == 0) continue;
    // Both scans end inside the row without a bounds check, because memcmp has just found a
    // difference.
    int left = 0, right = width - 1;
    while (a[left] == b[left]) ++left;
    while (a[right] == b[right]) --right;
    rowChanged[std::size_t(y)] = 1;
    // With joinGap 3, changed rows 3 and 6 share a rectangle, while rows 3 and 7 get one each.
    if (runRight >= 0 && y - lastChanged > joinGap) close();
    if (runRight < 0) run.Y = y;
    runLeft = std::min(runLeft, left);
    runRight = std::max(runRight, right);
    lastChanged = y;
  }
  close();
}

}  // namespace pc
