// Kestrel in a pseudo-terminal that shows pixels: the terminal's replies to
// the start-up query choose kitty graphics or sixel (or --terminal does),
// and what arrives, decoded by a strict model of such a terminal, is the
// png: capture of the same moment at the fitted scale. Resizing redraws,
// a return from a stop redraws whole; the way out takes the pixels away
// and leaves text.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <thread>

#include "host/terminal/PixelScreen.h"
#include "host/terminal/ScreenModel.h"
#include "host/terminal/Session.h"
#include "host/terminal/Sixel.h"
#include "host/terminal/TerminalPixels.h"
#include "support/PngRead.h"
#include "support/PtyRun.h"
#include "support/TempDir.h"

namespace {

using testing_support::Patience;
using testing_support::PixelScreen;
using testing_support::PtyProcess;
using testing_support::TempDir;

constexpr const char* KittyReply = "\x1b_Gi=31;OK\x1b\\";
constexpr const char* SixelDa1 = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
constexpr const char* PlainDa1 = "\x1b[?62;1;6;22c";

class PixelSession {
 public:
  PixelSession(const TempDir& dir, int columns, int rows, int cellWidth, int cellHeight, std::string answer,
               std::vector<std::string> extra, bool pixelsInSize = true)
      : screen_(columns, rows, cellWidth, cellHeight) {
    screen_.Answer = std::move(answer);
    PtyProcess::Options options;
    options.Arguments = {"--display=terminal"};
    options.Arguments.insert(options.Arguments.end(), extra.begin(), extra.end());
    options.Arguments.push_back("--mount=D:" + dir.Str());
    options.Arguments.push_back(dir.Str());
    options.Columns = columns;
    options.Rows = rows;
    if (pixelsInSize) {
      options.PixelWidth = columns * cellWidth;
      options.PixelHeight = rows * cellHeight;
    }
    process_ = std::make_unique<PtyProcess>(options);
    process_->OnOutput = [this](std::string_view bytes) {
      screen_.Feed(bytes);
      if (!screen_.Outgoing.empty()) {
        process_->Send(screen_.Outgoing);
        screen_.Outgoing.clear();
      }
    };
  }
  PtyProcess& Process() { return *process_; }
  PixelScreen& Screen() { return screen_; }

  // Reads until nothing has come for a while.
  void WaitQuiet(int quietMs = 400) {
    std::size_t seen = process_->Output().size();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience);
    while (std::chrono::steady_clock::now() < end) {
      process_->Pump(quietMs);
      if (process_->Output().size() == seen) return;
      seen = process_->Output().size();
    }
  }

  // The screen shows the capture, fitted as the front end fits it: the
  // pixels that differ, at most.
  int Mismatches(const pc::Picture& capture, bool sixel) {
    const int areaHeight = screen_.Height - (sixel ? pc::SixelEncoder::BottomMargin : 0);
    const pc::PixelFit fit = pc::FitPixels(capture.Width, capture.Height, screen_.Width, areaHeight);
    pc::Picture canvas;
    pc::ScaleNearest(capture, fit, canvas);
    const std::vector<uint32_t> shown = screen_.Shown();
    int wrong = 0;
    for (int y = 0; y < screen_.Height; ++y)
      for (int x = 0; x < screen_.Width; ++x) {
        const bool inside = x >= fit.X && x < fit.X + fit.Width && y >= fit.Y && y < fit.Y + fit.Height;
        const uint32_t want =
            inside ? canvas.Pixels[std::size_t(y - fit.Y) * std::size_t(fit.Width) + std::size_t(x - fit.X)]
                   : testing_support::Unpainted;
        wrong += screen_.At(shown, x, y) != want;
      }
    return wrong;
  }

 private:
  PixelScreen screen_;
  std::unique_ptr<PtyProcess> process_;
};

struct PixelCase {
  const char* Name;
  std::string Answer;
  std::vector<std::string> Extra;
  bool Kitty;
  bool PixelsInSize;  // else the cell size comes from the reply to CSI 16 t
};

