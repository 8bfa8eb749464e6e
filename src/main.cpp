// The launcher: takes the options, builds the virtual PC with a front end,
// runs the program on it and hands its exit code back to the shell.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/Escape.h"
#include "host/FrontEnds.h"
#include "host/script/ScriptedFrontEnd.h"
#include "launcher/Info.h"
#include "launcher/Options.h"
#include "launcher/Places.h"
#include "launcher/Render.h"
#include "platform/Machine.h"
#include "platform/vga/RomFonts.h"
#include "shell/Shell.h"

namespace {

namespace fs = std::filesystem;
using launcher::DisplayKind;
using launcher::Fail;
using launcher::FontDirectory;
using launcher::Options;
using launcher::PlaceOrFail;
using launcher::UsageError;

// Turns a command line into a printed text, a set of file records, a set of PNG pictures, or a
// program run on a virtual PC. RunKestrel parses the options and either hands over to InfoFiles or
// RenderFiles, or builds the machine itself and lends it a front end for the length of the run.
// Both file loops check their whole list first and then carry on past a file that fails, returning
// the first failure's code. Exceptions end in main, which reports them and returns exit code 2.
constexpr int UsageExitCode = 2;
constexpr const char* Version = KESTREL_VERSION;

// Vga decides first. Without it, an empty Problem means no failure was recorded, so only a
// recorded one is quoted.
std::string DescribeFonts(const pc::RomFonts& fonts) {
  if (fonts.Vga) return "the VGA's, from " + fonts.Directory;
  if (fonts.Problem.empty()) return "Kestrel's own";
  return "Kestrel's own (the VGA's could not be read: " + fonts.Problem + ")";
}

// A write may take only part of the text, so what it took is cut off the front and the rest is
// tried again: if 4096 of 10000 bytes go out, the next call starts at byte 4096. An interrupted
// call is repeated; any other error, or a write of nothing, ends the loop without telling the
// caller.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(std::size_t(n));
  }
}

// --render: each file to its PNG; the first failure's code, after trying them all.
int RenderFiles(const Options& options) {
  if (options.Places.empty()) Fail("--render needs a FILE to draw");
  const std::string& out = *options.Render;
  std::error_code error;
  // A trailing slash asks for a directory even if none is there yet; an existing directory needs
  // no slash. "-" is tested first, so it is never looked up as a directory of that name.
  const bool intoDirectory = out != "-" && (out.back() == '/' || fs::is_directory(out, error));
  // Without a directory every job would get the same output name.
  if (!intoDirectory && options.Places.size() > 1)
    Fail("--render=" + out + " takes one FILE; for several, give a directory ending in '/'");
  // The jobs are all built and checked before one is drawn, so a bad path at the end of the list
  // leaves no pictures from the files before it.
  std::vector<launcher::RenderJob> jobs;
  for (const std::string& given : options.Places) {
    launcher::RenderJob job;
    job.File = PlaceOrFail(given);
    if (job.File.Is == launcher::Place::Kind::Directory)
      Fail(launcher::Quoted(given) + " is a directory; --render draws files");
    if (job.File.Is == launcher::Place::Kind::Archive)
      Fail(launcher::Quoted(given) + " is a ZIP archive; --render draws files");
    // The extension is kept under the new one: A.ANS drawn into out/ becomes out/A.ANS.png, so
    // that A.ANS and A.TXT do not collide.
    job.Output = intoDirectory ? (fs::path(out) / (job.File.Name + ".png")).string() : out;
    // Files of one name from two directories do collide: a/X.ANS and b/X.ANS both give
    // out/X.ANS.png. The normalised spelling is compared because the outputs need not exist yet.
    for (const launcher::RenderJob& other : jobs)
      if (fs::path(other.Output).lexically_normal() == fs::path(job.Output).lexically_normal())
        Fail(launcher::Quoted(other.File.Path()) + " and " + launcher::Quoted(job.File.Path()) +
             " would both be drawn to " + job.Output);
    // 0 passes the choice on: RenderProgram then takes 50 rows if the file's hints ask for them,
    // else 25.
    job.Rows = options.Rows.value_or(0);
    job.Ice = options.Ice;
    job.Columns = options.Columns.value_or(0);
    job.Sauce = options.Sauce;
    job.Aspect = options.Aspect;
    if (options.HeapBytes) job.HeapBytes = *options.HeapBytes;
    job.Font = options.Font;
    job.FontDirectory = FontDirectory();
    jobs.push_back(std::move(job));
  }
  // Asked before the directory is made, so a refused run leaves nothing new on the disk.
  if (const std::string refusal = launcher::RenderRefusal(jobs); !refusal.empty()) {
    WriteAll(STDERR_FILENO, pc::EscapeControls("kestrel: " + refusal) + "\n");
    return UsageExitCode;
  }
  // Only the last level, as mkdir makes it.
  if (intoDirectory && !fs::is_directory(out, error)) {
    fs::create_directory(out, error);
    if (error) {
      WriteAll(STDERR_FILENO, pc::EscapeControls("kestrel: cannot make the directory " + out + ": " + error.message()) + "\n");
      return 1;
    }
  }
  int code = 0;
  // Each job builds a machine and loads the fonts again, so one font problem would be reported
  // once per file without this flag.
  bool fontsTold = false;
  for (const launcher::RenderJob& job : jobs) {
    const launcher::RenderResult result = launcher::RenderToPng(job);
    if (!result.FontProblem.empty() && !fontsTold) {
      WriteAll(STDERR_FILENO, pc::EscapeControls("kestrel: the VGA fonts could not be read (" + result.FontProblem +
                                                 "); drawing with Kestrel's own") + "\n");
      fontsTold = true;
    }
    if (result.ExitCode == 0) continue;
    WriteAll(STDERR_FILENO, pc::EscapeControls("kestrel: " + job.File.Shown() + ": " + result.Message, true) + "\n");
    if (code == 0) code = result.ExitCode;
  }
  return code;
}

