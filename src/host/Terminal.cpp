// The terminal front end: the monitor drawn in the controlling terminal, its
// keys typed on the PC keyboard. The terminal is put back as it was on every
// way out, from signal handlers too, so everything they touch is plain data.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/FrontEnds.h"
#include "host/Monitor.h"
#include "host/TerminalKeys.h"
#include "host/TerminalScreen.h"
#include "platform/Clock.h"

namespace pc {
namespace {

// Alternate screen, cursor hidden, no autowrap (so the last cell of the last
// row never scrolls), colours reset, screen cleared.
constexpr char EnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// An ESC also ends any sequence a frame left unfinished when a signal came.
constexpr char LeaveSequence[] = "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// What a signal handler needs to give the terminal back.
struct SavedTerminal {
  volatile sig_atomic_t Active = 0;  // raw mode and the alternate screen are on
  int Fd = -1;
  termios Original{};
  int OriginalFlags = 0;
};
SavedTerminal Saved;
bool Claimed = false;  // one terminal front end at a time

volatile sig_atomic_t ResizePending = 0;
volatile sig_atomic_t ResumePending = 0;
int WakeRead = -1, WakeWrite = -1;  // a self-pipe that ends a poll on a signal

constexpr int TerminateSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int OtherSignals[] = {SIGWINCH, SIGCONT, SIGTSTP};
struct sigaction PreviousActions[NSIG];

// Signal-safe: write everything, waiting a little for a slow terminal.
void WriteFully(int fd, const char* data, std::size_t size) {
  int stalls = 0;
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= std::size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && ++stalls <= 20) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    return;  // the terminal is gone or stuck: give up on the bytes
  }
}

// Signal-safe.
void RestoreTerminal() {
  if (!Saved.Active) return;
  Saved.Active = 0;
  const int savedErrno = errno;
  WriteFully(Saved.Fd, LeaveSequence, sizeof LeaveSequence - 1);
  ::tcsetattr(Saved.Fd, TCSANOW, &Saved.Original);
  ::fcntl(Saved.Fd, F_SETFL, Saved.OriginalFlags);
  errno = savedErrno;
}

bool EnterRawMode() {
  termios raw = Saved.Original;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~tcflag_t(OPOST);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(Saved.Fd, TCSANOW, &raw) != 0) return false;
  ::fcntl(Saved.Fd, F_SETFL, Saved.OriginalFlags | O_NONBLOCK);
  Saved.Active = 1;
  WriteFully(Saved.Fd, EnterSequence, sizeof EnterSequence - 1);
  return true;
}

void Wake() {
  if (WakeWrite >= 0) {
    const int savedErrno = errno;
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(WakeWrite, &c, 1);
    errno = savedErrno;
  }
}

// Terminated from outside, or Ctrl-C twice: restore and end with 128 + signal.
void OnTerminate(int signal) {
  RestoreTerminal();
  ::_exit(128 + signal);
}

// A fault: restore, then let the previous handler (or the default) have it.
void OnCrash(int signal, siginfo_t* info, void*) {
  RestoreTerminal();
  ::sigaction(signal, &PreviousActions[signal], nullptr);
  // A fault from an instruction happens again on return; a sent signal
  // (abort, kill) must be sent again.
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

void OnResize(int) {
  ResizePending = 1;
  Wake();
}

void OnContinue(int) {
  ResumePending = 1;
  Wake();
}

// Ctrl-Z or a stop from outside: the shell gets its terminal back while we
// are stopped; on return the front end takes it again and redraws.
void OnStop(int) {
  const int savedErrno = errno;
  RestoreTerminal();
  struct sigaction dflt{};
  dflt.sa_handler = SIG_DFL;
  sigemptyset(&dflt.sa_mask);
  struct sigaction mine{};
  ::sigaction(SIGTSTP, &dflt, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stops here until SIGCONT
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  ::sigaction(SIGTSTP, &mine, nullptr);
  ResumePending = 1;
  Wake();
  errno = savedErrno;
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction sa{};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(signal, &sa, &PreviousActions[signal]);
}

alignas(16) char AlternateStack[64 * 1024];

void InstallHandlers() {
  // A stack overflow must still find a stack to restore the terminal on.
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t alternate{};
    alternate.ss_sp = AlternateStack;
    alternate.ss_size = sizeof AlternateStack;
    ::sigaltstack(&alternate, nullptr);
  }
  for (int s : TerminateSignals) Install(s, OnTerminate, 0);
  for (int s : CrashSignals) {
    struct sigaction sa{};
    sa.sa_sigaction = OnCrash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigaction(s, &sa, &PreviousActions[s]);
  }
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGTSTP, OnStop, SA_RESTART);
}

