// Machine time, the retrace, the timer interrupt and the vector table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "support/VirtualPc.h"

namespace {

using testing_support::HeadlessConfig;
using testing_support::IdleFor;
using testing_support::RecordingProbe;
using testing_support::TempDir;
using testing_support::WaitRetraceStart;

// Holds a booted machine to its clock model: time stands still until Idle moves it to the next
// event, and frames, timer ticks and handler calls must land where that clock puts them. Most
// tests note a counter, idle for a set span and check the difference. Handlers are plain functions
// without arguments, so HookCount and Previous are shared by the tests; a test saves the old
// vector in Previous before it installs a hook, and sets HookCount itself when it counts calls.
// The last test builds a second machine that follows the host's clock.
constexpr int64_t Second = 1000000000;

class Time : public ::testing::Test {
 protected:
  void SetUp() override { machine.Boot(); }
  TempDir dir;
  pc::Machine machine{HeadlessConfig(dir)};
};

TEST_F(Time, OnlyIdleMovesTheClock) {
  const int64_t start = machine.Now();
  for (int i = 0; i < 1000; ++i) {
    (void)InPort(0x3DA);
    (void)KeyWaiting();
    OutPort(0x3C8, 0);
    WriteVideoByte(0, 1);
  }
  EXPECT_EQ(machine.Now(), start);
  Idle();
  EXPECT_GT(machine.Now(), start);
  // Never further than the next event: a retrace edge or a tick.
  EXPECT_LE(machine.Now() - start, 55 * 1000000);
}

TEST_F(Time, OneSecondGivesEighteenOrNineteenTicks) {
  // A tick lasts 65536 / 1193182 s, about 54.9 ms, so a second holds 18 or 19 of them, depending
  // on where in a tick it begins.
  for (int second = 0; second < 5; ++second) {
    const uint32_t before = machine.BiosTicks();
    IdleFor(machine, Second);
    const uint32_t ticks = machine.BiosTicks() - before;
    EXPECT_TRUE(ticks == 18 || ticks == 19) << ticks;
  }
  // 1193182 / 65536 per second over the whole run.
  EXPECT_NEAR(double(machine.BiosTicks()) / (double(machine.Now()) / Second), 18.2065, 0.25);
}

// A byte is wide enough because the counting tests run about a second between resets, some 19
// ticks.
volatile uint8_t HookCount = 0;
InterruptHandler Previous = nullptr;
// Previous must already hold the old handler, because the BIOS count moves on only through the
// chained call.
void ChainingHook() {
  HookCount = uint8_t(HookCount + 1);
  ChainInterrupt(Previous);
}
void SwallowingHook() { HookCount = uint8_t(HookCount + 1); }

TEST_F(Time, BiosTickCountAdvancesUnderAChainedHandlerAndTheVectorComesBack) {
  RecordingProbe probe;
  machine.SetProbe(&probe);
  HookCount = 0;
  // Read before the vector is replaced; afterwards it would return the hook, which would then
  // chain to itself.
  Previous = DosGetVector(8);
  DosSetVector(8, &ChainingHook);
  EXPECT_EQ(machine.InterruptVector(8), reinterpret_cast<void*>(&ChainingHook));
  const uint32_t before = machine.BiosTicks();
  IdleFor(machine, Second);
  EXPECT_GE(HookCount, 18);
  EXPECT_EQ(machine.BiosTicks() - before, HookCount);
  EXPECT_EQ(probe.Ticks, HookCount);

  DosSetVector(8, Previous);
  EXPECT_EQ(DosGetVector(8), Previous);
  const uint8_t hooked = HookCount;
  const uint32_t restored = machine.BiosTicks();
  IdleFor(machine, Second);
  EXPECT_EQ(HookCount, hooked);
  EXPECT_GE(machine.BiosTicks() - restored, 18u);
}

TEST_F(Time, AHandlerThatDoesNotChainStopsTheBiosCount) {
  Previous = DosGetVector(8);
  DosSetVector(8, &SwallowingHook);
  const uint32_t before = machine.BiosTicks();
  HookCount = 0;
  IdleFor(machine, Second);
  EXPECT_EQ(machine.BiosTicks(), before);
  EXPECT_GE(HookCount, 18);
  DosSetVector(8, Previous);
}

TEST_F(Time, MaskedTicksWaitForInterruptsToBeEnabled) {
  Previous = DosGetVector(8);
  DosSetVector(8, &SwallowingHook);
  HookCount = 0;
  DisableInterrupts();
  EXPECT_FALSE(machine.InterruptsEnabled());
  // 200 ms spans at least three ticks, yet a single call follows below: masked ticks do not queue
  // up.
  IdleFor(machine, Second / 5);
  EXPECT_EQ(HookCount, 0);
  EnableInterrupts();
  // The controller held one request; it runs at the next Idle.
  Idle();
  EXPECT_EQ(HookCount, 1);
  DosSetVector(8, Previous);
}

TEST_F(Time, HandlersRunWithInterruptsOff) {
  // Static, so that the lambda needs no capture and converts to a plain handler. It starts true,
  // so a handler that never ran fails the test.
  static bool enabledInside = true;
  Previous = DosGetVector(8);
  DosSetVector(8, [] {
    enabledInside = pc::Machine::Current().InterruptsEnabled();
    ChainInterrupt(Previous);
  });
  IdleFor(machine, Second / 10);
  EXPECT_FALSE(enabledInside);
  EXPECT_TRUE(machine.InterruptsEnabled());
  DosSetVector(8, Previous);
}

TEST_F(Time, TickCountRollsOverAtMidnight) {
  uint8_t* ticks = RealPointer(0x40, 0x6C);
  const uint32_t lastOfDay = 0x1800AF;
  // Written straight into the BIOS data area, where the machine keeps its count. The next tick
  // would make 1800B0h, a full day, so the count returns to 0 and the midnight byte at 40:70 is
  // set.
  std::memcpy(ticks, &lastOfDay, 4);
  const uint32_t before = machine.BiosTicks();
  ASSERT_EQ(before, lastOfDay);
  while (machine.BiosTicks() == before) Idle();
  EXPECT_EQ(machine.BiosTicks(), 0u);
  EXPECT_EQ(*RealPointer(0x40, 0x70), 1);
}

TEST_F(Time, TheRetraceWaitNeverMissesAFrame) {
  RecordingProbe probe;
  machine.SetProbe(&probe);
  for (int i = 0; i < 300; ++i) {
    const uint64_t before = machine.Frames();
    // From the second pass on, the wait starts inside the retrace that the last one found, since
    // port writes take no time. It must leave that retrace first: returning at once would add no
    // frame, and missing one would add two.
    WaitRetraceStart();
    ASSERT_EQ(machine.Frames(), before + 1) << "wait " << i;
    ASSERT_TRUE(InPort(0x3DA) & 8);
    // A DAC burst inside the retrace, as the fades do it.
    if (i % 3 == 0) {
      OutPort(0x3C8, 0);
      DisableInterrupts();
      for (int b = 0; b < 768; ++b) OutPort(0x3C9, uint8_t(b & 63));
      EnableInterrupts();
    }
  }
  EXPECT_EQ(probe.Retraces, 300);
  // 300 frames at 70 Hz.
  EXPECT_NEAR(double(machine.Now()) / Second, 300 / 70.086, 0.02);
}

TEST_F(Time, RealClockFollowsTheHostAndKeepsEveryFrame) {
  pc::MachineConfig config = HeadlessConfig(dir);
  config.RealClock = true;
  // WaitRetraceStart takes no machine, so it must now drive this one and not the fixture's; the
  // frame check in the loop depends on it.
  pc::Machine real(config);
  real.Boot();
  const auto start = std::chrono::steady_clock::now();
  // The first wait may begin partway through a frame, so 21 waits guarantee 20 whole frames, about
  // 0.285 s.
  for (int i = 0; i < 21; ++i) {
    const uint64_t before = real.Frames();
    WaitRetraceStart();
    ASSERT_EQ(real.Frames(), before + 1);
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Twenty whole frames at least, whatever the load of the host.
  EXPECT_GE(elapsed, 20 / 70.1);
  EXPECT_NEAR(double(real.Now()) / Second, elapsed, 0.25);
}

}  // namespace
