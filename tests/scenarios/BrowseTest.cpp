// Walking the list from the main loop: list keys, Enter on directories,
// drives and files, and the plain characters that share the key codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scenarios/KestrelRun.h"

namespace {

using namespace kestrel_run;

std::string NameOnRow(const Screen& s, int row) {
  std::string name = TextAt(s, 3, row, 12);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}
int SelectedRow(const Screen& s) {
  for (int row = 30; row <= 48; ++row)
    if (AttributeAt(s, 2, row) == 0x3F) return row;
  return 0;
}

struct Walk {
  ScriptedMachine Machine;
  Recorder Rec;
  std::vector<std::string> Directories;  // current at each key read
  int Exit;
  Walk(const Drive& setup, const std::string& keys) : Machine(setup.Config(), keys), Rec(Machine) {
    Rec.AtKey = [this](pc::Machine& m, std::size_t) { Directories.push_back(m.CurrentDosDirectory()); };
    Exit = RunKestrel(Machine);
  }
};

TEST(Browse, TypedCharactersActLikeTheKeysWithTheirCode) {
  Drive setup;
  for (int i = 0; i < 30; ++i) setup.Dir.Write("F" + std::to_string(10 + i) + ".ANS", "x");
  Walk typed(setup, "End 'G' End 'H' 'A' Esc");
  Walk keys(setup, "End Home End Up F7 Esc");
  ASSERT_EQ(typed.Exit, 0);
  ASSERT_EQ(keys.Exit, 0);
  ASSERT_EQ(typed.Rec.Keys.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(typed.Rec.Keys[i].Shown == keys.Rec.Keys[i].Shown) << i;
  // Home: the first entry on the first row; Up from the last: the row above.
  EXPECT_EQ(SelectedRow(typed.Rec.Keys[2].Shown), 30);
  EXPECT_EQ(NameOnRow(typed.Rec.Keys[2].Shown, 30), "F10.ANS");
  EXPECT_EQ(SelectedRow(typed.Rec.Keys[4].Shown), 47);
  EXPECT_EQ(TextAt(typed.Rec.Keys[5].Shown, 74, 50, 3), "No ");
}

TEST(Browse, WithEveryDriveGoneTheEmptyListTakesEveryKeyAndOpensNothing) {
  Drive setup;
  setup.Dir.Write("A.ANS", "x");
  auto c = std::make_unique<testing_support::TempDir>();
  pc::MachineConfig config = setup.Config();
  config.Mounts.push_back({'C', c->Str()});
  ScriptedMachine machine(config, "Down PgDn End Up PgUp Home Enter Down Esc");
  Recorder rec(machine);
  // Both drives go while the start-up fades to red, before the list is built.
  rec.AtFrame = [&](pc::Machine&, std::size_t frame) {
    if (frame != 0) return;
    std::filesystem::remove_all(setup.Dir.Path());
    c.reset();
  };
  EXPECT_EQ(RunKestrel(machine), 0) << machine.LastEnd().Message;
  ASSERT_EQ(rec.Keys.size(), 9u);
  for (const Recorder::KeyMoment& key : rec.Keys) {
    EXPECT_EQ(SelectedRow(key.Shown), 0);
    for (int row = 30; row <= 48; ++row) EXPECT_EQ(NameOnRow(key.Shown, row), "") << row;
  }
}

TEST(Browse, EnterOnADirectoryRebuildsTheListWithoutARetraceWait) {
  Drive setup;
  setup.Dir.MakeDir("ART");
  setup.Dir.Write("ART/INFO.NFO", "x");
  setup.Dir.Write("B.ANS", "x");
  Walk w(setup, "Enter Down Esc");
  ASSERT_EQ(w.Exit, 0);
  ASSERT_EQ(w.Rec.Keys.size(), 3u);
  EXPECT_EQ(w.Directories[1], "D:\\ART");
  const Screen& inside = w.Rec.Keys[1].Shown;
  EXPECT_EQ(NameOnRow(inside, 30), "<..>");
  EXPECT_EQ(NameOnRow(inside, 31), "iNFO.NFO");  // drawn with a small i
  EXPECT_EQ(SelectedRow(inside), 30);
  EXPECT_EQ(w.Rec.Keys[1].StatusReads, 0);
  EXPECT_EQ(SelectedRow(w.Rec.Keys[2].Shown), 31);
}

TEST(Browse, EnterOnDotDotGoesUp) {
  Drive setup;
  setup.Start = "ART";
  setup.Dir.MakeDir("ART");
  setup.Dir.Write("B.ANS", "x");
  Walk w(setup, "Enter Esc");
  ASSERT_EQ(w.Exit, 0);
  EXPECT_EQ(w.Directories[0], "D:\\ART");
  EXPECT_EQ(w.Directories[1], "D:\\");
  EXPECT_EQ(NameOnRow(w.Rec.Keys[1].Shown, 30), "<ART>");
  EXPECT_EQ(NameOnRow(w.Rec.Keys[1].Shown, 31), "B.ANS");
}

// A directory name of 11 or 12 characters loses its last characters in the
// list; Enter still finds the one directory the entry stands for.
TEST(Browse, EnterOnACutDirectoryNameFindsTheDirectory) {
  struct Row {
    std::vector<std::string> Directories;
    std::string Shown;
    std::string Entered;  // empty: stays
  };
  const Row rows[] = {
      {{"ABCDEFGH.IJK"}, "<ABCDEFGH.iJ", "D:\\ABCDEFGH.IJK"},
      {{"ABCDEFGH.IJ"}, "<ABCDEFGH.iJ", "D:\\ABCDEFGH.IJ"},
      {{"ABCDEFGH.IJK", "ABCDEFGH.IX"}, "<ABCDEFGH.iJ", "D:\\ABCDEFGH.IJK"},
      {{"ABCDEFGH.IJK", "ABCDEFGH.IJL"}, "<ABCDEFGH.iJ", ""},
  };
  for (const Row& row : rows) {
    Drive setup;
    for (const std::string& d : row.Directories) setup.Dir.MakeDir(d);
    Walk w(setup, "Enter Esc");
    ASSERT_EQ(w.Exit, 0);
    EXPECT_EQ(NameOnRow(w.Rec.Keys[0].Shown, 30), row.Shown);
    if (row.Entered.empty()) {
      EXPECT_EQ(w.Directories[1], "D:\\");
      EXPECT_TRUE(w.Rec.Keys[1].Shown == w.Rec.Keys[0].Shown);
    } else {
      EXPECT_EQ(w.Directories[1], row.Entered);
      EXPECT_EQ(NameOnRow(w.Rec.Keys[1].Shown, 30), "<..>");
    }
  }
}

TEST(Browse, EnterOnADriveSelectsIt) {
  Drive setup;
  testing_support::TempDir other;
  other.Write("OTHER.ANS", "x");
  pc::MachineConfig config = setup.Config();
  config.Mounts.push_back({'E', other.Str()});
  ScriptedMachine m(config, "End Enter Esc");
  Recorder rec(m);
  std::vector<std::string> directories;
  rec.AtKey = [&](pc::Machine& machine, std::size_t) { directories.push_back(machine.CurrentDosDirectory()); };
  ASSERT_EQ(RunKestrel(m), 0);
  ASSERT_EQ(directories.size(), 3u);
  EXPECT_EQ(NameOnRow(rec.Keys[1].Shown, SelectedRow(rec.Keys[1].Shown)), "[E:]");
  EXPECT_EQ(directories[2], "E:\\");
  EXPECT_EQ(NameOnRow(rec.Keys[2].Shown, 30), "OTHER.ANS");
  EXPECT_EQ(m.CurrentDosDirectory(), "D:\\");
}

// A file opens the viewer of the chosen mode; back on the main screen the
// list and the selection are as they were, faded in again.
TEST(Browse, EnterOnAFileViewsItAndComesBack) {
  for (const char* modeKeys : {"", "F2 F2 "}) {
    Drive setup;
    setup.Dir.Write("A.ANS", "x");
    setup.Dir.Write("B.ANS", "\x1b[1;33mKestrel\r\n");
    Walk w(setup, std::string(modeKeys) + "Down Enter Esc Esc");
    ASSERT_EQ(w.Exit, 0) << modeKeys << w.Machine.LastEnd().Message;
    const std::size_t n = w.Rec.Keys.size();
    ASSERT_GE(n, 4u);
    const auto& before = w.Rec.Keys[n - 3];  // Enter
    const auto& back = w.Rec.Keys[n - 1];    // the main loop's Esc
    EXPECT_TRUE(back.Shown == before.Shown) << modeKeys;
    EXPECT_EQ(NameOnRow(back.Shown, SelectedRow(back.Shown)), "B.ANS");
    // The viewer ended at full red, the main loop faded back to the palette found.
    ASSERT_GE(back.Bursts, 63u);
    EXPECT_TRUE(std::equal(w.Rec.BootDac.begin(), w.Rec.BootDac.end(), w.Rec.Bursts[back.Bursts - 1].begin()));
    EXPECT_EQ(w.Rec.Bursts[back.Bursts - 64][0], 63);
  }
}

}  // namespace
