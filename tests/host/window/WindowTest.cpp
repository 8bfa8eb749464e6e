// The window front end, under a virtual X server that the test starts.
#include <gtest/gtest.h>

#ifdef KESTREL_HAVE_SDL2

#include <SDL.h>

#include <chrono>
#include <cstring>

#include "host/FrontEnds.h"
#include "host/window/Window.h"
#include "platform/Platform.h"
#include "support/MonitorFixture.h"
#include "support/VirtualDisplay.h"

#ifdef __SANITIZE_ADDRESS__
// D-Bus, which SDL starts for the desktop's services, keeps blocks until the
// process ends by design.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {

using monitor_test::VirtualDisplay;
using pc::window::PcKey;
using pc::window::Rect;

// ---- the pieces that need no display

TEST(WindowLayout, PicturesFillA43AreaAndPreferWholeScales) {
  struct Case {
    int WindowW, WindowH, PictureW, PictureH;
    Rect Expected;
  };
  const Case cases[] = {
      {720, 540, 720, 400, {0, 0, 720, 540}},       // text: 4:3, dots 1.35 times as tall
      {1000, 500, 720, 400, {167, 0, 666, 500}},    // letterboxed left and right
      {800, 900, 720, 400, {0, 150, 800, 600}},     // and above and below
      {1920, 1080, 720, 400, {240, 0, 1440, 1080}}, // no whole scale near 4:3
      {1600, 1200, 320, 200, {0, 0, 1600, 1200}},   // 5x6 is exactly 4:3
      {1280, 960, 320, 240, {0, 0, 1280, 960}},     // 4x4
      {1920, 1080, 320, 200, {320, 40, 1280, 1000}},// 4x5, within a few per cent of 4:3
      {640, 480, 360, 240, {0, 0, 640, 480}},
      {0, 0, 720, 400, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::window::FitPicture(c.WindowW, c.WindowH, c.PictureW, c.PictureH), c.Expected)
        << c.WindowW << "x" << c.WindowH << " showing " << c.PictureW << "x" << c.PictureH;
}

TEST(WindowLayout, SquarePixelsTakeTheLargestWholeScaleThatFits) {
  struct Case {
    int WindowW, WindowH, PictureW, PictureH;
    Rect Expected;
  };
  const Case cases[] = {
      {720, 540, 720, 400, {0, 70, 720, 400}},       // 1x, where 4:3 would stretch it to 540
      {1920, 1080, 720, 400, {240, 140, 1440, 800}},  // 2x: 3x is too tall
      {1920, 1200, 640, 400, {0, 0, 1920, 1200}},     // 3x exactly
      {1000, 1000, 640, 400, {180, 300, 640, 400}},
      {600, 400, 720, 400, {0, 33, 600, 333}},        // smaller than the picture: shrunk, dots still square
      {1280, 960, 320, 400, {320, 80, 640, 800}},     // a graphics mode's doubled lines stay doubled
      {0, 0, 720, 400, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::window::FitPicture(c.WindowW, c.WindowH, c.PictureW, c.PictureH, true), c.Expected)
        << c.WindowW << "x" << c.WindowH << " showing " << c.PictureW << "x" << c.PictureH;
}

TEST(WindowKeys, KeysThatTypeNoTextMapToPcCodes) {
  struct Case {
    SDL_Keycode Key;
    uint16_t Mod;
    PcKey Expected;
  };
  const Case cases[] = {
      {SDLK_RETURN, 0, {0x0D, 0x1C}},   {SDLK_KP_ENTER, 0, {0x0D, 0x1C}},
      {SDLK_ESCAPE, 0, {0x1B, 0x01}},   {SDLK_BACKSPACE, 0, {0x08, 0x0E}},
      {SDLK_TAB, 0, {0x09, 0x0F}},      {SDLK_TAB, KMOD_LSHIFT, {0x00, 0x0F}},
      {SDLK_UP, 0, {0, 0x48}},          {SDLK_DOWN, 0, {0, 0x50}},
      {SDLK_LEFT, 0, {0, 0x4B}},        {SDLK_RIGHT, 0, {0, 0x4D}},
      {SDLK_LEFT, KMOD_LCTRL, {0, 0x73}}, {SDLK_RIGHT, KMOD_RCTRL, {0, 0x74}},
      {SDLK_PAGEUP, 0, {0, 0x49}},      {SDLK_PAGEDOWN, 0, {0, 0x51}},
      {SDLK_HOME, 0, {0, 0x47}},        {SDLK_END, 0, {0, 0x4F}},
      {SDLK_INSERT, 0, {0, 0x52}},      {SDLK_DELETE, 0, {0, 0x53}},
      {SDLK_KP_8, 0, {0, 0x48}},        {SDLK_KP_3, 0, {0, 0x51}},  // Num Lock off
      {SDLK_F1, 0, {0, 0x3B}},          {SDLK_F10, 0, {0, 0x44}},
      {SDLK_F1, KMOD_LSHIFT, {0, 0x54}}, {SDLK_F2, KMOD_LCTRL, {0, 0x5F}},
      {SDLK_F3, KMOD_LALT, {0, 0x6A}},  {SDLK_F11, 0, {0, 0x85}},
      {SDLK_F12, 0, {0, 0x86}},
  };
  for (const Case& c : cases) {
    const std::optional<PcKey> key = pc::window::SpecialKey(c.Key, c.Mod);
    ASSERT_TRUE(key.has_value()) << SDL_GetKeyName(c.Key);
    EXPECT_EQ(*key, c.Expected) << SDL_GetKeyName(c.Key);
  }
  // Keys that type are left to text input; so is the keypad with Num Lock on.
  for (SDL_Keycode k : {SDLK_a, SDLK_PLUS, SDLK_KP_PLUS, SDLK_KP_MINUS, SDLK_SPACE})
    EXPECT_FALSE(pc::window::SpecialKey(k, 0).has_value()) << SDL_GetKeyName(k);
  EXPECT_FALSE(pc::window::SpecialKey(SDLK_KP_8, KMOD_NUM).has_value());
}

TEST(WindowKeys, AWheelNotchIsThreeRowsUpOrDown) {
  const PcKey up{0, 0x48}, down{0, 0x50};
  struct Case {
    int Notches;
    std::vector<PcKey> Keys;
  };
  const Case cases[] = {
      {0, {}},
      {1, {up, up, up}},
      {-1, {down, down, down}},
      {2, std::vector<PcKey>(6, up)},
      {-5, std::vector<PcKey>(15, down)},
      {-40, std::vector<PcKey>(15, down)},  // no more than the ring holds
  };
  for (const Case& c : cases) EXPECT_EQ(pc::window::WheelKeys(c.Notches), c.Keys) << c.Notches;
}

TEST(WindowKeys, ScanCodesFollowTheKeyNotTheCharacter) {
  EXPECT_EQ(pc::window::ScanOfPosition(SDL_SCANCODE_A), 0x1E);
  EXPECT_EQ(pc::window::ScanOfPosition(SDL_SCANCODE_Z), 0x2C);
  EXPECT_EQ(pc::window::ScanOfPosition(SDL_SCANCODE_1), 0x02);
  EXPECT_EQ(pc::window::ScanOfPosition(SDL_SCANCODE_0), 0x0B);
  EXPECT_EQ(pc::window::ScanOfPosition(SDL_SCANCODE_MINUS), 0x0C);
  EXPECT_EQ(pc::window::ScanOfPosition(SDL_SCANCODE_EQUALS), 0x0D);  // '=' and '+'
  EXPECT_EQ(pc::window::ScanOfPosition(SDL_SCANCODE_KP_PLUS), 0x4E);
  EXPECT_EQ(pc::window::ScanOfPosition(SDL_SCANCODE_KP_MINUS), 0x4A);
  EXPECT_EQ(pc::window::ScanOfPosition(SDL_SCANCODE_SPACE), 0x39);
  EXPECT_EQ(pc::window::ScanOfPosition(SDL_SCANCODE_F1), 0);
  // Without a key to go by, the US key that types the character.
  EXPECT_EQ(pc::window::ScanOfCharacter('g'), 0x22);
  EXPECT_EQ(pc::window::ScanOfCharacter('G'), 0x22);
  EXPECT_EQ(pc::window::ScanOfCharacter(';'), 0x27);
  EXPECT_EQ(pc::window::ScanOfCharacter(':'), 0x27);
  EXPECT_EQ(pc::window::ScanOfCharacter('+'), 0x0D);
  EXPECT_EQ(pc::window::ScanOfCharacter(' '), 0x39);
  for (int c = 0x20; c < 0x7F; ++c) EXPECT_NE(pc::window::ScanOfCharacter(uint8_t(c)), 0) << char(c);
  EXPECT_EQ(pc::window::Cp437OfUnicode(U'A'), 'A');
  EXPECT_EQ(pc::window::Cp437OfUnicode(U'\u00E9'), 0x82);  // e acute
  EXPECT_EQ(pc::window::Cp437OfUnicode(U'\u00DF'), 0xE1);  // sharp s
  EXPECT_EQ(pc::window::Cp437OfUnicode(U'\u20AC'), -1);    // no euro sign in 437
  EXPECT_EQ(pc::window::Cp437OfUnicode(U'\n'), -1);
}

// An environment variable set for one scope, then put back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(WindowWithoutDisplay, SaysWhyThereIsNoWindow) {
  ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", "x11");
  std::string whyNot;
  EXPECT_EQ(pc::CreateWindowFrontEnd(whyNot), nullptr);
  EXPECT_NE(whyNot.find("no display"), std::string::npos) << whyNot;
}

TEST(WindowWithoutDisplay, ADisplayThatDoesNotAnswerGivesNoInvisibleWindow) {
  ScopedEnv display("DISPLAY", ":9876"), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr),
      runtime("XDG_RUNTIME_DIR", nullptr);
  std::string whyNot;
  EXPECT_EQ(pc::CreateWindowFrontEnd(whyNot), nullptr);
  EXPECT_NE(whyNot.find("cannot open display ':9876'"), std::string::npos) << whyNot;
}

