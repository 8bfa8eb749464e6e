// Leaving the program: the DOS screen under the banner, the mode, palette,
// directory, bit 7 and cursor as they were found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "scenarios/KestrelRun.h"
#include "shell/screens/Screens.h"

namespace {

using namespace kestrel_run;

// Fills rows 2-25 of the boot screen with text and puts the cursor at (column, row).
void DosScreen(pc::Machine& machine, uint8_t column, uint8_t row) {
  uint8_t* text = machine.TextMemory();
  for (int r = 2; r <= 25; ++r) {
    const std::string line = "C:\\> dir " + std::to_string(r) + " ...";
    for (std::size_t i = 0; i < line.size(); ++i) {
      text[Offset(int(i) + 1, r)] = uint8_t(line[i]);
      text[Offset(int(i) + 1, r) + 1] = uint8_t(0x10 + r % 7 + 1);
    }
  }
  SetCursorPosition(column, row);
}

TEST(Exit, RestoresTheDosScreenUnderTheBanner) {
  Drive setup;
  setup.Dir.MakeDir("ART");
  // Bright backgrounds on, into ART, on to drive C:, then out.
  ScriptedMachine m(setup.Config(), "F8 Enter End Up Enter Esc");
  Recorder rec(m);
  rec.AtStart = [](pc::Machine& machine) { DosScreen(machine, 30, 20); };
  std::vector<std::string> directories;
  rec.AtKey = [&](pc::Machine& machine, std::size_t) { directories.push_back(machine.CurrentDosDirectory()); };
  ASSERT_EQ(RunKestrel(m), 0) << m.LastEnd().Message;
  ASSERT_EQ(directories.size(), 6u);
  EXPECT_EQ(directories[2], "D:\\ART");
  EXPECT_EQ(directories[5].substr(0, 2), "C:");

  const pc::DisplayState d = m.Display();
  EXPECT_FALSE(d.Graphics);
  EXPECT_EQ(d.Rows, 25);
  EXPECT_EQ(d.CharHeight, 16);
  const uint8_t* text = m.TextMemory();
  EXPECT_TRUE(std::equal(ExitBanner, ExitBanner + 1760, text));
  EXPECT_TRUE(std::equal(rec.BootScreen.begin() + 1760, rec.BootScreen.begin() + 4000, text + 1760));
  EXPECT_TRUE(std::equal(rec.BootDac.begin(), rec.BootDac.end(), m.Dac()));
  EXPECT_EQ(m.CurrentDosDirectory(), "D:\\");
  EXPECT_EQ(StartDirectory, "D:\\");
  EXPECT_TRUE(d.BlinkEnabled);
  EXPECT_EQ(m.Crtc(0x0A) & 0x20, 0);  // the cursor shows again
  EXPECT_EQ(d.CursorColumn, 29);
  EXPECT_EQ(d.CursorRow, 18);
  // Start-up and exit each fade out and in; ending on the palette found.
  ASSERT_EQ(rec.Bursts.size(), 4u * 63);
  for (int i = 0; i < 768; i += 3) {  // the first step from the all-zero working palette
    ASSERT_EQ(rec.Bursts[0][std::size_t(i)], 1);
    ASSERT_EQ(rec.Bursts[0][std::size_t(i) + 1] + rec.Bursts[0][std::size_t(i) + 2], 0);
  }
  EXPECT_TRUE(std::equal(rec.BootDac.begin(), rec.BootDac.end(), rec.Bursts[125].begin()));
  EXPECT_TRUE(std::equal(rec.BootDac.begin(), rec.BootDac.end(), rec.Bursts.back().begin()));
  EXPECT_FALSE(rec.BurstWithInterruptsOn);
  EXPECT_FALSE(rec.BurstWithoutIndexReset);
}

// The cursor goes back one row above where it was, but never into the banner.
TEST(Exit, PutsTheCursorUnderTheBanner) {
  struct Row {
    uint8_t Start;
    uint8_t End;
  };
  for (Row row : {Row{1, 12}, Row{5, 12}, Row{13, 12}, Row{14, 13}, Row{20, 19}, Row{25, 24}}) {
    Drive setup;
    ScriptedMachine m(setup.Config(), "Esc");
    Recorder rec(m);
    rec.AtStart = [&](pc::Machine& machine) { DosScreen(machine, 7, row.Start); };
    ASSERT_EQ(RunKestrel(m), 0);
    EXPECT_EQ(m.Display().CursorRow + 1, row.End) << int(row.Start);
    EXPECT_EQ(m.Display().CursorColumn + 1, 7) << int(row.Start);
    EXPECT_EQ(CursorRow, row.End);
  }
}

// The default boot screen: the prompt on row 3, the cursor on row 4.
TEST(Exit, AfterADefaultBootTheCursorIsOnRow12) {
  Drive setup;
  ScriptedMachine m(setup.Config(), "Esc");
  ASSERT_EQ(RunKestrel(m), 0);
  EXPECT_EQ(m.Display().CursorRow, 11);
  EXPECT_EQ(m.Display().CursorColumn, 0);
}

TEST(Exit, EndsCleanlyWhenTheStartDirectoryIsGone) {
  Drive setup;
  setup.Start = "GONE";
  setup.Dir.MakeDir("GONE");
  // <..> is the first entry in GONE: up to the root, then the directory goes.
  ScriptedMachine m(setup.Config(), "Enter Esc");
  Recorder rec(m);
  rec.AtKey = [&](pc::Machine&, std::size_t i) {
    if (i == 1) std::filesystem::remove(setup.Dir.Path() / "GONE");
  };
  ASSERT_EQ(RunKestrel(m), 0) << m.LastEnd().Message;
  EXPECT_EQ(m.LastEnd().Message, "");
  EXPECT_EQ(StartDirectory, "D:\\GONE");
  EXPECT_EQ(m.CurrentDosDirectory(), "D:\\");
  EXPECT_TRUE(std::equal(ExitBanner, ExitBanner + 1760, m.TextMemory()));
  EXPECT_EQ(m.Display().Rows, 25);
}

}  // namespace
