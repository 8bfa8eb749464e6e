// The SAUCE record as the program reads it through DOS: a table of files,
// each on a drive of its own or in an archive, and what the reader makes of
// their last bytes.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/MachineImpl.h"
#include "platform/Platform.h"
#include "screen/Sauce.h"
#include "support/SauceMaker.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace {

using testing_support::SauceFields;
using testing_support::TempDir;
using testing_support::WithSauce;
using testing_support::ZipMaker;

// Builds file images with and without a SAUCE record, puts each in a host directory or a zip
// archive that an emulated machine sees as a drive, and checks what ReadSauce makes of it. Full
// describes a complete record, With derives variants from it, and Cases pairs the resulting bytes
// with the expected fields or with none. The parameterised test places the bytes, boots the
// machine, reads by DOS path and then checks that no file is left open. A last test tries names
// that cannot be opened as files.
const std::string Art = "\x1B[1;44mART\x1B[0m\r\n";

SauceFields Full() {
  SauceFields f;
  f.Title = "Kestrel at dawn";
  f.Author = "mortis";
  f.Group = "Blocktronics";
  f.DataType = 1;
  f.FileType = 1;
  f.TInfo1 = 80;
  f.TInfo2 = 42;
  f.Flags = 0x13;  // iCE colours, 8-pixel letters, square pixels
  f.FontName = "IBM VGA";
  return f;
}

// Starts from a new Full each time, so a change made for one case does not reach another.
SauceFields With(std::function<void(SauceFields&)> change) {
  SauceFields f = Full();
  change(f);
  return f;
}

enum class Where { Host, Deflated, Stored };

// Data type, file type and recorded size are not held here because they are the same for every
// case with a record; the test compares them with constants.
struct Expected {
  std::string Title, Author, Group, Date, Font;
  uint8_t Flags;
  uint16_t Width, Height;
  std::vector<std::string> Comments;
};

struct Case {
  const char* Name;
  std::string Bytes;
  std::optional<Expected> Record;  // none: no record
  Where Place = Where::Host;
};

const Expected FullRecord{"Kestrel at dawn", "mortis", "Blocktronics", "19960412", "IBM VGA", 0x13, 80, 42, {}};

std::vector<Case> Cases() {
  const std::string record = testing_support::SauceBytes(Full());
  Expected commented = FullRecord;
  commented.Comments = {"drawn for the pack", "", "greets to all"};
  // For a good record whose comment block cannot be found: the record still counts, with no lines.
  Expected empty = FullRecord;
  empty.Comments = {};
  // A comment block takes 5 bytes and 64 for each line. Two missing lines would need 133, which
  // the 300 filler bytes have room for, so just the comments are dropped; 200 lines would need
  // 12805, more than the file holds, and the record itself is refused. The title with a NUL inside
  // is built with its length, 21, since a plain literal would stop at the NUL. The signature and
  // version with 121 blanks or NULs make up the full 128 bytes, yet count as no record.
  return {
      {"AfterEndOfFileByte", WithSauce(Art, Full()), FullRecord},
      {"WithoutEndOfFileByte", WithSauce(Art, Full(), false), FullRecord},
      {"TheRecordAlone", record, FullRecord},
      {"WithComments", WithSauce(Art, With([](SauceFields& f) { f.Comments = {"drawn for the pack", "", "greets to all"}; })),
       commented},
      {"CommentBlockMissing",
       WithSauce(std::string(300, 'x'), With([](SauceFields& f) { f.CommentCount = 2; })), empty},
      {"CommentBlockMisnamed",
       WithSauce(Art, With([](SauceFields& f) {
                   f.Comments = {"one"};
                   f.CommentId = false;
                 })),
       empty},
      {"NulPadded", WithSauce(Art, With([](SauceFields& f) { f.Pad = '\0'; })), FullRecord},
      {"NulThenGarbage",
       WithSauce(Art, With([](SauceFields& f) { f.Title = std::string("Kestrel at dawn\0junk!", 21); })),
       FullRecord},
      {"OnlyAnAuthor",
       WithSauce(Art, With([](SauceFields& f) {
                   f.Title = f.Group = f.Date = "";
                 })),
       Expected{"", "mortis", "", "", "IBM VGA", 0x13, 80, 42, {}}},
      {"ShorterThanARecord", record.substr(1), std::nullopt},
      {"Empty", "", std::nullopt},
      {"WrongSignature", WithSauce(Art, Full()).replace(Art.size() + 1, 5, "SAUCY"), std::nullopt},
      {"RecordNotAtTheEnd", WithSauce(Art, Full()) + "\r\n", std::nullopt},
      {"CommentsThatDoNotFit", WithSauce(Art, With([](SauceFields& f) { f.CommentCount = 200; })), std::nullopt},
      {"AllBlanks", Art + "\x1ASAUCE00" + std::string(121, ' '), std::nullopt},
      {"AllNuls", Art + "\x1ASAUCE00" + std::string(121, '\0'), std::nullopt},
      {"InADeflatedEntry", WithSauce(std::string(5000, 'x'), With([](SauceFields& f) { f.Comments = {"drawn for the pack", "", "greets to all"}; })),
       commented, Where::Deflated},
      {"InAStoredEntry", WithSauce(Art, Full()), FullRecord, Where::Stored},
      {"NoneInAnEntry", Art, std::nullopt, Where::Deflated},
  };
}