class PixelPty : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelPty, TheTerminalShowsThePngCaptureAndGetsTextBackAtTheEnd) {
  const PixelCase& c = GetParam();
  TempDir dir;
  const std::string capture = dir.Str() + "/shot.png";
  std::vector<std::string> extra = c.Extra;
  extra.push_back("--keys=wait:2500 png:" + capture);
  std::string answer = c.Answer;
  if (!c.PixelsInSize) answer = "\x1b[6;18;9t" + answer;
  PixelSession s(dir, 100, 30, 9, 18, answer, extra, c.PixelsInSize);
  ASSERT_TRUE(s.Process().WaitFor([&] { return std::filesystem::exists(capture); }, Patience));
  s.WaitQuiet();
  pc::Picture picture;
  ASSERT_TRUE(testing_support::ReadPngFile(capture, picture));
  ASSERT_EQ(picture.Width, 720);
  EXPECT_EQ(s.Mismatches(picture, !c.Kitty), 0);
  if (c.Kitty) {
    EXPECT_GT(s.Screen().KittyTransmits, 0);
    EXPECT_EQ(s.Screen().SixelImages, 0);
  } else {
    EXPECT_GT(s.Screen().SixelImages, 0);
    EXPECT_EQ(s.Screen().KittyTransmits, 0);
  }
  EXPECT_TRUE(s.Screen().Faults.empty()) << s.Screen().Faults.front();

  // Esc on the main screen leaves: no image stays, and the final screen
  // is text in the shell.
  s.Process().Send("\x1b");
  const int status = s.Process().Wait(Patience);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(s.Screen().OnAlternate);
  EXPECT_EQ(s.Screen().KittyImages(), 0u);
  // At most the frame the way out cut short.
  EXPECT_LE(s.Screen().CutImages, 1);
  for (uint32_t p : s.Screen().Shown()) ASSERT_EQ(p, testing_support::Unpainted);
  // The exit screen's 11-row banner and the rows kept below it.
  const std::string& text = s.Screen().NormalText;
  EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 11) << text;
  EXPECT_TRUE(s.Screen().Faults.empty()) << s.Screen().Faults.front();
}

