// Turning one frame of display state into pixels, and fingerprinting it
// (what a front end pays per retrace for a still screen).
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "host/monitor/Monitor.h"
#include "platform/vga/RomFonts.h"

namespace {

// State holds raw pointers into the other members, so they must outlive every use of it, and a
// copied Frame's State still points at the source's storage.
struct Frame {
  std::vector<uint8_t> Cells;
  std::vector<uint8_t> Planes[4];
  std::array<uint8_t, 768> Dac{};
  pc::DisplayState State;
};

// Advances the caller's seed modulo 2^32 and returns it whole. The lowest bit merely alternates,
// so callers shift down the high bits.
uint32_t Next(uint32_t& seed) { return seed = seed * 134775813u + 1u; }

Frame TextFrame(int rows) {
  Frame f;
  uint32_t seed = 1;
  // Two bytes per cell, character and attribute: 25 rows take 4000 bytes.
  f.Cells.resize(std::size_t(80) * rows * 2);
  for (uint8_t& b : f.Cells) b = uint8_t(Next(seed) >> 24);
  // A shift by 26 leaves six bits, 0 to 63, the range of a VGA DAC component.
  for (int i = 0; i < 768; ++i) f.Dac[i] = uint8_t(Next(seed) >> 26);
  for (int i = 0; i < 16; ++i) f.State.AttributePalette[i] = uint8_t(i);
  f.State.Dac = f.Dac.data();
  f.State.TextCells = f.Cells.data();
  f.State.Rows = rows;
  // 25 rows of 16 lines and 50 rows of 8 both make 400 scan lines.
  f.State.CharHeight = rows == 25 ? 16 : 8;
  f.State.Font = rows == 25 ? pc::OwnFont8x16() : pc::OwnFont8x8();
  f.State.CursorVisible = true;
  f.State.CursorStart = 6;
  f.State.CursorEnd = 7;
  return f;
}

Frame GraphicsFrame(int width, int height, bool doubled) {
  Frame f;
  uint32_t seed = 7;
  for (auto& p : f.Planes) {
    p.resize(65536);
    for (uint8_t& b : p) b = uint8_t(Next(seed) >> 24);
  }
  for (int i = 0; i < 768; ++i) f.Dac[i] = uint8_t(Next(seed) >> 26);
  f.State.Graphics = true;
  f.State.Dac = f.Dac.data();
  for (int p = 0; p < 4; ++p) f.State.Planes[p] = f.Planes[p].data();
  f.State.Width = width;
  f.State.Height = height;
  f.State.DoubleLines = doubled;
  // Four planes share each address, so a byte step covers four pixels: 360 wide gives 90. From
  // address 1000, 480 such lines end at 44200, inside the 65536-byte plane.
  f.State.PitchBytes = width / 4;
  f.State.StartAddress = 1000;
  f.State.Panning = 2;
  return f;
}

// The frame arrives already built, so filling it stays outside the timed loop.
void Compose(benchmark::State& state, Frame f) {
  pc::Picture picture;
  for (auto _ : state) {
    pc::ComposePicture(f.State, picture);
    benchmark::DoNotOptimize(picture.Pixels.data());
  }
  state.counters["pixels"] = double(picture.Pixels.size());
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Fingerprint(benchmark::State& state, Frame f) {
  for (auto _ : state) benchmark::DoNotOptimize(pc::DisplayFingerprint(f.State));
}

}  // namespace

BENCHMARK_CAPTURE(Compose, Text80x25, TextFrame(25))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compose, Text80x50, TextFrame(50))->Unit(benchmark::kMicrosecond);
// 400 scan lines with doubling on, hence 200 in the name.
BENCHMARK_CAPTURE(Compose, Unchained320x200, GraphicsFrame(320, 400, true))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Compose, Unchained360x480, GraphicsFrame(360, 480, false))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Fingerprint, Text80x25, TextFrame(25))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Fingerprint, Unchained360x480, GraphicsFrame(360, 480, false))->Unit(benchmark::kMicrosecond);
