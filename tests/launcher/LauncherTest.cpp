// The kestrel command line: options, their errors, and how a run ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/Escape.h"
#include "host/terminal/ScreenModel.h"
#include "launcher/Places.h"
#include "launcher/Screens.h"
#include "support/PngRead.h"
#include "support/PtyRun.h"
#include "support/SauceMaker.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace {

using testing_support::TempDir;

// Out and Err are kept apart because many tests demand silence on one while searching the other.
// The defaults are also what a failed pipe() returns, and since no test expects -1, such a run
// fails its test.
struct Result {
  int ExitCode = -1;  // -1: killed or timed out
  std::string Out, Err;
};

// Where a run's standard input comes from and, when not a pipe the test
// reads, where its standard output goes.
struct Streams {
  std::string In = "/dev/null";
  std::string Out;
};

Streams Input(const std::string& path) { return Streams{path, ""}; }

// Starts kestrel with no terminal at all (a new session), no display, and
// `streams`; environment holds NAME=VALUE settings of its own, and NAME
// alone to unset one. Its output pipes are out and err, when not -1.
pid_t StartKestrel(const std::vector<std::string>& arguments, const std::string& directory,
                   const std::vector<std::string>& environment, const std::string& program,
                   const Streams& streams, const int out[2], const int err[2]) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int in = ::open(streams.In.c_str(), O_RDONLY);
    ::dup2(in, 0);
    if (!streams.Out.empty()) ::dup2(::open(streams.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    else if (out[1] >= 0) ::dup2(out[1], 1);
    if (err[1] >= 0) ::dup2(err[1], 2);
    if (out[0] >= 0) ::close(out[0]);
    if (err[0] >= 0) ::close(err[0]);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    for (const std::string& setting : environment) {
      const std::size_t eq = setting.find('=');
      if (eq == std::string::npos) ::unsetenv(setting.c_str());
      else ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// Runs kestrel as StartKestrel does, with pipes for its output that the
// test reads; `program` is the built one unless given.
Result RunKestrel(const std::vector<std::string>& arguments, const std::string& directory = "",
                  const std::vector<std::string>& environment = {}, const std::string& program = KESTREL_BINARY,
                  const Streams& streams = {}) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t pid = StartKestrel(arguments, directory, environment, program, streams, out, err);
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
  dir.Write("sub/plain.txt", "y");
  dir.Write("text.zip", "not an archive, whatever its name says");
  const std::string missing = dir.Str() + "/missing";
  const std::string fifo = dir.Str() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::vector<std::string> Arguments;
    std::string Says;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--version", "extra"}, "--version takes no DIRECTORY, FILE or PACK.ZIP ('extra')"},
      {{"--display=tv"}, "expected window, terminal or none"},
      {{"--display"}, "--display needs a value"},
      {{"--clock=fast", "--display=none"}, "expected real or virtual"},
      {{"--mount=1:" + dir.Str()}, "is not a drive letter"},
      {{"--mount=D"}, "expected X:DIR"},
      {{"--mount=D:" + missing}, "No such file or directory"},
      {{"--mount=D:" + file}, "archive '" + file + "': not a ZIP archive"},
      {{"--mount=D:/dev/null"}, "--mount: directory '/dev/null' is a character device, not a directory"},
      {{"--mount=D:" + fifo}, "--mount: directory '" + fifo + "' is a FIFO, not a directory"},
      {{"--mount=D:" + dir.Str(), "--mount=d:" + dir.Str()}, "drive D: is given twice"},
      {{"--heap=lots"}, "not a number of bytes"},
      {{"--heap=12Q"}, "not a number of bytes"},
      {{"--heap=M"}, "not a number of bytes"},
      {{"--font=tiny"}, "--font='tiny': expected vga or own"},
      // Pixels asked for mean the terminal, which a run without one lacks.
      {{"--terminal=sixel"}, "--display=terminal: no controlling terminal"},
      {{"--font"}, "--font needs a value"},
      {{"--heap=99999999999G"}, "too large"},
      {{"--keys=Up Sideways", "--display=none"}, "Sideways"},
      {{"--keys='ab'", "--display=none"}, "'ab'"},
      {{"--keys=wait:soon", "--display=none"}, "wait:soon"},
      {{"--display=none", dir.Str(), dir.Str()}, "only one DIRECTORY, FILE or PACK.ZIP"},
      {{"--display=none", missing}, "No such file or directory"},
      {{"--display=none", file + "/"}, "Not a directory"},
      {{"--display=none", "/dev/null"}, "'/dev/null' is a character device, neither a file nor a directory"},
      {{"--display=none", fifo}, "'" + fifo + "' is a FIFO, neither a file nor a directory"},
      {{"--rows=50", file}, "--rows goes with --render"},
      {{"--ice", file}, "--ice goes with --render"},
      {{"--render=" + dir.Str() + "/x.png", "--rows=30", file}, "expected 25 or 50"},
      {{"--render=" + dir.Str() + "/x.png", "--keys=Esc", file}, "--keys does not go with --render"},
      {{"--render=" + dir.Str() + "/x.png", "--display=none", file}, "--display does not go with --render"},
      {{"--render="}, "--render needs a PNG file or a directory"},
      {{"--render=" + dir.Str() + "/x.png"}, "--render needs a FILE"},
      {{"--render=" + dir.Str() + "/x.png", file, file}, "takes one FILE; for several, give a directory"},
      {{"--render=" + dir.Str() + "/x.png", dir.Str()}, "is a directory; --render draws files"},
      {{"--render=" + dir.Str() + "/x.png", missing}, "No such file or directory"},
      {{"--render=" + dir.Str() + "/out/", file, dir.Str() + "/sub/plain.txt"}, "would both be drawn to"},
      {{"--display=none", dir.Str() + "/text.zip"}, "archive '" + dir.Str() + "/text.zip': not a ZIP archive"},
      {{"--display=none", "--mount=E:" + dir.Str() + "/text.zip", dir.Str()}, "not a ZIP archive"},
      {{"--render=" + dir.Str() + "/x.png", dir.Str() + "/text.zip"}, "is a ZIP archive; --render draws files"},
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
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x.png"));
}

// The key script is the probe: it captures the viewer, leaves it with Esc, captures the list, and
// ends the program with a second Esc. Both captures are then read back from the host.
TEST(Launcher, AFileOpensInTheViewerAndEscLeavesToItsList) {
  TempDir dir;
  dir.Write("art/A.ANS", "first line of A.ANS\r\n");
  dir.Write("art/SHOWN.ANS", "first line of SHOWN.ANS\r\n");
  dir.Write("art/NOTES.ASC", "first line of NOTES.ASC\r\n");
  // The captures go beside art, not into it, so they cannot turn up in the list being checked.
  const std::string viewer = dir.Str() + "/viewer.bin", list = dir.Str() + "/list.bin";
  const std::string keys = "--keys=wait:500 screen:" + viewer + " Esc wait:2000 screen:" + list + " Esc";
  struct Case {
    const char* Name;
    std::string Path;
    std::string Keys;
    int ExitCode;
    std::string FirstRow;  // of the viewer; empty: no viewer
    std::string Selected;  // on the list afterwards
  };
  // FirstRow is empty for two reasons: the missing path ends before any screen, and the directory
  // opens straight on its list, so its script has one Esc and no viewer capture. "<..>" is
  // selected there because art lies below the drive's root and its list begins with the parent.
  const Case cases[] = {
      {"a listed file", dir.Str() + "/art/SHOWN.ANS", keys, 0, "first line of SHOWN.ANS", "SHOWN.ANS"},
      {"an extension no mask lists", dir.Str() + "/art/NOTES.ASC", keys, 0, "first line of NOTES.ASC", "NOTES.ASC"},
      {"a missing path", dir.Str() + "/art/MISSING.ANS", keys, 2, "", ""},
      {"a directory", dir.Str() + "/art", "--keys=wait:1500 screen:" + list + " Esc", 0, "", "<..>"},
  };
  for (const Case& c : cases) {
    // The paths are shared by all the rows. Without the removal, a run that wrote no capture would
    // be judged by the one before it. Removing a file that is not there is no error.
    std::filesystem::remove(viewer);
    std::filesystem::remove(list);
    // A drive of its own, so the list is the same whatever else is in /tmp.
    const Result r = RunKestrel({"--display=none", "--mount=D:" + dir.Str(), c.Keys, c.Path});
    EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Name << "\n" << r.Err;
    if (c.ExitCode != 0) {
      // The path is passed through the launcher's own quoting, so the expected text follows the
      // message if the quoting changes. The absent list capture shows that the key script did not
      // run.
      EXPECT_NE(r.Err.find(launcher::Quoted(c.Path) + ": No such file or directory"), std::string::npos) << r.Err;
      EXPECT_FALSE(std::filesystem::exists(list)) << c.Name;
      continue;
    }
    EXPECT_EQ(r.Err, "") << c.Name;
    if (!c.FirstRow.empty()) {
      EXPECT_EQ(launcher_test::Row(testing_support::ReadFile(viewer), 0), c.FirstRow) << c.Name;
    }
    EXPECT_EQ(launcher_test::Selected(testing_support::ReadFile(list)), c.Selected) << c.Name;
  }
}

// Two files from different directories land in one output directory, each under its full name plus
// .png, so a.ans becomes a.ans.png. Equal names would collide, which the bad command lines cover.
TEST(Launcher, RenderWritesOnePictureForEachFile) {
  TempDir dir;
  dir.Write("a.ans", "\x1b[1;33mone row");
  dir.Write("sub/b.nfo", "two\r\nrows");
  // The closing slash makes this a directory rather than a picture. The test does not create it,
  // so the run has to.
  const std::string out = dir.Str() + "/pictures/";
  Result r = RunKestrel({"--render=" + out, "--rows=50", dir.Str() + "/a.ans", dir.Str() + "/sub/b.nfo"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err + r.Out, "");
  // With --rows=50 a row is 8 pixels high: the one row of a.ans gives 8 and the two of b.nfo give
  // 16, so the picture is as tall as its text and not a full screen. The width stays 720 whatever
  // the text's length.
  for (const auto& [name, height] : {std::pair<const char*, int>{"a.ans.png", 8}, {"b.nfo.png", 16}}) {
    pc::Picture picture;
    // An assertion that stops the test, since the sizes below mean nothing if the picture was not
    // read.
    ASSERT_TRUE(testing_support::ReadPngFile(out + name, picture)) << name;
    EXPECT_EQ(picture.Width, 720);
    EXPECT_EQ(picture.Height, height) << name;
  }

  // A regular file stands where the path needs a directory, so the write fails with "Not a
  // directory". The command line itself is well formed, hence exit code 1 and not 2.
  r = RunKestrel({"--render=" + dir.Str() + "/a.ans/x.png", dir.Str() + "/a.ans"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find(dir.Str() + "/a.ans/x.png: cannot write: Not a directory"), std::string::npos) << r.Err;
}

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(directory)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A signal while the picture is being written: the new file beside the
// output goes, the older picture stays, and the process ends by the signal.
TEST(Launcher, ARenderEndedByASignalLeavesNoFileOfItsOwn) {
  std::string tall;
  for (int i = 0; i < 8000; ++i) tall += "\x1b[" + std::to_string(30 + i % 8) + "mline " + std::to_string(i) + "\r\n";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    dir.Write("tall.ans", tall);
    dir.Write("out.png", "an older picture");
    const std::vector<std::string> before = NamesIn(dir.Str());
    const int none[2] = {-1, -1};
    const pid_t pid =
        StartKestrel({"--render=" + dir.Str() + "/out.png", "tall.ans"}, dir.Str(), {}, KESTREL_BINARY, {}, none, none);
    ASSERT_GT(pid, 0);
    // Signalled as soon as the new file is there.
    bool seen = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!seen && std::chrono::steady_clock::now() < end) {
      for (const std::string& name : NamesIn(dir.Str())) seen = seen || name.rfind(".out.png.", 0) == 0;
      if (!seen) ::usleep(200);
    }
    EXPECT_TRUE(seen) << "the new file never showed";
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (seen) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    }
    EXPECT_EQ(NamesIn(dir.Str()), before);
    EXPECT_EQ(testing_support::ReadFile(dir.Path() / "out.png"), "an older picture");
  }
}

// An output that is one of the inputs, by any spelling, is refused before
// anything is drawn or made.
TEST(Launcher, ARenderNeverWritesOverOneOfItsInputs) {
  TempDir dir;
  dir.Write("ART", "\x1b[1;33mart");
  dir.Write("ART.png", "an input too");
  dir.Write("sub/x.ans", "x");
  ASSERT_EQ(::link((dir.Str() + "/ART.png").c_str(), (dir.Str() + "/hard.png").c_str()), 0);
  ASSERT_EQ(::symlink("ART.png", (dir.Str() + "/soft.png").c_str()), 0);
  struct Case {
    std::vector<std::string> Arguments;
    std::string Says;
  };
  const Case cases[] = {
      {{"--render=./", "ART", "ART.png"}, "./ART.png"},
      {{"--render=sub/../", "ART.png", "./ART"}, "sub/../ART.png"},
      {{"--render=" + dir.Str() + "/sub/../", "sub/x.ans", "ART", "ART.png"}, dir.Str() + "/sub/../ART.png"},
      {{"--render=hard.png", "ART.png"}, "hard.png"},
      {{"--render=soft.png", "ART.png"}, "soft.png"},
      {{"--render=hard.png", "-"}, "hard.png"},
  };
  const std::vector<std::string> before = NamesIn(dir.Str());
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.Arguments) line += a + " ";
    const Result r = RunKestrel(c.Arguments, dir.Str(), {}, KESTREL_BINARY, Input(dir.Str() + "/ART.png"));
    EXPECT_EQ(r.ExitCode, 2) << line << "\n" << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << line << "\n" << r.Err;
    EXPECT_NE(r.Err.find("kestrel: " + c.Says + " is one of the files to draw"), std::string::npos) << line << "\n" << r.Err;
    EXPECT_EQ(testing_support::ReadFile(dir.Path() / "ART.png"), "an input too") << line;
    EXPECT_EQ(NamesIn(dir.Str()), before) << line;
    EXPECT_EQ(NamesIn(dir.Str() + "/sub"), std::vector<std::string>{"x.ans"}) << line;
  }
}

