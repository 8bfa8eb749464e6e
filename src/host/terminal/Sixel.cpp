/*
 * Turns the difference between the last canvas shown and the new one into sixel escape sequences.
 * Encode decides between a full redraw and changed rectangles, then hands each to Image, which has
 * Registers reduce the rectangle's pixels to register numbers before it writes the bands with a
 * changed row. place_, rowChanged_, index_ and colours_ carry state between these steps, so Encode
 * must set place_ and rowChanged_ before Image runs, and Image must call Registers before it reads
 * index_.
 */
#include "host/terminal/Sixel.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace pc {
namespace {

void AppendNumber(std::string& out, int value) {
  // The longest int, -2147483648, takes 11 characters, so the conversion can't fail; to_chars
  // writes no terminator, hence the append up to result.ptr.
  char buffer[12];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// A channel in the sixel's percent, from the 6 bits the DAC holds: each of
// the 64 levels has a percent of its own.
int Percent(uint32_t channel) { return (int(channel >> 2) * 200 + 63) / 126; }

// n sixels of one pattern, run-length coded where that is shorter.
void AppendRun(std::string& out, char sixel, int n) {
  // Three sixels cost three characters either way ("!3~" or "~~~"); from four on the coded form is
  // shorter.
  if (n >= 4) {
    out += '!';
    AppendNumber(out, n);
    out += sixel;
  } else {
    out.append(std::size_t(n), sixel);
  }
}

// Colours are masked to 24 bits, so none can equal this marker.
constexpr uint32_t EmptySlot = 0xFFFFFFFFu;
constexpr std::size_t SlotCount = 4096;  // a power of two, well over 256 colours
// Keeping the table at most half full guarantees that a probe for a new colour ends at an empty
// slot, and keeps register numbers far below 0xFFFF, which marks a pixel outside the canvas.
constexpr std::size_t MaxColours = SlotCount / 2;

uint32_t Distance(uint32_t a, uint32_t b) {
  const int dr = int(a >> 16 & 255) - int(b >> 16 & 255), dg = int(a >> 8 & 255) - int(b >> 8 & 255),
            db = int(a & 255) - int(b & 255);
  return uint32_t(dr * dr + dg * dg + db * db);
}

}  // namespace

void SixelEncoder::Registers(const Picture& canvas, const PixelRect& rect, int firstRow, int rows, std::string& out) {
  slots_.assign(SlotCount * 2, EmptySlot);  // colour, register
  colours_.clear();
  counts_.clear();
  index_.resize(std::size_t(rect.Width) * std::size_t(rows));
  uint32_t lastColour = EmptySlot;
  uint16_t lastIndex = 0;
  for (int r = 0; r < rows; ++r) {
    const int y = firstRow + r;
    uint16_t* out16 = index_.data() + std::size_t(r) * std::size_t(rect.Width);
    if (y < 0 || y >= canvas.Height) {
      std::fill(out16, out16 + rect.Width, uint16_t(0xFFFF));
      continue;
    }
    const uint32_t* in = canvas.Pixels.data() + std::size_t(y) * std::size_t(canvas.Width) + std::size_t(rect.X);
    for (int x = 0; x < rect.Width; ++x) {
      const uint32_t c = in[x] & 0xFFFFFF;
      if (c != lastColour) {
        // The top 12 bits of the 32-bit product pick one of the 4096 slots; collisions step to the
        // next slot and wrap round.
        std::size_t slot = ((c * 0x9E3779B1u) >> 20) & (SlotCount - 1);
        while (slots_[slot * 2] != EmptySlot && slots_[slot * 2] != c) slot = (slot + 1) & (SlotCount - 1);
        if (slots_[slot * 2] == EmptySlot) {
          if (colours_.size() < MaxColours) {
            slots_[slot * 2] = c;
            slots_[slot * 2 + 1] = uint32_t(colours_.size());
            colours_.push_back(c);
            counts_.push_back(0);
            lastIndex = uint16_t(colours_.size() - 1);
          } else {
            // More colours than any picture of the monitor has: the nearest.
            uint32_t best = 0;
            for (uint32_t i = 1; i < colours_.size(); ++i)
              if (Distance(colours_[i], c) < Distance(colours_[best], c)) best = i;
            lastIndex = uint16_t(best);
          }
        } else {
          lastIndex = uint16_t(slots_[slot * 2 + 1]);
        }
        lastColour = c;
      }
      out16[x] = lastIndex;
      ++counts_[lastIndex];
    }
  }

  // Fewer registers than colours: the most used keep theirs, the others
  // take the nearest of those.
  const int kept = std::min(int(colours_.size()), registers_);
  if (int(colours_.size()) > kept) {
    std::vector<int> order(colours_.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so equally used colours stay in the order met. With counts 5, 9, 2 and two
    // registers, colour 1 gets register 0, colour 0 gets register 1, and colour 2 takes the nearer
    // of them.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts_[a] > counts_[b]; });
    std::vector<uint16_t> remap(colours_.size());
    std::vector<uint32_t> keptColours;
    for (int i = 0; i < kept; ++i) {
      remap[std::size_t(order[std::size_t(i)])] = uint16_t(i);
      keptColours.push_back(colours_[std::size_t(order[std::size_t(i)])]);
    }
    for (std::size_t i = std::size_t(kept); i < order.size(); ++i) {
      const uint32_t c = colours_[std::size_t(order[i])];
      uint16_t best = 0;
      for (int k = 1; k < kept; ++k)
        if (Distance(keptColours[std::size_t(k)], c) < Distance(keptColours[best], c)) best = uint16_t(k);
      remap[std::size_t(order[i])] = best;
    }
    // Pixels outside the canvas must be skipped here: 0xFFFF would index past the end of remap.
    for (uint16_t& v : index_)
      if (v != 0xFFFF) v = remap[v];
    colours_ = std::move(keptColours);
  }

  // Pure red 0xAA0000 in register 0 becomes "#0;2;67;0;0".
  for (std::size_t i = 0; i < colours_.size(); ++i) {
    const uint32_t c = colours_[i];
    out += '#';
    AppendNumber(out, int(i));
    out += ";2;";
    AppendNumber(out, Percent(c >> 16 & 255));
    out += ';';
    AppendNumber(out, Percent(c >> 8 & 255));
    out += ';';
    AppendNumber(out, Percent(c & 255));
  }
}

void SixelEncoder::Image(const Picture& canvas, const PixelRect& rect, std::string& out) {
  const int tx = place_.X + rect.X, ty = place_.Y + rect.Y;
  const int column = tx / place_.CellWidth, row = ty / place_.CellHeight;
  // An image can start only at a cell, so the pixels left of the rectangle are sent as blanks:
  // with tx 13 and cells 10 wide, column is 1 and lead is 3.
  const int lead = tx - column * place_.CellWidth;
  // The image's first row on the canvas (above it when the cell's top is).
  const int top = row * place_.CellHeight - place_.Y;
  const int rows = rect.Y + rect.Height - top;
  const int bands = (rows + 5) / 6;

  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  // The second parameter, 1, leaves unpainted pixels as they are, which skipped bands and the lead
  // rely on.
  out += "H\x1bP0;1;0q\"1;1;";
  AppendNumber(out, lead + rect.Width);
  out += ';';
  AppendNumber(out, rows);
  // Whole bands are indexed, even past the rectangle's last row, because the loops below read six
  // rows for each band.
  Registers(canvas, rect, top, bands * 6, out);

  present_.assign(colours_.size(), 0);
  int pendingNewLines = 0;
  for (int band = 0; band < bands; ++band) {
    const int first = top + band * 6;
    bool changed = false;
    for (int k = 0; k < 6 && !changed; ++k) {
      const int y = first + k;
      // The range test comes first because y can be negative or past the canvas, where rowChanged_
      // has no entry.
      changed = y >= rect.Y && y < rect.Y + rect.Height && rowChanged_[std::size_t(y)];
    }
    if (!changed) {
      ++pendingNewLines;
      continue;
    }
    // One '-' for each band stepped over: if bands 0 and 1 are skipped, band 2 is preceded by
    // "--". Skipped bands at the end write none.
    out.append(std::size_t(pendingNewLines), '-');
    pendingNewLines = 1;
    ++bandsSent_;

    // The band's colours in the order met, and for each a line of sixels
    // made in one pass over the six rows.
    const std::size_t width = std::size_t(rect.Width);
    const uint16_t* lines = index_.data() + std::size_t(band) * 6 * width;
    inBand_.clear();
    for (std::size_t i = 0; i < 6 * width; ++i) {
      const uint16_t v = lines[i];
      if (v != 0xFFFF && !present_[v]) {
        present_[v] = uint16_t(inBand_.size() + 1);
        inBand_.push_back(v);
      }
    }
    sixels_.assign(inBand_.size() * width, 0);
    for (int k = 0; k < 6; ++k)
      for (std::size_t x = 0; x < width; ++x) {
        const uint16_t v = lines[std::size_t(k) * width + x];
        // Bit 0 is the band's top row: a colour in rows 0 and 2 gives 5, sent as 63 + 5, 'D'.
        if (v != 0xFFFF) sixels_[std::size_t(present_[v] - 1) * width + x] |= uint8_t(1 << k);
      }
    for (std::size_t n = 0; n < inBand_.size(); ++n) {
      const uint16_t colour = inBand_[n];
      // Cleared for the next band, which takes zero to mean a colour not met yet.
      present_[colour] = 0;
      // '$' goes back to the band's left edge, so the next colour is laid over the same six rows.
      if (n > 0) out += '$';
      out += '#';
      AppendNumber(out, colour);
      // A run of blanks is written only when something follows it.
      const uint8_t* bits = sixels_.data() + n * width;
      char run = '?';
      // Starting with the lead as a run of blanks merges it with blank pixels that follow; the
      // length is 0 when there is neither.
      int length = lead;
      for (std::size_t x = 0; x < width; ++x) {
        const char sixel = char(63 + bits[x]);
        if (sixel == run) {
          ++length;
          continue;
        }
        if (length > 0) AppendRun(out, run, length);
        run = sixel;
        length = 1;
      }
      if (run != '?') AppendRun(out, run, length);
    }
  }
  out += "\x1b\\";
}

void SixelEncoder::Encode(const Picture& canvas, const PixelPlace& place, std::string& out) {
  bandsSent_ = 0;
  if (canvas.Width <= 0 || canvas.Height <= 0) return;
  const bool whole = !valid_ || !(place == place_) || canvas.Width != shown_.Width || canvas.Height != shown_.Height;
  if (whole) {
    rects_.assign(1, {0, 0, canvas.Width, canvas.Height});
    rowChanged_.assign(std::size_t(canvas.Height), 1);
  } else {
    // Rows apart by less than two bands go as one image.
    ChangedRects(shown_, canvas, 12, rects_, rowChanged_);
    if (rects_.empty()) return;
  }
  out += "\x1b[?2026h";
  // Attributes are reset first so that the erase doesn't fill the screen with a leftover
  // background colour.
  if (whole) out += "\x1b[0m\x1b[2J";
  place_ = place;
  for (const PixelRect& rect : rects_) Image(canvas, rect, out);
  out += "\x1b[?2026l";
  // From here the frame counts as shown, though it is only in out; a caller that discards those
  // bytes must call Invalidate.
  valid_ = true;
  shown_.Width = canvas.Width;
  shown_.Height = canvas.Height;
  shown_.Pixels = canvas.Pixels;
}

}  // namespace pc
