// The kestrel command line: options, their errors, and how a run ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/Escape.h"
#include "launcher/Places.h"
#include "launcher/Screens.h"
#include "support/PngRead.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"
#include "support/PtyRun.h"
#include "host/terminal/ScreenModel.h"

namespace {

using testing_support::TempDir;

struct Result {
  int ExitCode = -1;  // -1: killed or timed out
  std::string Out, Err;
};

// Runs kestrel with no terminal at all (a new session, standard input from
// /dev/null), no display, and pipes for its output; environment holds
// NAME=VALUE settings of its own, and NAME alone to unset one; `program`
// is the built one unless given.
Result RunKestrel(const std::vector<std::string>& arguments, const std::string& directory = "",
                  const std::vector<std::string>& environment = {}, const std::string& program = KESTREL_BINARY) {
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
      if (eq == std::string::npos) ::unsetenv(setting.c_str());
      else ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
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
  dir.Write("sub/plain.txt", "y");
  dir.Write("text.zip", "not an archive, whatever its name says");
  const std::string missing = dir.Str() + "/missing";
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
      {{"--mount=D:/dev/null"}, "is not a directory"},
      {{"--mount=D:" + dir.Str(), "--mount=d:" + dir.Str()}, "drive D: is given twice"},
      {{"--heap=lots"}, "not a number of bytes"},
      {{"--heap=12Q"}, "not a number of bytes"},
      {{"--heap=M"}, "not a number of bytes"},
      {{"--font=tiny"}, "--font='tiny': expected vga or own"},
      {{"--terminal=vt52"}, "--terminal='vt52': expected auto, text, kitty or sixel"},
      {{"--terminal=sixel", "--display=window"}, "--terminal=kitty or sixel goes with --display=terminal"},
      {{"--terminal=kitty", "--display=none"}, "--terminal=kitty or sixel goes with --display=terminal"},
      {{"--render=" + dir.Str() + "/x.png", "--terminal=text", file}, "--terminal does not go with --render"},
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
      {{"--display=none", "/dev/null"}, "is neither a file nor a directory"},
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

TEST(Launcher, AFileOpensInTheViewerAndEscLeavesToItsList) {
  TempDir dir;
  dir.Write("art/A.ANS", "first line of A.ANS\r\n");
  dir.Write("art/SHOWN.ANS", "first line of SHOWN.ANS\r\n");
  dir.Write("art/NOTES.ASC", "first line of NOTES.ASC\r\n");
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
  const Case cases[] = {
      {"a listed file", dir.Str() + "/art/SHOWN.ANS", keys, 0, "first line of SHOWN.ANS", "SHOWN.ANS"},
      {"an extension no mask lists", dir.Str() + "/art/NOTES.ASC", keys, 0, "first line of NOTES.ASC", "NOTES.ASC"},
      {"a missing path", dir.Str() + "/art/MISSING.ANS", keys, 2, "", ""},
      {"a directory", dir.Str() + "/art", "--keys=wait:1500 screen:" + list + " Esc", 0, "", "<..>"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(viewer);
    std::filesystem::remove(list);
    // A drive of its own, so the list is the same whatever else is in /tmp.
    const Result r = RunKestrel({"--display=none", "--mount=D:" + dir.Str(), c.Keys, c.Path});
    EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Name << "\n" << r.Err;
    if (c.ExitCode != 0) {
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

TEST(Launcher, RenderWritesOnePictureForEachFile) {
  TempDir dir;
  dir.Write("a.ans", "\x1b[1;33mone row");
  dir.Write("sub/b.nfo", "two\r\nrows");
  const std::string out = dir.Str() + "/pictures/";
  Result r = RunKestrel({"--render=" + out, "--rows=50", dir.Str() + "/a.ans", dir.Str() + "/sub/b.nfo"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err + r.Out, "");
  for (const auto& [name, height] : {std::pair<const char*, int>{"a.ans.png", 8}, {"b.nfo.png", 16}}) {
    pc::Picture picture;
    ASSERT_TRUE(testing_support::ReadPngFile(out + name, picture)) << name;
    EXPECT_EQ(picture.Width, 720);
    EXPECT_EQ(picture.Height, height) << name;
  }

  r = RunKestrel({"--render=" + dir.Str() + "/a.ans/x.png", dir.Str() + "/a.ans"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find(dir.Str() + "/a.ans/x.png: cannot write: Not a directory"), std::string::npos) << r.Err;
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
  dir.MakeDir("host/SUB");
  const std::string list = dir.Str() + "/list.bin", boot = dir.Str() + "/boot.bin";
  const std::string keys = "--keys=screen:" + boot + " wait:1500 screen:" + list + " Esc";
  // Said once, whichever drive the pack became.
  const auto notice = [](const std::string& pack, char drive) {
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
    EXPECT_EQ(r.Err, c.Err) << c.What;
    EXPECT_EQ(launcher_test::Row(testing_support::ReadFile(boot), 2), c.Prompt) << c.What;
    const std::string shown = testing_support::ReadFile(list);
    std::vector<std::string> listed;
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
    std::vector<std::pair<fs::path, std::string>> Modules;  // where, and "" for the real one
    int ExitCode;
    std::string Err;  // what standard error starts with
  };
  const std::string refused = "kestrel: archive 'pack.zip': no archive module: ";
  const Case cases[] = {
      {"none", {}, 2,
       refused + "kestrel-zip.so is neither in " + bin.string() + " nor in " + lib.string() + "\n"},
      {"installed", {{lib, ""}}, 0, ""},
      {"beside", {{bin, ""}}, 0, ""},
      {"not a module beside", {{bin, "not a shared object"}}, 2, refused + (bin / "kestrel-zip.so").string() + ": "},
      {"not a module beside, the installed one", {{bin, "junk"}, {lib, ""}}, 0, ""},
  };
  for (const Case& c : cases) {
    for (const fs::path& d : {bin, lib}) fs::remove(d / "kestrel-zip.so");
    for (const auto& [where, junk] : c.Modules) {
      if (junk.empty()) fs::copy_file(module, where / "kestrel-zip.so");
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
  std::FILE* pipe = ::popen(("readelf -d '" + std::string(KESTREL_BINARY) + "' 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string dynamic;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) dynamic.append(buffer, n);
  if (::pclose(pipe) != 0 || dynamic.empty()) GTEST_SKIP() << "readelf is not there to read the program";
  EXPECT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
  for (const char* library : {"libzip", "libSDL", "libcrypto", "libbz2", "libX11"})
    EXPECT_EQ(dynamic.find(std::string("[") + library), std::string::npos) << library << " is needed:\n" << dynamic;
}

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
  EXPECT_EQ(RunKestrel({"--rows=50", "--help"}).ExitCode, 0);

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

TEST(Launcher, ARefusedCaptureEndsTheRunWith1AndSaysWhyOnce) {
  TempDir dir;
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

// In a terminal the machine runs on the real clock: the keys that open the
// file come while the start-up fade runs and still reach the list.
TEST(Launcher, AFileOpensInATerminalToo) {
  TempDir dir;
  dir.Write("art/A.ANS", "the first file\r\n");
  dir.Write("art/TUNE.ANS", "\x1b[1;33mthe file asked for\r\n");
  testing_support::PtyProcess::Options options;
  options.Arguments = {"--mount=D:" + dir.Str(), dir.Str() + "/art/TUNE.ANS"};
  testing_support::PtyProcess p(options);
  testing_support::ScreenModel model(80, 50);
  p.OnOutput = [&](std::string_view bytes) { model.Feed(bytes); };
  ASSERT_TRUE(p.WaitFor([&] { return model.Contains(U"the file asked for"); }, 15000)) << model.AllText();
  p.Send("\x1b");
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
    const Result r = RunKestrel({"--display=window", dir.Str()}, dir.Str(),
                                {"DISPLAY=:9876", wayland, "XDG_RUNTIME_DIR", suppressions});
    EXPECT_EQ(r.ExitCode, 2);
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
    for (const std::string& a : c.Arguments) line += pc::EscapeControls(a) + " ";
    const Result r = RunKestrel(c.Arguments, dir.Str());
    EXPECT_EQ(r.ExitCode, c.ExitCode) << line << "\n" << r.Err;
    std::size_t bad = std::string::npos;
    for (std::size_t i = 0; i < r.Err.size() && bad == std::string::npos; ++i) {
      const auto b = uint8_t(r.Err[i]);
      const bool c1 = b >= 0x80 && b <= 0x9F && (i == 0 || uint8_t(r.Err[i - 1]) != 0xC2);
      const bool c1Utf8 = b == 0xC2 && i + 1 < r.Err.size() && uint8_t(r.Err[i + 1]) <= 0x9F;
      if ((b < 0x20 && b != '\n') || b == 0x7F || c1 || c1Utf8) bad = i;
    }
    EXPECT_EQ(bad, std::string::npos) << line << ": a control byte in " << pc::EscapeControls(r.Err);
    EXPECT_NE(r.Err.find(c.Shows), std::string::npos) << line << " said: " << pc::EscapeControls(r.Err);
  }
}

}  // namespace
