// The launcher: reads the options, builds the virtual PC with a front end,
// runs the program on it and hands its exit code back to the shell.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/monitor/Capture.h"
#include "host/Escape.h"
#include "host/FrontEnds.h"
#include "host/script/KeyScript.h"
#include "host/monitor/Monitor.h"
#include "host/script/ScriptedFrontEnd.h"
#include "launcher/FileStart.h"
#include "launcher/Places.h"
#include "launcher/Render.h"
#include "platform/FileKind.h"
#include "platform/Machine.h"
#include "platform/vga/RomFonts.h"
#include "shell/Shell.h"

namespace {

namespace fs = std::filesystem;

constexpr int UsageExitCode = 2;
constexpr const char* Version = KESTREL_VERSION;

constexpr const char* Usage =
    "Usage: kestrel [OPTIONS] [DIRECTORY | FILE | PACK.ZIP]\n"
    "       kestrel --render=OUT.png [--rows=25|50] [--ice] FILE\n"
    "       kestrel --render=DIR/ [--rows=25|50] [--ice] FILE...\n"
    "\n"
    "Kestrel, a viewer for ANSI art, running on a virtual VGA PC of its own.\n"
    "The program starts in DIRECTORY (the current directory by default). Given a\n"
    "FILE, it starts in the file's directory and opens the file in the text viewer,\n"
    "as if it had been chosen in the list; Esc leaves to the list. Given PACK.ZIP (a\n"
    "file named *.zip, or one that begins as a ZIP archive does), it mounts the\n"
    "archive as a read-only drive, the first free letter from D: on, and starts at\n"
    "its root. Drive C: is the host's / unless a --mount covers the place.\n"
    "\n"
    "Options:\n"
    "  --display=window|terminal|none\n"
    "                      where the monitor is shown: a window, this terminal, or\n"
    "                      nowhere (headless, driven by --keys). Default: a window\n"
    "                      when a display can be opened, else the terminal.\n"
    "  --mount=X:DIR       make host directory DIR drive X: (repeatable)\n"
    "  --mount=X:PACK.ZIP  make the ZIP archive PACK.ZIP drive X:, read only\n"
    "  --keys=SCRIPT       type these keys, blank-separated:\n"
    "                        Enter Esc Up Down Left Right PgUp PgDn Home End\n"
    "                        F1..F10 Space Plus Minus  'c' (a printable character)\n"
    "                        wait:MS  png:PATH  screen:PATH\n"
    "                      A headless run stops with exit code 125 when the script\n"
    "                      is used up and the program waits for a key.\n"
    "  --clock=real|virtual\n"
    "                      machine time: real, or virtual (as fast as possible,\n"
    "                      repeatable). Default: virtual for --display=none.\n"
    "  --heap=BYTES        heap budget of the program, with an optional K, M or G\n"
    "                      suffix (default 256M)\n"
    "  --font=vga|own      the VGA's own fonts, read from the system's console\n"
    "                      fonts (Debian's console-data), or Kestrel's own.\n"
    "                      Default: vga, and Kestrel's own when those cannot be read.\n"
    "  --render=OUT.png    write the whole picture of FILE, as the text viewer holds\n"
    "                      it after loading it in the Reader model, as one PNG 720\n"
    "                      pixels wide, and exit; no window, no terminal\n"
    "  --render=DIR/       the same for each FILE, as DIR/NAME.png (KESTREL.ANS gives\n"
    "                      DIR/KESTREL.ANS.png); DIR is made if need be\n"
    "  --rows=25|50        with --render: the 25-row viewer's 9x16 cells (default)\n"
    "                      or the 50-row viewer's 9x8 cells\n"
    "  --ice               with --render: attribute bit 7 gives bright backgrounds;\n"
    "                      without it, blinking cells are drawn lit\n"
    "  --help              show this text and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Keys: cursor keys, PgUp/PgDn, Home/End move through the list; Enter opens;\n"
    "F1 help; F2-F8 settings; + and - the modem speed; Esc leaves.\n"
    "In the terminal, Ctrl-C asks the program to leave (twice: at once).\n"
    "A terminal smaller than the screen shows the part that changed last; arrows\n"
    "at its edge mark hidden rows and columns, and Alt with Up/Down, PgUp/PgDn,\n"
    "Home/End or Left/Right moves the view.\n"
    "\n"
    "Environment: KESTREL_FONT_DIR, the folder of the console fonts\n"
    "(default /usr/share/consolefonts).\n"
    "\n"
    "Exit codes: the program's own (0 normally, N for run-time error N),\n"
    "1 when a picture or a capture cannot be written, 2 for a bad command line or\n"
    "a path or an archive that cannot be opened, 125 when a headless key script ran\n"
    "out.\n";

enum class DisplayKind { Auto, Window, Terminal, None };

struct Options {
  DisplayKind Display = DisplayKind::Auto;
  std::optional<bool> RealClock;
  std::vector<std::pair<char, std::string>> Mounts;    // host directories
  std::vector<std::pair<char, std::string>> Archives;  // ZIP archives, as given
  std::string Keys;
  std::optional<std::size_t> HeapBytes;
  pc::FontChoice Font = pc::FontChoice::Vga;
  std::vector<std::string> Places;  // the DIRECTORY, FILE or PACK.ZIP arguments
  std::optional<std::string> Render;
  std::optional<int> Rows;
  bool Ice = false;
  std::vector<std::string> Given;  // the options given, for those that do not go together
  bool Help = false;
  bool ShowVersion = false;
};

struct UsageError {
  std::string Message;
};

[[noreturn]] void Fail(std::string message) { throw UsageError{std::move(message)}; }

std::string ErrorText(const std::error_code& error) { return error.message(); }

// An existing directory as an absolute path without symbolic links, so that
// the drives and the start directory are compared on the same terms.
std::string CanonicalDirectory(const std::string& given, const char* what) {
  std::error_code error;
  const fs::path path = fs::canonical(fs::path(given), error);
  if (error) Fail(std::string(what) + " '" + given + "': " + ErrorText(error));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) Fail(std::string(what) + " '" + given + "': " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode))
    Fail(std::string(what) + " '" + given + "' is " + pc::FileKind(st.st_mode) + ", not a directory");
  return path.string();
}