// As mkdir does: the last level of the directory, or none.
TEST(Launcher, ARenderMakesOnlyTheLastLevelOfItsDirectory) {
  TempDir dir;
  dir.Write("a.ans", "a");
  Result r = RunKestrel({"--render=" + dir.Str() + "/x/y/", "a.ans"}, dir.Str());
  EXPECT_EQ(r.ExitCode, 1) << r.Err;
  EXPECT_EQ(r.Err, "kestrel: cannot make the directory " + dir.Str() + "/x/y/: No such file or directory\n");
  EXPECT_EQ(NamesIn(dir.Str()), std::vector<std::string>{"a.ans"});

  r = RunKestrel({"--render=x/", "a.ans"}, dir.Str());
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(NamesIn(dir.Str() + "/x"), std::vector<std::string>{"a.ans.png"});
}

// "-": the picture goes to standard output, or comes from standard input.
TEST(Launcher, ADashIsStandardInputOrOutput) {
  TempDir dir;
  const std::string art = "\x1b[1;33mone\r\ntwo\r\nthree";
  dir.Write("a.ans", art);
  Result r = RunKestrel({"--render=-", "a.ans"}, dir.Str());
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  pc::Picture fromFile;
  dir.Write("seen.png", r.Out);
  ASSERT_TRUE(testing_support::ReadPngFile(dir.Path() / "seen.png", fromFile));
  EXPECT_EQ(fromFile.Height, 3 * 16);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "-"));

  // The same picture from standard input, to a file and to standard output.
  r = RunKestrel({"--render=out.png", "-"}, dir.Str(), {}, KESTREL_BINARY, Input(dir.Str() + "/a.ans"));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  pc::Picture fromInput;
  ASSERT_TRUE(testing_support::ReadPngFile(dir.Path() / "out.png", fromInput));
  EXPECT_EQ(fromInput.Pixels, fromFile.Pixels);
  r = RunKestrel({"--render=-", "-"}, dir.Str(), {}, KESTREL_BINARY, Input(dir.Str() + "/a.ans"));
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(testing_support::ReadFile(dir.Path() / "seen.png"), r.Out);

  // A full disk, met inside libpng for a tall picture and at the end for a
  // short one: one line says so.
  std::string tall;
  for (int i = 0; i < 500; ++i) tall += "\x1b[" + std::to_string(30 + i % 8) + "mline " + std::to_string(i) + "\r\n";
  dir.Write("tall.ans", tall);
  for (const char* name : {"a.ans", "tall.ans"}) {
    r = RunKestrel({"--render=-", name}, dir.Str(), {}, KESTREL_BINARY, {"/dev/null", "/dev/full"});
    EXPECT_EQ(r.ExitCode, 1) << name;
    EXPECT_EQ(r.Err, "kestrel: " + dir.Str() + "/" + name + ": standard output: cannot write: No space left on device\n");
  }
  std::filesystem::remove(dir.Path() / "tall.ans");

  // Endless standard input is refused once it passes the bound.
  r = RunKestrel({"--render=out.png", "-"}, dir.Str(), {}, KESTREL_BINARY, Input("/dev/zero"));
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Err, "kestrel: standard input holds more than 64M; give so large a picture as a file\n"
                   "Try 'kestrel --help' for the options.\n");

  // Viewed: the picture is a file of the list, opened as FILE opens one.
  dir.Write("b.ans", "b");
  r = RunKestrel({"--display=none", "--keys=wait:500 screen:shown.bin Esc wait:2000 screen:list.bin Esc", "-"}, dir.Str(), {},
                 KESTREL_BINARY, Input(dir.Str() + "/a.ans"));
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(launcher_test::Row(testing_support::ReadFile(dir.Path() / "shown.bin"), 0), "one");
  EXPECT_EQ(launcher_test::Selected(testing_support::ReadFile(dir.Path() / "list.bin")), "STDiN") << "the list writes I as i";
  EXPECT_EQ(NamesIn(dir.Str()), (std::vector<std::string>{"a.ans", "b.ans", "list.bin", "out.png", "seen.png", "shown.bin"}));
}

