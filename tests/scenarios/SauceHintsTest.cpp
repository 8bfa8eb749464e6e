// What a SAUCE record asks of the screen, through whole runs of the program:
// the viewer's pictures as png: captures show them, and the VGA, the DOS and
// the status line as the viewer leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "gfxview/GraphicsView.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "platform/vga/PsfFont.h"
#include "platform/vga/RomFonts.h"
#include "shell/Shell.h"
#include "support/PngRead.h"
#include "support/SauceMaker.h"
#include "support/ScriptedMachine.h"
#include "support/TempDir.h"

namespace {

using testing_support::SauceFields;
using testing_support::TempDir;

constexpr uint8_t Ice = 0x01, Spacing8 = 0x02, Spacing9 = 0x04, Stretched = 0x08, Square = 0x10;
constexpr uint32_t White = 0xFFFFFF, Blue = 0x0000AA, BrightBlue = 0x5555FF;

// The machine as the program reads a key.
struct Moment {
  bool BlinkEnabled = true;
  int CharWidth = 9, CharHeight = 16, Rows = 25;
  double RefreshHz = 0;
  bool SquarePixels = false;
  uint16_t CodePage = 0;
  std::vector<uint8_t> Font;  // 256 glyphs of CharHeight lines, as the character generator holds them
  uint8_t FontFieldAttribute = 0;  // row 50, column 21: the status line's Font value
  uint8_t GraphicsBackground = 0;  // of the first cell, in the graphics viewer
};

class AtKeys : public pc::Probe {
 public:
  explicit AtKeys(pc::Machine& machine) : machine_(machine) { machine_.SetProbe(this); }
  ~AtKeys() override { machine_.SetProbe(nullptr); }
  std::vector<Moment> Moments;

  void OnKeyRead(uint8_t code) override {
    const bool second = prefix_;
    prefix_ = !second && (code == 0 || code == 0xE0);
    if (second) return;
    const pc::DisplayState d = machine_.Display();
    Moment m;
    m.BlinkEnabled = d.BlinkEnabled;
    m.CharWidth = d.CharWidth;
    m.CharHeight = d.CharHeight;
    m.Rows = d.Rows;
    m.RefreshHz = d.RefreshHz;
    m.SquarePixels = d.SquarePixels;
    m.CodePage = DosGetCodePage();
    if (!d.Graphics && d.Font != nullptr) m.Font.assign(d.Font, d.Font + 256 * d.CharHeight);
    m.FontFieldAttribute = machine_.TextMemory()[(49 * 80 + 20) * 2 + 1];
    if (d.Graphics && GraphicsViewer.Rows.Head != nullptr)
      m.GraphicsBackground = GraphicsViewer.Rows.Head->Cells[0].Background;
    Moments.push_back(std::move(m));
  }

