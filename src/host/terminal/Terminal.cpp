// The terminal front end: the monitor drawn in the controlling terminal, its
// keys typed on the PC keyboard. Text modes are text at any size, through a
// viewport when the terminal is smaller; graphics modes are half blocks. A
// terminal that shows pixels (kitty graphics, sixel) gets the monitor's
// exact picture instead, as the window shows it (TerminalDetect). The
// terminal is put back as it was on every way out (TerminalTty,
// TerminalSignals); frames are paced to what it takes (TerminalOutput).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/FrontEnds.h"
#include "host/monitor/Monitor.h"
#include "host/terminal/KittyGraphics.h"
#include "host/terminal/Sixel.h"
#include "host/terminal/TerminalDetect.h"
#include "host/terminal/TerminalEncoder.h"
#include "host/terminal/TerminalKeys.h"
#include "host/terminal/TerminalOutput.h"
#include "host/terminal/TerminalPixels.h"
#include "host/terminal/TerminalScreen.h"
#include "host/terminal/TerminalSignals.h"
#include "host/terminal/TerminalTty.h"
#include "host/terminal/TerminalViewport.h"
#include "platform/Clock.h"

namespace pc {
namespace {

bool Claimed = false;  // one terminal front end at a time

// The cursor shape is on (CRTC cursor start bit 5 clear) and on the screen.
// The terminal's own cursor then shows it, blinking as the terminal blinks.
bool CursorShapeOn(const Machine& machine, const DisplayState& d) {
  if (d.Graphics || (machine.Crtc(0x0A) & 0x20) || d.CursorStart > d.CursorEnd || d.CursorStart >= d.CharHeight)
    return false;
  const int location = machine.Crtc(0x0E) << 8 | machine.Crtc(0x0F);
  const int start = machine.Crtc(0x0C) << 8 | machine.Crtc(0x0D);
  const int position = location - start;
  return position >= 0 && position < d.Columns * d.Rows;
}

std::optional<TerminalViewport::Pan> PanOf(uint8_t scanCode) {
  switch (scanCode) {
    case 0x48: return TerminalViewport::Pan::Up;
    case 0x50: return TerminalViewport::Pan::Down;
    case 0x49: return TerminalViewport::Pan::PageUp;
    case 0x51: return TerminalViewport::Pan::PageDown;
    case 0x47: return TerminalViewport::Pan::Top;
    case 0x4F: return TerminalViewport::Pan::Bottom;
    case 0x4B: return TerminalViewport::Pan::Left;
    case 0x4D: return TerminalViewport::Pan::Right;
    default: return std::nullopt;
  }
}

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd(int fd, bool ownsFd, TerminalChoice choice)
      : fd_(fd), ownsFd_(ownsFd), choice_(choice), output_(fd), encoder_(ColourDepthFromEnvironment()) {
    Claimed = true;
  }

  ~TerminalFrontEnd() override {
    Leave();
    SetTerminalCleanup(nullptr);
    UninstallTerminalSignals();
    if (ownsFd_) ::close(fd_);
    Claimed = false;
  }

  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  void Start(Machine& machine) override {
    if (started_) return;
    InstallTerminalSignals();
    TakeTerminal(fd_);
    started_ = true;
    QuerySize();
    Detect(machine);
    Invalidate();
  }

  void Stop(Machine&, const ProgramEnd&) override { Leave(); }

  void Present(Machine& machine) override {
    HandleSignals();
    if (!started_ || gone_) return;
    Draw(machine);
  }

  void PollInput(Machine& machine) override {
    HandleSignals();
    if (!started_ || gone_) return;
    output_.Flush();
    ReadInput(machine);
    Expire(machine);
  }

  // Nothing is owed to the terminal: no frame held back, no redraw waiting.
  bool Settled() const override { return !started_ || gone_ || !framePending_; }

