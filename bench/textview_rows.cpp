// The text viewer's row list: heap bytes per row, and the memory and time to
// load a file of 1,000,000 lines in the Reader model.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/MainScreen.h"
#include "screen/Settings.h"
#include "support/ScriptedMachine.h"
#include "textview/TextView.h"

namespace {

constexpr int LineCount = 1000000;

// Carries the readings out of the machine's run: ViewerProgram sets the starting values,
// LoadedProbe the loaded ones, and the benchmark loop takes the differences.
struct Measured {
  std::chrono::steady_clock::time_point Start, Loaded;
  std::size_t HeapBefore = 0, HeapLoaded = 0;
  bool Done = false;
};
Measured Run;

class LoadedProbe : public pc::Probe {
 public:
  explicit LoadedProbe(pc::Machine& m) : machine(m) {}
  // The first key read is the scroll-back loop's: loading and the redraw are done.
  void OnKeyRead(uint8_t) override {
    // Only the first key read counts; a later one would move the end time past the load.
    if (Run.Done) return;
    Run.Loaded = std::chrono::steady_clock::now();
    Run.HeapLoaded = machine.HeapUsed();
    Run.Done = true;
  }

 private:
  pc::Machine& machine;
};

// Runs inside the machine. The heap and clock are read after the mode is set, so the difference
// covers ViewText alone.
void ViewerProgram() {
  VideoSegment = ColourTextSegment;
  Settings = SettingsRecord{};
  SetTextMode(TextMode80x50);
  Run.HeapBefore = pc::Machine::Current().HeapUsed();
  Run.Start = std::chrono::steady_clock::now();
  ViewText("BIG.ANS", false, 8, 0, 1);
}

std::filesystem::path MakeFile() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-bench-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so pattern names the new directory from here on.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  const std::filesystem::path dir = pattern;
  std::FILE* f = std::fopen((dir / "BIG.ANS").c_str(), "wb");
  for (int i = 1; i <= LineCount; ++i) {
    if (i % 7 == 0) std::fputs("\x1b[1;33m", f);
    std::fprintf(f, "\xdb\xb2\xb1 line %d of the long scroller \xb0\r\n", i);
  }
  std::fclose(f);
  return dir;
}

void BM_LoadMillionLinesReaderModel(benchmark::State& state) {
  const std::filesystem::path dir = MakeFile();
  const auto fileBytes = double(std::filesystem::file_size(dir / "BIG.ANS"));
  double seconds = 0, heap = 0;
  for (auto _ : state) {
    pc::MachineConfig config;
    config.Mounts = {{'D', dir.string()}};
    config.StartDirectory = dir.string();
    testing_support::ScriptedMachine m(config, "Esc");
    LoadedProbe probe(m);
    m.SetProbe(&probe);
    // Clears Done from the iteration before; left set, it would make the probe ignore this run.
    Run = {};
    if (m.Run(ViewerProgram) != 0 || !Run.Done) state.SkipWithError("the viewer did not run");
    // Overwritten by each iteration, as is heap, so the counters below show the last one.
    seconds = std::chrono::duration<double>(Run.Loaded - Run.Start).count();
    heap = double(Run.HeapLoaded - Run.HeapBefore);
    // With UseManualTime this is the time reported, which keeps the machine's construction out of
    // it.
    state.SetIterationTime(seconds);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double rows = LineCount + 1;  // the last line end opens one more row
  state.counters["load_s"] = seconds;
  state.counters["heap_MB"] = heap / 1e6;
  state.counters["heap_per_row"] = heap / rows;
  state.counters["node_bytes"] = double(sizeof(TextRow));
  // Linux gives ru_maxrss in kilobytes, hence the 1e3. It is the peak of the whole process, not of
  // one load.
  state.counters["max_rss_MB"] = double(usage.ru_maxrss) / 1e3;
  state.counters["file_MB"] = fileBytes / 1e6;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadMillionLinesReaderModel)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
