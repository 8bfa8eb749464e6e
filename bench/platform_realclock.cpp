// CPU used by a program that waits for a key on the real clock: it must
// sleep, not spin. Reported as a share of one core over 5 s.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "support/ScriptedMachine.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void WaitForKeyOnRealClock(benchmark::State& state) {
  for (auto _ : state) {
    pc::MachineConfig config;
    config.RealClock = true;
    pc::ScriptSettings script;
    script.Keys = "wait:5000 Esc";
    script.StopWhenScriptEnds = false;
    testing_support::ScriptedMachine machine(config, script);
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    machine.Run([] {
      while (ReadKey() != 0x1B) {
      }
    });
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = CpuSeconds() - cpuBefore;
    state.counters["wall_s"] = wall;
    state.counters["cpu_s"] = cpu;
    state.counters["core_percent"] = 100.0 * cpu / wall;
    state.counters["frames"] = double(machine.Frames());
  }
}
BENCHMARK(WaitForKeyOnRealClock)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