 private:
  pc::Machine& machine_;
  bool prefix_ = false;
};

struct Viewed {
  std::vector<pc::Picture> Shots;  // in the viewer, about four frames apart
  pc::Picture After;               // the main screen again
  Moment Before, Viewer, Returned;  // as Enter, the viewer's Esc and the last Esc are read
  bool VgaFonts = false;
  std::vector<uint8_t> Rom8x8, Rom8x16;
};

// T.ANS, the only file of the drive: `before` keys on the main screen, Enter,
// `shots` captures in the viewer, Esc, a capture of the main screen, Esc.
Viewed View(const std::string& bytes, const std::string& before = "", bool sauceOff = false, int shots = 6) {
  TempDir dir;
  dir.Write("T.ANS", bytes);
  std::string script = before + " Enter wait:500";
  for (int i = 0; i < shots; ++i) script += " png:" + (dir.Path() / ("shot" + std::to_string(i) + ".png")).string() + " wait:60";
  script += " Esc wait:2000 png:" + (dir.Path() / "after.png").string() + " Esc";
  pc::MachineConfig config;
  config.Mounts = {{'D', dir.Str()}};
  config.StartDirectory = dir.Str();
  config.HostPathSet = true;
  if (sauceOff) config.Environment.emplace_back("KESTREL_SAUCE", "OFF");
  testing_support::ScriptedMachine machine(config, script);
  AtKeys keys(machine);
  Viewed run;
  EXPECT_EQ(machine.Run(KestrelMain), 0) << machine.LastEnd().Message;
  run.Shots.resize(std::size_t(shots));
  for (int i = 0; i < shots; ++i)
    EXPECT_TRUE(testing_support::ReadPngFile(dir.Path() / ("shot" + std::to_string(i) + ".png"), run.Shots[std::size_t(i)]));
  EXPECT_TRUE(testing_support::ReadPngFile(dir.Path() / "after.png", run.After));
  EXPECT_GE(keys.Moments.size(), 3u);
  if (keys.Moments.size() >= 3) {
    run.Before = keys.Moments[keys.Moments.size() - 3];
    run.Viewer = keys.Moments[keys.Moments.size() - 2];
    run.Returned = keys.Moments.back();
  }
  run.VgaFonts = machine.Fonts().Vga;
  run.Rom8x8.assign(machine.Fonts().Font8x8.begin(), machine.Fonts().Font8x8.end());
  run.Rom8x16.assign(machine.Fonts().Font8x16.begin(), machine.Fonts().Font8x16.end());
  return run;
}

std::string WithRecord(const std::string& art, uint8_t flags, const std::string& font = "IBM VGA") {
  SauceFields f;
  f.Title = "hints";
  f.Flags = flags;
  f.FontName = font;
  return testing_support::WithSauce(art, f);
}

uint32_t Dot(const pc::Picture& p, int x, int y) { return p.Pixels[std::size_t(y) * std::size_t(p.Width) + std::size_t(x)]; }

// ---- iCE colours and the user's F8

// A blinking full block, white on blue, then a blinking blank: the block's
// dots show the blink, the blank's the background.
const std::string BlinkingArt = "\x1b[1;37;44;5m\xdb \x1b[0m\r\n";

struct IceCase {
  const char* Name;
  bool Record;       // with an iCE record
  bool SauceOff;
  bool F8First;      // the user chose bright backgrounds before
  bool Bright;       // what the viewer shows
};

void PrintTo(const IceCase& c, std::ostream* os) { *os << c.Name; }

class IceColours : public testing::TestWithParam<IceCase> {};

TEST_P(IceColours, BrightAtBothBlinkPhasesAndTheUsersChoiceBack) {
  const IceCase& c = GetParam();
  const Viewed run = View(c.Record ? WithRecord(BlinkingArt, Ice) : BlinkingArt, c.F8First ? "F8" : "", c.SauceOff);
  bool blockLit = false, blockOff = false;
  for (const pc::Picture& shot : run.Shots) {
    ASSERT_EQ(shot.Width, 720);
    const uint32_t block = Dot(shot, 4, 8), blank = Dot(shot, 9 + 4, 8);
    EXPECT_EQ(blank, c.Bright ? BrightBlue : Blue);
    blockLit |= block == White;
    blockOff |= block == blank;
  }
  // The shots span two blink phases: a blinking block shows both.
  EXPECT_TRUE(blockLit);
  EXPECT_EQ(blockOff, !c.Bright);
  EXPECT_EQ(run.Viewer.BlinkEnabled, !c.Bright);
  // The setting and its mark on the status line are the user's again.
  EXPECT_EQ(run.Returned.BlinkEnabled, !c.F8First);
  EXPECT_EQ(run.Returned.FontFieldAttribute, c.F8First ? 0x8F : 0x0F);
  EXPECT_EQ(run.Returned.FontFieldAttribute, run.Before.FontFieldAttribute);
}

INSTANTIATE_TEST_SUITE_P(SauceHints, IceColours,
                         testing::Values(IceCase{"IceRecord", true, false, false, true},
                                         IceCase{"NoRecordBlinks", false, false, false, false},
                                         IceCase{"IceRecordWithSauceOffBlinks", true, true, false, false},
                                         IceCase{"F8WithoutRecord", false, false, true, true},
                                         IceCase{"F8AndIceRecord", true, false, true, true}),
                         [](const testing::TestParamInfo<IceCase>& info) { return std::string(info.param.Name); });

// ---- letter spacing and aspect

struct ScreenCase {
  const char* Name;
  uint8_t Flags;
  const char* Before;  // "F2": the 50-row viewer
  bool SauceOff;
  int Width;           // of the viewer's picture
  bool SquarePixels;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.Name; }

class LetterSpacingAndAspect : public testing::TestWithParam<ScreenCase> {};

TEST_P(LetterSpacingAndAspect, TheVgaAndTheMonitorAsAskedAndBackAfterwards) {
  const ScreenCase& c = GetParam();
  const std::string art = "\x1b[1;37mWide or narrow \xc4\xc4\xc4\r\n";
  const Viewed run = View(WithRecord(art, c.Flags), c.Before, c.SauceOff, 1);
  EXPECT_EQ(run.Shots[0].Width, c.Width);
  EXPECT_EQ(run.Shots[0].Height, 400);
  EXPECT_EQ(run.Viewer.CharWidth * 80, c.Width);
  // A 640-dot line on the 25 MHz clock keeps the 70 Hz of the 720-dot one.
  EXPECT_NEAR(run.Viewer.RefreshHz, 70.09, 0.05);
  EXPECT_EQ(run.Viewer.SquarePixels, c.SquarePixels);
  EXPECT_EQ(run.After.Width, 720);
  EXPECT_EQ(run.Returned.CharWidth, 9);
  EXPECT_NEAR(run.Returned.RefreshHz, 70.09, 0.05);
  EXPECT_FALSE(run.Returned.SquarePixels);
}

INSTANTIATE_TEST_SUITE_P(
    SauceHints, LetterSpacingAndAspect,
    testing::Values(ScreenCase{"EightPixels", Spacing8, "", false, 640, false},
                    ScreenCase{"EightPixelsIn50Rows", Spacing8, "F2", false, 640, false},
                    ScreenCase{"NinePixels", Spacing9, "", false, 720, false},
                    ScreenCase{"SpacingNotGiven", 0, "", false, 720, false},
                    ScreenCase{"EightPixelsSquareWithSauceOff", Spacing8 | Square, "", true, 720, false},
                    ScreenCase{"Square", Square, "", false, 720, true},
                    ScreenCase{"EightPixelsSquare", Spacing8 | Square, "", false, 640, true},
                    ScreenCase{"Stretched", Stretched, "", false, 720, false}),
    [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.Name); });

