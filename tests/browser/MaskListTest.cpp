// The mask list: KESTREL.MSK from the current directory or along PATH, the
// first 12 characters of each line, newest first; the two built-in masks
// only when there is no mask file.
#include <string>
#include <vector>

#include "BrowserFixture.h"
#include "support/ZipMaker.h"

namespace browser_test {
namespace {

// One row of the table: the files put on an empty drive, the directories named in PATH, and the
// masks that must come out. The test builds a separate drive and machine for each row, so no file
// or mask of one case can reach the next.
struct MaskCase {
  const char* What;
  std::vector<std::pair<std::string, std::string>> Files;  // host path below C:\, bytes
  std::vector<std::string> PathDirs;                       // below C:\, for the host PATH
  std::vector<std::string> Masks;                          // MaskList, first node first
};

// The table tests below make their own drives and machines; the shorter tests use the fixture's
// Drive and its Boot.
class MaskListTest : public BootedPc {};

// Without a mask file, first node first.
const std::vector<std::string> DefaultMasks = {"*.PCB", "*.IDF", "*.ADF", "*.XB", "*.BIN",
                                               "*.DIZ", "*.ASC", "*.NFO", "*.ANS"};

TEST_F(MaskListTest, LoadsTheFirstMaskFileFoundInReverseLineOrder) {
  const MaskCase cases[] = {
      {"no mask file anywhere", {}, {"BIN"}, DefaultMasks},
      {"three lines", {{"START/KESTREL.MSK", "*.ANS\r\n*.TXT\r\n*.DIZ\r\n"}}, {}, {"*.DIZ", "*.TXT", "*.ANS"}},
      {"empty file", {{"START/KESTREL.MSK", ""}}, {}, {}},
      {"only a 1Ah", {{"START/KESTREL.MSK", "\x1a*.ANS\r\n"}}, {}, {}},
      {"a line longer than 12", {{"START/KESTREL.MSK", "ABCDEFGHIJKLMNOP\r\n*.X\r\n"}}, {}, {"*.X", "ABCDEFGHIJKL"}},
      {"last line without CR LF", {{"START/KESTREL.MSK", "*.ANS\r\n*.TXT"}}, {}, {"*.TXT", "*.ANS"}},
      {"spaces belong to the mask", {{"START/KESTREL.MSK", " *.ANS  \r\n"}}, {}, {" *.ANS  "}},
      {"a blank line is an empty mask", {{"START/KESTREL.MSK", "*.ANS\r\n\r\n*.NFO\r\n"}}, {}, {"*.NFO", "", "*.ANS"}},
      {"1Ah ends the file", {{"START/KESTREL.MSK", "*.ANS\r\n*.NFO\x1a*.TXT\r\n"}}, {}, {"*.NFO", "*.ANS"}},
      {"LF and CR end lines too", {{"START/KESTREL.MSK", "*.A\n*.B\r*.C\r\n"}}, {}, {"*.C", "*.B", "*.A"}},
      {"a lower-case host name", {{"START/kestrel.msk", "*.LOW\r\n"}}, {}, {"*.LOW"}},
      {"only in a PATH directory", {{"BIN/KESTREL.MSK", "*.BIN\r\n"}}, {"BIN"}, {"*.BIN"}},
      {"the second PATH directory",
       {{"TWO/KESTREL.MSK", "*.TWO\r\n"}, {"ONE/OTHER.MSK", "*.ONE\r\n"}},
       {"ONE", "TWO"},
       {"*.TWO"}},
      {"the current directory hides PATH",
       {{"START/KESTREL.MSK", "*.CUR\r\n"}, {"BIN/KESTREL.MSK", "*.BIN\r\n"}},
       {"BIN"},
       {"*.CUR"}},
      {"a directory of that name does not count",
       {{"START/KESTREL.MSK/X", ""}, {"BIN/KESTREL.MSK", "*.BIN\r\n"}},
       {"BIN"},
       {"*.BIN"}},
      {"a mask keeps its file-name part only",
       {{"START/KESTREL.MSK", "..\\*.ANS\r\nC:\\*.*\r\nART/*.NFO\r\nD:*.TXT\r\nA:\\X\\\r\n\\\\*.DIZ\r\n"}},
       {},
       {"*.DIZ", "", "*.TXT", "*.NFO", "*.*", "*.ANS"}},
      {"a mask file off the PATH is not found", {{"ELSE/KESTREL.MSK", "*.ELS\r\n"}}, {"BIN"}, DefaultMasks},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir drive;
    // START and BIN exist in every case, even without files in them, because START is the start
    // directory and several cases name BIN in PATH. ONE and TWO come into being through the files
    // written below them.
    drive.MakeDir("START");
    drive.MakeDir("BIN");
    for (const auto& [path, bytes] : c.Files) drive.Write(path, bytes);
    // Joins the directories in host form with a colon between them, so that ONE and TWO are
    // searched in that order.
    std::string hostPath;
    for (const std::string& dir : c.PathDirs) hostPath += (hostPath.empty() ? "" : ":") + (drive.Path() / dir).string();
    pc::MachineConfig config = testing_support::HeadlessConfig(drive);
    config.StartDirectory = (drive.Path() / "START").string();
    config.HostPath = hostPath;
    pc::Machine machine(config);
    machine.Boot();
    LoadMasks();
    EXPECT_EQ(MaskTexts(), c.Masks);
  }
}

// Only the first MaxMaskFileBytes bytes are read, and of them the first
// MaxMaskLines lines, from a host drive and from a pack's alike: a huge mask
// file costs no more than the part a mask list can use.
TEST_F(MaskListTest, OnlyTheFirstLinesAndBytesOfAMaskFileAreRead) {
  std::string manyLines;
  std::vector<std::string> firstLines;
  for (unsigned i = 0; i < MaxMaskLines + 40; ++i) {
    const std::string mask = "*.L" + std::to_string(i);
    manyLines += mask + "\r\n";
    // Inserting at the front mirrors the list's newest-first order, so the last line that still
    // counts ends up first. The case also needs those first MaxMaskLines lines to fit into
    // MaxMaskFileBytes; raising the one limit alone could break it.
    if (i < MaxMaskLines) firstLines.insert(firstLines.begin(), mask);
  }
  // The line break lies beyond the bytes that are read, so *.NFO is never seen. The single line is
  // then cut to 12 characters: the five of *.ANS and seven x.
  const std::string longLine = "*.ANS" + std::string(MaxMaskFileBytes, 'x') + "\r\n*.NFO\r\n";
  // A last line cut by the bound keeps what lies before it.
  const std::string cutLine = "*.PAD" + std::string(MaxMaskFileBytes - 14, 'x') + "\r\n*.CUTOFF\r\n*.NEXT\r\n";
  struct Case {
    const char* What;
    std::string Bytes;
    std::vector<std::string> Masks;
  };
  // In the case across the bound, the first line takes 5 + (MaxMaskFileBytes - 14) + 2 bytes. That
  // leaves 7 bytes for the second line, which is why *.CUTOFF comes out as *.CUTOF and *.NEXT not
  // at all.
  const Case cases[] = {
      {"more lines than a list takes", manyLines, firstLines},
      {"a line longer than the bytes read", longLine, {"*.ANSxxxxxxx"}},
      {"a line across the bound", cutLine, {"*.CUTOF", "*.PADxxxxxxx"}},
      {"a short file", "*.ANS\r\n*.NFO", {"*.NFO", "*.ANS"}},
  };
  for (const Case& c : cases) {
    // Each content is read twice, from a plain host directory and from a ZIP mounted as a drive,
    // and both must give the same masks.
    for (const bool inPack : {false, true}) {
      SCOPED_TRACE(std::string(c.What) + (inPack ? ", in a pack" : ", on the host"));
      // The pack goes into a directory of its own, so the ZIP does not lie on the emulated host
      // drive.
      TempDir drive, store;
      pc::MachineConfig config = testing_support::HeadlessConfig(drive);
      if (inPack) {
        const auto zip = store.Path() / "PACK.ZIP";
        testing_support::ZipMaker().File("KESTREL.MSK", c.Bytes).Write(zip);
        config.Archives = {{'D', zip.string()}};
        // Starting on D: makes the pack's root the current directory, the first place searched for
        // the mask file.
        config.StartDrive = 'D';
      } else {
        drive.Write("KESTREL.MSK", c.Bytes);
      }
      config.HostPathSet = true;
      pc::Machine machine(config);
      machine.Boot();
      LoadMasks();
      EXPECT_EQ(MaskTexts(), c.Masks);
    }
  }
}

TEST_F(MaskListTest, AnUnsetPathTriesOnlyTheCurrentDirectory) {
  Drive.Write("KESTREL.MSK", "*.ONE\r\n");
  Boot("", {}, "");
  EXPECT_EQ(DosGetEnv("PATH"), "");
  LoadMasks();
  EXPECT_EQ(MaskTexts(), (std::vector<std::string>{"*.ONE"}));
}

TEST_F(MaskListTest, AReloadStartsFromAnEmptyList) {
  Drive.Write("KESTREL.MSK", "*.ANS\r\n*.NFO\r\n");
  Boot();
  LoadMasks();
  // If the second load added to the first, four masks would come out instead of two.
  LoadMasks();
  EXPECT_EQ(MaskTexts(), (std::vector<std::string>{"*.NFO", "*.ANS"}));
}

// D.NFO and E.ASC match built-in masks, so their absence shows that a mask file replaces those
// masks and does not add to them.
TEST_F(MaskListTest, OnlyTheMasksOfTheFileAreSearched) {
  for (const char* name : {"A.ANS", "B.TXT", "C.DIZ", "D.NFO", "E.ASC"}) Drive.Write(name, "x");
  Drive.Write("KESTREL.MSK", "*.ANS\r\n*.TXT\r\n*.DIZ\r\n");
  Boot();
  Build();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A.ANS", "B.TXT", "C.DIZ", "[C:]"}));
}

TEST_F(MaskListTest, WithoutAMaskFileTheArtAndThePicturesOfAPackAreListed) {
  for (const char* name : {"A.ANS", "B.TXT", "D.NFO", "KESTREL.MSX", "E.ASC", "F.DIZ", "G.BIN", "H.XB", "I.ADF",
                           "J.IDF", "K.PCB", "L.EXE", "M.XBN"})
    Drive.Write(name, "x");
  Boot();
  Build();
  // Each of the nine built-in masks finds one file. M.XBN stays out because *.XB must match the
  // whole extension, not just its start.
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"A.ANS", "D.NFO", "E.ASC", "F.DIZ", "G.BIN", "H.XB", "I.ADF",
                                                     "J.IDF", "K.PCB", "[C:]"}));
}

TEST_F(MaskListTest, AnEmptyMaskFileListsOnlyDrivesAndDirectories) {
  Drive.Write("SUB/A.ANS", "x");
  Drive.Write("SUB/B.NFO", "x");
  Drive.Write("SUB/KESTREL.MSK", "");
  Drive.MakeDir("SUB/ART");
  // Starting in a subdirectory brings <..> into the list. It, <ART> and the drive appear although
  // there is no mask to match them.
  Boot("SUB");
  Build();
  EXPECT_EQ(MaskList, nullptr);
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"<..>", "<ART>", "[C:]"}));
}

}  // namespace
}  // namespace browser_test