  void WaitUntil(Machine& machine, int64_t deadline) override {
    const bool settled = Settled();
    for (;;) {
      HandleSignals();
      if (!started_) {
        SleepUntil(deadline);
        return;
      }
      // A resize, a return from Ctrl-Z or a pan needs a frame drawn soon.
      if (settled && !Settled()) return;
      if (Expire(machine)) return;
      int64_t now = Clock::HostMonotonic();
      // A frame held back for the pace goes out when its time comes, even
      // while the machine sleeps.
      if (framePending_ && !gone_ && !output_.Pending() && now >= output_.NextFrame()) {
        Draw(machine);
        now = Clock::HostMonotonic();
      }
      if (now >= deadline) return;
      int64_t until = std::min({deadline, decoder_.Deadline(), RepliesDeadline()});
      if (framePending_ && !gone_ && !output_.Pending()) until = std::min(until, std::max(now, output_.NextFrame()));
      pollfd fds[2];
      nfds_t count = 0;
      int ttyIndex = -1;
      if (WakeFd() >= 0) fds[count++] = {WakeFd(), POLLIN, 0};
      if (!gone_) {
        ttyIndex = int(count);
        fds[count++] = {fd_, short(POLLIN | (output_.Pending() ? POLLOUT : 0)), 0};
      }
      const int64_t wait = std::max<int64_t>(0, until - now);
      timespec ts{time_t(wait / 1000000000), long(wait % 1000000000)};
      const int ready = ::ppoll(fds, count, &ts, nullptr);
      if (ready <= 0) continue;
      if (WakeFd() >= 0 && (fds[0].revents & POLLIN)) DrainWake();
      if (ttyIndex >= 0) {
        const short revents = fds[ttyIndex].revents;
        if (revents & POLLOUT) Flush(machine);
        if (revents & (POLLIN | POLLHUP | POLLERR)) {
          if (ReadInput(machine)) return;
          if (!(revents & POLLIN)) Gone(machine);
        }
      }
    }
  }

 private:
  // The frame now, if the terminal is ready for one and it shows anything
  // new; else it stays pending until the terminal is.
  void Draw(Machine& machine) {
    if (!output_.Flush()) {
      framePending_ = true;
      return;
    }
    const int64_t now = Clock::HostMonotonic();
    if (!output_.Due(now)) {
      framePending_ = true;
      return;
    }
    framePending_ = false;
    DisplayState d = machine.Display();
    if (graphics_ != TerminalGraphics::Text) return DrawPixels(machine, d, now);
    const bool asText = !d.Graphics && d.TextCells != nullptr;
    const bool cursorOn = asText && CursorShapeOn(machine, d);
    // The terminal's own cursor blinks for the VGA's.
    if (asText) d.CursorVisible = false;
    if (!changes_.Changed(d, uint64_t(cursorOn)) && !moved_) return;
    if (!output_.Drained(now)) {
      changes_.Forget();
      framePending_ = true;
      return;
    }
    moved_ = false;

    grid_.Reset(size_.Columns, size_.Rows);
    if (asText) {
      viewport_.Follow(d.TextCells, d.Columns, d.Rows, size_.Columns, size_.Rows);
      DrawTextScreen(d, cursorOn, viewport_, grid_);
    } else {
      ComposePicture(d, picture_);
      painter_.Draw(picture_, size_.CellAspect, grid_);
    }
    encoder_.Encode(grid_, output_.Buffer());
    if (!output_.Buffer().empty()) output_.Sent(now);
    if (output_.Gone()) Gone(machine);
  }

  // The monitor's picture, as png: captures it, fitted to the terminal's
  // pixels; only what changed is sent.
  void DrawPixels(Machine& machine, const DisplayState& d, int64_t now) {
    if (!changes_.Changed(d)) return;
    if (!output_.Drained(now)) {
      changes_.Forget();
      framePending_ = true;
      return;
    }
    ComposeModePicture(d, picture_);
    PixelPlace place;
    place.CellWidth = size_.CellWidth > 0 ? size_.CellWidth : cellWidth_;
    place.CellHeight = size_.CellHeight > 0 ? size_.CellHeight : cellHeight_;
    const int width = size_.Columns * place.CellWidth;
    int height = size_.Rows * place.CellHeight;
    int areaWidth = std::min(width, MaxPixelWidth), areaHeight = std::min(height, MaxPixelHeight);
    if (graphics_ == TerminalGraphics::Sixel) {
      height -= SixelEncoder::BottomMargin;
      areaHeight = std::min(height, MaxPixelHeight);
      // The largest image the terminal takes, in the middle of its screen.
      if (sixelMaxWidth_ > 0) areaWidth = std::min(areaWidth, sixelMaxWidth_);
      if (sixelMaxHeight_ > 0) areaHeight = std::min(areaHeight, sixelMaxHeight_);
    }
    const PixelFit fit = FitPixels(picture_.Width, picture_.Height, areaWidth, areaHeight);
    place.X = fit.X + (width - areaWidth) / 2;
    place.Y = fit.Y + (height - areaHeight) / 2;
    ScaleNearest(picture_, fit, canvas_);
    if (graphics_ == TerminalGraphics::Kitty)
      kitty_.Encode(canvas_, place, output_.Buffer());
    else
      sixel_.Encode(canvas_, place, output_.Buffer());
    if (!output_.Buffer().empty()) output_.Sent(now);
    if (output_.Gone()) Gone(machine);
  }

