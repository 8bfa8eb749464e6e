// Capture files: a new file renamed into place, and nothing but an absent
// path or a regular file is ever replaced, written through or removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/monitor/Capture.h"
#include "host/monitor/Monitor.h"
#include "platform/Machine.h"
#include "support/TempDir.h"
#include "support/VirtualPc.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;

std::set<std::string> NamesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// What lstat says a path is, and where a link points: the same before and
// after means the path was left as it was.
std::string WhatIs(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "nothing";
  std::string what = std::to_string(st.st_mode & S_IFMT) + " " + std::to_string(st.st_ino) + " " +
                     std::to_string(st.st_rdev);
  if (S_ISLNK(st.st_mode)) what += " -> " + fs::read_symlink(path).string();
  return what;
}

// A device like /dev/full (writes fail), made in the test's directory where
// we may (as root). Else /dev/full itself, but only when we could not harm
// it; empty when neither.
fs::path FullDevice(const TempDir& dir) {
  const fs::path own = dir.Path() / "full";
  if (::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) return own;
  if (::access("/dev", W_OK) != 0) return "/dev/full";
  return {};
}

TEST(Capture, TargetsThatAreNoRegularFileAreRefusedAndLeftAsTheyWere) {
  TempDir dir;
  const fs::path file = dir.Write("file.bin", "keep");
  fs::create_symlink(file, dir.Path() / "to-file");
  fs::create_symlink(dir.Path() / "nowhere", dir.Path() / "dangling");
  dir.MakeDir("folder");
  ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0644), 0);
  struct Case {
    std::string Path;
    const char* Says;
  };
  std::vector<Case> cases = {
      {(dir.Path() / "to-file").string(), "it is a symbolic link"},
      {(dir.Path() / "dangling").string(), "it is a symbolic link"},
      {(dir.Path() / "folder").string(), "it is a directory"},
      {(dir.Path() / "folder/").string(), "names a directory"},
      {(dir.Path() / "fifo").string(), "it is a FIFO"},  // opening it to write would wait for a reader
  };
  if (const fs::path full = FullDevice(dir); !full.empty()) {
    fs::create_symlink(full, dir.Path() / "to-full");
    cases.push_back({full.string(), "it is a device"});
    cases.push_back({(dir.Path() / "to-full").string(), "it is a symbolic link"});
  }

  const std::set<std::string> before = NamesIn(dir.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    const std::string was = WhatIs(c.Path);
    const std::string why = pc::ReplaceFile(c.Path, std::vector<uint8_t>{'n', 'e', 'w'});
    EXPECT_NE(why.find(c.Says), std::string::npos) << why;
    EXPECT_NE(why.find("not written"), std::string::npos) << why;
    EXPECT_EQ(WhatIs(c.Path), was);
    // The same refusal for a PNG.
    std::string pngWhy;
    EXPECT_FALSE(pc::WritePng(c.Path, pc::Picture{1, 1, {0}}, &pngWhy));
    EXPECT_EQ(pngWhy, why);
    EXPECT_EQ(WhatIs(c.Path), was);
  }
  EXPECT_EQ(NamesIn(dir.Path()), before) << "nothing created, nothing removed";
  EXPECT_EQ(ReadFile(file), "keep");
  EXPECT_TRUE(NamesIn(dir.Path() / "folder").empty());
}

