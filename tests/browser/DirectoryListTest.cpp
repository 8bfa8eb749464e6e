// The sorted directory list: drives, subdirectories and matching files between
// two sentinels, built on the virtual PC over temporary host directories.
#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "BrowserFixture.h"

namespace browser_test {
namespace {

using Names = std::vector<std::string>;

// The list, its window and the masks are globals outside the fixture, so a test that builds twice
// on one machine calls FreeDirectoryList in between; otherwise the fixture's C: drive and machine
// are new for each test.
class DirectoryListTest : public BootedPc {};

// The expected order follows the byte values: digits, then < (0x3C), capitals, [ (0x5B) and _
// (0x5F). Drives and directories are therefore mixed with the files instead of forming groups.
// NOTE.TXT matches no built-in mask and is left out.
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
  // The count leaves out the head but takes in the tail, as it goes up on each move to a next
  // entry.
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

// A root directory has no parent entry, so only the drive remains there; a subdirectory adds <..>.
// The masks from the first Build serve the second list too.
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

// The brackets count towards the twelve characters. <ABCDEFGH.IJK> has 14 and loses "K>",
// <ABCDEFGH.IJ> has 13 and loses ">", so two different directories end up with the same text.
TEST_F(DirectoryListTest, DirectoryNamesAreCutToTwelveCharacters) {
  Drive.MakeDir("ABCDEFGH.IJK");
  Drive.MakeDir("FOO.BAR");
  Drive.MakeDir("ABCDEFGH.IJ");
  Drive.MakeDir("ABCDEFGH");
  Boot();
  Build();
  EXPECT_EQ(ListedNames(), (Names{"<ABCDEFGH.IJ", "<ABCDEFGH.IJ", "<ABCDEFGH>", "<FOO.BAR>", "[C:]"}));
}

// The list in SUB shows that the parent entry passes as a plain directory; the one in the root
// shows that the hidden directory does not.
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
    // A search with AttrHidden returns ordinary files as well, so the attribute has to be tested
    // on each result.
    if (rec.Attr & AttrHidden) hidden = rec.Name;
  }
  ASSERT_FALSE(hidden.empty());
  Build();
  // Both masks match A.ANS, DIR.ANS and the hidden file, which therefore appear twice. The
  // bracketed <DIR.ANS> comes from the directory search and appears once.
  Names expected = {"<DIR.ANS>", "A.ANS", "A.ANS", "B.NFO", "DIR.ANS", "DIR.ANS", "KESTREL.MSK", "[C:]"};
  expected.push_back(hidden);
  expected.push_back(hidden);
  // The hidden file's alias is known only at run time, so its place has to be found by sorting.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListedNames(), expected);
}

TEST_F(DirectoryListTest, TheWindowHoldsTheFirstNineteenEntries) {
  struct Case {
    int Files;
    int Bottom;
  };
  // The drive adds one entry to the files, so 18 files just fill the window and 19 leave one entry
  // below it. With no files Bottom is the drive itself, not the tail sentinel.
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
  // D: is moved off its root first, so that a probe which reset a drive's directory would show in
  // the last check.
  ASSERT_EQ(DosChangeDirectory("D:\\DEEP"), DosOk);
  ASSERT_EQ(DosChangeDirectory("C:"), DosOk);
  Build();
  EXPECT_EQ(ListedNames(), (Names{"<..>", "[A:]", "[C:]", "[D:]", "[Z:]"}));
  std::string now;
  // Drive number 0 stands for the current drive; 4 below is D:, counting from A: as 1.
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
    // The masks are loaded while D: can still be read, so that only the list build meets the
    // missing directory.
    LoadMasks();
  }  // D:'s host directory is removed here
  ASSERT_FALSE(std::filesystem::exists(gone));
  std::string now;
  // The fallback is tested only if the current directory really cannot be read at this point.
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
  // The name starting with 0x82 must come last, after ~ (0x7E), which holds only if bytes compare
  // as unsigned; as a signed value it would sort before the digits.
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
  // DA belongs after both D entries, at 4, while D itself gives the first of them, at 2. A name
  // above every real entry gives the tail, so there is always an entry to insert before.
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
  // The two names are equal, so only the node's address can tell which entry came first.
  const FileEntry* first = Nth(1);
  InsertEntry("SAME.ANS");
  EXPECT_NE(Nth(1), first);
  EXPECT_EQ(Nth(2), first);
  EXPECT_EQ(Nth(1)->Next, first);
  EXPECT_EQ(first->Prev, Nth(1));
}

