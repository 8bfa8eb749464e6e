// The state the start-up leaves the machine in for the main loop.
#include <gtest/gtest.h>

#include <vector>

#include "scenarios/KestrelRun.h"

namespace {

using namespace kestrel_run;

// The cursor is off from the first frame of the start-up fade, and the main
// loop waits for keys in the 80x50 mode with it still off, though the mode
// set showed it again.
TEST(Startup, CursorStaysHiddenFromTheFadeToTheMainScreen) {
  Drive setup;
  pc::Machine m(setup.Config("F4 Esc"));
  Recorder rec(m);
  bool offAtFirstFrame = false;
  rec.AtFrame = [&](pc::Machine& machine, std::size_t i) {
    if (i == 0) offAtFirstFrame = (machine.Crtc(0x0A) & 0x20) != 0;
  };
  struct Seen {
    int Rows;
    bool CursorOff;
  };
  std::vector<Seen> seen;
  rec.AtKey = [&](pc::Machine& machine, std::size_t) {
    const pc::DisplayState d = machine.Display();
    seen.push_back({d.Rows, (machine.Crtc(0x0A) & 0x20) != 0});
  };
  ASSERT_EQ(RunKestrel(m), 0);
  EXPECT_TRUE(offAtFirstFrame);
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.Rows, 50);
    EXPECT_TRUE(s.CursorOff);
  }
}

}  // namespace
