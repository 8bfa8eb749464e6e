// The real clock while the program waits for a key on a still picture: it
// sleeps through whole frames up to the next event that can change what the
// program sees, and every frame, tick and wait still lands on the machine
// time the virtual clock gives it. A fake host clock counts the sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/Clock.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "support/VirtualPc.h"

namespace {

using testing_support::HeadlessConfig;
using testing_support::TempDir;

constexpr int64_t Millisecond = 1000000;
constexpr int64_t Second = 1000 * Millisecond;

// Host time moves only when the machine sleeps.
class FakeHost : public pc::HostClock {
 public:
  int64_t Time = 5 * Second;
  int Sleeps = 0;
  int64_t Now() override { return Time; }
  void SleepUntil(int64_t deadline) override {
    if (deadline <= Time) return;
    ++Sleeps;
    Time = deadline;
  }
};

// A front end on the fake host: counts what it is shown, and types a key at
// a given host time when the machine sleeps past it.
class FakeFront : public pc::FrontEnd {
 public:
  explicit FakeFront(FakeHost& host) : host_(host) {}
  struct Shown {
    uint64_t Frame;
    bool CursorVisible, BlinkPhaseOn;
  };
  std::vector<Shown> Presents;
  int64_t KeyAt = -1;  // host time
  bool Owing = false;
  void Present(pc::Machine& m) override {
    const pc::DisplayState d = m.Display();
    Presents.push_back({m.Frames(), d.CursorVisible, d.BlinkPhaseOn});
  }
  void WaitUntil(pc::Machine& m, int64_t deadline) override {
    if (KeyAt >= 0 && KeyAt < deadline) {
      host_.SleepUntil(KeyAt);
      KeyAt = -1;
      m.PushKey('x', 0x2D);
      return;
    }
    host_.SleepUntil(deadline);
  }
  bool Settled() const override { return !Owing; }

