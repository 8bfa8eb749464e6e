#include "host/terminal/KittyGraphics.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <csetjmp>

#include "host/monitor/PngWriter.h"

namespace pc {
namespace {

void AppendNumber(std::string& out, int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendKey(std::string& out, char key, int64_t value) {
  out += ',';
  out += key;
  out += '=';
  AppendNumber(out, value);
}

constexpr char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void AppendBase64(std::string& out, const uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
    out += Base64Digits[v >> 18];
    out += Base64Digits[(v >> 12) & 63];
    out += Base64Digits[(v >> 6) & 63];
    out += Base64Digits[v & 63];
  }
  if (i < size) {
    const uint32_t v = uint32_t(data[i]) << 16 | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0);
    out += Base64Digits[v >> 18];
    out += Base64Digits[(v >> 12) & 63];
    out += i + 1 < size ? Base64Digits[(v >> 6) & 63] : '=';
    out += '=';
  }
}

// The protocol's limit for one escape sequence's payload.
constexpr std::size_t ChunkBytes = 4096;
// 3 bytes of data a chunk's 4 characters.
constexpr std::size_t ChunkData = ChunkBytes / 4 * 3;

void MoveTo(int column, int row, std::string& out) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

void ToMemory(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// A PNG of palette dots (4 bits for up to 16 colours, else 8); false if
// libpng fails. Nothing with a destructor lives between setjmp and the
// calls that can jump.
bool PalettePng(const uint8_t* dots, int width, int height, const png_color* palette, int colours,
                std::vector<uint8_t>& out, std::vector<png_bytep>& rows) {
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
  const int depth = colours <= 16 ? 4 : 8;
  png_set_write_fn(png, &out, ToMemory, nullptr);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colours);
  png_write_info(png, info);
  const std::size_t stride = depth == 4 ? (std::size_t(width) + 1) / 2 : std::size_t(width);
  for (int y = 0; y < height; ++y) rows[std::size_t(y)] = const_cast<png_bytep>(dots + std::size_t(y) * stride);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// The rectangle as palette dots when it has at most 256 colours (every
// picture of the monitor has), into packed_ as a PNG; false otherwise.
bool KittyEncoder::Palette(const Picture& canvas, const PixelRect& rect) {
  uint32_t colours[256];
  int count = 0;
  slotColour_.assign(1024, 0xFFFFFFFFu);
  slotIndex_.resize(1024);
  uint32_t last = 0xFFFFFFFFu;
  int lastIndex = 0;
  indices_.resize(std::size_t(rect.Width) * std::size_t(rect.Height));
  uint8_t* dot = indices_.data();
  for (int y = rect.Y; y < rect.Y + rect.Height; ++y) {
    const uint32_t* row = canvas.Pixels.data() + std::size_t(y) * std::size_t(canvas.Width) + std::size_t(rect.X);
    for (int x = 0; x < rect.Width; ++x) {
      const uint32_t c = row[x] & 0xFFFFFF;
      if (c != last) {
        // An open hash of the colours met so far.
        std::size_t slot = ((c * 0x9E3779B1u) >> 22) & 1023;
        while (slotColour_[slot] != 0xFFFFFFFFu && slotColour_[slot] != c) slot = (slot + 1) & 1023;
        if (slotColour_[slot] == 0xFFFFFFFFu) {
          if (count == 256) return false;
          slotColour_[slot] = c;
          slotIndex_[slot] = uint8_t(count);
          colours[count++] = c;
        }
        last = c;
        lastIndex = slotIndex_[slot];
      }
      *dot++ = uint8_t(lastIndex);
    }
  }
  png_color palette[256];
  for (int i = 0; i < count; ++i) palette[i] = {png_byte(colours[i] >> 16), png_byte(colours[i] >> 8), png_byte(colours[i])};
  if (count <= 16) {
    // Two dots a byte, the left one high.
    const std::size_t stride = (std::size_t(rect.Width) + 1) / 2;
    for (int y = 0; y < rect.Height; ++y) {
      const uint8_t* in = indices_.data() + std::size_t(y) * std::size_t(rect.Width);
      uint8_t* out = indices_.data() + std::size_t(y) * stride;
      for (int x = 0; x < rect.Width; x += 2)
        out[x / 2] = uint8_t(in[x] << 4 | (x + 1 < rect.Width ? in[x + 1] : 0));
    }
  }
  packed_.clear();
  rows_.resize(std::size_t(rect.Height));
  return PalettePng(indices_.data(), rect.Width, rect.Height, palette, count, packed_, rows_);
}

void KittyEncoder::Send(const Picture& canvas, const PixelRect& rect, uint32_t id, int z, std::string& out) {
  // A palette PNG is the smallest and quickest to make; RGB through zlib
  // for a picture of more colours than a palette holds.
  const bool png = Palette(canvas, rect);
  bool packed = false;
  if (!png) {
    rgb_.resize(std::size_t(rect.Width) * std::size_t(rect.Height) * 3);
    uint8_t* p = rgb_.data();
    for (int y = rect.Y; y < rect.Y + rect.Height; ++y) {
      const uint32_t* row = canvas.Pixels.data() + std::size_t(y) * std::size_t(canvas.Width) + std::size_t(rect.X);
      for (int x = 0; x < rect.Width; ++x, p += 3) {
        p[0] = uint8_t(row[x] >> 16);
        p[1] = uint8_t(row[x] >> 8);
        p[2] = uint8_t(row[x]);
      }
    }
    uLongf packedSize = compressBound(uLong(rgb_.size()));
    packed_.resize(packedSize);
    packed = compress2(packed_.data(), &packedSize, rgb_.data(), uLong(rgb_.size()), 1) == Z_OK &&
             packedSize < rgb_.size();
    if (packed) packed_.resize(packedSize);
  }
  const uint8_t* data = png || packed ? packed_.data() : rgb_.data();
  const std::size_t size = png || packed ? packed_.size() : rgb_.size();

  // Placed at its cell, moved within it by the pixels left over.
  const int x = place_.X + rect.X, y = place_.Y + rect.Y;
  MoveTo(x / place_.CellWidth, y / place_.CellHeight, out);
  std::size_t done = 0;
  do {
    const std::size_t chunk = std::min(ChunkData, size - done);
    const bool more = done + chunk < size;
    out += "\x1b_G";
    if (done == 0) {
      out += png ? "a=T,f=100,q=2,C=1" : "a=T,f=24,q=2,C=1";
      if (packed) out += ",o=z";
      // A PNG says its own size.
      if (!png) {
        AppendKey(out, 's', rect.Width);
        AppendKey(out, 'v', rect.Height);
      }
      AppendKey(out, 'i', id);
      AppendKey(out, 'p', 1);
      AppendKey(out, 'z', z);
      AppendKey(out, 'X', x % place_.CellWidth);
      AppendKey(out, 'Y', y % place_.CellHeight);
      if (more) out += ",m=1";
    } else {
      out += more ? "m=1" : "m=0";
    }
    out += ';';
    AppendBase64(out, data + done, chunk);
    out += "\x1b\\";
    done += chunk;
  } while (done < size);
}

void KittyEncoder::Delete(uint32_t id, std::string& out) {
  out += "\x1b_Ga=d,d=I,q=2";
  AppendKey(out, 'i', id);
  out += "\x1b\\";
}

void KittyEncoder::Encode(const Picture& canvas, const PixelPlace& place, std::string& out) {
  if (canvas.Width <= 0 || canvas.Height <= 0) return;
  const int64_t area = int64_t(canvas.Width) * canvas.Height;
  bool whole = !valid_ || !(place == place_) || canvas.Width != shown_.Width || canvas.Height != shown_.Height;
  if (!whole) {
    // Rows apart by less than a few cells' worth go as one image.
    ChangedRects(shown_, canvas, 4, rects_, rowChanged_);
    if (rects_.empty()) return;
    int64_t changed = 0;
    for (const PixelRect& r : rects_) changed += int64_t(r.Width) * r.Height;
    // Small images that would add up to more than a frame, or to more
    // placements than a terminal draws quickly: a frame instead.
    constexpr std::size_t MaxImages = 64;
    whole = coveredArea_ + changed > area || live_.size() + rects_.size() > MaxImages;
  }

  out += "\x1b[?2026h";
  if (whole) {
    if (!valid_) {
      // Whatever the screen held (text, images of an earlier run) goes.
      out += "\x1b[0m\x1b[2J";
      out += DeleteAll;
      live_.clear();
    }
    place_ = place;
    const uint32_t id = nextId_++;
    nextZ_ = 0;
    Send(canvas, {0, 0, canvas.Width, canvas.Height}, id, nextZ_++, out);
    // The new frame is shown before the old images go, so nothing flickers.
    for (const Image& image : live_) Delete(image.Id, out);
    live_.assign(1, {id, {0, 0, canvas.Width, canvas.Height}});
    coveredArea_ = 0;
    valid_ = true;
  } else {
    for (const PixelRect& rect : rects_) {
      const uint32_t id = nextId_++;
      Send(canvas, rect, id, nextZ_++, out);
      // Small images this one hides entirely are of no more use.
      const auto hidden = [&](const Image& image) {
        const PixelRect& r = image.Rect;
        const bool inside = r.X >= rect.X && r.Y >= rect.Y &&
                            r.X + r.Width <= rect.X + rect.Width && r.Y + r.Height <= rect.Y + rect.Height;
        if (inside) {
          Delete(image.Id, out);
          coveredArea_ -= int64_t(r.Width) * r.Height;
        }
        return inside;
      };
      live_.erase(std::remove_if(live_.begin() + 1, live_.end(), hidden), live_.end());
      live_.push_back({id, rect});
      coveredArea_ += int64_t(rect.Width) * rect.Height;
    }
  }
  out += "\x1b[?2026l";
  shown_.Width = canvas.Width;
  shown_.Height = canvas.Height;
  shown_.Pixels = canvas.Pixels;
}

}  // namespace pc