void UninstallHandlers() {
  for (int s : TerminateSignals) ::sigaction(s, &PreviousActions[s], nullptr);
  for (int s : CrashSignals) ::sigaction(s, &PreviousActions[s], nullptr);
  for (int s : OtherSignals) ::sigaction(s, &PreviousActions[s], nullptr);
}

// What the last frame was made from, to tell a still screen at no cost.
struct FrameSource {
  bool Valid = false;
  bool Graphics = false;
  int Columns = 0, Rows = 0, CharHeight = 0, CharWidth = 0;
  const uint8_t* Font = nullptr;
  bool BlinkEnabled = false, BlinkPhaseOn = false, CursorVisible = false, CursorOn = false;
  int CursorColumn = 0, CursorRow = 0, CursorStart = 0, CursorEnd = 0;
  int Width = 0, Height = 0, PitchBytes = 0, Panning = 0;
  bool DoubleLines = false;
  uint16_t StartAddress = 0;
  uint8_t Palette[16] = {};
  std::vector<uint8_t> Dac, Text, Planes;

  static bool Equal(const std::vector<uint8_t>& kept, const uint8_t* data, std::size_t size) {
    return data != nullptr && kept.size() == size && std::memcmp(kept.data(), data, size) == 0;
  }
  static std::size_t TextBytes(const DisplayState& d) { return std::size_t(d.Columns) * std::size_t(d.Rows) * 2; }

  bool Same(const DisplayState& d, bool cursorOn) const {
    if (!Valid || d.Graphics != Graphics || std::memcmp(d.AttributePalette, Palette, 16) != 0 ||
        !Equal(Dac, d.Dac, 768))
      return false;
    if (!d.Graphics) {
      return d.Columns == Columns && d.Rows == Rows && d.CharHeight == CharHeight && d.CharWidth == CharWidth &&
             d.Font == Font && d.BlinkEnabled == BlinkEnabled && d.BlinkPhaseOn == BlinkPhaseOn &&
             d.CursorVisible == CursorVisible && cursorOn == CursorOn && d.CursorColumn == CursorColumn &&
             d.CursorRow == CursorRow && d.CursorStart == CursorStart && d.CursorEnd == CursorEnd &&
             Equal(Text, d.TextCells, TextBytes(d));
    }
    if (d.Width != Width || d.Height != Height || d.PitchBytes != PitchBytes || d.Panning != Panning ||
        d.DoubleLines != DoubleLines || d.StartAddress != StartAddress)
      return false;
    for (int p = 0; p < 4; ++p)
      if (d.Planes[p] == nullptr || std::memcmp(Planes.data() + std::size_t(p) * 65536, d.Planes[p], 65536) != 0)
        return false;
    return true;
  }

  void Take(const DisplayState& d, bool cursorOn) {
    Valid = true;
    Graphics = d.Graphics;
    std::memcpy(Palette, d.AttributePalette, 16);
    if (d.Dac != nullptr) Dac.assign(d.Dac, d.Dac + 768);
    Columns = d.Columns;
    Rows = d.Rows;
    CharHeight = d.CharHeight;
    CharWidth = d.CharWidth;
    Font = d.Font;
    BlinkEnabled = d.BlinkEnabled;
    BlinkPhaseOn = d.BlinkPhaseOn;
    CursorVisible = d.CursorVisible;
    CursorOn = cursorOn;
    CursorColumn = d.CursorColumn;
    CursorRow = d.CursorRow;
    CursorStart = d.CursorStart;
    CursorEnd = d.CursorEnd;
    Width = d.Width;
    Height = d.Height;
    PitchBytes = d.PitchBytes;
    Panning = d.Panning;
    DoubleLines = d.DoubleLines;
    StartAddress = d.StartAddress;
    if (!d.Graphics) {
      if (d.TextCells != nullptr) Text.assign(d.TextCells, d.TextCells + TextBytes(d));
    } else {
      Planes.resize(4 * 65536);
      for (int p = 0; p < 4; ++p)
        if (d.Planes[p] != nullptr) std::memcpy(Planes.data() + std::size_t(p) * 65536, d.Planes[p], 65536);
    }
  }
};

