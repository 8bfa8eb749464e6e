/*
 * Gives tests a directory for their pictures and reads PNG files back through libpng. ReadPng
 * checks the signature, lets libpng decode into a byte buffer, and packs that into pixels only
 * once all of it has been read, so a failed read leaves the caller's picture as it was.
 */
#include "support/MonitorFixture.h"

namespace monitor_test {

std::filesystem::path OutputDirectory() {
  std::filesystem::path dir = std::filesystem::path(KESTREL_BINARY).parent_path() / "monitor";
  // A directory that already exists is no error; a real failure throws.
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace monitor_test

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace monitor_test {

bool ReadPng(const std::filesystem::path& path, pc::Picture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_byte signature[8] = {};
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    std::fclose(file);
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Allocated before setjmp so that a longjmp leaks nothing.
  std::vector<png_byte> bytes;
  std::vector<png_bytep> rows;
  // libpng reports its errors by jumping back here, so a failure in the reading calls below ends
  // in this cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  // The eight signature bytes have already been taken from the file.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const int width = int(png_get_image_width(png, info));
  const int height = int(png_get_image_height(png, info));
  // Other formats are refused, not converted: the buffer below counts on three bytes a pixel.
  const bool rgb8 = png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB;
  if (!rgb8 || width <= 0 || height <= 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  bytes.resize(std::size_t(width) * height * 3);
  rows.resize(std::size_t(height));
  for (int y = 0; y < height; ++y) rows[y] = bytes.data() + std::size_t(y) * width * 3;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  picture.Width = width;
  picture.Height = height;
  picture.Pixels.resize(std::size_t(width) * height);
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i)
    picture.Pixels[i] = uint32_t(bytes[i * 3]) << 16 | uint32_t(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2];
  return true;
}

}  // namespace monitor_test
