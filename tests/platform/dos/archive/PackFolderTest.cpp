// Archives in a folder, or inside another archive, as folders of their
// names: what DOS lists and reads, the nesting limit, damaged archives, a
// folder of a thousand, and whole runs through the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/DosDevice.h"
#include "scenarios/KestrelRun.h"
#include "support/PackMaker.h"
#include "support/TempDir.h"
#include "support/VirtualPc.h"
#include "support/ZipMaker.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RarMaker;
using testing_support::TempDir;
using testing_support::ZipMaker;

struct Found {
  std::string Name;
  int Attr;
  bool operator==(const Found&) const = default;
};

std::vector<Found> Find(pc::DosDevice& dos, const std::string& mask, uint8_t attributes = AttrAnyFile) {
  std::vector<Found> found;
  SearchRec rec;
  for (uint8_t e = dos.FindFirst(mask, attributes, rec); e == DosOk; e = dos.FindNext(rec))
    found.push_back({rec.Name, rec.Attr});
  return found;
}

std::string Read(pc::DosDevice& dos, const std::string& name) {
  FileHandle file = 0;
  if (dos.OpenFile(name, file) != DosOk) return "(no such file)";
  uint32_t size = 0;
  dos.FileSize(file, size);
  std::string bytes(size, '\0');
  const uint8_t e = size > 0 ? dos.BlockRead(file, bytes.data(), uint16_t(size)) : DosOk;
  dos.Close(file);
  return e == DosOk ? bytes : "(read error " + std::to_string(e) + ")";
}

pc::MachineConfig HostConfig(const TempDir& dir) {
  pc::MachineConfig config;
  config.Mounts = {{'C', dir.Str()}};
  config.StartDirectory = dir.Str();
  config.HostPathSet = true;
  return config;
}

constexpr int Dir = AttrDirectory;
constexpr int File = AttrArchive;

TEST(PackFolder, ArchivesInAFolderAndInAnArchiveAreFoldersToDos) {
  TempDir dir;
  const std::string inner = RarMaker().File("ART/DEEP.ANS", "deep inside").Bytes();
  ZipMaker().File("ART/IN.ANS", "in the zip").File("INNER.RAR", inner).File("NOTES.TXT", "notes").Write(dir.Path() / "ACID-91.ZIP");
  dir.Write("PLAIN.ANS", "plain");
  dir.Write("FAKE.ZIP", "a name is not enough");
  pc::DosDevice dos(HostConfig(dir));
  EXPECT_EQ(Find(dos, "*.*", AttrDirectory),
            (std::vector<Found>{{"ACID-91.ZIP", Dir}, {"FAKE.ZIP", File}, {"PLAIN.ANS", File}}));
  EXPECT_EQ(Find(dos, "ACID-91.ZIP\\*.*", AttrDirectory),
            (std::vector<Found>{{".", Dir}, {"..", Dir}, {"ART", Dir}, {"INNER.RAR", Dir}, {"NOTES.TXT", File | AttrReadOnly}}));
  ASSERT_EQ(dos.ChangeDirectory("ACID-91.ZIP\\INNER.RAR\\ART"), DosOk);
  std::string cwd;
  EXPECT_EQ(dos.GetCurrentDirectory(0, cwd), DosOk);
  EXPECT_EQ(cwd, "C:\\ACID-91.ZIP\\INNER.RAR\\ART");
  EXPECT_EQ(Read(dos, "DEEP.ANS"), "deep inside");
  EXPECT_EQ(Read(dos, "..\\..\\ART\\IN.ANS"), "in the zip");
  EXPECT_EQ(dos.ChangeDirectory("..\\..\\.."), DosOk);
  EXPECT_EQ(dos.GetCurrentDirectory(0, cwd), DosOk);
  EXPECT_EQ(cwd, "C:\\");
  // Opened by its own name, an archive is the file it is, as the mask file
  // lets the program show it: to DOS both a folder and a file.
  EXPECT_TRUE(Read(dos, "ACID-91.ZIP") == testing_support::ReadFile(dir.Path() / "ACID-91.ZIP"));
  EXPECT_EQ(Read(dos, "ACID-91.ZIP\\INNER.RAR"), inner);
  EXPECT_TRUE(dos.PackNotices().empty());
}

