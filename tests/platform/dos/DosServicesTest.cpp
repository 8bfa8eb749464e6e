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

// Drives the free Dos functions on a machine that has a temporary directory as its D: drive. The
// tests write their files first, build a Machine from Config, and boot it or let Run start it
// before a service is called. Failures come out in two ways: the handle and search functions
// return a DOS code, while the file functions end the running program, so those are put in small
// programs and judged by Run's exit code and LastEnd's message. The programs take no arguments and
// share global variables instead.
class DosServicesTest : public testing_support::DriveDTest {};

TEST_F(DosServicesTest, TheMachineStartsInTheStartDirectory) {
  Dir.MakeDir("art/new");
  pc::Machine machine(Config((Dir.Path() / "art/new").string()));
  machine.Boot();
  std::string path;
  // Drive 0 is the current drive.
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
  // The last line has no line end, so it must still be read before the end of the file is
  // reported.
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
    // A read takes at most 12 characters of the line; the skip is what moves on to the next one.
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

// Checks no result, because a service that fails ends the program on the spot. DosExit(0) is
// therefore reached only when each call before it succeeded, and exit code 0 stands for the whole
// chain.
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

// The second close is the one that fails, with code 6 for a handle no longer open, so no DosExit
// follows it.
void CloseTwice() {
  const FileHandle file = DosOpenFile(FileName);
  DosClose(file);
  DosClose(file);
}

TEST_F(DosServicesTest, FileFailuresEndTheProgramWithTheDosErrorCode) {
  // After a first read of 64512 bytes ten are left: asking for 10 or 0 succeeds, while asking for
  // 11 is a short read and ends with code 100.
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

// The handle functions answer every failure with its code, and a seek goes
// anywhere from the start to past the end.
TEST_F(DosServicesTest, HandleFunctionsSeekAndReadWithoutEndingTheProgram) {
  Dir.Write("ten.ans", "0123456789");
  Dir.MakeDir("sub.dir");
  pc::Machine machine(Config());
  machine.Boot();
  FileHandle file = 0;
  EXPECT_EQ(DosOpenHandle("MISSING.ANS", file), DosFileNotFound);
  EXPECT_EQ(DosOpenHandle("SUB.DIR", file), 5);
  ASSERT_EQ(DosOpenHandle("TEN.ANS", file), DosOk);
  struct Step {
    int32_t Offset;
    SeekOrigin Origin;
    uint8_t Error;
    uint32_t Position;
    std::string Read;  // 4 bytes asked for
  };
  // The steps share one file position, and a read moves it on. After "2345" it stands at 6, so -3
  // from there gives 3; -11 from the end of ten bytes would be -1 and is refused with 131.
  const Step steps[] = {
      {-4, SeekOrigin::End, DosOk, 6, "6789"},
      {0, SeekOrigin::End, DosOk, 10, ""},
      {2, SeekOrigin::Start, DosOk, 2, "2345"},
      {-3, SeekOrigin::Current, DosOk, 3, "3456"},
      {20, SeekOrigin::Start, DosOk, 20, ""},
      {-11, SeekOrigin::End, 131, 0, ""},  // refused: the position stays past the end
  };
  uint32_t position = 0;
  DosSeekHandle(file, 0, SeekOrigin::Start, position);
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.Offset) + " from " + std::to_string(int(step.Origin)));
    // A value no step expects, to show that a refused seek leaves it alone.
    uint32_t at = 12345;
    EXPECT_EQ(DosSeekHandle(file, step.Offset, step.Origin, at), step.Error);
    EXPECT_EQ(at, step.Error == DosOk ? step.Position : 12345u);
    char bytes[4] = {};
    uint16_t got = 99;
    // Reading at or past the end is no error: the call returns DosOk and sets the count to 0.
    EXPECT_EQ(DosReadHandle(file, bytes, 4, got), DosOk);
    EXPECT_EQ(std::string(bytes, got), step.Read);
  }
  EXPECT_EQ(DosCloseHandle(file), DosOk);
  EXPECT_EQ(DosCloseHandle(file), 6);
  uint16_t got = 0;
  char byte = 0;
  EXPECT_EQ(DosReadHandle(file, &byte, 1, got), 6);
}

// The long-name search: both names of each entry, the mask matched against
// either, code page 437 for the host's UTF-8, a handle until it is closed.
TEST_F(DosServicesTest, TheLongNameSearchGivesBothNames) {
  Dir.Write("the long night.ans", "");
  // The e acute is one character in code page 437, 0x82, but the snowman has none and becomes "_".
  // In the 8.3 name both turn into "_" and the blank goes, hence CAF__~1.ANS.
  Dir.Write("caf\xC3\xA9 \xE2\x98\x83.ans", "");  // an e acute and a snowman
  Dir.Write("PLAIN.ANS", "");
  Dir.MakeDir("cleaned up art");
  pc::Machine machine(Config());
  machine.Boot();
  struct Hit {
    std::string Short, Long;
    bool operator==(const Hit&) const = default;
  };
  const auto search = [](const std::string& mask) {
    std::vector<Hit> hits;
    LongSearchRec rec;
    uint8_t e = DosFindFirstLong(mask, AttrAnyFile, rec);
    for (; e == DosOk; e = DosFindNextLong(rec)) hits.push_back({rec.ShortName, rec.LongName});
    EXPECT_EQ(e, DosNoMoreFiles) << mask;
    // Only a search that found something is closed here; one with no hit ended at its first call.
    if (!hits.empty()) {
      EXPECT_EQ(DosFindCloseLong(rec), DosOk) << mask;
      EXPECT_EQ(DosFindNextLong(rec), 6) << "closed: " << mask;
    }
    return hits;
  };
  EXPECT_EQ(search("*.*"), (std::vector<Hit>{{"CAF__~1.ANS", "caf\x82 _.ans"},
                                             {"CLEANE~1", "cleaned up art"},
                                             {"PLAIN.ANS", "PLAIN.ANS"},
                                             {"THELON~1.ANS", "the long night.ans"}}));
  EXPECT_EQ(search("THELON~1.ANS"), (std::vector<Hit>{{"THELON~1.ANS", "the long night.ans"}}));
  // Here text after a star counts, unlike in an 8.3 mask, and only the long name can match.
  EXPECT_EQ(search("*night*"), (std::vector<Hit>{{"THELON~1.ANS", "the long night.ans"}}));
  EXPECT_EQ(search("CLEANED UP ART"), (std::vector<Hit>{{"CLEANE~1", "cleaned up art"}}));
  EXPECT_TRUE(search("nothing*").empty());
  // The short search knows nothing of long names, and its names are the same.
  SearchRec rec;
  ASSERT_EQ(DosFindFirst("THELON~1.ANS", AttrAnyFile, rec), DosOk);
  EXPECT_EQ(rec.Name, "THELON~1.ANS");

  pc::MachineConfig plain = Config();
  // With long names switched off the long search is refused as an invalid function, while the
  // short search goes on working.
  plain.LongNames = false;
  pc::Machine old(plain);
  old.Boot();
  LongSearchRec none;
  EXPECT_EQ(DosFindFirstLong("*.*", AttrAnyFile, none), DosInvalidFunction);
  EXPECT_EQ(DosFindFirst("*.ANS", AttrAnyFile, rec), DosOk);
}

}  // namespace
