// PNG captures of the monitor, and tall pictures band by band, through libpng.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "host/monitor/Capture.h"
#include "host/monitor/Monitor.h"
#include "host/monitor/PngStream.h"
#include "host/monitor/PngWriter.h"
#include "platform/Machine.h"

namespace pc {

namespace {

// libpng's own handlers print its words ("Write Error") beside ours.
[[noreturn]] void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarned(png_structp, png_const_charp) {}

}  // namespace

png_structp NewPngWriter() {
  return png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
}

namespace {


// libpng reports errors by longjmp; nothing with a destructor may live
// between setjmp and the calls that can jump, so the rows are prepared first.
bool WriteRows(std::FILE* file, int width, int height, png_bytep* rows) {
  png_structp png = NewPngWriter();
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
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

bool WritePng(const std::string& path, const Picture& picture, std::string* why) {
  if (picture.Width <= 0 || picture.Height <= 0 ||
      picture.Pixels.size() != std::size_t(picture.Width) * std::size_t(picture.Height)) {
    if (why != nullptr) *why = "not written: no picture";
    return false;
  }
  std::vector<png_byte> bytes(picture.Pixels.size() * 3);
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
    const uint32_t p = picture.Pixels[i];
    bytes[i * 3] = png_byte(p >> 16);
    bytes[i * 3 + 1] = png_byte(p >> 8);
    bytes[i * 3 + 2] = png_byte(p);
  }
  std::vector<png_bytep> rows(std::size_t(picture.Height));
  for (int y = 0; y < picture.Height; ++y) rows[y] = bytes.data() + std::size_t(y) * picture.Width * 3;

  const std::string failed = ReplaceFile(
      path, [&](std::FILE* file) { return WriteRows(file, picture.Width, picture.Height, rows.data()); });
  if (why != nullptr) *why = failed;
  return failed.empty();
}

std::string CapturePng(Machine& machine, const std::string& path) {
  Picture picture;
  ComposeModePicture(machine.Display(), picture);
  std::string why;
  WritePng(path, picture, &why);
  return why;
}

}  // namespace pc

// ---------------------------------------------------------------- PngStream


namespace pc {
namespace {

// Each of these holds the setjmp for the libpng calls it makes, with nothing
// that has a destructor in between.
bool PngHeader(png_structp png, png_infop info, std::FILE* file, int width, int height, const png_color* colours,
               int count, png_text* texts, int textCount) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (textCount > 0) png_set_text(png, info, texts, textCount);
  png_init_io(png, file);
  // A long scroller is far taller than libpng's default limit for readers.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, count);
  // Palette pictures gain little from filters, and they cost time; zlib's
  // fast levels end at 3, which writes a scroller in two thirds of the
  // instructions of the default level for a file half as large again.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  return true;
}

bool PngLine(png_structp png, png_bytep line) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, line);
  return true;
}

bool PngEnd(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, nullptr);
  return true;
}

// Latin-1, as a tEXt chunk must be, when every character of the UTF-8 text
// is one; false when a chunk that takes UTF-8 (iTXt) is needed.
bool Latin1Of(const std::string& utf8, std::string& latin1) {
  latin1.clear();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      latin1 += char(b);
    } else if ((b == 0xC2 || b == 0xC3) && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
      latin1 += char((b & 0x03) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

PngStream::~PngStream() { Abandon(); }

void PngStream::Abandon() {
  if (png_ != nullptr) {
    png_structp png = static_cast<png_structp>(png_);
    png_infop info = static_cast<png_infop>(info_);
    png_destroy_write_struct(&png, &info);
    png_ = info_ = nullptr;
  }
  file_ = nullptr;
}

bool PngStream::Begin(std::FILE* file, int width, int height, const std::vector<uint32_t>& palette,
                      const std::vector<Text>& texts) {
  Abandon();
  if (file == nullptr || width <= 0 || height <= 0 || palette.empty() || palette.size() > 16) return false;
  file_ = file;
  png_structp png = NewPngWriter();
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  png_ = png;
  info_ = info;
  if (info == nullptr) return false;
  png_color colours[16];
  for (std::size_t i = 0; i < palette.size(); ++i)
    colours[i] = png_color{png_byte(palette[i] >> 16), png_byte(palette[i] >> 8), png_byte(palette[i])};
  width_ = width;
  height_ = height;
  written_ = 0;
  // libpng copies the texts; these only have to last the call.
  std::vector<std::string> latin1(texts.size());
  std::vector<png_text> chunks;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    png_text chunk{};
    chunk.key = const_cast<png_charp>(texts[i].first.c_str());
    if (Latin1Of(texts[i].second, latin1[i])) {
      chunk.compression = PNG_TEXT_COMPRESSION_NONE;
      chunk.text = const_cast<png_charp>(latin1[i].c_str());
      chunk.text_length = latin1[i].size();
    } else {
      chunk.compression = PNG_ITXT_COMPRESSION_NONE;
      chunk.text = const_cast<png_charp>(texts[i].second.c_str());
      chunk.itxt_length = texts[i].second.size();
      chunk.lang = const_cast<png_charp>("");
      chunk.lang_key = const_cast<png_charp>("");
    }
    chunks.push_back(chunk);
  }
  failed_ = !PngHeader(png, info, file_, width, height, colours, int(palette.size()), chunks.data(), int(chunks.size()));
  return !failed_;
}

bool PngStream::Write(const uint8_t* lines, int count) {
  if (failed_ || png_ == nullptr || count < 0 || written_ + count > height_) return false;
  png_structp png = static_cast<png_structp>(png_);
  const std::size_t bytes = std::size_t(width_ + 1) / 2;
  for (int y = 0; y < count; ++y) {
    // libpng takes a row it does not change through a pointer that is not const.
    if (!PngLine(png, const_cast<png_bytep>(lines + std::size_t(y) * bytes))) {
      failed_ = true;
      return false;
    }
  }
  written_ += count;
  return true;
}

bool PngStream::Finish() {
  const bool ok = !failed_ && png_ != nullptr && written_ == height_ && PngEnd(static_cast<png_structp>(png_));
  Abandon();
  return ok;
}

}  // namespace pc
