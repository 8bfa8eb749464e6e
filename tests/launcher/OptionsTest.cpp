// The command line in process: arguments in, the options or the exact
// complaint out, for every option of the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/Options.h"
#include "support/TempDir.h"

namespace {

using launcher::DisplayKind;
using launcher::Options;
using testing_support::TempDir;

// Every field, so that a case that sets one field also shows that it set no other.
std::string Describe(const Options& o) {
  // Indexed by the enum's numeric value, as are the three tables below, so the words must follow
  // the order of the enumerators. A new enumerator needs a word here too, or the index runs past
  // the end of the array.
  static const char* const Displays[] = {"auto", "window", "terminal", "none"};
  std::ostringstream s;
  s << "display=" << Displays[int(o.Display)];
  static const char* const Terminals[] = {"auto", "text", "kitty", "sixel"};
  s << " terminal=" << Terminals[int(o.Terminal)];
  // The clock has three states: "-" means that no choice was made, which is not the same as an
  // explicit "virtual". A run can then still derive the clock from the display.
  s << " clock=" << (o.RealClock ? (*o.RealClock ? "real" : "virtual") : "-");
  for (const auto& [letter, path] : o.Mounts) s << " mount=" << letter << ':' << path;
  for (const auto& [letter, path] : o.Archives) s << " archive=" << letter << ':' << path;
  // The quotes keep empty and blank-holding values visible: two places print as place='a'
  // place='b', a single one with a blank as place='a b'.
  s << " keys='" << o.Keys << "'";
  s << " heap=";
  // An unset size prints as "-" and so stays apart from any number, zero included. Rows and
  // columns below follow the same pattern.
  if (o.HeapBytes) s << *o.HeapBytes; else s << '-';
  s << " font=" << (o.Font == pc::FontChoice::Vga ? "vga" : "own");
  for (const std::string& place : o.Places) s << " place='" << place << "'";
  s << " render=" << o.Render.value_or("-");
  s << " rows=";
  if (o.Rows) s << *o.Rows; else s << '-';
  s << " columns=";
  if (o.Columns) s << *o.Columns; else s << '-';
  // Flags go out without boolalpha, so they read 0 or 1.
  s << " ice=" << o.Ice;
  s << " sauce=" << o.Sauce;
  static const char* const Aspects[] = {"record", "square", "dos"};
  s << " aspect=" << Aspects[int(o.Aspect)];
  static const char* const Infos[] = {"-", "text", "json"};
  s << " info=" << Infos[int(o.Info)];
  s << " help=" << o.Help << " version=" << o.ShowVersion;
  return s.str();
}

// "{dir}" stands for the test's own directory, in arguments, options and messages.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that itself contains the pattern
  // is not expanded again. With "D:{dir}/sub" and "/tmp/x" the match is at 2, the text becomes
  // "D:/tmp/x/sub" and the next search starts at 8. The pattern must not be empty: it would match
  // at every position and the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  // The text came in by value, so the caller's string, often one in the case tables, is unchanged.
  return text;
}