std::size_t ParseHeap(std::string_view text) {
  if (text.empty()) Fail("--heap needs a number of bytes, e.g. --heap=64M");
  std::size_t multiplier = 1;
  std::string_view digits = text;
  switch (text.back()) {
    case 'k': case 'K': multiplier = std::size_t(1) << 10; digits.remove_suffix(1); break;
    case 'm': case 'M': multiplier = std::size_t(1) << 20; digits.remove_suffix(1); break;
    case 'g': case 'G': multiplier = std::size_t(1) << 30; digits.remove_suffix(1); break;
    default: break;
  }
  // The budget is counted in a size_t; keep it well inside 64 GiB.
  constexpr std::size_t Limit = std::size_t(64) << 30;
  if (digits.empty()) Fail("--heap='" + std::string(text) + "': not a number of bytes");
  std::size_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') Fail("--heap='" + std::string(text) + "': not a number of bytes");
    value = value * 10 + std::size_t(c - '0');
    if (value > Limit) Fail("--heap='" + std::string(text) + "': too large (at most 64G)");
  }
  if (value > Limit / multiplier) Fail("--heap='" + std::string(text) + "': too large (at most 64G)");
  return value * multiplier;
}

bool LetterTaken(const Options& options, char letter) {
  for (const auto* drives : {&options.Mounts, &options.Archives})
    for (const auto& [existing, path] : *drives)
      if (existing == letter) return true;
  return false;
}

