/*
 * Turns the command line into an Options value, and that into the pc::MachineConfig and key script
 * of a run. ParseOptions looks each argument up in Table, lets the entry's Set store the value,
 * and keeps the entries so that CheckCombinations can judge them together, whatever order they
 * came in. Places are only collected at that stage; ConfigFrom later resolves the single one a run
 * may have and adds the drives, clock, heap and fonts. Complaints go through Fail, which throws
 * UsageError, so a function that returns has accepted its input.
 */
#include "launcher/Options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/monitor/Capture.h"
#include "host/monitor/Monitor.h"
#include "host/script/KeyScript.h"
#include "launcher/FileStart.h"
#include "platform/FileKind.h"
#include "screen/FileWidth.h"

namespace launcher {

namespace {

namespace fs = std::filesystem;
using Goes = OptionEntry::Goes;

// An existing directory as an absolute path without symbolic links, so that
// the drives and the start directory are compared on the same terms.
std::string CanonicalDirectory(const std::string& given, const char* what) {
  std::error_code error;
  // canonical needs the whole path to exist, so a missing directory is reported here in the
  // system's words. The error_code form keeps it from throwing an exception other than UsageError
  // for that.
  const fs::path path = fs::canonical(fs::path(given), error);
  if (error) Fail(std::string(what) + " '" + given + "': " + error.message());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) Fail(std::string(what) + " '" + given + "': " + std::strerror(errno));
  // canonical resolves a plain file or a device just as readily, so the mode is what rules those
  // out.
  if (!S_ISDIR(st.st_mode))
    Fail(std::string(what) + " '" + given + "' is " + pc::FileKind(st.st_mode) + ", not a directory");
  return path.string();
}

// FailValue("--rows", "30", "expected 25 or 50") ends as --rows='30': expected 25 or 50. Because
// it never returns, the setters can close an else chain with it and store nothing.
[[noreturn]] void FailValue(std::string_view name, std::string_view value, std::string_view expected) {
  Fail(std::string(name) + "='" + std::string(value) + "': " + std::string(expected));
}

// Words are compared exactly, so "Window" is refused, and of two --display options the last one
// wins. Auto has no word of its own: it is what stays when the option is left out, and
// ParseOptions may still turn it into Terminal.
void SetDisplay(std::string_view value, Options& options) {
  if (value == "window") options.Display = DisplayKind::Window;
  else if (value == "terminal") options.Display = DisplayKind::Terminal;
  else if (value == "none") options.Display = DisplayKind::None;
  else FailValue("--display", value, "expected window, terminal or none");
}

// "auto" has the same effect as leaving the option out. Kitty and Sixel reach further than this
// field, since ParseOptions settles the display by them after the whole line is read.
void SetTerminal(std::string_view value, Options& options) {
  if (value == "auto") options.Terminal = pc::TerminalChoice::Auto;
  else if (value == "text") options.Terminal = pc::TerminalChoice::Text;
  else if (value == "kitty") options.Terminal = pc::TerminalChoice::Kitty;
  else if (value == "sixel") options.Terminal = pc::TerminalChoice::Sixel;
  else FailValue("--terminal", value, "expected auto, text, kitty or sixel");
}

void SetKeys(std::string_view value, Options& options) {
  // Repeated --keys add up instead of replacing each other: --keys=Enter --keys=Esc gives "Enter
  // Esc". The blank keeps the last key of one script from running into the first of the next. The
  // script's grammar is checked later, in ConfigFrom.
  if (!options.Keys.empty()) options.Keys += ' ';
  options.Keys += value;
}

// RealClock has a third state, unset, which lets ConfigFrom choose by the display. A plain bool
// could not tell "virtual" from "not given".
void SetClock(std::string_view value, Options& options) {
  if (value == "real") options.RealClock = true;
  else if (value == "virtual") options.RealClock = false;
  else FailValue("--clock", value, "expected real or virtual");
}

void SetFont(std::string_view value, Options& options) {
  if (value == "vga") options.Font = pc::FontChoice::Vga;
  else if (value == "own") options.Font = pc::FontChoice::Own;
  else FailValue("--font", value, "expected vga or own");
}

void SetRender(std::string_view value, Options& options) {
  // An empty value gets this far through --render= or --render "", because ParseOptions itself
  // refuses empty values only for options whose value is optional.
  if (value.empty()) Fail("--render needs a PNG file or a directory, e.g. --render=out.png");
  // That Render holds a value at all is what CheckCombinations takes as the sign of a rendering
  // run, so it must stay unset otherwise.
  options.Render = std::string(value);
}

void SetInfo(std::string_view value, Options& options) {
  // The empty value stands for --info alone. ParseOptions has already refused "--info=", so the
  // two cannot be confused here.
  if (value.empty() || value == "text") options.Info = InfoKind::Text;
  else if (value == "json") options.Info = InfoKind::Json;
  else FailValue("--info", value, "expected text or json");
}

void SetRows(std::string_view value, Options& options) {
  if (value == "25") options.Rows = 25;
  else if (value == "50") options.Rows = 50;
  else FailValue("--rows", value, "expected 25 or 50");
}

void SetColumns(std::string_view value, Options& options) {
  int n = 0;
  // More than four characters clear the flag before the loop starts, so n never passes 9999 and
  // cannot overflow. "0080" is accepted as 80; "12a" clears the flag at the 'a' and is refused,
  // whatever n holds by then.
  bool digits = !value.empty() && value.size() <= 4;
  for (const char c : value) {
    if (c < '0' || c > '9') digits = false;
    if (digits) n = n * 10 + (c - '0');  // at most four digits
  }
  if (!digits || n < 1 || n > 1000) FailValue("--columns", value, "expected a width from 1 to 1000 columns");
  // Since 0 is refused above, ConfigFrom can use 0 in GivenColumns to mean that no width was
  // given.
  options.Columns = n;
}

// On is the default, so only "off" changes a run: ConfigFrom then puts KESTREL_SAUCE=OFF into the
// machine's environment.
void SetSauce(std::string_view value, Options& options) {
  if (value == "on") options.Sauce = true;
  else if (value == "off") options.Sauce = false;
  else FailValue("--sauce", value, "expected on or off");
}

// The default, AspectKind::Record, has no word here; leaving the option out is the way to get it.
void SetAspect(std::string_view value, Options& options) {
  if (value == "square") options.Aspect = RenderJob::AspectKind::Square;
  else if (value == "dos") options.Aspect = RenderJob::AspectKind::Dos;
  else FailValue("--aspect", value, "expected square or dos");
}

// Usage joins this, the Help of the table's entries and UsageTail with nothing in between, so each
// piece has to bring its own line ends. It must close with the "Options:" heading, as the first
// entry's lines follow directly.
constexpr std::string_view UsageHead =
    "Usage: kestrel [OPTIONS] [DIRECTORY | FILE | PACK.ZIP]\n"
    "       kestrel --render=OUT.png [--rows=25|50] [--ice] [--columns=N] FILE\n"
    "       kestrel --render=DIR/ [--rows=25|50] [--ice] [--columns=N] FILE...\n"
    "       kestrel --info[=json] FILE...\n"
    "\n"
    "Kestrel, a viewer for ANSI art, running on a virtual VGA PC of its own.\n"
    "The program starts in DIRECTORY (the current directory by default). Given a\n"
    "FILE, it starts in the file's directory and opens the file in the text viewer,\n"
    "as if it had been chosen in the list; Esc leaves to the list. Given PACK.ZIP (a\n"
    "ZIP, LHA, RAR or 7z archive: a file named *.zip, *.lzh, *.lha, *.rar or *.7z,\n"
    "or one that begins as such an archive does), it mounts the archive as a\n"
    "read-only drive, the first free letter from D: on, and starts at its root. In\n"
    "the lists, an archive is a folder to enter. Drive C: is the host's / unless a\n"
    "--mount covers the place. A FILE\n"
    "of '-' is standard input (at most 64M, not a terminal), the file STDIN of the\n"
    "current directory's list for this run.\n"
    "\n"
    "Options:\n";

// The leading newline is the blank line that sets the keys apart from the last option's help.
constexpr std::string_view UsageTail =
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

// Name, alias, takes a value, goes with, sets, usage lines.
const OptionEntry Table[] = {
    {"--display", "", true, Goes::NotWithRender, SetDisplay,
     "  --display=window|terminal|none\n"
     "                      where the monitor is shown: a window, this terminal, or\n"
     "                      nowhere (headless, driven by --keys). Default: a window\n"
     "                      when a display can be opened, else the terminal.\n"},
    {"--terminal", "", true, Goes::NotWithRender, SetTerminal,
     "  --terminal=auto|text|kitty|sixel\n"
     "                      how the terminal shows the monitor: as text (its own\n"
     "                      letters; graphics modes as half blocks), or as the exact\n"
     "                      picture through the kitty graphics protocol or sixel.\n"
     "                      Default: auto, the best the terminal says it has when\n"
     "                      asked at start-up (kitty, then sixel), else text; text\n"
     "                      inside tmux or screen unless the multiplexer itself\n"
     "                      draws sixel. kitty or sixel implies --display=terminal.\n"},
    {"--mount", "", true, Goes::NotWithRender, ParseMount,
     "  --mount=X:DIR       make host directory DIR drive X: (repeatable)\n"
     "  --mount=X:PACK.ZIP  make the archive PACK.ZIP (ZIP, LHA, RAR or 7z) drive X:,\n"
     "                      read only\n"},
    {"--keys", "", true, Goes::NotWithRender, SetKeys,
     "  --keys=SCRIPT       type these keys, blank-separated:\n"
     "                        Enter Esc Up Down Left Right CtrlLeft CtrlRight\n"
     "                        PgUp PgDn Home End\n"
     "                        F1..F10 Space Plus Minus  'c' (a printable character)\n"
     "                        wait:MS  png:PATH  screen:PATH\n"
     "                      A headless run stops with exit code 125 when the script\n"
     "                      is used up and the program waits for a key.\n"},
    {"--clock", "", true, Goes::NotWithRender, SetClock,
     "  --clock=real|virtual\n"
     "                      machine time: real, or virtual (as fast as possible,\n"
     "                      repeatable). Default: virtual for --display=none.\n"},
    {"--heap", "", true, Goes::Anywhere,
     [](std::string_view value, Options& options) { options.HeapBytes = ParseHeap(value); },
     "  --heap=BYTES        heap budget of the program, with an optional K, M or G\n"
     "                      suffix (default 256M)\n"},
    {"--font", "", true, Goes::Anywhere, SetFont,
     "  --font=vga|own      the VGA's own fonts, read from the system's console\n"
     "                      fonts (Debian's console-data), or Kestrel's own.\n"
     "                      Default: vga, and Kestrel's own when those cannot be read.\n"},
    {"--render", "", true, Goes::Anywhere, SetRender,
     "  --render=OUT.png    write the whole picture of FILE, as the text viewer holds\n"
     "                      it after loading it in the Reader model, as one PNG of\n"
     "                      its full width (720 pixels for 80 columns, 640 with\n"
     "                      8-pixel letters; at most 255 columns), and exit; no\n"
     "                      window, no terminal. '-' is standard output, if it is\n"
     "                      not a terminal. An output that is one of the files to\n"
     "                      draw is refused (exit code 2)\n"
     "  --render=DIR/       the same for each FILE, as DIR/NAME.png (KESTREL.ANS gives\n"
     "                      DIR/KESTREL.ANS.png); DIR's last level is made if need be\n"},
    {"--rows", "", true, Goes::OnlyWithRender, SetRows,
     "  --rows=25|50        with --render: the 25-row viewer's 9x16 cells or the\n"
     "                      50-row viewer's 9x8 cells. Default: 9x8 when the file's\n"
     "                      SAUCE record names the font \"IBM VGA50\", else 9x16\n"},
    {"--columns", "", true, Goes::Anywhere, SetColumns,
     "  --columns=N         the width of a file whose SAUCE record gives none (80 by\n"
     "                      default); the viewers show up to 255 columns and pan\n"
     "                      over a picture wider than the screen with Left/Right\n"},
    {"--ice", "", false, Goes::OnlyWithRender, [](std::string_view, Options& options) { options.Ice = true; },
     "  --ice               with --render: attribute bit 7 gives bright backgrounds;\n"
     "                      without it, blinking cells are drawn lit\n"},
    {"--aspect", "", true, Goes::OnlyWithRender, SetAspect,
     "  --aspect=square|dos with --render: the dots square, or stretched to the 4:3\n"
     "                      of a DOS monitor (each line 1.35 lines, 1.2 with 8-pixel\n"
     "                      letters). Default: stretched only when the file's SAUCE\n"
     "                      record asks for it\n"},
    {"--sauce", "", true, Goes::Anywhere, SetSauce,
     "  --sauce=on|off      follow what a file's SAUCE record asks for (default on):\n"
     "                      iCE colours, 8-pixel letters, square pixels, the 50-row\n"
     "                      font (\"IBM VGA50\") and code pages 850, 857, 865 and 866\n"
     "                      (\"IBM VGA 850\"); off: every file as if it had no record\n"},
    {"--info", "", true, Goes::NotWithRender, SetInfo,
     "  --info[=text|json]  print what each FILE's SAUCE record says (title, author,\n"
     "                      group, date, type, size, flags, font, comments) or \"no\n"
     "                      SAUCE record\", and exit; =json: one JSON object a line\n",
     true},
    {"--help", "-h", false, Goes::Anywhere, [](std::string_view, Options& options) { options.Help = true; },
     "  --help              show this text and exit\n"},
    {"--version", "", false, Goes::Anywhere, [](std::string_view, Options& options) { options.ShowVersion = true; },
     "  --version           show the version and exit\n"},
};

// Returns the entry for a whole name, without any '=' part; shortened names do not match. The
// pointer leads into Table, which lives as long as the program, so ParseOptions can store it. The
// test for an empty Alias keeps entries without one from matching an empty name.
const OptionEntry* FindOption(std::string_view name) {
  for (const OptionEntry& entry : Table)
    if (entry.Name == name || (!entry.Alias.empty() && entry.Alias == name)) return &entry;
  return nullptr;
}

// What goes only with --render, and what does not go with it.
void CheckCombinations(const Options& options, const std::vector<const OptionEntry*>& given) {
  // Only options that were really typed are judged, so defaults never cause a complaint. The
  // options are already complete by now, which makes "--rows=50 --render=a.png" as good as the
  // reverse order. The first entry that breaks a rule is the one reported.
  for (const OptionEntry* entry : given) {
    // Messages carry the table's Name, even when the user typed an alias.
    const std::string name(entry->Name);
    // --info only reads: what a run or a picture uses does not go with it.
    if (options.Info != InfoKind::None && name != "--info" && (entry->With != Goes::Anywhere || name == "--render"))
      Fail(name + " does not go with --info, which only reads the files");
    // For example, --ice on its own stops here. The --info test comes first, so --info --ice gets
    // the message about --info instead.
    if (entry->With == Goes::OnlyWithRender && !options.Render) Fail(name + " goes with --render");
    if (entry->With == Goes::NotWithRender && options.Render)
      Fail(name + " does not go with --render, which shows nothing");
  }
}

}  // namespace