// One command line and its outcome. A non-empty Error marks a case that must be refused, and Sets
// is then not called and may be null. With an empty Error, Sets must be callable, since invoking
// an empty std::function throws. Name becomes part of the test's name, so it has to be unique in
// the table and made of letters, digits and underscores.
struct Case {
  std::string Name;
  std::vector<std::string> Arguments;
  std::function<void(Options&)> Sets;  // what the options hold beyond the defaults
  std::string Error;                   // or the exact complaint
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// listing or a failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

using O = Options&;
// For accepted command lines that leave all options at their defaults. A null function would not
// do here, because the test calls Sets whenever no complaint is expected.
const auto Nothing = [](O) {};

// Each row gives the name, the arguments without the program's name, the change to default
// options, and the complaint. Paths in the last three columns keep "{dir}" literally: the test
// expands it in the arguments and folds the real directory back into it in what comes out. Limits
// are tested from both sides, e.g. 68719476736 bytes (64G) passes for the heap and 68719476737
// does not.
std::vector<Case> Cases() {
  return {
      {"NothingGiven", {}, Nothing, ""},
      // --display
      {"DisplayWindow", {"--display=window"}, [](O o) { o.Display = DisplayKind::Window; }, ""},
      {"DisplayTerminal", {"--display=terminal"}, [](O o) { o.Display = DisplayKind::Terminal; }, ""},
      {"DisplayNoneAsTheNextArgument", {"--display", "none"}, [](O o) { o.Display = DisplayKind::None; }, ""},
      {"DisplayRepeatedTheLastHolds", {"--display=window", "--display=none"},
       [](O o) { o.Display = DisplayKind::None; }, ""},
      {"DisplayBad", {"--display=tv"}, nullptr, "--display='tv': expected window, terminal or none"},
      {"DisplayEmpty", {"--display="}, nullptr, "--display='': expected window, terminal or none"},
      {"DisplayWithoutValue", {"--display"}, nullptr, "option --display needs a value"},
      {"DisplayTakesTheNextArgumentWhateverItIs", {"--display", "--keys=Up"}, nullptr,
       "--display='--keys=Up': expected window, terminal or none"},
      // --terminal
      {"TerminalAuto", {"--terminal=auto"}, Nothing, ""},
      {"TerminalText", {"--terminal=text"}, [](O o) { o.Terminal = pc::TerminalChoice::Text; }, ""},
      {"TerminalTextKeepsTheWindow", {"--display=window", "--terminal=text"},
       [](O o) {
         // Text goes with a window and leaves the display choice alone, unlike kitty and sixel,
         // which are refused there.
         o.Display = DisplayKind::Window;
         o.Terminal = pc::TerminalChoice::Text;
       },
       ""},
      {"TerminalKittyMeansTheTerminal", {"--terminal=kitty"},
       [](O o) {
         // No display was asked for, yet the expected options hold the terminal: pixel output
         // implies it. TerminalText above shows that text implies nothing of the kind.
         o.Display = DisplayKind::Terminal;
         o.Terminal = pc::TerminalChoice::Kitty;
       },
       ""},
      {"TerminalSixelOnTheTerminal", {"--display=terminal", "--terminal", "sixel"},
       [](O o) {
         // The explicit display agrees with what sixel needs, so this is accepted, and the value
         // is taken from the next argument.
         o.Display = DisplayKind::Terminal;
         o.Terminal = pc::TerminalChoice::Sixel;
       },
       ""},
      {"TerminalPixelsNotInAWindow", {"--display=window", "--terminal=sixel"}, nullptr,
       "--terminal=kitty or sixel goes with --display=terminal"},
      {"TerminalPixelsNotHeadless", {"--terminal=kitty", "--display=none"}, nullptr,
       "--terminal=kitty or sixel goes with --display=terminal"},
      {"TerminalBad", {"--terminal=vt52"}, nullptr, "--terminal='vt52': expected auto, text, kitty or sixel"},
      {"TerminalNotWithRender", {"--render=out.png", "--terminal=text", "a.ans"}, nullptr,
       "--terminal does not go with --render, which shows nothing"},
      // --mount
      {"MountDirectory", {"--mount=D:{dir}"}, [](O o) { o.Mounts = {{'D', "{dir}"}}; }, ""},
      {"MountSmallLetterAsTheNextArgument", {"--mount", "e:{dir}/sub"},
       [](O o) { o.Mounts = {{'E', "{dir}/sub"}}; }, ""},
      {"MountMadeCanonical", {"--mount=D:{dir}/sub/../sub/."}, [](O o) { o.Mounts = {{'D', "{dir}/sub"}}; }, ""},
      {"MountArchiveKeptAsGiven", {"--mount=F:{dir}/sub/../pack.zip"},
       [](O o) { o.Archives = {{'F', "{dir}/sub/../pack.zip"}}; }, ""},
      {"MountRepeated", {"--mount=D:{dir}", "--mount=E:{dir}/pack.zip", "--mount=C:{dir}/sub"},
       [](O o) {
         // Directories and archives land in separate lists, so E, given between D and C, leaves
         // the two directories in the order in which they were given.
         o.Mounts = {{'D', "{dir}"}, {'C', "{dir}/sub"}};
         o.Archives = {{'E', "{dir}/pack.zip"}};
       },
       ""},
      {"MountLetterTwice", {"--mount=D:{dir}", "--mount=d:{dir}/sub"}, nullptr, "--mount: drive D: is given twice"},
      {"MountLetterTwiceDirectoryAndArchive", {"--mount=G:{dir}/pack.zip", "--mount=G:{dir}"}, nullptr,
       "--mount: drive G: is given twice"},
      {"MountWithoutColon", {"--mount=D"}, nullptr,
       "--mount='D': expected X:DIR or X:PACK.ZIP, a drive letter, a colon and a directory or an archive"},
      {"MountWithoutPath", {"--mount=D:"}, nullptr,
       "--mount='D:': expected X:DIR or X:PACK.ZIP, a drive letter, a colon and a directory or an archive"},
      {"MountNotALetter", {"--mount=1:{dir}"}, nullptr, "--mount='1:{dir}': '1' is not a drive letter A-Z"},
      {"MountMissing", {"--mount=D:{dir}/missing"}, nullptr,
       "--mount: directory '{dir}/missing': No such file or directory"},
      {"MountNeitherFileNorDirectory", {"--mount=D:/dev/null"}, nullptr,
       "--mount: directory '/dev/null' is a character device, not a directory"},
      {"MountWithoutValue", {"--mount"}, nullptr, "option --mount needs a value"},
      // --keys
      {"Keys", {"--keys=Down Enter"}, [](O o) { o.Keys = "Down Enter"; }, ""},
      {"KeysRepeatedJoinWithABlank", {"--keys=Down", "--keys", "Enter Esc"},
       [](O o) { o.Keys = "Down Enter Esc"; }, ""},
      {"KeysEmpty", {"--keys="}, Nothing, ""},
      {"KeysWithoutValue", {"--keys"}, nullptr, "option --keys needs a value"},
      // --clock
      {"ClockReal", {"--clock=real"}, [](O o) { o.RealClock = true; }, ""},
      {"ClockVirtual", {"--clock", "virtual"}, [](O o) { o.RealClock = false; }, ""},
      {"ClockRepeatedTheLastHolds", {"--clock=virtual", "--clock=real"}, [](O o) { o.RealClock = true; }, ""},
      {"ClockBad", {"--clock=fast"}, nullptr, "--clock='fast': expected real or virtual"},
      // --heap
      {"HeapBytes", {"--heap=4096"}, [](O o) { o.HeapBytes = 4096; }, ""},
      {"HeapKilobytes", {"--heap=12k"}, [](O o) { o.HeapBytes = 12 << 10; }, ""},
      {"HeapMegabytes", {"--heap", "64M"}, [](O o) { o.HeapBytes = std::size_t(64) << 20; }, ""},
      {"HeapAtTheLimit", {"--heap=64G"}, [](O o) { o.HeapBytes = std::size_t(64) << 30; }, ""},
      {"HeapAtTheLimitInBytes", {"--heap=68719476736"}, [](O o) { o.HeapBytes = std::size_t(64) << 30; }, ""},
      {"HeapRepeatedTheLastHolds", {"--heap=1G", "--heap=2K"}, [](O o) { o.HeapBytes = 2048; }, ""},
      {"HeapOverTheLimit", {"--heap=65G"}, nullptr, "--heap='65G': too large (at most 64G)"},
      {"HeapOneByteOverTheLimit", {"--heap=68719476737"}, nullptr, "--heap='68719476737': too large (at most 64G)"},
      {"HeapTooManyDigitsToCount", {"--heap=99999999999999999999999"}, nullptr,
       "--heap='99999999999999999999999': too large (at most 64G)"},
      {"HeapWords", {"--heap=lots"}, nullptr, "--heap='lots': not a number of bytes"},
      {"HeapUnknownSuffix", {"--heap=12Q"}, nullptr, "--heap='12Q': not a number of bytes"},
      {"HeapSuffixAlone", {"--heap=M"}, nullptr, "--heap='M': not a number of bytes"},
      {"HeapNegative", {"--heap=-5"}, nullptr, "--heap='-5': not a number of bytes"},
      {"HeapEmpty", {"--heap="}, nullptr, "--heap needs a number of bytes, e.g. --heap=64M"},
      // --font
      {"FontOwn", {"--font=own"}, [](O o) { o.Font = pc::FontChoice::Own; }, ""},
      {"FontRepeatedTheLastHolds", {"--font=own", "--font", "vga"}, Nothing, ""},
      {"FontBad", {"--font=tiny"}, nullptr, "--font='tiny': expected vga or own"},
      {"FontWithoutValue", {"--font"}, nullptr, "option --font needs a value"},
      // --render and what goes with it
      {"RenderOneFile", {"--render=out.png", "a.ans"},
       [](O o) {
         // The output name and the file to draw are both stored as written. Neither is made by the
         // fixture, so parsing must not require them to exist.
         o.Render = "out.png";
         o.Places = {"a.ans"};
       },
       ""},
      {"RenderIntoDirectoryWithEverythingThatGoesWithIt",
       {"--render", "pics/", "--rows=50", "--ice", "--heap=1M", "--font=own", "a.ans", "b.ans"},
       [](O o) {
         // The trailing slash is kept in the stored value. This row gathers options that a picture
         // accepts, while the rows with "NotWithRender" in their names cover those it refuses.
         o.Render = "pics/";
         o.Rows = 50;
         o.Ice = true;
         // The suffix counts in powers of 1024, so 1M is 1 << 20 = 1048576 bytes.
         o.HeapBytes = std::size_t(1) << 20;
         o.Font = pc::FontChoice::Own;
         o.Places = {"a.ans", "b.ans"};
       },
       ""},
      {"RenderRows25AfterTheFile", {"a.ans", "--rows", "25", "--render=out.png"},
       [](O o) {
         // Options may follow a place, and the check that rows go with a picture can't depend on
         // order: here --rows comes before --render.
         o.Render = "out.png";
         o.Rows = 25;
         o.Places = {"a.ans"};
       },
       ""},
      {"RenderEmpty", {"--render="}, nullptr, "--render needs a PNG file or a directory, e.g. --render=out.png"},
      {"RowsBad", {"--render=out.png", "--rows=30"}, nullptr, "--rows='30': expected 25 or 50"},
      {"RowsWithoutRender", {"--rows=50", "a.ans"}, nullptr, "--rows goes with --render"},
      {"IceWithoutRender", {"--ice"}, nullptr, "--ice goes with --render"},
      // --columns: with a run or a picture alike
      {"ColumnsWithRender", {"--render=out.png", "--columns=160", "a.ans"},
       [](O o) {
         o.Render = "out.png";
         o.Columns = 160;
         o.Places = {"a.ans"};
       },
       ""},
      {"ColumnsWithARun", {"--columns", "1000", "a.ans"},
       [](O o) {
         // 1000 is the widest value accepted, and the row for 1001 below tests the other side of
         // the limit. Unlike rows, columns need no picture.
         o.Columns = 1000;
         o.Places = {"a.ans"};
       },
       ""},
      {"ColumnsZero", {"--columns=0"}, nullptr, "--columns='0': expected a width from 1 to 1000 columns"},
      {"ColumnsTooManyDigits", {"--columns=99999999999"}, nullptr,
       "--columns='99999999999': expected a width from 1 to 1000 columns"},
      {"ColumnsTooMany", {"--columns=1001"}, nullptr, "--columns='1001': expected a width from 1 to 1000 columns"},
      {"ColumnsNotANumber", {"--columns=wide"}, nullptr, "--columns='wide': expected a width from 1 to 1000 columns"},
      {"ColumnsSigned", {"--columns=+132"}, nullptr, "--columns='+132': expected a width from 1 to 1000 columns"},
      {"IceTakesNoValue", {"--ice=1"}, nullptr, "unknown option '--ice=1'"},
      {"DisplayNotWithRender", {"--render=out.png", "--display=none", "a.ans"}, nullptr,
       "--display does not go with --render, which shows nothing"},
      {"MountNotWithRender", {"--mount=D:{dir}", "--render=out.png", "a.ans"}, nullptr,
       "--mount does not go with --render, which shows nothing"},
      {"KeysNotWithRender", {"--render=out.png", "--keys=Esc", "a.ans"}, nullptr,
       "--keys does not go with --render, which shows nothing"},
      {"ClockNotWithRender", {"--render=out.png", "--clock=real", "a.ans"}, nullptr,
       "--clock does not go with --render, which shows nothing"},
      {"TheFirstMisfitIsTold", {"--keys=Esc", "--rows=50", "--render=out.png", "--display=none"}, nullptr,
       "--keys does not go with --render, which shows nothing"},
      // --help wins over everything that is not a bad value
      {"Help", {"--help"}, [](O o) { o.Help = true; }, ""},
      {"HelpShort", {"-h"}, [](O o) { o.Help = true; }, ""},
      {"HelpOverMisfitsAndPlaces", {"--rows=50", "a", "b", "--help", "--version"},
       [](O o) {
         // Help suppresses two complaints here, rows without a picture and a second operand to
         // --version, but what was parsed is still recorded. A bad value is refused even so, as
         // the next row shows.
         o.Help = o.ShowVersion = true;
         o.Rows = 50;
         o.Places = {"a", "b"};
       },
       ""},
      {"HelpNotOverABadValue", {"--help", "--font=tiny"}, nullptr, "--font='tiny': expected vga or own"},
      {"HelpTakesNoValue", {"--help=all"}, nullptr, "unknown option '--help=all'"},
      // --version
      {"Version", {"--version"}, [](O o) { o.ShowVersion = true; }, ""},
      {"VersionWithTheFontItNames", {"--version", "--font=own"},
       [](O o) {
         // The font is kept beside the version flag rather than dropped.
         o.ShowVersion = true;
         o.Font = pc::FontChoice::Own;
       },
       ""},
      {"VersionOverMisfits", {"--version", "--ice"},
       [](O o) {
         // On its own --ice is refused without a picture. With --version it is stored without
         // complaint.
         o.ShowVersion = o.Ice = true;
       },
       ""},
      {"VersionExtra", {"--version", "extra"}, nullptr, "--version takes no DIRECTORY, FILE or PACK.ZIP ('extra')"},
      {"VersionExtraBefore", {"a.ans", "--version"}, nullptr,
       "--version takes no DIRECTORY, FILE or PACK.ZIP ('a.ans')"},
      {"VersionExtraAfterDoubleDash", {"--version", "--", "--help"}, nullptr,
       "--version takes no DIRECTORY, FILE or PACK.ZIP ('--help')"},
      {"VersionTakesNoValue", {"--version=2"}, nullptr, "unknown option '--version=2'"},
      // Places and --
      {"Place", {"{dir}/sub"}, [](O o) { o.Places = {"{dir}/sub"}; }, ""},
      {"PlacesKeptInOrderForTheRunToRefuse", {"b", "--display=none", "a"},
       [](O o) {
         // An option between two places doesn't disturb their order. Parsing accepts both, and the
         // limit of one place applies only when ConfigFrom builds a machine, as TwoPlaces in the
         // second table shows.
         o.Display = DisplayKind::None;
         o.Places = {"b", "a"};
       },
       ""},
      {"DashAloneIsAPlace", {"-"}, [](O o) { o.Places = {"-"}; }, ""},
      {"DoubleDashAlone", {"--"}, Nothing, ""},
      {"DoubleDashEndsTheOptions", {"--display=none", "--", "--display=window", "-h", "--"},
       [](O o) {
         // Only the first "--" is consumed. What follows is taken as places, even another "--", so
         // the display stays at none and -h doesn't set the help flag.
         o.Display = DisplayKind::None;
         o.Places = {"--display=window", "-h", "--"};
       },
       ""},
      // --info, with a value only after "=": the next argument is a file
      {"Info", {"--info", "a.ans", "b.ans"},
       [](O o) {
         // The argument after a bare --info stays a place. Were it taken as the value, a.ans would
         // be refused as neither text nor json.
         o.Info = launcher::InfoKind::Text;
         o.Places = {"a.ans", "b.ans"};
       },
       ""},
      {"InfoText", {"--info=text", "a.ans"},
       [](O o) {
         o.Info = launcher::InfoKind::Text;
         o.Places = {"a.ans"};
       },
       ""},
      {"InfoJson", {"a.ans", "--info=json", "--heap=1M"},
       [](O o) {
         // A heap size is accepted together with --info, whereas keys, a picture and --ice are
         // refused in the rows below.
         o.Info = launcher::InfoKind::Json;
         o.Places = {"a.ans"};
         o.HeapBytes = std::size_t(1) << 20;
       },
       ""},
      {"InfoBad", {"--info=xml", "a.ans"}, nullptr, "--info='xml': expected text or json"},
      {"InfoEmptyValue", {"--info=", "a.ans"}, nullptr, "option --info= needs a value after the '='"},
      {"InfoWithARunOption", {"--info", "--keys=Esc", "a.ans"}, nullptr,
       "--keys does not go with --info, which only reads the files"},
      {"InfoWithRender", {"--render=out.png", "--info", "a.ans"}, nullptr,
       "--render does not go with --info, which only reads the files"},
      {"InfoWithRenderOnlyOption", {"--info", "--ice", "a.ans"}, nullptr,
       "--ice does not go with --info, which only reads the files"},
      // --sauce and --aspect
      {"SauceOff", {"--sauce=off", "a.ans"},
       [](O o) {
         // Sauce may be turned off without a picture. Its default is on, which is why "off"
         // followed by "on" above amounts to no change.
         o.Sauce = false;
         o.Places = {"a.ans"};
       },
       ""},
      {"SauceOnAfterOffTheLastHolds", {"--sauce", "off", "--sauce=on"}, Nothing, ""},
      {"SauceOffWithRender", {"--render=out.png", "--sauce=off", "a.ans"},
       [](O o) {
         o.Render = "out.png";
         o.Sauce = false;
         o.Places = {"a.ans"};
       },
       ""},
      {"SauceBad", {"--sauce=no"}, nullptr, "--sauce='no': expected on or off"},
      {"SauceWithoutValue", {"--sauce"}, nullptr, "option --sauce needs a value"},
      {"AspectSquare", {"--render=out.png", "--aspect=square", "a.ans"},
       [](O o) {
         o.Render = "out.png";
         // The two aspect values offered on the command line are square and dos. The first word of
         // the table in Describe, "record", is not among those the complaint lists.
         o.Aspect = launcher::RenderJob::AspectKind::Square;
         o.Places = {"a.ans"};
       },
       ""},
      {"AspectDosAsTheNextArgument", {"--render=out.png", "--aspect", "dos", "a.ans"},
       [](O o) {
         o.Render = "out.png";
         o.Aspect = launcher::RenderJob::AspectKind::Dos;
         o.Places = {"a.ans"};
       },
       ""},
      {"AspectBad", {"--render=out.png", "--aspect=wide", "a.ans"}, nullptr,
       "--aspect='wide': expected square or dos"},
      {"AspectWithoutRender", {"--aspect=dos", "a.ans"}, nullptr, "--aspect goes with --render"},
      // Unknown
      {"UnknownLong", {"--bogus"}, nullptr, "unknown option '--bogus'"},
      {"UnknownShort", {"-x"}, nullptr, "unknown option '-x'"},
      {"UnknownWithValue", {"--displays=none"}, nullptr, "unknown option '--displays=none'"},
      {"UnknownAfterGoodOnes", {"--display=none", "--Display=none"}, nullptr, "unknown option '--Display=none'"},
  };
}

// Gives each case a directory of its own with the entries that the mount rows refer to: a
// subdirectory "sub" and a file "pack.zip". Nothing named "missing" may be added, because
// MountMissing relies on its absence.
class OptionsTable : public testing::TestWithParam<Case> {
 protected:
  OptionsTable() {
    dir_.MakeDir("sub");
    // Plain text is enough: the mount rows expect only that the path ends up among the archives,
    // so parsing must accept it without reading it as a pack.
    dir_.Write("pack.zip", "a file; what is in it is the machine's to check");
  }
  // Resolves symbolic links, because mounted directories come back in canonical form. If the
  // temporary directory lay behind a link, the plain path would not occur in the result and could
  // not be turned back into "{dir}".
  std::string Dir() const { return std::filesystem::canonical(dir_.Path()).string(); }

