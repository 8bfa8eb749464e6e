// The layers of docs/ARCHITECTURE.md hold: every #include "..." under src/
// is one that the page's layer table allows, and the table names what is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "layers/LayerTable.h"
#include "support/TempDir.h"

namespace {

using testing_support::LayerTable;
using testing_support::LayerViolations;
using testing_support::ReadLayerTable;
using testing_support::ReadFile;

// Puts each entry on a line of its own, so a failing check prints a readable list.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(IncludeLayers, EveryIncludeUnderSrcIsOneTheTableAllows) {
  const std::filesystem::path source = KESTREL_SOURCE_DIR;
  const LayerTable table = ReadLayerTable(ReadFile(source / "docs" / "ARCHITECTURE.md"));
  // A row that did not parse is left out of Layers, so its files would be judged by a shallower
  // row or by none. Stopping here keeps such misleading faults out of the result.
  ASSERT_TRUE(table.Problems.empty()) << Joined(table.Problems);
  // A header with no rows below it adds nothing to Problems, so an empty table has to be caught
  // separately.
  ASSERT_FALSE(table.Layers.empty());
  const std::vector<std::string> violations = LayerViolations(source / "src", table);
  EXPECT_TRUE(violations.empty()) << violations.size() << " includes against the layers:\n" << Joined(violations);
}

// A small tree of its own, with one fault of each kind planted.
TEST(IncludeLayers, EachKindOfFaultIsALineOfItsOwn) {
  const testing_support::TempDir dir;
  dir.Write("docs/A.md",
            "# A\n\n## Layers and folders\n\n"
            "| Folder | What it holds | May include |\n"
            "|---|---|---|\n"
            "| `src/main.cpp` | the top | `top`, `low` |\n"
            "| `src/top/` | above | `low`, `low/deep/Open.h` |\n"
            "| `src/low/` | below | — |\n"
            "| `src/low/deep/` | a folder of its own | `low` |\n"
            "| `src/gone/` | a folder that went | `top` |\n"
            "| `src/odd` | no backticks here | screen |\n\n"
            "Below the table.\n");
  dir.Write("src/main.cpp", "#include \"top/T.h\"\n#include \"low/L.h\"\n");
  dir.Write("src/top/T.h", "#pragma once\n#include \"low/L.h\"\n#include \"low/deep/Open.h\"\n");
  // Open.h and D.h share a folder, but the row of src/top/ names Open.h alone, so the include in
  // T.h passes and this one does not.
  dir.Write("src/top/T.cpp", "#include \"top/T.h\"\n#include \"low/deep/D.h\"\n#include <vector>\n");
  dir.Write("src/low/L.h", "#pragma once\n#include \"L2.h\"\n  #  include \"top/T.h\"  // upward\n");
  // src/low/extra/ has no row, so E.h falls to src/low/ and the two files may include each other.
  dir.Write("src/low/L2.h", "#pragma once\n#include \"low/extra/E.h\"\n#include \"low/Missing.h\"\n");
  dir.Write("src/low/extra/E.h", "#pragma once\n#include \"low/L2.h\"\n");
  dir.Write("src/low/deep/D.h", "#pragma once\n#include \"low/L.h\"\n");
  dir.Write("src/low/deep/Open.h", "#pragma once\n");
  dir.Write("src/stray/S.cpp", "#include \"low/L.h\"\n");
  dir.Write("src/low/Notes.md", "#include \"nothing/At.h\"\n");

  const LayerTable table = ReadLayerTable(ReadFile(dir.Path() / "docs" / "A.md"));
  ASSERT_EQ(table.Layers.size(), 5u);
  EXPECT_EQ(table.Problems, std::vector<std::string>{
                                "line 12: not a row of the layer table: | `src/odd` | no backticks here | screen |"});
  // Order counts too: the table's own fault first, then files sorted by path, with L.h before L2.h
  // because '.' sorts below '2'.
  const std::vector<std::string> expected = {
      "ARCHITECTURE.md:11: src/gone is not there",
      "src/low/L.h:3: #include \"top/T.h\": src/low/ may include nothing of src/ but its own files",
      "src/low/L2.h:3: #include \"low/Missing.h\": names no file under src/",
      "src/stray/S.cpp: no row of the layer table holds it",
      "src/top/T.cpp:2: #include \"low/deep/D.h\": src/top/ may include `low`, `low/deep/Open.h` and its own files",
  };
  EXPECT_EQ(LayerViolations(dir.Path() / "src", table), expected);
}

TEST(IncludeLayers, APageWithoutTheTableIsAProblemNotAPass) {
  // An empty page, a header with another last column, and a right header above the heading: each
  // time the search runs off the end of the page.
  const char* const pages[] = {
      "",
      "## Layers and folders\n\n| Folder | What it holds | May use |\n|---|---|---|\n| `src/a/` | a | — |\n",
      "| Folder | What it holds | May include |\n|---|---|---|\n| `src/a/` | a | — |\n\n## Layers and folders\n",
  };
  for (const char* page : pages) {
    const LayerTable table = ReadLayerTable(page);
    EXPECT_TRUE(table.Layers.empty()) << page;
    EXPECT_EQ(table.Problems.size(), 1u) << page;
  }
}

}  // namespace
