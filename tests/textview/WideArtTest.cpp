// A picture wider than the screen in the text viewer: its rows at the file's
// width in a longer line of text memory (the CRTC offset), the screen panned
// over it by the start address and the attribute controller's pixel
// panning, in steps of a few pixels a frame. Checked on the pictures the
// monitor shows against --render of the whole picture, and in the registers
// frame by frame; an 80-column file beside it is shown as ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// Rows of `width` cells, each cell its own letter and colours, wrapped at the
// width by the loop (no line ends), then a short row ended by CR LF.
std::string WideArt(int width, int rows) {
  std::string s;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < width; ++c) {
      if (c % 10 == 0) s += "\x1b[0;" + std::to_string(30 + (c / 10 + r) % 8) + ";" + std::to_string(40 + (c / 10) % 8) + "m";
      s += char('A' + (c * 7 + r) % 26);
    }
  }
  s += "\x1b[0mend\r\n";
  return s;
}

pc::Picture RenderOf(const TempDir& dir, const std::string& name) {
  launcher::RenderJob job;
  job.File.Is = launcher::Place::Kind::File;
  job.File.Directory = fs::canonical(dir.Path()).string();
  job.File.Name = name;
  job.Output = (dir.Path() / (name + ".png")).string();
  const launcher::RenderResult result = launcher::RenderToPng(job);
  EXPECT_EQ(result.ExitCode, 0) << result.Message;
  pc::Picture picture;
  EXPECT_TRUE(testing_support::ReadPngFile(job.Output, picture));
  return picture;
}

// The screen's 720 x 400 dots: rows 0-24 of the picture from dot x on.
void ExpectScreenAt(const pc::Picture& screen, const pc::Picture& picture, int x, const std::string& what) {
  ASSERT_EQ(screen.Width, 720) << what;
  ASSERT_EQ(screen.Height, 400) << what;
  ASSERT_GE(picture.Height, 400) << what;
  ASSERT_LE(x + 720, picture.Width) << what;
  int wrong = 0;
  for (int y = 0; y < 400 && wrong < 3; ++y)
    for (int i = 0; i < 720; ++i)
      if (screen.Pixels[std::size_t(y) * 720 + std::size_t(i)] !=
          picture.Pixels[std::size_t(y) * std::size_t(picture.Width) + std::size_t(x + i)]) {
        ADD_FAILURE() << what << ": dot " << i << ", line " << y << " differs from the picture's dot " << x + i;
        ++wrong;
        break;
      }
}

// The screen's left edge in dots, start address and pixel panning taken
// together, each time the attribute controller is written (the panning goes
// last, after the retrace began); the offset register at every retrace.
class PanWatch : public pc::Probe {
 public:
  explicit PanWatch(pc::Machine& m) : machine(m) {}
  // The controller takes an index and then its data, from the state a read
  // of the input status register leaves.
  void OnPortRead(uint16_t port, uint8_t) override {
    if (port == 0x3DA) dataNext = false;
  }
  // The probe hears a write before it is made: the value is the new panning.
  void OnPortWrite(uint16_t port, uint8_t value) override {
    if (port != 0x3C0) return;
    dataNext = !dataNext;
    if (dataNext) {
      index = value & 0x1F;
      return;
    }
    if (index != 0x13) return;
    const int start = machine.Crtc(0x0C) << 8 | machine.Crtc(0x0D);
    const int pan = value & 0x0F;
    const int x = start * 9 + (pan < 8 ? pan + 1 : 0);
    if (Edges.empty() || Edges.back() != x) Edges.push_back(x);
  }
  void OnRetraceStart() override { Offsets.push_back(machine.Crtc(0x13)); }
  std::vector<int> Edges = {0};  // the mode's own edge, then each new one in order
  std::vector<int> Offsets;  // the offset register at each retrace

 private:
  pc::Machine& machine;
  bool dataNext = false;
  int index = 0;
};