// ---- fonts and code pages

struct FontCase {
  const char* Name;
  const char* Font;
  bool SauceOff;
  uint8_t Code;      // a character whose glyph the page has of its own
  int Rows;          // of the viewer
  const char* File;  // the console font its glyph comes from; null: the VGA's 437
  uint16_t CodePage;
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.Name; }

class FontNames : public testing::TestWithParam<FontCase> {};

TEST_P(FontNames, ThePagesGlyphsOnTheScreenAnd437Afterwards) {
  const FontCase& c = GetParam();
  std::string art = "\x1b[1;37m";
  art += char(c.Code);
  art += "\r\n";
  const Viewed run = View(WithRecord(art, 0, c.Font), "", c.SauceOff, 1);
  if (!run.VgaFonts) GTEST_SKIP() << "the VGA's fonts (console-data) are not installed";
  const int height = c.Rows == 50 ? 8 : 16;
  const std::vector<uint8_t>& rom = height == 8 ? run.Rom8x8 : run.Rom8x16;
  std::vector<uint8_t> expected(rom.begin() + c.Code * height, rom.begin() + (c.Code + 1) * height);
  if (c.File != nullptr) {
    pc::PsfFont font;
    ASSERT_EQ(pc::ReadPsfFile(std::string(pc::SystemFontDirectory) + "/" + c.File, font), "");
    const std::vector<uint8_t> page(font.Glyphs.begin() + c.Code * height, font.Glyphs.begin() + (c.Code + 1) * height);
    ASSERT_NE(page, expected) << "the page must differ from 437 here for the case to show anything";
    expected = page;
  }
  const pc::Picture& shot = run.Shots[0];
  ASSERT_EQ(shot.Height, c.Rows * height);
  EXPECT_EQ(run.Viewer.Rows, c.Rows);
  EXPECT_EQ(run.Viewer.CodePage, c.CodePage);
  std::vector<uint8_t> shown(std::size_t(height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 8; ++x)
      if (Dot(shot, x, y) == White) shown[std::size_t(y)] |= uint8_t(0x80 >> x);
  EXPECT_EQ(shown, expected);
  // Back on the main screen: the DOS's 437 and the ROM's 8x8 glyphs.
  EXPECT_EQ(run.Returned.CodePage, 437);
  ASSERT_EQ(run.Returned.CharHeight, 8);
  EXPECT_EQ(run.Returned.Font, run.Rom8x8);
}

INSTANTIATE_TEST_SUITE_P(
    SauceHints, FontNames,
    testing::Values(FontCase{"Vga865", "IBM VGA 865", false, 0x9B, 25, "cp865-8x16.psf.gz", 865},
                    FontCase{"Vga50With865", "IBM VGA50 865", false, 0x9B, 50, "cp865-8x8.psf.gz", 865},
                    FontCase{"Vga850", "IBM VGA 850", false, 0x9B, 25, "cp850-8x16.psf.gz", 850},
                    FontCase{"Vga857In8x8", "IBM VGA50 857", false, 0x8D, 50, "cp857-8x8.psf.gz", 857},
                    FontCase{"Vga866", "IBM VGA 866", false, 0x80, 25, "cp866-8x16.psf.gz", 866},
                    // Console-data has no 8x8 font of 866: the VGA's own letters.
                    FontCase{"Vga50With866FallsBack", "IBM VGA50 866", false, 0x80, 50, nullptr, 866},
                    FontCase{"Vga50", "IBM VGA50", false, 0x9B, 50, nullptr, 437},
                    FontCase{"Vga737FallsBack", "IBM VGA 737", false, 0x80, 25, nullptr, 437},
                    FontCase{"AmigaFallsBack", "Amiga Topaz 1", false, 0x80, 25, nullptr, 437},
                    FontCase{"Vga865WithSauceOff", "IBM VGA 865", true, 0x9B, 25, nullptr, 437},
                    FontCase{"Vga50WithSauceOff", "IBM VGA50", true, 0x9B, 25, nullptr, 437}),
    [](const testing::TestParamInfo<FontCase>& info) { return std::string(info.param.Name); });

// ---- off, and a record that asks nothing

TEST(SauceHints, OffOrAskingNothingDrawsAsWithoutARecord) {
  const std::string art = "\x1b[1;33;44;5mSauce\x1b[0m \x9b\x80\xc4\xdb\r\n\x1b[31mline two\r\n";
  const Viewed plain = View(art, "", false, 2);
  const Viewed off = View(WithRecord(art, Ice | Spacing8 | Square, "IBM VGA50 865"), "", true, 2);
  const Viewed nothing = View(WithRecord(art, 0, "IBM VGA"), "", false, 2);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(off.Shots[i].Width, plain.Shots[i].Width);
    EXPECT_EQ(off.Shots[i].Pixels, plain.Shots[i].Pixels) << "shot " << i;
    EXPECT_EQ(nothing.Shots[i].Pixels, plain.Shots[i].Pixels) << "shot " << i;
  }
  // The main screen differs by the record's title in the list, no more.
  EXPECT_EQ(off.After.Width, plain.After.Width);
  EXPECT_EQ(off.Returned.BlinkEnabled, plain.Returned.BlinkEnabled);
}

// ---- the graphics viewer draws no letters: only bit 7

TEST(SauceHints, GraphicsViewerTakesOnlyTheIceFlag) {
  const std::string art = "\x1b[44;5mX\r\n";
  // F2 twice: from the 25-row text mode over the 50-row one to 320x200.
  const Viewed ice = View(WithRecord(art, Ice | Spacing8 | Square, "IBM VGA 865"), "F2 F2", false, 1);
  const Viewed plain = View(art, "F2 F2", false, 1);
  EXPECT_EQ(ice.Viewer.GraphicsBackground, 9);
  EXPECT_EQ(plain.Viewer.GraphicsBackground, 1);
  EXPECT_FALSE(ice.Viewer.SquarePixels);
  EXPECT_EQ(ice.Viewer.CodePage, 437);
  EXPECT_EQ(ice.Shots[0].Width, plain.Shots[0].Width);
  EXPECT_TRUE(ice.Returned.BlinkEnabled);
}

}  // namespace
