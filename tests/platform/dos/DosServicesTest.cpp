// The DOS services as the program calls them, on a booted virtual PC with a
// temporary directory mounted as a drive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "platform/dos/DriveD.h"
#include "support/TempDir.h"

namespace {

using testing::HasSubstr;

class DosServicesTest : public testing_support::DriveDTest {};

TEST_F(DosServicesTest, TheMachineStartsInTheStartDirectory) {
  Dir.MakeDir("art/new");
  pc::Machine machine(Config((Dir.Path() / "art/new").string()));
  machine.Boot();
  std::string path;
  EXPECT_EQ(DosGetCurrentDirectory(0, path), DosOk);
  EXPECT_EQ(path, "D:\\ART\\NEW");
  EXPECT_EQ(machine.CurrentDosDirectory(), "D:\\ART\\NEW");
  EXPECT_EQ(DosChangeDirectory("C:"), DosOk);
  EXPECT_EQ(machine.CurrentDosDirectory(), "C:\\");
  EXPECT_EQ(machine.HostPathOf("D:\\ART"), (Dir.Path() / "art").string());

  // A new boot starts over.
  machine.Boot();
  EXPECT_EQ(machine.CurrentDosDirectory(), "D:\\ART\\NEW");
}

TEST_F(DosServicesTest, TheMaskFileIsFoundAlongPathAndReadLineByLine) {
  Dir.Write("tools/kestrel.msk", "*.ANS\r\n*.TXT\r\n*.DIZ");
  Dir.MakeDir("work");
  pc::MachineConfig config = Config((Dir.Path() / "work").string());
  config.HostPath = "/nonexistent:" + (Dir.Path() / "tools").string();
  pc::Machine machine(config);
  machine.Boot();
  EXPECT_EQ(DosGetEnv("PATH"), "D:\\TOOLS");
  const std::string name = DosFileSearch("KESTREL.MSK", DosGetEnv("PATH"));
  ASSERT_EQ(name, "D:\\TOOLS\\KESTREL.MSK");
  const FileHandle file = DosOpenText(name);
  std::vector<std::string> lines;
  while (!DosTextEof(file)) {
    lines.push_back(DosTextRead(file, 12));
    DosTextSkipLine(file);
  }
  DosClose(file);
  EXPECT_EQ(lines, (std::vector<std::string>{"*.ANS", "*.TXT", "*.DIZ"}));
}

TEST_F(DosServicesTest, FindListsTheCurrentDirectory) {
  Dir.Write("b.ans", "");
  Dir.Write("A.ANS", "");
  Dir.MakeDir("art");
  pc::Machine machine(Config());
  machine.Boot();
  std::vector<std::string> names;
  SearchRec rec;
  for (uint8_t e = DosFindFirst("*.*", AttrDirectory, rec); e == DosOk; e = DosFindNext(rec)) names.push_back(rec.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.ANS", "ART", "B.ANS"}));
}

// Programs for Machine::Run: they take their arguments from here.
std::string FileName;
uint16_t FirstRead = 0, SecondRead = 0;

void OpenAndRead() {
  const FileHandle file = DosOpenFile(FileName);
  std::vector<char> buffer(64512);
  (void)DosFileSize(file);
  DosBlockRead(file, buffer.data(), FirstRead);
  DosBlockRead(file, buffer.data(), SecondRead);
  DosClose(file);
  DosExit(0);
}

void OpenTextFile() {
  DosClose(DosOpenText(FileName));
  DosExit(0);
}

void CloseTwice() {
  const FileHandle file = DosOpenFile(FileName);
  DosClose(file);
  DosClose(file);
}

TEST_F(DosServicesTest, FileFailuresEndTheProgramWithTheDosErrorCode) {
  Dir.Write("art/big.ans", std::string(64512 + 10, 'x'));
  Dir.MakeDir("art/sub.dir");
  pc::Machine machine(Config());
  struct Case {
    void (*Program)();
    const char* Name;
    uint16_t First, Second;
    int ExitCode;
    const char* Message;
  };
  const Case cases[] = {
      {OpenAndRead, "ART\\BIG.ANS", 64512, 10, 0, ""},
      {OpenAndRead, "ART\\BIG.ANS", 64512, 0, 0, ""},
      {OpenAndRead, "ART\\BIG.ANS", 64512, 11, 100, "block read of 11 bytes from D:\\ART\\BIG.ANS"},
      {OpenAndRead, "ART\\MISSING.ANS", 1, 1, 2, "open file D:\\ART\\MISSING.ANS: file not found"},
      {OpenAndRead, "NOPE\\BIG.ANS", 1, 1, 3, "open file D:\\NOPE\\BIG.ANS: path not found"},
      {OpenAndRead, "ART\\SUB.DIR", 1, 1, 5, "open file D:\\ART\\SUB.DIR: access denied"},
      {OpenTextFile, "missing.msk", 0, 0, 2, "open text file D:\\MISSING.MSK: file not found"},
      {OpenTextFile, "Q:\\X.MSK", 0, 0, 3, "open text file"},
      {CloseTwice, "ART\\BIG.ANS", 0, 0, 6, "close"},
  };
  for (const Case& c : cases) {
    FileName = c.Name;
    FirstRead = c.First;
    SecondRead = c.Second;
    EXPECT_EQ(machine.Run(c.Program), c.ExitCode) << c.Name;
    if (c.ExitCode != 0) {
      EXPECT_THAT(machine.LastEnd().Message, HasSubstr("Runtime error " + std::to_string(c.ExitCode))) << c.Name;
      EXPECT_THAT(machine.LastEnd().Message, HasSubstr(c.Message)) << c.Name;
    }
  }
}

}  // namespace
