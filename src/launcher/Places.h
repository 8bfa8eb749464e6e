// What a path on the command line names, checked before a machine is built.
#pragma once

#include <optional>
#include <string>

namespace launcher {

struct Place {
  enum class Kind { Directory, File };
  Kind Is = Kind::Directory;
  std::string Directory;  // canonical: the directory itself, or the file's own
  std::string Name;       // the file's name in Directory; empty for a directory
  std::string Path() const { return Name.empty() ? Directory : Directory + (Directory == "/" ? "" : "/") + Name; }
};

// A path as messages give it: 'path'.
inline std::string Quoted(const std::string& path) { return std::string(1, '\'') + path + '\''; }

// An existing directory that can be listed or a file that can be read;
// nothing, with the reason, for anything else.
std::optional<Place> FindPlace(const std::string& given, std::string& why);

}  // namespace launcher
