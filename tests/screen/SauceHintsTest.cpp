// What a record's flags and font name ask of the screen, as a table: the
// kinds of file the hints apply to, the flag bits, and the font names read.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "screen/SauceHints.h"

namespace {

// Sets the type, flags and font name of a SauceRecord from each table row and compares the result
// of HintsOf with the expected hints. With nothing asked, the five switches are false and the code
// page is 437; the other rows show what a flag bit, a font name or an unsuitable file type changes
// in that.
struct HintCase {
  const char* Name;
  uint8_t DataType, FileType, Flags;
  const char* Font;
  bool Ice, EightDots, Square, Stretched, Fifty;
  // Stays 437 wherever the font name gives no page.
  uint16_t CodePage;
};

void PrintTo(const HintCase& c, std::ostream* os) { *os << c.Name; }

class SauceHintsTable : public testing::TestWithParam<HintCase> {};

TEST_P(SauceHintsTable, FlagsAndFontNameGiveTheHints) {
  const HintCase& c = GetParam();
  // A new record for each case, with just these four fields set, so nothing carries over from the
  // case before.
  SauceRecord r;
  r.DataType = c.DataType;
  r.FileType = c.FileType;
  r.Flags = c.Flags;
  r.FontName = std::string_view(c.Font);
  const SauceHints h = HintsOf(r);
  EXPECT_EQ(h.Ice, c.Ice);
  EXPECT_EQ(h.EightDots, c.EightDots);
  EXPECT_EQ(h.SquarePixels, c.Square);
  EXPECT_EQ(h.Stretched, c.Stretched);
  EXPECT_EQ(h.FiftyRows, c.Fifty);
  EXPECT_EQ(h.CodePage, c.CodePage);
}

// Flags 0x13 is 0x01 for ice, 0x02 for eight dots and 0x10 for square pixels. The spacing and
// aspect bits cancel when both of a pair are set, as in 0x06 and 0x18. A font name counts as a
// whole, in capitals or small letters: "ibm vga50 857" gives fifty rows and page 857, while "IBM
// VGA50866" loses the fifty rows along with the page. Data type 1 takes hints with file types 0, 1
// and 2, but not with 3.
INSTANTIATE_TEST_SUITE_P(
    Screen, SauceHintsTable,
    testing::Values(
        HintCase{"NothingAsked", 1, 1, 0x00, "IBM VGA", false, false, false, false, false, 437},
        HintCase{"Ice", 1, 1, 0x01, "", true, false, false, false, false, 437},
        HintCase{"Spacing8", 1, 1, 0x02, "", false, true, false, false, false, 437},
        HintCase{"Spacing9", 1, 1, 0x04, "", false, false, false, false, false, 437},
        HintCase{"SpacingBothBitsIsNeither", 1, 1, 0x06, "", false, false, false, false, false, 437},
        HintCase{"Stretched", 1, 1, 0x08, "", false, false, false, true, false, 437},
        HintCase{"Square", 1, 1, 0x10, "", false, false, true, false, false, 437},
        HintCase{"AspectBothBitsIsNeither", 1, 1, 0x18, "", false, false, false, false, false, 437},
        HintCase{"EverythingInAscii", 1, 0, 0x13, "IBM VGA50 865", true, true, true, false, true, 865},
        HintCase{"AnsiMation", 1, 2, 0x01, "IBM VGA 850", true, false, false, false, false, 850},
        HintCase{"RipTakesNone", 1, 3, 0x13, "IBM VGA50 865", false, false, false, false, false, 437},
        HintCase{"BinaryTextTakesNone", 5, 80, 0x13, "IBM VGA50", false, false, false, false, false, 437},
        HintCase{"XBinTakesNone", 6, 0, 0x01, "IBM VGA50", false, false, false, false, false, 437},
        HintCase{"Vga50", 1, 1, 0, "IBM VGA50", false, false, false, false, true, 437},
        HintCase{"Vga437", 1, 1, 0, "IBM VGA 437", false, false, false, false, false, 437},
        HintCase{"Vga866", 1, 1, 0, "IBM VGA 866", false, false, false, false, false, 866},
        HintCase{"Vga737AskedFor", 1, 1, 0, "IBM VGA 737", false, false, false, false, false, 737},
        HintCase{"SmallLetters", 1, 1, 0, "ibm vga50 857", false, false, false, false, true, 857},
        HintCase{"TwoDigitsIsNoVgaName", 1, 1, 0, "IBM VGA 86", false, false, false, false, false, 437},
        HintCase{"FourDigitsIsNoVgaName", 1, 1, 0, "IBM VGA 8650", false, false, false, false, false, 437},
        HintCase{"NoBlankBeforeThePage", 1, 1, 0, "IBM VGA50866", false, false, false, false, false, 437},
        HintCase{"Ega43", 1, 1, 0, "IBM EGA43", false, false, false, false, false, 437},
        HintCase{"Amiga", 1, 1, 0, "Amiga Topaz 1", false, false, false, false, false, 437}),
    [](const testing::TestParamInfo<HintCase>& info) { return std::string(info.param.Name); });

}  // namespace
