// The layer table of docs/ARCHITECTURE.md, read from the page itself, and
// the includes under src/ held against it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// One row: a folder or a file below src/ ("platform/vga", "main.cpp") and
// what its files may include besides each other: the files of other rows
// (named by their folder) and single files.
struct Layer {
  std::string Place;
  std::vector<std::string> MayInclude;
  int Line = 0;  // in the page
};

struct LayerTable {
  std::vector<Layer> Layers;
  std::vector<std::string> Problems;  // rows that could not be read, one line each
};

// The first table below the heading "## Layers and folders" whose header is
// "| Folder | What it holds | May include |".
LayerTable ReadLayerTable(std::string_view page);

// One line per fault: first a row or a name of the table that stands for
// nothing under src/, then file by file and line by line a file that no row
// holds, an include of no file under src/, an include its row does not allow
// (file, line, include, rule).
std::vector<std::string> LayerViolations(const std::filesystem::path& src, const LayerTable& table);

}  // namespace testing_support