 private:
  TempDir dir_;
};

// Runs one row through ParseOptions and compares either the complaint or the full description of
// the options. Both sides of the second comparison come from Describe, so a difference in any
// field it prints shows up by name.
TEST_P(OptionsTable, ArgumentsGiveTheOptionsOrTheComplaint) {
  const Case& c = GetParam();
  // The first entry stands for the program's name, as in main, and the parser is given a count
  // that includes it.
  std::vector<std::string> arguments{"kestrel"};
  for (const std::string& a : c.Arguments) arguments.push_back(Replaced(a, "{dir}", Dir()));
  // These pointers refer to the strings in arguments, so that vector must be complete first: a
  // later push_back could move the strings and leave the pointers dangling.
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  // Ends the list as main's argv does. The terminator isn't counted: for a lone "--display" the
  // count is 2 and argv[2] is null.
  argv.push_back(nullptr);

  std::string result, error;
  try {
    // Only a UsageError is an expected refusal. Any other exception leaves the test body and is
    // reported by GoogleTest as a failure.
    result = Describe(launcher::ParseOptions(int(arguments.size()), argv.data()));
  } catch (const launcher::UsageError& e) {
    error = Replaced(e.Message, Dir(), "{dir}");
  }
  // If a row expects a complaint but parsing succeeds, error is still empty and the comparison
  // fails. The early return also keeps a null Sets from being called.
  if (!c.Error.empty()) {
    EXPECT_EQ(error, c.Error);
    return;
  }
  // Checked before the options so that an unexpected complaint appears with its text, and not just
  // as an empty description.
  EXPECT_EQ(error, "");
  // Starts from the defaults of Options itself, so the rows state differences only and don't pin
  // down the default values.
  Options expected;
  c.Sets(expected);
  EXPECT_EQ(Replaced(result, Dir(), "{dir}"), Describe(expected));
}

INSTANTIATE_TEST_SUITE_P(Launcher, OptionsTable, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.Name; });

