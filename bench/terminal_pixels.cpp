// The terminal front end's pixel forms, kitty graphics and sixel: bytes sent
// and time to fit, scale and encode one frame after the one before it, for
// - a full text screen (720x400, the terminal's screen unknown: sent whole);
// - a one-row scroll in the text viewer (every cell row moves up by one);
// - a smooth-scroll step in the graphics viewer (mode 0, 2x4 cells: the
//   display start moved by one cell row);
// - a fade frame (every DAC entry one step darker);
// in a terminal of 80x24 and of 200x60 cells of 10x20 pixels.
// Arguments: scene (0-3), protocol (0 kitty, 1 sixel), columns, rows.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>

#include "gfxview/GraphicsView.h"
#include "host/monitor/Monitor.h"
#include "host/terminal/KittyGraphics.h"
#include "host/terminal/Sixel.h"
#include "host/terminal/TerminalPixels.h"
#include "platform/Machine.h"
#include "platform/vga/RomFonts.h"
#include "screen/Palette.h"
#include "screen/Settings.h"
#include "vga/Vga.h"

namespace {

constexpr int CellWidth = 10, CellHeight = 20;
constexpr const char* SceneNames[] = {"full text screen", "text viewer one-row scroll",
                                      "graphics viewer smooth-scroll step", "fade frame"};

// 80x25 cells of art: runs of shade and block characters in colour pairs,
// a row's colours shifting from row to row; the VGA's 16 colours.
struct TextScreen {
  std::array<uint8_t, 80 * 26 * 2> Cells{};
  std::array<uint8_t, 768> Dac{};
  pc::RomFonts Fonts = pc::LoadRomFonts(pc::FontChoice::Vga);
  pc::DisplayState State;
  explicit TextScreen(int firstRow = 0) {
    static constexpr uint8_t Ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                           {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                           {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                           {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) {
      State.AttributePalette[i] = uint8_t(i);
      std::memcpy(&Dac[std::size_t(i) * 3], Ega[i], 3);
    }
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column) {
        const int line = row + firstRow, segment = column / 10;
        uint8_t* cell = &Cells[std::size_t(row * 80 + column) * 2];
        cell[0] = uint8_t(0xB0 + (line + segment + column) % 3 + ((line + column) % 7 == 0 ? 0x2B : 0));
        cell[1] = uint8_t(((line * 3 + segment + 1) % 8) << 4 | ((line + segment) % 8 + ((line + segment) % 3 == 0 ? 8 : 0)));
      }
    State.TextCells = Cells.data();
    State.Dac = Dac.data();
    State.Font = Fonts.Font8x16.data();
  }
};

// The graphics viewer on mode 0 with 2x4 cells and rows of mixed cells.
struct GraphicsViewer {
  pc::Machine Machine;
  GraphicsViewer() {
    Machine.Boot();
    ResetVgaState();
    ResetPalettes();
    Settings = SettingsRecord{};
    StartGraphicsView(0, 4, ModelReader);
    CellRowList& list = ::GraphicsViewer.Rows;
    for (int rows = 400; rows-- > 50;) AppendCellRow(list);
    int n = 0;
    const uint8_t mix[] = {'A', ' ', 219, 177, 196, 179, 220, 'x'};
    for (CellRow* r = list.Head; r != nullptr; r = r->Next, ++n)
      for (int c = 0; c < CellColumns; ++c) r->Cells[c] = {mix[(n + c) % 8], uint8_t(1 + (n + c) % 15), uint8_t(n % 8)};
    ::GraphicsViewer.Target.Cursor.CurrentRow = list.WindowBottom;
    PlaceGraphicsWindow();
  }
  ~GraphicsViewer() { FreeCellRows(::GraphicsViewer.Rows); }
};

// The two frames of a scene: the one shown, and the one that follows it.
void Frames(int scene, pc::Picture& before, pc::Picture& after) {
  if (scene == 2) {
    GraphicsViewer viewer;
    pc::ComposeModePicture(viewer.Machine.Display(), before);
    ScrollDownOneRow();
    pc::ComposeModePicture(viewer.Machine.Display(), after);
    return;
  }
  TextScreen first;
  pc::ComposePicture(first.State, before);
  if (scene == 1) {
    TextScreen next(1);
    pc::ComposePicture(next.State, after);
  } else if (scene == 3) {
    for (uint8_t& v : first.Dac) v = uint8_t(v > 0 ? v - 1 : 0);
    pc::ComposePicture(first.State, after);
  } else {
    after = before;
  }
}

void BM_PixelFrame(benchmark::State& state) {
  const int scene = int(state.range(0));
  const bool kitty = state.range(1) == 0;
  const int columns = int(state.range(2)), rows = int(state.range(3));
  pc::Picture before, after;
  Frames(scene, before, after);
  pc::KittyEncoder kittyEncoder;
  pc::SixelEncoder sixelEncoder;
  pc::Picture canvas;
  std::string out;
  const auto encode = [&](const pc::Picture& picture) {
    // What the front end does with a composed frame.
    const int areaHeight = rows * CellHeight - (kitty ? 0 : pc::SixelEncoder::BottomMargin);
    const pc::PixelFit fit = pc::FitPixels(picture.Width, picture.Height, columns * CellWidth, areaHeight);
    pc::ScaleNearest(picture, fit, canvas);
    const pc::PixelPlace place{fit.X, fit.Y, CellWidth, CellHeight};
    out.clear();
    if (kitty) kittyEncoder.Encode(canvas, place, out);
    else sixelEncoder.Encode(canvas, place, out);
    return fit.Scale;
  };
  int scale = encode(before);
  std::size_t bytes = 0;
  bool forth = true;
  for (auto _ : state) {
    if (scene == 0) {
      kittyEncoder.Invalidate();
      sixelEncoder.Invalidate();
    }
    // Back and forth: each is the same kind of change from the last.
    scale = encode(forth ? after : before);
    forth = !forth;
    bytes += out.size();
  }
  state.counters["bytes_per_frame"] = double(bytes) / double(state.iterations());
  state.counters["scale"] = scale;
  state.SetLabel(std::string(kitty ? "kitty " : "sixel ") + SceneNames[scene] + ", " + std::to_string(columns) + "x" +
                 std::to_string(rows) + " cells of 10x20");
}
BENCHMARK(BM_PixelFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {80}, {24}})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {200}, {60}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
