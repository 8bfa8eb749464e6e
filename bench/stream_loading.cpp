// Loading throughput: 32 MB of art of each shape (bench/ArtCorpus.h) through
// the reader and the interpreter in the Reader model with no pacing, next to
// a plain scan of the same bytes in memory and through NextByte alone; and
// the whole text viewer in the Reader model, rows and all, for the ANSI
// shapes and for 32 MB of BIN and of compressed XBin.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <memory>
#include <string>

#include "ArtCorpus.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/MainScreen.h"
#include "screen/Settings.h"
#include "shell/Shell.h"
#include "stream/LoadingLoop.h"
#include "support/ScriptedMachine.h"
#include "textview/TextView.h"

namespace {

using bench_corpus::Shape;

constexpr Shape Shapes[] = {Shape::Typical, Shape::PlainText, Shape::ColourPerCharacter, Shape::LongLines};

std::string FileNameOf(Shape shape) {
  std::string name = bench_corpus::ShapeName(shape);
  for (char& c : name) c = char(std::toupper(uint8_t(c)));
  return name + ".ANS";
}

// Only the window, no scroll-back: what is measured is the stream, the
// interpreter and the text viewer's cell stores, not a growing list.
class WindowTarget final : public AnsiTarget {
 public:
  struct WindowRow : ListRow {
    uint8_t Cells[RowBytes] = {};
  };
  WindowRow Grid[50];
  int Row = 0;
  WindowTarget() { Cursor.CurrentRow = &Grid[0]; }

  // The text viewer's writer in the Reader model.
  TextTarget::CellWriter Cells() {
    return {Grid[Row].Cells, nullptr, uint8_t(Cursor.Foreground + 16 * Cursor.Background + (Cursor.Blink ? 128 : 0))};
  }

  void PutCell(uint8_t column, uint8_t character) override { Cells().Put(column, character); }
  bool RowUp() override { return Row > 0 ? (Move(Row - 1), true) : false; }
  bool RowDown() override { return Row < 49 ? (Move(Row + 1), true) : false; }
  void RowToTop() override { Move(0); }
  void ClearScreen() override {
    for (WindowRow& row : Grid) row = {};
    Move(0);
  }
  void NewLine() override {
    if (Row < 49) Move(Row + 1);
  }

 private:
  void Move(int row) {
    Row = row;
    Cursor.CurrentRow = &Grid[row];
  }
};

struct Setup {
  std::filesystem::path Directory;
  std::string Art[4];
  std::unique_ptr<pc::Machine> Machine;
  Setup() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    Directory = pattern;
    for (Shape shape : Shapes) {
      std::string& art = Art[int(shape)];
      art = bench_corpus::MakeCorpus(shape);
      std::FILE* f = std::fopen((Directory / FileNameOf(shape)).c_str(), "wb");
      if (f == nullptr || std::fwrite(art.data(), 1, art.size(), f) != art.size() || std::fclose(f) != 0)
        std::abort();
    }
    pc::MachineConfig config;
    config.Mounts = {{'D', Directory.string()}};
    config.StartDirectory = Directory.string();
    Machine = std::make_unique<pc::Machine>(config);
    Machine->Boot();
  }
  ~Setup() {
    Machine.reset();
    std::filesystem::remove_all(Directory);
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

void BM_PlainScanInMemory(benchmark::State& state) {
  const std::string& art = TheSetup().Art[int(Shape::Typical)];
  for (auto _ : state) {
    uint32_t sum = 0;
    for (const char c : art) sum += uint8_t(c);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(art.size()));
}
BENCHMARK(BM_PlainScanInMemory)->Unit(benchmark::kMillisecond);

void BM_NextByteScan(benchmark::State& state) {
  TheSetup();
  for (auto _ : state) {
    StreamReader reader;
    OpenStream(reader, FileNameOf(Shape::Typical), 0, ModelReader);
    uint32_t sum = 0;
    while (!AllConsumed(reader)) sum += NextByte(reader);
    benchmark::DoNotOptimize(sum);
    CloseStream(reader);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench_corpus::CorpusBytes));
}
BENCHMARK(BM_NextByteScan)->Unit(benchmark::kMillisecond);

// Argument: the shape (0 typical, 1 plain text, 2 a colour per character,
// 3 long lines with cursor moves).
void BM_LoadingLoopReaderModel(benchmark::State& state) {
  const Shape shape = Shape(state.range(0));
  TheSetup();
  auto target = std::make_unique<WindowTarget>();
  for (auto _ : state) {
    StreamReader reader;
    OpenStream(reader, FileNameOf(shape), 57600, ModelReader);  // the Reader model never waits
    RunLoadingLoop(*target, reader);
    CloseStream(reader);
    benchmark::DoNotOptimize(target->Grid);
  }
  state.SetLabel(bench_corpus::ShapeName(shape));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench_corpus::CorpusBytes));
}
BENCHMARK(BM_LoadingLoopReaderModel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The text viewer in the Reader model on a machine of its own: reading into
// the row list, then the first screen; ended by the Esc of the key script.
std::string ViewedFile;
void ViewerProgram() {
  VideoSegment = ColourTextSegment;
  Settings = SettingsRecord{};
  SetTextMode(TextMode80x25);
  ViewText(ViewedFile, false, 8, 0, ModelReader);
}

void BM_TextViewerReaderModel(benchmark::State& state) {
  const Shape shape = Shape(state.range(0));
  Setup& setup = TheSetup();
  ViewedFile = FileNameOf(shape);
  for (auto _ : state) {
    pc::MachineConfig config;
    config.Mounts = {{'D', setup.Directory.string()}};
    config.StartDirectory = setup.Directory.string();
    testing_support::ScriptedMachine m(config, "Esc");
    if (m.Run(ViewerProgram) != 0) state.SkipWithError("the viewer did not run");
  }
  setup.Machine->Boot();  // the fixture's machine is current again
  state.SetLabel(bench_corpus::ShapeName(shape));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench_corpus::CorpusBytes));
}
BENCHMARK(BM_TextViewerReaderModel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// 32 MB of the pictures of cells, viewed the same way: a BIN of 160
// columns, and a compressed XBin of all four kinds of run, 400 columns (the
// viewer holds 255 of them) by as many rows as the header can count.
std::string BinPicture() {
  std::string cells(bench_corpus::CorpusBytes, '\0');
  uint32_t seed = 1;
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    seed = seed * 134775813u + 1;
    cells[i] = char(0xB0 + (seed >> 24) % 4);
    cells[i + 1] = char(seed >> 16);
  }
  return cells;
}