// The machine a run is built with: the clock and the script's end follow
// the display; the place given is where the program starts.
struct MachineCase {
  std::string Name;
  std::vector<std::string> Arguments;
  // Written out in full, defaults included, unlike the rows of the first table. The test compares
  // both this and Error every time, so the one that doesn't apply must be empty.
  std::string Machine;  // what Described gives, or
  std::string Error;    // the exact complaint
};

void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.Name; }

// Renders the machine and its script as one line of text, which is what the rows spell out. The
// order of the fields is therefore part of each expected string, and a change here means a change
// in every accepted row.
std::string Described(const pc::MachineConfig& config, const pc::ScriptSettings& script) {
  std::ostringstream s;
  s << "clock=" << (config.RealClock ? "real" : "virtual") << " stop=" << script.StopWhenScriptEnds;
  for (const auto& [letter, path] : config.Mounts) s << " mount=" << letter << ':' << path;
  for (const auto& [letter, path] : config.Archives) s << " archive=" << letter << ':' << path;
  s << " start=" << config.StartDirectory;
  // Zero means that no start drive was set, and the field is then left out. A pack as the place
  // gives an empty start directory and a drive, hence "start= drive=E" in its row.
  if (config.StartDrive != 0) s << " drive=" << config.StartDrive;
  s << " heap=" << config.HeapBytes << " font=" << (config.Font == pc::FontChoice::Vga ? "vga" : "own");
  s << " keys='" << script.Keys << "'";
  for (const auto& [name, value] : config.Environment) s << " env=" << name << '=' << value;
  return s.str();
}