// Callers rely on this never returning: PlaceOrFail, for one, dereferences its optional right
// after the call.
[[noreturn]] void Fail(std::string message) { throw UsageError{std::move(message)}; }

std::span<const OptionEntry> OptionTable() { return Table; }

// Help follows the order of Table, so a new entry shows up in the usage text without any change
// here.
std::string Usage() {
  std::string text(UsageHead);
  for (const OptionEntry& entry : Table) text += entry.Help;
  text += UsageTail;
  return text;
}

// Reads decimal digits with at most one suffix letter in either case: "256M" becomes 256 times
// 1048576, or 268435456. Signs, blanks and fractions are refused. Limit itself, 64G, is still
// accepted.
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
  // Catches a suffix with nothing before it, such as "M", which the loop below would pass as 0.
  if (digits.empty()) FailValue("--heap", text, "not a number of bytes");
  std::size_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') FailValue("--heap", text, "not a number of bytes");
    value = value * 10 + std::size_t(c - '0');
    // Checking after every digit keeps value at or below Limit before the next multiplication by
    // ten, so even a very long number cannot wrap around.
    if (value > Limit) FailValue("--heap", text, "too large (at most 64G)");
  }
  // Dividing Limit avoids a product that could overflow. With G the bound is 64, so "64G" passes
  // and "65G" does not.
  if (value > Limit / multiplier) FailValue("--heap", text, "too large (at most 64G)");
  return value * multiplier;
}