// ---- the window itself

class WindowFrontEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string xvfb = monitor_test::FindInPath("Xvfb");
    if (xvfb.empty()) return;
    display_ = new VirtualDisplay(xvfb);
    if (!display_->Name().empty()) display_->Use();
#ifdef __SANITIZE_ADDRESS__
    // Mesa's software GL, which Xvfb would draw with, leaks when it is
    // unloaded; under the leak checker draw without GL.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
#endif
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    if (display_ == nullptr) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(display_->Name().empty()) << "Xvfb did not start";
    machine_.Boot();
    std::string whyNot;
    window_ = pc::window::WindowFrontEnd::Open(whyNot);
    ASSERT_NE(window_, nullptr) << whyNot;
    machine_.SetFrontEnd(window_.get());
    window_->Start(machine_);
  }
  void TearDown() override { machine_.SetFrontEnd(nullptr); }

  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void KeyDown(SDL_Keycode key, SDL_Scancode scancode, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    Push(e);
  }
  void Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    Push(e);
  }
  // The keys in the BIOS buffer, taken out of it.
  std::vector<PcKey> TakeKeys() {
    std::vector<PcKey> keys;
    auto word = [](uint16_t offset) {
      uint16_t v;
      std::memcpy(&v, RealPointer(0x40, offset), 2);
      return v;
    };
    uint16_t head = word(0x1A);
    const uint16_t tail = word(0x1C);
    while (head != tail) {
      const uint8_t* slot = RealPointer(0x40, head);
      keys.push_back(PcKey{slot[0], slot[1]});
      head = uint16_t(head + 2 == 0x3E ? 0x1E : head + 2);
    }
    std::memcpy(RealPointer(0x40, 0x1A), &head, 2);
    return keys;
  }

  // Every window pixel inside the picture's area shows the dot it covers;
  // where rounding may put a boundary either side, the neighbouring dot is
  // accepted too. Outside the area the window is black.
  void ExpectWindowShows(const pc::Picture& picture, bool squarePixels = false) {
    pc::Picture seen;
    ASSERT_TRUE(window_->ReadWindow(seen));
    const Rect area = window_->PictureArea();
    EXPECT_EQ(area, pc::window::FitPicture(seen.Width, seen.Height, picture.Width, picture.Height, squarePixels));
    ASSERT_GT(area.W, 0);
    EXPECT_NEAR(double(area.W) / area.H, squarePixels ? double(picture.Width) / picture.Height : 4.0 / 3.0, 0.01);
    int wrong = 0, lit = 0;
    for (int y = 0; y < seen.Height; ++y)
      for (int x = 0; x < seen.Width; ++x) {
        const uint32_t got = monitor_test::At(seen, x, y);
        if (x < area.X || x >= area.X + area.W || y < area.Y || y >= area.Y + area.H) {
          wrong += got != 0;
          continue;
        }
        const double sx = (x - area.X + 0.5) * picture.Width / area.W;
        const double sy = (y - area.Y + 0.5) * picture.Height / area.H;
        bool ok = false;
        for (double dx : {0.0, -0.5, 0.5})
          for (double dy : {0.0, -0.5, 0.5}) {
            const int px = std::clamp(int(sx + dx), 0, picture.Width - 1);
            const int py = std::clamp(int(sy + dy), 0, picture.Height - 1);
            ok = ok || monitor_test::At(picture, px, py) == got;
          }
        wrong += !ok;
        lit += got != 0;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lit, 500) << "the boot prompt is on the screen";
  }

  static VirtualDisplay* display_;
  pc::Machine machine_;
  std::unique_ptr<pc::window::WindowFrontEnd> window_;
};
VirtualDisplay* WindowFrontEndTest::display_ = nullptr;