// A directory or a ZIP archive; an archive is checked as the machine mounts it.
void ParseMount(std::string_view value, Options& options) {
  if (value.size() < 3 || value[1] != ':')
    Fail("--mount='" + std::string(value) +
         "': expected X:DIR or X:PACK.ZIP, a drive letter, a colon and a directory or a ZIP archive");
  char letter = value[0];
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') Fail("--mount='" + std::string(value) + "': '" + std::string(1, value[0]) + "' is not a drive letter A-Z");
  if (LetterTaken(options, letter)) Fail("--mount: drive " + std::string(1, letter) + ": is given twice");
  const std::string path(value.substr(2));
  std::error_code error;
  if (fs::is_regular_file(path, error)) {
    options.Archives.emplace_back(letter, path);
    return;
  }
  options.Mounts.emplace_back(letter, CanonicalDirectory(path, "--mount: directory"));
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-' ) {
      options.Places.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.Help = true;
      continue;
    }
    if (arg == "--version") {
      options.ShowVersion = true;
      continue;
    }
    if (arg == "--ice") {
      options.Ice = true;
      options.Given.emplace_back("--ice");
      continue;
    }
    // --name=value, or --name value for the options that take one.
    std::string_view name = arg, value;
    bool hasValue = false;
    if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    const bool takesValue = name == "--display" || name == "--mount" || name == "--keys" ||
                            name == "--clock" || name == "--heap" || name == "--font" || name == "--render" ||
                            name == "--rows";
    if (!takesValue) Fail("unknown option '" + std::string(arg) + "'");
    if (!hasValue) {
      if (i + 1 >= argc) Fail("option " + std::string(name) + " needs a value");
      value = argv[++i];
    }
    options.Given.emplace_back(name);
    if (name == "--display") {
      if (value == "window") options.Display = DisplayKind::Window;
      else if (value == "terminal") options.Display = DisplayKind::Terminal;
      else if (value == "none") options.Display = DisplayKind::None;
      else Fail("--display='" + std::string(value) + "': expected window, terminal or none");
    } else if (name == "--clock") {
      if (value == "real") options.RealClock = true;
      else if (value == "virtual") options.RealClock = false;
      else Fail("--clock='" + std::string(value) + "': expected real or virtual");
    } else if (name == "--mount") {
      ParseMount(value, options);
    } else if (name == "--keys") {
      if (!options.Keys.empty()) options.Keys += ' ';
      options.Keys += value;
    } else if (name == "--heap") {
      options.HeapBytes = ParseHeap(value);
    } else if (name == "--font") {
      if (value == "vga") options.Font = pc::FontChoice::Vga;
      else if (value == "own") options.Font = pc::FontChoice::Own;
      else Fail("--font='" + std::string(value) + "': expected vga or own");
    } else if (name == "--render") {
      if (value.empty()) Fail("--render needs a PNG file or a directory, e.g. --render=out.png");
      options.Render = std::string(value);
    } else if (name == "--rows") {
      if (value == "25") options.Rows = 25;
      else if (value == "50") options.Rows = 50;
      else Fail("--rows='" + std::string(value) + "': expected 25 or 50");
    }
  }
  // What goes only with --render, and what does not go with it; --help and
  // --version win over that too.
  for (const std::string& given : options.Help || options.ShowVersion ? std::vector<std::string>() : options.Given) {
    const bool renderOnly = given == "--rows" || given == "--ice";
    const bool notWithRender = given == "--display" || given == "--keys" || given == "--clock" || given == "--mount";
    if (renderOnly && !options.Render) Fail(given + " goes with --render");
    if (notWithRender && options.Render) Fail(given + " does not go with --render, which shows nothing");
  }
  return options;
}

// The console fonts' folder: KESTREL_FONT_DIR, for systems that keep them
// elsewhere, or the system's.
std::string FontDirectory() {
  const char* directory = std::getenv("KESTREL_FONT_DIR");
  return directory != nullptr ? directory : "";
}

std::string DescribeFonts(const pc::RomFonts& fonts) {
  if (fonts.Vga) return "the VGA's, from " + fonts.Directory;
  if (fonts.Problem.empty()) return "Kestrel's own";
  return "Kestrel's own (the VGA's could not be read: " + fonts.Problem + ")";
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(std::size_t(n));
  }
}

launcher::Place PlaceOrFail(const std::string& given) {
  std::string why;
  std::optional<launcher::Place> place = launcher::FindPlace(given, why);
  if (!place) Fail(why);
  return *place;
}

