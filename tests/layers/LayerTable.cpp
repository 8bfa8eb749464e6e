/*
 * Reads the layer table out of a Markdown page and reports the includes and table entries that
 * break it. ReadLayerTable cuts the page into lines, finds the header and turns each row into a
 * Layer, or into a line of Problems when it does not parse. LayerViolations checks that table's
 * entries against the disk, then scans the source files in sorted order, resolving quoted includes
 * to a path below src/ and holding them against the rows of both files. It does not repeat
 * Problems, so a caller must look at those itself.
 */
#include "layers/LayerTable.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view Heading = "## Layers and folders";
constexpr std::string_view Header = "| Folder | What it holds | May include |";
constexpr std::string_view Nothing = "—";

// Blank lines are kept as empty strings, so index plus one is the line number in the page.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// "`src/platform/vga/`" is "platform/vga"; "`src/main.cpp`" is "main.cpp".
bool ReadPlace(const std::string& cell, std::string& place) {
  // The lazy group leaves a closing slash to the optional part after it, so a folder's place has
  // no slash at its end, as Holds needs.
  static const std::regex form("`src/([^`]+?)/?`");
  std::smatch m;
  if (!std::regex_match(cell, m, form)) return false;
  place = m[1];
  return true;
}

// "—", or names in backticks separated by commas: "`screen`, `platform/Platform.h`".
bool ReadNames(const std::string& cell, std::vector<std::string>& names) {
  if (cell == Nothing) return true;
  // The whole cell must fit this form before names are picked out of it. A name has at least two
  // characters and neither starts nor ends with a slash.
  static const std::regex form("`[^`/][^`]*[^`/]`(, `[^`/][^`]*[^`/]`)*");
  if (!std::regex_match(cell, form)) return false;
  static const std::regex name("`([^`]+)`");
  for (std::sregex_iterator i(cell.begin(), cell.end(), name), end; i != end; ++i) names.push_back((*i)[1]);
  return true;
}

void ReadRow(const std::string& line, int number, LayerTable& table) {
  // Only the first and last cells are read, so the middle one may itself contain pipes. With just
  // two cells, second equals beforeLast and the row is refused.
  const auto second = line.find('|', 1), last = line.rfind('|'), beforeLast = line.rfind('|', last - 1);
  Layer layer;
  layer.Line = number;
  if (line.front() != '|' || second >= beforeLast || last != line.size() - 1 ||
      !ReadPlace(Trimmed(std::string_view(line).substr(1, second - 1)), layer.Place) ||
      !ReadNames(Trimmed(std::string_view(line).substr(beforeLast + 1, last - beforeLast - 1)), layer.MayInclude)) {
    table.Problems.push_back("line " + std::to_string(number) + ": not a row of the layer table: " + line);
    return;
  }
  table.Layers.push_back(layer);
}

// The index of the table's header line, or lines.size().
std::size_t FindHeader(const std::vector<std::string>& lines) {
  // Both loops share i, so a header above the heading is passed over.
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != Heading) ++i;
  while (i < lines.size() && lines[i] != Header) ++i;
  return i;
}

bool IsSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".cpp" || ext == ".inc";
}

// Every source file below src/, as "platform/vga/VgaCrtc.cpp", sorted.
std::vector<std::string> SourceFiles(const fs::path& src) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(src))
    if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path().lexically_relative(src).string());
  // Directory iteration has no fixed order; sorting makes the report the same on each run.
  std::sort(files.begin(), files.end());
  return files;
}

// The character after the place must be a slash: "low" holds "low/L.h" but not "lower/L.h". A
// place that is a file holds itself by equality.
bool Holds(const std::string& place, const std::string& file) {
  return file == place || (file.size() > place.size() && file.compare(0, place.size(), place) == 0 &&
                           file[place.size()] == '/');
}

// The row of a file: the deepest one whose place holds it; null when none.
const Layer* RowOf(const LayerTable& table, const std::string& file) {
  // The places that hold one file are all prefixes of its path, so the longest is the deepest:
  // "low/deep" beats "low" for "low/deep/D.h".
  const Layer* row = nullptr;
  for (const Layer& layer : table.Layers)
    if (Holds(layer.Place, file) && (row == nullptr || layer.Place.size() > row->Place.size())) row = &layer;
  return row;
}