 private:
  FakeHost& host_;
};

pc::MachineConfig RealClockConfig(const TempDir& dir, FakeHost& host) {
  pc::MachineConfig config = HeadlessConfig(dir);
  config.RealClock = true;
  config.Host = &host;
  return config;
}

struct RealMachine {
  explicit RealMachine(const std::string& keys = "")
      : machine(RealClockConfig(dir, host), testing_support::HeadlessScript(keys)) {}
  TempDir dir;
  FakeHost host;
  testing_support::ScriptedMachine machine;
};

void HideCursor() {
  Registers r;
  r.AX = 0x0100;
  r.CX = 0x2000;
  Int10(r);
}

// The program's wait for a key, with something done once a pass; until a
// key comes or machine time reaches end.
void WaitForKey(const pc::Machine& m, int64_t end, const std::function<void()>& eachPass = {}) {
  while (m.Now() < end) {
    if (eachPass) eachPass();
    if (KeyWaiting()) return;
    Idle();
  }
}

// Frames and BIOS ticks at machine time t, and whether an event falls
// exactly on t, from a machine on the virtual clock.
struct VirtualCounts {
  uint64_t Frames = 0;
  uint32_t Ticks = 0;
  bool EventAtT = false;
};
VirtualCounts OnTheVirtualClock(int64_t t, bool hideCursor) {
  struct Counter : pc::Probe {
    pc::Machine* M = nullptr;
    int64_t T = 0;
    VirtualCounts Counts;
    void OnRetraceStart() override { Counts.Frames += M->Now() <= T; }
    void OnTimerTick() override { Counts.Ticks += M->Now() <= T; }
  } counter;
  TempDir dir;
  pc::Machine m(HeadlessConfig(dir));
  counter.M = &m;
  counter.T = t;
  m.Boot();
  if (hideCursor) HideCursor();
  m.SetProbe(&counter);
  while (m.Now() < t) Idle();
  counter.Counts.EventAtT = m.Now() == t;
  return counter.Counts;
}

TEST(SleepThroughFrames, AStillScreenWakesTheHostOnceASecondAndKeepsEveryFrameAndTick) {
  int64_t end = 0;
  uint64_t frames = 0;
  uint32_t ticks = 0;
  int sleeps = 0;
  {
    RealMachine r;
    r.machine.Boot();
    HideCursor();
    WaitForKey(r.machine, 10 * Second);
    end = r.machine.Now();
    frames = r.machine.Frames();
    ticks = r.machine.BiosTicks();
    sleeps = r.host.Sleeps;
  }
  // Ten seconds: 701 frames and 182 ticks, which one Idle an event would
  // take some 1,600 host sleeps for.
  EXPECT_LE(sleeps, 14);
  EXPECT_GE(end, 10 * Second);
  EXPECT_LT(end, 11 * Second);
  const VirtualCounts v = OnTheVirtualClock(end, true);
  EXPECT_EQ(frames, v.Frames);
  EXPECT_EQ(ticks, v.Ticks);
  // The sleep ended on an event of its own: the end of a frame's retrace.
  EXPECT_TRUE(v.EventAtT);
}

// What changes by itself on the screen sets how long the machine sleeps.
TEST(SleepThroughFrames, TheCursorAndBlinkingCellsWakeItWhenTheyToggle) {
  struct Case {
    const char* What;
    bool Cursor, BlinkingCell, BrightBackgrounds;
    uint64_t FramesApart;
  } cases[] = {
      {"the cursor", true, false, false, 8},
      {"a blinking cell", false, true, false, 16},
      {"the cursor and a blinking cell", true, true, false, 8},
      {"bit 7 as bright background", false, true, true, 70},
      {"nothing", false, false, false, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    RealMachine r;
    FakeFront front(r.host);
    r.machine.SetFrontEnd(&front);
    r.machine.Boot();
    if (!c.Cursor) HideCursor();
    if (c.BlinkingCell) r.machine.TextMemory()[10 * 160 + 1] = 0x8F;
    if (c.BrightBackgrounds) {
      Registers regs;
      regs.AX = 0x1003;
      regs.BX = 0;
      Int10(regs);
    }
    front.Presents.clear();
    const int before = r.host.Sleeps;
    WaitForKey(r.machine, 5 * Second);
    ASSERT_GE(front.Presents.size(), 4u);
    // After the first pictures, one sleep and one picture a toggle, on the
    // frame of the toggle.
    for (std::size_t i = 3; i < front.Presents.size(); ++i) {
      EXPECT_EQ(front.Presents[i].Frame - front.Presents[i - 1].Frame, c.FramesApart) << i;
      if (c.FramesApart < 70) {
        EXPECT_EQ(front.Presents[i].Frame % c.FramesApart, 0u) << i;
      }
      if (c.Cursor) {
        EXPECT_NE(front.Presents[i].CursorVisible, front.Presents[i - 1].CursorVisible) << i;
      }
      if (c.FramesApart == 16) {
        EXPECT_NE(front.Presents[i].BlinkPhaseOn, front.Presents[i - 1].BlinkPhaseOn) << i;
      }
    }
    const double perSecond = double(r.host.Sleeps - before) / 5;
    EXPECT_LE(perSecond, 70.0 / double(c.FramesApart) * 2 + 1);
  }
}

volatile int HookRuns = 0;
InterruptHandler PreviousTimer = nullptr;
void CountingHook() {
  HookRuns = HookRuns + 1;
  ChainInterrupt(PreviousTimer);
}

TEST(SleepThroughFrames, AHookedTimerRunsAtEveryTick) {
  RealMachine r;
  r.machine.Boot();
  HideCursor();
  PreviousTimer = DosGetVector(8);
  DosSetVector(8, &CountingHook);
  HookRuns = 0;
  const uint32_t ticksBefore = r.machine.BiosTicks();
  const int sleepsBefore = r.host.Sleeps;
  const uint64_t framesBefore = r.machine.Frames();
  WaitForKey(r.machine, 3 * Second);
  DosSetVector(8, PreviousTimer);
  const int ticks = int(r.machine.BiosTicks() - ticksBefore);
  EXPECT_GE(ticks, 54);
  EXPECT_EQ(HookRuns, ticks);
  // Woken for every tick, not for every frame.
  const int sleeps = r.host.Sleeps - sleepsBefore;
  EXPECT_GE(sleeps, ticks);
  EXPECT_LT(sleeps, int(r.machine.Frames() - framesBefore));
}

TEST(SleepThroughFrames, AScriptWaitEndsOnItsMachineTime) {
  int64_t keyTime = 0;
  {
    RealMachine r("wait:2500 'k'");
    r.machine.Boot();
    HideCursor();
    WaitForKey(r.machine, 10 * Second);
    ASSERT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadKey(), 'k');
    keyTime = r.machine.Now();
    EXPECT_LE(r.host.Sleeps, 8);
  }
  TempDir dir;
  testing_support::HeadlessMachine m(dir, "wait:2500 'k'");
  m.Boot();
  HideCursor();
  WaitForKey(m, 10 * Second);
  EXPECT_EQ(keyTime, m.Now());
  EXPECT_GE(keyTime, 2500 * Millisecond);
}

void WaitForKeysForever() {
  HideCursor();
  for (;;) {
    while (!KeyWaiting()) Idle();
    (void)ReadKey();
  }
}

TEST(SleepThroughFrames, AHeadlessRunEndsAsSoonAsItsScriptIsUsedUp) {
  RealMachine r("wait:2000");
  EXPECT_EQ(r.machine.Run(&WaitForKeysForever), 125);
  // The program's next key test after the wait, not a sleep later.
  EXPECT_GE(r.machine.Now(), 2000 * Millisecond);
  EXPECT_LT(r.machine.Now(), 2020 * Millisecond);
}

TEST(SleepThroughFrames, TheTimeLimitEndsARunOnTime) {
  TempDir dir;
  FakeHost host;
  pc::ScriptSettings script;
  script.StopWhenScriptEnds = false;
  script.TimeLimitMs = 3000;
  testing_support::ScriptedMachine m(RealClockConfig(dir, host), script);
  EXPECT_EQ(m.Run(&WaitForKeysForever), 124);
  EXPECT_EQ(m.Now(), 3000 * Millisecond);
  EXPECT_LE(host.Sleeps, 8);
}

TEST(SleepThroughFrames, AKeyTypedDuringTheSleepIsSeenAtOnce) {
  constexpr int64_t Typed = 3 * Second + 7 * Millisecond;
  uint64_t frames = 0;
  uint32_t ticks = 0;
  {
    RealMachine r;
    FakeFront front(r.host);
    r.machine.SetFrontEnd(&front);
    r.machine.Boot();
    HideCursor();
    front.KeyAt = r.host.Time + Typed;
    WaitForKey(r.machine, 10 * Second);
    ASSERT_TRUE(KeyWaiting());
    EXPECT_EQ(r.machine.Now(), Typed);
    frames = r.machine.Frames();
    ticks = r.machine.BiosTicks();
  }
  // Every frame and tick up to the key, as the virtual clock counts them.
  const VirtualCounts v = OnTheVirtualClock(Typed, true);
  EXPECT_EQ(frames, v.Frames);
  EXPECT_EQ(ticks, v.Ticks);
}

// A program that does anything but test the keyboard between its Idles, or
// a front end that still owes a picture, gets one Idle an event as before.
TEST(SleepThroughFrames, AnythingElseBetweenIdlesKeepsOneIdleAnEvent) {
  struct Case {
    const char* What;
    std::function<void(pc::Machine&)> EachPass;
    bool FrontOwes;
  } cases[] = {
      {"polling the retrace bit", [](pc::Machine&) { (void)InPort(0x3DA); }, false},
      {"writing the DAC", [](pc::Machine&) { OutPort(0x3C8, 0); }, false},
      {"writing VGA memory", [](pc::Machine&) { WriteVideoByte(0, 1); }, false},
      {"a text cell changing each pass", [](pc::Machine& m) { ++m.TextMemory()[0]; }, false},
      {"a front end owing a frame", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    RealMachine r;
    FakeFront front(r.host);
    front.Owing = c.FrontOwes;
    r.machine.SetFrontEnd(&front);
    r.machine.Boot();
    HideCursor();
    const int before = r.host.Sleeps;
    WaitForKey(r.machine, Second, [&] {
      if (c.EachPass) c.EachPass(r.machine);
    });
    // 70 frames of two edges each and 18 ticks.
    EXPECT_GE(r.host.Sleeps - before, 150);
  }
}

TEST(SleepThroughFrames, AChangeOnTheScreenIsShownBeforeTheNextSleep) {
  RealMachine r;
  FakeFront front(r.host);
  r.machine.SetFrontEnd(&front);
  r.machine.Boot();
  HideCursor();
  WaitForKey(r.machine, 2 * Second);
  // The program writes a cell straight into text memory, then waits again.
  r.machine.TextMemory()[0] = 'Z';
  const std::size_t shownBefore = front.Presents.size();
  const uint64_t changedAt = r.machine.Frames();
  WaitForKey(r.machine, 4 * Second);
  ASSERT_GT(front.Presents.size(), shownBefore);
  EXPECT_LE(front.Presents[shownBefore].Frame, changedAt + 2);
}

}  // namespace