TEST_F(WindowFrontEndTest, ShowsTheHeadlessPictureScaledTo43) {
  const pc::Picture headless = pc::ComposePicture(machine_.Display());
  ASSERT_EQ(window_->Shown().Width, 720);
  ASSERT_EQ(window_->Shown().Height, 400);
  EXPECT_EQ(window_->Shown().Pixels, headless.Pixels);

  ExpectWindowShows(headless);
}

TEST_F(WindowFrontEndTest, DrawsWithoutOpenGlThatTheCpuWouldRasterise) {
  // Xvfb has no GPU: its OpenGL is Mesa's, drawn by the CPU.
  EXPECT_EQ(window_->RendererName(), "software");
}

TEST_F(WindowFrontEndTest, ComposesAgainOnlyWhenTheScreenChanges) {
  const uint64_t first = window_->PicturesComposed();
  for (int i = 0; i < 5; ++i) window_->Present(machine_);
  EXPECT_EQ(window_->PicturesComposed(), first);

  uint8_t* text = machine_.TextMemory();
  text[(24 * 80 + 79) * 2] = 0xDB;
  text[(24 * 80 + 79) * 2 + 1] = 0x4E;
  window_->Present(machine_);
  EXPECT_EQ(window_->PicturesComposed(), first + 1);
  EXPECT_EQ(window_->Shown().Pixels, pc::ComposePicture(machine_.Display()).Pixels);
  EXPECT_EQ(monitor_test::At(window_->Shown(), 719, 399), monitor_test::TextColour(14));
  ExpectWindowShows(window_->Shown());
}

