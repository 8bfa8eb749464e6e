// --render: the whole picture of a file, against the text viewer's own
// screens of the same file, and its sizes and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/monitor/Monitor.h"
#include "launcher/Render.h"
#include "platform/Machine.h"
#include "shell/Shell.h"
#include "support/PngRead.h"
#include "support/SauceMaker.h"
#include "support/ScriptedMachine.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

launcher::Place FileIn(const TempDir& dir, const std::string& name) {
  launcher::Place place;
  place.Is = launcher::Place::Kind::File;
  place.Directory = fs::canonical(dir.Path()).string();
  place.Name = name;
  return place;
}

struct Rendered {
  launcher::RenderResult Result;
  pc::Picture Picture;
};

Rendered Render(const TempDir& dir, const std::string& name, int rows = 25, bool ice = false) {
  launcher::RenderJob job;
  job.File = FileIn(dir, name);
  job.Output = (dir.Path() / (name + ".png")).string();
  job.Rows = rows;
  job.Ice = ice;
  Rendered r;
  r.Result = launcher::RenderToPng(job);
  if (r.Result.ExitCode == 0) {
    EXPECT_TRUE(testing_support::ReadPngFile(job.Output, r.Picture)) << job.Output;
  }
  return r;
}

// The viewer's screens of T.ANS, the only file of its directory: "before"
// keys on the main screen, Enter, then a png: capture after each of "keys".
std::vector<pc::Picture> ViewerScreens(const TempDir& dir, const std::string& before,
                                       const std::vector<std::string>& keys) {
  std::string script = before + " Enter wait:500";
  for (std::size_t i = 0; i < keys.size(); ++i)
    script += " " + keys[i] + " png:" + (dir.Path() / ("screen" + std::to_string(i) + ".png")).string();
  script += " Esc wait:2000 Esc";
  pc::MachineConfig config;
  config.Mounts = {{'D', dir.Str()}};
  config.StartDirectory = dir.Str();
  config.HostPathSet = true;
  testing_support::ScriptedMachine machine(config, script);
  EXPECT_EQ(machine.Run(KestrelMain), 0) << machine.LastEnd().Message;
  std::vector<pc::Picture> screens(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_TRUE(testing_support::ReadPngFile(dir.Path() / ("screen" + std::to_string(i) + ".png"), screens[i]));
  return screens;
}

// Rows top.. of the picture are what the screen shows; screen rows past the
// picture's last row are black.
void ExpectScreenIsBand(const pc::Picture& screen, const pc::Picture& picture, int top, int rows, const char* what) {
  const int rowHeight = screen.Height / rows;
  ASSERT_EQ(screen.Width, picture.Width) << what;
  for (int r = 0; r < rows; ++r) {
    const pc::Picture shown = testing_support::Lines(screen, r * rowHeight, rowHeight);
    const int row = top + r;
    if (row * rowHeight < picture.Height) {
      EXPECT_EQ(shown.Pixels, testing_support::Lines(picture, row * rowHeight, rowHeight).Pixels)
          << what << ": screen row " << r << ", picture row " << row;
    } else {
      EXPECT_EQ(shown.Pixels, std::vector<uint32_t>(shown.Pixels.size(), 0)) << what << ": screen row " << r;
    }
  }
}

// Sixty lines of colours, box drawing (the ninth dot), shades, a line that
// fills column 80, and a cursor move.
std::string Fixture(bool blink) {
  std::string s;
  for (int i = 0; i < 60; ++i) {
    s += "\x1b[0;" + std::string(i % 3 == 0 ? "1;" : "") + std::to_string(30 + i % 8) + ";" +
         std::to_string(40 + (i / 8) % 8) + "m";
    if (blink && i % 2 == 0) s += "\x1b[5m";
    s += "row " + std::to_string(i) + " \xC4\xC4\xC2\xC4\xB3\xDB\xB0\xB1\xB2 \xC9\xCD\xBB";
    if (i == 7) s += "\x1b[10C" + std::string(60, '\xDC');
    s += i == 30 ? "\x1b[0m\x1b[K" : "\r\n";
  }
  return s;
}

TEST(Render, EveryBandIsWhatTheViewerShowsOfTheSameRows) {
  TempDir dir;
  dir.Write("T.ANS", Fixture(false));
  const Rendered r = Render(dir, "T.ANS");
  ASSERT_EQ(r.Result.ExitCode, 0) << r.Result.Message;
  // Line 7 runs past column 80 into a row of its own; line 30 ends without
  // a line end, so line 31 goes on in its row: 60 rows.
  ASSERT_EQ(r.Result.Rows, 60);
  ASSERT_EQ(r.Picture.Width, 720);
  ASSERT_EQ(r.Picture.Height, 60 * 16);
  // The list holds 61 rows (the last line end opened one); PgDn twice stops
  // with the window on the last 25.
  const std::vector<pc::Picture> screens = ViewerScreens(dir, "", {"Home", "PgDn", "PgDn"});
  ExpectScreenIsBand(screens[0], r.Picture, 0, 25, "Home");
  ExpectScreenIsBand(screens[1], r.Picture, 25, 25, "PgDn");
  ExpectScreenIsBand(screens[2], r.Picture, 36, 25, "PgDn at the end");
}

// The picture's whole width: SAUCE's, else --columns, else 80; at most 255.
TEST(Render, APictureIsDrawnAtItsFullWidth) {
  struct Case {
    const char* Name;
    int Sauce;    // TInfo1, 0 for no record
    int Columns;  // --columns, 0 for none
    int Width;    // in cells
  };
  const Case cases[] = {
      {"plain", 0, 0, 80},          {"given", 0, 160, 160},      {"given narrow", 0, 40, 40},
      {"recorded", 132, 0, 132},    {"recorded over given", 132, 160, 132},
      {"cut", 400, 0, 255},         {"given over 255", 0, 1000, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    // One line of 300 cells: it wraps at the width.
    std::string art;
    for (int i = 0; i < 300; ++i) art += char('A' + i % 26);
    testing_support::SauceFields sauce;
    sauce.Title = "wide";
    sauce.TInfo1 = uint16_t(c.Sauce);
    dir.Write("W.ANS", c.Sauce == 0 ? art : testing_support::WithSauce(art, sauce));
    launcher::RenderJob job;
    job.File = FileIn(dir, "W.ANS");
    job.Output = (dir.Path() / "w.png").string();
    job.Columns = c.Columns;
    const launcher::RenderResult result = launcher::RenderToPng(job);
    ASSERT_EQ(result.ExitCode, 0) << result.Message;
    EXPECT_EQ(result.Columns, c.Width);
    EXPECT_EQ(result.Rows, (300 + c.Width - 1) / c.Width);
    pc::Picture picture;
    ASSERT_TRUE(testing_support::ReadPngFile(job.Output, picture));
    EXPECT_EQ(picture.Width, c.Width * 9);
    EXPECT_EQ(picture.Height, result.Rows * 16);
  }
}

TEST(Render, FiftyRowsAreTheFiftyRowViewersScreens) {
  TempDir dir;
  dir.Write("T.ANS", Fixture(false));
  const Rendered r = Render(dir, "T.ANS", 50);
  ASSERT_EQ(r.Result.ExitCode, 0) << r.Result.Message;
  ASSERT_EQ(r.Picture.Height, 60 * 8);
  const std::vector<pc::Picture> screens = ViewerScreens(dir, "F2", {"Home", "PgDn"});
  ExpectScreenIsBand(screens[0], r.Picture, 0, 50, "Home");
  ExpectScreenIsBand(screens[1], r.Picture, 11, 50, "PgDn");
}

TEST(Render, IceIsTheViewerAfterF8AndBlinkingCellsAreDrawnLit) {
  TempDir dir;
  dir.Write("T.ANS", Fixture(true));
  const Rendered ice = Render(dir, "T.ANS", 25, true);
  ASSERT_EQ(ice.Result.ExitCode, 0) << ice.Result.Message;
  const std::vector<pc::Picture> screens = ViewerScreens(dir, "F8", {"Home"});
  ExpectScreenIsBand(screens[0], ice.Picture, 0, 25, "F8");

  // Row 0 blinks in dark grey on black ("\x1b[0;1;30;40m", then 5):
  // without --ice its glyphs are lit on black, with it the background is
  // bright black, which is dark grey too.
  const Rendered blink = Render(dir, "T.ANS");
  ASSERT_EQ(blink.Result.ExitCode, 0) << blink.Result.Message;
  const auto at = [](const pc::Picture& p, int x, int y) { return p.Pixels[std::size_t(y) * p.Width + x]; };
  const uint32_t darkGrey = 0x555555, black = 0x000000;
  // Cell 11 is a full block, cell 12 a light shade, whose ninth dot is background.
  EXPECT_EQ(at(blink.Picture, 11 * 9 + 4, 8), darkGrey);
  EXPECT_EQ(at(ice.Picture, 11 * 9 + 4, 8), darkGrey);
  EXPECT_EQ(at(blink.Picture, 12 * 9 + 8, 8), black);
  EXPECT_EQ(at(ice.Picture, 12 * 9 + 8, 8), darkGrey);
  // Row 1 does not blink: the same either way.
  EXPECT_EQ(testing_support::Lines(blink.Picture, 16, 16).Pixels, testing_support::Lines(ice.Picture, 16, 16).Pixels);
}

std::string Lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
  return s;
}

TEST(Render, HeightIsEveryRowTheFileReached) {
  struct Case {
    std::string Bytes;
    int Rows;
    int Height;
  };
  const Case cases[] = {
      {"A", 25, 16},
      {"", 25, 16},
      {Lines(25), 25, 400},
      {Lines(26), 25, 416},
      {Lines(300), 25, 4800},
      {Lines(300), 50, 2400},
      {Lines(25) + "\x1b[2J" + Lines(3), 25, 48},
      {"top\x1b[25;1H", 25, 400},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("T.ANS", c.Bytes);
    const Rendered r = Render(dir, "T.ANS", c.Rows);
    ASSERT_EQ(r.Result.ExitCode, 0) << r.Result.Message;
    EXPECT_EQ(r.Picture.Width, 720);
    EXPECT_EQ(r.Picture.Height, c.Height) << c.Bytes.size() << " bytes, " << c.Rows << " rows";
  }
}

TEST(Render, AFileWithALongNameIsFoundByItsDosName) {
  TempDir dir;
  dir.Write("a long name.ans", "hello");
  const Rendered r = Render(dir, "a long name.ans");
  ASSERT_EQ(r.Result.ExitCode, 0) << r.Result.Message;
  EXPECT_EQ(r.Picture.Height, 16);
}

// Names in a directory, to see that nothing is left behind.
std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Render, AFailureLeavesWhatWasThere) {
  TempDir dir;
  dir.Write("T.ANS", Lines(3));
  dir.Write("plain", "not a directory");
  launcher::RenderJob job;
  job.File = FileIn(dir, "T.ANS");

  job.Output = (dir.Path() / "plain" / "x.png").string();
  launcher::RenderResult r = launcher::RenderToPng(job);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Message, job.Output + ": cannot write: Not a directory");

  // Too small a heap for the viewer's buffer: its run-time error, and the
  // picture that was there is still there.
  job.Output = dir.Write("x.png", "an older picture").string();
  const std::vector<std::string> before = Names(dir);
  job.HeapBytes = 32 << 10;
  r = launcher::RenderToPng(job);
  EXPECT_EQ(r.ExitCode, 203);
  EXPECT_NE(r.Message.find("Runtime error 203"), std::string::npos) << r.Message;
  EXPECT_EQ(testing_support::ReadFile(job.Output), "an older picture");
  EXPECT_EQ(Names(dir), before);

  // Drawn, it takes the older one's place.
  job.HeapBytes = 256 << 20;
  r = launcher::RenderToPng(job);
  EXPECT_EQ(r.ExitCode, 0) << r.Message;
  pc::Picture picture;
  EXPECT_TRUE(testing_support::ReadPngFile(job.Output, picture));
  EXPECT_EQ(picture.Height, 48);
  EXPECT_EQ(Names(dir), before);

  // Never over the file it draws, by whatever name.
  job.Output = (dir.Path() / "." / "T.ANS").string();
  r = launcher::RenderToPng(job);
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Message, "the picture would be written over the file itself");
  EXPECT_EQ(testing_support::ReadFile(dir.Path() / "T.ANS"), Lines(3));

  job.File.Name = "gone.ans";
  job.Output = (dir.Path() / "gone.png").string();
  r = launcher::RenderToPng(job);
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(Names(dir), before);
}

}  // namespace

