// --render and what a SAUCE record asks for: the letters' width, the rows,
// bit 7, the stretch to a DOS monitor's 4:3, and --aspect and --sauce=off
// over them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "launcher/Render.h"
#include "support/PngRead.h"
#include "support/SauceMaker.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Aspect = launcher::RenderJob::AspectKind;
using testing_support::TempDir;

// Bits of the record's flags byte, joined with |. In SAUCE, letter spacing and aspect are two-bit
// fields, so Stretched and Square are two values of one field and are not meant to be set
// together.
constexpr uint8_t Ice = 0x01, Spacing8 = 0x02, Stretched = 0x08, Square = 0x10;

// 25 rows, the first with a blinking blank on blue.
std::string Art() {
  // The blank shows nothing but its background, so its pixels tell plain blue from bright blue.
  // The reset keeps the blink out of the rest of the row.
  std::string s = "\x1b[44;5m \x1b[0m";
  // The colour runs from 1 to 7, so no row is written in black on black: row 6 gets 7, row 7 gets
  // 1.
  for (int i = 1; i <= 25; ++i) s += "\x1b[3" + std::to_string(i % 7 + 1) + "mrow " + std::to_string(i) + " \xb0\xb1\xb2\xdb\r\n";
  s.resize(s.size() - 2);  // no line end after the last: 25 rows reached
  return s;
}

// A failed render or read is only noted here, since ASSERT cannot return from a function with a
// result. The caller must check the picture's size before it touches a pixel.
pc::Picture Render(const std::string& bytes, Aspect aspect = Aspect::Record, bool sauce = true, int rows = 0) {
  TempDir dir;
  dir.Write("T.ANS", bytes);
  launcher::RenderJob job;
  job.File.Is = launcher::Place::Kind::File;
  job.File.Directory = fs::canonical(dir.Path()).string();
  job.File.Name = "T.ANS";
  job.Output = (dir.Path() / "t.png").string();
  job.Aspect = aspect;
  job.Sauce = sauce;
  job.Rows = rows;
  const launcher::RenderResult result = launcher::RenderToPng(job);
  EXPECT_EQ(result.ExitCode, 0) << result.Message;
  pc::Picture picture;
  EXPECT_TRUE(testing_support::ReadPngFile(job.Output, picture));
  return picture;
}

std::string Record(uint8_t flags, const std::string& font = "IBM VGA") {
  testing_support::SauceFields f;
  f.Title = "render";
  f.Flags = flags;
  f.FontName = font;
  return testing_support::WithSauce(Art(), f);
}

// Width and Height are the expected size in pixels: 80 columns make 720 with nine-dot letters, 640
// with eight.
struct Case {
  const char* Name;
  uint8_t Flags;
  // When false, Flags goes unused, but Font still enters the test's reckoning of the unstretched
  // height.
  bool HasRecord;
  const char* Font;
  Aspect Given;
  bool Sauce;
  int Rows;  // given; 0: as the record asks
  int Width, Height;
  bool BrightBackground;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class RenderHints : public testing::TestWithParam<Case> {};

TEST_P(RenderHints, SizeStretchAndColoursAsAsked) {
  const Case& c = GetParam();
  const pc::Picture picture = Render(c.HasRecord ? Record(c.Flags, c.Font) : Art(), c.Given, c.Sauce, c.Rows);
  ASSERT_EQ(picture.Width, c.Width);
  ASSERT_EQ(picture.Height, c.Height);
  EXPECT_EQ(picture.Pixels[std::size_t(2 * picture.Width + 4)], c.BrightBackground ? 0x5555FFu : 0x0000AAu);
  // Stretched, line y is line y * 1600 / (3 * width) of the unstretched picture.
  const int unstretchedHeight = c.Rows == 50 || (c.Rows == 0 && c.Sauce && std::string(c.Font) == "IBM VGA50") ? 200 : 400;
  // The art reaches 25 rows, so the height is 25 * 16 = 400, or 25 * 8 = 200 with the small
  // letters. Any other height means the picture was stretched.
  if (c.Height != unstretchedHeight) {
    const pc::Picture square = Render(c.HasRecord ? Record(c.Flags, c.Font) : Art(), Aspect::Square, c.Sauce, c.Rows);
    ASSERT_EQ(square.Height, unstretchedHeight);
    for (int y = 0; y < picture.Height; ++y) {
      const int from = int(int64_t(y) * 1600 / (3 * int64_t(picture.Width)));
      ASSERT_EQ(testing_support::Lines(picture, y, 1).Pixels, testing_support::Lines(square, from, 1).Pixels)
          << "line " << y << " from " << from;
    }
  }
}

// Name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Launcher, RenderHints,
    testing::Values(
        Case{"NoRecord", 0, false, "IBM VGA", Aspect::Record, true, 0, 720, 400, false},
        Case{"RecordAskingNothing", 0, true, "IBM VGA", Aspect::Record, true, 0, 720, 400, false},
        Case{"Stretched", Stretched, true, "IBM VGA", Aspect::Record, true, 0, 720, 540, false},
        Case{"Square", Square, true, "IBM VGA", Aspect::Record, true, 0, 720, 400, false},
        Case{"EightPixels", Spacing8, true, "IBM VGA", Aspect::Record, true, 0, 640, 400, false},
        Case{"EightPixelsStretched", Spacing8 | Stretched, true, "IBM VGA", Aspect::Record, true, 0, 640, 480, false},
        Case{"StretchedAskedButSquareGiven", Stretched, true, "IBM VGA", Aspect::Square, true, 0, 720, 400, false},
        Case{"SquareAskedButDosGiven", Square, true, "IBM VGA", Aspect::Dos, true, 0, 720, 540, false},
        Case{"NoRecordDosGiven", 0, false, "IBM VGA", Aspect::Dos, true, 0, 720, 540, false},
        Case{"Ice", Ice, true, "IBM VGA", Aspect::Record, true, 0, 720, 400, true},
        Case{"EverythingWithSauceOff", Ice | Spacing8 | Stretched, true, "IBM VGA50", Aspect::Record, false, 0, 720,
             400, false},
        Case{"Vga50", 0, true, "IBM VGA50", Aspect::Record, true, 0, 720, 200, false},
        Case{"Vga50Stretched", Stretched, true, "IBM VGA50", Aspect::Record, true, 0, 720, 270, false},
        Case{"Vga50ButRowsGiven", 0, true, "IBM VGA50", Aspect::Record, true, 25, 720, 400, false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

}  // namespace
