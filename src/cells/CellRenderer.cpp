/*
 * Turns one text character into one to three drawing calls that suggest its shape in a few pixels.
 * For each cell size a table groups the 256 codes into classes that share the same steps, and
 * ClassIndex turns the code lists into a direct lookup while compiling. DrawCell then only picks
 * the size, looks up the class, fetches a blended colour if the class needs one and runs the steps
 * in order, shifted to the cell's position.
 */
#include "cells/CellRenderer.h"

#include <array>
#include <cstddef>

#include "cells/Blend.h"
#include "vga/Vga.h"

namespace {

enum class Op : uint8_t { None, Point, Line, Fill };
// Foreground, background, and the dark, medium and light shade of the two.
enum Paint : uint8_t { F, B, S0, S1, S2 };

// Coordinates count from the cell's top-left pixel and both corners are included, so (0, 0) to (1,
// 1) covers a 2x2 cell.
struct Step {
  Op Kind = Op::None;
  uint8_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  Paint Colour = F;
};

constexpr Step Point(uint8_t x, uint8_t y, Paint c) { return {Op::Point, x, y, x, y, c}; }
constexpr Step Line(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, Paint c) { return {Op::Line, x1, y1, x2, y2, c}; }
constexpr Step Fill(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, Paint c) { return {Op::Fill, x1, y1, x2, y2, c}; }

// Outside the levels 0-2, since 0 is itself a level.
constexpr int8_t NoShade = -1;

// The codes of one class, its steps in drawing order (later ones paint over
// earlier ones) and the shade level it needs, if any.
struct CellClass {
  // Decimal codes and inclusive ranges, separated by commas or blanks.
  const char* Codes;
  Step Steps[3];
  uint8_t StepCount;
  int8_t Shade;
};

// Derives the step count and the shade level from the steps themselves, so a table row cannot
// contradict its own drawing.
template <class... S>
constexpr CellClass Class(const char* codes, S... steps) {
  static_assert(sizeof...(S) >= 1 && sizeof...(S) <= 3, "a cell takes one to three drawing calls");
  CellClass c{codes, {steps...}, uint8_t(sizeof...(S)), NoShade};
  for (uint8_t i = 0; i < c.StepCount; ++i) {
    const Paint p = c.Steps[i].Colour;
    if (p == F || p == B) continue;
    // Relies on S0, S1 and S2 standing in the order of the shade levels: S2 - S0 = 2, which is
    // ShadeLight. Reordering Paint would mix the wrong colours.
    const int8_t level = int8_t(p - S0);
    // DrawCell fetches a single blended colour per cell, so steps with two different levels could
    // not both be painted. In a constant expression the throw is a compile error.
    if (c.Shade != NoShade && c.Shade != level) throw "a cell takes one blended colour";
    c.Shade = level;
  }
  return c;
}

// clang-format off
constexpr CellClass Size1x1[] = {
  Class("32",                              Point(0, 0, B)),
  Class("176",                             Point(0, 0, S2)),
  Class("177, 220, 221, 222, 223",         Point(0, 0, S1)),
  Class("178",                             Point(0, 0, S0)),
  Class("0-31, 33-175, 179-219, 224-255",  Point(0, 0, F)),
};

// One pixel of width cannot show a left or right half block, so 221 and 222 become the medium
// shade, while 220 and 223 still split into top and bottom.
constexpr CellClass Size1x2[] = {
  Class("32",  Line(0, 0, 0, 1, B)),
  Class("176", Line(0, 0, 0, 1, S2)),
  Class("177, 221, 222", Line(0, 0, 0, 1, S1)),
  Class("178", Line(0, 0, 0, 1, S0)),
  Class("179-183, 185-187, 191, 194, 195, 197-199, 201, 203, 204, 206, 209, 210, 213-216, 218, 219",
        Line(0, 0, 0, 1, F)),
  Class("188-190, 192, 193, 196, 200, 202, 207, 208, 211, 212, 217, 223",
        Point(0, 1, B), Point(0, 0, F)),
  Class("0-31, 33-175, 184, 205, 220, 224-255",
        Point(0, 1, F), Point(0, 0, B)),
};

// Many classes fill the cell with background and then set the foreground pixels over it, so their
// steps cannot be swapped.
constexpr CellClass Size2x2[] = {
  Class("32", Fill(0, 0, 1, 1, B)),
  Class("44, 46, 249, 250, 254", Fill(0, 0, 1, 1, B), Point(0, 1, F)),
  Class("45, 192, 193, 196, 200, 202, 205, 207, 208, 211, 212, 223",
        Line(0, 0, 1, 0, F), Line(0, 1, 1, 1, B)),
  Class("124, 179-187, 191", Line(1, 0, 1, 1, B), Line(0, 0, 0, 1, F)),
  Class("176", Fill(0, 0, 1, 1, S2)),
  Class("177", Fill(0, 0, 1, 1, S1)),
  Class("178", Fill(0, 0, 1, 1, S0)),
  Class("188-190, 217", Fill(0, 0, 1, 1, B), Point(0, 0, F)),
  Class("194, 195, 197-199, 201, 203, 204, 206, 209, 210, 213-216, 218",
        Point(1, 1, B), Line(0, 0, 0, 1, F), Point(1, 0, F)),
  Class("219", Fill(0, 0, 1, 1, F)),
  Class("220", Line(0, 1, 1, 1, F), Line(0, 0, 1, 0, B)),
  Class("221", Line(0, 0, 0, 1, F), Line(1, 0, 1, 1, B)),
  Class("222", Line(1, 0, 1, 1, F), Line(0, 0, 0, 1, B)),
  Class("0-31, 33-43, 47-123, 125-175, 224-248, 251-253, 255",
        Fill(0, 0, 1, 1, B), Line(0, 1, 1, 1, F)),
};

// Three rows have no middle: 220 takes the lower two and 223 only the top one, so both change
// colour at the same height.
constexpr CellClass Size2x3[] = {
  Class("32", Fill(0, 0, 1, 2, B)),
  Class("44, 46, 249, 250, 254", Fill(0, 0, 1, 2, B), Point(0, 1, F)),
  Class("124, 179-182, 185, 186", Line(1, 0, 1, 2, B), Line(0, 0, 0, 2, F)),
  Class("176", Fill(0, 0, 1, 2, S2)),
  Class("177", Fill(0, 0, 1, 2, S1)),
  Class("178", Fill(0, 0, 1, 2, S0)),
  Class("183, 184, 187, 191", Fill(0, 0, 1, 2, B), Line(0, 1, 0, 2, F), Point(0, 1, F)),
  Class("188-190, 217", Fill(0, 0, 1, 2, B), Line(0, 0, 0, 1, F), Point(0, 1, F)),
  Class("192, 193, 200, 202, 207, 208, 211, 212", Fill(0, 0, 1, 2, B), Line(0, 0, 0, 1, F), Point(1, 1, F)),
  Class("194, 201, 203, 209, 210, 213, 214, 218", Fill(0, 0, 1, 2, B), Line(0, 1, 0, 2, F), Point(1, 1, F)),
  Class("195, 197-199, 204, 206, 215, 216", Fill(0, 0, 1, 2, B), Line(0, 0, 0, 2, F), Point(1, 1, F)),
  Class("219", Fill(0, 0, 1, 2, F)),
  Class("220", Fill(0, 1, 1, 2, F), Line(0, 0, 1, 0, B)),
  Class("221", Line(0, 0, 0, 2, F), Line(1, 0, 1, 2, B)),
  Class("222", Line(1, 0, 1, 2, F), Line(0, 0, 0, 2, B)),
  Class("223", Line(0, 0, 1, 0, F), Fill(0, 1, 1, 2, B)),
  Class("0-31, 33-43, 45, 47-123, 125-175, 196, 205, 224-248, 251-253, 255",
        Line(0, 0, 1, 0, B), Line(0, 1, 1, 1, F), Line(0, 2, 1, 2, B)),
};

// Only at this size do the codes 48-90, digits and capitals among them, have a shape of their own.
constexpr CellClass Size2x4[] = {
  Class("32", Fill(0, 0, 1, 3, B)),
  Class("44, 46, 249, 250", Fill(0, 0, 1, 3, B), Point(0, 2, F)),
  Class("45, 196, 205", Fill(0, 0, 1, 3, B), Line(0, 2, 1, 2, F)),
  Class("48-90", Fill(0, 0, 1, 3, B), Line(0, 1, 0, 2, F), Point(1, 1, F)),
  Class("124, 179-182, 185, 186", Fill(0, 0, 1, 3, B), Line(0, 0, 0, 3, F)),
  Class("176", Fill(0, 0, 1, 3, S2)),
  Class("177", Fill(0, 0, 1, 3, S1)),
  Class("178", Fill(0, 0, 1, 3, S0)),
  Class("183, 184, 187, 191", Fill(0, 0, 1, 3, B), Line(0, 2, 0, 3, F)),
  Class("188-190, 217", Fill(0, 0, 1, 3, B), Line(0, 0, 0, 2, F)),
  Class("192, 193, 200, 202, 207, 208, 211, 212", Fill(0, 0, 1, 3, B), Line(0, 0, 0, 2, F), Point(1, 2, F)),
  Class("194, 201, 203, 209, 210, 213, 214, 218", Fill(0, 0, 1, 3, B), Line(0, 2, 0, 3, F), Point(1, 2, F)),
  Class("195, 197-199, 204, 206, 215, 216", Fill(0, 0, 1, 3, B), Line(0, 0, 0, 3, F), Point(1, 2, F)),
  Class("219", Fill(0, 0, 1, 3, F)),
  Class("220", Fill(0, 0, 1, 1, B), Fill(0, 2, 1, 3, F)),
  Class("221", Fill(0, 0, 0, 3, F), Fill(1, 0, 1, 3, B)),
  Class("222", Fill(1, 0, 1, 3, F), Fill(0, 0, 0, 3, B)),
  Class("223", Fill(0, 0, 1, 1, F), Fill(0, 2, 1, 3, B)),
  Class("254", Fill(0, 0, 1, 3, B), Fill(0, 1, 1, 2, F)),
  Class("0-31, 33-43, 47, 91-123, 125-175, 224-248, 251-253, 255",
        Fill(0, 0, 1, 3, B), Line(1, 1, 1, 2, F), Point(0, 2, F)),
};
// clang-format on

// The class of every code, worked out once from the code lists; a code in
// two classes or in none stops the build.
template <std::size_t N>
constexpr std::array<uint8_t, 256> ClassIndex(const CellClass (&classes)[N]) {
  std::array<uint8_t, 256> index{};
  // Needed beside the index, where 0 is a valid class and cannot mean unassigned.
  std::array<bool, 256> seen{};
  for (std::size_t c = 0; c < N; ++c) {
    const char* p = classes[c].Codes;
    auto number = [&p] {
      // Without this check a stray character would pass as code 0.
      if (*p < '0' || *p > '9') throw "a number was expected";
      int v = 0;
      while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
      if (v > 255) throw "a code is 0-255";
      return v;
    };
    while (*p != 0) {
      while (*p == ' ' || *p == ',') ++p;
      if (*p == 0) break;
      const int first = number();
      int last = first;
      // The dash must follow its number directly. In "188-190, 217" the first pass yields 188 to
      // 190, the second 217 alone, with last equal to first.
      if (*p == '-') {
        ++p;
        last = number();
      }
      // The counter is an int because a byte would wrap after 255 and never pass the end of a
      // range such as 224-255.
      for (int v = first; v <= last; ++v) {
        if (seen[std::size_t(v)]) throw "a code in two classes";
        seen[std::size_t(v)] = true;
        index[std::size_t(v)] = uint8_t(c);
      }
    }
  }
  // A forgotten code would otherwise keep index 0 and be drawn like the first class.
  for (bool s : seen)
    if (!s) throw "a code in no class";
  return index;
}

// The index holds positions in Classes, so both must come from the same array.
struct SizeTable {
  const CellClass* Classes;
  std::array<uint8_t, 256> Index;
};

// The order must match CellWidths and CellHeights. Being constexpr, the table forces ClassIndex to
// run in the build, where its throws become errors.
constexpr SizeTable Sizes[CellSizeCount] = {
    {Size1x1, ClassIndex(Size1x1)}, {Size1x2, ClassIndex(Size1x2)}, {Size2x2, ClassIndex(Size2x2)},
    {Size2x3, ClassIndex(Size2x3)}, {Size2x4, ClassIndex(Size2x4)},
};

}  // namespace

