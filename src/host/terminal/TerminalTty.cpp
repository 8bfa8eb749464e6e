#include "host/terminal/TerminalTty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc {
namespace {

// Alternate screen, cursor hidden, no autowrap (so the last cell of the last
// row never scrolls), colours reset, screen cleared.
constexpr char EnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// An ESC also ends any sequence a frame left unfinished when a signal came;
// the scroll margins go back to the whole screen, which the normal screen
// shares on most terminals.
constexpr char LeaveSequence[] = "\x1b[?2026l\x1b[0m\x1b[r\x1b[?7h\x1b[?25h\x1b[?1049l";

// What a signal handler needs to give the terminal back.
struct SavedTerminal {
  volatile sig_atomic_t Active = 0;  // raw mode and the alternate screen are on
  int Fd = -1;
  termios Original{};
  int OriginalFlags = 0;
  const char* volatile Cleanup = nullptr;
};
SavedTerminal Saved;

void EnterRawMode() {
  termios raw = Saved.Original;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~tcflag_t(OPOST);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(Saved.Fd, TCSANOW, &raw) != 0) return;
  ::fcntl(Saved.Fd, F_SETFL, Saved.OriginalFlags | O_NONBLOCK);
  Saved.Active = 1;
  WriteFully(Saved.Fd, EnterSequence, sizeof EnterSequence - 1);
}

}  // namespace

void TakeTerminal(int fd) {
  Saved.Fd = fd;
  ::tcgetattr(fd, &Saved.Original);
  Saved.OriginalFlags = ::fcntl(fd, F_GETFL);
  EnterRawMode();
}

void RetakeTerminal() {
  if (Saved.Fd >= 0) EnterRawMode();
}

void RestoreTerminal() {
  if (!Saved.Active) return;
  Saved.Active = 0;
  const int savedErrno = errno;
  if (const char* cleanup = Saved.Cleanup) WriteFully(Saved.Fd, cleanup, std::strlen(cleanup));
  WriteFully(Saved.Fd, LeaveSequence, sizeof LeaveSequence - 1);
  ::tcsetattr(Saved.Fd, TCSANOW, &Saved.Original);
  ::fcntl(Saved.Fd, F_SETFL, Saved.OriginalFlags);
  errno = savedErrno;
}

void SetTerminalCleanup(const char* sequence) { Saved.Cleanup = sequence; }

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

bool QueryTerminalSize(int fd, TerminalSize& size) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  size.Columns = ws.ws_col;
  size.Rows = ws.ws_row;
  // Terminals that report their pixel size tell the true cell shape.
  size.CellAspect = ws.ws_xpixel > 0 && ws.ws_ypixel > 0
                        ? (double(ws.ws_xpixel) / size.Columns) / (double(ws.ws_ypixel) / size.Rows)
                        : 0.5;
  size.CellWidth = ws.ws_xpixel > 0 && ws.ws_ypixel > 0 ? ws.ws_xpixel / size.Columns : 0;
  size.CellHeight = ws.ws_xpixel > 0 && ws.ws_ypixel > 0 ? ws.ws_ypixel / size.Rows : 0;
  return true;
}

}  // namespace pc
