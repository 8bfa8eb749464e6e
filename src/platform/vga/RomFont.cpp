// Kestrel's own fonts, which stand in for the VGA's. Letters, digits and
// symbols are glyph art (fonts/*.inc); shades, box drawing and blocks are
// built from their geometry so that lines and blocks join exactly across
// neighbouring cells at both cell heights.
#include "platform/vga/RomFonts.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pc {
namespace {

constexpr int kWidth = 8;

const char kArt8x16[] =
#include "platform/vga/fonts/Glyphs8x16.inc"
    ;
const char kArt8x8[] =
#include "platform/vga/fonts/Glyphs8x8.inc"
    ;

bool IsGeometric(int code) { return code >= 0xB0 && code <= 0xDF; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

[[noreturn]] void BadArt(int height, int line, const std::string& what) {
  throw std::logic_error("8x" + std::to_string(height) + " glyph art, line " +
                         std::to_string(line) + ": " + what);
}

// The art: "[41] name" opens a glyph, then one line of 8 '.' or '#' per scan
// line. Every code outside B0h-DFh must be drawn exactly once.
void ParseArt(std::string_view art, int height, uint8_t* font) {
  std::array<bool, 256> seen{};
  int code = -1, rows = 0, lineNumber = 0;
  auto finish = [&] {
    if (code >= 0 && rows != height)
      BadArt(height, lineNumber, "glyph " + std::to_string(code) + " has " +
                                     std::to_string(rows) + " lines");
  };
  while (!art.empty()) {
    std::size_t end = art.find('\n');
    std::string_view line = art.substr(0, end);
    art = end == std::string_view::npos ? std::string_view{} : art.substr(end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line[0] == '[') {
      finish();
      if (line.size() < 4 || line[3] != ']' || HexDigit(line[1]) < 0 || HexDigit(line[2]) < 0)
        BadArt(height, lineNumber, "bad glyph header");
      code = HexDigit(line[1]) * 16 + HexDigit(line[2]);
      if (seen[code]) BadArt(height, lineNumber, "glyph drawn twice");
      if (IsGeometric(code)) BadArt(height, lineNumber, "glyph is generated, not drawn");
      seen[code] = true;
      rows = 0;
      continue;
    }
    if (code < 0) BadArt(height, lineNumber, "art before the first header");
    if (line.size() != kWidth) BadArt(height, lineNumber, "art line is not 8 dots wide");
    if (rows >= height) BadArt(height, lineNumber, "too many lines");
    uint8_t bits = 0;
    for (int x = 0; x < kWidth; ++x) {
      if (line[x] == '#')
        bits |= uint8_t(0x80 >> x);
      else if (line[x] != '.')
        BadArt(height, lineNumber, "art uses a character other than '.' and '#'");
    }
    font[code * height + rows++] = bits;
  }
  finish();
  for (int c = 0; c < 256; ++c)
    if (!seen[c] && !IsGeometric(c))
      BadArt(height, lineNumber, "glyph " + std::to_string(c) + " is missing");
}

// ---- geometry

enum Line { None = 0, Single = 1, Double = 2 };

struct Arms {
  Line Up, Down, Left, Right;
};

// B3h-DAh in code order.
constexpr Arms kBoxArms[] = {
    {Single, Single, None, None},      // B3
    {Single, Single, Single, None},    // B4
    {Single, Single, Double, None},    // B5
    {Double, Double, Single, None},    // B6
    {None, Double, Single, None},      // B7
    {None, Single, Double, None},      // B8
    {Double, Double, Double, None},    // B9
    {Double, Double, None, None},      // BA
    {None, Double, Double, None},      // BB
    {Double, None, Double, None},      // BC
    {Double, None, Single, None},      // BD
    {Single, None, Double, None},      // BE
    {None, Single, Single, None},      // BF
    {Single, None, None, Single},      // C0
    {Single, None, Single, Single},    // C1
    {None, Single, Single, Single},    // C2
    {Single, Single, None, Single},    // C3
    {None, None, Single, Single},      // C4
    {Single, Single, Single, Single},  // C5
    {Single, Single, None, Double},    // C6
    {Double, Double, None, Single},    // C7
    {Double, None, None, Double},      // C8
    {None, Double, None, Double},      // C9
    {Double, None, Double, Double},    // CA
    {None, Double, Double, Double},    // CB
    {Double, Double, None, Double},    // CC
    {None, None, Double, Double},      // CD
    {Double, Double, Double, Double},  // CE
    {Single, None, Double, Double},    // CF
    {Double, None, Single, Single},    // D0
    {None, Single, Double, Double},    // D1
    {None, Double, Single, Single},    // D2
    {Double, None, None, Single},      // D3
    {Single, None, None, Double},      // D4
    {None, Single, None, Double},      // D5
    {None, Double, None, Single},      // D6
    {Double, Double, Single, Single},  // D7
    {Single, Single, Double, Double},  // D8
    {Single, None, Single, None},      // D9
    {None, Single, None, Single},      // DA
};

// Line positions. A single line runs through the centre dot; a double line is
// two walls one dot either side of it, so singles and doubles of every
// character meet, and the ninth dot (a copy of the eighth for C0h-DFh)
// carries horizontal lines on into the next cell.
struct Frame {
  int Width, Height;
  int Column, Row;  // single lines
  int Left() const { return Column - 1; }
  int Right() const { return Column + 1; }
  int Top() const { return Row - 1; }
  int Bottom() const { return Row + 1; }
};

class Cell {
 public:
  Cell(const Frame& f) : f_(f) {}
  void Set(int x, int y) {
    if (x >= 0 && x < f_.Width && y >= 0 && y < f_.Height) lit_[y][x] = true;
  }
  void Column(int x, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) Set(x, y);
  }
  void Row(int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) Set(x, y);
  }
  void Store(uint8_t* glyph) const {
    for (int y = 0; y < f_.Height; ++y) {
      uint8_t bits = 0;
      for (int x = 0; x < f_.Width; ++x)
        if (lit_[y][x]) bits |= uint8_t(0x80 >> x);
      glyph[y] = bits;
    }
  }

