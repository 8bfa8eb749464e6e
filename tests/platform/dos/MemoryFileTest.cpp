// Files that exist only inside the machine, and the DOS names of host paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/DosDevice.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Tests a DosDevice directly, with no Machine around it. Two things are covered: files that come
// from MemoryFiles in the config rather than from disk, and the way back from a host path to a DOS
// path. Each test writes its host files before it builds the device. Opening an unlisted memory
// file uses it up until Reset, so the order of the opens in a test matters, and each call of Lines
// is one such open.
std::vector<std::string> Lines(pc::DosDevice& dos, const std::string& name) {
  FileHandle file = 0;
  EXPECT_EQ(dos.OpenText(name, file), DosOk) << name;
  std::vector<std::string> lines;
  bool eof = false;
  // A failed open leaves the handle at 0, and the expectation above does not stop the function, so
  // both the loop and the close test for it.
  while (file != 0 && dos.TextEof(file, eof) == DosOk && !eof) {
    std::string line;
    EXPECT_EQ(dos.TextRead(file, 12, line), DosOk);
    EXPECT_EQ(dos.TextSkipLine(file), DosOk);
    lines.push_back(line);
  }
  if (file != 0) {
    EXPECT_EQ(dos.Close(file), DosOk);
  }
  return lines;
}

std::vector<std::string> Listed(pc::DosDevice& dos) {
  std::vector<std::string> names;
  SearchRec rec;
  for (uint8_t e = dos.FindFirst("*.*", AttrAnyFile, rec); e == DosOk; e = dos.FindNext(rec)) names.push_back(rec.Name);
  return names;
}

// Sorted because directory_iterator gives no fixed order, and two of these lists are compared.
std::vector<std::string> HostNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class MemoryFileTest : public ::testing::Test {
 protected:
  pc::MachineConfig Config() const {
    pc::MachineConfig config;
    config.Mounts = {{'D', Dir.Str()}};
    config.StartDirectory = (Dir.Path() / "art").string();
    config.HostPath = (Dir.Path() / "bin").string();
    config.HostPathSet = true;
    return config;
  }
  // The directories named in Config exist before a test builds its device.
  void SetUp() override {
    Dir.Write("art/x.ans", "x");
    Dir.MakeDir("bin");
  }
  TempDir Dir;
};

TEST_F(MemoryFileTest, IsFoundAndReadByNameButNeverListedNorWritten) {
  Dir.Write("bin/kestrel.msk", "*.TXT\r\n");
  pc::MachineConfig config = Config();
  // canonical resolves links, so the file is tied to the real path of the directory even if the
  // temporary directory is reached through one.
  const std::string art = fs::canonical(Dir.Path() / "art").string();
  config.MemoryFiles = {{art, "KESTREL.MSK", "*.ANS\r\n*.ASC\r\nLONG.EXTRA.TEXT"}};
  const std::vector<std::string> before = HostNames(Dir.Path() / "art");
  pc::DosDevice dos(config);

  // The current directory comes before PATH, as for a host file.
  EXPECT_EQ(dos.FileSearch("KESTREL.MSK", dos.GetEnv("PATH")), "KESTREL.MSK");
  // A hit in the current directory gives the name back as it was asked for, in lower case and
  // without a drive.
  EXPECT_EQ(dos.FileSearch("kestrel.msk", ""), "kestrel.msk");
  EXPECT_EQ(Listed(dos), (std::vector<std::string>{".", "..", "X.ANS"}));
  FileHandle file = 0;
  EXPECT_EQ(dos.OpenFile("D:\\ART\\KESTREL.MSK", file), DosOk);
  uint32_t size = 0;
  EXPECT_EQ(dos.FileSize(file, size), DosOk);
  // Two lines of 7 bytes with their line ends, and a last one of 15.
  EXPECT_EQ(size, 29u);
  EXPECT_EQ(dos.Close(file), DosOk);
  EXPECT_EQ(HostNames(Dir.Path() / "art"), before);

  // Opened once, it is gone: the PATH's file is found again.
  EXPECT_EQ(dos.FileSearch("KESTREL.MSK", dos.GetEnv("PATH")), "D:\\BIN\\KESTREL.MSK");
  EXPECT_EQ(Lines(dos, "D:\\BIN\\KESTREL.MSK"), (std::vector<std::string>{"*.TXT"}));
  // Until the machine starts again.
  dos.Reset();
  // The third line has 15 characters; Lines reads 12 and skips the rest.
  EXPECT_EQ(Lines(dos, "KESTREL.MSK"), (std::vector<std::string>{"*.ANS", "*.ASC", "LONG.EXTRA.T"}));
}

