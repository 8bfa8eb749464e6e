// Placing the picture: a VGA monitor shows 720x400 and 320x200 alike on a
// 4:3 tube, so the dots are not square.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/window/Window.h"

namespace pc::window {

Rect FitPicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight, bool squarePixels) {
  if (windowWidth <= 0 || windowHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return {};
  if (squarePixels) {
    // The largest whole-number scale that fits; a window smaller than the
    // picture shrinks it, still with square dots.
    const int scale = std::min(windowWidth / pictureWidth, windowHeight / pictureHeight);
    int w = pictureWidth * scale, h = pictureHeight * scale;
    if (scale == 0) {
      w = windowWidth;
      h = int(int64_t(windowWidth) * pictureHeight / pictureWidth);
      if (h > windowHeight) {
        h = windowHeight;
        w = int(int64_t(windowHeight) * pictureWidth / pictureHeight);
      }
    }
    return Rect{(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
  }
  int w = windowWidth, h = windowWidth * 3 / 4;
  if (h > windowHeight) {
    h = windowHeight;
    w = windowHeight * 4 / 3;
  }
  // Whole-number scales give every dot the same size; take them when they
  // still look 4:3 and fill nearly as much of the window.
  const int sx = w / pictureWidth, sy = h / pictureHeight;
  if (sx >= 1 && sy >= 1) {
    const int iw = pictureWidth * sx, ih = pictureHeight * sy;
    const double aspect = double(iw) / ih / (4.0 / 3.0);
    if (std::abs(aspect - 1.0) <= 0.04 && double(iw) * ih >= 0.8 * double(w) * h) {
      w = iw;
      h = ih;
    }
  }
  return Rect{(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

}  // namespace pc::window