// A picture is not typed at a terminal, nor written into one.
TEST(Launcher, ADashIsNoTerminal) {
  TempDir dir;
  dir.Write("a.ans", "a");
  struct Case {
    std::vector<std::string> Arguments;
    std::string Says;
  };
  const Case cases[] = {
      {{"--render=-", "a.ans"}, "kestrel: --render=-: standard output is a terminal"},
      {{"--render=x.png", "-"}, "kestrel: '-' reads the picture from standard input, which is a terminal"},
      {{"-"}, "kestrel: '-' reads the picture from standard input, which is a terminal"},
  };
  for (const Case& c : cases) {
    testing_support::PtyProcess::Options options;
    options.Arguments = c.Arguments;
    options.Directory = dir.Str();
    testing_support::PtyProcess p(options);
    const int status = p.Wait(15000);
    ASSERT_TRUE(WIFEXITED(status)) << c.Arguments[0];
    EXPECT_EQ(WEXITSTATUS(status), 2) << c.Arguments[0];
    EXPECT_NE(p.Output().find(c.Says), std::string::npos) << p.Output();
  }
  EXPECT_EQ(NamesIn(dir.Str()), std::vector<std::string>{"a.ans"});
}

// --info prints each file's record, or says it has none, and ends with 0;
// a place it cannot read is a bad command line, told before anything else.
TEST(Launcher, InfoTellsEachFilesRecord) {
  TempDir dir;
  testing_support::SauceFields record;
  record.Title = "Dawn";
  record.Author = "mortis";
  record.Flags = 0x01;
  dir.Write("dawn.ans", testing_support::WithSauce("art", record));
  dir.Write("plain.ans", "art");
  Result r = RunKestrel({"--info", "dawn.ans", "plain.ans"}, dir.Str());
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out.rfind("dawn.ans\n  Title:     Dawn\n  Author:    mortis\n", 0), 0u) << r.Out;
  EXPECT_NE(r.Out.find("  Flags:     iCE colours (bright backgrounds), letter spacing not given"), std::string::npos);
  EXPECT_NE(r.Out.find("\n\nplain.ans: no SAUCE record\n"), std::string::npos) << r.Out;
  r = RunKestrel({"--info=json", "plain.ans"}, dir.Str());
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "{\"file\":\"plain.ans\",\"sauce\":null}\n");
  r = RunKestrel({"--info", "plain.ans", "missing.ans"}, dir.Str());
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("missing.ans"), std::string::npos) << r.Err;
}

