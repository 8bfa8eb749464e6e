// Whole runs of the program on an archive drive: the list, a file opened in
// a folder, entries that cannot be read ending the run as I/O errors do, a
// huge entry under a small heap, and an archive left as it was found.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "scenarios/KestrelRun.h"
#include "support/TempDir.h"
#include "support/LegacyZip.h"
#include "support/VirtualPc.h"
#include "support/ZipMaker.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrel_run;
using testing_support::TempDir;
using testing_support::Shrink;
using testing_support::ZipMaker;

std::string ListRow(const Screen& s, int row) {
  std::string name = TextAt(s, 3, row, 12);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}
std::vector<std::string> ListShown(const Screen& s) {
  std::vector<std::string> names;
  for (int row = 30; row <= 48; ++row)
    if (const std::string name = ListRow(s, row); !name.empty()) names.push_back(name);
  return names;
}
std::string ViewerRow(const Screen& s, int row) {
  std::string text = TextAt(s, 1, row, 80);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The program starts at the root of the archive, drive D:; C: is an empty
// host directory.
struct ArchiveRun {
  TempDir Host, Store;
  fs::path Zip = Store.Path() / "PACK.ZIP";

  pc::MachineConfig Config() const {
    pc::MachineConfig c;
    c.Mounts = {{'C', Host.Str()}};
    c.Archives = {{'D', Zip.string()}};
    c.StartDrive = 'D';
    c.HostPath.clear();
    c.HostPathSet = true;
    return c;
  }
};

TEST(ZipRun, TheListShowsTheArchiveAndAFileInAFolderOpensInTheViewer) {
  ArchiveRun run;
  ZipMaker()
      .File("README.NFO", "the pack's own notes\r\n")
      .File("ART/a long name.ans", "\x1b[1;33mfirst row of the long one\r\nsecond row\r\n")
      .File("ART/SHORT.ANS", "\x1b[0;36mfirst row of SHORT\r\n")
      .File("ART/NOTES.TXT", "not listed by the masks")
      .Write(run.Zip);
  // List, <ART>, down to the second file, open it, leave the viewer, leave.
  testing_support::ScriptedMachine m(run.Config(),
                                     testing_support::HeadlessScript("Enter Down Down Enter wait:1000 Esc wait:2000 Esc"));
  Recorder rec(m);
  ASSERT_EQ(RunKestrel(m), 0) << m.LastEnd().Message;
  EXPECT_EQ(TextAt(rec.BootScreen, 1, 3, 11), "D:\\>KESTREL");
  ASSERT_EQ(rec.Keys.size(), 6u);
  EXPECT_EQ(ListShown(rec.Keys[0].Shown), (std::vector<std::string>{"<ART>", "README.NFO", "[C:]", "[D:]"}));
  EXPECT_EQ(ListShown(rec.Keys[1].Shown), (std::vector<std::string>{"<..>", "ALONGN~1.ANS", "SHORT.ANS", "[C:]", "[D:]"}));
  // The viewer, as Esc is read: the file's rows in its colours.
  const Screen& viewer = rec.Keys[4].Shown;
  EXPECT_EQ(ViewerRow(viewer, 1), "first row of SHORT");
  EXPECT_EQ(AttributeAt(viewer, 1, 1), 0x03);
  // Back on the list, the file still selected.
  EXPECT_EQ(ListShown(rec.Keys[5].Shown)[2], "SHORT.ANS");
  EXPECT_EQ(AttributeAt(rec.Keys[5].Shown, 2, 32), 0x3F);
  EXPECT_EQ(m.CurrentDosDirectory(), "D:\\");  // the start directory, given back at exit
}

// The packs of PKZIP 1: each method's entry opens in the viewer, its rows
// in their colours.
TEST(ZipRun, ShrunkReducedAndImplodedEntriesOpenInTheViewer) {
  std::string art;
  std::vector<std::string> rows;
  for (int i = 0; i < 20; ++i) {
    rows.push_back("row " + std::to_string(i) + " of the pack " + std::string(std::size_t(10 + i * 2), char(0xb0 + i % 4)));
    art += "\x1b[0;" + std::to_string(31 + i % 7) + (i % 2 ? ";1" : "") + "m" + rows.back() + "\r\n";
  }
  struct Case {
    const char* What;
    int Method;
    uint16_t Flags;
    std::string Packed;
  };
  static const int PcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // of ANSI's 30 to 37
  const Case cases[] = {
      {"shrunk", 1, 0, testing_support::Shrink(art)},
      {"reduced", 5, 0, testing_support::Reduce(art, 4)},
      {"imploded", 6, 6, testing_support::Implode(art, 6)},
  };
  for (const Case& c : cases) {
    ArchiveRun run;
    ZipMaker().Packed("PACK.ANS", art, c.Packed, c.Method, c.Flags).Write(run.Zip);
    testing_support::ScriptedMachine m(run.Config(), testing_support::HeadlessScript("Enter wait:1000 Esc wait:2000 Esc"));
    Recorder rec(m);
    ASSERT_EQ(RunKestrel(m), 0) << c.What << ": " << m.LastEnd().Message;
    ASSERT_EQ(rec.Keys.size(), 3u) << c.What;
    EXPECT_EQ(ListShown(rec.Keys[0].Shown)[0], "PACK.ANS") << c.What;
    const Screen& viewer = rec.Keys[1].Shown;
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(ViewerRow(viewer, i + 1), rows[std::size_t(i)]) << c.What << " row " << i + 1;
      EXPECT_EQ(AttributeAt(viewer, 1, i + 1), PcColour[1 + i % 7] | (i % 2 ? 8 : 0)) << c.What << " row " << i + 1;
    }
  }
}