  // How to draw: asked of the terminal once, at the start, unless text
  // was asked for (or it is the Linux console, which has no pixels to
  // give and would print the kitty query as letters).
  void Detect(Machine& machine) {
    const char* term = std::getenv("TERM");
    const bool console = term != nullptr && std::strcmp(term, "linux") == 0;
    if (choice_ == TerminalChoice::Text || (choice_ == TerminalChoice::Auto && console)) return;
    replies_.emplace();
    const TerminalAbilities abilities = QueryTerminal(fd_, TerminalQueryTimeoutNs, *replies_);
    // Replies still to come are kept out of the keys for a while.
    const int64_t now = Clock::HostMonotonic();
    repliesUntil_ = now + LateRepliesNs;
    heldSince_ = now;
    // What was typed meanwhile still reaches the program.
    TakeTyped(now);
    Deliver(machine);
    graphics_ = ChooseGraphics(choice_, abilities, InsideMultiplexer());
    // A terminal that keeps its cell size to itself: a VGA's.
    cellWidth_ = abilities.CellWidth > 0 ? abilities.CellWidth : 8;
    cellHeight_ = abilities.CellHeight > 0 ? abilities.CellHeight : 16;
    sixelMaxWidth_ = abilities.SixelMaxWidth;
    sixelMaxHeight_ = abilities.SixelMaxHeight;
    sixel_.SetRegisters(abilities.SixelRegisters > 0 ? std::min(abilities.SixelRegisters, 256) : 256);
    SetTerminalCleanup(graphics_ == TerminalGraphics::Kitty   ? KittyEncoder::Leave
                       : graphics_ == TerminalGraphics::Sixel ? SixelEncoder::Leave
                                                              : nullptr);
  }

  void Flush(Machine& machine) {
    output_.Flush();
    if (output_.Gone()) Gone(machine);
  }

  // The terminal holds something unknown: clear it and draw it whole.
  void Invalidate() {
    encoder_.Invalidate();
    kitty_.Invalidate();
    sixel_.Invalidate();
    changes_.Forget();
    framePending_ = true;
  }

  // True when a key (or a quit) reached the machine.
  bool ReadInput(Machine& machine) {
    char buffer[4096];
    for (int reads = 0; reads < 8; ++reads) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        const int64_t now = Clock::HostMonotonic();
        if (replies_) {
          const bool held = replies_->Holding();
          replies_->Feed(std::string_view(buffer, std::size_t(n)));
          if (!held) heldSince_ = now;
          TakeTyped(now);
        } else {
          decoder_.Feed(std::string_view(buffer, std::size_t(n)), now, keys_);
        }
        if (std::size_t(n) < sizeof buffer) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      Gone(machine);  // end of file or an error: the terminal hung up
      return true;
    }
    return Deliver(machine);
  }

  bool Expire(Machine& machine) {
    const int64_t now = Clock::HostMonotonic();
    if (replies_) TakeTyped(now);
    decoder_.Expire(now, keys_);
    return Deliver(machine);
  }

  // The keys among the replies, to the decoder. Bytes held too long as the
  // start of a reply were typed (an Esc alone); once DA1 has come, or the
  // time for late replies is over, everything goes to the decoder directly.
  void TakeTyped(int64_t now) {
    if (replies_->Complete() || now >= repliesUntil_) {
      replies_->Finish();
      decoder_.Feed(replies_->TakeTyped(), now, keys_);
      replies_.reset();
      return;
    }
    if (replies_->Holding() && now >= heldSince_ + ReplyHoldNs) {
      std::string typed = replies_->TakeTyped();
      replies_->Finish();
      typed += replies_->TakeTyped();
      decoder_.Feed(typed, heldSince_, keys_);
      return;
    }
    const std::string typed = replies_->TakeTyped();
    if (!typed.empty()) decoder_.Feed(typed, now, keys_);
  }

