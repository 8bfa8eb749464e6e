// The monitor: one frame of pixels from the state the VGA shows.
#include "host/monitor/Monitor.h"

#include <array>
#include <cstring>

#include "platform/vga/RomFonts.h"

namespace pc {
namespace {

// A 6-bit DAC component on an 8-bit channel: 0 -> 0, 63 -> 255, evenly.
constexpr uint32_t Scale6(uint8_t v) {
  // Only the low six bits count, so 64 gives the same as 0.
  v &= 63;
  // The top two bits fill the two freed low bits: 32 becomes 128 | 2 = 130, and 63 becomes 252 | 3
  // = 255.
  return uint32_t((v << 2) | (v >> 4));
}

// Expands the 256 three-byte DAC entries once per frame, so each dot then costs one lookup.
// Without a DAC every colour is black.
std::array<uint32_t, 256> DacColours(const uint8_t* dac) {
  std::array<uint32_t, 256> rgb{};
  if (dac == nullptr) return rgb;
  for (int i = 0; i < 256; ++i)
    rgb[i] = Scale6(dac[i * 3]) << 16 | Scale6(dac[i * 3 + 1]) << 8 | Scale6(dac[i * 3 + 2]);
  return rgb;
}

// For each byte of glyph dots, a mask per dot: all ones where it is lit, so
// a dot is bg ^ ((fg ^ bg) & mask) with no branch.
constexpr std::array<std::array<uint32_t, 8>, 256> DotMasks() {
  std::array<std::array<uint32_t, 8>, 256> t{};
  // Bit 7 is the leftmost dot, so 0x80 lights only entry 0.
  for (int b = 0; b < 256; ++b)
    for (int x = 0; x < 8; ++x) t[b][x] = (b >> (7 - x)) & 1 ? 0xFFFFFFFFu : 0u;
  return t;
}
constexpr std::array<std::array<uint32_t, 8>, 256> kDotMasks = DotMasks();

// Line-graphics characters: their ninth dot repeats the eighth.
constexpr bool ExtendsNinthDot(uint8_t c) { return c >= 0xC0 && c <= 0xDF; }

void ComposeCells(const DisplayState& d, Picture& p);

// Panned by pixels: the lines one cell wider, shifted left by the panning.
void ComposeText(const DisplayState& d, Picture& p) {
  // A column count of zero or less must go this way too: ComposeCells replaces it with 80, while
  // the code below would count from it.
  if (d.TextPanning == 0 || d.PannedCells == nullptr || d.Columns <= 0) {
    ComposeCells(d, p);
    return;
  }
  // Only the column count and the cells change in the copy, so the cursor is drawn in the wide
  // picture and shifts with the text.
  DisplayState wide = d;
  wide.Columns = d.Columns + 1;
  wide.TextCells = d.PannedCells;
  Picture whole;
  ComposeCells(wide, whole);
  // Must follow the same rule as in ComposeCells, or the copied lines would not fit the cells.
  const int cellWidth = d.CharWidth == 8 ? 8 : 9;
  p.Width = d.Columns * cellWidth;
  p.Height = whole.Height;
  p.Pixels.resize(std::size_t(p.Width) * std::size_t(p.Height));
  // The shift stays below one cell, so a line never reads past the extra column: with 80 columns
  // of 9 dots, 8 + 720 is within the 729 of the wide line.
  const int shift = d.TextPanning < cellWidth ? d.TextPanning : cellWidth - 1;
  for (int y = 0; y < p.Height; ++y)
    std::memcpy(&p.Pixels[std::size_t(y) * std::size_t(p.Width)],
                &whole.Pixels[std::size_t(y) * std::size_t(whole.Width) + std::size_t(shift)],
                std::size_t(p.Width) * sizeof(uint32_t));
}

void ComposeCells(const DisplayState& d, Picture& p) {
  // Sizes out of range fall back to 9x16 cells and 80x25 characters, which makes 720x400.
  const int cellWidth = d.CharWidth == 8 ? 8 : 9;
  const int cellHeight = d.CharHeight > 0 && d.CharHeight <= 32 ? d.CharHeight : 16;
  const int columns = d.Columns > 0 ? d.Columns : 80;
  const int rows = d.Rows > 0 ? d.Rows : 25;
  p.Width = columns * cellWidth;
  p.Height = rows * cellHeight;
  if (d.TextCells == nullptr) {
    // A reused picture still holds the last frame, so it is cleared here. The return also keeps
    // the cursor code from reading a missing cell.
    p.Pixels.assign(std::size_t(p.Width) * p.Height, 0);
    return;
  }
  p.Pixels.resize(std::size_t(p.Width) * p.Height);

  // Without a loaded font, Kestrel's own font of the nearest height; lines
  // of the cell below the glyph stay background.
  const uint8_t* font = d.Font;
  // A loaded font holds cellHeight bytes per character, the own fonts 8 or 16. At height 14 the
  // own 8x16 font loses its last two lines; at height 20 four background lines follow the glyph.
  int stride = cellHeight;
  if (font == nullptr) {
    font = cellHeight <= 8 ? OwnFont8x8() : OwnFont8x16();
    stride = cellHeight <= 8 ? 8 : 16;
  }
  const int glyphLines = stride < cellHeight ? stride : cellHeight;
  // The second font is read with the loaded font's stride, so it is used only together with that
  // font.
  const uint8_t* const fontHigh = d.Font != nullptr ? d.FontHigh : nullptr;

  uint32_t colour[16];
  AttributeColours(d, colour);

  // The cursor's cell is read and painted without further checks, so a position outside the screen
  // must hide it here.
  const bool cursorShown = d.CursorVisible && d.CursorStart <= d.CursorEnd &&
                           d.CursorColumn >= 0 && d.CursorColumn < columns &&
                           d.CursorRow >= 0 && d.CursorRow < rows;

  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const uint8_t* cell = d.TextCells + (std::size_t(row) * columns + column) * 2;
      const uint8_t ch = cell[0], attr = cell[1];
      uint32_t fg = colour[attr & 0x0F];
      uint32_t bg;
      // With blinking on, bit 7 is the blink flag and leaves three bits for the background.
      // Attribute 0x9F is then colour 15 on colour 1, blinking; with blinking off it is a steady
      // 15 on 9.
      if (d.BlinkEnabled) {
        bg = colour[(attr >> 4) & 0x07];
        if ((attr & 0x80) && !d.BlinkPhaseOn) fg = bg;
      } else {
        bg = colour[attr >> 4];
      }
      // Attribute bit 3 picks the second font when there is one, and still counts as part of the
      // foreground colour.
      const uint8_t* glyph = ((attr & 0x08) && fontHigh != nullptr ? fontHigh : font) + std::size_t(ch) * stride;
      const bool ninth = d.LineGraphics && ExtendsNinthDot(ch);
      uint32_t* out = p.Pixels.data() + std::size_t(row) * cellHeight * p.Width + column * cellWidth;
      // Zero when both colours are equal, as in a blinking cell's dark phase, so the whole cell
      // comes out as background.
      const uint32_t diff = fg ^ bg;
      for (int line = 0; line < cellHeight; ++line, out += p.Width) {
        const uint8_t bits = line < glyphLines ? glyph[line] : 0;
        const uint32_t* mask = kDotMasks[bits].data();
        for (int x = 0; x < 8; ++x) out[x] = bg ^ (diff & mask[x]);
        if (cellWidth == 9) out[8] = ninth ? bg ^ (diff & mask[7]) : bg;
      }
    }
  }

