// The fingerprint a front end compares before composing a frame: it must
// change with everything that shows, and stay put for what does not.
#include <gtest/gtest.h>

#include "support/MonitorFixture.h"

namespace {

using monitor_test::TextScreen;

TEST(Fingerprint, FollowsWhatATextScreenShows) {
  TextScreen screen;
  screen.Put(5, 5, 'A', 0x07);
  pc::DisplayState& d = screen.Display();
  const uint64_t base = pc::DisplayFingerprint(d);
  EXPECT_EQ(pc::DisplayFingerprint(d), base);

  auto changes = [&](const char* what, auto change, auto undo) {
    change();
    EXPECT_NE(pc::DisplayFingerprint(d), base) << what;
    undo();
    EXPECT_EQ(pc::DisplayFingerprint(d), base) << what << " undone";
  };
  changes("a character", [&] { screen.Put(79, 24, 'x', 0x07); }, [&] { screen.Put(79, 24, 0, 0x07); });
  changes("an attribute", [&] { screen.Put(5, 5, 'A', 0x17); }, [&] { screen.Put(5, 5, 'A', 0x07); });
  changes("a DAC entry", [&] { screen.Dac[767] = 1; }, [&] { screen.Dac[767] = 0; });
  changes("a palette register", [&] { d.AttributePalette[3] = 9; }, [&] { d.AttributePalette[3] = 3; });
  changes("the bit 7 meaning", [&] { d.BlinkEnabled = false; }, [&] { d.BlinkEnabled = true; });
  changes("the cursor", [&] { d.CursorVisible = true; }, [&] { d.CursorVisible = false; });

  // With nothing blinking the blink phase shows nowhere; a hidden cursor's
  // position shows nowhere either.
  d.BlinkPhaseOn = false;
  d.CursorRow = 7;
  EXPECT_EQ(pc::DisplayFingerprint(d), base);
  screen.Put(0, 0, ' ', 0x80);
  const uint64_t blinking = pc::DisplayFingerprint(d);
  d.BlinkPhaseOn = true;
  EXPECT_NE(pc::DisplayFingerprint(d), blinking);
  screen.Put(0, 0, ' ', 0x07);
  // A blinking cell anywhere, and a bright character (bit 7 of a glyph) nowhere.
  for (const auto& [column, row] : {std::pair{1, 0}, std::pair{3, 0}, std::pair{40, 12}, std::pair{79, 24}}) {
    screen.Put(column, row, 0x80, 0x87);
    d.BlinkPhaseOn = false;
    const uint64_t off = pc::DisplayFingerprint(d);
    d.BlinkPhaseOn = true;
    EXPECT_NE(pc::DisplayFingerprint(d), off) << column << "," << row;
    screen.Put(column, row, 0x80, 0x07);
    d.BlinkPhaseOn = false;
    const uint64_t still = pc::DisplayFingerprint(d);
    d.BlinkPhaseOn = true;
    EXPECT_EQ(pc::DisplayFingerprint(d), still) << column << "," << row;
  }
}

TEST(Fingerprint, FollowsOnlyTheShownBytesOfThePlanes) {
  std::vector<uint8_t> planes[4];
  for (auto& p : planes) p.assign(65536, 0);
  std::array<uint8_t, 768> dac{};
  pc::DisplayState d;
  d.Graphics = true;
  d.Dac = dac.data();
  for (int p = 0; p < 4; ++p) d.Planes[p] = planes[p].data();
  d.Width = 320;
  d.Height = 400;  // 200 memory lines, each shown twice
  d.DoubleLines = true;
  d.StartAddress = 8000;

  for (int pitch : {80, 160}) {  // lines back to back, and a page twice as wide
    d.PitchBytes = pitch;
    const uint64_t base = pc::DisplayFingerprint(d);
    const uint32_t lastLine = 8000 + 199u * uint32_t(pitch);
    planes[3][lastLine + 79] = 1;  // the last dot shown
    EXPECT_NE(pc::DisplayFingerprint(d), base) << pitch;
    planes[3][lastLine + 79] = 0;
    planes[0][lastLine + 80] = 1;  // just past it
    planes[2][7999] = 1;           // just before the start
    EXPECT_EQ(pc::DisplayFingerprint(d), base) << pitch;
    planes[0][lastLine + 80] = 0;
    planes[2][7999] = 0;
    if (pitch == 160) {
      planes[1][8000 + 100] = 1;  // right of the window on line 0
      EXPECT_EQ(pc::DisplayFingerprint(d), base);
      planes[1][8000 + 100] = 0;
    }
    d.StartAddress = 8001;
    EXPECT_NE(pc::DisplayFingerprint(d), base);
    d.StartAddress = 8000;
    d.Panning = 1;
    EXPECT_NE(pc::DisplayFingerprint(d), base);
    d.Panning = 0;
  }
  // A window that runs past the end of the planes wraps to their start.
  d.PitchBytes = 80;
  d.StartAddress = 65000;
  const uint64_t wrapped = pc::DisplayFingerprint(d);
  planes[0][100] = 1;
  EXPECT_NE(pc::DisplayFingerprint(d), wrapped);
}

TEST(Fingerprint, ChangeDetectorAsksAboutEachFrameOnce) {
  TextScreen screen;
  pc::DisplayState& d = screen.Display();
  pc::FrameChangeDetector changes;
  EXPECT_TRUE(changes.Changed(d)) << "the first frame";
  EXPECT_FALSE(changes.Changed(d)) << "the same again";
  screen.Put(1, 1, 'x', 0x07);
  EXPECT_TRUE(changes.Changed(d)) << "a cell";
  EXPECT_FALSE(changes.Changed(d));
  // What else the front end's picture depends on.
  EXPECT_TRUE(changes.Changed(d, 1));
  EXPECT_FALSE(changes.Changed(d, 1));
  EXPECT_TRUE(changes.Changed(d, 0));
  changes.Forget();
  EXPECT_TRUE(changes.Changed(d)) << "after Forget";
}

}  // namespace