TEST_F(MemoryFileTest, ShadowsAHostFileOfTheSameNameOnlyInItsOwnDirectory) {
  Dir.Write("art/KESTREL.MSK", "*.NFO\r\n");
  Dir.Write("art/sub/KESTREL.MSK", "*.DIZ\r\n");
  pc::MachineConfig config = Config();
  config.MemoryFiles = {{fs::canonical(Dir.Path() / "art").string(), "KESTREL.MSK", "*.ANS\r\n"}};
  pc::DosDevice dos(config);
  // Opening this one does not use up the memory file of the directory above.
  EXPECT_EQ(Lines(dos, "SUB\\KESTREL.MSK"), (std::vector<std::string>{"*.DIZ"}));
  EXPECT_EQ(Lines(dos, "KESTREL.MSK"), (std::vector<std::string>{"*.ANS"}));
  // The open before used up the memory file, so the host file of that name shows again.
  EXPECT_EQ(Lines(dos, "KESTREL.MSK"), (std::vector<std::string>{"*.NFO"}));
  EXPECT_EQ(Listed(dos), (std::vector<std::string>{".", "..", "KESTREL.MSK", "SUB", "X.ANS"}));
}

// A picture from no host file: a file of its directory's list, in front of
// a host file of its name, opened as often as the program likes.
TEST_F(MemoryFileTest, OneThatIsListedIsAFileOfItsDirectoryAndOpensAgain) {
  Dir.Write("art/STDIN", "the host's");
  pc::MachineConfig config = Config();
  const std::string art = fs::canonical(Dir.Path() / "art").string();
  config.MemoryFiles = {{art, "STDIN", "one\r\ntwo\r\n", true, 0x5A210000}};
  pc::DosDevice dos(config);
  EXPECT_EQ(Listed(dos), (std::vector<std::string>{".", "..", "STDIN", "X.ANS"}));
  SearchRec rec;
  ASSERT_EQ(dos.FindFirst("ST*.*", AttrAnyFile, rec), DosOk);
  EXPECT_EQ(rec.Name, "STDIN");
  EXPECT_EQ(rec.Size, 10u);
  // The host's STDIN is 10 bytes long too, so the time is what tells the two apart here.
  EXPECT_EQ(rec.Time, 0x5A210000u);
  EXPECT_EQ(rec.Attr, AttrArchive);
  // One entry only: the host file behind it is not listed a second time.
  EXPECT_EQ(dos.FindNext(rec), DosNoMoreFiles);
  EXPECT_EQ(dos.FindFirst("*.ANS", AttrAnyFile, rec), DosOk);
  EXPECT_EQ(rec.Name, "X.ANS");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Lines(dos, "STDIN"), (std::vector<std::string>{"one", "two"})) << i;
  EXPECT_EQ(Lines(dos, "D:\\ART\\STDIN"), (std::vector<std::string>{"one", "two"}));
  // Nowhere else, and never on the host.
  FileHandle file = 0;
  EXPECT_EQ(dos.OpenFile("D:\\BIN\\STDIN", file), DosFileNotFound);
  EXPECT_EQ(testing_support::ReadFile(Dir.Path() / "art/STDIN"), "the host's");
}

TEST_F(MemoryFileTest, HostPathsHaveTheirDosNames) {
  Dir.Write("art/long name.ans", "l");
  Dir.Write("art/deep/inner.nfo", "i");
  Dir.Write("outside/secret.txt", "s");
  ASSERT_EQ(symlink((Dir.Path() / "art/x.ans").c_str(), (Dir.Path() / "art/link.ans").c_str()), 0);
  pc::MachineConfig config = Config();
  // E: sits inside D:, so a file in art has two possible names.
  config.Mounts.push_back({'E', (Dir.Path() / "art").string()});
  pc::DosDevice dos(config);
  const fs::path art = Dir.Path() / "art";
  struct Case {
    fs::path Host;
    const char* Dos;
  };
  // The drive mounted deepest above the path wins, but art itself is named from outside, as
  // D:\ART. A link keeps its own name, ".." and a trailing slash are worked out first, and a path
  // that does not exist gives an empty name.
  const Case cases[] = {
      {art / "x.ans", "E:\\X.ANS"},  // the drive nearest the file
      {art / "long name.ans", "E:\\LONGNA~1.ANS"},
      {art / "deep", "E:\\DEEP"},
      {art / "deep/", "E:\\DEEP"},
      {art / "deep/../deep/inner.nfo", "E:\\DEEP\\INNER.NFO"},
      {art / "link.ans", "E:\\LINK.ANS"},
      {art, "D:\\ART"},
      {Dir.Path() / "outside/secret.txt", "D:\\OUTSIDE\\SECRET.TXT"},
      {art / "missing.ans", ""},
      {"/", "C:\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(dos.DosPathOfHost(c.Host.string()), c.Dos) << c.Host;

  // Without C: on "/", what lies outside every drive has no DOS name.
  config.Mounts = {{'C', art.string()}};
  config.StartDirectory = art.string();
  pc::DosDevice only(config);
  EXPECT_EQ(only.DosPathOfHost((Dir.Path() / "outside/secret.txt").string()), "");
  // C: is now art itself, so the DOS path starts below it.
  EXPECT_EQ(only.DosPathOfHost((art / "deep/inner.nfo").string()), "C:\\DEEP\\INNER.NFO");
}

}  // namespace