  // Drawn after the cells so that it covers the glyph. It takes the foreground straight from the
  // attribute, so a blinking character's dark phase does not hide it.
  if (cursorShown) {
    const uint8_t attr = d.TextCells[(std::size_t(d.CursorRow) * columns + d.CursorColumn) * 2 + 1];
    const uint32_t fg = colour[attr & 0x0F];
    const int last = d.CursorEnd < cellHeight ? d.CursorEnd : cellHeight - 1;
    for (int line = d.CursorStart; line <= last; ++line) {
      uint32_t* out = p.Pixels.data() + (std::size_t(d.CursorRow) * cellHeight + line) * p.Width +
                      d.CursorColumn * cellWidth;
      for (int x = 0; x < cellWidth; ++x) out[x] = fg;
    }
  }
}

void ComposeGraphics(const DisplayState& d, Picture& p) {
  p.Width = d.Width > 0 ? d.Width : 0;
  p.Height = d.Height > 0 ? d.Height : 0;
  for (const uint8_t* plane : d.Planes)
    if (plane == nullptr) {
      // One missing plane blanks the whole picture, since each group of four dots needs all of
      // them.
      p.Pixels.assign(std::size_t(p.Width) * p.Height, 0);
      return;
    }
  p.Pixels.resize(std::size_t(p.Width) * p.Height);

  const std::array<uint32_t, 256> dac = DacColours(d.Dac);
  const int repeat = d.DoubleLines ? 2 : 1;
  const int panning = d.Panning & 3;
  // Dot d of a line is in plane d % 4 at byte d / 4; the panning drops the
  // first dots. Whole bytes give four pixels, one from each plane.
  const uint8_t* const* planes = d.Planes;
  for (int y = 0; y < p.Height; y += repeat) {
    const int memoryLine = y / repeat;
    const uint32_t base = uint32_t(d.StartAddress) + uint32_t(memoryLine) * uint32_t(d.PitchBytes);
    uint32_t* out = p.Pixels.data() + std::size_t(y) * p.Width;
    // With panning 1 and 320 dots, three single dots reach a byte boundary, 79 groups of four
    // follow, and one last dot is single again.
    int x = 0, dot = panning;
    auto one = [&] {
      out[x++] = dac[planes[dot & 3][uint16_t(base + uint32_t(dot >> 2))]];
      ++dot;
    };
    while ((dot & 3) != 0 && x < p.Width) one();
    // Here dot is a multiple of 4, so the four planes give the pixels in order from one address.
    for (; x + 4 <= p.Width; x += 4, dot += 4) {
      const uint16_t a = uint16_t(base + uint32_t(dot >> 2));
      out[x] = dac[planes[0][a]];
      out[x + 1] = dac[planes[1][a]];
      out[x + 2] = dac[planes[2][a]];
      out[x + 3] = dac[planes[3][a]];
    }
    while (x < p.Width) one();
    // The second line of a pair is a copy. With an odd height the last line has no partner, and
    // copying would run past the buffer.
    if (repeat == 2 && y + 1 < p.Height)
      std::memcpy(out + p.Width, out, sizeof(uint32_t) * std::size_t(p.Width));
  }
}

}  // namespace

