// Listing and drawing a directory of 10,000 matching files: the DOS searches,
// 10,000 sorted inserts (a linear walk each, so about n*n/2 comparisons when
// DOS hands the names out in order) and one redraw of the window.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "browser/DirectoryList.h"
#include "browser/ListWindow.h"
#include "browser/Masks.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/Settings.h"

namespace {

struct Directory {
  std::filesystem::path Path;
  explicit Directory(int files) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Path = pattern;
    char name[16];
    for (int i = 0; i < files; ++i) {
      std::snprintf(name, sizeof name, "A%07d.ANS", i);
      close(open((Path / name).c_str(), O_CREAT | O_WRONLY, 0644));
    }
  }
  ~Directory() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
};

pc::MachineConfig OnDrive(const Directory& dir) {
  pc::MachineConfig config;
  config.Mounts = {{'C', dir.Path.string()}};
  config.StartDirectory = dir.Path.string();
  config.HostPathSet = true;
  return config;
}

void ListAndDraw(benchmark::State& state) {
  const Directory dir(int(state.range(0)));
  pc::Machine machine(OnDrive(dir));
  machine.Boot();
  DosGetCurrentDirectory(0, StartDirectory);
  LoadMasks();
  for (auto _ : state) {
    BuildDirectoryList();
    DrawListWindow();
    state.PauseTiming();
    FreeDirectoryList();
    state.ResumeTiming();
  }
  state.counters["entries"] = double(state.range(0) + 1);
}
BENCHMARK(ListAndDraw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The inserts alone, in the order DOS gives the names (ascending: each walk
// goes to the end of the list) and in descending order (each stops at once).
void SortedInserts(benchmark::State& state) {
  const Directory dir(0);
  pc::Machine machine(OnDrive(dir));
  machine.Boot();
  DosGetCurrentDirectory(0, StartDirectory);
  LoadMasks();
  const int n = int(state.range(0));
  const bool ascending = state.range(1) != 0;
  char name[16];
  for (auto _ : state) {
    BuildDirectoryList();
    for (int i = 0; i < n; ++i) {
      std::snprintf(name, sizeof name, "A%07d.ANS", ascending ? i : n - i);
      InsertEntry(name);
    }
    state.PauseTiming();
    FreeDirectoryList();
    state.ResumeTiming();
  }
}
BENCHMARK(SortedInserts)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond);

// The DOS side alone: the searches the build makes, without inserting.
void SearchesOnly(benchmark::State& state) {
  const Directory dir(int(state.range(0)));
  pc::Machine machine(OnDrive(dir));
  machine.Boot();
  for (auto _ : state) {
    SearchRec rec;
    int found = 0;
    for (uint8_t e = DosFindFirst("*.*", AttrDirectory, rec); e == DosOk; e = DosFindNext(rec)) ++found;
    for (const char* mask : {"*.NFO", "*.ANS"}) {
      for (uint8_t e = DosFindFirst(mask, AttrAnyFile, rec); e == DosOk; e = DosFindNext(rec)) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(SearchesOnly)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
