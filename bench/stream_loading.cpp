// Loading throughput: a 16 MB file of typical ANSI art through the reader and
// the interpreter in the Reader model with no pacing, next to a plain scan of
// the same bytes in memory and through NextByte alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Machine.h"
#include "stream/LoadingLoop.h"

namespace {

constexpr std::size_t ArtBytes = 16u << 20;

// Rows of colour changes, cursor-forward runs, shade and block characters.
std::string MakeArt() {
  std::string art;
  art.reserve(ArtBytes + 256);
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 134775813u + 1;
    return (seed >> 16) % n;
  };
  const char shades[] = {'\xb0', '\xb1', '\xb2', '\xdb', '\xdc', '\xdf', '\xdd', '\xde'};
  while (art.size() < ArtBytes) {
    int column = 1;
    while (column < 80) {
      switch (next(6)) {
        case 0:
          art += "\x1b[" + std::to_string(30 + next(8)) + ";" + std::to_string(40 + next(8)) + "m";
          break;
        case 1:
          art += next(2) ? "\x1b[1;3" + std::to_string(next(8)) + "m" : "\x1b[0m";
          break;
        case 2: {
          const int n = 1 + int(next(12));
          art += "\x1b[" + std::to_string(n) + "C";
          column += n;
          break;
        }
        default: {
          const int n = 1 + int(next(10));
          for (int i = 0; i < n; ++i) art += shades[next(sizeof shades)];
          column += n;
          break;
        }
      }
    }
    art += "\r\n";
  }
  art.resize(ArtBytes);
  return art;
}

// Only the window, no scroll-back: what is measured is the stream and the
// interpreter, not a growing list.
class WindowTarget : public AnsiTarget {
 public:
  struct WindowRow : ListRow {
    uint16_t Cells[80] = {};
  };
  WindowRow Cells[50];
  int Row = 0;
  WindowTarget() { Cursor.CurrentRow = &Cells[0]; }
  void PutCell(uint8_t column, uint8_t character) override {
    Cells[Row].Cells[column - 1] = uint16_t(character | (Cursor.Foreground + 16 * Cursor.Background) << 8);
  }
  bool RowUp() override { return Row > 0 ? (Move(Row - 1), true) : false; }
  bool RowDown() override { return Row < 49 ? (Move(Row + 1), true) : false; }
  void RowToTop() override { Move(0); }
  void ClearScreen() override {
    for (WindowRow& row : Cells) row = {};
    Move(0);
  }
  void NewLine() override {
    if (Row < 49) Move(Row + 1);
  }

 private:
  void Move(int row) {
    Row = row;
    Cursor.CurrentRow = &Cells[row];
  }
};

struct Setup {
  std::filesystem::path Directory;
  std::string Art = MakeArt();
  std::unique_ptr<pc::Machine> Machine;
  Setup() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    Directory = pattern;
    std::FILE* f = std::fopen((Directory / "ART.ANS").c_str(), "wb");
    std::fwrite(Art.data(), 1, Art.size(), f);
    std::fclose(f);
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
  const std::string& art = TheSetup().Art;
  for (auto _ : state) {
    uint32_t sum = 0;
    for (const char c : art) sum += uint8_t(c);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ArtBytes));
}
BENCHMARK(BM_PlainScanInMemory)->Unit(benchmark::kMillisecond);

void BM_NextByteScan(benchmark::State& state) {
  TheSetup();
  for (auto _ : state) {
    StreamReader reader;
    OpenStream(reader, "ART.ANS", 0, ModelReader);
    uint32_t sum = 0;
    while (!AllConsumed(reader)) sum += NextByte(reader);
    benchmark::DoNotOptimize(sum);
    CloseStream(reader);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ArtBytes));
}
BENCHMARK(BM_NextByteScan)->Unit(benchmark::kMillisecond);

void BM_LoadingLoopReaderModel(benchmark::State& state) {
  TheSetup();
  auto target = std::make_unique<WindowTarget>();
  for (auto _ : state) {
    StreamReader reader;
    OpenStream(reader, "ART.ANS", 57600, ModelReader);  // the Reader model never waits
    RunLoadingLoop(*target, reader);
    CloseStream(reader);
    benchmark::DoNotOptimize(target->Cells);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ArtBytes));
}
BENCHMARK(BM_LoadingLoopReaderModel)->Unit(benchmark::kMillisecond);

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
  static const int64_t passes = Passes(TheSetup().Art);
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
