// The VGA layer's drawing primitives on the virtual PC: a whole-page clear,
// a 160x4 block (one band of the viewer), and lines of each kind.
#include <benchmark/benchmark.h>

#include "platform/Machine.h"
#include "vga/Vga.h"

namespace {

struct Screen {
  pc::Machine Machine;
  Screen() {
    Machine.Boot();
    ResetVgaState();
    SetUnchainedMode(1, 320, 800, 1);
  }
};

void ClearWholePage(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) ClearPage(7);
  state.SetBytesProcessed(state.iterations() * int64_t(VgaState.PageSize) * 4);
}
BENCHMARK(ClearWholePage);

void FillBand(benchmark::State& state) {
  Screen screen;
  uint16_t y = 0;
  for (auto _ : state) {
    FillBlock(81, y, 241, uint16_t(y + 3), 0);
    y = uint16_t(y < 790 ? y + 4 : 0);
  }
}
BENCHMARK(FillBand);

void Lines(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    DrawLine(10, 10, 10, 300, 1);    // vertical
    DrawLine(3, 20, 310, 20, 2);     // horizontal
    DrawLine(0, 0, 319, 150, 3);     // x-major
    DrawLine(300, 10, 200, 700, 4);  // y-major, leftwards
  }
  state.SetItemsProcessed(state.iterations() * 4);
  state.SetLabel("items = lines");
}
BENCHMARK(Lines);

}  // namespace