namespace {

std::string XBinWithLook() {
  // 80 columns, 10 rows, 14-line letters of 512 characters, a palette.
  std::string file = std::string("XBIN\x1A", 5) + char(80) + char(0) + char(10) + char(0) + char(14) + char(0x13);
  for (int i = 0; i < 16; ++i) file += {char(i * 4), char((i * 8) & 63), char((i * 9) & 63)};  // 0 stays black
  for (int c = 0; c < 512; ++c)
    for (int l = 0; l < 14; ++l) file += char((c * 7 + l * 13) & 0xFF);
  for (int i = 0; i < 800; ++i) file += {char(0xB0 + i % 40), char((i * 11) & 0xFF)};
  return file;
}

TEST(Render, APictureOfCellsIsDrawnInItsLettersAndColoursAsTheViewerShowsIt) {
  TempDir dir;
  dir.Write("T.XB", XBinWithLook());
  const Rendered r = Render(dir, "T.XB");
  ASSERT_EQ(r.Result.ExitCode, 0) << r.Result.Message;
  // 8-pixel letters of 14 lines, 80 columns by 10 rows.
  EXPECT_EQ(r.Picture.Width, 80 * 8);
  EXPECT_EQ(r.Picture.Height, 10 * 14);
  const std::vector<pc::Picture> screens = ViewerScreens(dir, "", {"Home"});
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].Height, 28 * 14);
  ExpectScreenIsBand(screens[0], r.Picture, 0, 28, "the XBin");
}

TEST(Render, AWideBinIsDrawnWhole) {
  TempDir dir;
  std::string cells;
  for (int i = 0; i < 160 * 3; ++i) cells += {char('A' + i % 26), char(0x17)};
  dir.Write("W.BIN", cells);
  const Rendered r = Render(dir, "W.BIN");
  ASSERT_EQ(r.Result.ExitCode, 0) << r.Result.Message;
  EXPECT_EQ(r.Picture.Width, 160 * 9);
  EXPECT_EQ(r.Picture.Height, 3 * 16);
}

TEST(Render, APictureWithNothingToDrawIsRefusedAndNothingIsWritten) {
  TempDir dir;
  dir.Write("Z.XB", std::string("XBIN\x1A", 5) + std::string(6, '\0'));
  dir.Write("E.BIN", "");
  for (const char* name : {"Z.XB", "E.BIN"}) {
    SCOPED_TRACE(name);
    const Rendered r = Render(dir, name);
    EXPECT_EQ(r.Result.ExitCode, 1);
    EXPECT_NE(r.Result.Message.find("nothing in it to draw"), std::string::npos) << r.Result.Message;
    EXPECT_EQ(r.Result.Message.find('\n'), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.Path() / (std::string(name) + ".png")));
  }
}

}  // namespace
