// The status line and the settings keys, on the running program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/KestrelRun.h"
#include "shell/screens/Screens.h"

namespace {

using namespace kestrel_run;

// Runs the whole program on scripted key presses and compares row 50 of the recorded screens with
// expected text and colours. The table-driven test joins the keys of a case into one script ending
// in Esc, and the screen recorded at a key shows the effect of the key before it. The other tests
// check the start line, the blink bit with the Font colour, and which keys cause a redraw. A
// Recorder is attached, and its hook set, before RunKestrel, since that call returns only after
// the run is over.
struct Field {
  int Column;
  int Width;
};
// Columns count from 1 and widths include padding: Mode covers columns 7 to 13, the last of them
// the blank after "25 row".
constexpr Field Mode{7, 7}, Font{21, 4}, Pause{34, 3}, Bps{44, 6}, Model{59, 6}, Quill{74, 3};

// Text has to be exactly Where.Width characters, because that many are read back. The padding
// matters: "Off   " in Bps proves that no digits of "  300 " were left behind.
struct Check {
  Field Where;
  std::string Text;
};
// An empty After presses the key without checking anything, for steps that only lead up to the
// state of interest.
struct Step {
  std::string Key;
  std::vector<Check> After;
};
struct Case {
  std::string Name;
  std::vector<Step> Steps;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

// F5 treats a rate between two table entries as the lower entry and then steps down: 57500 counts
// as 38400 and gives 28800, and 2500 counts as 2400 and gives 1200. Plus and Minus move by 100 and
// stop at 57600 and 300; from Off, Plus enters at the top and Minus at the bottom. F3 in a text
// mode leaves the cell size alone, which shows two F2 presses later as 2x4.
std::vector<Case> Cases() {
  return {
      {"F2CyclesTheModesWithTheirFont",
       {{"F2", {{Mode, "50 row "}, {Font, "Text"}}},
        {"F2", {{Mode, "320x200"}, {Font, "2x4 "}}},
        {"F2", {{Mode, "320x400"}, {Font, "2x4 "}}},
        {"F2", {{Mode, "360x200"}}},
        {"F2", {{Mode, "320x240"}}},
        {"F2", {{Mode, "360x240"}, {Font, "2x4 "}}},
        {"F2", {{Mode, "25 row "}, {Font, "Text"}}},
        {"F2", {{Mode, "50 row "}}}}},
      {"F3CyclesTheCellSizeInAGraphicsMode",
       {{"F2", {}},
        {"F2", {{Font, "2x4 "}}},
        {"F3", {{Font, "1x1 "}}},
        {"F3", {{Font, "1x2 "}}},
        {"F3", {{Font, "2x2 "}}},
        {"F3", {{Font, "2x3 "}}},
        {"F3", {{Font, "2x4 "}}},
        {"F2", {{Mode, "320x400"}, {Font, "2x4 "}}}}},
      {"F3InATextModeKeepsTheCellSize",
       {{"F3", {{Font, "Text"}}}, {"F2", {}}, {"F2", {{Mode, "320x200"}, {Font, "2x4 "}}}}},
      {"F4TogglesPause", {{"F4", {{Pause, "On "}}}, {"F4", {{Pause, "Off"}}}}},
      {"F5StepsDownFromOffToOff",
       {{"F5", {{Bps, "57600 "}}},
        {"F5", {{Bps, "38400 "}}},
        {"F5", {{Bps, "28800 "}}},
        {"F5", {{Bps, "19200 "}}},
        {"F5", {{Bps, "16800 "}}},
        {"F5", {{Bps, "14400 "}}},
        {"F5", {{Bps, "12000 "}}},
        {"F5", {{Bps, " 9600 "}}},
        {"F5", {{Bps, " 4800 "}}},
        {"F5", {{Bps, " 2400 "}}},
        {"F5", {{Bps, " 1200 "}}},
        {"F5", {{Bps, "  300 "}}},
        {"F5", {{Bps, "Off   "}}}}},
      {"PlusStartsAtTheTopAndStopsThere", {{"Plus", {{Bps, "57600 "}}}, {"Plus", {{Bps, "57600 "}}}}},
      {"MinusStartsAtTheBottomAndStopsThere",
       {{"Minus", {{Bps, "  300 "}}}, {"Minus", {{Bps, "  300 "}}}, {"Plus", {{Bps, "  400 "}}}}},
      {"MinusAtTheTopThenF5", {{"Plus", {}}, {"Minus", {{Bps, "57500 "}}}, {"F5", {{Bps, "28800 "}}}}},
      {"F5FromBetweenTwoTableValues",
       {{"F5", {}}, {"F5", {}}, {"F5", {}}, {"F5", {}}, {"F5", {}}, {"F5", {}}, {"F5", {}}, {"F5", {}},
        {"F5", {}}, {"F5", {{Bps, " 2400 "}}}, {"Plus", {{Bps, " 2500 "}}}, {"F5", {{Bps, " 1200 "}}}}},
      {"F6CyclesTheModel", {{"F6", {{Model, "Reader"}}}, {"F6", {{Model, "Viewer"}}}}},
      {"F7TogglesQuill", {{"F7", {{Quill, "No "}}}, {"F7", {{Quill, "Yes"}}}}},
  };
}

class SettingsKeys : public testing::TestWithParam<Case> {};

TEST_P(SettingsKeys, StatusLineFollows) {
  const Case& c = GetParam();
  Drive setup;
  std::string keys;
  for (const Step& s : c.Steps) keys += s.Key + " ";
  // The closing Esc ends the program and also gives the last step a following key, at which its
  // result is recorded.
  ScriptedMachine m(setup.Config(), keys + "Esc");
  Recorder rec(m);
  ASSERT_EQ(RunKestrel(m), 0) << m.LastEnd().Message;
  // Index 0 is the start screen, so step i is judged by Keys[i + 1]; without this count the loop
  // could read past the end.
  ASSERT_EQ(rec.Keys.size(), c.Steps.size() + 1);
  for (std::size_t i = 0; i < c.Steps.size(); ++i) {
    const Screen& s = rec.Keys[i + 1].Shown;
    for (const Check& check : c.Steps[i].After) {
      EXPECT_EQ(TextAt(s, check.Where.Column, 50, check.Where.Width), check.Text)
          << "after key " << i + 1 << " (" << c.Steps[i].Key << ")";
      for (int k = 0; k < check.Where.Width; ++k)
        EXPECT_EQ(AttributeAt(s, check.Where.Column + k, 50), 0x0F) << "after key " << i + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shell, SettingsKeys, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.Name; });

TEST(StatusLine, StartsAsDrawnWithTheStartValues) {
  Drive setup;
  ScriptedMachine m(setup.Config(), "Esc");
  Recorder rec(m);
  int rows = 0;
  rec.AtKey = [&](pc::Machine& machine, std::size_t) { rows = machine.Display().Rows; };
  ASSERT_EQ(RunKestrel(m), 0);
  ASSERT_EQ(rec.Keys.size(), 1u);
  // The main screen has 50 rows while its Mode field reads "25 row": the field shows a setting,
  // not the current display mode.
  EXPECT_EQ(rows, 50);
  const Screen& s = rec.Keys[0].Shown;
  EXPECT_EQ(TextAt(s, 1, 50, 80),
            "Mode: 25 row  Font: Text  Pause: Off  BPS: Off     Model: Viewer  QUILL: Yes    ");
  EXPECT_TRUE(std::equal(s.begin() + Offset(1, 50), s.end(), MainScreenArt + Offset(1, 50)));
  for (Field f : {Mode, Font, Pause, Bps, Model, Quill})
    for (int k = 0; k < f.Width; ++k) EXPECT_EQ(AttributeAt(s, f.Column + k, 50), 0x0F);
  for (int column : {1, 15, 27, 39, 52, 67}) {
    const uint8_t a = AttributeAt(s, column, 50);
    EXPECT_TRUE(a == 0x08 || a == 0x07 || a == 0x0F) << column;
  }
}

// F8 switches bit 7 to the bright backgrounds and marks the Font value with
// a dark-grey background, in the text and the graphics modes alike.
TEST(StatusLine, F8MarksTheFontFieldAndSwitchesBit7) {
  Drive setup;
  ScriptedMachine m(setup.Config(), "F8 F8 F2 F2 F8 F3 F2 F8 Esc");
  Recorder rec(m);
  std::vector<uint8_t> modeControl;
  // Pushed once at each key, so modeControl[i] belongs to the same moment as rec.Keys[i].
  rec.AtKey = [&](pc::Machine& machine, std::size_t) { modeControl.push_back(machine.AttributeRegister(0x10)); };
  ASSERT_EQ(RunKestrel(m), 0);
  ASSERT_EQ(rec.Keys.size(), 9u);
  struct Expect {
    const char* Text;
    uint8_t Attribute;
    bool Blinking;
  };
  // Entry i is the state after i keys: the fifth key, F8, gives 0x8F with blinking off, and the F3
  // and F2 after it leave both alone until the eighth key, F8 again.
  const Expect expect[] = {
      {"Text", 0x0F, true},  // at start
      {"Text", 0x8F, false}, {"Text", 0x0F, true}, {"Text", 0x0F, true}, {"2x4 ", 0x0F, true},
      {"2x4 ", 0x8F, false}, {"1x1 ", 0x8F, false}, {"1x1 ", 0x8F, false}, {"1x1 ", 0x0F, true},
  };
  for (std::size_t i = 0; i < 9; ++i) {
    const Screen& s = rec.Keys[i].Shown;
    EXPECT_EQ(TextAt(s, 21, 50, 4), expect[i].Text) << i;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(AttributeAt(s, 21 + k, 50), expect[i].Attribute) << i;
    // Bit 3 of attribute register 0x10 enables blinking; while it is clear, bit 7 of 0x8F selects
    // a dark-grey background instead.
    EXPECT_EQ((modeControl[i] & 0x08) != 0, expect[i].Blinking) << i;
  }
}

// Every change is drawn whole after a retrace wait; F3 in a text mode and keys
// outside the table draw nothing at all.
TEST(StatusLine, RedrawsAfterARetraceOnlyWhenSomethingChanged) {
  struct Row {
    const char* Keys;  // the last key is the one looked at
    bool Redrawn;
  };
  const Row rows[] = {
      {"F2", true},   {"F3", false},  {"F2 F2 F3", true}, {"F4", true},   {"F5", true},  {"F6", true},
      {"F7", true},   {"F8", true},   {"Plus", true},     {"Minus", true}, {"Up", true},  {"Down", true},
      {"PgUp", true}, {"PgDn", true}, {"Home", true},     {"End", true},  {"'x'", false}, {"F9", false},
      {"Left", false},
  };
  for (const Row& row : rows) {
    Drive setup;
    ScriptedMachine m(setup.Config(), std::string(row.Keys) + " Esc");
    Recorder rec(m);
    // The hook marks the screen again at each key, so what Esc finds tells only about the key
    // before it: in "F2 F2 F3" the redraws by F2 do not count.
    rec.AtKey = [&](pc::Machine& machine, std::size_t) {
      // A mark on the screen that only a copy of the whole main screen removes.
      uint8_t* text = machine.TextMemory();
      text[Offset(80, 1)] = 0x01;
      text[Offset(80, 1) + 1] = 0x5A;
    };
    ASSERT_EQ(RunKestrel(m), 0) << row.Keys;
    ASSERT_GE(rec.Keys.size(), 2u);
    const auto& after = rec.Keys.back();
    const bool markGone = after.Shown[Offset(80, 1)] != 0x01 || after.Shown[Offset(80, 1) + 1] != 0x5A;
    EXPECT_EQ(markGone, row.Redrawn) << row.Keys;
    if (row.Redrawn)
      EXPECT_GE(after.StatusReads, 2) << row.Keys;
    else
      EXPECT_EQ(after.StatusReads, 0) << row.Keys;
  }
}

}  // namespace