// Mounted directories and archives share one set of letters, so both lists are searched. The
// comparison is exact: ParseMount stores capitals, and callers must ask with a capital.
bool LetterTaken(const Options& options, char letter) {
  for (const auto* drives : {&options.Mounts, &options.Archives})
    for (const auto& [existing, path] : *drives)
      if (existing == letter) return true;
  return false;
}

// A directory or an archive; an archive is checked as the machine mounts it.
void ParseMount(std::string_view value, Options& options) {
  // The shortest value that passes has one character after the colon, as in "C:x".
  if (value.size() < 3 || value[1] != ':')
    FailValue("--mount", value,
              "expected X:DIR or X:PACK.ZIP, a drive letter, a colon and a directory or an archive");
  char letter = value[0];
  // Folding to capitals comes before the duplicate check, so c:/a and C:/b count as the same
  // drive. The range test below then covers both cases of letter.
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') FailValue("--mount", value, "'" + std::string(1, value[0]) + "' is not a drive letter A-Z");
  if (LetterTaken(options, letter)) Fail("--mount: drive " + std::string(1, letter) + ": is given twice");
  const std::string path(value.substr(2));
  std::error_code error;
  // The error is left unread on purpose of the fallthrough: a path that does not exist is simply
  // no regular file, and CanonicalDirectory then reports why it cannot be used.
  if (fs::is_regular_file(path, error)) {
    options.Archives.emplace_back(letter, path);
    return;
  }
  options.Mounts.emplace_back(letter, CanonicalDirectory(path, "--mount: directory"));
}