std::string Rule(const Layer& row) {
  std::string rule = "src/" + row.Place + (row.Place.find('.') == std::string::npos ? "/" : "") + " may include ";
  if (row.MayInclude.empty()) return rule + "nothing of src/ but its own files";
  for (std::size_t i = 0; i < row.MayInclude.size(); ++i) rule += (i == 0 ? "`" : ", `") + row.MayInclude[i] + "`";
  return rule + " and its own files";
}

// A folder name covers just the files whose own row is that folder. `low` allows "low/L.h" but not
// "low/deep/D.h" when low/deep has a row; that file needs `low/deep` or its full path in the list.
bool Allows(const LayerTable& table, const Layer& row, const std::string& target) {
  const Layer* targetRow = RowOf(table, target);
  if (targetRow == &row) return true;
  return std::any_of(row.MayInclude.begin(), row.MayInclude.end(), [&](const std::string& name) {
    return name == target || (targetRow != nullptr && name == targetRow->Place);
  });
}

// An include as written from src/, or from the including file's own folder.
std::string Resolve(const fs::path& src, const std::string& file, const std::string& include) {
  if (fs::is_regular_file(src / include)) return include;
  const fs::path beside = fs::path(file).parent_path() / include;
  // Normalizing turns "low/deep/../L.h" into "low/L.h", the form that places and names are
  // compared with.
  if (fs::is_regular_file(src / beside)) return beside.lexically_normal().string();
  return "";
}

void CheckFile(const fs::path& src, const LayerTable& table, const std::string& file, std::vector<std::string>& out) {
  const Layer* row = RowOf(table, file);
  if (row == nullptr) {
    out.push_back("src/" + file + ": no row of the layer table holds it");
    return;
  }
  // Matches quoted includes only, with spaces around the # and text after the closing quote
  // allowed. Lines are taken singly, so an include inside an #if counts whatever its condition.
  static const std::regex include(R"(\s*#\s*include\s*"([^"]+)\".*)");
  std::ifstream in(src / file);
  int number = 0;
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!std::regex_match(line, m, include)) continue;
    const std::string where = "src/" + file + ":" + std::to_string(number) + ": #include \"" + m[1].str() + "\": ";
    const std::string target = Resolve(src, file, m[1]);
    if (target.empty())
      out.push_back(where + "names no file under src/");
    else if (!Allows(table, *row, target))
      out.push_back(where + Rule(*row));
  }
}

void CheckTable(const fs::path& src, const LayerTable& table, std::vector<std::string>& out) {
  for (const Layer& layer : table.Layers) {
    const std::string at = "ARCHITECTURE.md:" + std::to_string(layer.Line) + ": ";
    if (!fs::exists(src / layer.Place)) out.push_back(at + "src/" + layer.Place + " is not there");
    for (const std::string& name : layer.MayInclude) {
      const bool row = std::any_of(table.Layers.begin(), table.Layers.end(),
                                   [&](const Layer& other) { return other.Place == name; });
      // A folder without a row is reported even if it exists, because Allows compares names with
      // places of rows and with files.
      if (!row && !fs::is_regular_file(src / name)) out.push_back(at + "`" + name + "` is neither a row nor a file");
    }
  }
}

}  // namespace

LayerTable ReadLayerTable(std::string_view page) {
  const std::vector<std::string> lines = Lines(page);
  LayerTable table;
  std::size_t i = FindHeader(lines);
  if (i == lines.size()) {
    table.Problems.push_back("no table \"" + std::string(Header) + "\" below \"" + std::string(Heading) + "\"");
    return table;
  }
  // Skips the header and the separator line, which is not checked. With the header at index 4, the
  // first row is index 6 and is numbered 7. The first line that does not start with a pipe ends
  // the table.
  for (i += 2; i < lines.size() && !lines[i].empty() && lines[i][0] == '|'; ++i) ReadRow(lines[i], int(i + 1), table);
  return table;
}

std::vector<std::string> LayerViolations(const fs::path& src, const LayerTable& table) {
  std::vector<std::string> out;
  CheckTable(src, table, out);
  for (const std::string& file : SourceFiles(src)) CheckFile(src, table, file, out);
  return out;
}

}  // namespace testing_support
