// The scripted front end around the front end that shows the frames: what
// it hands on, the time limit, and a bad script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/script/ScriptedFrontEnd.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "support/VirtualPc.h"

namespace {

using testing_support::HeadlessConfig;
using testing_support::HeadlessMachine;
using testing_support::HeadlessScript;
using testing_support::ScriptedMachine;
using testing_support::TempDir;

// A front end that shows frames and takes host input, counting each call.
struct Shown : pc::FrontEnd {
  int Starts = 0, Stops = 0, Presents = 0, Polls = 0, Empties = 0;
  int StopCode = -1;
  void Start(pc::Machine&) override { ++Starts; }
  void Present(pc::Machine&) override { ++Presents; }
  void PollInput(pc::Machine&) override { ++Polls; }
  void KeyboardEmpty(pc::Machine&) override { ++Empties; }
  void Stop(pc::Machine&, const pc::ProgramEnd& end) override {
    ++Stops;
    StopCode = end.ExitCode;
  }
};

struct Idles : pc::Probe {
  int Count = 0;
  void OnIdle() override { ++Count; }
};

std::vector<uint8_t> Read;

TEST(ScriptedFrontEnd, TypesItsKeysAndHandsEverythingElseOn) {
  TempDir dir;
  Shown shown;
  pc::ScriptSettings script = HeadlessScript("'a' wait:100 'b'");
  script.StopWhenScriptEnds = false;  // as with a window or a terminal
  pc::ScriptedFrontEnd scripted(script, &shown);
  pc::Machine m(HeadlessConfig(dir));
  m.SetFrontEnd(&scripted);
  Idles idles;
  m.SetProbe(&idles);
  Read.clear();
  EXPECT_EQ(m.Run([] {
    Read.push_back(ReadKey());
    Read.push_back(ReadKey());
    (void)KeyWaiting();  // the script is used up, and nothing ends the run for it
    for (int i = 0; i < 10; ++i) testing_support::WaitRetraceStart();
    DosExit(3);
  }),
            3);
  m.SetProbe(nullptr);
  EXPECT_EQ(Read, (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_GE(m.Now(), 100 * 1000000);
  EXPECT_EQ(shown.Starts, 1);
  EXPECT_EQ(shown.Stops, 1);
  EXPECT_EQ(shown.StopCode, 3);
  EXPECT_EQ(uint64_t(shown.Presents), m.Frames() - 1) << "the last retrace is still under way";
  EXPECT_EQ(shown.Polls, idles.Count) << "host input is taken at every Idle";
  EXPECT_GE(shown.Empties, 2);
  EXPECT_EQ(scripted.UnrunToken(m), "");
}

TEST(ScriptedFrontEnd, ABadScriptEndsTheRunBeforeAnythingIsShown) {
  TempDir dir;
  Shown shown;
  pc::ScriptedFrontEnd scripted(HeadlessScript("Enter F13"), &shown);
  EXPECT_EQ(scripted.Error(), "bad key script token \"F13\"");
  pc::Machine m(HeadlessConfig(dir));
  m.SetFrontEnd(&scripted);
  EXPECT_EQ(m.Run([] { DosExit(0); }), 2);
  EXPECT_EQ(m.LastEnd().Message, "bad key script token \"F13\"");
  EXPECT_EQ(shown.Starts, 0);
  EXPECT_EQ(shown.Stops, 0);
}

TEST(ScriptedFrontEnd, AProgramThatIdlesForeverMeetsTheTimeLimit) {
  TempDir dir;
  pc::ScriptSettings script = HeadlessScript();
  script.TimeLimitMs = 2000;
  ScriptedMachine m(HeadlessConfig(dir), script);
  EXPECT_EQ(m.Run([] {
    for (;;) Idle();
  }),
            124);
  EXPECT_EQ(m.Now(), 2000 * 1000000);
  EXPECT_EQ(m.LastEnd().Message, "machine time limit of 2000 ms reached");
  // Outside a run the limit ends nothing.
  m.Boot();
  testing_support::IdleFor(m, 3000 * 1000000LL);
  EXPECT_GE(m.Now(), 3000 * 1000000LL);
}

TEST(ScriptedFrontEnd, TheUnrunTokenIsWhereTheProgramEnded) {
  TempDir dir;
  HeadlessMachine m(dir, "'a' 'b' screen:x.bin");
  EXPECT_EQ(m.Run([] {
    (void)ReadKey();
    DosExit(0);
  }),
            0);
  EXPECT_EQ(m.Script().UnrunToken(m), "'b'");
}

}  // namespace
