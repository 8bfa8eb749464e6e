// DrawCell at each cell size over a row of typical ANSI-art characters
// (letters, spaces, box drawing, blocks, shades), and one 80-cell row drawn
// at its two lines, as the graphics viewer draws the row a scroll step
// brings into view.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "cells/Blend.h"
#include "cells/CellRenderer.h"
#include "platform/Machine.h"
#include "screen/Palette.h"
#include "vga/Vga.h"

namespace {

// 80 cells: text, blanks, box drawing, blocks and the three shades.
struct SampleRow {
  uint8_t Character[80], Foreground[80], Background[80];
  SampleRow() {
    const uint8_t mix[] = {'K', 'e', 's', 't', 'r', 'e', 'l', ' ', ' ', 196, 179, 218, 219, 220, 223, 176, 177, 178, '.', '-'};
    for (int c = 0; c < 80; ++c) {
      Character[c] = mix[c % sizeof mix];
      Foreground[c] = uint8_t(1 + c % 15);
      Background[c] = uint8_t(c / 10 % 8);
    }
  }
};

struct Screen {
  pc::Machine Machine;
  Screen() {
    Machine.Boot();
    ResetVgaState();
    ResetPalettes();
    SetUnchainedMode(1, 320, 800, 1);
    ResetBlendPalette();
  }
};

void DrawCells(benchmark::State& state) {
  Screen screen;
  const SampleRow row;
  const uint8_t size = uint8_t(state.range(0));
  const int width = CellWidths[size], height = CellHeights[size];
  uint16_t y = 0;
  for (auto _ : state) {
    for (int c = 0; c < 80; ++c)
      DrawCell(size, uint16_t(80 + width * c), y, row.Character[c], row.Foreground[c], row.Background[c]);
    y = uint16_t(y + height < 796 ? y + height : 0);
  }
  state.SetItemsProcessed(state.iterations() * 80);
  state.SetLabel("items = cells");
}
BENCHMARK(DrawCells)->DenseRange(0, 4);

void DrawRowTwice(benchmark::State& state) {
  Screen screen;
  const SampleRow row;
  const uint8_t size = uint8_t(state.range(0));
  const int width = CellWidths[size], height = CellHeights[size];
  const uint16_t visible = 400;
  uint16_t y = visible;
  for (auto _ : state) {
    for (int c = 0; c < 80; ++c) {
      const uint16_t x = uint16_t(80 + width * c);
      DrawCell(size, x, y, row.Character[c], row.Foreground[c], row.Background[c]);
      DrawCell(size, x, uint16_t(y - visible), row.Character[c], row.Foreground[c], row.Background[c]);
    }
    y = uint16_t(y + height < 796 ? y + height : visible);
  }
  state.SetItemsProcessed(state.iterations() * 160);
  state.SetLabel("one row at two lines; items = cells");
}
BENCHMARK(DrawRowTwice)->DenseRange(0, 4);

}  // namespace