// A pack with entries the drive leaves out still shows the rest: a name
// that is not UTF-8 as flagged, an entry no DOS path reaches, a file under
// a name a file holds.
TEST(ZipRun, APackWithEntriesLeftOutShowsTheRest) {
  ArchiveRun run;
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "a/";
  ZipMaker()
      .File("FIRST.ANS", "\x1b[0;32mfirst\r\n")
      .File("BROKEN\xC3\xA9.ANS", "never shown", testing_support::NameCoding::Utf8)
      .File("DEEP/" + deep + "X.ANS", "never shown")
      .File("F", "a file")
      .File("F/IN.ANS", "never shown")
      .File("LAST.NFO", "last\r\n")
      .Write(run.Zip, {{"N\xC3\xA9", "N\xFF\xFE"}});
  testing_support::ScriptedMachine m(run.Config(), testing_support::HeadlessScript("Enter wait:1000 Esc wait:2000 Esc"));
  Recorder rec(m);
  ASSERT_EQ(RunKestrel(m), 0) << m.LastEnd().Message;
  // Nothing of the deep entry either: not even its first folder.
  EXPECT_EQ(ListShown(rec.Keys[0].Shown), (std::vector<std::string>{"FiRST.ANS", "LAST.NFO", "[C:]", "[D:]"}));
  EXPECT_EQ(ViewerRow(rec.Keys[1].Shown, 1), "first");
  ASSERT_EQ(m.DriveNotices().size(), 1u);
  EXPECT_NE(m.DriveNotices()[0].find("3 entries left out: 1 name that is not UTF-8 as flagged, 1 name deeper than a DOS "
                                     "path reaches, 1 name another entry holds"),
            std::string::npos)
      << m.DriveNotices()[0];
}

TEST(ZipRun, AnEntryThatCannotBeReadEndsTheRunWithTheRunTimeErrorReport) {
  const std::string art = std::string(70000, '\xdb') + "\r\n";
  struct Case {
    const char* What;
    ZipMaker Archive;
    int ExitCode;
    std::string Message;
  };
  const Case cases[] = {
      {"a bad CRC, known at the entry's end", ZipMaker().Deflated("BAD.ANS", art, true), 23,
       "Runtime error 23\nblock read of 5490 bytes from D:\\BAD.ANS: data error "
       "(its CRC does not match: the archive is damaged)"},
      {"an encrypted entry", ZipMaker().Encrypted("BAD.ANS", art), 5,
       "Runtime error 5\nopen file D:\\BAD.ANS: access denied (it is encrypted)"},
      {"an unsupported method", ZipMaker().Raw("BAD.ANS", "?", 98, art.size(), 0), 30,
       "Runtime error 30\nopen file D:\\BAD.ANS: read fault "
       "(it is compressed with method 98 (PPMd), which Kestrel cannot unpack)"},
      {"a shrunk entry cut short", ZipMaker().Packed("BAD.ANS", art, Shrink(art).substr(0, 100), 1), 23,
       "Runtime error 23\nblock read of 64512 bytes from D:\\BAD.ANS: data error "
       "(its compressed data is damaged)"},
      {"an imploded entry of a bad tree", ZipMaker().Raw("BAD.ANS", "?", 6, art.size(), 0), 23,
       "Runtime error 23\nblock read of 64512 bytes from D:\\BAD.ANS: data error "
       "(its compressed data is damaged)"},
  };
  for (const Case& c : cases) {
    ArchiveRun run;
    c.Archive.Write(run.Zip);
    testing_support::ScriptedMachine m(run.Config(), testing_support::HeadlessScript("Enter wait:5000 Esc"));
    EXPECT_EQ(RunKestrel(m), c.ExitCode) << c.What;
    EXPECT_EQ(m.LastEnd().Message, c.Message) << c.What;
  }
}

