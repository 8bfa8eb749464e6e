// Every frame of the four slides: how many panel columns show, where, and
// what the rest of the region shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scenarios/KestrelRun.h"
#include "shell/screens/Screens.h"

namespace {

using namespace kestrel_run;

constexpr int PanelTop = 30, PanelBottom = 49;

// Screen columns 1..80 of rows 30-49: w panel columns on one side, the
// given screen in the rest.
bool FrameIs(const Screen& shown, int w, bool onLeft, const Screen& rest) {
  for (int row = PanelTop; row <= PanelBottom; ++row)
    for (int column = 1; column <= 80; ++column) {
      const bool panel = onLeft ? column <= w : column > 80 - w;
      const uint8_t* expected = rest.data() + Offset(column, row);
      if (panel) {
        const int p = onLeft ? column + (80 - w) : column - (80 - w);
        expected = HelpPanel + ((row - PanelTop) * 80 + (p - 1)) * 2;
      }
      if (std::memcmp(shown.data() + Offset(column, row), expected, 2) != 0) return false;
    }
  return true;
}

TEST(Slides, EachFrameMovesThePanelTwoColumns) {
  Drive setup;
  for (int i = 0; i < 25; ++i) setup.Dir.Write("F" + std::to_string(10 + i) + ".ANS", "x");
  // The first three presses: in left/out left, in right/out left, in left/out right.
  ScriptedMachine m(setup.Config(), "Down F1 'x' F1 'x' F1 'x' Esc");
  Recorder rec(m);
  ASSERT_EQ(RunKestrel(m), 0);
  ASSERT_EQ(rec.Keys.size(), 8u);
  const bool inLeft[3] = {true, false, true};
  const bool outLeft[3] = {true, true, false};
  for (int press = 0; press < 3; ++press) {
    const auto& f1 = rec.Keys[std::size_t(1 + 2 * press)];
    const auto& dismiss = rec.Keys[std::size_t(2 + 2 * press)];
    ASSERT_GE(rec.Frames.size(), dismiss.Frame + 42);
    // The frame composed for step f is on screen at the retrace after its own.
    for (int f = 1; f <= 40; ++f)
      EXPECT_TRUE(FrameIs(rec.Frames[f1.Frame + std::size_t(f)], 2 * f, inLeft[press], f1.Shown))
          << "press " << press + 1 << " in, frame " << f;
    for (int k = 1; k <= 41; ++k)
      EXPECT_TRUE(FrameIs(rec.Frames[dismiss.Frame + std::size_t(k)], 2 * (41 - k), outLeft[press], f1.Shown))
          << "press " << press + 1 << " out, frame " << k;
  }
}

}  // namespace
