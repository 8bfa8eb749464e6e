// The state the start-up leaves the machine in for the main loop.
#include <gtest/gtest.h>

#include <vector>

#include "browser/DirectoryList.h"
#include "browser/Masks.h"
#include "cells/Blend.h"
#include "gfxview/GraphicsView.h"
#include "scenarios/KestrelRun.h"
#include "textview/TextView.h"
#include "vga/Vga.h"

namespace {

using namespace kestrel_run;

// The cursor is off from the first frame of the start-up fade, and the main
// loop waits for keys in the 80x50 mode with it still off, though the mode
// set showed it again.
TEST(Startup, CursorStaysHiddenFromTheFadeToTheMainScreen) {
  Drive setup;
  ScriptedMachine m(setup.Config(), "F4 Esc");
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

// One process holds many runs (the tests, the benchmarks): a run starts with
// none of the lists, viewer records or blend colours of the one before,
// whose heap the boot has freed.
TEST(Startup, NothingOfAnEarlierRunIsLeftAtTheStart) {
  Drive setup;
  setup.Dir.Write("PIC.ANS", "\x1b[44m\xb1\xb2 text\r\n");
  {
    // The text viewer in 25 rows, then the graphics viewer in mode 0.
    ScriptedMachine first(setup.Config(), "Enter wait:1000 Esc wait:3000 F2 F2 Enter wait:1000 Esc wait:3000 Esc");
    ASSERT_EQ(RunKestrel(first), 0) << first.LastEnd().Message;
  }
  ASSERT_NE(DirectoryList, nullptr);
  ASSERT_NE(MaskList, nullptr);
  ASSERT_EQ(TextViewer.ScreenRows, 25);
  ASSERT_GT(TextViewer.Reader.FileSize, 0);
  ASSERT_GT(GraphicsViewer.Reader.FileSize, 0);
  ASSERT_GT(NextFreeColour, FirstBlendColour);
  ASSERT_NE(VgaState.PageCount, 0);

  ScriptedMachine second(setup.Config(), "Esc");
  Recorder rec(second);
  bool fresh = false;
  rec.AtStart = [&](pc::Machine&) {
    fresh = DirectoryList == nullptr && MaskList == nullptr && ListWindow.Selected == nullptr &&
            TextViewer.ScreenRows == TextViewerRecord{}.ScreenRows && TextViewer.Reader.FileSize == 0 &&
            GraphicsViewer.Reader.FileSize == 0 && GraphicsViewer.ModeIndex == 0 &&
            NextFreeColour == FirstBlendColour && BlendTable[1][0][ShadeMedium] == 0 && VgaState.PageCount == 0;
  };
  ASSERT_EQ(RunKestrel(second), 0);
  EXPECT_TRUE(fresh);
}

}  // namespace
