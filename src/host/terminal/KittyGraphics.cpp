#include "host/terminal/KittyGraphics.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>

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

}  // namespace

void KittyEncoder::Send(const Picture& canvas, const PixelRect& rect, uint32_t id, int z, std::string& out) {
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
  // Art is long runs of a few colours: zlib at its fastest takes most of it.
  uLongf packedSize = compressBound(uLong(rgb_.size()));
  packed_.resize(packedSize);
  const bool packed = compress2(packed_.data(), &packedSize, rgb_.data(), uLong(rgb_.size()), 1) == Z_OK &&
                      packedSize < rgb_.size();
  const uint8_t* data = packed ? packed_.data() : rgb_.data();
  const std::size_t size = packed ? std::size_t(packedSize) : rgb_.size();

  // Placed at its cell, moved within it by the pixels left over.
  const int x = place_.X + rect.X, y = place_.Y + rect.Y;
  MoveTo(x / place_.CellWidth, y / place_.CellHeight, out);
  std::size_t done = 0;
  do {
    const std::size_t chunk = std::min(ChunkData, size - done);
    const bool more = done + chunk < size;
    out += "\x1b_G";
    if (done == 0) {
      out += "a=T,f=24,q=2,C=1";
      if (packed) out += ",o=z";
      AppendKey(out, 's', rect.Width);
      AppendKey(out, 'v', rect.Height);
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
    // Small images that would add up to more than a frame: a frame instead.
    whole = coveredArea_ + changed > area;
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