// The archive is read when a path goes into it and let go when the current
// directory leaves it: changed on the disk meanwhile, it shows as it is now.
TEST(PackFolder, AnArchiveIsOpenedWhenEnteredAndClosedWhenLeft) {
  TempDir dir;
  const fs::path pack = dir.Path() / "PACK.ZIP";
  ZipMaker().File("OLD.ANS", "old").Write(pack);
  pc::DosDevice dos(HostConfig(dir));
  ASSERT_EQ(dos.ChangeDirectory("PACK.ZIP"), DosOk);
  EXPECT_EQ(Find(dos, "*.ANS"), (std::vector<Found>{{"OLD.ANS", File | AttrReadOnly}}));
  ZipMaker().File("NEW.ANS", "new").Write(pack);
  EXPECT_EQ(Find(dos, "*.ANS"), (std::vector<Found>{{"OLD.ANS", File | AttrReadOnly}}));  // still the one entered
  EXPECT_EQ(Read(dos, "OLD.ANS"), "old");
  ASSERT_EQ(dos.ChangeDirectory(".."), DosOk);
  ASSERT_EQ(dos.ChangeDirectory("PACK.ZIP"), DosOk);
  EXPECT_EQ(Find(dos, "*.ANS"), (std::vector<Found>{{"NEW.ANS", File | AttrReadOnly}}));
}

// A pack four deep is a folder; an archive in it stays a file.
TEST(PackFolder, NestingStopsAtFourLevels) {
  TempDir dir;
  std::string bytes = ZipMaker().File("BOTTOM.ANS", "the bottom").Bytes();
  for (int level = 5; level >= 2; --level)
    bytes = ZipMaker().File("L" + std::to_string(level) + ".ZIP", bytes).Bytes();
  std::ofstream(dir.Path() / "L1.ZIP", std::ios::binary) << bytes;
  pc::DosDevice dos(HostConfig(dir));
  ASSERT_EQ(dos.ChangeDirectory("L1.ZIP\\L2.ZIP\\L3.ZIP\\L4.ZIP"), DosOk);
  EXPECT_EQ(Find(dos, "*.*", AttrDirectory),
            (std::vector<Found>{{".", Dir}, {"..", Dir}, {"L5.ZIP", File | AttrReadOnly}}));
  EXPECT_EQ(dos.ChangeDirectory("L5.ZIP"), DosPathNotFound);
  EXPECT_EQ(Read(dos, "L5.ZIP").substr(0, 4), "PK\x03\x04");
  // A drive that is an archive counts as the first level.
  TempDir host;
  pc::MachineConfig config = HostConfig(host);
  config.Archives = {{'D', (dir.Path() / "L1.ZIP").string()}};
  pc::DosDevice drive(config);
  EXPECT_EQ(drive.ChangeDirectory("D:\\L2.ZIP\\L3.ZIP\\L4.ZIP"), DosOk);
  EXPECT_EQ(drive.ChangeDirectory("D:\\L2.ZIP\\L3.ZIP\\L4.ZIP\\L5.ZIP"), DosPathNotFound);
}

// A damaged archive is an empty folder, told once in the notices; a folder of
// a thousand lists with none of them opened (none is found damaged).
TEST(PackFolder, DamagedArchivesAreEmptyFoldersAndAThousandListUnopened) {
  TempDir dir;
  for (int i = 0; i < 1000; ++i) dir.Write("PACK" + std::to_string(i) + ".ZIP", std::string("PK\x03\x04", 4) + "damaged");
  pc::DosDevice dos(HostConfig(dir));
  const std::vector<Found> found = Find(dos, "*.*", AttrDirectory);
  ASSERT_EQ(found.size(), 1000u);
  for (const Found& f : found) EXPECT_EQ(f.Attr, Dir) << f.Name;
  EXPECT_TRUE(dos.PackNotices().empty());
  ASSERT_EQ(dos.ChangeDirectory("PACK7.ZIP"), DosOk);
  EXPECT_EQ(Find(dos, "*.*", AttrDirectory), (std::vector<Found>{{".", Dir}, {"..", Dir}}));
  EXPECT_EQ(dos.ChangeDirectory("NOWHERE"), DosPathNotFound);
  ASSERT_EQ(dos.ChangeDirectory(".."), DosOk);
  ASSERT_EQ(dos.ChangeDirectory("PACK7.ZIP"), DosOk);
  ASSERT_EQ(dos.PackNotices().size(), 1u);
  EXPECT_EQ(dos.PackNotices()[0].rfind("archive '" + (dir.Path() / "PACK7.ZIP").string() + "' shows as an empty folder: ", 0),
            0u)
      << dos.PackNotices()[0];
}

std::string ListRow(const kestrel_run::Screen& s, int row) {
  std::string name = kestrel_run::TextAt(s, 3, row, 12);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}