// The machine, and the key script its scripted front end types.
pc::MachineConfig ConfigFrom(const Options& options, pc::ScriptSettings& script) {
  if (options.Places.size() > 1)
    Fail("only one DIRECTORY, FILE or PACK.ZIP may be given ('" + options.Places[0] + "' and '" + options.Places[1] +
         "')");
  pc::MachineConfig config;
  config.Mounts = options.Mounts;
  config.Archives = options.Archives;

  std::vector<pc::KeyToken> tokens;
  const std::string scriptError = pc::ParseKeyScript(options.Keys, tokens);
  if (!scriptError.empty()) Fail("--keys: " + scriptError);
  script.Keys = options.Keys;

  const bool headless = options.Display == DisplayKind::None;
  config.RealClock = options.RealClock.value_or(!headless);
  // Only a headless run has no one to press the next key.
  script.StopWhenScriptEnds = headless;
  if (options.HeapBytes) config.HeapBytes = *options.HeapBytes;
  config.Font = options.Font;
  config.FontDirectory = FontDirectory();
  script.PngCapture = pc::CapturePng;
  script.ScreenCapture = pc::CaptureScreen;

  const launcher::Place place = PlaceOrFail(options.Places.empty() ? std::string(".") : options.Places[0]);
  switch (place.Is) {
    case launcher::Place::Kind::Directory:
      config.StartDirectory = place.Directory;
      break;
    case launcher::Place::Kind::File: {
      std::string why;
      if (!launcher::PrepareFileStart(place, config, script.Keys, why)) Fail(why);
      break;
    }
    case launcher::Place::Kind::Archive: {
      // The first letter from D: that no --mount took.
      char letter = 'D';
      while (letter <= 'Z' && LetterTaken(options, letter)) ++letter;
      if (letter > 'Z') Fail("no drive letter is left for " + launcher::Quoted(options.Places[0]));
      config.Archives.emplace_back(letter, options.Places[0]);
      config.StartDrive = letter;
      break;
    }
  }
  return config;
}

// --render: each file to its PNG; the first failure's code, after trying them all.
int RenderFiles(const Options& options) {
  if (options.Places.empty()) Fail("--render needs a FILE to draw");
  const std::string& out = *options.Render;
  std::error_code error;
  const bool intoDirectory = out.back() == '/' || fs::is_directory(out, error);
  if (!intoDirectory && options.Places.size() > 1)
    Fail("--render=" + out + " takes one FILE; for several, give a directory ending in '/'");
  std::vector<launcher::RenderJob> jobs;
  for (const std::string& given : options.Places) {
    launcher::RenderJob job;
    job.File = PlaceOrFail(given);
    if (job.File.Is == launcher::Place::Kind::Directory)
      Fail(launcher::Quoted(given) + " is a directory; --render draws files");
    if (job.File.Is == launcher::Place::Kind::Archive)
      Fail(launcher::Quoted(given) + " is a ZIP archive; --render draws files");
    job.Output = intoDirectory ? (fs::path(out) / (job.File.Name + ".png")).string() : out;
    for (const launcher::RenderJob& other : jobs)
      if (fs::path(other.Output).lexically_normal() == fs::path(job.Output).lexically_normal())
        Fail(launcher::Quoted(other.File.Path()) + " and " + launcher::Quoted(job.File.Path()) +
             " would both be drawn to " + job.Output);
    job.Rows = options.Rows.value_or(25);
    job.Ice = options.Ice;
    if (options.HeapBytes) job.HeapBytes = *options.HeapBytes;
    job.Font = options.Font;
    job.FontDirectory = FontDirectory();
    jobs.push_back(std::move(job));
  }
  if (intoDirectory && !fs::is_directory(out, error)) {
    fs::create_directories(out, error);
    if (error) {
      WriteAll(STDERR_FILENO, pc::EscapeControls("kestrel: cannot make the directory " + out + ": " + error.message()) + "\n");
      return 1;
    }
  }
  int code = 0;
  bool fontsTold = false;
  for (const launcher::RenderJob& job : jobs) {
    const launcher::RenderResult result = launcher::RenderToPng(job);
    if (!result.FontProblem.empty() && !fontsTold) {
      WriteAll(STDERR_FILENO, pc::EscapeControls("kestrel: the VGA fonts could not be read (" + result.FontProblem +
                                                 "); drawing with Kestrel's own") + "\n");
      fontsTold = true;
    }
    if (result.ExitCode == 0) continue;
    WriteAll(STDERR_FILENO, pc::EscapeControls("kestrel: " + job.File.Path() + ": " + result.Message, true) + "\n");
    if (code == 0) code = result.ExitCode;
  }
  return code;
}

