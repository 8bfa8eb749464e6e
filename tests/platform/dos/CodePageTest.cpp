// The DOS's code page (INT 21h 6601h and 6602h, DISPLAY.SYS's work): the
// page's glyphs in the character generator, kept across the video BIOS's
// mode sets and font loads, and the ROM's again with 437; and the
// environment that SET leaves for the program.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/Platform.h"
#include "platform/vga/PsfFont.h"
#include "platform/vga/RomFonts.h"
#include "support/TempDir.h"

namespace {

using testing_support::TempDir;

// The glyph of code c as the monitor would draw it now.
std::vector<uint8_t> Shown(const pc::Machine& machine, uint8_t c) {
  const pc::DisplayState d = machine.Display();
  return std::vector<uint8_t>(d.Font + c * d.CharHeight, d.Font + (c + 1) * d.CharHeight);
}

std::vector<uint8_t> FromFile(const char* file, uint8_t c) {
  pc::PsfFont font;
  EXPECT_EQ(pc::ReadPsfFile(std::string(pc::SystemFontDirectory) + "/" + file, font), "") << file;
  if (font.Glyphs.empty()) return {};
  return std::vector<uint8_t>(font.Glyphs.begin() + c * font.Height, font.Glyphs.begin() + (c + 1) * font.Height);
}

std::vector<uint8_t> Rom(const pc::Machine& machine, int height, uint8_t c) {
  const uint8_t* font = height == 8 ? machine.Fonts().Font8x8.data() : machine.Fonts().Font8x16.data();
  return std::vector<uint8_t>(font + c * height, font + (c + 1) * height);
}

class CodePage : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::MachineConfig config;
    config.Mounts = {{'D', dir_.Str()}};
    config.StartDirectory = dir_.Str();
    config.HostPathSet = true;
    machine_ = std::make_unique<pc::Machine>(config);
    machine_->Boot();
    if (!machine_->Fonts().Vga) GTEST_SKIP() << "the VGA's fonts (console-data) are not installed";
  }
  TempDir dir_;
  std::unique_ptr<pc::Machine> machine_;
};

TEST_F(CodePage, ThePagesGlyphsStayThroughModeSetsUntil437) {
  pc::Machine& m = *machine_;
  constexpr uint8_t Slashed = 0x9B;  // 437's cent, 865's slashed o
  EXPECT_EQ(DosGetCodePage(), 437);
  ASSERT_NE(FromFile("cp865-8x16.psf.gz", Slashed), Rom(m, 16, Slashed));

  EXPECT_EQ(DosSetCodePage(865), DosOk);
  EXPECT_EQ(DosGetCodePage(), 865);
  EXPECT_EQ(Shown(m, Slashed), FromFile("cp865-8x16.psf.gz", Slashed));
  // The rows and the cursor are the mode's still: only glyphs were loaded.
  EXPECT_EQ(m.Display().Rows, 25);
  SetTextMode(TextMode80x50);
  EXPECT_EQ(m.Display().Rows, 50);
  EXPECT_EQ(Shown(m, Slashed), FromFile("cp865-8x8.psf.gz", Slashed));
  SetTextMode(TextMode80x25);
  EXPECT_EQ(Shown(m, Slashed), FromFile("cp865-8x16.psf.gz", Slashed));

  EXPECT_EQ(DosSetCodePage(437), DosOk);
  EXPECT_EQ(DosGetCodePage(), 437);
  EXPECT_EQ(Shown(m, Slashed), Rom(m, 16, Slashed));
  SetTextMode(TextMode80x50);
  EXPECT_EQ(Shown(m, Slashed), Rom(m, 8, Slashed));
}

TEST_F(CodePage, ASizeThePageLacksIsTheRomsAndAnUnknownPageChangesNothing) {
  pc::Machine& m = *machine_;
  constexpr uint8_t CyrillicA = 0x80;  // 437's C cedilla
  EXPECT_EQ(DosSetCodePage(866), DosOk);
  EXPECT_EQ(Shown(m, CyrillicA), FromFile("cp866-8x16.psf.gz", CyrillicA));
  SetTextMode(TextMode80x50);
  EXPECT_EQ(Shown(m, CyrillicA), Rom(m, 8, CyrillicA));

  EXPECT_EQ(DosSetCodePage(737), DosFileNotFound);
  EXPECT_EQ(DosGetCodePage(), 866);
  SetTextMode(TextMode80x25);
  EXPECT_EQ(Shown(m, CyrillicA), FromFile("cp866-8x16.psf.gz", CyrillicA));

  // A new boot is a DOS without a page selected.
  m.Boot();
  EXPECT_EQ(DosGetCodePage(), 437);
  EXPECT_EQ(Shown(m, CyrillicA), Rom(m, 16, CyrillicA));
}

TEST(CodePageWithOwnFonts, OnlyThe437OfKestrelsOwnGlyphs) {
  TempDir dir;
  pc::MachineConfig config;
  config.Mounts = {{'D', dir.Str()}};
  config.StartDirectory = dir.Str();
  config.Font = pc::FontChoice::Own;
  pc::Machine machine(config);
  machine.Boot();
  EXPECT_EQ(DosSetCodePage(865), DosFileNotFound);
  EXPECT_EQ(DosGetCodePage(), 437);
  EXPECT_EQ(Shown(machine, 0x9B), Rom(machine, 16, 0x9B));
}

TEST(DosEnvironment, VariablesSetBeforeTheProgramAreFoundByName) {
  TempDir dir;
  pc::MachineConfig config;
  config.Mounts = {{'D', dir.Str()}};
  config.StartDirectory = dir.Str();
  config.HostPathSet = true;
  config.Environment = {{"KESTREL_SAUCE", "OFF"}};
  pc::Machine machine(config);
  machine.Boot();
  EXPECT_EQ(DosGetEnv("KESTREL_SAUCE"), "OFF");
  EXPECT_EQ(DosGetEnv("kestrel_sauce"), "OFF");  // DOS names have no case
  EXPECT_EQ(DosGetEnv("KESTREL"), "");
  EXPECT_EQ(DosGetEnv("PATH"), "");
}

}  // namespace
