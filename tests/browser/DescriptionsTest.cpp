// The list window's description columns: the author (or group) and title of
// a file's SAUCE record, the long name of an alias, read only for the entries
// the window shows, on host folders and in archives.
#include <string>
#include <vector>

#include "BrowserFixture.h"
#include "browser/ListWindow.h"
#include "screen/MainScreen.h"
#include "support/SauceMaker.h"
#include "support/ZipMaker.h"

namespace browser_test {
namespace {

using testing_support::SauceFields;
using testing_support::WithSauce;
using testing_support::ZipMaker;

// Each cell of MainScreen is a character and then its attribute, so the index is doubled and the
// attribute skipped. Column 3 of row 30 is index (29 * 80 + 2) * 2 = 4644. The count isn't held to
// the row: past column 80 it runs on into the next.
std::string Cells(int column, int row, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += char(MainScreen[((row - 1) * 80 + column - 1 + i) * 2]);
  return s;
}

// Text must be no longer than width, as the subtraction is unsigned.
std::string Padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

SauceFields Record(const std::string& title, const std::string& author, const std::string& group) {
  SauceFields f;
  f.Title = title;
  f.Author = author;
  f.Group = group;
  return f;
}

// Cut to its first 34 characters it ends at the comma after "kestrel", and the "~" makes 35.
const std::string LongName = "avg-the long night of the kestrel, part two.ans";  // 47 characters

// Name is trimmed; the other two keep their column's full width, 20 and 38 cells, so a comparison
// also proves that the rest of the column is blank.
struct Row {
  std::string Name, Description, Extended;
};

class DescriptionsTest : public BootedPc {
 protected:
  // The rows the window draws, from row 30 on, for the entries listed.
  std::vector<Row> Drawn(std::size_t count) {
    // Drawing is also what reads the records and long names of the entries in the window, so it
    // comes before any look at the cells.
    DrawListWindow();
    std::vector<Row> rows;
    for (std::size_t i = 0; i < count; ++i) {
      const int row = 30 + int(i);
      std::string name = Cells(3, row, 12);
      // For a blank name the search gives npos, and npos + 1 is 0, so the whole string is erased.
      name.erase(name.find_last_not_of(' ') + 1);
      rows.push_back({name, Cells(19, row, 20), Cells(42, row, 38)});
    }
    return rows;
  }
  void Fill(const std::string& folder = "") {
    const std::string at = folder.empty() ? "" : folder + "/";
    // Both author and group are set here, and the author is the one expected on screen; GROUP.ANS
    // has only the group to show.
    Drive.Write(at + "AUTHOR.ANS", WithSauce("art", Record("Kestrel at dawn", "mortis", "Blocktronics")));
    Drive.Write(at + "GROUP.ANS", WithSauce("art", Record("Infinity", "", "Impure")));
    // Exactly 20 characters, which fills the description column to its last cell.
    Drive.Write(at + "NOTITLE.ANS", WithSauce("art", Record("", "Twenty characters ok", "")));
    Drive.Write(at + LongName, "no record");
    Drive.Write(at + "short name.ans", "no record");
    Drive.Write(at + "titled but long.ans", WithSauce("art", Record("Its own title", "", "")));
    Drive.Write(at + "PLAIN.ANS", "no record");
    Drive.MakeDir(at + "cleaned up art");
  }
};

TEST_F(DescriptionsTest, AuthorOrGroupAndTitleOrLongName) {
  Fill();
  Boot();
  Build();
  // Fill's eight entries and the drive [C:].
  const std::vector<Row> rows = Drawn(9);
  const std::vector<Row> expected = {
      {"<CLEANE~1>", Padded("", 20), Padded("cleaned up art", 38)},
      {"AUTHOR.ANS", Padded("mortis", 20), Padded("Kestrel at dawn", 38)},
      // 47 characters cut to 35, the cut shown.
      {"AVG-TH~1.ANS", Padded("", 20), Padded(LongName.substr(0, 34) + "~", 38)},
      {"GROUP.ANS", Padded("impure", 20), Padded("infinity", 38)},  // WriteText's small "i"
      {"NOTiTLE.ANS", Padded("Twenty characters ok", 20), Padded("", 38)},
      {"PLAiN.ANS", Padded("", 20), Padded("", 38)},
      {"SHORTN~1.ANS", Padded("", 20), Padded("short name.ans", 38)},
      {"TiTLED~1.ANS", Padded("", 20), Padded("its own title", 38)},  // the title before the long name
      {"[C:]", Padded("", 20), Padded("", 38)},
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(rows[i].Name, expected[i].Name);
    EXPECT_EQ(rows[i].Description, expected[i].Description);
    EXPECT_EQ(rows[i].Extended, expected[i].Extended);
  }
  // The entries keep the texts as read; the list frees them.
  EXPECT_EQ(Nth(3)->ExtendedDescription->Str(), LongName.substr(0, 34) + "~");
  // The capital "I" is still in the entry: it turns small only in the drawing. Nth counts from 1,
  // so Nth(4) is rows[3].
  EXPECT_EQ(Nth(4)->Description->Str(), "Impure");
  FreeDirectoryList();
}

TEST_F(DescriptionsTest, QuillOffBlanksTheExtendedColumnOnly) {
  Fill();
  Boot();
  Build();
  Settings.ShowExtendedDescription = false;
  std::vector<Row> rows = Drawn(9);
  for (const Row& row : rows) EXPECT_EQ(row.Extended, Padded("", 38)) << row.Name;
  EXPECT_EQ(rows[1].Description, Padded("mortis", 20));
  // Settings outlives the test, so this also puts the value back for those that run after it. The
  // list isn't built again before the second drawing.
  Settings.ShowExtendedDescription = true;
  rows = Drawn(9);
  EXPECT_EQ(rows[1].Extended, Padded("Kestrel at dawn", 38));
  FreeDirectoryList();
}

TEST_F(DescriptionsTest, TheSameFromAnArchive) {
  ZipMaker zip;
  // A SAUCE record is at the end of its file, here behind 3000 bytes of art.
  zip.File("ART/AUTHOR.ANS", WithSauce(std::string(3000, 'x'), Record("Kestrel at dawn", "mortis", "")))
      .File("ART/" + LongName, "no record")
      .Folder("ART/cleaned up art/");
  zip.Write(Drive.Path() / "pack.zip");
  pc::MachineConfig config = testing_support::HeadlessConfig(Drive);
  config.Archives = {{'D', (Drive.Path() / "pack.zip").string()}};
  Machine = std::make_unique<pc::Machine>(config);
  Machine->Boot();
  ASSERT_EQ(DosChangeDirectory("D:\\ART"), DosOk);
  // Boot isn't used here, as it takes no archives, so its step of setting StartDirectory is done
  // by hand.
  StartDirectory = "D:\\ART";
  Build();
  const std::vector<Row> rows = Drawn(4);
  EXPECT_EQ(rows[0].Name, "<..>");
  EXPECT_EQ(rows[1].Extended, Padded("cleaned up art", 38));
  EXPECT_EQ(rows[2].Description, Padded("mortis", 20));
  EXPECT_EQ(rows[2].Extended, Padded("Kestrel at dawn", 38));
  EXPECT_EQ(rows[3].Name, "AVG-TH~1.ANS");
  EXPECT_EQ(rows[3].Extended, Padded(LongName.substr(0, 34) + "~", 38));
  FreeDirectoryList();
}

TEST_F(DescriptionsTest, ADosWithoutLongNamesShowsOnlyTheRecords) {
  Fill();
  pc::MachineConfig config = testing_support::HeadlessConfig(Drive);
  // Set before the machine is made from the config.
  config.LongNames = false;
  Machine = std::make_unique<pc::Machine>(config);
  Machine->Boot();
  ASSERT_EQ(DosGetCurrentDirectory(0, StartDirectory), DosOk);
  Build();
  const std::vector<Row> rows = Drawn(9);
  // Rows 0, 2 and 6 are the folder and the two files with a long name but no record.
  EXPECT_EQ(rows[0].Extended, Padded("", 38));
  EXPECT_EQ(rows[1].Extended, Padded("Kestrel at dawn", 38));
  EXPECT_EQ(rows[2].Extended, Padded("", 38));
  EXPECT_EQ(rows[6].Extended, Padded("", 38));
  FreeDirectoryList();
}

// Only what the window shows is read: the entries below it stay unread
// until a move brings them in.
TEST_F(DescriptionsTest, OnlyTheEntriesShownAreRead) {
  // Forty files, F10 to F49, and [C:] make 41 entries; entry k is file F(9 + k).
  for (int i = 10; i < 50; ++i)
    Drive.Write("F" + std::to_string(i) + ".ANS", WithSauce("art", Record("Title " + std::to_string(i), "a", "")));
  Boot();
  Build();
  for (int k = 1; k <= 41; ++k) ASSERT_FALSE(Nth(k)->DescriptionsRead) << k;
  DrawListWindow();
  for (int k = 1; k <= 41; ++k) {
    // The window has 19 rows, 30 to 48.
    EXPECT_EQ(Nth(k)->DescriptionsRead, k <= 19) << k;
    EXPECT_EQ(Nth(k)->ExtendedDescription != nullptr, k <= 19) << k;
  }
  PageDown();
  DrawListWindow();
  // The second page is entries 20 to 38. Entry 38 is F47, on the last row, 48, hence "Title 47"
  // below.
  EXPECT_TRUE(Nth(38)->DescriptionsRead);
  EXPECT_FALSE(Nth(39)->DescriptionsRead);
  EXPECT_EQ(Cells(42, 48, 8), "Title 47");
  FreeDirectoryList();
}

}  // namespace
}  // namespace browser_test