// The display with what cannot change the picture taken out: the blink phase
// when no cell blinks, and the cursor's own blink where the terminal's
// cursor stands in for it.
DisplayState Relevant(const DisplayState& d, bool asText) {
  DisplayState r = d;
  if (asText) r.CursorVisible = false;
  if (!d.Graphics) {
    bool blinking = false;
    if (d.BlinkEnabled && d.TextCells != nullptr) {
      const std::size_t cells = std::size_t(d.Columns) * std::size_t(d.Rows);
      for (std::size_t i = 0; i < cells && !blinking; ++i) blinking = (d.TextCells[i * 2 + 1] & 0x80) != 0;
    }
    if (!blinking) r.BlinkPhaseOn = true;
  }
  return r;
}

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

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd(int fd, bool ownsFd) : fd_(fd), ownsFd_(ownsFd) {
    Claimed = true;
    Saved.Fd = fd;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) == 0) {
      WakeRead = pipeFds[0];
      WakeWrite = pipeFds[1];
    }
  }

  ~TerminalFrontEnd() override {
    Leave();
    UninstallHandlers();
    if (WakeRead >= 0) ::close(WakeRead);
    if (WakeWrite >= 0) ::close(WakeWrite);
    WakeRead = WakeWrite = -1;
    if (ownsFd_) ::close(fd_);
    Saved.Fd = -1;
    Claimed = false;
  }

  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  void Start(Machine&) override {
    if (started_) return;
    ::tcgetattr(fd_, &Saved.Original);
    Saved.OriginalFlags = ::fcntl(fd_, F_GETFL);
    InstallHandlers();
    EnterRawMode();
    started_ = true;
    QuerySize();
    redraw_ = true;
  }

  void Stop(Machine&, const ProgramEnd&) override { Leave(); }

  void Present(Machine& machine) override {
    HandleSignals();
    if (!started_ || gone_) return;
    // A frame dropped here is owed until one is drawn or found unchanged.
    owed_ = true;
    // The last frame is still on its way: drop this one.
    if (!Flush()) return;
    const int64_t now = Clock::HostMonotonic();
    const DisplayState d = machine.Display();
    const double hz = d.RefreshHz >= 1 ? d.RefreshHz : 70.0;
    // Never faster than the monitor in host time, whatever the machine clock.
    if (!redraw_ && now - lastFrame_ < int64_t(0.5e9 / hz)) return;
    owed_ = false;
    const bool asText = TextFits(d, columns_, rows_);
    const bool cursorOn = asText && CursorShapeOn(machine, d);
    const DisplayState relevant = Relevant(d, asText);
    if (!redraw_ && shownSource_.Same(relevant, cursorOn)) return;
    shownSource_.Take(relevant, cursorOn);

    grid_.Reset(columns_, rows_);
    if (asText) {
      DrawTextScreen(d, cursorOn, grid_);
    } else {
      ComposePicture(d, picture_);
      painter_.Draw(picture_, cellAspect_, grid_);
    }
    if (redraw_) encoder_.Invalidate();
    redraw_ = false;
    encoder_.Encode(grid_, out_);
    lastFrame_ = now;
    Flush();
  }

  void PollInput(Machine& machine) override {
    HandleSignals();
    if (!started_ || gone_) return;
    Flush();
    ReadInput(machine);
    Expire(machine);
  }

  bool Settled() const override { return !started_ || gone_ || (!owed_ && !redraw_); }

  void WaitUntil(Machine& machine, int64_t deadline) override {
    const bool settled = Settled();
    for (;;) {
      HandleSignals();
      if (!started_) {
        SleepUntil(deadline);
        return;
      }
      // A resize or a return from Ctrl-Z needs a frame drawn soon.
      if (settled && !Settled()) return;
      if (Expire(machine)) return;
      const int64_t now = Clock::HostMonotonic();
      if (now >= deadline) return;
      const int64_t until = std::min(deadline, decoder_.Deadline());
      pollfd fds[2];
      nfds_t count = 0;
      int ttyIndex = -1;
      if (WakeRead >= 0) fds[count++] = {WakeRead, POLLIN, 0};
      if (!gone_) {
        ttyIndex = int(count);
        fds[count++] = {fd_, short(POLLIN | (Pending() ? POLLOUT : 0)), 0};
      }
      const int64_t wait = std::max<int64_t>(0, until - now);
      timespec ts{time_t(wait / 1000000000), long(wait % 1000000000)};
      const int ready = ::ppoll(fds, count, &ts, nullptr);
      if (ready <= 0) continue;
      if (WakeRead >= 0 && (fds[0].revents & POLLIN)) DrainWake();
      if (ttyIndex >= 0) {
        const short revents = fds[ttyIndex].revents;
        if (revents & POLLOUT) Flush();
        if (revents & (POLLIN | POLLHUP | POLLERR)) {
          if (ReadInput(machine)) return;
          if (!(revents & POLLIN)) Gone(machine);
        }
      }
    }
  }

 private:
  bool Pending() const { return written_ < out_.size(); }

  // Writes what it can of the current frame; true when nothing is left.
  bool Flush() {
    while (written_ < out_.size()) {
      const ssize_t n = ::write(fd_, out_.data() + written_, out_.size() - written_);
      if (n > 0) {
        written_ += std::size_t(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        return false;
      } else {
        gone_ = true;
        break;
      }
    }
    out_.clear();
    written_ = 0;
    return true;
  }

  // True when a key (or a quit) reached the machine.
  bool ReadInput(Machine& machine) {
    char buffer[4096];
    for (int reads = 0; reads < 8; ++reads) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        decoder_.Feed(std::string_view(buffer, std::size_t(n)), Clock::HostMonotonic(), keys_);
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
    decoder_.Expire(Clock::HostMonotonic(), keys_);
    return Deliver(machine);
  }

  bool Deliver(Machine& machine) {
    if (keys_.empty()) return false;
    for (const TerminalKey& key : keys_) {
      switch (key.Type) {
        case TerminalKey::Key:
          machine.PushKey(key.Character, key.ScanCode);
          break;
        case TerminalKey::Quit:
          // The first Ctrl-C asks the program to leave its own way (as Esc
          // would, until it has); a second one ends it at once, as SIGINT.
          if (quitAsked_) ::raise(SIGINT);
          quitAsked_ = true;
          machine.RequestQuit();
          break;
        case TerminalKey::Suspend:
          ::raise(SIGTSTP);
          break;
      }
    }
    keys_.clear();
    return true;
  }

  void Gone(Machine& machine) {
    if (gone_) return;
    gone_ = true;
    machine.RequestQuit();
  }

  void DrainWake() {
    char buffer[64];
    while (::read(WakeRead, buffer, sizeof buffer) > 0) {
    }
  }

  void HandleSignals() {
    if (ResumePending) {
      ResumePending = 0;
      if (started_ && !gone_) {
        out_.clear();
        written_ = 0;
        decoder_.Clear();
        EnterRawMode();
        QuerySize();
        redraw_ = true;
      }
    }
    if (ResizePending) {
      ResizePending = 0;
      QuerySize();
      redraw_ = true;
    }
  }

  void QuerySize() {
    winsize ws{};
    if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      columns_ = ws.ws_col;
      rows_ = ws.ws_row;
      // Terminals that report their pixel size tell the true cell shape.
      cellAspect_ = ws.ws_xpixel > 0 && ws.ws_ypixel > 0
                        ? (double(ws.ws_xpixel) / columns_) / (double(ws.ws_ypixel) / rows_)
                        : 0.5;
    }
  }

  void SleepUntil(int64_t deadline) {
    timespec ts{time_t(deadline / 1000000000), long(deadline % 1000000000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
  }

  void Leave() {
    if (!started_) return;
    started_ = false;
    out_.clear();
    written_ = 0;
    RestoreTerminal();
  }

  int fd_;
  bool ownsFd_;
  bool started_ = false;
  bool gone_ = false;
  bool redraw_ = true;
  bool owed_ = false;
  bool quitAsked_ = false;
  int columns_ = 80, rows_ = 24;
  double cellAspect_ = 0.5;
  int64_t lastFrame_ = 0;

  TerminalKeyDecoder decoder_;
  std::vector<TerminalKey> keys_;
  TerminalEncoder encoder_;
  TerminalGrid grid_;
  Picture picture_;
  HalfBlockPainter painter_;
  FrameSource shownSource_;
  std::string out_;
  std::size_t written_ = 0;
};

}  // namespace

std::unique_ptr<FrontEnd> CreateTerminalFrontEnd(std::string& whyNot) {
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
  if (fd >= 0) return std::make_unique<TerminalFrontEnd>(fd, true);
  const std::string why = std::strerror(errno);
  // No controlling terminal, but standard input may still be one.
  if (::isatty(STDIN_FILENO) && (::fcntl(STDIN_FILENO, F_GETFL) & O_ACCMODE) == O_RDWR)
    return std::make_unique<TerminalFrontEnd>(STDIN_FILENO, false);
  whyNot = "no controlling terminal (/dev/tty: " + why + ")";
  return nullptr;
}

}  // namespace pc
