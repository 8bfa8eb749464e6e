// The graphics viewer's scroll step (display start moved at a retrace, two
// bands cleared, one row drawn twice) and the full redraw of the largest
// window: mode 1 with 1x1 cells, 400 rows, each drawn in both halves.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "gfxview/GraphicsView.h"
#include "platform/Machine.h"
#include "screen/Palette.h"
#include "screen/Settings.h"
#include "vga/Vga.h"

namespace {

// A viewer with `rows` rows of mixed cells and the window on the first screenful.
struct Viewer {
  pc::Machine Machine;
  Viewer(uint8_t mode, uint8_t size, int rows) {
    Machine.Boot();
    ResetVgaState();
    ResetPalettes();
    Settings = SettingsRecord{};
    StartGraphicsView(mode, size, ModelReader);
    CellRowList& list = GraphicsViewer.Rows;
    while (rows-- > 50) AppendCellRow(list);
    int n = 0;
    const uint8_t mix[] = {'A', ' ', 219, 177, 196, 179, 220, 'x'};
    for (CellRow* r = list.Head; r != nullptr; r = r->Next, ++n)
      for (int c = 0; c < CellColumns; ++c) r->Cells[c] = {mix[(n + c) % 8], uint8_t(1 + (n + c) % 15), uint8_t(n % 8)};
    GraphicsViewer.Target.Cursor.CurrentRow = list.WindowBottom;
    PlaceGraphicsWindow();  // the Reader model redraws from the first row
  }
  ~Viewer() { FreeCellRows(GraphicsViewer.Rows); }
};

void ScrollStep(benchmark::State& state) {
  Viewer viewer(0, 4, 2000);
  CellRowList& list = GraphicsViewer.Rows;
  bool down = true;
  const uint64_t frames = viewer.Machine.Frames();
  for (auto _ : state) {
    if (down && list.WindowBottom->Next == nullptr) down = false;
    if (!down && list.WindowTop->Prev == nullptr) down = true;
    if (down)
      ScrollDownOneRow();
    else
      ScrollUpOneRow();
  }
  state.counters["frames_per_step"] =
      benchmark::Counter(double(viewer.Machine.Frames() - frames) / double(state.iterations()));
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("mode 0, 2x4 cells; items = steps");
}
BENCHMARK(ScrollStep);

void RedrawLargestWindow(benchmark::State& state) {
  Viewer viewer(1, 0, 400);
  for (auto _ : state) RedrawWindow();
  state.counters["rows"] = benchmark::Counter(GraphicsViewer.RowsPerScreen);
  state.SetItemsProcessed(state.iterations() * 400 * 160);
  state.SetLabel("mode 1, 1x1 cells, 400 rows; items = cells");
}
BENCHMARK(RedrawLargestWindow)->Unit(benchmark::kMillisecond);

}  // namespace
