/*
 * Turns 0xRRGGBB colours into what a terminal of a given depth can show, then into SGR parameters.
 * TerminalColour reduces a colour to a plain RGB or a palette index, with a tag in the top byte
 * for the index, and AppendSgrColour reads that tag back to choose the form it writes. The depth
 * is settled beforehand from TERM and COLORTERM. Nothing is kept between calls.
 */
#include "host/terminal/TerminalColours.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace pc {
namespace {

// The tag sits above the 24 colour bits, so a plain RGB has a zero tag. TerminalDefaultColour
// fills the same byte with 0xFF and so matches neither palette.
constexpr uint32_t Palette256Tag = 0x01000000u;
constexpr uint32_t Ansi16Tag = 0x02000000u;
constexpr uint32_t TagMask = 0xFF000000u;

// The VGA's text colours in PC order, as the default DAC gives them.
constexpr uint32_t VgaColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// PC colour order (blue before red) to ANSI order (red before blue).
constexpr uint8_t AnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

int Red(uint32_t c) { return int((c >> 16) & 0xFF); }
int Green(uint32_t c) { return int((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return int(c & 0xFF); }

// Squared distance weighted roughly as the eye weighs the channels.
int Distance(uint32_t a, uint32_t b) {
  const int r = Red(a) - Red(b), g = Green(a) - Green(b), bl = Blue(a) - Blue(b);
  // At most 9 * 255 * 255 = 585225, well inside an int.
  return 2 * r * r + 4 * g * g + 3 * bl * bl;
}

int NearestCubeLevel(int v) {
  int best = 0;
  // Strictly nearer wins, so a tie keeps the lower level: 115 is 20 from both 95 and 135 and gives
  // 95.
  for (int i = 1; i < 6; ++i)
    if (std::abs(CubeLevels[i] - v) < std::abs(CubeLevels[best] - v)) best = i;
  return best;
}

uint32_t Nearest256(uint32_t rgb) {
  const int r = NearestCubeLevel(Red(rgb)), g = NearestCubeLevel(Green(rgb)), b = NearestCubeLevel(Blue(rgb));
  const uint32_t cube = uint32_t(CubeLevels[r]) << 16 | uint32_t(CubeLevels[g]) << 8 | uint32_t(CubeLevels[b]);
  // The grey ramp 232-255 runs 8, 18, ..., 238.
  const int average = (Red(rgb) + Green(rgb) + Blue(rgb)) / 3;
  // An average of 128 gives step 12, level 128. The clamp holds near-white at step 23, where 255
  // would give 25.
  const int step = std::max(0, std::min(23, (average - 3) / 10));
  const uint32_t level = uint32_t(8 + 10 * step);
  const uint32_t grey = level << 16 | level << 8 | level;
  // On a tie the cube wins. 0x808080 is matched exactly by grey 244, while the nearest cube colour
  // is 0x878787.
  if (Distance(rgb, grey) < Distance(rgb, cube)) return Palette256Tag | uint32_t(232 + step);
  // Pure red has r = 5 and g = b = 0, so its index is 16 + 180 = 196.
  return Palette256Tag | uint32_t(16 + 36 * r + 6 * g + b);
}

uint32_t Nearest16(uint32_t rgb) {
  int best = 0;
  for (int i = 1; i < 16; ++i)
    if (Distance(rgb, VgaColours[i]) < Distance(rgb, VgaColours[best])) best = i;
  return Ansi16Tag | AnsiOfPc[best];
}

void AppendNumber(std::string& out, int value) {
  // Room for the longest 32-bit int, 11 characters with its sign, so to_chars cannot run out.
  char buffer[12];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

bool Has(const char* text, std::string_view word) {
  return text != nullptr && std::string_view(text).find(word) != std::string_view::npos;
}

}  // namespace

ColourDepth ColourDepthFor(const char* term, const char* colorterm) {
  // COLORTERM must match in full and is tried first, so it outranks TERM, where the word may stand
  // anywhere, as in xterm-256color.
  if (colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return ColourDepth::TrueColour;
  if (Has(term, "256color") || Has(term, "256colour")) return ColourDepth::Palette256;
  return ColourDepth::Ansi16;
}

ColourDepth ColourDepthFromEnvironment() { return ColourDepthFor(std::getenv("TERM"), std::getenv("COLORTERM")); }

uint32_t TerminalColour(uint32_t rgb, ColourDepth depth) {
  // Tested before the mask below, which would turn the default into black.
  if (rgb == TerminalDefaultColour) return rgb;
  rgb &= 0xFFFFFF;
  switch (depth) {
    case ColourDepth::TrueColour: return rgb;
    case ColourDepth::Palette256: return Nearest256(rgb);
    case ColourDepth::Ansi16: return Nearest16(rgb);
  }
  return rgb;
}

void AppendSgrColour(std::string& out, bool foreground, uint32_t colour) {
  const uint32_t tag = colour & TagMask;
  const int value = int(colour & 0xFFFFFF);
  if (colour == TerminalDefaultColour) {
    out += foreground ? "39" : "49";
  } else if (tag == Ansi16Tag) {
    // Bright colours start at 90 or 100 but their values start at 8, hence the subtraction: 12
    // gives 94 in the foreground and 104 in the background.
    AppendNumber(out, (value < 8 ? (foreground ? 30 : 40) : (foreground ? 90 : 100) - 8) + value);
  } else if (tag == Palette256Tag) {
    out += foreground ? "38;5;" : "48;5;";
    AppendNumber(out, value);
  } else {
    out += foreground ? "38;2;" : "48;2;";
    AppendNumber(out, Red(colour));
    out += ';';
    AppendNumber(out, Green(colour));
    out += ';';
    AppendNumber(out, Blue(colour));
  }
}

}  // namespace pc