std::vector<std::string> ListShown(const kestrel_run::Screen& s) {
  std::vector<std::string> names;
  for (int row = 30; row <= 48; ++row)
    if (const std::string name = ListRow(s, row); !name.empty()) names.push_back(name);
  return names;
}

// Through the program's list: into a pack, into the pack inside it, a file
// there in the viewer, and back out by <..>; a damaged pack an empty folder,
// told when the run ends.
TEST(PackFolderRun, EnterGoesIntoAPackAndDotDotComesBackOut) {
  TempDir dir;
  const std::string inner = RarMaker().File("DEEP.ANS", "\x1b[1;35mdeep in the rar\r\n").Bytes();
  ZipMaker().File("TOP.ANS", "top").File("INNER.RAR", inner).Write(dir.Path() / "ACID-91.ZIP");
  dir.Write("BROKEN.RAR", std::string("Rar!\x1a\x07\x00", 7) + "not a header at all");
  dir.Write("NOTES.ANS", "notes");
  const std::string before = testing_support::ReadFile(dir.Path() / "ACID-91.ZIP");
  // ACID-91.ZIP, INNER.RAR, DEEP.ANS in the viewer, out to the list, <..>
  // twice, then BROKEN.RAR and back.
  testing_support::ScriptedMachine m(HostConfig(dir),
                                     testing_support::HeadlessScript("Enter Down Enter Down Enter wait:1000 Esc wait:2000 "
                                                                     "Home Enter Home Enter Down Enter Home Enter Esc"));
  kestrel_run::Recorder rec(m);
  ASSERT_EQ(kestrel_run::RunKestrel(m), 0) << m.LastEnd().Message;
  ASSERT_EQ(rec.Keys.size(), 15u);
  // The list draws a capital I as the small one, and a name in 12 columns:
  // a folder of a full 8.3 name loses its closing ">".
  using V = std::vector<std::string>;
  EXPECT_EQ(ListShown(rec.Keys[0].Shown), (V{"<ACiD-91.ZiP", "<BROKEN.RAR>", "NOTES.ANS", "[C:]"}));
  EXPECT_EQ(ListShown(rec.Keys[1].Shown), (V{"<..>", "<iNNER.RAR>", "TOP.ANS", "[C:]"}));
  EXPECT_EQ(ListShown(rec.Keys[3].Shown), (V{"<..>", "DEEP.ANS", "[C:]"}));
  EXPECT_EQ(kestrel_run::TextAt(rec.Keys[5].Shown, 1, 1, 15), "deep in the rar");
  EXPECT_EQ(ListShown(rec.Keys[8].Shown), (V{"<..>", "<iNNER.RAR>", "TOP.ANS", "[C:]"}));  // out of INNER.RAR
  EXPECT_EQ(ListShown(rec.Keys[10].Shown), ListShown(rec.Keys[0].Shown));                 // out of ACID-91.ZIP
  EXPECT_EQ(ListShown(rec.Keys[12].Shown), (V{"<..>", "[C:]"}));                          // the damaged one, empty
  EXPECT_EQ(ListShown(rec.Keys[14].Shown), ListShown(rec.Keys[0].Shown));
  EXPECT_EQ(m.PackNotices().size(), 1u);
  EXPECT_TRUE(testing_support::ReadFile(dir.Path() / "ACID-91.ZIP") == before);
}

// With "*.ZIP" in the mask file a pack shows twice: the folder to enter and
// the file, whose own bytes the viewer shows.
TEST(PackFolderRun, AMaskForArchivesShowsTheFileBesideTheFolder) {
  TempDir dir;
  ZipMaker().File("IN.ANS", "in").Write(dir.Path() / "PACK.ZIP");
  dir.Write("KESTREL.MSK", "*.ANS\r\n*.ZIP\r\n");
  testing_support::ScriptedMachine m(HostConfig(dir), testing_support::HeadlessScript("Down Enter wait:1000 Esc wait:2000 Esc"));
  kestrel_run::Recorder rec(m);
  ASSERT_EQ(kestrel_run::RunKestrel(m), 0) << m.LastEnd().Message;
  ASSERT_EQ(rec.Keys.size(), 4u);
  EXPECT_EQ(ListShown(rec.Keys[0].Shown), (std::vector<std::string>{"<PACK.ZiP>", "PACK.ZiP", "[C:]"}));
  EXPECT_EQ(kestrel_run::TextAt(rec.Keys[2].Shown, 1, 1, 4), "PK\x03\x04");
}

}  // namespace
