// The SDL2 window: the monitor's picture at 4:3 like a VGA monitor, and the
// host keyboard as PC key codes.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/monitor/Monitor.h"
#include "platform/Machine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace pc::window {

struct PcKey {
  uint8_t Char = 0;
  uint8_t Scan = 0;
  bool operator==(const PcKey&) const = default;
};

// Keys that type no text: Enter, Esc, Backspace, Tab, the cursor block, the
// keypad's cursor keys with Num Lock off, F1-F12 (with Shift, Ctrl or Alt).
std::optional<PcKey> SpecialKey(SDL_Keycode key, uint16_t modifiers);
// The scan code of the key at this position on a PC keyboard (0 if none).
uint8_t ScanOfPosition(SDL_Scancode scancode);
// The scan code of the US-layout key that types this character (0 if none).
uint8_t ScanOfCharacter(uint8_t character);
// What whole notches of the mouse wheel type: Up three times for each notch
// away from the user, Down three times for each towards, so the list and
// the viewers scroll three rows a notch; never more than the BIOS's ring of
// 15 keys holds.
std::vector<PcKey> WheelKeys(int notchesAway);
// The code page 437 byte for a typed Unicode character, or -1.
int Cp437OfUnicode(char32_t codePoint);

struct Rect {
  int X = 0, Y = 0, W = 0, H = 0;
  bool operator==(const Rect&) const = default;
};
// Where the picture goes in a window: the largest 4:3 area, centred, or the
// largest whole-number scale of the picture when that is within a few per
// cent of 4:3 (so every dot gets the same number of pixels). With square
// pixels (the monitor's 1:1 setting): the picture unstretched, at the
// largest whole-number scale that fits.
Rect FitPicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight, bool squarePixels = false);

class WindowFrontEnd final : public FrontEnd {
 public:
  // Null, with the reason, when SDL cannot open a display or a window.
  static std::unique_ptr<WindowFrontEnd> Open(std::string& whyNot);
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  void Start(Machine& machine) override;
  void Present(Machine& machine) override;
  void PollInput(Machine& machine) override;
  void WaitUntil(Machine& machine, int64_t deadlineNs) override;
  bool Settled() const override { return changes_.Seen() || stopped_; }
  void Stop(Machine& machine, const ProgramEnd& end) override;

  // For tests and tools: the picture shown now, how many pictures have been
  // composed, and the window's own pixels as last drawn.
  const Picture& Shown() const { return picture_; }
  uint64_t PicturesComposed() const { return composed_; }
  bool ReadWindow(Picture& out);
  Rect PictureArea() const;
  // Alt+Enter and F11: the whole screen, the picture still 4:3 between
  // black borders, and back to the window as it was.
  void ToggleFullScreen();
  bool FullScreen() const { return fullScreen_; }
  // Where the window is on the screen as the display server has it (under X
  // without a window manager SDL's own idea may differ).
  Rect Placement() const;
  std::string RendererName() const;  // SDL's name of the renderer in use
  SDL_Window* NativeWindow() const { return window_; }

 private:
  WindowFrontEnd() = default;
  // True when the event was input the machine must see now (a key, a close).
  bool Handle(Machine& machine, const SDL_Event& event);
  void Draw(bool present);
  void Close();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  bool squarePixels_ = false;  // the monitor's 1:1 setting of the picture shown
  Picture picture_;
  Picture previous_;  // the last picture before this one, to find what changed
  FrameChangeDetector changes_;
  bool uploadWhole_ = false;
  uint64_t composed_ = 0;
  uint8_t pendingScan_ = 0;  // scan code of the last key that may type text
  float wheel_ = 0;          // a turn of a smooth wheel short of a notch, away from the user
  bool stopped_ = false;
  bool fullScreen_ = false;
  // Under X with no window manager nobody acts on a full-screen request:
  // the window itself is then made borderless and as large as the screen.
  bool coverScreen_ = false;
  Rect windowed_;  // where the window was before it filled the screen
};

}  // namespace pc::window
