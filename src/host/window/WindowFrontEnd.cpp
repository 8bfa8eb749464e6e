// The window front end. A frame is composed and uploaded only when the
// display state changed, then drawn whole, so a still screen costs a
// fingerprint per retrace and the picture never tears inside a frame.
#include <SDL.h>
#include <SDL_syswm.h>
#ifdef KESTREL_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "host/FrontEnds.h"
#include "host/window/Window.h"
#include "platform/Clock.h"

namespace pc::window {
namespace {

// UTF-8 text from SDL as code points; a broken sequence yields nothing.
template <class Each>
void ForEachCodePoint(const char* text, Each each) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    char32_t c = *p;
    int more = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (more < 0) return;
    if (more > 0) c &= 0x3F >> more;
    ++p;
    for (int i = 0; i < more; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return;
      c = (c << 6) | (*p & 0x3F);
    }
    each(c);
  }
}

// A first window of whole 720x540 steps that fits the desktop comfortably.
void DefaultSize(int& width, int& height) {
  width = 720;
  height = 540;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
  for (int k = 2; 720 * k <= usable.w * 9 / 10 && 540 * k <= usable.h * 9 / 10; ++k) {
    width = 720 * k;
    height = 540 * k;
  }
}

// A driver that shows a window, or one of SDL's off-screen drivers asked for by name.
bool UsableDriver(const char* driver) {
  if (driver == nullptr) return false;
  if (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0) return true;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked != nullptr && SDL_strcasecmp(asked, driver) == 0;
}

// Whether a full-screen request would be answered: true except under an X
// server that no window manager looks after (EWMH's check window).
bool WindowManagerAnswers(SDL_Window* window) {
#ifdef KESTREL_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data);
  const bool answered = status == Success && type == XA_WINDOW && count == 1;
  if (data != nullptr) XFree(data);
  return answered;
#else
  (void)window;
  return true;
#endif
}

// True when the renderer draws with OpenGL that a CPU rasterises (Mesa's
// llvmpipe or softpipe, as under Xvfb or on a machine without a GPU driver).
bool GlOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || SDL_strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned GlRenderer = 0x1F01;
  const unsigned char* name = getString != nullptr ? getString(GlRenderer) : nullptr;
  if (name == nullptr) return false;
  std::string lower(reinterpret_cast<const char*>(name));
  for (char& c : lower) c = char(SDL_tolower(uint8_t(c)));
  for (const char* cpu : {"llvmpipe", "softpipe", "software", "swiftshader"})
    if (lower.find(cpu) != std::string::npos) return true;
  return false;
}

