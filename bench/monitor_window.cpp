// CPU taken by a window showing a still screen: a real-clock machine whose
// program polls the keyboard, under a virtual X server when no display is
// set. Measured with getrusage over three seconds of the wait.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "host/FrontEnds.h"
#include "monitor/VirtualDisplay.h"
#include "platform/Machine.h"
#include "platform/Platform.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Window {
  double Cpu = 0, Wall = 0;
};
Window Measured;
bool HideTheCursor = false;

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The program's own way of waiting for a key: a second to settle (the first
// frame, the renderer's start), then three seconds measured.
void WaitForAKey() {
  if (HideTheCursor) {
    Registers r;
    r.AX = 0x0100;
    r.CX = 0x2000;
    Int10(r);
  }
  const volatile uint32_t* ticks =
      reinterpret_cast<const uint32_t*>(RealPointer(BiosDataSegment, BiosTickCountOffset));
  const uint32_t settled = *ticks + 18, end = settled + 55;
  while (!KeyWaiting() && *ticks < settled) Idle();
  const double cpu0 = CpuSeconds(), wall0 = WallSeconds();
  while (!KeyWaiting() && *ticks < end) Idle();
  Measured = {CpuSeconds() - cpu0, WallSeconds() - wall0};
}

void StillWindow(benchmark::State& state) {
  std::unique_ptr<monitor_test::VirtualDisplay> display;
  if (std::getenv("DISPLAY") == nullptr) {
    const std::string xvfb = monitor_test::FindInPath("Xvfb");
    if (xvfb.empty()) {
      state.SkipWithError("no DISPLAY and no Xvfb");
      return;
    }
    display = std::make_unique<monitor_test::VirtualDisplay>(xvfb);
    display->Use();
  }
  for (auto _ : state) {
    pc::MachineConfig config;
    config.RealClock = true;
    pc::Machine machine(config);
    std::string whyNot;
    std::unique_ptr<pc::FrontEnd> window = pc::CreateWindowFrontEnd(whyNot);
    if (!window) {
      state.SkipWithError(whyNot.c_str());
      return;
    }
    machine.SetFrontEnd(window.get());
    HideTheCursor = state.range(0) == 0;
    machine.Run(WaitForAKey);
    state.counters["cpu_share_percent"] = 100.0 * Measured.Cpu / Measured.Wall;
    state.counters["measured_s"] = Measured.Wall;
    state.counters["frames"] = double(machine.Frames());
  }
}

}  // namespace

// Argument 1: the boot screen's blinking cursor (a new picture every 8
// frames); 0: the cursor hidden, as the viewer keeps it.
BENCHMARK(StillWindow)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
