// The whole program on the virtual PC while the host changes under it: the
// list is shown, the host directory changes behind DOS's back, then Enter
// opens the entry that was shown - or ends with the DOS error of that entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "shell/Shell.h"
#include "support/TempDir.h"
#include "support/VirtualPc.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs an action when the program reads the key 'Z' (which the main loop
// ignores), so that the host changes after the list was drawn.
struct ChangeAtZ : pc::Probe {
  std::function<void()> Action;
  void OnKeyRead(uint8_t code) override {
    if (code == 'Z' && Action) {
      Action();
      Action = nullptr;
    }
  }
};

struct Case {
  const char* What;
  std::vector<std::pair<std::string, std::string>> Files;  // below D:\, and their bytes
  std::string Start;                                       // below D:\ ("" for its root)
  std::function<void(const fs::path& d, const fs::path& outside)> Change;
  std::string Keys;     // after the change, up to the Enter that opens
  int ExitCode;         // 0: the viewer opened
  std::string Shown;    // the viewer's first row, when it opened
  std::string Message;  // the run-time error report, when it did not
};

class ChangesDuringARun : public ::testing::Test {
 protected:
  TempDir C, D, Outside, Captures;
};

TEST_F(ChangesDuringARun, EnterOpensTheEntryShownOrFailsForItsPath) {
  const Case cases[] = {
      // A current directory removed: its names are not looked up in the parent.
      {"a removed current directory, a namesake in the parent",
       {{"SUB/A.ANS", "SUB'S OWN"}, {"A.ANS", "THE PARENT'S"}},
       "SUB",
       [](const fs::path& d, const fs::path&) { fs::remove_all(d / "SUB"); },
       "Down Enter",
       3,
       "",
       "Runtime error 3\nopen file D:\\SUB\\A.ANS: path not found"},
      {"a removed current directory, no namesake",
       {{"SUB/A.ANS", "SUB'S OWN"}},
       "SUB",
       [](const fs::path& d, const fs::path&) { fs::remove_all(d / "SUB"); },
       "Down Enter",
       3,
       "",
       "Runtime error 3\nopen file D:\\SUB\\A.ANS: path not found"},
      // Aliases once shown keep their files.
      {"a sibling added after listing, first alias",
       {{"longname_b.ans", "FILE B"}, {"longname_c.ans", "FILE C"}},
       "",
       [](const fs::path& d, const fs::path&) { WriteFile(d / "longname_a.ans", "FILE A"); },
       "Enter",
       0,
       "FILE B",
       ""},
      {"a sibling added after listing, second alias",
       {{"longname_b.ans", "FILE B"}, {"longname_c.ans", "FILE C"}},
       "",
       [](const fs::path& d, const fs::path&) { WriteFile(d / "longname_a.ans", "FILE A"); },
       "Down Enter",
       0,
       "FILE C",
       ""},
      // A mask with a path lists what is here, so Enter opens what was listed.
      {"a mask with a path",
       {{"SUB/KESTREL.MSK", "..\\*.ANS\r\n"}, {"SUB/HERE.ANS", "HERE"}, {"ONLY.ANS", "IN THE PARENT"}},
       "SUB",
       nullptr,
       "Down Enter",
       0,
       "HERE",
       ""},
      {"a mask with a drive and a path",
       {{"SUB/KESTREL.MSK", "D:\\*.ANS\r\n"}, {"SUB/HERE.ANS", "HERE"}, {"ONLY.ANS", "IN THE ROOT"}},
       "SUB",
       nullptr,
       "Down Enter",
       0,
       "HERE",
       ""},
      // A file replaced by a link between listing and opening is opened only
      // where a listing would show it.
      {"a file replaced by a link to a file of the drive",
       {{"A.ANS", "THE FILE"}, {"IN/B.ANS", "LINKED TO"}},
       "",
       [](const fs::path& d, const fs::path&) {
         fs::remove(d / "A.ANS");
         fs::create_symlink("IN/B.ANS", d / "A.ANS");
       },
       "Down Enter",
       0,
       "LINKED TO",
       ""},
      {"a file replaced by a link out of the drive",
       {{"A.ANS", "THE FILE"}},
       "",
       [](const fs::path& d, const fs::path& outside) {
         fs::remove(d / "A.ANS");
         fs::create_symlink(outside / "SECRET.ANS", d / "A.ANS");
       },
       "Enter",
       2,
       "",
       "Runtime error 2\nopen file D:\\A.ANS: file not found"},
      {"a file replaced by a link to a pipe",
       {{"A.ANS", "THE FILE"}},
       "",
       [](const fs::path& d, const fs::path&) {
         fs::remove(d / "A.ANS");
         ASSERT_EQ(mkfifo((d / "PIPE").c_str(), 0644), 0);
         fs::create_symlink("PIPE", d / "A.ANS");
       },
       "Enter",
       2,
       "",
       "Runtime error 2\nopen file D:\\A.ANS: file not found"},
      {"a file replaced by a dangling link",
       {{"A.ANS", "THE FILE"}},
       "",
       [](const fs::path& d, const fs::path&) {
         fs::remove(d / "A.ANS");
         fs::create_symlink("GONE.ANS", d / "A.ANS");
       },
       "Enter",
       2,
       "",
       "Runtime error 2\nopen file D:\\A.ANS: file not found"},
      {"a file replaced by a link to a directory",
       {{"A.ANS", "THE FILE"}, {"IN/B.ANS", "B"}},
       "",
       [](const fs::path& d, const fs::path&) {
         fs::remove(d / "A.ANS");
         fs::create_directory_symlink("IN", d / "A.ANS");
       },
       "Down Enter",
       5,
       "",
       "Runtime error 5\nopen file D:\\A.ANS: access denied"},
  };
  Outside.Write("SECRET.ANS", "SECRET");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path d = D.Path() / std::to_string(++n);
    fs::create_directories(d / c.Start);
    for (const auto& [path, bytes] : c.Files) WriteFile(d / path, bytes);
    const fs::path shot = Captures.Path() / std::to_string(n);
    pc::MachineConfig config = testing_support::HeadlessConfig(C);
    config.Mounts.push_back({'D', d.string()});
    config.StartDirectory = (d / c.Start).string();
    testing_support::ScriptedMachine machine(
        config, testing_support::HeadlessScript("'Z' " + c.Keys + " wait:2500 screen:" + shot.string() + " Esc Esc"));
    ChangeAtZ probe;
    probe.Action = [&] {
      if (c.Change) c.Change(d, Outside.Path());
    };
    machine.SetProbe(&probe);
    EXPECT_EQ(machine.Run(KestrelMain), c.ExitCode);
    if (c.ExitCode != 0) {
      EXPECT_EQ(machine.LastEnd().Message, c.Message);
      EXPECT_FALSE(fs::exists(shot));
      continue;
    }
    EXPECT_EQ(machine.LastEnd().Message, "");
    const std::string bytes = testing_support::ReadFile(shot);
    ASSERT_EQ(bytes.size(), 4000u);  // the 25-row viewer
    std::string top;
    for (std::size_t i = 0; i < 160; i += 2) top += bytes[i];
    top.erase(top.find_last_not_of(' ') + 1);
    EXPECT_EQ(top, c.Shown);
  }
}

}  // namespace
