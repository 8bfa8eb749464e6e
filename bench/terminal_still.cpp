// The terminal front end at rest and at work:
// - a still screen in a real pseudo-terminal: output bytes and CPU share of
//   the whole kestrel process over a few seconds (it should be 0 bytes and
//   well under 1% of a core), as text and as kitty or sixel pixels;
// - the cost of one frame: a full text screen, a palette change, and a
//   half-block picture for a small terminal.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <fstream>
#include <string>

#include "host/monitor/Monitor.h"
#include "host/terminal/TerminalEncoder.h"
#include "host/terminal/TerminalScreen.h"

#include "KestrelBinary.h"
#include "host/terminal/ScreenModel.h"
#include "support/PtyRun.h"

namespace {

// CPU time of a process so far, in seconds (the scheduler's count, in ns).
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  stat >> ns;
  return ns / 1e9;
}

void BM_StillScreenInAPty(benchmark::State& state) {
  const int seconds = int(state.range(0));
  for (auto _ : state) {
    testing_support::PtyProcess::Options options;
    // Text, or the picture through kitty graphics or sixel in cells of 10x20.
    static const char* const Forms[] = {"--terminal=text", "--terminal=kitty", "--terminal=sixel"};
    options.Arguments = {"--display=terminal", Forms[state.range(3)], "/"};
    options.Columns = int(state.range(1));
    options.Rows = int(state.range(2));
    options.PixelWidth = options.Columns * 10;
    options.PixelHeight = options.Rows * 20;
    state.SetLabel(Forms[state.range(3)]);
    testing_support::PtyProcess p(options);
    testing_support::ScreenModel model(options.Columns, options.Rows);
    if (state.range(3) == 0) p.OnOutput = [&](std::string_view b) { model.Feed(b); };
    // Start-up and its fades, then quiet.
    p.Pump(4000);
    const std::size_t bytesBefore = p.Output().size();
    const double cpuBefore = CpuSeconds(p.Pid());
    p.Pump(seconds * 1000);
    const double cpu = CpuSeconds(p.Pid()) - cpuBefore;
    state.counters["output_bytes"] = double(p.Output().size() - bytesBefore);
    state.counters["cpu_percent"] = 100.0 * cpu / seconds;
    state.counters["startup_bytes"] = double(bytesBefore);
    p.Send("\x1b");
    p.Wait(10000);
  }
}
BENCHMARK(BM_StillScreenInAPty)
    ->Args({5, 80, 50, 0})
    ->Args({5, 80, 24, 0})
    ->Args({5, 80, 24, 1})
    ->Args({5, 80, 24, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

struct TextScreen {
  std::array<uint8_t, 8000> Cells{};
  std::array<uint8_t, 768> Dac{};
  pc::DisplayState State;
  TextScreen() {
    for (int i = 0; i < 16; ++i) {
      State.AttributePalette[i] = uint8_t(i);
      Dac[std::size_t(i) * 3] = uint8_t(i * 4);
      Dac[std::size_t(i) * 3 + 1] = uint8_t(63 - i * 4);
      Dac[std::size_t(i) * 3 + 2] = uint8_t(i * 2);
    }
    // Art-like: every cell a different glyph and colour pair.
    for (std::size_t i = 0; i < 4000; ++i) {
      Cells[i * 2] = uint8_t(0xB0 + i % 48);
      Cells[i * 2 + 1] = uint8_t((i * 7) % 128);
    }
    State.TextCells = Cells.data();
    State.Dac = Dac.data();
    State.Rows = 50;
    State.CharHeight = 8;
  }
};

void BM_FullTextFrame(benchmark::State& state) {
  TextScreen screen;
  pc::TerminalEncoder encoder;
  pc::TerminalGrid grid;
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    encoder.Invalidate();
    grid.Reset(80, 50);
    pc::DrawTextScreen(screen.State, false, grid);
    out.clear();
    encoder.Encode(grid, out);
    bytes = out.size();
  }
  state.counters["bytes_per_frame"] = double(bytes);
}
BENCHMARK(BM_FullTextFrame);

void BM_PaletteStepFrame(benchmark::State& state) {
  TextScreen screen;
  pc::TerminalEncoder encoder;
  pc::TerminalGrid grid;
  std::string out;
  std::size_t bytes = 0;
  uint8_t step = 0;
  for (auto _ : state) {
    screen.Dac[3] = uint8_t(++step & 63);  // colour 1 fades
    grid.Reset(80, 50);
    pc::DrawTextScreen(screen.State, false, grid);
    out.clear();
    encoder.Encode(grid, out);
    bytes = out.size();
  }
  state.counters["bytes_per_frame"] = double(bytes);
}
BENCHMARK(BM_PaletteStepFrame);

void BM_HalfBlockFrame(benchmark::State& state) {
  TextScreen screen;
  pc::TerminalEncoder encoder;
  pc::TerminalGrid grid;
  pc::Picture picture;
  std::string out;
  for (auto _ : state) {
    screen.Dac[3] = uint8_t((screen.Dac[3] + 1) & 63);
    pc::ComposePicture(screen.State, picture);
    grid.Reset(int(state.range(0)), int(state.range(1)));
    pc::DrawHalfBlocks(picture, 0.5, grid);
    out.clear();
    encoder.Encode(grid, out);
  }
}
BENCHMARK(BM_HalfBlockFrame)->Args({80, 24})->Args({40, 12})->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

void BM_ComposeOnly(benchmark::State& state) {
  TextScreen screen;
  pc::Picture picture;
  for (auto _ : state) {
    pc::ComposePicture(screen.State, picture);
    benchmark::DoNotOptimize(picture.Pixels.data());
  }
}
BENCHMARK(BM_ComposeOnly)->Unit(benchmark::kMicrosecond);

void BM_ScaleOnly(benchmark::State& state) {
  TextScreen screen;
  pc::Picture picture;
  pc::ComposePicture(screen.State, picture);
  std::vector<uint32_t> pixels;
  for (auto _ : state) {
    pc::ScalePicture(picture, 64, 48, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_ScaleOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