struct ViewerRun {
  std::vector<pc::Picture> Screens;
  std::vector<int> Edges;
  std::vector<int> Offsets;
  int Exit = -1;
};

// The main screen's list, then Enter on the file under the cursor; a png:
// capture after each of "keys".
ViewerRun View(const TempDir& dir, const std::string& before, const std::vector<std::string>& keys,
         const std::string& after = "") {
  std::string script = before + " Enter wait:500";
  for (std::size_t i = 0; i < keys.size(); ++i)
    script += " " + keys[i] + " png:" + (dir.Path() / ("screen" + std::to_string(i) + ".png")).string();
  script += " Esc wait:2000 " + after + " Esc";
  pc::MachineConfig config;
  config.Mounts = {{'D', dir.Str()}};
  config.StartDirectory = dir.Str();
  config.HostPathSet = true;
  testing_support::ScriptedMachine machine(config, script);
  PanWatch watch(machine);
  machine.SetProbe(&watch);
  ViewerRun run;
  run.Exit = machine.Run(KestrelMain);
  EXPECT_EQ(run.Exit, 0) << machine.LastEnd().Message;
  run.Screens.resize(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    EXPECT_TRUE(testing_support::ReadPngFile(dir.Path() / ("screen" + std::to_string(i) + ".png"), run.Screens[i]));
  run.Edges = watch.Edges;
  run.Offsets = watch.Offsets;
  return run;
}

std::string WideFile(int width, int rows) {
  testing_support::SauceFields sauce;
  sauce.Title = "wide";
  sauce.TInfo1 = uint16_t(width);
  return testing_support::WithSauce(WideArt(width, rows), sauce);
}

TEST(WideArt, A160ColumnPicturePansToTheRightEdgeAndBack) {
  TempDir dir;
  dir.Write("WIDE.ANS", WideFile(160, 40));
  const pc::Picture picture = RenderOf(dir, "WIDE.ANS");
  // --render draws the whole width: 160 cells of 9 dots, 40 rows and "end".
  ASSERT_EQ(picture.Width, 1440);
  ASSERT_EQ(picture.Height, 41 * 16);

  const ViewerRun run = View(dir, "", {"Home", "Right", "Right", "CtrlRight", "Right", "Left", "CtrlLeft", "'t'", "'K'", "'s'"});
  ASSERT_EQ(run.Screens.size(), 10u);
  ExpectScreenAt(run.Screens[0], picture, 0, "Home");
  ExpectScreenAt(run.Screens[1], picture, 72, "Right");
  ExpectScreenAt(run.Screens[2], picture, 144, "Right again");
  ExpectScreenAt(run.Screens[3], picture, 720, "Ctrl+Right: the right edge");
  ExpectScreenAt(run.Screens[4], picture, 720, "Right at the right edge");
  ExpectScreenAt(run.Screens[5], picture, 648, "Left");
  ExpectScreenAt(run.Screens[6], picture, 0, "Ctrl+Left: the left edge");
  // The letters that share the keys' codes do the same.
  ExpectScreenAt(run.Screens[7], picture, 720, "t as Ctrl+Right");
  ExpectScreenAt(run.Screens[8], picture, 648, "K as Left");
  ExpectScreenAt(run.Screens[9], picture, 0, "s as Ctrl+Left");

  // The line is 160 cells in text memory while the picture is shown, and the
  // mode's own 80 again on the main screen after it.
  ASSERT_FALSE(run.Offsets.empty());
  EXPECT_EQ(run.Offsets.back(), 40);
  EXPECT_NE(std::find(run.Offsets.begin(), run.Offsets.end(), 80), run.Offsets.end());
  // Every frame moves the edge by a few dots: 4 for Left and Right, 16 for
  // the edges, never a jump of a whole screen.
  ASSERT_GE(run.Edges.size(), 2u);
  EXPECT_EQ(run.Edges.back(), 0);
  int most = 0, pannedBy4 = 0;
  for (std::size_t i = 1; i < run.Edges.size(); ++i) {
    const int step = std::abs(run.Edges[i] - run.Edges[i - 1]);
    most = std::max(most, step);
    if (step == 4) ++pannedBy4;
  }
  EXPECT_EQ(most, 16);
  // Right, Right, then Left and K: 4 x 72 dots at 4 a frame (the Right at
  // the right edge moves nothing).
  EXPECT_EQ(pannedBy4, 4 * 18);
  EXPECT_NE(std::find(run.Edges.begin(), run.Edges.end(), 720), run.Edges.end());
  EXPECT_EQ(*std::max_element(run.Edges.begin(), run.Edges.end()), 720);
}

// The widest picture the viewers hold, in the 50-row viewer: 50 lines of 256
// cells and the panning to the edge fit the 32 KB text window.
TEST(WideArt, A255ColumnPictureInFiftyRowsReachesItsRightEdge) {
  TempDir dir;
  dir.Write("WIDE.ANS", WideFile(255, 60));
  launcher::RenderJob job;
  job.File.Is = launcher::Place::Kind::File;
  job.File.Directory = fs::canonical(dir.Path()).string();
  job.File.Name = "WIDE.ANS";
  job.Output = (dir.Path() / "WIDE.png").string();
  job.Rows = 50;
  ASSERT_EQ(launcher::RenderToPng(job).ExitCode, 0);
  pc::Picture picture;
  ASSERT_TRUE(testing_support::ReadPngFile(job.Output, picture));
  ASSERT_EQ(picture.Width, 255 * 9);

  const ViewerRun run = View(dir, "F2", {"Home", "CtrlRight"});
  ASSERT_EQ(run.Screens.size(), 2u);
  ASSERT_EQ(run.Screens[1].Height, 400);
  for (int k = 0; k < 2; ++k) {
    const int x = k == 0 ? 0 : (255 - 80) * 9;
    const std::string what = k == 0 ? "Home" : "Ctrl+Right";
    for (int y = 0; y < 400; y += 7)
      for (int i = 0; i < 720; i += 5)
        ASSERT_EQ(run.Screens[std::size_t(k)].Pixels[std::size_t(y) * 720 + std::size_t(i)],
                  picture.Pixels[std::size_t(y) * std::size_t(picture.Width) + std::size_t(x + i)])
            << what << ": dot " << i << ", line " << y;
  }
  EXPECT_NE(std::find(run.Offsets.begin(), run.Offsets.end(), 128), run.Offsets.end());
}

// The 80-column file beside the wide one: its screens are its render's,
// the keys that pan do nothing, and the registers stay the mode's.
TEST(WideArt, The80ColumnNeighbourIsShownAsEver) {
  TempDir dir;
  dir.Write("WIDE.ANS", WideFile(160, 40));
  std::string narrow = WideArt(80, 30);
  dir.Write("NARROW.ANS", narrow);
  const pc::Picture picture = RenderOf(dir, "NARROW.ANS");
  ASSERT_EQ(picture.Width, 720);
  // The wide file first, panned; then its neighbour.
  const ViewerRun run = View(dir, "Down Enter wait:500 CtrlRight Esc wait:2000 Up",
                       {"Home", "Right", "CtrlRight", "'M'", "Left"});
  ASSERT_EQ(run.Screens.size(), 5u);
  for (std::size_t i = 0; i < run.Screens.size(); ++i) ExpectScreenAt(run.Screens[i], picture, 0, "key " + std::to_string(i));
  // The wide file had its line of 160 cells and its pans before.
  EXPECT_NE(std::find(run.Offsets.begin(), run.Offsets.end(), 80), run.Offsets.end());
  EXPECT_EQ(*std::max_element(run.Edges.begin(), run.Edges.end()), 720);
  EXPECT_EQ(run.Edges.back(), 0);
  EXPECT_EQ(run.Offsets.back(), 40);
}

}  // namespace
