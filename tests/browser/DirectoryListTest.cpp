// The sorted directory list: drives, subdirectories and matching files between
// two sentinels, built on the virtual PC over temporary host directories.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BrowserFixture.h"

namespace browser_test {
namespace {

using Names = std::vector<std::string>;

class DirectoryListTest : public BootedPc {};

TEST_F(DirectoryListTest, SortsByCharacterCodeAcrossDrivesDirectoriesAndFiles) {
  TempDir driveA;
  for (const char* name : {"SUB/_X.NFO", "SUB/ABC.ANS", "SUB/1.ANS", "SUB/NOTE.TXT"}) Drive.Write(name, "x");
  Drive.MakeDir("SUB/ART");
  Boot("SUB", {{'A', driveA.Str()}});
  Build();
  EXPECT_EQ(ListedNames(), (Names{"1.ANS", "<..>", "<ART>", "ABC.ANS", "[A:]", "[C:]", "_X.NFO"}));
}

TEST_F(DirectoryListTest, TheSentinelsCloseTheChainBothWays) {
  Drive.Write("A.ANS", "x");
  Boot();
  Build();
  ASSERT_NE(DirectoryList, nullptr);
  EXPECT_EQ(DirectoryList->Name, HeadName);
  EXPECT_EQ(DirectoryList->Prev, nullptr);
  const FileEntry* tail = DirectoryList;
  int count = 0;
  while (tail->Next != nullptr) {
    EXPECT_EQ(tail->Next->Prev, tail);
    EXPECT_EQ(tail->Description, nullptr);
    EXPECT_EQ(tail->ExtendedDescription, nullptr);
    tail = tail->Next;
    ++count;
  }
  EXPECT_EQ(tail->Name, TailName);
  EXPECT_EQ(count, 3);  // A.ANS, [C:], the tail
}

TEST_F(DirectoryListTest, EmptyDirectoriesListOnlyWhatLeadsAway) {
  Drive.Write("ROOT.TXT", "x");
  Boot();
  Build();
  EXPECT_EQ(ListedNames(), (Names{"[C:]"}));
  FreeDirectoryList();
  Drive.Write("SUB/NOTE.TXT", "x");
  ASSERT_EQ(DosChangeDirectory("SUB"), DosOk);
  BuildDirectoryList();
  EXPECT_EQ(ListedNames(), (Names{"<..>", "[C:]"}));
}

TEST_F(DirectoryListTest, DirectoryNamesAreCutToTwelveCharacters) {
  Drive.MakeDir("ABCDEFGH.IJK");
  Drive.MakeDir("FOO.BAR");
  Drive.MakeDir("ABCDEFGH.IJ");
  Drive.MakeDir("ABCDEFGH");
  Boot();
  Build();
  EXPECT_EQ(ListedNames(), (Names{"<ABCDEFGH.IJ", "<ABCDEFGH.IJ", "<ABCDEFGH>", "<FOO.BAR>", "[C:]"}));
}

TEST_F(DirectoryListTest, OnlyPlainDirectoriesAreListedInBrackets) {
  Drive.MakeDir("PLAIN");
  Drive.MakeDir(".hidden");  // hidden: attribute 18, not exactly 16
  Drive.Write("FILE.DAT", "x");
  Drive.Write("SUB/X", "x");
  Boot("SUB");
  Build();
  EXPECT_EQ(ListedNames(), (Names{"<..>", "[C:]"}));
  FreeDirectoryList();
  ASSERT_EQ(DosChangeDirectory(".."), DosOk);
  BuildDirectoryList();
  EXPECT_EQ(ListedNames(), (Names{"<PLAIN>", "<SUB>", "[C:]"}));
}

TEST_F(DirectoryListTest, MasksFindEntriesOfEveryKindAndEachMaskSearchesAgain) {
  Drive.Write("KESTREL.MSK", "*.ANS\r\n*.*\r\n");
  Drive.Write("A.ANS", "x");
  Drive.Write("B.NFO", "x");
  Drive.Write(".secret.ans", "x");  // a hidden file
  Drive.MakeDir("DIR.ANS");
  Boot();
  // The hidden file's DOS name is the device's business; find it as DOS does.
  SearchRec rec;
  ASSERT_EQ(DosFindFirst("*.ANS", AttrHidden, rec), DosOk);
  std::string hidden;
  for (uint8_t e = DosOk; e == DosOk; e = DosFindNext(rec)) {
    if (rec.Attr & AttrHidden) hidden = rec.Name;
  }
  ASSERT_FALSE(hidden.empty());
  Build();
  Names expected = {"<DIR.ANS>", "A.ANS", "A.ANS", "B.NFO", "DIR.ANS", "DIR.ANS", "KESTREL.MSK", "[C:]"};
  expected.push_back(hidden);
  expected.push_back(hidden);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListedNames(), expected);
}

TEST_F(DirectoryListTest, TheWindowHoldsTheFirstNineteenEntries) {
  struct Case {
    int Files;
    int Bottom;
  };
  for (const Case c : {Case{0, 1}, Case{4, 5}, Case{17, 18}, Case{18, 19}, Case{19, 19}, Case{29, 19}}) {
    TempDir drive;
    for (int i = 0; i < c.Files; ++i) drive.Write("F" + std::to_string(100 + i) + ".ANS", "x");
    pc::Machine machine(testing_support::HeadlessConfig(drive));
    machine.Boot();
    Build();
    SCOPED_TRACE(std::to_string(c.Files + 1) + " entries");
    EXPECT_EQ(WindowNow(), (Window{1, 1, c.Bottom}));
  }
}

TEST_F(DirectoryListTest, TheListedDirectoryIsCurrentAfterTheDriveProbe) {
  TempDir a, d, z;
  d.MakeDir("DEEP");
  Drive.MakeDir("ART/NEW");
  Boot("ART/NEW", {{'A', a.Str()}, {'D', d.Str()}, {'Z', z.Str()}});
  ASSERT_EQ(DosChangeDirectory("D:\\DEEP"), DosOk);
  ASSERT_EQ(DosChangeDirectory("C:"), DosOk);
  Build();
  EXPECT_EQ(ListedNames(), (Names{"<..>", "[A:]", "[C:]", "[D:]", "[Z:]"}));
  std::string now;
  ASSERT_EQ(DosGetCurrentDirectory(0, now), DosOk);
  EXPECT_EQ(now, "C:\\ART\\NEW");
  // Each drive keeps its own directory through the probe.
  ASSERT_EQ(DosGetCurrentDirectory(4, now), DosOk);
  EXPECT_EQ(now, "D:\\DEEP");
}

TEST_F(DirectoryListTest, AnUnreadableCurrentDriveFallsBackToTheStartDirectory) {
  Drive.Write("HOME.ANS", "x");
  Drive.MakeDir("ART");
  Boot();
  ASSERT_EQ(StartDirectory, "C:\\");
  std::filesystem::path gone;
  {
    TempDir d;
    d.Write("AWAY.ANS", "x");
    gone = d.Path();
    pc::MachineConfig config = testing_support::HeadlessConfig(Drive);
    config.Mounts.push_back({'D', d.Str()});
    Machine = std::make_unique<pc::Machine>(config);
    Machine->Boot();
    ASSERT_EQ(DosChangeDirectory("D:"), DosOk);
    LoadMasks();
  }  // D:'s host directory is removed here
  ASSERT_FALSE(std::filesystem::exists(gone));
  std::string now;
  ASSERT_NE(DosGetCurrentDirectory(0, now), DosOk);
  BuildDirectoryList();
  EXPECT_EQ(ListedNames(), (Names{"<ART>", "HOME.ANS", "[C:]"}));
  ASSERT_EQ(DosGetCurrentDirectory(0, now), DosOk);
  EXPECT_EQ(now, "C:\\");
}

// ---- InsertEntry and FindInsertPosition on a list of the drive alone

TEST_F(DirectoryListTest, InsertEntryKeepsCharacterCodeOrderAndCutsNames) {
  Boot();
  LoadMasks();
  BuildDirectoryList();  // [C:]
  for (const char* name : {"b", "B", "A", "AB", "~", "Z", "\x82X.ANS", "ABCDEFGHIJKLMNOP", "0", "<X>"}) {
    InsertEntry(name);
  }
  EXPECT_EQ(ListedNames(),
            (Names{"0", "<X>", "A", "AB", "ABCDEFGHIJKL", "B", "Z", "[C:]", "b", "~", "\x82X.ANS"}));
}

TEST_F(DirectoryListTest, FindInsertPositionGivesTheFirstEntryNotBelowTheName) {
  Boot();
  LoadMasks();
  BuildDirectoryList();
  for (const char* name : {"B", "D", "D", "F"}) InsertEntry(name);
  struct Case {
    const char* Name;
    int Position;  // from 1; 5 is [C:], 6 the tail
  };
  for (const Case c : {Case{"A", 1}, Case{"B", 1}, Case{"C", 2}, Case{"D", 2}, Case{"DA", 4}, Case{"F", 4},
                       Case{"Z", 5}, Case{"[C:]", 5}, Case{"~~~~~~~~~~~~", 6}, Case{"\xff", 6},
                       Case{"FFFFFFFFFFFFZ", 5}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PositionOf(FindInsertPosition(c.Name)), c.Position);
  }
}

TEST_F(DirectoryListTest, AnEqualNameGoesBeforeTheFirstEqualOne) {
  Boot();
  LoadMasks();
  BuildDirectoryList();
  InsertEntry("SAME.ANS");
  const FileEntry* first = Nth(1);
  InsertEntry("SAME.ANS");
  EXPECT_NE(Nth(1), first);
  EXPECT_EQ(Nth(2), first);
  EXPECT_EQ(Nth(1)->Next, first);
  EXPECT_EQ(first->Prev, Nth(1));
}

TEST_F(DirectoryListTest, NamesBelowTheHeadStillGoAfterIt) {
  Boot();
  LoadMasks();
  BuildDirectoryList();
  InsertEntry("\x01X");
  InsertEntry("");
  InsertEntry("  ");
  EXPECT_EQ(DirectoryList->Name, HeadName);
  EXPECT_EQ(DirectoryList->Prev, nullptr);
  EXPECT_EQ(ListedNames(), (Names{"", "\x01X", "  ", "[C:]"}));
}

TEST_F(DirectoryListTest, FreeingGivesBackEveryNodeAndDescription) {
  for (int i = 0; i < 40; ++i) Drive.Write("F" + std::to_string(i) + ".ANS", "x");
  Boot();
  LoadMasks();
  const std::size_t before = Machine->HeapUsed();
  BuildDirectoryList();
  EXPECT_GT(Machine->HeapUsed(), before);
  Nth(3)->Description = HeapNew<ShortText<20>>();
  *Nth(3)->Description = "twenty characters ok";
  Nth(7)->ExtendedDescription = HeapNew<ShortText<35>>();
  FreeDirectoryList();
  EXPECT_EQ(DirectoryList, nullptr);
  EXPECT_EQ(Machine->HeapUsed(), before);
  BuildDirectoryList();
  FreeDirectoryList();
  EXPECT_EQ(Machine->HeapUsed(), before);
}

// ---- on the whole machine: the heap has a budget

void ListProgram() {
  LoadMasks();
  BuildDirectoryList();
  DosExit(0);
}

TEST(DirectoryListHeap, AnEntryBeyondTheHeapEndsTheRunWithError203) {
  TempDir drive;
  for (int i = 0; i < 500; ++i) drive.Write("F" + std::to_string(1000 + i) + ".ANS", "x");
  pc::MachineConfig config = testing_support::HeadlessConfig(drive);
  config.HeapBytes = 200 * sizeof(FileEntry);
  pc::Machine small(config);
  EXPECT_EQ(small.Run(ListProgram), 203);
  config.HeapBytes = 1000 * sizeof(FileEntry);
  pc::Machine enough(config);
  EXPECT_EQ(enough.Run(ListProgram), 0);
}

}  // namespace
}  // namespace browser_test