// The system's first choice of renderer, unless that is OpenGL drawn by the
// CPU: there SDL's software renderer, drawing straight into the X server's
// shared memory, costs a tenth as much a frame (a fade changes every dot of
// every frame). A renderer or framebuffer named in SDL's environment
// variables is left as it is.
SDL_Renderer* CreateRenderer(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr || std::getenv("SDL_RENDER_DRIVER") != nullptr || !GlOnTheCpu(renderer)) return renderer;
  SDL_DestroyRenderer(renderer);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return renderer != nullptr ? renderer : SDL_CreateRenderer(window, -1, 0);
}

}  // namespace

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(std::string& whyNot) {
  // The launcher decides what signals do; SDL must not turn them into quits.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Wayland is there only when named, by a path or in XDG_RUNTIME_DIR; else
  // SDL's probe of it would print a complaint of its own on stderr.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool waylandThere = wayland != nullptr && (wayland[0] == '/' || std::getenv("XDG_RUNTIME_DIR") != nullptr);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, waylandThere ? nullptr : "x11");
  const char* display = std::getenv("DISPLAY");
  const std::string noDisplay = display != nullptr
                                    ? std::string("no display for a window: cannot open display '") + display + "'"
                                    : std::string("no display for a window: none answers");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    whyNot = display != nullptr ? noDisplay : std::string("no display for a window: ") + SDL_GetError();
    return nullptr;
  }
  // When no real display answers, SDL falls back to a driver that draws
  // nowhere: the program would run on with no one able to see it or leave it.
  if (!UsableDriver(SDL_GetCurrentVideoDriver())) {
    whyNot = noDisplay;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  std::unique_ptr<WindowFrontEnd> w(new WindowFrontEnd());
  int width, height;
  DefaultSize(width, height);
  w->window_ = SDL_CreateWindow("Kestrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (w->window_ == nullptr) {
    whyNot = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  w->renderer_ = CreateRenderer(w->window_);
  if (w->renderer_ == nullptr) {
    whyNot = std::string("cannot draw in a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(w->window_, 320, 240);
  w->coverScreen_ = !WindowManagerAnswers(w->window_);
  SDL_StartTextInput();
  return w;
}

WindowFrontEnd::~WindowFrontEnd() {
  Close();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowFrontEnd::Close() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void WindowFrontEnd::Start(Machine& machine) {
  changes_.Forget();
  Present(machine);
}

void WindowFrontEnd::Present(Machine& machine) {
  if (stopped_) return;
  const DisplayState display = machine.Display();
  if (!changes_.Changed(display)) return;
  std::swap(picture_, previous_);
  ComposePicture(display, picture_);
  ++composed_;
  if (picture_.Width <= 0 || picture_.Height <= 0) return;
  bool whole = uploadWhole_;
  uploadWhole_ = false;
  // The same dots placed anew: the whole window is drawn again.
  if (display.SquarePixels != squarePixels_) {
    squarePixels_ = display.SquarePixels;
    whole = true;
  }
  if (texture_ == nullptr || textureWidth_ != picture_.Width || textureHeight_ != picture_.Height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 picture_.Width, picture_.Height);
    textureWidth_ = picture_.Width;
    textureHeight_ = picture_.Height;
    whole = true;
  }
  if (texture_ == nullptr) return;
  // Upload only the band of lines that changed: a blinking cursor is one
  // row of cells, not the whole screen.
  int first = 0, last = picture_.Height - 1;
  if (!whole && previous_.Width == picture_.Width && previous_.Height == picture_.Height) {
    const std::size_t line = std::size_t(picture_.Width) * sizeof(uint32_t);
    auto same = [&](int y) {
      return std::memcmp(&picture_.Pixels[std::size_t(y) * picture_.Width],
                         &previous_.Pixels[std::size_t(y) * picture_.Width], line) == 0;
    };
    while (first <= last && same(first)) ++first;
    while (last >= first && same(last)) --last;
    if (first > last) return;
  }
  const SDL_Rect band{0, first, picture_.Width, last - first + 1};
  SDL_UpdateTexture(texture_, &band, &picture_.Pixels[std::size_t(first) * picture_.Width],
                    picture_.Width * int(sizeof(uint32_t)));
  Draw(true);
}

std::string WindowFrontEnd::RendererName() const {
  SDL_RendererInfo info;
  return renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "";
}

Rect WindowFrontEnd::PictureArea() const {
  int w = 0, h = 0;
  if (renderer_ != nullptr) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return FitPicture(w, h, textureWidth_, textureHeight_, squarePixels_);
}

void WindowFrontEnd::Draw(bool present) {
  if (renderer_ == nullptr) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_ != nullptr) {
    const Rect r = PictureArea();
    const SDL_Rect dst{r.X, r.Y, r.W, r.H};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  }
  if (present) SDL_RenderPresent(renderer_);
}

bool WindowFrontEnd::ReadWindow(Picture& out) {
  int w = 0, h = 0;
  if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  // The back buffer is undefined after a present: draw it again, read, show.
  Draw(false);
  out.Width = w;
  out.Height = h;
  out.Pixels.assign(std::size_t(w) * h, 0);
  const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, out.Pixels.data(),
                                       w * int(sizeof(uint32_t))) == 0;
  SDL_RenderPresent(renderer_);
  for (uint32_t& p : out.Pixels) p &= 0xFFFFFF;
  return ok;
}

Rect WindowFrontEnd::Placement() const {
  Rect r;
  if (window_ == nullptr) return r;
#ifdef KESTREL_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    XWindowAttributes attributes;
    ::Window child;
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) &&
        XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &r.X, &r.Y, &child))
      return Rect{r.X, r.Y, attributes.width, attributes.height};
  }
