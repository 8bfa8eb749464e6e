// --info on the font a record names: the viewers show the IBM VGA fonts they
// have and say when they draw the VGA's code page 437 letters instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "launcher/Info.h"
#include "support/SauceMaker.h"
#include "support/TempDir.h"

namespace {

// Each case writes a small file whose SAUCE record names a font, reads it back through
// `ReadSauceOf`, and searches the text from `SauceText` for one exact Font line. The table at the
// end supplies the font, the record's type bytes and whether this suffix is expected, so a new
// font needs only a new row.
constexpr const char* Fallback = " (not available: shown in the VGA's code page 437 font)";

struct FontCase {
  const char* Name;
  const char* Font;
  uint8_t DataType, FileType;
  bool FallsBack;
};

// googletest finds this by argument-dependent lookup; without it a case would be printed as raw
// bytes, pointers included.
void PrintTo(const FontCase& c, std::ostream* os) { *os << c.Name; }

class InfoFonts : public testing::TestWithParam<FontCase> {};

TEST_P(InfoFonts, TheFontLineSaysWhenTheLettersAre437Instead) {
  const FontCase& c = GetParam();
  testing_support::TempDir dir;
  testing_support::SauceFields f;
  f.Title = "fonts";
  f.FontName = c.Font;
  f.DataType = c.DataType;
  f.FileType = c.FileType;
  dir.Write("F.ANS", testing_support::WithSauce("art", f));
  launcher::Place place;
  place.Is = launcher::Place::Kind::File;
  place.Directory = std::filesystem::canonical(dir.Path()).string();
  place.Name = "F.ANS";
  const std::string text = launcher::SauceText("F.ANS", launcher::ReadSauceOf(place));
  // The closing newline makes the false cases strict: "IBM VGA" followed by the suffix does not
  // match "IBM VGA\n".
  const std::string line = std::string("  Font:      ") + c.Font + (c.FallsBack ? Fallback : "") + "\n";
  EXPECT_NE(text.find(line), std::string::npos) << text;
}

// Size and code page count together: 866 is found for "IBM VGA" but falls back for "IBM VGA50".
// The lambda turns `Name` into part of the test's name, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Launcher, InfoFonts,
                         testing::Values(FontCase{"Vga", "IBM VGA", 1, 1, false},
                                         FontCase{"Vga50", "IBM VGA50", 1, 1, false},
                                         FontCase{"Vga437", "IBM VGA 437", 1, 1, false},
                                         FontCase{"Vga850", "IBM VGA 850", 1, 1, false},
                                         FontCase{"Vga50With857", "IBM VGA50 857", 1, 0, false},
                                         FontCase{"Vga866", "IBM VGA 866", 1, 2, false},
                                         FontCase{"Vga50With866", "IBM VGA50 866", 1, 1, true},
                                         FontCase{"Vga737", "IBM VGA 737", 1, 1, true},
                                         FontCase{"Ega", "IBM EGA", 1, 1, true},
                                         FontCase{"Amiga", "Amiga Topaz 2+", 1, 1, true},
                                         FontCase{"C64", "C64 PETSCII shifted", 1, 1, true},
                                         // Not drawn as text by the viewers: nothing said.
                                         FontCase{"BinaryText", "Amiga Topaz 1", 5, 80, false}),
                         [](const testing::TestParamInfo<FontCase>& info) { return std::string(info.param.Name); });

}  // namespace