class SauceReader : public testing::TestWithParam<Case> {};

TEST_P(SauceReader, ReadsTheRecordOrNone) {
  const Case& c = GetParam();
  TempDir dir;
  pc::MachineConfig config;
  config.Mounts = {{'C', dir.Str()}};
  config.StartDirectory = dir.Str();
  config.HostPathSet = true;
  std::string name = "C:\\PIC.ANS";
  if (c.Place == Where::Host) {
    dir.Write("PIC.ANS", c.Bytes);
  } else {
    // The entry is named ART/pic.ans but asked for as ART\PIC.ANS, so the lookup has to bridge
    // letter case and slashes.
    ZipMaker().File("ART/pic.ans", c.Bytes, testing_support::NameCoding::Guess, c.Place == Where::Stored)
        .Write(dir.Path() / "pack.zip");
    config.Archives = {{'D', (dir.Path() / "pack.zip").string()}};
    name = "D:\\ART\\PIC.ANS";
  }
  pc::Machine machine(config);
  machine.Boot();

  SauceRecord record;
  // A marker: a read that finds no record must leave the caller's title as it was.
  record.Title = "untouched";
  SauceComments comments;
  const bool found = ReadSauce(name, record, &comments);
  // Has to stop the test on a mismatch, as *c.Record below is valid only when a record is
  // expected.
  ASSERT_EQ(found, c.Record.has_value());
  if (!found) {
    EXPECT_EQ(record.Title, "untouched");
  } else {
    const Expected& e = *c.Record;
    EXPECT_EQ(record.Title.Str(), e.Title);
    EXPECT_EQ(record.Author.Str(), e.Author);
    EXPECT_EQ(record.Group.Str(), e.Group);
    EXPECT_EQ(record.Date.Str(), e.Date);
    EXPECT_EQ(record.FontName.Str(), e.Font);
    EXPECT_EQ(record.DataType, SauceDataCharacter);
    EXPECT_EQ(record.FileType, SauceFileAnsi);
    EXPECT_EQ(record.Flags, e.Flags);
    EXPECT_EQ(record.Flags & SauceIceColours, SauceIceColours);
    EXPECT_EQ(record.Flags & SauceSpacingMask, SauceSpacing8);
    EXPECT_EQ(record.Flags & SauceAspectMask, SauceAspectSquare);
    EXPECT_EQ(record.TInfo1, e.Width);
    EXPECT_EQ(record.TInfo2, e.Height);
    // The size comes from the record's own field and is not measured: files of different lengths
    // all give 1234.
    EXPECT_EQ(record.FileSize, 1234u);
    std::vector<std::string> lines;
    for (int i = 0; i < comments.Lines; ++i) lines.push_back(comments.Line[i].Str());
    // A blank comment line must keep its place as an empty string, so the middle one of the three
    // is compared too.
    EXPECT_EQ(lines, e.Comments);
  }
  // Nothing is left open, whatever the file held.
  EXPECT_EQ(machine.Internals().Dos.OpenFiles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, SauceReader, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

// What cannot be opened has no record, and the program goes on.
TEST(SauceReaderTest, ADirectoryOrAMissingFileHasNone) {
  TempDir dir;
  dir.MakeDir("DIR.ANS");
  pc::MachineConfig config;
  config.Mounts = {{'C', dir.Str()}};
  config.StartDirectory = dir.Str();
  config.HostPathSet = true;
  pc::Machine machine(config);
  machine.Boot();
  SauceRecord record;
  EXPECT_FALSE(ReadSauce("DIR.ANS", record));
  EXPECT_FALSE(ReadSauce("GONE.ANS", record));
  EXPECT_FALSE(ReadSauce("X:\\NOWHERE.ANS", record));
}

}  // namespace