// Takes all 23 letters from D to Z, each for the same directory, and then names a pack as the
// place. The pack needs a letter of its own, so building the machine must fail.
std::vector<std::string> EveryLetterFromDMounted() {
  std::vector<std::string> arguments{"--display=none"};
  // The std::string makes this a concatenation. A bare literal plus a char would be pointer
  // arithmetic.
  for (char letter = 'D'; letter <= 'Z'; ++letter) arguments.push_back(std::string("--mount=") + letter + ":{dir}");
  arguments.push_back("{dir}/pack.zip");
  return arguments;
}

std::vector<MachineCase> MachineCases() {
  // The heap of 268435456 in rows without --heap is the default, 256 << 20 bytes. In the pack row
  // D and F are taken, so the pack gets E, the gap between them, and not the letter after the last
  // mount.
  return {
      {"WindowOrTerminalRunsOnTheRealClock", {"{dir}"},
       "clock=real stop=0 start={dir} heap=268435456 font=vga keys=''", ""},
      {"HeadlessRunsOnTheVirtualClockAndStopsWithItsScript", {"--display=none", "--keys=Esc", "{dir}/sub"},
       "clock=virtual stop=1 start={dir}/sub heap=268435456 font=vga keys='Esc'", ""},
      {"HeadlessOnTheRealClock", {"--display", "none", "--clock=real", "{dir}"},
       "clock=real stop=1 start={dir} heap=268435456 font=vga keys=''", ""},
      {"TerminalOnTheVirtualClock", {"--display=terminal", "--clock=virtual", "{dir}"},
       "clock=virtual stop=0 start={dir} heap=268435456 font=vga keys=''", ""},
      {"HeapFontAndMounts", {"--heap=1M", "--font=own", "--mount=D:{dir}/sub", "--mount=E:{dir}/pack.zip", "{dir}"},
       "clock=real stop=0 mount=D:{dir}/sub archive=E:{dir}/pack.zip start={dir} heap=1048576 font=own keys=''", ""},
      {"APackGoesToTheFirstFreeLetterFromD", {"--mount=D:{dir}", "--mount=F:{dir}/sub", "{dir}/pack.zip"},
       "clock=real stop=0 mount=D:{dir} mount=F:{dir}/sub archive=E:{dir}/pack.zip start= drive=E heap=268435456 "
       "font=vga keys=''",
       ""},
      {"SauceOffReachesTheProgramsEnvironment", {"--sauce=off", "{dir}"},
       "clock=real stop=0 start={dir} heap=268435456 font=vga keys='' env=KESTREL_SAUCE=OFF", ""},
      {"NoLetterLeftForAPack", EveryLetterFromDMounted(), "", "no drive letter is left for '{dir}/pack.zip'"},
      {"BadKey", {"--keys=Up Sideways"}, "", "--keys: bad key script token \"Sideways\""},
      {"TwoPlaces", {"{dir}", "{dir}/sub"}, "", "only one DIRECTORY, FILE or PACK.ZIP may be given ('{dir}' and '{dir}/sub')"},
      {"MissingPlace", {"{dir}/missing"}, "", "'{dir}/missing': No such file or directory"},
      {"NeitherFileNorDirectory", {"/dev/null"}, "", "'/dev/null' is a character device, neither a file nor a directory"},
  };
}