TEST(Capture, ARegularFileIsReplacedWholeByANewOne) {
  TempDir dir;
  const fs::path shot = dir.Write("shot.bin", "old picture");
  ASSERT_EQ(::chmod(shot.c_str(), 0640), 0);
  // A second name for the old file: written in place, it would change too.
  fs::create_hard_link(shot, dir.Path() / "old.bin");
  struct stat old {};
  ASSERT_EQ(::stat(shot.c_str(), &old), 0);

  // The file keeps its permissions whatever the umask would take away; a
  // new file gets what the umask leaves.
  struct Case {
    mode_t Umask;
    mode_t NewFile;
  };
  for (const Case c : {Case{022, 0644}, Case{077, 0600}}) {
    SCOPED_TRACE(c.Umask);
    const mode_t was = ::umask(c.Umask);
    const std::string replaced = pc::ReplaceFile(shot.string(), std::vector<uint8_t>{'n', 'e', 'w'});
    const std::string made = pc::ReplaceFile((dir.Path() / "made.bin").string(), std::vector<uint8_t>{'m'});
    ::umask(was);
    ASSERT_EQ(replaced, "");
    ASSERT_EQ(made, "");
    EXPECT_EQ(ReadFile(shot), "new");
    EXPECT_EQ(ReadFile(dir.Path() / "old.bin"), "old picture");
    struct stat now {};
    ASSERT_EQ(::stat(shot.c_str(), &now), 0);
    EXPECT_NE(now.st_ino, old.st_ino);
    EXPECT_EQ(now.st_mode & 0777, 0640u) << "the file keeps its permissions";
    ASSERT_EQ(::stat((dir.Path() / "made.bin").c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 0777, c.NewFile);
    fs::remove(dir.Path() / "made.bin");
  }
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"old.bin", "shot.bin"}));

  // A new file, by a relative name too.
  const fs::path here = fs::current_path();
  fs::current_path(dir.Path());
  EXPECT_EQ(pc::ReplaceFile("fresh.bin", std::vector<uint8_t>{}), "");
  fs::current_path(here);
  EXPECT_TRUE(fs::is_regular_file(dir.Path() / "fresh.bin"));
  EXPECT_EQ(fs::file_size(dir.Path() / "fresh.bin"), 0u);
}

TEST(Capture, AFailedWriteLeavesWhatWasThereAndNothingElse) {
  TempDir dir;
  const fs::path shot = dir.Write("shot.bin", "old picture");
  const auto failing = [](std::FILE* f) {
    std::fputs("half a pic", f);
    return false;
  };
  EXPECT_NE(pc::ReplaceFile(shot.string(), failing).find("cannot write"), std::string::npos);
  EXPECT_EQ(ReadFile(shot), "old picture");
  EXPECT_NE(pc::ReplaceFile((dir.Path() / "new.bin").string(), failing), "");
  EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"shot.bin"});

  // Nor does a write that ends in an exception.
  const auto throwing = [](std::FILE* f) -> bool {
    std::fputs("half a pic", f);
    throw std::runtime_error("out of memory");
  };
  EXPECT_THROW(pc::ReplaceFile(shot.string(), throwing), std::runtime_error);
  EXPECT_EQ(ReadFile(shot), "old picture");
  EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"shot.bin"});

  const std::string missing = pc::ReplaceFile((dir.Path() / "no-such-dir" / "x.bin").string(), std::vector<uint8_t>{});
  EXPECT_EQ(missing, "cannot write: No such file or directory");
}

void ReadKeysForever() {
  for (;;) (void)ReadKey();
}

TEST(Capture, AKeyScriptCaptureThatIsRefusedEndsTheRunAndSaysWhy) {
  TempDir dir;
  fs::path full = FullDevice(dir);
  if (full.empty()) full = dir.Path() / "nowhere";
  fs::create_symlink(full, dir.Path() / "link");
  ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0644), 0);
  for (const std::string& token : {"screen:" + (dir.Path() / "link").string(), "png:" + (dir.Path() / "link").string(),
                                  "screen:" + (dir.Path() / "fifo").string()}) {
    SCOPED_TRACE(token);
    testing_support::HeadlessMachine m(dir, "'a' " + token);
    EXPECT_EQ(m.Run(ReadKeysForever), 1);
    EXPECT_EQ(m.LastEnd().Message.rfind("key script: " + token + ": not written: it is a ", 0), 0u)
        << m.LastEnd().Message;
  }
  EXPECT_EQ(fs::read_symlink(dir.Path() / "link"), full);
  EXPECT_TRUE(fs::is_fifo(dir.Path() / "fifo"));
}

}  // namespace
