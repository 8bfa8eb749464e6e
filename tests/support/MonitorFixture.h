// Hand-built monitor input: a text screen or unchained planes with the
// default VGA colours, and picture helpers.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/monitor/Monitor.h"
#include "platform/Display.h"

namespace monitor_test {

// The sixteen text colours as the BIOS loads them: attribute palette
// registers, and the DAC entries they select (6-bit components).
inline constexpr uint8_t kAttributePalette[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                                  56, 57, 58, 59, 60, 61, 62, 63};
inline constexpr uint8_t kTextRgb[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

// 0xRRGGBB of a 6-bit DAC entry: the six bits, then their top two again,
// so that 0 stays black and 63 is full 255.
inline uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  auto s = [](uint8_t v) { return uint32_t(v << 2 | v >> 4); };
  return s(r) << 16 | s(g) << 8 | s(b);
}
inline uint32_t TextColour(int c) { return Rgb(kTextRgb[c][0], kTextRgb[c][1], kTextRgb[c][2]); }

struct TextScreen {
  int Columns = 80, Rows = 25, CharHeight = 16;
  std::vector<uint8_t> Cells;
  std::array<uint8_t, 768> Dac{};
  pc::DisplayState State;

  explicit TextScreen(int rows = 25, int columns = 80) : Columns(columns), Rows(rows) {
    CharHeight = rows > 25 ? 8 : 16;
    Cells.assign(std::size_t(columns) * rows * 2, 0);
    for (std::size_t i = 0; i < Cells.size(); i += 2) Cells[i + 1] = 0x07;
    for (int c = 0; c < 16; ++c)
      for (int k = 0; k < 3; ++k) Dac[kAttributePalette[c] * 3 + k] = kTextRgb[c][k];
  }
  void Put(int column, int row, uint8_t ch, uint8_t attr) {
    Cells[(std::size_t(row) * Columns + column) * 2] = ch;
    Cells[(std::size_t(row) * Columns + column) * 2 + 1] = attr;
  }
  pc::DisplayState& Display() {
    State.Graphics = false;
    State.Dac = Dac.data();
    for (int i = 0; i < 16; ++i) State.AttributePalette[i] = kAttributePalette[i];
    State.TextCells = Cells.data();
    State.Columns = Columns;
    State.Rows = Rows;
    State.CharHeight = CharHeight;
    State.CharWidth = 9;
    return State;
  }
};

inline uint32_t At(const pc::Picture& p, int x, int y) {
  return p.Pixels.at(std::size_t(y) * p.Width + x);
}

// Where pictures for people to look at go: beside the built program.
std::filesystem::path OutputDirectory();

}  // namespace monitor_test

namespace monitor_test {

// Reads a PNG back with libpng; false when it is not a valid 8-bit RGB PNG.
bool ReadPng(const std::filesystem::path& path, pc::Picture& picture);

}  // namespace monitor_test