std::size_t StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stoul(line.substr(std::string(field).size()));
  return 0;
}

// One gibibyte of one byte, deflated: the program reads it until its 16 MiB
// heap holds no more rows. The host unpacks only what the program reads,
// into the program's own buffer: its memory grows by about the heap, not by
// the entry.
TEST(ZipRun, AGibibyteEntryUnderA16MebibyteHeapEndsWith203AndHostMemoryStaysBounded) {
  ArchiveRun run;
  ZipMaker().Repeated("HUGE.ANS", 'A', uint64_t(1) << 30).Write(run.Zip);
  ASSERT_LT(fs::file_size(run.Zip), 2u << 20);
  pc::MachineConfig config = run.Config();
  config.HeapBytes = 16u << 20;
  testing_support::ScriptedMachine m(config, testing_support::HeadlessScript("Enter wait:60000 Esc"));
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here, where the kernel allows it
  const std::size_t before = StatusKib("VmRSS:");
  EXPECT_EQ(RunKestrel(m), 203);
  EXPECT_EQ(m.LastEnd().Message.rfind("Runtime error 203\nheap overflow", 0), 0u) << m.LastEnd().Message;
  const std::size_t peak = StatusKib("VmHWM:");
  ASSERT_GT(peak, 0u);
  // About 20 MiB here, 33 MiB under AddressSanitizer; an entry held whole would be a gibibyte.
  EXPECT_LT(peak - std::min(peak, before), std::size_t(128) << 10) << "KiB above the " << before << " KiB before";
}

struct Snapshot {
  std::string Bytes;
  struct timespec Modified {};
  std::set<std::string> Beside;  // the names in the archive's directory
};

Snapshot Take(const fs::path& zip) {
  Snapshot s;
  s.Bytes = testing_support::ReadFile(zip);
  struct stat st {};
  stat(zip.c_str(), &st);
  s.Modified = st.st_mtim;
  for (const fs::directory_entry& e : fs::directory_iterator(zip.parent_path())) s.Beside.insert(e.path().filename());
  return s;
}

TEST(ZipRun, NothingReachesTheArchiveWhateverTheProgramDoes) {
  ArchiveRun run;
  ZipMaker()
      .File("KESTREL.MSK", "*.ANS\r\n*.NFO\r\n*.MSK\r\n")
      .File("ART/ONE.ANS", "\x1b[1;31mone\r\n")
      .File("ART/TWO.NFO", "two\r\n")
      .File("TOP.ANS", std::string(200000, '\xb0'))
      .Write(run.Zip);
  const Snapshot before = Take(run.Zip);
  // Every kind of visit: the list, a folder, each viewer, settings, help.
  testing_support::ScriptedMachine m(
      run.Config(), testing_support::HeadlessScript("Enter Down Enter wait:500 Esc wait:2000 Home Enter wait:500 Down Down "
                                                    "F2 F2 Enter wait:3000 Esc wait:2000 F1 wait:2000 Esc wait:1000 Esc"));
  Recorder rec(m);
  EXPECT_EQ(RunKestrel(m), 0);
  EXPECT_EQ(m.LastEnd().Message, "");
  EXPECT_EQ(m.Script().UnrunToken(m), "");
  EXPECT_EQ(rec.Keys.size(), 15u);
  // The masks came from the archive's own mask file.
  EXPECT_EQ(ListShown(rec.Keys[0].Shown), (std::vector<std::string>{"<ART>", "KESTREL.MSK", "TOP.ANS", "[C:]", "[D:]"}));
  const Snapshot after = Take(run.Zip);
  EXPECT_TRUE(after.Bytes == before.Bytes);
  EXPECT_EQ(after.Modified.tv_sec, before.Modified.tv_sec);
  EXPECT_EQ(after.Modified.tv_nsec, before.Modified.tv_nsec);
  EXPECT_EQ(after.Beside, before.Beside);
}

}  // namespace