  // When held reply bytes or the end of the late replies need a look.
  int64_t RepliesDeadline() const {
    if (!replies_) return std::numeric_limits<int64_t>::max();
    return replies_->Holding() ? std::min(repliesUntil_, heldSince_ + ReplyHoldNs) : repliesUntil_;
  }

  bool Deliver(Machine& machine) {
    if (keys_.empty()) return false;
    bool reached = false;
    for (const TerminalKey& key : keys_) {
      switch (key.Type) {
        case TerminalKey::Key:
          viewport_.KeyTaken(key.ScanCode);
          machine.PushKey(key.Character, key.ScanCode);
          reached = true;
          break;
        case TerminalKey::Quit:
          // The first Ctrl-C asks the program to leave its own way (as Esc
          // would, until it has); a second one ends it at once, as SIGINT.
          if (quitAsked_) ::raise(SIGINT);
          quitAsked_ = true;
          machine.RequestQuit();
          reached = true;
          break;
        case TerminalKey::Suspend:
          ::raise(SIGTSTP);
          break;
        case TerminalKey::Pan:
          // The front end's own: the machine never hears of it.
          if (const auto pan = PanOf(key.ScanCode)) {
            viewport_.Move(*pan);
            moved_ = true;
            Draw(machine);
          }
          break;
      }
    }
    keys_.clear();
    return reached;
  }

  void Gone(Machine& machine) {
    if (gone_) return;
    gone_ = true;
    machine.RequestQuit();
  }

  void HandleSignals() {
    if (TakeResume() && started_ && !gone_) {
      output_.Discard();
      decoder_.Clear();
      RetakeTerminal();
      QuerySize();
      Invalidate();
    }
    if (TakeResize()) {
      QuerySize();
      Invalidate();
    }
  }

  void QuerySize() { QueryTerminalSize(fd_, size_); }

  void SleepUntil(int64_t deadline) {
    timespec ts{time_t(deadline / 1000000000), long(deadline % 1000000000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
  }

  void Leave() {
    if (!started_) return;
    started_ = false;
    output_.Discard();
    RestoreTerminal();
  }

  int fd_;
  bool ownsFd_;
  TerminalChoice choice_;
  TerminalGraphics graphics_ = TerminalGraphics::Text;
  int cellWidth_ = 8, cellHeight_ = 16;  // as detected, for a terminal whose size has no pixels
  int sixelMaxWidth_ = 0, sixelMaxHeight_ = 0;
  // The start-up query's replies while they may still come.
  std::optional<TerminalReplies> replies_;
  int64_t repliesUntil_ = 0, heldSince_ = 0;
  bool started_ = false;
  bool gone_ = false;
  bool quitAsked_ = false;
  bool framePending_ = false;  // a frame waits for the terminal
  bool moved_ = false;         // the viewport moved: the same display shows differently
  TerminalSize size_;

  TerminalOutput output_;
  TerminalKeyDecoder decoder_;
  std::vector<TerminalKey> keys_;
  TerminalEncoder encoder_;
  FrameChangeDetector changes_;
  TerminalViewport viewport_;
  TerminalGrid grid_;
  Picture picture_;
  HalfBlockPainter painter_;
  Picture canvas_;
  KittyEncoder kitty_;
  SixelEncoder sixel_;
};

}  // namespace

std::unique_ptr<FrontEnd> CreateTerminalFrontEnd(std::string& whyNot, TerminalChoice choice) {
  if (Claimed) {
    whyNot = "the terminal is already in use by another front end";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) {
    whyNot = "TERM is 'dumb', a terminal without cursor control";
    return nullptr;
  }
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return std::make_unique<TerminalFrontEnd>(fd, true, choice);
  const std::string why = std::strerror(errno);
  // No controlling terminal, but standard input may still be one.
  if (::isatty(STDIN_FILENO) && (::fcntl(STDIN_FILENO, F_GETFL) & O_ACCMODE) == O_RDWR)
    return std::make_unique<TerminalFrontEnd>(STDIN_FILENO, false, choice);
  whyNot = "no controlling terminal (/dev/tty: " + why + ")";
  return nullptr;
}

}  // namespace pc