#endif
  SDL_GetWindowPosition(window_, &r.X, &r.Y);
  SDL_GetWindowSize(window_, &r.W, &r.H);
  return r;
}

void WindowFrontEnd::ToggleFullScreen() {
  if (window_ == nullptr) return;
  fullScreen_ = !fullScreen_;
  if (coverScreen_) {
    if (fullScreen_) {
      SDL_GetWindowPosition(window_, &windowed_.X, &windowed_.Y);
      SDL_GetWindowSize(window_, &windowed_.W, &windowed_.H);
      SDL_Rect screen{0, 0, 0, 0};
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen);
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, screen.x, screen.y);
      SDL_SetWindowSize(window_, screen.w, screen.h);
      SDL_RaiseWindow(window_);
    } else {
      SDL_SetWindowBordered(window_, SDL_TRUE);
      SDL_SetWindowSize(window_, windowed_.W, windowed_.H);
      SDL_SetWindowPosition(window_, windowed_.X, windowed_.Y);
    }
  } else {
    SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  // Only the mouse's wheel is used, never its pointer: that stays out of a
  // full screen.
  SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
  Draw(true);
}

bool WindowFrontEnd::Handle(Machine& machine, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      machine.RequestQuit();
      return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          machine.RequestQuit();
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          Draw(true);
          return false;
        default:
          return false;
      }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The texture may have lost its dots: compose and upload it whole.
      uploadWhole_ = true;
      changes_.Forget();
      return false;
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = e.key.keysym;
      pendingScan_ = 0;
      const bool altEnter = (k.mod & KMOD_ALT) && (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER);
      const bool f11 = k.sym == SDLK_F11 && !(k.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT));
      if (altEnter || f11) {
        if (!e.key.repeat) ToggleFullScreen();
        return false;
      }
      if (std::optional<PcKey> key = SpecialKey(k.sym, k.mod)) {
        machine.PushKey(key->Char, key->Scan);
        return true;
      }
      // Keys that type: the character comes as text input, which knows the
      // layout; the scan code is the key's position, as on a PC.
      pendingScan_ = ScanOfPosition(k.scancode);
      return false;
    }
    case SDL_MOUSEWHEEL: {
      // Touchpads turn a smooth wheel by parts of a notch: they add up.
#if SDL_VERSION_ATLEAST(2, 0, 18)
      wheel_ += e.wheel.preciseY;
#else
      wheel_ += float(e.wheel.y);
#endif
      const int notches = int(wheel_);
      wheel_ -= float(notches);
      const std::vector<PcKey> keys = WheelKeys(notches);
      for (const PcKey& key : keys) machine.PushKey(key.Char, key.Scan);
      return !keys.empty();
    }
    case SDL_TEXTINPUT: {
      bool typed = false;
      ForEachCodePoint(e.text.text, [&](char32_t c) {
        const int code = Cp437OfUnicode(c);
        if (code < 0) return;
        const uint8_t scan = pendingScan_ != 0 ? pendingScan_ : ScanOfCharacter(uint8_t(code));
        pendingScan_ = 0;
        machine.PushKey(uint8_t(code), scan);
        typed = true;
      });
      return typed;
    }
    default:
      return false;
  }
}

void WindowFrontEnd::PollInput(Machine& machine) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(machine, e);
}

void WindowFrontEnd::WaitUntil(Machine& machine, int64_t deadlineNs) {
  // Whole milliseconds only: the machine sleeps the rest of the way itself.
  for (;;) {
    const int64_t ms = (deadlineNs - Clock::HostMonotonic()) / 1000000;
    if (ms <= 0) return;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, int(std::min<int64_t>(ms, 1000))) && (Handle(machine, e) || !Settled())) {
      PollInput(machine);
      return;
    }
  }
}

void WindowFrontEnd::Stop(Machine&, const ProgramEnd&) {
  stopped_ = true;
  SDL_StopTextInput();
  Close();
}

}  // namespace pc::window

namespace pc {

std::unique_ptr<FrontEnd> CreateWindowFrontEnd(std::string& whyNot) {
  return window::WindowFrontEnd::Open(whyNot);
}

}  // namespace pc
