/*
 * Decodes PNG files through libpng's simplified interface into one number per dot, and cuts ranges
 * of lines out of such pictures. A file that libpng rejects leaves the caller's picture untouched,
 * because it is filled only after decoding has succeeded.
 */
#include "support/PngRead.h"

#include <png.h>

#include <algorithm>
#include <vector>

namespace testing_support {

bool ReadPngFile(const std::filesystem::path& path, pc::Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Must come after the header is read, which sets the file's own format, and before
  // PNG_IMAGE_SIZE, which then counts three bytes a dot.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  picture.Width = int(image.width);
  picture.Height = int(image.height);
  picture.Pixels.resize(std::size_t(image.width) * image.height);
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i)
    picture.Pixels[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  return true;
}

pc::Picture Lines(const pc::Picture& picture, int first, int count) {
  pc::Picture part;
  part.Width = picture.Width;
  first = std::clamp(first, 0, picture.Height);
  // With 400 lines, first 390 and count 20 give 10.
  part.Height = std::clamp(count, 0, picture.Height - first);
  const auto begin = picture.Pixels.begin() + std::ptrdiff_t(first) * picture.Width;
  part.Pixels.assign(begin, begin + std::ptrdiff_t(part.Height) * picture.Width);
  return part;
}

}  // namespace testing_support
