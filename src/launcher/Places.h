// What a path on the command line names, checked before a machine is built.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

struct Place {
  // An archive is a file that is a ZIP archive by its name (".zip") or by
  // its first bytes: it is mounted as a drive rather than shown.
  enum class Kind { Directory, File, Archive };
  Kind Is = Kind::Directory;
  std::string Directory;  // canonical: the directory itself, or the file's own
  std::string Name;       // the file's name in Directory; empty for a directory
  std::string Path() const { return Name.empty() ? Directory : Directory + (Directory == "/" ? "" : "/") + Name; }
  // "-": a file read from standard input, which the machine holds as a file
  // named Name in Directory (the current one) that the host does not have.
  bool FromInput = false;
  std::shared_ptr<const std::string> Bytes;  // held once, however often the place is copied
  // How messages name it.
  std::string Shown() const { return FromInput ? "standard input" : Path(); }
};

// The most of standard input taken as a picture.
constexpr std::size_t MaxInputBytes = std::size_t(64) << 20;

// A path as messages give it: 'path'.
inline std::string Quoted(const std::string& path) { return std::string(1, '\'') + path + '\''; }

// An existing directory that can be listed or a file that can be read, or
// "-", the file read from standard input; nothing, with the reason, for
// anything else.
std::optional<Place> FindPlace(const std::string& given, std::string& why);

// Whether a file's name or first bytes make it a ZIP archive.
bool LooksLikeZip(const std::string& name, std::string_view start);

}  // namespace launcher
