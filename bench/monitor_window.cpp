// CPU taken by a window showing a still screen: a real-clock machine whose
// program polls the keyboard, under a virtual X server when no display is
// set. Measured with getrusage over three seconds of the wait. And the CPU
// of one frame of a palette fade, the window's busiest work: ours, and the
// X server's when it is the virtual one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "host/FrontEnds.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/Palette.h"
#include "screen/VgaPorts.h"
#include "support/VirtualDisplay.h"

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

// One virtual X server for the whole program when no display is set (a
// second one started after the first ended is not reached by SDL); false
// when there is neither.
std::unique_ptr<monitor_test::VirtualDisplay> Server;
bool UseADisplay(benchmark::State& state) {
  if (Server != nullptr || std::getenv("DISPLAY") != nullptr) return true;
  const std::string xvfb = monitor_test::FindInPath("Xvfb");
  if (xvfb.empty()) {
    state.SkipWithError("no DISPLAY and no Xvfb");
    return false;
  }
  Server = std::make_unique<monitor_test::VirtualDisplay>(xvfb);
  Server->Use();
  return true;
}

double ProcessCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields 14 and 15 (user and system ticks) follow the name in parentheses.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks / double(sysconf(_SC_CLK_TCK));
}

void StillWindow(benchmark::State& state) {
  if (!UseADisplay(state)) return;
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

namespace {

constexpr int Fades = 4;  // each to red and back: 126 frames
pid_t ServerPid = -1;
struct Fading {
  double Cpu = 0, ServerCpu = 0, Wall = 0;
  uint64_t Frames = 0;
};
Fading Faded;

// An 80x50 screen of art, then fades as the shell runs them.
void FadeRepeatedly() {
  SetTextMode(TextMode80x50);
  Registers r;
  r.AX = 0x0100;
  r.CX = 0x2000;
  Int10(r);
  uint8_t* text = RealPointer(ColourTextSegment, 0);
  for (int i = 0; i < 4000; ++i) {
    text[i * 2] = uint8_t(0xB0 + i % 48);
    text[i * 2 + 1] = uint8_t((i * 7) % 128);
  }
  r = {};
  r.AX = 0x1017;
  r.CX = 256;
  r.EsDx = SavedPalette;
  Int10(r);
  std::memcpy(WorkingPalette, SavedPalette, sizeof SavedPalette);
  for (int i = 0; i < 35; ++i) WaitVerticalRetrace();  // the first pictures, the renderer's start
  const double cpu0 = CpuSeconds(), wall0 = WallSeconds();
  const double server0 = ServerPid > 0 ? ProcessCpuSeconds(ServerPid) : 0;
  const uint64_t frames0 = pc::Machine::Current().Frames();
  for (int i = 0; i < Fades; ++i) {
    FadeToRed();
    FadeToSaved();
  }
  Faded = {CpuSeconds() - cpu0, ServerPid > 0 ? ProcessCpuSeconds(ServerPid) - server0 : 0, WallSeconds() - wall0,
           pc::Machine::Current().Frames() - frames0};
}

void FadingWindow(benchmark::State& state) {
  if (!UseADisplay(state)) return;
  ServerPid = Server ? Server->Pid() : -1;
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
    machine.Run(FadeRepeatedly);
    const double frames = double(std::max<uint64_t>(1, Faded.Frames));
    state.counters["cpu_ms_per_frame"] = 1e3 * Faded.Cpu / frames;
    state.counters["core_percent"] = 100.0 * Faded.Cpu / Faded.Wall;
    if (ServerPid > 0) state.counters["server_ms_per_frame"] = 1e3 * Faded.ServerCpu / frames;
    state.counters["frames"] = frames;
  }
}

}  // namespace

BENCHMARK(FadingWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