// A pack is a drive: by itself the first free one from D:, beside the
// others with --mount. The program starts at its root.
TEST(Launcher, APackIsMountedAsADriveAndTheProgramStartsAtItsRoot) {
  TempDir dir;
  testing_support::ZipMaker()
      .File("PACK.NFO", "notes")
      .File("ART/X.ANS", "x")
      .File("../AWAY.ANS", "kept out")
      .File("../../FAR.ANS", "kept out")
      .Write(dir.Path() / "pack.zip");
  // Known by its first bytes whatever its name.
  std::filesystem::copy_file(dir.Path() / "pack.zip", dir.Path() / "pack.bin");
  // The mounted directory holds one subdirectory and no file, so its list cannot be mistaken for
  // the pack's.
  dir.MakeDir("host/SUB");
  const std::string list = dir.Str() + "/list.bin", boot = dir.Str() + "/boot.bin";
  // The first capture has no wait before it, to catch the start-up prompt while it is still on the
  // screen; the second waits until the list is there.
  const std::string keys = "--keys=screen:" + boot + " wait:1500 screen:" + list + " Esc";
  // Said once, whichever drive the pack became.
  const auto notice = [](const std::string& pack, char drive) {
    // The path appears as it was given on the command line, relative or full. Two entries climb
    // out with "..", so the count is 2 and the first one added is named.
    return "kestrel: archive '" + pack + "' (drive " + drive +
           ":): 2 entries left out: 2 names that could reach outside the archive (the first: '../AWAY.ANS')\n";
  };
  struct Case {
    const char* What;
    std::vector<std::string> Arguments;
    std::string Prompt;
    std::vector<std::string> Listed;
    std::string Err;
  };
  // The letter follows from what is taken: alone the pack gets D:, with D: mounted it gets E:, and
  // an explicit F: is kept. In the last row the start directory is already reachable through D:,
  // so the program starts there and the pack is just one more drive in the list.
  const Case cases[] = {
      {"a pack", {"pack.zip"}, "D:\\>KESTREL", {"<ART>", "PACK.NFO", "[C:]", "[D:]"}, notice("pack.zip", 'D')},
      {"a pack known by its bytes", {dir.Str() + "/pack.bin"}, "D:\\>KESTREL", {"<ART>", "PACK.NFO", "[C:]", "[D:]"},
       notice(dir.Str() + "/pack.bin", 'D')},
      {"a pack beside a mounted D:", {"--mount=D:" + dir.Str() + "/host", "pack.zip"}, "E:\\>KESTREL",
       {"<ART>", "PACK.NFO", "[C:]", "[D:]", "[E:]"}, notice("pack.zip", 'E')},
      {"a pack mounted beside a directory",
       {"--mount=F:pack.zip", "--mount=D:" + dir.Str() + "/host", dir.Str() + "/host"},
       "D:\\>KESTREL", {"<SUB>", "[C:]", "[D:]", "[F:]"}, notice("pack.zip", 'F')},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--display=none", keys};
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    const Result r = RunKestrel(arguments, dir.Str());
    EXPECT_EQ(r.ExitCode, 0) << c.What << "\n" << r.Err;
    // Compared whole, so a notice printed twice or an added message fails.
    EXPECT_EQ(r.Err, c.Err) << c.What;
    EXPECT_EQ(launcher_test::Row(testing_support::ReadFile(boot), 2), c.Prompt) << c.What;
    const std::string shown = testing_support::ReadFile(list);
    std::vector<std::string> listed;
    // Reads the rows the list can fill and drops the blank ones. The full comparison below also
    // fails on an extra entry, such as AWAY.ANS or a file from inside ART.
    for (int row = 29; row < 48; ++row)
      if (const std::string name = launcher_test::Entry(shown, row); !name.empty()) listed.push_back(name);
    EXPECT_EQ(listed, c.Listed) << c.What;
  }
}