TEST_F(WindowFrontEndTest, TheMonitorsSquarePixelsShowThePictureUnstretchedAndBack) {
  const pc::Picture headless = pc::ComposePicture(machine_.Display());
  SetMonitorSquarePixels(true);
  window_->Present(machine_);
  EXPECT_EQ(window_->Shown().Pixels, headless.Pixels);
  ExpectWindowShows(headless, true);
  SetMonitorSquarePixels(false);
  window_->Present(machine_);
  ExpectWindowShows(headless);
}

TEST_F(WindowFrontEndTest, AGraphicsModeFillsThe43AreaToo) {
  Registers r;
  r.AX = 0x0013;
  Int10(r);
  for (uint32_t offset = 0; offset < 64000; ++offset) WriteVideoByte(uint16_t(offset), uint8_t(offset / 320 + offset % 7));
  window_->Present(machine_);
  const pc::Picture headless = pc::ComposePicture(machine_.Display());
  ASSERT_EQ(headless.Width, 320);
  ASSERT_EQ(headless.Height, 400);  // 200 lines, each shown twice
  EXPECT_EQ(window_->Shown().Pixels, headless.Pixels);
  ExpectWindowShows(headless);
}

TEST_F(WindowFrontEndTest, TypedKeysReachTheBiosBufferAsPcCodes) {
  TakeKeys();
  KeyDown(SDLK_UP, SDL_SCANCODE_UP);
  KeyDown(SDLK_F10, SDL_SCANCODE_F10);
  KeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN);
  KeyDown(SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LSHIFT);
  Text("+");
  KeyDown(SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NUM);
  Text("+");
  KeyDown(SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, KMOD_NUM);
  Text("-");
  KeyDown(SDLK_g, SDL_SCANCODE_G, KMOD_LSHIFT);
  Text("G");
  KeyDown(SDLK_SPACE, SDL_SCANCODE_SPACE);
  Text(" ");
  Text("\xC3\xA9");  // e acute, from an input method: no key to go by
  KeyDown(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  window_->PollInput(machine_);
  const std::vector<PcKey> expected = {{0, 0x48},    {0, 0x44},    {0x0D, 0x1C}, {'+', 0x0D},
                                       {'+', 0x4E},  {'-', 0x4A},  {'G', 0x22},  {' ', 0x39},
                                       {0x82, 0x00}, {0x1B, 0x01}};
  EXPECT_EQ(TakeKeys(), expected);

  // And as the program reads them: an extended key as 0, then its scan code.
  KeyDown(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
  Text("x");
  window_->PollInput(machine_);
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 0x51);
  EXPECT_EQ(ReadKey(), 'x');
}