// Without one of these there is no display to open a window on, only the
// window library's invisible off-screen stand-in.
bool DisplayNamed(std::string& whyNot) {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER")) return true;
  whyNot = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
  return false;
}

std::unique_ptr<pc::FrontEnd> ChooseFrontEnd(DisplayKind kind) {
  std::string whyNot;
  switch (kind) {
    case DisplayKind::None:
      return nullptr;
    case DisplayKind::Window: {
      if (!DisplayNamed(whyNot)) Fail("--display=window: " + whyNot);
      auto frontEnd = pc::CreateWindowFrontEnd(whyNot);
      if (!frontEnd) Fail("--display=window: " + whyNot);
      return frontEnd;
    }
    case DisplayKind::Terminal: {
      auto frontEnd = pc::CreateTerminalFrontEnd(whyNot);
      if (!frontEnd) Fail("--display=terminal: " + whyNot);
      return frontEnd;
    }
    case DisplayKind::Auto: {
      if (DisplayNamed(whyNot))
        if (auto window = pc::CreateWindowFrontEnd(whyNot)) return window;
      std::string whyNoTerminal;
      if (auto terminal = pc::CreateTerminalFrontEnd(whyNoTerminal)) return terminal;
      Fail("nothing to show the monitor on: no window (" + whyNot + ") and no terminal (" + whyNoTerminal +
           "); use --display=none with --keys=SCRIPT for a headless run");
    }
  }
  return nullptr;
}

int RunKestrel(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  if (options.Help) {
    WriteAll(STDOUT_FILENO, Usage);
    return 0;
  }
  if (options.ShowVersion) {
    WriteAll(STDOUT_FILENO, std::string("kestrel ") + Version + "\nfont: " +
                                DescribeFonts(pc::LoadRomFonts(options.Font, FontDirectory())) + "\n");
    return 0;
  }
  if (options.Render) return RenderFiles(options);
  pc::ScriptSettings script;
  const pc::MachineConfig config = ConfigFrom(options, script);

  // The machine checks the drives and the start directory as it is built.
  pc::Machine machine(config);
  if (const std::string& problem = machine.Fonts().Problem; !problem.empty())
    WriteAll(STDERR_FILENO, pc::EscapeControls("kestrel: the VGA fonts could not be read (" + problem +
                                               "); showing Kestrel's own") + "\n");
  for (const std::string& notice : machine.DriveNotices())
    WriteAll(STDERR_FILENO, pc::EscapeControls("kestrel: " + notice) + "\n");
  std::unique_ptr<pc::FrontEnd> frontEnd = ChooseFrontEnd(options.Display);
  pc::ScriptedFrontEnd scripted(script, frontEnd.get());
  machine.SetFrontEnd(&scripted);

  const int code = machine.Run(KestrelMain);
  machine.SetFrontEnd(nullptr);
  frontEnd.reset();  // the terminal is restored, the window closed

  // The screen the program left stays in the user's shell, as on DOS.
  if (::isatty(STDOUT_FILENO) && !machine.InGraphicsMode()) pc::PrintFinalScreen(machine, STDOUT_FILENO);
  // The report's lines stay lines; what it quotes is shown, never obeyed.
  const std::string& message = machine.LastEnd().Message;
  if (!message.empty()) WriteAll(STDERR_FILENO, pc::EscapeControls(message, true) + "\n");
  // A capture the run never came to would otherwise just be missing; one
  // that ended the run has said so already.
  const bool scriptEndedIt = message.rfind("key script: ", 0) == 0;
  if (const std::string unrun = scripted.UnrunToken(machine); !unrun.empty() && !scriptEndedIt)
    WriteAll(STDERR_FILENO,
             pc::EscapeControls("key script: the program ended at \"" + unrun + "\", before the script did") + "\n");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return RunKestrel(argc, argv);
  } catch (const UsageError& e) {
    WriteAll(STDERR_FILENO, "kestrel: " + pc::EscapeControls(e.Message) + "\nTry 'kestrel --help' for the options.\n");
    return UsageExitCode;
  } catch (const std::exception& e) {
    WriteAll(STDERR_FILENO, "kestrel: " + pc::EscapeControls(e.what()) + "\n");
    return UsageExitCode;
  }
}