// Archives are read by a module of their own, looked for beside the program
// and then where it is installed (lib/kestrel beside bin/); without it an
// archive is refused as an archive that cannot be opened is, and all else
// runs as before.
TEST(Launcher, AnArchiveNeedsTheArchiveModuleBesideTheProgramOrWhereItIsInstalled) {
  namespace fs = std::filesystem;
  TempDir dir;
  testing_support::ZipMaker().File("PACK.NFO", "notes").Write(dir.Path() / "pack.zip");
  const fs::path prefix = fs::canonical(dir.MakeDir("prefix"));
  const fs::path bin = prefix / "bin", lib = prefix / "lib/kestrel";
  fs::create_directories(bin);
  fs::create_directories(lib);
  const fs::path program = bin / "kestrel";
  std::error_code linkError;
  fs::create_hard_link(KESTREL_BINARY, program, linkError);
  if (linkError) fs::copy_file(KESTREL_BINARY, program);
  const fs::path module = fs::path(KESTREL_BINARY).parent_path() / "kestrel-zip.so";
  ASSERT_TRUE(fs::is_regular_file(module));

  struct Case {
    const char* What;
    // Where, and "" for the real one, Fifo for a FIFO of its name.
    std::vector<std::pair<fs::path, std::string>> Modules;
    int ExitCode;
    std::string Err;  // what standard error starts with
  };
  const std::string refused = "kestrel: archive 'pack.zip': no archive module: ";
  const std::string Fifo = std::string("\0fifo", 5);
  const Case cases[] = {
      {"none", {}, 2,
       refused + "kestrel-zip.so is neither in " + bin.string() + " nor in " + lib.string() + "\n"},
      {"installed", {{lib, ""}}, 0, ""},
      {"beside", {{bin, ""}}, 0, ""},
      {"not a module beside", {{bin, "not a shared object"}}, 2, refused + (bin / "kestrel-zip.so").string() + ": "},
      {"not a module beside, the installed one", {{bin, "junk"}, {lib, ""}}, 0, ""},
      // Opening a FIFO would wait for a writer for ever.
      {"a FIFO beside", {{bin, Fifo}}, 2, refused + (bin / "kestrel-zip.so").string() + " is a FIFO, not a module\n"},
      {"a FIFO beside, the installed one", {{bin, Fifo}, {lib, ""}}, 0, ""},
  };
  for (const Case& c : cases) {
    for (const fs::path& d : {bin, lib}) fs::remove(d / "kestrel-zip.so");
    for (const auto& [where, junk] : c.Modules) {
      if (junk.empty()) fs::copy_file(module, where / "kestrel-zip.so");
      else if (junk == Fifo) ASSERT_EQ(::mkfifo((where / "kestrel-zip.so").c_str(), 0644), 0);
      else dir.Write(fs::relative(where / "kestrel-zip.so", dir.Path()).string(), junk);
    }
    const Result r = RunKestrel({"--display=none", "--keys=Esc", "pack.zip"}, dir.Str(), {}, program.string());
    EXPECT_EQ(r.ExitCode, c.ExitCode) << c.What << "\n" << r.Err;
    EXPECT_EQ(r.Err.substr(0, c.Err.size()), c.Err) << c.What;
    // One line, whatever the loader had to say.
    EXPECT_LE(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << c.What << "\n" << r.Err;
    // A directory needs no module.
    const Result plain = RunKestrel({"--display=none", "--keys=Esc", dir.Str()}, dir.Str(), {}, program.string());
    EXPECT_EQ(plain.ExitCode, 0) << c.What << "\n" << plain.Err;
    EXPECT_EQ(plain.Err, "") << c.What;
  }
}

// The program itself starts without libzip or SDL and the libraries they
// bring: those come with the modules, when a run needs them.
TEST(Launcher, TheProgramLinksNeitherLibzipNorSdl) {
  // Asks for the dynamic section, which lists the libraries the loader must bring in before the
  // program starts. The path is in single quotes so that spaces in it reach readelf intact.
  std::FILE* pipe = ::popen(("readelf -d '" + std::string(KESTREL_BINARY) + "' 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string dynamic;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) dynamic.append(buffer, n);
  // The shell exits with a nonzero code when readelf is missing, and the test is then skipped
  // rather than failed.
  if (::pclose(pipe) != 0 || dynamic.empty()) GTEST_SKIP() << "readelf is not there to read the program";
  // Proves that a library list was really read; without it, the absences checked below would hold
  // for any text.
  EXPECT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
  // readelf prints names as [libname.so.N], so the opening bracket ties the match to the start of
  // a name and leaves the version open.
  for (const char* library : {"libzip", "libSDL", "libcrypto", "libbz2", "libX11"})
    EXPECT_EQ(dynamic.find(std::string("[") + library), std::string::npos) << library << " is needed:\n" << dynamic;
}

// The option texts are looked for one by one, so the help's layout and order are free to change.
// The 125 among them is the exit code of a headless run whose key script runs out.
TEST(Launcher, HelpAndVersion) {
  const Result help = RunKestrel({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Err, "");
  for (const char* option : {"Usage: kestrel [OPTIONS] [DIRECTORY | FILE | PACK.ZIP]",
                             "--display=window|terminal|none", "--mount=X:DIR", "--mount=X:PACK.ZIP", "--keys=SCRIPT", "--clock=real|virtual", "--heap=BYTES", "--font=vga|own",
                             "KESTREL_FONT_DIR", "--render=OUT.png", "--render=DIR/", "--rows=25|50", "--ice", "--help",
                             "--version", "125"})
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
  // --help wins over whatever else is wrong or missing.
  EXPECT_EQ(RunKestrel({"--display=none", "--help"}).ExitCode, 0);
  // Without --help this same --rows=50 would end with code 2 for want of --render.
  EXPECT_EQ(RunKestrel({"--rows=50", "--help"}).ExitCode, 0);

  const Result version = RunKestrel({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  // rfind with position 0 can match nowhere but at the start, so this tests a prefix.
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
  const std::string why = empty.Str() + "/cp865-8x16.psf.gz: not found (Debian's console-data package installs it)";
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
  // The script has no Esc, so the keys run out while the program still waits for input. The run
  // then ends with a code of its own instead of hanging.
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
  // 80 columns of 2 bytes, a character and its attribute: 25 rows make 4000 bytes and 50 make
  // 8000.
  EXPECT_TRUE(size == 4000 || size == 8000) << size;
}

TEST(Launcher, AScriptLongerThanTheRunSaysWhereTheRunEnded) {
  TempDir dir;
  const std::string picture = dir.Str() + "/late.png";
  // The exit takes two fades, well under a minute; a capture taken inside them is kept.
  const Result r = RunKestrel({"--display=none", "--keys=Esc wait:200 png:" + dir.Str() + "/fade.png wait:60000 png:" +
                                   picture, dir.Str()});
  // Steps left over do not change the exit code: it is still the program's 0, and the report on
  // standard error names the step during which the program ended.
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "fade.png"));
  EXPECT_FALSE(std::filesystem::exists(picture));
  EXPECT_NE(r.Err.find("key script: the program ended at \"wait:60000\""), std::string::npos) << r.Err;
}

TEST(Launcher, ARefusedCaptureEndsTheRunWith1AndSaysWhyOnce) {
  TempDir dir;
  // The capture's target is an existing directory. The Esc after it would end the program with 0,
  // so the code 1 comes from the refused capture.
  const Result r = RunKestrel({"--display=none", "--keys=screen:" + dir.Str() + " Esc", "--mount=D:" + dir.Str(), dir.Str()});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err, "key script: screen:" + dir.Str() + ": not written: it is a directory; only a regular file is replaced\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path()));
}

TEST(Launcher, RunTimeErrorGivesItsCodeAndMessage) {
  TempDir dir;
  dir.Write("0.ANS", "hello");
  // Too small a heap for the viewer's 64512-byte file buffer.
  // A drive of its own, so 0.ANS is the first entry whatever else comes and goes in /tmp.
  const Result r = RunKestrel({"--display=none", "--heap=32K", "--keys=Enter", "--mount=D:" + dir.Str(), dir.Str()});
  // 32K is 32768 bytes, short of the 64512 the viewer asks for when Enter opens the file. The
  // number of the run-time error becomes the exit code.
  EXPECT_EQ(r.ExitCode, 203) << r.Err;
  EXPECT_NE(r.Err.find("Runtime error 203"), std::string::npos) << r.Err;
}

// No --display is given. The pseudo-terminal supplies the terminal that RunKestrel withholds, so
// here the same bare start succeeds.
TEST(Launcher, WithoutADisplayTheTerminalIsChosenAndTheFinalScreenStays) {
  TempDir dir;
  testing_support::PtyProcess::Options options;
  options.Arguments = {dir.Str()};
  testing_support::PtyProcess p(options);
  testing_support::ScreenModel model(80, 50);
  // Set before the first wait, so the model sees the output from its beginning; a model fed from
  // the middle would miss the sequences that set up the screen.
  p.OnOutput = [&](std::string_view bytes) { model.Feed(bytes); };
  // Esc is sent once the list is visible, not after a fixed time, so a slow machine does not get
  // the key too early.
  ASSERT_TRUE(p.WaitFor([&] { return model.Contains(U"Mode: 25 row"); }, 15000)) << model.AllText();
  p.Send("\x1b");
  const int status = p.Wait(15000);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Leaving the alternate screen brings back the normal one, where the banner must be; text left
  // on the alternate screen would vanish with it.
  EXPECT_FALSE(model.OnAlternate);
  // The exit banner stays on the normal screen, in colour.
  EXPECT_GE(std::count(model.NormalText.begin(), model.NormalText.end(), '\n'), 11);
  EXPECT_NE(p.Output().rfind("\x1b[0m\r\n"), std::string::npos);
  // front() is evaluated only when the check fails, which is when there is a first fault to show.
  EXPECT_TRUE(model.Faults.empty()) << model.Faults.front();
}

// In a terminal the machine runs on the real clock: the keys that open the
// file come while the start-up fade runs and still reach the list.
TEST(Launcher, AFileOpensInATerminalToo) {
  TempDir dir;
  // A.ANS sorts before TUNE.ANS, so the right text appears only if the selection really moved down
  // to the file asked for.
  dir.Write("art/A.ANS", "the first file\r\n");
  dir.Write("art/TUNE.ANS", "\x1b[1;33mthe file asked for\r\n");
  testing_support::PtyProcess::Options options;
  options.Arguments = {"--mount=D:" + dir.Str(), dir.Str() + "/art/TUNE.ANS"};
  testing_support::PtyProcess p(options);
  testing_support::ScreenModel model(80, 50);
  p.OnOutput = [&](std::string_view bytes) { model.Feed(bytes); };
  ASSERT_TRUE(p.WaitFor([&] { return model.Contains(U"the file asked for"); }, 15000)) << model.AllText();
  p.Send("\x1b");
  // Both texts are needed: the mode line shows that the list is up, and the name shows that it is
  // the list of the file's directory.
  ASSERT_TRUE(p.WaitFor([&] { return model.Contains(U"Mode: 25 row") && model.Contains(U"TUNE.ANS"); }, 15000))
      << model.AllText();
  p.Send("\x1b");
  const int status = p.Wait(15000);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(model.Faults.empty()) << model.Faults.front();
}

TEST(Launcher, ADisplayThatDoesNotAnswerIsReportedInKestrelsWordsAlone) {
#ifndef KESTREL_HAVE_SDL2
  GTEST_SKIP() << "built without SDL2";
#endif
  TempDir dir;
  // Under the leak checker: the system's D-Bus library, which SDL loads, keeps
  // what it allocated to the end.
  const std::string suppressions =
      "LSAN_OPTIONS=print_suppressions=0:suppressions=" + dir.Write("lsan.supp", "leak:libdbus-1.so\n").string();
  // No Wayland to be found: none named, or no XDG_RUNTIME_DIR to find it in.
  for (const char* wayland : {"WAYLAND_DISPLAY", "WAYLAND_DISPLAY=wayland-0"}) {
    SCOPED_TRACE(wayland);
    // The bare names unset their variables and the pairs set them. RunKestrel clears DISPLAY
    // first, so the :9876 given here is what the program sees.
    const Result r = RunKestrel({"--display=window", dir.Str()}, dir.Str(),
                                {"DISPLAY=:9876", wayland, "XDG_RUNTIME_DIR", suppressions});
    EXPECT_EQ(r.ExitCode, 2);
    // The whole of standard error is compared, so a line printed by SDL or a library below it
    // would fail the test.
    EXPECT_EQ(r.Err,
              "kestrel: --display=window: no display for a window: cannot open display ':9876'\n"
              "Try 'kestrel --help' for the options.\n");
  }
}

// Outside text in a message is shown, never obeyed: no byte below 20h but
// the line ends, no DEL, no C1 control reaches the terminal.
TEST(Launcher, ControlBytesInWhatAMessageQuotesAreShownEscaped) {
  TempDir dir;
  const std::string title = "\x1b]0;T\x07";  // would set the terminal's title
  const std::string shown = "\\e]0;T\\a";
  struct Case {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Shows;
  };
  // Literals such as "\x9b" "2J" are split because a hex escape takes in all the hex digits that
  // follow, and the 2 would become part of it.
  const Case cases[] = {
      {{"--display=none", dir.Str() + "/x/" + title}, 2, "/x/" + shown + "'"},
      {{"--display=none", "--mount=D:" + dir.Str() + "/" + title}, 2, shown},
      {{"--bogus" + title}, 2, "'--bogus" + shown + "'"},
      {{"--display=none", "--keys=Up" + title}, 2, "Up" + shown},
      {{"--heap=1\x9b" "2J"}, 2, "'1\\x9b2J'"},            // a lone C1 CSI
      {{"--heap=1\xc2\x9b" "2J"}, 2, "'1\\xc2\\x9b2J'"},  // the same as UTF-8
      {{"--heap=\xc3\xa9\n"}, 2, "'\xc3\xa9\\n'"},        // UTF-8 text stays, a line break does not
      // The run's own report, through the machine: a capture in a directory
      // that is not there.
      {{"--display=none", "--keys=screen:" + dir.Str() + "/" + title + "/s.bin Esc", "--mount=D:" + dir.Str(), dir.Str()},
       1, shown + "/s.bin: cannot write"},
  };
  for (const Case& c : cases) {
    std::string line;
    // The arguments are escaped for the failure message too, or a failing test would send these
    // same control bytes to the terminal of whoever runs it.
    for (const std::string& a : c.Arguments) line += pc::EscapeControls(a) + " ";
    const Result r = RunKestrel(c.Arguments, dir.Str());
    EXPECT_EQ(r.ExitCode, c.ExitCode) << line << "\n" << r.Err;
    std::size_t bad = std::string::npos;
    for (std::size_t i = 0; i < r.Err.size() && bad == std::string::npos; ++i) {
      // char may be signed, and 0x9B would then compare as a negative number, so the byte is made
      // unsigned first.
      const auto b = uint8_t(r.Err[i]);
      // Bytes 80h to 9Fh count as controls unless C2h comes before them; that pair is caught at
      // its first byte by the next line. C2h A0h passes, as the first character past the controls.
      // Continuation bytes in this range after another lead byte would count too, so the cases
      // keep to text like é, whose second byte is A9h.
      const bool c1 = b >= 0x80 && b <= 0x9F && (i == 0 || uint8_t(r.Err[i - 1]) != 0xC2);
      const bool c1Utf8 = b == 0xC2 && i + 1 < r.Err.size() && uint8_t(r.Err[i + 1]) <= 0x9F;
      if ((b < 0x20 && b != '\n') || b == 0x7F || c1 || c1Utf8) bad = i;
    }
    EXPECT_EQ(bad, std::string::npos) << line << ": a control byte in " << pc::EscapeControls(r.Err);
    EXPECT_NE(r.Err.find(c.Shows), std::string::npos) << line << " said: " << pc::EscapeControls(r.Err);
  }
}

}  // namespace