TEST_F(WindowFrontEndTest, TheMouseWheelScrollsAsUpAndDownDo) {
  TakeKeys();
  const auto wheel = [this](int y, float precise) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDL_GetWindowID(window_->NativeWindow());
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.y = y;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    e.wheel.preciseY = precise;
#endif
    Push(e);
  };
  wheel(1, 1.0f);
  wheel(-2, -2.0f);
  window_->PollInput(machine_);
  const PcKey up{0, 0x48}, down{0, 0x50};
  EXPECT_EQ(TakeKeys(), (std::vector<PcKey>{up, up, up, down, down, down, down, down, down}));
#if SDL_VERSION_ATLEAST(2, 0, 18)
  // A touchpad's parts of a notch add up to one.
  wheel(0, 0.5f);
  window_->PollInput(machine_);
  EXPECT_EQ(TakeKeys(), std::vector<PcKey>{});
  wheel(0, 0.5f);
  window_->PollInput(machine_);
  EXPECT_EQ(TakeKeys(), (std::vector<PcKey>{up, up, up}));
#endif
}

// Under this X server no window manager answers a full-screen request; the
// window must cover the screen all the same, and come back as it was.
TEST_F(WindowFrontEndTest, AltEnterAndF11FillTheScreenKeeping43) {
  SDL_Window* native = window_->NativeWindow();
  SDL_Rect screen;
  ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
  const Rect windowed = window_->Placement();
  ASSERT_LT(windowed.W, screen.w);
  // Lets the X server and SDL settle, a frame at a time, as the machine would.
  auto settle = [&] {
    for (int i = 0; i < 20; ++i) {
      SDL_Delay(20);
      window_->PollInput(machine_);
      window_->Present(machine_);
    }
  };
  struct Toggle {
    SDL_Keycode Key;
    SDL_Scancode Scan;
    uint16_t Mod;
  };
  TakeKeys();
  for (const Toggle& t : {Toggle{SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT}, Toggle{SDLK_F11, SDL_SCANCODE_F11, 0},
                          Toggle{SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT}}) {
    KeyDown(t.Key, t.Scan, t.Mod);
    settle();
    EXPECT_TRUE(window_->FullScreen()) << SDL_GetKeyName(t.Key);
    // The X server's window, not only SDL's idea of it, covers the screen.
    EXPECT_EQ(window_->Placement(), (Rect{screen.x, screen.y, screen.w, screen.h})) << SDL_GetKeyName(t.Key);
    int w, h;
    SDL_GetRendererOutputSize(SDL_GetRenderer(native), &w, &h);
    EXPECT_EQ(w, screen.w);
    EXPECT_EQ(h, screen.h);
    ExpectWindowShows(window_->Shown());
    EXPECT_EQ(window_->PictureArea(), (Rect{0, 32, 1280, 960}));

    KeyDown(t.Key, t.Scan, t.Mod);
    settle();
    EXPECT_FALSE(window_->FullScreen());
    EXPECT_EQ(window_->Placement(), windowed) << SDL_GetKeyName(t.Key);
    ExpectWindowShows(window_->Shown());
  }
  EXPECT_TRUE(TakeKeys().empty());
  // With a modifier, F11 is a key of the PC's.
  KeyDown(SDLK_F11, SDL_SCANCODE_F11, KMOD_LSHIFT);
  window_->PollInput(machine_);
  EXPECT_FALSE(window_->FullScreen());
  EXPECT_EQ(TakeKeys(), (std::vector<PcKey>{{0, 0x87}}));
}

TEST_F(WindowFrontEndTest, ClosingTheWindowAsksTheMachineToQuit) {
  TakeKeys();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(window_->NativeWindow());
  Push(e);
  window_->PollInput(machine_);
  // The machine answers every key test with Esc from now on.
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 0x1B);
}

int64_t Monotonic() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TEST_F(WindowFrontEndTest, WaitingSleepsUntilTheDeadlineOrAKey) {
  window_->PollInput(machine_);
  int64_t start = Monotonic();
  window_->WaitUntil(machine_, start + 60'000'000);
  EXPECT_GE(Monotonic() - start, 50'000'000) << "returned early with no input";

  KeyDown(SDLK_DOWN, SDL_SCANCODE_DOWN);
  start = Monotonic();
  window_->WaitUntil(machine_, start + 5'000'000'000);
  EXPECT_LT(Monotonic() - start, 2'000'000'000) << "a key ends the wait";
  EXPECT_EQ(TakeKeys(), (std::vector<PcKey>{{0, 0x50}}));
}

}  // namespace

#else

TEST(WindowFrontEnd, NeedsSdl2) { GTEST_SKIP() << "built without SDL2"; }

#endif