// Values are stored from left to right, and checks that need the whole line follow the loop. The
// result may hold several Places, which ConfigFrom refuses for a run.
Options ParseOptions(int argc, const char* const* argv) {
  Options options;
  std::vector<const OptionEntry*> given;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A single "-" is too short to be an option and so counts as a place, as does an empty
    // argument. After "--", names that begin with a dash are places too.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.Places.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // --name=value, or --name value for the options that take one.
    const std::size_t eq = arg.find('=');
    // Without an '=', eq is npos and the name is the whole argument. Only the first '=' splits, so
    // --mount=D:/a=b keeps "D:/a=b" as its value.
    const std::string_view name = arg.substr(0, eq);
    const OptionEntry* entry = FindOption(name);
    // A flag with a value, such as --ice=1, is turned away as unknown.
    if (entry == nullptr || (!entry->TakesValue && eq != std::string_view::npos))
      Fail("unknown option '" + std::string(arg) + "'");
    std::string_view value;
    if (entry->TakesValue && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      if (entry->ValueOptional && value.empty()) Fail("option " + std::string(name) + "= needs a value after the '='");
    } else if (entry->TakesValue && !entry->ValueOptional) {
      // An option whose value is optional never gets here, so in "--info json" the word json is
      // left to become a place.
      if (i + 1 >= argc) Fail("option " + std::string(name) + " needs a value");
      // The next argument is taken whatever it looks like, even with a leading dash, and the extra
      // step of i keeps it from being read again.
      value = argv[++i];
    }
    given.push_back(entry);
    entry->Set(value, options);
  }
  // --help wins over whatever else is wrong or missing; --version over what
  // goes with what, but a place it would not look at is a mistake.
  if (options.Help) return options;
  if (options.ShowVersion) {
    if (!options.Places.empty())
      Fail("--version takes no DIRECTORY, FILE or PACK.ZIP ('" + options.Places[0] + "')");
    return options;
  }
  CheckCombinations(options, given);
  // Pixels of a terminal were asked for: the terminal it is.
  if (options.Terminal == pc::TerminalChoice::Kitty || options.Terminal == pc::TerminalChoice::Sixel) {
    // Only an undecided display is changed; an explicit window or none is a contradiction and
    // fails on the next line.
    if (options.Display == DisplayKind::Auto) options.Display = DisplayKind::Terminal;
    if (options.Display != DisplayKind::Terminal) Fail("--terminal=kitty or sixel goes with --display=terminal");
  }
  return options;
}

