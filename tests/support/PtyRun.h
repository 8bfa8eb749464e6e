// Runs the kestrel binary in a pseudo-terminal of a given size, as a user's
// terminal would: types bytes into it, reads what it writes, resizes it,
// signals it. Header-only, so the launcher tests use it as well.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class PtyProcess {
 public:
  struct Options {
    std::vector<std::string> Arguments;  // after the program name
    int Columns = 80, Rows = 50;
    int PixelWidth = 0, PixelHeight = 0;  // the size in pixels the terminal tells, 0 for none
    std::string Directory;               // working directory, empty for ours
    std::vector<std::string> Environment = {"TERM=xterm-256color", "COLORTERM=truecolor"};
  };

  explicit PtyProcess(const Options& options) {
    winsize ws{};
    ws.ws_col = (unsigned short)options.Columns;
    ws.ws_row = (unsigned short)options.Rows;
    ws.ws_xpixel = (unsigned short)options.PixelWidth;
    ws.ws_ypixel = (unsigned short)options.PixelHeight;
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) return;
    ::tcgetattr(slave, &initial_);
    slaveName_ = ::ptsname(master_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(master_);
      ::login_tty(slave);
      if (!options.Directory.empty() && ::chdir(options.Directory.c_str()) != 0) ::_exit(127);
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::unsetenv("SDL_VIDEODRIVER");
      for (const std::string& e : options.Environment) ::putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(KESTREL_BINARY));
      for (const std::string& a : options.Arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(KESTREL_BINARY, argv.data());
      ::_exit(127);
    }
    ::close(slave);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  ~PtyProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      int status;
      ::waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  const std::string& Output() const { return output_; }
  const termios& InitialSettings() const { return initial_; }

  // The terminal's settings now, as the slave side sees them.
  termios Settings() const {
    termios t{};
    const int fd = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    if (fd >= 0) {
      ::tcgetattr(fd, &t);
      ::close(fd);
    }
    return t;
  }

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(std::size_t(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      } else {
        Pump(5);
      }
    }
  }

  void Resize(int columns, int rows, int pixelWidth = 0, int pixelHeight = 0) {
    winsize ws{};
    ws.ws_col = (unsigned short)columns;
    ws.ws_row = (unsigned short)rows;
    ws.ws_xpixel = (unsigned short)pixelWidth;
    ws.ws_ypixel = (unsigned short)pixelHeight;
    ::ioctl(master_, TIOCSWINSZ, &ws);
  }

  // Reads what arrives within ms milliseconds (all of it, whatever its size).
  void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      ReadAvailable();
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      pollfd p{master_, POLLIN, 0};
      ::poll(&p, 1, int(left.count()));
    }
  }

  // Reads until the condition holds on what has been read (true) or the time is up (false).
  bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      Pump(20);
    }
    return condition();
  }

  // Waits for the process to end, reading its output; the wait status, or -1 on timeout.
  int Wait(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        Pump(50);
        return status;
      }
      Pump(20);
    }
    return -1;
  }

  // Called with each new piece of output.
  std::function<void(std::string_view)> OnOutput;

 private:
  void ReadAvailable() {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      output_.append(buffer, std::size_t(n));
      if (OnOutput) OnOutput(std::string_view(buffer, std::size_t(n)));
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios initial_{};
  std::string slaveName_;
  std::string output_;
};

inline bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace testing_support