// Sets up the same two entries for the second table, where they also serve as the place to start
// from.
class MachineTable : public testing::TestWithParam<MachineCase> {
 protected:
  MachineTable() {
    dir_.MakeDir("sub");
    dir_.Write("pack.zip", "a file; what is in it is the machine's to check");
  }
  std::string Dir() const { return std::filesystem::canonical(dir_.Path()).string(); }

 private:
  TempDir dir_;
};

// Takes a row through both stages, ParseOptions and then ConfigFrom. Either may throw a
// UsageError, and a row doesn't say which one: a bad key or a second place passes the first stage
// and is refused by the second.
TEST_P(MachineTable, OptionsGiveTheMachineOrTheComplaint) {
  const MachineCase& c = GetParam();
  std::vector<std::string> arguments{"kestrel"};
  for (const std::string& a : c.Arguments) arguments.push_back(Replaced(a, "{dir}", Dir()));
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());

  std::string result, error;
  try {
    // Filled by ConfigFrom through its second parameter, so it must exist before the call and is
    // read only afterwards.
    pc::ScriptSettings script;
    const pc::MachineConfig config =
        launcher::ConfigFrom(launcher::ParseOptions(int(argv.size()), argv.data()), script);
    // Assigned only once both stages have succeeded. After a complaint it is still empty and
    // matches the empty Machine of such a row.
    result = Replaced(Described(config, script), Dir(), "{dir}");
  } catch (const launcher::UsageError& e) {
    error = Replaced(e.Message, Dir(), "{dir}");
  }
  // Both comparisons run for each row, so an unexpected complaint shows its text as well as the
  // missing description.
  EXPECT_EQ(error, c.Error);
  EXPECT_EQ(result, c.Machine);
}