// The empty name sorts before 0x01, and that before the blanks (0x20). However low a name is, the
// head must stay in front, because walks of the list start from DirectoryList.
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
  // Measured after LoadMasks, so the masks, which outlive the list, count in both figures.
  const std::size_t before = Machine->HeapUsed();
  BuildDirectoryList();
  EXPECT_GT(Machine->HeapUsed(), before);
  // The descriptions are separate heap blocks owned by their entry; one of each kind is added so
  // that a leak of either would show in HeapUsed.
  Nth(3)->Description = HeapNew<ShortText<20>>();
  *Nth(3)->Description = "twenty characters ok";
  Nth(7)->ExtendedDescription = HeapNew<ShortText<35>>();
  FreeDirectoryList();
  EXPECT_EQ(DirectoryList, nullptr);
  EXPECT_EQ(Machine->HeapUsed(), before);
  // A second round shows that the list can be built again after freeing and leaves nothing behind.
  BuildDirectoryList();
  FreeDirectoryList();
  EXPECT_EQ(Machine->HeapUsed(), before);
}

// ---- large lists: the same order as a plain sort of the same names

// What each search of the build finds, as DOS gives it, cut as the list cuts.
Names FoundByTheSearches() {
  // The drive is entered by hand, so the result fits only a machine whose one drive is C:.
  // MaskList is read below, so LoadMasks must have run.
  Names found = {"[C:]"};
  SearchRec rec;
  for (uint8_t e = DosFindFirst("*.*", AttrDirectory, rec); e == DosOk; e = DosFindNext(rec)) {
    // The directory search returns plain files too, and the exact comparison drops them along with
    // hidden directories.
    if (rec.Attr == AttrDirectory && rec.Name != ".") found.push_back(("<" + rec.Name + ">").substr(0, 12));
  }
  for (const MaskEntry* m = MaskList; m != nullptr; m = m->Next) {
    for (uint8_t e = DosFindFirst(m->Mask.View(), AttrAnyFile, rec); e == DosOk; e = DosFindNext(rec)) {
      found.push_back(rec.Name.substr(0, 12));
    }
  }
  return found;
}

// Names built from a few letters, so that many agree in a long prefix or
// whole; some in lower or mixed case, some too long for 8.3 (aliases).
Names ManyHostNames(int count, unsigned seed) {
  // The fixed seed gives the same names on each run, so a failure can be repeated.
  std::mt19937 random(seed);
  const std::string letters = "AB_0~ab";
  const char* extensions[] = {".ANS", ".ans", ".NFO", ".Ans", ".TXT", ".ansi", ""};
  std::set<std::string> names;
  // The set drops repeats, so the loop runs until there are count different names, not for count
  // rounds.
  while (int(names.size()) < count) {
    std::string name;
    const int length = 1 + int(random() % 11);
    for (int i = 0; i < length; ++i) name += letters[random() % letters.size()];
    names.insert(name + extensions[random() % 7]);
  }
  return Names(names.begin(), names.end());
}

