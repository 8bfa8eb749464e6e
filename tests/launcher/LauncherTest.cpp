// The kestrel command line: options, their errors, and how a run ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "terminal/PtyRun.h"
#include "terminal/ScreenModel.h"

namespace {

using testing_support::TempDir;

struct Result {
  int ExitCode = -1;  // -1: killed or timed out
  std::string Out, Err;
};

// Runs kestrel with no terminal at all (a new session, standard input from
// /dev/null), no display, and pipes for its output; environment holds
// NAME=VALUE settings of its own.
Result RunKestrel(const std::vector<std::string>& arguments, const std::string& directory = "",
                  const std::vector<std::string>& environment = {}) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    for (const std::string& setting : environment) {
      const std::size_t eq = setting.find('=');
      ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(KESTREL_BINARY)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(KESTREL_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Result result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < end) {
    if (::poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.Out : result.Err).append(buffer, std::size_t(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (open > 0) ::kill(pid, SIGKILL);
  for (pollfd& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  return result;
}

TEST(Launcher, BadCommandLinesEndWithCode2AndSayWhy) {
  TempDir dir;
  const std::string file = dir.Write("plain.txt", "x").string();
  const std::string missing = dir.Str() + "/missing";
  struct Case {
    std::vector<std::string> Arguments;
    const char* Says;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--display=tv"}, "expected window, terminal or none"},
      {{"--display"}, "--display needs a value"},
      {{"--clock=fast", "--display=none"}, "expected real or virtual"},
      {{"--mount=1:" + dir.Str()}, "is not a drive letter"},
      {{"--mount=D"}, "expected X:DIR"},
      {{"--mount=D:" + missing}, "No such file or directory"},
      {{"--mount=D:" + file}, "is not a directory"},
      {{"--mount=D:" + dir.Str(), "--mount=d:" + dir.Str()}, "drive D: is given twice"},
      {{"--heap=lots"}, "not a number of bytes"},
      {{"--heap=12Q"}, "not a number of bytes"},
      {{"--heap=M"}, "not a number of bytes"},
      {{"--font=tiny"}, "--font='tiny': expected vga or own"},
      {{"--font"}, "--font needs a value"},
      {{"--heap=99999999999G"}, "too large"},
      {{"--keys=Up Sideways", "--display=none"}, "Sideways"},
      {{"--keys='ab'", "--display=none"}, "'ab'"},
      {{"--keys=wait:soon", "--display=none"}, "wait:soon"},
      {{"--display=none", dir.Str(), dir.Str()}, "only one DIRECTORY"},
      {{"--display=none", missing}, "No such file or directory"},
      {{"--display=none", file}, "is not a directory"},
      // With C: moved elsewhere, a start outside every drive cannot be reached.
      {{"--display=none", "--mount=C:" + dir.Str(), "/"}, "lies in no drive"},
      {{"--display=terminal"}, "no controlling terminal"},
      {{"--display=window"}, "no display"},
      {{}, "no terminal"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.Arguments) line += a + " ";
    const Result r = RunKestrel(c.Arguments, dir.Str());
    EXPECT_EQ(r.ExitCode, 2) << line << "\n" << r.Err;
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << line << "\nsaid: " << r.Err;
    EXPECT_EQ(r.Out, "") << line;
  }
}

TEST(Launcher, HelpAndVersion) {
  const Result help = RunKestrel({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Err, "");
  for (const char* option : {"Usage: kestrel [OPTIONS] [DIRECTORY]", "--display=window|terminal|none", "--mount=X:DIR",
                             "--keys=SCRIPT", "--clock=real|virtual", "--heap=BYTES", "--font=vga|own", "KESTREL_FONT_DIR",
                             "--help", "--version", "125"})
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
  // --help wins over whatever else is wrong or missing.
  EXPECT_EQ(RunKestrel({"--display=none", "--help"}).ExitCode, 0);

  const Result version = RunKestrel({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out.rfind("kestrel ", 0), 0u) << version.Out;
}

// The VGA's fonts by default, Kestrel's own on request, and Kestrel's own
// with one line saying why when the VGA's cannot be read.
TEST(Launcher, TheFontInUseIsNamedAndAFallbackIsNoticed) {
  const Result vga = RunKestrel({"--version"});
  EXPECT_EQ(vga.ExitCode, 0);
  EXPECT_NE(vga.Out.find("\nfont: the VGA's, from /usr/share/consolefonts\n"), std::string::npos) << vga.Out;
  const Result own = RunKestrel({"--version", "--font=own"});
  EXPECT_NE(own.Out.find("\nfont: Kestrel's own\n"), std::string::npos) << own.Out;

  TempDir empty, dir;
  const std::vector<std::string> elsewhere = {"KESTREL_FONT_DIR=" + empty.Str()};
  const std::string why = empty.Str() + "/default8x16.psf.gz: not found (Debian's console-data package installs it)";
  const Result missing = RunKestrel({"--version"}, "", elsewhere);
  EXPECT_NE(missing.Out.find("\nfont: Kestrel's own (the VGA's could not be read: " + why + ")\n"), std::string::npos)
      << missing.Out;

  const std::vector<std::string> run = {"--display=none", "--keys=Esc", "--mount=D:" + dir.Str(), dir.Str()};
  const Result fallback = RunKestrel(run, "", elsewhere);
  EXPECT_EQ(fallback.ExitCode, 0) << fallback.Err;
  EXPECT_EQ(fallback.Err, "kestrel: the VGA fonts could not be read (" + why + "); showing Kestrel's own\n");
  std::vector<std::string> chosen = run;
  chosen.insert(chosen.begin(), "--font=own");
  const Result quiet = RunKestrel(chosen, "", elsewhere);
  EXPECT_EQ(quiet.ExitCode, 0);
  EXPECT_EQ(quiet.Err, "");
}

TEST(Launcher, HeadlessScriptThatRunsOutEndsWith125) {
  TempDir dir;
  const Result r = RunKestrel({"--display=none", "--keys=Down Up wait:100", dir.Str()});
  EXPECT_EQ(r.ExitCode, 125) << r.Err;
  EXPECT_NE(r.Err.find("key script used up"), std::string::npos) << r.Err;
  // Standard output is no terminal: no final screen on it.
  EXPECT_EQ(r.Out, "");
}

TEST(Launcher, HeadlessRunEndsWithTheProgramsCode) {
  TempDir dir;
  const std::string screen = dir.Str() + "/screen.bin";
  const Result r = RunKestrel({"--display=none", "--keys=screen:" + screen + " Esc", "--mount=D:" + dir.Str(), dir.Str()});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  // The text screen of the moment: 25 or 50 rows of cells.
  const std::size_t size = testing_support::ReadFile(screen).size();
  EXPECT_TRUE(size == 4000 || size == 8000) << size;
}

TEST(Launcher, AScriptLongerThanTheRunSaysWhereTheRunEnded) {
  TempDir dir;
  const std::string picture = dir.Str() + "/late.png";
  // The exit takes two fades, well under a minute; a capture taken inside them is kept.
  const Result r = RunKestrel({"--display=none", "--keys=Esc wait:200 png:" + dir.Str() + "/fade.png wait:60000 png:" +
                                   picture, dir.Str()});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "fade.png"));
  EXPECT_FALSE(std::filesystem::exists(picture));
  EXPECT_NE(r.Err.find("key script: the program ended at \"wait:60000\""), std::string::npos) << r.Err;
}

TEST(Launcher, RunTimeErrorGivesItsCodeAndMessage) {
  TempDir dir;
  dir.Write("0.ANS", "hello");
  // Too small a heap for the viewer's 64512-byte file buffer.
  // A drive of its own, so 0.ANS is the first entry whatever else comes and goes in /tmp.
  const Result r = RunKestrel({"--display=none", "--heap=32K", "--keys=Enter", "--mount=D:" + dir.Str(), dir.Str()});
  EXPECT_EQ(r.ExitCode, 203) << r.Err;
  EXPECT_NE(r.Err.find("Runtime error 203"), std::string::npos) << r.Err;
}

TEST(Launcher, WithoutADisplayTheTerminalIsChosenAndTheFinalScreenStays) {
  TempDir dir;
  testing_support::PtyProcess::Options options;
  options.Arguments = {dir.Str()};
  testing_support::PtyProcess p(options);
  testing_support::ScreenModel model(80, 50);
  p.OnOutput = [&](std::string_view bytes) { model.Feed(bytes); };
  ASSERT_TRUE(p.WaitFor([&] { return model.Contains(U"Mode: 25 row"); }, 15000)) << model.AllText();
  p.Send("\x1b");
  const int status = p.Wait(15000);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(model.OnAlternate);
  // The exit banner stays on the normal screen, in colour.
  EXPECT_GE(std::count(model.NormalText.begin(), model.NormalText.end(), '\n'), 11);
  EXPECT_NE(p.Output().rfind("\x1b[0m\r\n"), std::string::npos);
  EXPECT_TRUE(model.Faults.empty()) << model.Faults.front();
}

}  // namespace
