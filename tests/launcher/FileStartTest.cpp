// kestrel FILE on the virtual PC: the file shown in the viewer, then its
// directory's list with its entry selected, whatever masks the program finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/monitor/Capture.h"
#include "browser/Masks.h"
#include "launcher/FileStart.h"
#include "launcher/Screens.h"
#include "platform/Machine.h"
#include "shell/Shell.h"
#include "support/ScriptedMachine.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using launcher_test::Entry;
using launcher_test::Row;
using launcher_test::Selected;

std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(dir)) all.push_back(e.path().string());
  std::sort(all.begin(), all.end());
  return all;
}

struct Opened {
  int ExitCode = -1;
  std::string Viewer, List;  // the text screens after loading and after Esc
  std::size_t SelectionKeys = 0;
};

// Starts Kestrel on dir/relative as the launcher does, D: on the directory.
Opened Open(const TempDir& dir, const std::string& relative, const std::string& hostPath = "") {
  const fs::path file = dir.Path() / relative;
  launcher::Place place;
  place.Is = launcher::Place::Kind::File;
  place.Directory = fs::canonical(file.parent_path()).string();
  place.Name = file.filename().string();
  pc::MachineConfig config;
  config.Mounts = {{'D', dir.Str()}};
  config.HostPath = hostPath;
  config.HostPathSet = true;
  const fs::path viewer = dir.Path() / "viewer.bin", list = dir.Path() / "list.bin";
  std::string keys = "wait:500 screen:" + viewer.string() + " Esc wait:2000 screen:" + list.string() + " Esc";
  std::string why;
  Opened opened;
  EXPECT_TRUE(launcher::PrepareFileStart(place, config, keys, why)) << why;
  std::istringstream tokens(keys);
  for (std::string token; tokens >> token && token.rfind("wait:", 0) != 0;) ++opened.SelectionKeys;
  testing_support::ScriptedMachine machine(config, keys);
  opened.ExitCode = machine.Run(KestrelMain);
  EXPECT_EQ(machine.LastEnd().Message, "");
  opened.Viewer = testing_support::ReadFile(viewer);
  opened.List = testing_support::ReadFile(list);
  fs::remove(viewer);
  fs::remove(list);
  return opened;
}

TEST(FileStart, ShowsTheFileThenLeavesToItsDirectorysList) {
  struct Case {
    const char* Name;
    const char* File;  // below the drive
    const char* Listed;
  };
  TempDir dir;
  for (const char* name : {"A.ANS", "B.NFO", "C.ANS", "art/INNER.ANS", "art/Z.NFO", "art/sub/.keep"})
    dir.Write(name, std::string("first line of ") + name + "\r\nsecond\r\n");
  dir.Write("NOTES.ASC", "first line of NOTES.ASC\r\n");
  dir.Write("long file name.ans", "first line of long file name.ans\r\n");
  const Case cases[] = {
      {"a listed file", "C.ANS", "C.ANS"},
      {"another extension", "NOTES.ASC", "NOTES.ASC"},
      {"a name DOS gives an alias", "long file name.ans", "LONGFi~1.ANS"},
      {"below the drive's root", "art/INNER.ANS", "iNNER.ANS"},
  };
  const std::vector<std::string> before = Tree(dir.Path());
  for (const Case& c : cases) {
    const Opened o = Open(dir, c.File);
    EXPECT_EQ(o.ExitCode, 0) << c.Name;
    EXPECT_EQ(Row(o.Viewer, 0), std::string("first line of ") + c.File) << c.Name;
    EXPECT_EQ(o.List.size(), 8000u) << c.Name;
    EXPECT_EQ(Selected(o.List), c.Listed) << c.Name;
  }
  EXPECT_EQ(Tree(dir.Path()), before) << "nothing was written";
}

TEST(FileStart, AnUnlistedFileJoinsTheMasksTheProgramFinds) {
  TempDir dir;
  dir.Write("art/KESTREL.MSK", "*.DIZ\r\n*.TXT");
  dir.Write("art/FILE_ID.DIZ", "first line of FILE_ID.DIZ");
  dir.Write("art/X.ANS", "not listed by this mask file");
  dir.Write("art/ODD.ASC", "first line of ODD.ASC");
  const Opened inDirectory = Open(dir, "art/ODD.ASC");
  EXPECT_EQ(inDirectory.ExitCode, 0);
  EXPECT_EQ(Row(inDirectory.Viewer, 0), "first line of ODD.ASC");
  // The directory's masks are kept: X.ANS stays out, FILE_ID.DIZ in.
  EXPECT_EQ(Entry(inDirectory.List, 29), "<..>");
  EXPECT_EQ(Entry(inDirectory.List, 30), "FiLE_iD.DiZ");
  EXPECT_EQ(Entry(inDirectory.List, 31), "ODD.ASC");
  EXPECT_EQ(Entry(inDirectory.List, 32), "[C:]");
  EXPECT_EQ(testing_support::ReadFile(dir.Path() / "art/KESTREL.MSK"), "*.DIZ\r\n*.TXT");

  // A mask file along PATH counts the same; one that lists the file leaves
  // the list as it is.
  TempDir other;
  other.Write("bin/KESTREL.MSK", "*.ASC\r\n");
  other.Write("art/ODD.ASC", "first line of ODD.ASC");
  other.Write("art/Y.ANS", "y");
  const Opened alongPath = Open(other, "art/ODD.ASC", fs::canonical(other.Path() / "bin").string());
  EXPECT_EQ(Row(alongPath.Viewer, 0), "first line of ODD.ASC");
  EXPECT_EQ(Entry(alongPath.List, 30), "ODD.ASC");
  EXPECT_EQ(Entry(alongPath.List, 31), "[C:]");
  EXPECT_EQ(Selected(alongPath.List), "ODD.ASC");

  // A mask file as long as a mask list is read gives up a mask for the name.
  TempDir full;
  std::string masks;
  for (unsigned i = 0; i < MaxMaskLines; ++i) masks += "*.M" + std::to_string(i) + "\r\n";
  full.Write("art/KESTREL.MSK", masks);
  full.Write("art/ODD.ASC", "first line of ODD.ASC");
  const Opened inFullList = Open(full, "art/ODD.ASC");
  EXPECT_EQ(inFullList.ExitCode, 0);
  EXPECT_EQ(Row(inFullList.Viewer, 0), "first line of ODD.ASC");
  EXPECT_EQ(Selected(inFullList.List), "ODD.ASC");
}

TEST(FileStart, FarDownALongListTakesFewKeys) {
  TempDir dir;
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.ANS", i);
    dir.Write(name, std::string("first line of ") + name);
  }
  struct Case {
    const char* File;
    std::size_t MostKeys;
  };
  // The list: 300 files, then the drives.
  // Enter alone; eight pages and two back; End, a page back and eight on; End and two back.
  for (const Case& c : {Case{"F000.ANS", 1}, Case{"F150.ANS", 11}, Case{"F290.ANS", 11}, Case{"F299.ANS", 4}}) {
    const Opened o = Open(dir, c.File);
    EXPECT_EQ(Row(o.Viewer, 0), std::string("first line of ") + c.File);
    EXPECT_EQ(Selected(o.List), c.File);
    EXPECT_LE(o.SelectionKeys, c.MostKeys) << c.File;
  }
}

}  // namespace