std::string CompressedXBin() {
  constexpr int Width = 400;
  std::string row;
  uint32_t seed = 7;
  const auto next = [&] { return uint8_t((seed = seed * 134775813u + 1) >> 24); };
  // 192 cells as they are, 64 of one character, 64 of one colour, 80 of one cell.
  for (int run = 0; run < 3; ++run) {
    row += char(0x00 | 63);
    for (int i = 0; i < 64; ++i) row += {char(next()), char(next())};
  }
  row += char(0x40 | 63);
  row += char(0xDB);
  for (int i = 0; i < 64; ++i) row += char(next());
  row += char(0x80 | 63);
  row += char(0x1F);
  for (int i = 0; i < 64; ++i) row += char(0x41 + next() % 26);
  row += {char(0xC0 | 39), char(0xB1), char(0x4E), char(0xC0 | 39), char(0xB2), char(0x4E)};
  const std::size_t rows = std::min<std::size_t>(bench_corpus::CorpusBytes / row.size(), 65535);
  std::string file = std::string("XBIN\x1A", 5);
  file += {char(Width & 0xFF), char(Width >> 8), char(rows & 0xFF), char(rows >> 8), char(16), char(0x04)};
  for (std::size_t r = 0; r < rows; ++r) file += row;
  return file;
}

void BM_PictureViewerReaderModel(benchmark::State& state) {
  Setup& setup = TheSetup();
  static const bool written = [&] {
    for (const auto& [name, bytes] : {std::pair{"CELLS.BIN", BinPicture()}, std::pair{"RUNS.XB", CompressedXBin()}}) {
      std::FILE* f = std::fopen((setup.Directory / name).c_str(), "wb");
      if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        std::abort();
    }
    return true;
  }();
  (void)written;
  ViewedFile = state.range(0) == 0 ? "CELLS.BIN" : "RUNS.XB";
  const auto bytes = std::filesystem::file_size(setup.Directory / ViewedFile);
  for (auto _ : state) {
    pc::MachineConfig config;
    config.Mounts = {{'D', setup.Directory.string()}};
    config.StartDirectory = setup.Directory.string();
    testing_support::ScriptedMachine m(config, "Esc");
    if (m.Run(ViewerProgram) != 0) state.SkipWithError("the viewer did not run");
  }
  setup.Machine->Boot();
  state.SetLabel(state.range(0) == 0 ? "bin 160 columns" : "xbin compressed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_PictureViewerReaderModel)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Passes of the loading loop over the art: one per sequence, one per other byte.
int64_t Passes(const std::string& art) {
  int64_t passes = 0;
  for (std::size_t i = 0; i < art.size(); ++i, ++passes) {
    if (art[i] == '\x1b' && i + 1 < art.size() && art[i + 1] == '[') {
      i += 2;
      while (i < art.size() && ((art[i] >= '0' && art[i] <= '9') || art[i] == ';')) ++i;
    }
  }
  return passes;
}

// The platform's key test, which the loop makes once a pass: its share of
// the loading time is this time over the loop's.
void BM_KeyTestOncePerPass(benchmark::State& state) {
  static const int64_t passes = Passes(TheSetup().Art[int(Shape::Typical)]);
  for (auto _ : state) {
    int waiting = 0;
    for (int64_t i = 0; i < passes; ++i) {
      waiting += KeyWaiting();
      benchmark::ClobberMemory();  // as in the loop, where every pass writes memory between tests
    }
    benchmark::DoNotOptimize(waiting);
  }
  state.counters["passes"] = double(passes);
  state.counters["ns_per_test"] = benchmark::Counter(double(passes) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KeyTestOncePerPass)->Unit(benchmark::kMillisecond);

}  // namespace
