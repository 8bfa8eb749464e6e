// The help panel sliding over the list window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scenarios/KestrelRun.h"
#include "shell/screens/Screens.h"

namespace {

using namespace kestrel_run;

constexpr int PanelTop = 30, PanelBottom = 49;

const uint8_t* PanelCell(int column, int screenRow) {
  return HelpPanel + ((screenRow - PanelTop) * 80 + (column - 1)) * 2;
}
bool CellIs(const Screen& s, int column, int row, const uint8_t* cell) {
  return std::memcmp(s.data() + Offset(column, row), cell, 2) == 0;
}
// Screen columns [from, to] show panel columns starting at first, on every panel row.
bool ShowsPanel(const Screen& s, int from, int to, int first) {
  for (int row = PanelTop; row <= PanelBottom; ++row)
    for (int c = from; c <= to; ++c)
      if (!CellIs(s, c, row, PanelCell(first + (c - from), row))) return false;
  return true;
}
bool ShowsScreen(const Screen& s, const Screen& behind, int from, int to) {
  for (int row = PanelTop; row <= PanelBottom; ++row)
    for (int c = from; c <= to; ++c)
      if (!CellIs(s, c, row, behind.data() + Offset(c, row))) return false;
  return true;
}

enum class Side { Left, Right, Unknown };

// One F1 ... key press, as the recorder saw it: the moment of F1 and of the
// dismissing key, and the first frames after each.
struct Press {
  const Recorder::KeyMoment* F1;
  const Recorder::KeyMoment* Dismiss;
  const Recorder::KeyMoment* Next;
};

// The frame composed in slide frame f (from 1) is on screen at the retrace that
// ends the wait of frame f + 1.
const Screen& FrameShown(const Recorder& rec, const Recorder::KeyMoment& from, int f) {
  return rec.Frames.at(from.Frame + std::size_t(f));
}

Side SideIn(const Recorder& rec, const Press& p) {
  const Screen& first = FrameShown(rec, *p.F1, 1);
  const Screen& before = p.F1->Shown;
  if (ShowsPanel(first, 1, 2, 79) && ShowsScreen(first, before, 3, 80)) return Side::Left;
  if (ShowsPanel(first, 79, 80, 1) && ShowsScreen(first, before, 1, 78)) return Side::Right;
  return Side::Unknown;
}

Side SideOut(const Recorder& rec, const Press& p) {
  const Screen& first = FrameShown(rec, *p.Dismiss, 1);
  const Screen& second = FrameShown(rec, *p.Dismiss, 2);
  const Screen& main = p.F1->Shown;  // the main screen as it was before F1
  if (!ShowsPanel(first, 1, 80, 1)) return Side::Unknown;
  if (ShowsPanel(second, 1, 78, 3) && ShowsScreen(second, main, 79, 80)) return Side::Left;
  if (ShowsPanel(second, 3, 80, 1) && ShowsScreen(second, main, 1, 2)) return Side::Right;
  return Side::Unknown;
}

TEST(Help, SidesOfTheFirstSevenPressesFollowTheGenerator) {
  Drive setup;
  std::string keys;
  for (int i = 0; i < 7; ++i) keys += "F1 'x' ";
  ScriptedMachine m(setup.Config(), keys + "Esc");
  Recorder rec(m);
  ASSERT_EQ(RunKestrel(m), 0);
  ASSERT_EQ(rec.Keys.size(), 15u);
  const Side in[7] = {Side::Left, Side::Right, Side::Left, Side::Left, Side::Left, Side::Left, Side::Left};
  const Side out[7] = {Side::Left, Side::Left, Side::Right, Side::Left, Side::Left, Side::Left, Side::Right};
  for (int i = 0; i < 7; ++i) {
    const Press p{&rec.Keys[2 * i], &rec.Keys[2 * i + 1], &rec.Keys[2 * i + 2]};
    EXPECT_EQ(SideIn(rec, p), in[i]) << "press " << i + 1;
    EXPECT_EQ(SideOut(rec, p), out[i]) << "press " << i + 1;
  }
}

TEST(Help, SlidesTakeOneRetraceAFrameAndTouchOnlyTheirRows) {
  Drive setup;
  for (int i = 0; i < 25; ++i) setup.Dir.Write("F" + std::to_string(10 + i) + ".ANS", "x");
  // Down twice puts the cyan bar on row 32; the second press slides in from the right.
  ScriptedMachine m(setup.Config(), "Down Down F1 'x' F1 'x' F7 Esc");
  Recorder rec(m);
  // Fresh marks on rows 1-29 and 50 at every frame of the slides: a slide
  // that copied more than its rows would put an older mark back.
  bool marking = false;
  uint8_t lastMark = 0;
  std::vector<uint8_t> markAtKey;
  auto mark = [&](pc::Machine& machine) {
    lastMark = uint8_t(lastMark % 250 + 1);
    uint8_t* text = machine.TextMemory();
    for (int row : {1, 29, 50}) text[Offset(5, row)] = lastMark;
  };
  rec.AtKey = [&](pc::Machine& machine, std::size_t i) {
    markAtKey.push_back(lastMark);
    marking = i >= 2 && i <= 5;
    if (marking) mark(machine);
  };
  rec.AtFrame = [&](pc::Machine& machine, std::size_t) {
    if (marking) mark(machine);
  };
  ASSERT_EQ(RunKestrel(m), 0);
  ASSERT_EQ(rec.Keys.size(), 8u);
  for (int press = 0; press < 2; ++press) {
    const auto& f1 = rec.Keys[2 + 2 * press];
    const auto& dismiss = rec.Keys[3 + 2 * press];
    const auto& next = rec.Keys[4 + 2 * press];
    EXPECT_EQ(dismiss.Retraces, 40) << press;
    EXPECT_EQ(next.Retraces, 41) << press;
    // The whole panel is in at the key wait.
    EXPECT_TRUE(ShowsPanel(dismiss.Shown, 1, 80, 1)) << press;
    // The latest marks survived both slides: rows 1-29 and 50 were never written.
    for (int row : {1, 29, 50}) {
      EXPECT_EQ(dismiss.Shown[Offset(5, row)], markAtKey[std::size_t(3 + 2 * press)]) << press << " row " << row;
      EXPECT_EQ(next.Shown[Offset(5, row)], markAtKey[std::size_t(4 + 2 * press)]) << press << " row " << row;
    }
    // Back to the main screen, cyan bar and all.
    EXPECT_TRUE(SameRows(next.Shown, f1.Shown, PanelTop, PanelBottom)) << press;
    EXPECT_EQ(AttributeAt(next.Shown, 2, 32), 0x3F) << press;
  }
  EXPECT_EQ(SideIn(rec, {&rec.Keys[4], &rec.Keys[5], &rec.Keys[6]}), Side::Right);
  // A slide-out's last frame shows MainScreen only.
  EXPECT_TRUE(SameRows(FrameShown(rec, rec.Keys[3], 41), rec.Keys[2].Shown, PanelTop, PanelBottom));
}

TEST(Help, EscDismissesThePanelAndEndsTheProgram) {
  Drive setup;
  ScriptedMachine m(setup.Config(), "F1 Esc");
  Recorder rec(m);
  ASSERT_EQ(RunKestrel(m), 0);
  ASSERT_EQ(rec.Keys.size(), 2u);
  EXPECT_EQ(m.LastEnd().Message, "");
  // The slide-out ran before the exit: 41 frames, then the exit's fades.
  ASSERT_GE(rec.Frames.size(), rec.Keys[1].Frame + 41);
  EXPECT_TRUE(ShowsPanel(FrameShown(rec, rec.Keys[1], 1), 1, 80, 1));
  EXPECT_TRUE(SameRows(FrameShown(rec, rec.Keys[1], 41), rec.Keys[0].Shown, PanelTop, PanelBottom));
  EXPECT_EQ(rec.Bursts.size(), 4u * 63);
  EXPECT_TRUE(std::equal(ExitBanner, ExitBanner + 1760, m.TextMemory()));
}

TEST(Help, ADismissingFunctionKeyIsNotActedOn) {
  Drive setup;
  ScriptedMachine m(setup.Config(), "F1 F2 F1 F4 'x' Esc");
  Recorder rec(m);
  ASSERT_EQ(RunKestrel(m), 0);
  ASSERT_EQ(rec.Keys.size(), 6u);
  for (std::size_t i : {2u, 4u, 5u}) {
    EXPECT_EQ(TextAt(rec.Keys[i].Shown, 7, 50, 7), "25 row ") << i;
    EXPECT_EQ(TextAt(rec.Keys[i].Shown, 34, 50, 3), "Off") << i;
  }
  EXPECT_EQ(Settings.ModeIndex, 8);
  EXPECT_FALSE(Settings.Pause);
  // After the slide-out nothing is redrawn for the dismissing key.
  EXPECT_EQ(rec.Keys[2].Retraces, 41);
}

TEST(Help, SemicolonOpensThePanelLikeF1) {
  Drive setup;
  ScriptedMachine m(setup.Config(), "';' 'x' Esc");
  Recorder rec(m);
  ASSERT_EQ(RunKestrel(m), 0);
  ASSERT_EQ(rec.Keys.size(), 3u);
  EXPECT_EQ(rec.Keys[1].Retraces, 40);
  EXPECT_TRUE(ShowsPanel(rec.Keys[1].Shown, 1, 80, 1));
  EXPECT_EQ(rec.Keys[2].Retraces, 41);
}

}  // namespace