// --info: each file's record, in the order given; the files are all checked first.
int InfoFiles(const Options& options) {
  if (options.Places.empty()) Fail("--info needs a FILE to read");
  std::vector<launcher::Place> files;
  for (const std::string& given : options.Places) {
    launcher::Place file = PlaceOrFail(given);
    if (file.Is == launcher::Place::Kind::Directory)
      Fail(launcher::Quoted(given) + " is a directory; --info reads files");
    if (file.Is == launcher::Place::Kind::Archive)
      Fail(launcher::Quoted(given) + " is a ZIP archive; --info reads files");
    files.push_back(std::move(file));
  }
  int code = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const launcher::SauceInfo info = launcher::ReadSauceOf(files[i]);
    if (info.ExitCode != 0) {
      WriteAll(STDERR_FILENO, pc::EscapeControls("kestrel: " + files[i].Shown() + ": " + info.Message, true) + "\n");
      // The remaining files are still read, but the first failure sets the code: results of 0, 3
      // and 1 return 3.
      if (code == 0) code = info.ExitCode;
      continue;
    }
    // The loop above pushes one place for each path given, so index i means the same file in both
    // lists, and the record is headed by the path as it was typed.
    const std::string& shown = options.Places[i];
    if (options.Info == launcher::InfoKind::Json) {
      WriteAll(STDOUT_FILENO, launcher::SauceJson(shown, info));
    } else {
      WriteAll(STDOUT_FILENO, (i > 0 ? "\n" : "") + launcher::SauceText(shown, info));
    }
  }
  return code;
}

// Without one of these there is no display to open a window on, only the
// window library's invisible off-screen stand-in.
bool DisplayNamed(std::string& whyNot) {
  // Only the presence of a variable counts, not its value. whyNot is written on failure alone.
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER")) return true;
  whyNot = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
  return false;
}

// A display asked for by name must open, or the run ends in Fail with the reason; Auto settles for
// whichever opens first. Null is a valid answer for None, so callers must not take it for a
// failure.
std::unique_ptr<pc::FrontEnd> ChooseFrontEnd(DisplayKind kind, pc::TerminalChoice terminal) {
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
      auto frontEnd = pc::CreateTerminalFrontEnd(whyNot, terminal);
      if (!frontEnd) Fail("--display=terminal: " + whyNot);
      return frontEnd;
    }
    case DisplayKind::Auto: {
      // whyNot serves both steps: it tells either that no display is named or why the window did
      // not open. The terminal's reason has its own string, so that the message below can quote
      // both.
      if (DisplayNamed(whyNot))
        if (auto window = pc::CreateWindowFrontEnd(whyNot)) return window;
      std::string whyNoTerminal;
      if (auto frontEnd = pc::CreateTerminalFrontEnd(whyNoTerminal, terminal)) return frontEnd;
      Fail("nothing to show the monitor on: no window (" + whyNot + ") and no terminal (" + whyNoTerminal +
           "); use --display=none with --keys=SCRIPT for a headless run");
    }
  }
  return nullptr;
}

// The order of the tests is the precedence: help, version, --info, --render, and only then a run.
int RunKestrel(int argc, char** argv) {
  const Options options = launcher::ParseOptions(argc, argv);
  if (options.Help) {
    WriteAll(STDOUT_FILENO, launcher::Usage());
    return 0;
  }
  if (options.ShowVersion) {
    WriteAll(STDOUT_FILENO, std::string("kestrel ") + Version + "\nfont: " +
                                DescribeFonts(pc::LoadRomFonts(options.Font, FontDirectory())) + "\n");
    return 0;
  }
  if (options.Info != launcher::InfoKind::None) return InfoFiles(options);
  if (options.Render) return RenderFiles(options);
  pc::ScriptSettings script;
  const pc::MachineConfig config = ConfigFrom(options, script);

  // The machine checks the drives and the start directory as it is built.
  pc::Machine machine(config);
  // Not fatal, and told before the front end is chosen, while the terminal is still the user's
  // own.
  if (const std::string& problem = machine.Fonts().Problem; !problem.empty())
    WriteAll(STDERR_FILENO, pc::EscapeControls("kestrel: the VGA fonts could not be read (" + problem +
                                               "); showing Kestrel's own") + "\n");
  for (const std::string& notice : machine.DriveNotices())
    WriteAll(STDERR_FILENO, pc::EscapeControls("kestrel: " + notice) + "\n");
  std::unique_ptr<pc::FrontEnd> frontEnd = ChooseFrontEnd(options.Display, options.Terminal);
  // The script runs even with no display: frontEnd.get() is then null and the scripted front end
  // stands alone. It only borrows the pointer; frontEnd stays the owner.
  pc::ScriptedFrontEnd scripted(script, frontEnd.get());
  machine.SetFrontEnd(&scripted);

  const int code = machine.Run(KestrelMain);
  // The machine lets go of the front end before the display behind it is destroyed on the next
  // line.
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
  // Only a notice: the code returned stays the one the program ended with.
  if (const std::string unrun = scripted.UnrunToken(machine); !unrun.empty() && !scriptEndedIt)
    WriteAll(STDERR_FILENO,
             pc::EscapeControls("key script: the program ended at \"" + unrun + "\", before the script did") + "\n");
  return code;
}

}  // namespace

// UsageError has its own handler for the hint about --help. The other one also takes the
// std::invalid_argument that DosDevice throws for a bad drive letter or start directory.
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