// Two lookups: the palette entry is a DAC index, so entry 20 reads the three bytes from offset 60.
// All sixteen are black without a DAC.
void AttributeColours(const DisplayState& d, uint32_t colours[16]) {
  for (int i = 0; i < 16; ++i) {
    const uint8_t* rgb = d.Dac != nullptr ? d.Dac + 3 * d.AttributePalette[i] : nullptr;
    colours[i] = rgb != nullptr ? Scale6(rgb[0]) << 16 | Scale6(rgb[1]) << 8 | Scale6(rgb[2]) : 0;
  }
}

void ComposePicture(const DisplayState& display, Picture& picture) {
  if (display.Graphics)
    ComposeGraphics(display, picture);
  else
    ComposeText(display, picture);
}

void ComposeModePicture(const DisplayState& display, Picture& picture) {
  ComposePicture(display, picture);
  // Only doubled graphics lines are folded, so 400 composed lines become 200; text keeps its full
  // height.
  if (!display.Graphics || !display.DoubleLines) return;
  const int width = picture.Width;
  for (int y = 0; y < picture.Height / 2; ++y)
    std::memcpy(picture.Pixels.data() + std::size_t(y) * std::size_t(width),
                picture.Pixels.data() + std::size_t(2 * y) * std::size_t(width), sizeof(uint32_t) * std::size_t(width));
  picture.Height /= 2;
  // The buffer must match the new height, because WritePng refuses a picture whose pixel count is
  // not width times height.
  picture.Pixels.resize(std::size_t(picture.Width) * std::size_t(picture.Height));
}

Picture ComposePicture(const DisplayState& display) {
  Picture picture;
  ComposePicture(display, picture);
  return picture;
}

}  // namespace pc