// For example, size 2 and character 223 at (10, 20) draw a foreground line from (10, 20) to (11,
// 20) and a background line just below it.
void DrawCell(uint8_t sizeIndex, uint16_t x, uint16_t y, uint8_t character, uint8_t foreground, uint8_t background) {
  if (sizeIndex >= CellSizeCount) return;
  const SizeTable& table = Sizes[sizeIndex];
  const CellClass& cls = table.Classes[table.Index[character]];
  // Asked for only when needed, since BlendColour may use up a palette entry. The 0 is never
  // painted, because a class without a shade has no step that names one.
  const uint8_t shade = cls.Shade == NoShade ? 0 : BlendColour(foreground, background, uint8_t(cls.Shade));
  for (uint8_t i = 0; i < cls.StepCount; ++i) {
    const Step& s = cls.Steps[i];
    const uint8_t colour = s.Colour == F ? foreground : s.Colour == B ? background : shade;
    const uint16_t x1 = uint16_t(x + s.X1), y1 = uint16_t(y + s.Y1);
    switch (s.Kind) {
      case Op::Point:
        PlotPoint(x1, y1, colour);
        break;
      case Op::Line:
        DrawLine(x1, y1, uint16_t(x + s.X2), uint16_t(y + s.Y2), colour);
        break;
      case Op::Fill:
        FillBlock(x1, y1, uint16_t(x + s.X2), uint16_t(y + s.Y2), colour);
        break;
      case Op::None:
        break;
    }
  }
}
