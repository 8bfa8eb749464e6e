// Arbitrary command lines (arguments split at NUL bytes) through the
// launcher's option parser. Checks that a bad line is a usage error with a
// message, never anything worse; and that a line taken, written out again
// in the long --name=VALUE form, parses to the same options.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "launcher/Options.h"

namespace {

void Fail(int line, const char* what) {
  std::fprintf(stderr, "options_fuzz.cpp:%d: %s does not hold\n", line, what);
  std::abort();
}
#define Check(holds) ((holds) ? void() : Fail(__LINE__, #holds))

using launcher::DisplayKind;
using launcher::InfoKind;

std::optional<launcher::Options> Parse(const std::vector<std::string>& args, std::string& why) {
  std::vector<const char*> argv = {"kestrel"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  try {
    return launcher::ParseOptions(int(argv.size()), argv.data());
  } catch (const launcher::UsageError& e) {
    why = e.Message;
    return std::nullopt;
  }
}

// The options as a command line of their own.
std::vector<std::string> Written(const launcher::Options& o) {
  std::vector<std::string> a;
  if (o.Display == DisplayKind::Window) a.push_back("--display=window");
  if (o.Display == DisplayKind::Terminal) a.push_back("--display=terminal");
  if (o.Display == DisplayKind::None) a.push_back("--display=none");
  if (o.RealClock) a.push_back(*o.RealClock ? "--clock=real" : "--clock=virtual");
  for (const auto& [letter, dir] : o.Mounts) a.push_back(std::string("--mount=") + letter + ":" + dir);
  for (const auto& [letter, zip] : o.Archives) a.push_back(std::string("--mount=") + letter + ":" + zip);
  if (!o.Keys.empty()) a.push_back("--keys=" + o.Keys);
  if (o.HeapBytes) a.push_back("--heap=" + std::to_string(*o.HeapBytes));
  a.push_back(o.Font == pc::FontChoice::Own ? "--font=own" : "--font=vga");
  if (o.Render) a.push_back("--render=" + *o.Render);
  if (o.Rows) a.push_back("--rows=" + std::to_string(*o.Rows));
  if (o.Ice) a.push_back("--ice");
  if (o.Info == InfoKind::Text) a.push_back("--info=text");
  if (o.Info == InfoKind::Json) a.push_back("--info=json");
  if (o.Help) a.push_back("--help");
  if (o.ShowVersion) a.push_back("--version");
  if (!o.Places.empty()) a.push_back("--");
  for (const std::string& p : o.Places) a.push_back(p);
  return a;
}

bool Same(const launcher::Options& a, const launcher::Options& b) {
  return a.Display == b.Display && a.RealClock == b.RealClock && a.Mounts == b.Mounts && a.Archives == b.Archives &&
         a.Keys == b.Keys && a.HeapBytes == b.HeapBytes && a.Font == b.Font && a.Places == b.Places &&
         a.Render == b.Render && a.Rows == b.Rows && a.Ice == b.Ice && a.Info == b.Info && a.Help == b.Help &&
         a.ShowVersion == b.ShowVersion;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size && args.size() <= 32; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back() += char(data[i]);
  }
  if (size == 0) args.clear();
  std::string why;
  const std::optional<launcher::Options> options = Parse(args, why);
  if (!options) {
    Check(!why.empty());
    return 0;
  }
  // --help returns before the combinations are checked: what it came with
  // need not make a line of its own.
  if (options->Help) return 0;
  std::string again;
  const std::optional<launcher::Options> reparsed = Parse(Written(*options), again);
  if (!reparsed) std::fprintf(stderr, "refused when written out: %s\n", again.c_str());
  Check(reparsed.has_value());
  Check(Same(*reparsed, *options));
  return 0;
}
