// Builds the constant screens at compile time from a readable source form:
// per row the glyphs as UTF-8 text (code page 437 characters) and two lines
// of hex digits, foreground and background, one per cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cellart {

constexpr int Columns = 80;

struct ArtRow {
  std::string_view Glyphs;
  std::string_view Fore;  // one hex digit a cell; missing or blank: 7
  std::string_view Back;  // one hex digit a cell; missing or blank: 0
};

// Code page 437 from 80h to FFh, as Unicode.
constexpr char32_t UpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Throwing in a constant expression stops the build: the art has a fault.
constexpr uint8_t ToCodePage437(char32_t c) {
  if (c < 0x80) return uint8_t(c);
  for (int i = 0; i < 128; ++i)
    if (UpperHalf[i] == c) return uint8_t(0x80 + i);
  throw "character without a code page 437 glyph";
}

// Next character of UTF-8 text at position i, which is moved past it.
constexpr char32_t NextChar(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return uint8_t(text[k]); };
  const uint8_t b = byte(i);
  if (b < 0x80) {
    ++i;
    return b;
  }
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0 || i + std::size_t(extra) >= text.size()) throw "broken UTF-8";
  char32_t c = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
  i += std::size_t(extra) + 1;
  return c;
}

constexpr uint8_t HexDigit(std::string_view digits, int column, uint8_t missing) {
  if (column >= int(digits.size())) return missing;
  const char d = digits[std::size_t(column)];
  if (d == ' ') return missing;
  if (d >= '0' && d <= '9') return uint8_t(d - '0');
  if (d >= 'A' && d <= 'F') return uint8_t(d - 'A' + 10);
  if (d >= 'a' && d <= 'f') return uint8_t(d - 'a' + 10);
  throw "colour is not a hex digit";
}

// One row into 160 bytes of (character, attribute); short rows end in blanks.
constexpr void PutRow(uint8_t* cells, const ArtRow& row) {
  std::size_t i = 0;
  for (int column = 0; column < Columns; ++column) {
    const uint8_t ch = i < row.Glyphs.size() ? ToCodePage437(NextChar(row.Glyphs, i)) : uint8_t(' ');
    cells[column * 2] = ch;
    cells[column * 2 + 1] = uint8_t(HexDigit(row.Back, column, 0) * 16 + HexDigit(row.Fore, column, 7));
  }
  if (i < row.Glyphs.size()) throw "row wider than 80 columns";
}

template <std::size_t Rows>
struct Screen {
  uint8_t Bytes[Rows * Columns * 2] = {};
};

template <std::size_t Rows>
constexpr Screen<Rows> Build(const std::array<ArtRow, Rows>& rows) {
  Screen<Rows> screen;
  for (std::size_t r = 0; r < Rows; ++r) PutRow(screen.Bytes + r * Columns * 2, rows[r]);
  return screen;
}

}  // namespace cellart
