// A real sixel terminal: xterm as a VT340 under Xvfb, with Kestrel inside
// it choosing sixel from xterm's own replies. A screenshot of the screen
// must show the png: capture of the same moment, as sixel's colours come
// back through xterm's percent to 8-bit rounding.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/PngRead.h"
#include "support/TempDir.h"
#include "support/VirtualDisplay.h"

namespace {

using monitor_test::FindInPath;
using testing_support::TempDir;

// A child process, ended with the test.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, const char*>>& environment,
        const std::string& output = "/dev/null") {
    pid_ = ::fork();
    if (pid_ == 0) {
      for (const auto& [name, value] : environment) {
        if (value != nullptr) ::setenv(name.c_str(), value, 1);
        else ::unsetenv(name.c_str());
      }
      if (std::freopen(output.c_str(), "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
        ::_exit(126);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !done_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Waits for the end, at most timeoutMs; true if it ended.
  bool Wait(int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return done_ = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
};

uint32_t Big32(const std::vector<uint8_t>& d, std::size_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

// An X window dump of a 24-bit TrueColor screen, as xwd writes it.
bool ReadXwd(const std::string& path, pc::Picture& picture) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 100) return false;
  const uint32_t headerSize = Big32(d, 0), width = Big32(d, 16), height = Big32(d, 20), byteOrder = Big32(d, 28),
                 bitsPerPixel = Big32(d, 44), bytesPerLine = Big32(d, 48), colours = Big32(d, 76);
  if (bitsPerPixel != 32 || width == 0 || height == 0) return false;
  const std::size_t start = std::size_t(headerSize) + std::size_t(colours) * 12;
  if (d.size() < start + std::size_t(bytesPerLine) * height) return false;
  picture.Width = int(width);
  picture.Height = int(height);
  picture.Pixels.resize(std::size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = d.data() + start + std::size_t(y) * bytesPerLine + std::size_t(x) * 4;
      const uint32_t v = byteOrder == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                        : uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
      picture.Pixels[std::size_t(y) * width + x] = v & 0xFFFFFF;
    }
  return true;
}

// Each channel within what sixel's percent and xterm's rounding move it.
bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16}) {
    const int d = int(a >> shift & 255) - int(b >> shift & 255);
    if (d > 3 || d < -3) return false;
  }
  return true;
}

uint32_t At(const pc::Picture& p, int x, int y) { return p.Pixels[std::size_t(y) * std::size_t(p.Width) + std::size_t(x)]; }

// Pixels of the screenshot that differ from the picture at scale times its
// size with its top-left at (left, top); a sample of every step-th pixel.
int Differences(const pc::Picture& shot, const pc::Picture& picture, int scale, int left, int top, int step) {
  int wrong = 0;
  for (int y = 0; y < picture.Height * scale; y += step)
    for (int x = 0; x < picture.Width * scale; x += step)
      wrong += !Near(At(shot, left + x, top + y), At(picture, x / scale, y / scale));
  return wrong;
}

// Takes screenshots until one shows the picture, for a few seconds: where it
// is (searched near the top-left corner when `search`), and how many
// pixels differ there at the last look.
struct Found {
  int Scale = 0, Left = 0, Top = 0, Wrong = -1;
};
Found LookFor(const std::string& xwd, const std::string& display, const std::string& shot, const pc::Picture& picture,
              Found at) {
  pc::Picture screen;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    Child dump({xwd, "-root", "-silent"}, {{"DISPLAY", display.c_str()}}, shot);
    if (!dump.Wait(10000) || !ReadXwd(shot, screen)) return at;
    if (at.Scale == 0) {
      // xterm's window and border decide where: a sparse sample first.
      Found best;
      for (int scale = 1; scale <= 2; ++scale)
        for (int top = 0; top + picture.Height * scale <= screen.Height && top < 200; ++top)
          for (int left = 0; left + picture.Width * scale <= screen.Width && left < 200; ++left) {
            const int wrong = Differences(screen, picture, scale, left, top, 37);
            if (best.Wrong < 0 || wrong < best.Wrong) best = {scale, left, top, wrong};
          }
      if (best.Wrong == 0) at = best;
    }
    if (at.Scale != 0) {
      at.Wrong = Differences(screen, picture, at.Scale, at.Left, at.Top, 1);
      if (at.Wrong == 0) return at;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return at;
}

// Waits for a file, at most a bounded time.
bool Appears(const std::string& path, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // written whole
  return std::filesystem::exists(path);
}

TEST(XtermSixel, TheScreenshotShowsThePngCaptureWholeAndAfterAChange) {
  const std::string xvfb = FindInPath("Xvfb"), xterm = FindInPath("xterm"), xwd = FindInPath("xwd");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
  if (xterm.empty()) GTEST_SKIP() << "xterm is not installed";
  if (xwd.empty()) GTEST_SKIP() << "xwd (x11-apps) is not installed";
  monitor_test::VirtualDisplay display(xvfb);
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";

  TempDir dir;
  for (const char* name : {"A.ANS", "B.ANS", "C.ANS"}) dir.Write(name, "x");
  const std::string first = dir.Str() + "/first.png", second = dir.Str() + "/second.png",
                    shot = dir.Str() + "/screen.xwd";
  // A terminal of its own, outside any multiplexer the tests run in; the
  // selection moves down the list once (a few rows change), and the
  // picture stays on the screen while the test looks at it.
  Child terminal({xterm, "-ti", "vt340", "-geometry", "130x36+0+0", "-e", KESTREL_BINARY, "--display=terminal",
                  "--mount=D:" + dir.Str(), dir.Str(),
                  "--keys=wait:3000 png:" + first + " wait:2000 Down wait:1000 png:" + second + " wait:60000"},
                 {{"DISPLAY", display.Name().c_str()}, {"TMUX", nullptr}, {"STY", nullptr}});
  ASSERT_TRUE(Appears(first, 30000)) << "Kestrel in xterm took no capture";
  pc::Picture picture;
  ASSERT_TRUE(testing_support::ReadPngFile(first, picture));
  const Found whole = LookFor(xwd, display.Name(), shot, picture, {});
  ASSERT_NE(whole.Scale, 0) << "the picture is not on the screen";
  EXPECT_EQ(whole.Wrong, 0) << "at " << whole.Left << "," << whole.Top << " scale " << whole.Scale;

  ASSERT_TRUE(Appears(second, 30000));
  pc::Picture changed;
  ASSERT_TRUE(testing_support::ReadPngFile(second, changed));
  ASSERT_NE(changed.Pixels, picture.Pixels) << "the selection did not move";
  const Found after = LookFor(xwd, display.Name(), shot, changed, whole);
  EXPECT_EQ(after.Wrong, 0) << "after the change";
}

}  // namespace
