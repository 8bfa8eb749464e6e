// The spine's own costs on the virtual clock: one 63-step fade (63 DAC bursts
// of 768 port writes), one help panel in and out (81 frames of a 3200-byte
// region), and a whole run from boot through start-up and exit.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/MainScreen.h"
#include "screen/Palette.h"
#include "shell/Help.h"
#include "shell/Shell.h"
#include "support/ScriptedMachine.h"

namespace {

// Times three paths through the shell by calling them in loops. The fade and slide cases boot one
// machine before the timed loop and reuse it, so set-up stays out of their figures. The whole-run
// case builds and destroys a scripted machine in each iteration, over a temporary directory
// mounted as D, so that cost is counted.
struct EmptyDrive {
  std::filesystem::path Path;
  EmptyDrive() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the real
    // directory name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Path = pattern;
  }
  ~EmptyDrive() {
    // The error_code overload reports failure without throwing a filesystem error, which would end
    // the process if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  pc::MachineConfig Config() const {
    pc::MachineConfig c;
    c.Mounts = {{'D', Path.string()}};
    c.StartDirectory = Path.string();
    c.HostPathSet = true;
    return c;
  }
};

void BM_FadeToRedAndBack(benchmark::State& state) {
  pc::Machine machine;
  machine.Boot();
  ResetPalettes();
  for (auto _ : state) {
    FadeToRed();
    FadeToSaved();
  }
  // Two fades of 63 bursts make 126 per iteration; kIsRate divides the total by elapsed time.
  state.counters["bursts/s"] = benchmark::Counter(double(state.iterations()) * 126, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FadeToRedAndBack)->Unit(benchmark::kMicrosecond);

void BM_HelpSlideInAndOut(benchmark::State& state) {
  pc::Machine machine;
  machine.Boot();
  SetTextMode(TextMode80x50);
  VideoSegment = ColourTextSegment;
  for (auto _ : state) {
    SlideInFromLeft();
    SlideOutToRight();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * 81, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HelpSlideInAndOut)->Unit(benchmark::kMicrosecond);

void BM_WholeRunStartAndExit(benchmark::State& state) {
  EmptyDrive drive;
  for (auto _ : state) {
    testing_support::ScriptedMachine machine(drive.Config(), "F2 F5 Plus F8 Esc");
    if (machine.Run(KestrelMain) != 0) state.SkipWithError("the run did not end with 0");
  }
}
BENCHMARK(BM_WholeRunStartAndExit)->Unit(benchmark::kMillisecond);

}  // namespace