TEST_F(DirectoryListTest, ALargeListIsInTheOrderOfAPlainSort) {
  struct Case {
    const char* What;
    Names Files;
    Names Directories;
    const char* MaskFile;  // nullptr: the built-in masks
  };
  const Case cases[] = {
      {"ties: names found by two masks, and by the same mask twice",
       {"A.ANS", "B.ANS", "AB.ANS", "B.NFO", "Z.ANS", "@.TXT"}, {"DIR.ANS"}, "*.ANS\r\n*.*\r\nA*.*\r\n*.ANS\r\n"},
      {"cases: names equal once upper-cased, digits, marks and tildes",
       {"abc.ans", "ABC.ANS", "Abc.Ans", "x.NFO", "_u.ans", "0.ans", "~z.ans", "{.ans", "z~.nfo", "!.ANS"},
       {"art", "Art2"}, nullptr},
      {"aliases: long names, several dots, long extensions, blanks",
       {"longname_b.ans", "longname_c.ans", "longname_a.ans", "a.b.c.ans", "spaced name.nfo", "song.ansi",
        "LONGNAME.ANS", "\xc3\xa9t\xc3\xa9.ans"},
       {"a directory with a long name", "ABCDEFGH.IJK", "ABCDEFGH.IJ"}, "*.ANS\r\n*.NFO\r\n*.AN?\r\n"},
      {"large: 3000 names, many alike", ManyHostNames(3000, 7), {"ART", "_DIR", "~DIR"}, "*.*\r\n*.ANS\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir drive;
    for (const std::string& f : c.Files) drive.Write(f, "x");
    for (const std::string& d : c.Directories) drive.MakeDir(d);
    if (c.MaskFile != nullptr) drive.Write("KESTREL.MSK", c.MaskFile);
    pc::Machine machine(testing_support::HeadlessConfig(drive));
    machine.Boot();
    // The fixture's Boot is not used in this loop, so StartDirectory is set here for each machine.
    ASSERT_EQ(DosGetCurrentDirectory(0, StartDirectory), DosOk);
    LoadMasks();
    Names expected = FoundByTheSearches();
    // Without this check, searches that found too little could give two short lists that agree.
    ASSERT_GE(expected.size(), c.Files.size()) << "every file is found";
    std::sort(expected.begin(), expected.end());  // std::string compares bytes as unsigned
    BuildDirectoryList();
    EXPECT_EQ(ListedNames(), expected);
    FreeDirectoryList();
  }
}

TEST_F(DirectoryListTest, InsertsOfAnyBytesKeepThePlainSortOrder) {
  Boot();
  LoadMasks();
  BuildDirectoryList();  // [C:]
  std::mt19937 random(11);
  Names expected = {"[C:]"};
  // Every byte value, the empty name, names past 12 characters and many
  // repeats; in an order that is neither ascending nor descending.
  const std::string alphabet = std::string("\x00\x01 AZaz[~\x7f\x80\xff", 13) + HeadName.data()[0];
  for (int i = 0; i < 20000; ++i) {
    std::string name;
    // Lengths run from 0 to 14, so some names are one or two characters over the limit of 12.
    const int length = int(random() % 15);
    for (int k = 0; k < length; ++k)
      name += (random() % 4 == 0) ? char(random() % 256) : alphabet[random() % alphabet.size()];
    InsertEntry(name);
    // The cut comes before the sort, as names that differ only after the twelfth character count
    // as equal in the list.
    expected.push_back(name.substr(0, 12));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListedNames(), expected);
  // And the chain is whole both ways.
  const FileEntry* e = DirectoryList;
  // The assertion stops at the first broken link instead of reporting thousands that follow from
  // it.
  for (; e->Next != nullptr; e = e->Next) ASSERT_EQ(e->Next->Prev, e);
  EXPECT_EQ(e->Name, TailName);
}

// ---- on the whole machine: the heap has a budget

void ListProgram() {
  LoadMasks();
  BuildDirectoryList();
  // Reaching this line ends the run with code 0, so a 203 from Run means that the build did not
  // finish.
  DosExit(0);
}

TEST(DirectoryListHeap, AnEntryBeyondTheHeapEndsTheRunWithError203) {
  TempDir drive;
  for (int i = 0; i < 500; ++i) drive.Write("F" + std::to_string(1000 + i) + ".ANS", "x");
  pc::MachineConfig config = testing_support::HeadlessConfig(drive);
  // The 500 files, the drive and two sentinels make 503 entries: 200 entries' worth of heap must
  // fail and 1000 must do. Using sizeof keeps this true if FileEntry changes size.
  config.HeapBytes = 200 * sizeof(FileEntry);
  pc::Machine small(config);
  EXPECT_EQ(small.Run(ListProgram), 203);
  config.HeapBytes = 1000 * sizeof(FileEntry);
  pc::Machine enough(config);
  EXPECT_EQ(enough.Run(ListProgram), 0);
}

}  // namespace
}  // namespace browser_test
