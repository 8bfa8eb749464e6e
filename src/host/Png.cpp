// PNG captures of the monitor, through libpng.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "host/Capture.h"
#include "host/Monitor.h"
#include "platform/Machine.h"

namespace pc {
namespace {

// libpng reports errors by longjmp; nothing with a destructor may live
// between setjmp and the calls that can jump, so the rows are prepared first.
bool WriteRows(std::FILE* file, int width, int height, png_bytep* rows) {
  // With no callbacks passed, libpng falls back on its default error handling, which prints the
  // message and jumps to the buffer armed below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // The first pass gets 0 and goes on; an error in a later call lands here again with a non-zero
  // value. png and info are set before this point and not changed after it, so both still hold
  // good values to free.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// On success *why becomes empty. The size test comes first because the loops below trust Width and
// Height to describe Pixels.
bool WritePng(const std::string& path, const Picture& picture, std::string* why) {
  if (picture.Width <= 0 || picture.Height <= 0 ||
      picture.Pixels.size() != std::size_t(picture.Width) * std::size_t(picture.Height)) {
    if (why != nullptr) *why = "not written: no picture";
    return false;
  }
  std::vector<png_byte> bytes(picture.Pixels.size() * 3);
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
    // A pixel is 0xRRGGBB and each cast keeps the low byte: 0xFF8040 becomes FF, 80, 40.
    const uint32_t p = picture.Pixels[i];
    bytes[i * 3] = png_byte(p >> 16);
    bytes[i * 3 + 1] = png_byte(p >> 8);
    bytes[i * 3 + 2] = png_byte(p);
  }
  // The row pointers lead into bytes, which must not be resized until the write is done.
  std::vector<png_bytep> rows(std::size_t(picture.Height));
  for (int y = 0; y < picture.Height; ++y) rows[y] = bytes.data() + std::size_t(y) * picture.Width * 3;

  const std::string failed = ReplaceFile(
      path, [&](std::FILE* file) { return WriteRows(file, picture.Width, picture.Height, rows.data()); });
  if (why != nullptr) *why = failed;
  return failed.empty();
}

std::string CapturePng(Machine& machine, const std::string& path) {
  const DisplayState display = machine.Display();
  Picture picture = ComposePicture(display);
  if (display.Graphics && display.DoubleLines) {
    // The mode's own size: a doubled line is one line of the mode.
    const int width = picture.Width;
    for (int y = 0; y < picture.Height / 2; ++y) {
      std::copy_n(picture.Pixels.begin() + std::ptrdiff_t(2 * y * width), width,
                  picture.Pixels.begin() + std::ptrdiff_t(y * width));
    }
    picture.Height /= 2;
    // WritePng refuses a picture whose pixel count differs from Width times Height, so the spare
    // half has to go.
    picture.Pixels.resize(std::size_t(picture.Width) * std::size_t(picture.Height));
  }
  std::string why;
  WritePng(path, picture, &why);
  return why;
}

}  // namespace pc