INSTANTIATE_TEST_SUITE_P(Launcher, MachineTable, testing::ValuesIn(MachineCases()),
                         [](const testing::TestParamInfo<MachineCase>& info) { return info.param.Name; });

// A new option without a case of its own in the table above fails here.
TEST(OptionsTable, EveryOptionHasCases) {
  std::set<std::string> used;
  // Cuts each argument at its first "=", so "--mount=D:{dir}" counts as "--mount". Without an "="
  // find returns npos and the whole argument is kept. Places and separate values get into the set
  // too, which does no harm, as only option names are looked up.
  for (const Case& c : Cases())
    for (const std::string& a : c.Arguments) used.insert(a.substr(0, a.find('=')));
  for (const launcher::OptionEntry& entry : launcher::OptionTable()) {
    EXPECT_TRUE(used.count(std::string(entry.Name))) << entry.Name;
    // An alias is checked as a name of its own, so a case that uses the long form doesn't cover
    // the short one.
    if (!entry.Alias.empty()) {
      EXPECT_TRUE(used.count(std::string(entry.Alias))) << entry.Alias;
    }
  }
}

// scripts/run.sh tells a place among its arguments from an option's value:
// it must skip the next argument after exactly the options that take it.
TEST(OptionsTable, TheRunScriptSkipsTheValueOfEveryOptionThatTakesTheNext) {
  // KESTREL_SOURCE_DIR has to be defined by the build, because the test reads the script from the
  // source tree.
  std::ifstream script(std::filesystem::path(KESTREL_SOURCE_DIR) / "scripts" / "run.sh");
  // Stops here if the script can't be opened. Otherwise the set would stay empty and the failure
  // would look like a mismatch of options.
  ASSERT_TRUE(script.good());
  std::set<std::string> skipped;
  for (std::string line; std::getline(script, line);) {
    // Relies on the exact spelling and spacing of the shell's case branch, with names and action
    // on one line. A line such as "--display|--keys) expect_value=yes" yields the two names before
    // the parenthesis, and a branch laid out differently would not be seen.
    const std::size_t end = line.find(") expect_value=yes");
    if (end == std::string::npos) continue;
    std::istringstream names(line.substr(0, end));
    // Skipping white space before each name drops the indentation of the line and blanks after a
    // "|". A blank before a "|" would remain part of the name.
    for (std::string name; std::getline(names >> std::ws, name, '|');) skipped.insert(name);
  }
  std::set<std::string> taking;
  // An option with an optional value takes it only after "=", so the argument behind it may be a
  // place and the script must not skip it.
  for (const launcher::OptionEntry& entry : launcher::OptionTable())
    if (entry.TakesValue && !entry.ValueOptional) taking.insert(std::string(entry.Name));
  // Set equality catches both directions: an option that the script forgets, and one that it skips
  // for although the parser takes no next argument.
  EXPECT_EQ(skipped, taking);
}