const PixelCase PixelCases[] = {
    {"KittyAnswered", std::string(KittyReply) + SixelDa1, {}, true, true},
    {"SixelAnswered", SixelDa1, {}, false, true},
    {"SixelAnsweredWithCellSize", SixelDa1, {}, false, false},
    {"KittyAskedOfASilentTerminal", "", {"--terminal=kitty"}, true, true},
    {"SixelAskedOfAKittyTerminal", std::string(KittyReply) + SixelDa1, {"--terminal=sixel"}, false, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, PixelPty, ::testing::ValuesIn(PixelCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PixelPty, AResizeAndAReturnFromAStopRedrawWhole) {
  TempDir dir;
  const std::string first = dir.Str() + "/first.png", second = dir.Str() + "/second.png";
  PixelSession s(dir, 100, 30, 9, 18, std::string(KittyReply) + SixelDa1,
                 {"--keys=wait:2500 png:" + first + " wait:1500 png:" + second});
  ASSERT_TRUE(s.Process().WaitFor([&] { return std::filesystem::exists(first); }, Patience));
  s.WaitQuiet();
  pc::Picture picture;
  ASSERT_TRUE(testing_support::ReadPngFile(first, picture));
  ASSERT_EQ(s.Mismatches(picture, false), 0);

  // Twice the size: the picture at scale 2, sent whole.
  s.Screen() = PixelScreen(200, 60, 9, 18);
  s.Screen().OnAlternate = true;
  s.Process().Resize(200, 60, 1800, 1080);
  ASSERT_TRUE(s.Process().WaitFor([&] { return std::filesystem::exists(second); }, Patience));
  s.WaitQuiet();
  ASSERT_TRUE(testing_support::ReadPngFile(second, picture));
  EXPECT_EQ(s.Mismatches(picture, false), 0);
  EXPECT_EQ(s.Screen().KittySizes.front(), std::make_pair(1440, 800));

  // Back from a stop (Ctrl-Z, which a session of its own cannot take
  // here): the screen is unknown and drawn whole again.
  s.Screen().ResetCounts();
  ::kill(s.Process().Pid(), SIGCONT);
  ASSERT_TRUE(s.Process().WaitFor([&] { return s.Screen().KittyTransmits > 0; }, Patience));
  s.WaitQuiet();
  EXPECT_TRUE(s.Screen().OnAlternate);
  EXPECT_EQ(s.Mismatches(picture, false), 0);
  EXPECT_EQ(s.Screen().KittyImages(), 1u);
  EXPECT_TRUE(s.Screen().Faults.empty()) << s.Screen().Faults.front();
  s.Process().Send("\x1b");
  EXPECT_NE(s.Process().Wait(Patience), -1);
}

// Keys typed while the terminal answers still reach the program: an Esc
// in front of the replies ends it at the main screen.
TEST(PixelPty, AKeyTypedAmongTheRepliesReachesTheProgram) {
  TempDir dir;
  PixelSession s(dir, 100, 30, 9, 18, std::string("\x1b") + SixelDa1, {});
  const int status = s.Process().Wait(Patience);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(s.Screen().Faults.empty()) << s.Screen().Faults.front();
}

// Text asked for: not even the query is sent, whatever the terminal has;
// a terminal that does not name sixel or kitty gets text too.
TEST(PixelPty, TextWhenAskedOrWhenTheTerminalHasNoPixels) {
  for (const bool asked : {true, false}) {
    TempDir dir;
    testing_support::Session s(dir, 80, 25, asked ? std::vector<std::string>{"--terminal=text"}
                                                  : std::vector<std::string>{});
    s.Model().Answer = asked ? std::string(KittyReply) + SixelDa1 : std::string(PlainDa1);
    ASSERT_TRUE(s.WaitForMainScreen()) << s.Model().AllText();
    EXPECT_EQ(s.Model().Queries, asked ? 0 : 5);
    EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
    s.Process().Send("\x1b");
    EXPECT_NE(s.Process().Wait(Patience), -1);
  }
}

}  // namespace

namespace {

// Replies that come after the wait for them (a slow link) are still no
// keys: the Esc that starts kitty's would end the program at once.
TEST(PixelPty, RepliesThatComeLateAreNoKeys) {
  TempDir dir;
  testing_support::Session s(dir, 80, 25);
  ASSERT_TRUE(s.WaitForMainScreen()) << s.Model().AllText();
  s.Process().Send(std::string(KittyReply) + "\x1b[6;20;10t" + SixelDa1);
  // An Esc would have ended it within the time of its fade.
  EXPECT_EQ(s.Process().Wait(2500), -1) << "a reply was taken for keys";
  EXPECT_TRUE(s.Model().Contains(U"Mode: 25 row"));
  // Keys after them still arrive: Esc leaves.
  s.Process().Send("\x1b");
  const int status = s.Process().Wait(Patience);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(s.Model().Faults.empty()) << s.Faults();
}

}  // namespace

namespace {

// A graphics mode through both: the graphics viewer's picture of 256
// colours, shown as the png: capture shows it.
TEST(PixelPty, TheGraphicsViewerIsThePngCaptureToo) {
  for (const bool kitty : {true, false}) {
    TempDir dir;
    // Rows of blocks and shades in changing colours: blended DAC entries.
    std::string file;
    for (int row = 0; row < 30; ++row) {
      file += "\x1b[" + std::to_string(30 + row % 8) + ";" + std::to_string(40 + (row / 3) % 8) + "m";
      for (int c = 0; c < 80; ++c) file += "\xdb\xb0\xb1\xb2 "[(row + c) % 5];
    }
    dir.Write("0.ANS", file);
    const std::string capture = dir.Str() + "/shot.png";
    PixelSession s(dir, 100, 30, 9, 18, kitty ? std::string(KittyReply) + SixelDa1 : std::string(SixelDa1),
                   {"--keys=wait:2500 F2 wait:300 F2 wait:300 Enter wait:4000 png:" + capture});
    ASSERT_TRUE(s.Process().WaitFor([&] { return std::filesystem::exists(capture); }, Patience));
    s.WaitQuiet();
    pc::Picture picture;
    ASSERT_TRUE(testing_support::ReadPngFile(capture, picture));
    EXPECT_EQ(picture.Width, 320) << "not the graphics viewer";
    EXPECT_EQ(s.Mismatches(picture, !kitty), 0) << (kitty ? "kitty" : "sixel");
    EXPECT_TRUE(s.Screen().Faults.empty()) << s.Screen().Faults.front();
    s.Process().Send("\x1b");
  }
}

}  // namespace
