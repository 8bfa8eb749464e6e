// The command line: what each option sets, what goes with what, the usage
// text, and the machine the options describe.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/script/ScriptedFrontEnd.h"
#include "host/FrontEnds.h"
#include "launcher/Places.h"
#include "launcher/Render.h"
#include "platform/Machine.h"
#include "platform/vga/RomFonts.h"

namespace launcher {

enum class DisplayKind { Auto, Window, Terminal, None };
enum class InfoKind { None, Text, Json };

struct Options {
  DisplayKind Display = DisplayKind::Auto;
  pc::TerminalChoice Terminal = pc::TerminalChoice::Auto;
  std::optional<bool> RealClock;
  std::vector<std::pair<char, std::string>> Mounts;    // host directories
  std::vector<std::pair<char, std::string>> Archives;  // ZIP archives, as given
  std::string Keys;
  std::optional<std::size_t> HeapBytes;
  pc::FontChoice Font = pc::FontChoice::Vga;
  std::vector<std::string> Places;  // the DIRECTORY, FILE or PACK.ZIP arguments
  std::optional<std::string> Render;
  std::optional<int> Rows;
  std::optional<int> Columns;  // --columns: the width of a file that carries none
  bool Ice = false;
  bool Sauce = true;  // --sauce=off: the SAUCE records' hints are not followed
  RenderJob::AspectKind Aspect = RenderJob::AspectKind::Record;
  InfoKind Info = InfoKind::None;  // --info: print the files' SAUCE records
  bool Help = false;
  bool ShowVersion = false;
};

// A bad command line: the launcher says Message and ends with code 2.
struct UsageError {
  std::string Message;
};

[[noreturn]] void Fail(std::string message);

// One option of the command line. Adding an option is one entry in the
// table (Options.cpp) and the field it sets in Options.
struct OptionEntry {
  // Where an option makes sense: --render shows nothing, so what only the
  // picture uses goes with it alone, and what only a run uses not with it.
  enum class Goes { Anywhere, OnlyWithRender, NotWithRender };
  std::string_view Name;   // "--display"
  std::string_view Alias;  // "-h", or empty
  bool TakesValue = false;  // --name=VALUE or --name VALUE
  Goes With = Goes::Anywhere;
  void (*Set)(std::string_view value, Options& options) = nullptr;  // value is empty for a flag
  std::string_view Help;   // its lines under "Options:" in the usage text
  bool ValueOptional = false;  // --name alone, or --name=VALUE; never --name VALUE
};

// Every option, in the order the usage text lists them.
std::span<const OptionEntry> OptionTable();

// The text of --help.
std::string Usage();

// argv[0] is the program's name. A directory given to --mount is checked
// and made canonical here; everything else about the places waits for
// ConfigFrom.
Options ParseOptions(int argc, const char* const* argv);
void ParseMount(std::string_view value, Options& options);
std::size_t ParseHeap(std::string_view text);
bool LetterTaken(const Options& options, char letter);

// A place on the command line, or a bad command line saying why not.
Place PlaceOrFail(const std::string& given);

// The console fonts' folder: KESTREL_FONT_DIR, or empty for the system's.
std::string FontDirectory();

// The machine for a run, and the key script its scripted front end types.
pc::MachineConfig ConfigFrom(const Options& options, pc::ScriptSettings& script);

}  // namespace launcher