// Each option's lines of the usage text begin with the option, in the order of the table.
TEST(OptionsTable, TheUsageTextListsEveryOptionInItsPlace) {
  const std::string usage = launcher::Usage();
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(usage.rfind("Usage: kestrel [OPTIONS] [DIRECTORY | FILE | PACK.ZIP]\n", 0), 0u);
  // The heading is the first mark. Each option's text must begin after the one before it, which
  // turns the loop into a check of the order.
  std::size_t last = usage.find("\nOptions:\n");
  ASSERT_NE(last, std::string::npos);
  for (const launcher::OptionEntry& entry : launcher::OptionTable()) {
    const std::string help(entry.Help);
    EXPECT_EQ(help.rfind("  " + std::string(entry.Name), 0), 0u) << help;
    // Help must not be empty here, since back() is undefined on an empty string. The newline keeps
    // the next option's text on a line of its own.
    EXPECT_EQ(help.back(), '\n') << entry.Name;
    // Looks for the option's whole help text, so the usage text must contain it word for word,
    // line breaks included.
    const std::size_t at = usage.find(help);
    EXPECT_GT(at, last) << entry.Name;
    // A text that isn't found leaves npos here. No later position exceeds that, so the next
    // option's check fails, or, after the last option, the search for the exit codes does.
    last = at;
  }
  // The search starts at the last option's text, so the exit codes must come after all the
  // options.
  EXPECT_NE(usage.find("\nExit codes: ", last), std::string::npos);
}

}  // namespace
