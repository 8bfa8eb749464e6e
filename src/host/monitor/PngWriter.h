// A libpng writer that prints nothing of its own: a failure only jumps back
// (the caller says what failed), and a warning is dropped, so that no text of
// libpng's lands on a terminal that shows the picture.
#pragma once

#include <png.h>

namespace pc {

png_structp NewPngWriter();

}  // namespace pc
