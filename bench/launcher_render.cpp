// --render in one process: a file loaded by the text viewer's Reader model,
// composed by the monitor a band at a time and written as a palette PNG.
// The samples' sizes (5-40 KB) and a 1 MB file; the whole command, start-up
// included, is timed from outside (see README.md).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "launcher/Render.h"

namespace {

namespace fs = std::filesystem;

// Rows of colour changes, cursor-forward runs, shade and block characters,
// about 120 bytes each as in the samples.
std::string MakeArt(std::size_t bytes) {
  std::string art;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 134775813u + 1;
    return (seed >> 16) % n;
  };
  const char shades[] = {'\xb0', '\xb1', '\xb2', '\xdb', '\xdc', '\xdf', '\xdd', '\xde'};
  while (art.size() < bytes) {
    int column = 1;
    while (column < 80) {
      switch (next(6)) {
        case 0: art += "\x1b[" + std::to_string(30 + next(8)) + ";" + std::to_string(40 + next(8)) + "m"; break;
        case 1: art += next(2) ? "\x1b[1;3" + std::to_string(next(8)) + "m" : "\x1b[0m"; break;
        case 2: {
          const int n = 1 + int(next(12));
          art += "\x1b[" + std::to_string(n) + "C";
          column += n;
          break;
        }
        default: {
          const int n = std::min(1 + int(next(10)), 81 - column);
          for (int i = 0; i < n; ++i) art += shades[next(sizeof shades)];
          column += n;
          break;
        }
      }
    }
    art += "\r\n";
  }
  return art;
}

// A directory of its own for one case, removed with what is in it.
struct Scratch {
  fs::path Directory;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "kestrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    Directory = fs::canonical(pattern);
  }
  ~Scratch() { fs::remove_all(Directory); }
};

void Render(benchmark::State& state, std::size_t bytes, int rows) {
  Scratch dir;
  const std::string art = MakeArt(bytes);
  std::FILE* f = std::fopen((dir.Directory / "ART.ANS").c_str(), "wb");
  std::fwrite(art.data(), 1, art.size(), f);
  std::fclose(f);
  launcher::RenderJob job;
  job.File.Is = launcher::Place::Kind::File;
  job.File.Directory = dir.Directory.string();
  job.File.Name = "ART.ANS";
  job.Output = (dir.Directory / "art.png").string();
  job.Rows = rows;
  int drawn = 0;
  for (auto _ : state) {
    const launcher::RenderResult result = launcher::RenderToPng(job);
    if (result.ExitCode != 0) state.SkipWithError(result.Message.c_str());
    drawn = result.Rows;
  }
  state.counters["rows"] = drawn;
  state.counters["png_KB"] = double(fs::file_size(job.Output)) / 1024;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_Render5K(benchmark::State& state) { Render(state, 5 << 10, 25); }
void BM_Render30K(benchmark::State& state) { Render(state, 30 << 10, 25); }
void BM_Render30K50Rows(benchmark::State& state) { Render(state, 30 << 10, 50); }
void BM_Render1M(benchmark::State& state) { Render(state, 1 << 20, 25); }

BENCHMARK(BM_Render5K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render30K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render30K50Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render1M)->Unit(benchmark::kMillisecond);

}  // namespace
