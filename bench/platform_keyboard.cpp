// Cost of the key test that finds no key (the loading loop makes one per
// byte), and of a virtual second of Idle.
#include <benchmark/benchmark.h>

#include "platform/Machine.h"
#include "platform/Platform.h"

namespace {

void KeyWaitingWithNoKey(benchmark::State& state) {
  pc::Machine machine;
  machine.Boot();
  for (auto _ : state) benchmark::DoNotOptimize(KeyWaiting());
  state.counters["ns_per_call"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(KeyWaitingWithNoKey);

// A front end is set: host input is taken when the program idles, not here.
void KeyWaitingWithFrontEnd(benchmark::State& state) {
  struct Quiet : pc::FrontEnd {
  } front;
  pc::Machine machine;
  machine.SetFrontEnd(&front);
  machine.Boot();
  for (auto _ : state) benchmark::DoNotOptimize(KeyWaiting());
  state.counters["ns_per_call"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(KeyWaitingWithFrontEnd);

// One second of machine time on the virtual clock: 70 frames, 18 ticks.
void VirtualSecondOfIdle(benchmark::State& state) {
  pc::Machine machine;
  machine.Boot();
  for (auto _ : state) {
    const int64_t end = machine.Now() + 1000000000;
    while (machine.Now() < end) Idle();
  }
}
BENCHMARK(VirtualSecondOfIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
