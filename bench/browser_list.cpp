// Listing and drawing a directory of matching files: the DOS searches, the
// sorted inserts (a search of the name index each) and one redraw of the
// window; and a long mask file, where each mask is a search of its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "browser/DirectoryList.h"
#include "browser/ListWindow.h"
#include "browser/Masks.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/Settings.h"
#include "support/SauceMaker.h"

namespace {

struct Directory {
  std::filesystem::path Path;
  // Each file empty, or with `tail` as its bytes (a SAUCE record).
  explicit Directory(int files, const std::string& maskFile = "", const std::string& tail = "") {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Path = pattern;
    char name[16];
    for (int i = 0; i < files; ++i) {
      std::snprintf(name, sizeof name, "A%07d.ANS", i);
      const int fd = open((Path / name).c_str(), O_CREAT | O_WRONLY, 0644);
      if (!tail.empty() && write(fd, tail.data(), tail.size()) != ssize_t(tail.size()))
        throw std::runtime_error("cannot write a file");
      close(fd);
    }
    if (!maskFile.empty()) {
      std::FILE* f = std::fopen((Path / "KESTREL.MSK").c_str(), "wb");
      if (f == nullptr || std::fwrite(maskFile.data(), 1, maskFile.size(), f) != maskFile.size())
        throw std::runtime_error("cannot write the mask file");
      std::fclose(f);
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
BENCHMARK(ListAndDraw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same when every file carries a SAUCE record: the window reads the
// records of the 19 entries it shows, and only those.
std::string SauceTail() {
  testing_support::SauceFields record;
  record.Title = "A title";
  record.Author = "An author";
  record.Group = "A group";
  record.Flags = 0x01;
  return testing_support::WithSauce("art", record);
}

void ListAndDrawWithRecords(benchmark::State& state) {
  const Directory dir(int(state.range(0)), "", SauceTail());
  pc::Machine machine(OnDrive(dir));
  machine.Boot();
  DosGetCurrentDirectory(0, StartDirectory);
  LoadMasks();
  for (auto _ : state) {
    BuildDirectoryList();
    DrawListWindow();
    state.PauseTiming();
    if (ListWindow.Top->ExtendedDescription == nullptr) state.SkipWithError("no record was read");
    FreeDirectoryList();
    state.ResumeTiming();
  }
  state.counters["entries"] = double(state.range(0) + 1);
}
BENCHMARK(ListAndDrawWithRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 10,000 masks over 10 files: the same mask on every line (100,000 entries,
// each name 10,000 times), or a different one on each (10,000 searches that
// find one file each).
void MaskFile(benchmark::State& state) {
  const bool same = state.range(0) != 0;
  std::string masks;
  char line[16];
  for (int i = 0; i < 10000; ++i) {
    std::snprintf(line, sizeof line, "A%07d.ANS\r\n", i % 10);
    masks += same ? std::string("*.ANS\r\n") : std::string(line);
  }
  const Directory dir(10, masks);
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
}
BENCHMARK(MaskFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The inserts alone, in ascending order (the order DOS gives the names; a
// walk from the head would go to the end of the list each time) and in
// descending order.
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
BENCHMARK(SortedInserts)->Args({10000, 1})->Args({10000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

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
BENCHMARK(SearchesOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