 private:
  const Frame& f_;
  bool lit_[16][8] = {};
};

// Double lines are corridors: the union of the double arms' interiors, each
// running from its edge of the cell to the centre (to the far side of a
// crossing double, or up to a single line it ends on). Their walls are the
// dots next to that union; single lines are drawn after them, stopping at
// the first wall or running on to the far wall of a double that ends here.
void DrawBox(const Arms& a, const Frame& f, uint8_t* glyph) {
  const int w = f.Width, h = f.Height;
  const bool vDouble = a.Up == Double || a.Down == Double;
  const bool hDouble = a.Left == Double || a.Right == Double;
  bool corridor[16][8] = {};
  auto open = [&](int x0, int x1, int y0, int y1) {
    for (int y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x) corridor[y][x] = true;
  };
  const bool vThrough = a.Up == Double && a.Down == Double;
  const bool hThrough = a.Left == Double && a.Right == Double;
  if (a.Up == Double) open(f.Column, f.Column, 0, vThrough ? h - 1 : hDouble ? f.Row : f.Row - 1);
  if (a.Down == Double) open(f.Column, f.Column, hDouble ? f.Row : f.Row + 1, h - 1);
  if (a.Left == Double) open(0, hThrough ? w - 1 : vDouble ? f.Column : f.Column - 1, f.Row, f.Row);
  if (a.Right == Double) open(vDouble ? f.Column : f.Column + 1, w - 1, f.Row, f.Row);

  Cell cell(f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (corridor[y][x]) continue;
      bool wall = false;
      for (int dy = -1; dy <= 1 && !wall; ++dy)
        for (int dx = -1; dx <= 1 && !wall; ++dx) {
          int nx = x + dx, ny = y + dy;
          wall = nx >= 0 && nx < w && ny >= 0 && ny < h && corridor[ny][nx];
        }
      if (wall) cell.Set(x, y);
    }

  // Single arms: how far towards the centre, and past it.
  const bool vSingleThrough = a.Up == Single && a.Down == Single;
  const bool hSingleThrough = a.Left == Single && a.Right == Single;
  if (vSingleThrough) {
    cell.Column(f.Column, 0, h - 1);
  } else {
    // A single meets a double crossing it at its near wall, a double ending
    // at it at its far wall, and another single at the centre.
    int upTo = hThrough ? f.Top() : hDouble ? f.Bottom() : f.Row;
    int downFrom = hThrough ? f.Bottom() : hDouble ? f.Top() : f.Row;
    if (a.Up == Single) cell.Column(f.Column, 0, upTo);
    if (a.Down == Single) cell.Column(f.Column, downFrom, h - 1);
  }
  if (hSingleThrough) {
    cell.Row(f.Row, 0, w - 1);
  } else {
    int leftTo = vThrough ? f.Left() : vDouble ? f.Right() : f.Column;
    int rightFrom = vThrough ? f.Right() : vDouble ? f.Left() : f.Column;
    if (a.Left == Single) cell.Row(f.Row, 0, leftTo);
    if (a.Right == Single) cell.Row(f.Row, rightFrom, w - 1);
  }
  cell.Store(glyph);
}

void DrawGeometric(int height, uint8_t* font) {
  // Centred as nearly as a one-dot line can be: the eight-dot cell's centre
  // lies between dots 3 and 4, so dot 3, which also centres it on the
  // seven-dot body of the letters; likewise the line above the middle.
  const Frame frame{kWidth, height, 3, height / 2 - 1};
  for (int code = 0xB3; code <= 0xDA; ++code)
    DrawBox(kBoxArms[code - 0xB3], frame, font + code * height);

  for (int y = 0; y < height; ++y) {
    // Shades: 1/4, 1/2 and 3/4 of the dots, in patterns of even height so
    // that they tile across rows of 8 and of 16 lines alike.
    uint8_t light = (y % 2 == 0) ? 0x88 : 0x22;
    font[0xB0 * height + y] = light;
    font[0xB1 * height + y] = (y % 2 == 0) ? 0xAA : 0x55;
    font[0xB2 * height + y] = uint8_t(~light);
    font[0xDB * height + y] = 0xFF;                       // full block
    font[0xDC * height + y] = y >= height / 2 ? 0xFF : 0;  // lower half
    font[0xDD * height + y] = 0xF0;                       // left half
    font[0xDE * height + y] = 0x0F;                       // right half
    font[0xDF * height + y] = y < height / 2 ? 0xFF : 0;   // upper half
  }
}

template <int Height>
std::array<uint8_t, 256 * Height> BuildFont(const char* art, std::size_t size) {
  std::array<uint8_t, 256 * Height> font{};
  ParseArt(std::string_view(art, size), Height, font.data());
  DrawGeometric(Height, font.data());
  return font;
}

}  // namespace

const uint8_t* OwnFont8x16() {
  static const auto font = BuildFont<16>(kArt8x16, sizeof kArt8x16 - 1);
  return font.data();
}

const uint8_t* OwnFont8x8() {
  static const auto font = BuildFont<8>(kArt8x8, sizeof kArt8x8 - 1);
  return font.data();
}

}  // namespace pc
