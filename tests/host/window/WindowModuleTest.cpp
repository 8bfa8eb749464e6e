// The program loads the window (and with it SDL, X and the rest) from its
// module only when a window is wanted.
#include <gtest/gtest.h>

#ifdef KESTREL_HAVE_SDL2

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/PtyRun.h"
#include "support/TempDir.h"
#include "support/VirtualDisplay.h"

namespace {

using testing_support::TempDir;

std::string MapsOf(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::ostringstream text;
  text << maps.rdbuf();
  return text.str();
}

bool Maps(const std::string& maps, const char* library) { return maps.find(library) != std::string::npos; }

TEST(WindowModule, ATerminalRunLoadsNoWindowLibraries) {
  TempDir dir;
  testing_support::PtyProcess::Options options;
  options.Arguments = {"--display=terminal", dir.Str()};
  testing_support::PtyProcess p(options);
  ASSERT_TRUE(p.Started());
  // Output means the program runs: everything it links is loaded by now.
  ASSERT_TRUE(p.WaitFor([&] { return !p.Output().empty(); }, 20000));
  const std::string maps = MapsOf(p.Pid());
  ASSERT_TRUE(Maps(maps, "libstdc++")) << maps;
  EXPECT_FALSE(Maps(maps, "libSDL2"));
  EXPECT_FALSE(Maps(maps, "libX11"));
  EXPECT_FALSE(Maps(maps, "kestrel-window.so"));
  ::kill(p.Pid(), SIGTERM);
  EXPECT_NE(p.Wait(20000), -1);
}

TEST(WindowModule, AWindowRunLoadsTheModule) {
  const std::string xvfb = monitor_test::FindInPath("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
  monitor_test::VirtualDisplay display(xvfb);
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  TempDir dir;
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err[1], 2);
    ::setenv("DISPLAY", display.Name().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    // The desktop libraries keep blocks until the process ends, by design.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::execl(KESTREL_BINARY, KESTREL_BINARY, "--display=window", "--keys=wait:500 Esc", dir.Str().c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err[1]);
  // The start-up fades alone keep the window open for nearly two seconds.
  std::string maps;
  int status = -1;
  for (int i = 0; i < 2000; ++i) {
    maps = MapsOf(pid);
    // The module is mapped before the libraries it needs: wait for both.
    if ((Maps(maps, "kestrel-window.so") && Maps(maps, "libSDL2")) || ::waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(Maps(maps, "kestrel-window.so"));
  EXPECT_TRUE(Maps(maps, "libSDL2"));
  std::string errors;
  char buffer[4096];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) errors.append(buffer, std::size_t(n));
  ::close(err[0]);
  if (status == -1) ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
  EXPECT_EQ(errors, "");
}

}  // namespace

#endif