// Turns FindPlace's reason into a UsageError, for callers that cannot go on without a place.
Place PlaceOrFail(const std::string& given) {
  std::string why;
  std::optional<Place> place = FindPlace(given, why);
  if (!place) Fail(why);
  return *place;
}

std::string FontDirectory() {
  const char* directory = std::getenv("KESTREL_FONT_DIR");
  return directory != nullptr ? directory : "";
}

pc::MachineConfig ConfigFrom(const Options& options, pc::ScriptSettings& script) {
  if (options.Places.size() > 1)
    Fail("only one DIRECTORY, FILE or PACK.ZIP may be given ('" + options.Places[0] + "' and '" + options.Places[1] +
         "')");
  pc::MachineConfig config;
  config.Mounts = options.Mounts;
  config.Archives = options.Archives;

  std::vector<pc::KeyToken> tokens;
  // This parse only checks the script, so that a typing error is reported before the machine
  // starts. The tokens are dropped, and the text is what script carries on.
  const std::string scriptError = pc::ParseKeyScript(options.Keys, tokens);
  if (!scriptError.empty()) Fail("--keys: " + scriptError);
  script.Keys = options.Keys;

  const bool headless = options.Display == DisplayKind::None;
  // An explicit --clock wins. Otherwise a headless run gets virtual time and any other display
  // gets real time.
  config.RealClock = options.RealClock.value_or(!headless);
  // Only a headless run has no one to press the next key.
  script.StopWhenScriptEnds = headless;
  // Left alone without --heap, so that MachineConfig's own default stays in force.
  if (options.HeapBytes) config.HeapBytes = *options.HeapBytes;
  config.Font = options.Font;
  config.FontDirectory = FontDirectory();
  // The program's own setting, read by its viewers for each file they open.
  GivenColumns = options.Columns.value_or(0);
  // The program reads the setting from its environment, as DOS programs do.
  if (!options.Sauce) config.Environment.emplace_back("KESTREL_SAUCE", "OFF");
  script.PngCapture = pc::CapturePng;
  script.ScreenCapture = pc::CaptureScreen;

  // No place at all means the current directory, which goes through the same checks as a typed
  // one.
  const Place place = PlaceOrFail(options.Places.empty() ? std::string(".") : options.Places[0]);
  switch (place.Is) {
    case Place::Kind::Directory:
      config.StartDirectory = place.Directory;
      break;
    case Place::Kind::File: {
      std::string why;
      if (!PrepareFileStart(place, config, script.Keys, why)) Fail(why);
      break;
    }
    case Place::Kind::Archive: {
      // The first letter from D: that no --mount took.
      char letter = 'D';
      while (letter <= 'Z' && LetterTaken(options, letter)) ++letter;
      // Reached only when D to Z, 23 letters, are all taken. With --mount=D:/x the archive gets E.
      // Places[0] exists in this case, since the default "." is never an archive.
      if (letter > 'Z') Fail("no drive letter is left for " + Quoted(options.Places[0]));
      config.Archives.emplace_back(letter, options.Places[0]);
      config.StartDrive = letter;
      break;
    }
  }
  return config;
}

}  // namespace launcher
