// The width of a picture: the format's header, else SAUCE, else the command
// line's, else the format's default; the viewers hold at most 255 columns.
// The rule as a table, then the rule as the viewers take it from a file on a
// drive.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Platform.h"
#include "screen/FileWidth.h"
#include "screen/Sauce.h"
#include "support/SauceMaker.h"
#include "support/TempDir.h"
#include "support/VirtualPc.h"

namespace {

struct Sauce {
  uint8_t DataType, FileType;
  uint16_t TInfo1;
};

struct WidthCase {
  const char* Name;
  int FormatColumns;          // NoFormatColumns: the header names none
  std::optional<Sauce> Record;
  int Given;                  // --columns, 0 for none
  int Fallback;               // the format's default
  int Columns;                // the file's width
  int ViewColumns;            // what the viewers hold
};

constexpr int None = NoFormatColumns;

const WidthCase Cases[] = {
    {"AnsiAlone", None, std::nullopt, 0, 80, 80, 80},
    {"AnsiSauce160", None, Sauce{1, 1, 160}, 0, 80, 160, 160},
    {"AnsiSauce80", None, Sauce{1, 1, 80}, 0, 80, 80, 80},
    // Only a width above 80 counts for character data: 0 and 40 are the
    // writers' habits, and the lines still end at 80.
    {"AnsiSauceZero", None, Sauce{1, 1, 0}, 0, 80, 80, 80},
    {"AnsiSauce40", None, Sauce{1, 1, 40}, 0, 80, 80, 80},
    {"AsciiSauce132", None, Sauce{1, 0, 132}, 0, 80, 132, 132},
    {"PcBoardSauce180", None, Sauce{1, 4, 180}, 0, 80, 180, 180},
    {"AnsiSauceOver255", None, Sauce{1, 1, 400}, 0, 80, 400, 255},
    {"AnsiSauce255", None, Sauce{1, 1, 255}, 0, 80, 255, 255},
    {"AnsiSauce256", None, Sauce{1, 1, 256}, 0, 80, 256, 255},
    // The command line's width is for a file that carries none.
    {"AnsiGiven132", None, std::nullopt, 132, 80, 132, 132},
    {"AnsiGivenUnderSauce", None, Sauce{1, 1, 160}, 132, 80, 160, 160},
    {"AnsiGivenSauceZero", None, Sauce{1, 1, 0}, 100, 80, 100, 100},
    {"AnsiGivenOver255", None, std::nullopt, 300, 80, 300, 255},
    // Binary text: the file type is half the width, else TInfo1.
    {"BinAlone", None, std::nullopt, 0, 160, 160, 160},
    {"BinFileType80", None, Sauce{5, 80, 0}, 0, 160, 160, 160},
    {"BinFileType40", None, Sauce{5, 40, 160}, 0, 160, 80, 80},
    {"BinTInfo1", None, Sauce{5, 0, 132}, 0, 160, 132, 132},
    {"BinNarrow", None, Sauce{5, 20, 0}, 0, 160, 40, 40},
    {"BinNothingInSauce", None, Sauce{5, 0, 0}, 0, 160, 160, 160},
    {"BinFileTypeOver255", None, Sauce{5, 200, 0}, 0, 160, 400, 255},
    // Other data types say nothing of the width.
    {"XbinSauceOnly", None, Sauce{6, 0, 132}, 0, 80, 80, 80},
    // The format's own header goes first, a width of 0 included.
    {"XbinHeader", 200, Sauce{6, 0, 132}, 0, 80, 200, 200},
    {"XbinHeaderOver255", 1000, std::nullopt, 0, 80, 1000, 255},
    {"XbinHeaderZero", 0, Sauce{5, 80, 0}, 132, 80, 0, 0},
    {"ArtWorx", 80, Sauce{1, 1, 160}, 0, 80, 80, 80},
    {"IceDraw", 93 + 1, std::nullopt, 0, 80, 94, 94},
};

class WidthRule : public testing::TestWithParam<WidthCase> {};

TEST_P(WidthRule, GivesTheFilesWidthAndWhatTheViewersHold) {
  const WidthCase& c = GetParam();
  SauceRecord record;
  if (c.Record) {
    record.DataType = c.Record->DataType;
    record.FileType = c.Record->FileType;
    record.TInfo1 = c.Record->TInfo1;
  }
  const PictureWidth w = WidthOfPicture(c.FormatColumns, c.Record ? &record : nullptr, c.Given, c.Fallback);
  EXPECT_EQ(w.Columns, c.Columns);
  EXPECT_EQ(w.ViewColumns, c.ViewColumns);
  EXPECT_EQ(w.Cut, c.Columns > 255);
}

INSTANTIATE_TEST_SUITE_P(Cases, WidthRule, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.Name); });

// Through DOS: the record at the end of the file, the command line's width
// for a file without one.
int Taken[4];
void TakeWidths() {
  Taken[0] = TextFileWidth("PLAIN.ANS").ViewColumns;
  Taken[1] = TextFileWidth("WIDE.ANS").ViewColumns;
  GivenColumns = 132;
  Taken[2] = TextFileWidth("PLAIN.ANS").ViewColumns;
  Taken[3] = TextFileWidth("WIDE.ANS").ViewColumns;
  GivenColumns = 0;
}

TEST(FileWidth, TheViewersTakeItFromTheFilesRecordOrTheCommandLine) {
  testing_support::TempDir dir;
  testing_support::SauceFields sauce;
  sauce.Title = "wide";
  sauce.TInfo1 = 160;
  dir.Write("PLAIN.ANS", "\x1b[1mart\r\n");
  dir.Write("WIDE.ANS", testing_support::WithSauce("\x1b[1mart\r\n", sauce));
  testing_support::HeadlessMachine machine(dir);
  ASSERT_EQ(machine.Run(TakeWidths), 0);
  EXPECT_EQ(Taken[0], 80);
  EXPECT_EQ(Taken[1], 160);
  EXPECT_EQ(Taken[2], 132);
  EXPECT_EQ(Taken[3], 160);
}

}  // namespace
