// What every archive's tree has in common (private to src/platform/dos/):
// the archive's names as a tree of folders and files, built once at mount,
// with the names that could lead outside the archive and the links left out
// and counted for the mount's notice. Nothing but names and sizes is kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/DosTree.h"

namespace pc {

class ArchiveIndex {
 public:
  struct Node {
    std::string Name;  // UTF-8, the form the alias layer takes host names in
    bool Directory = true;
    int64_t Index = -1;  // the archive's entry; -1 for a folder its paths imply
    uint32_t Time = 0;
    uint64_t Size = 0;
    std::vector<uint32_t> Children;  // in the archive's order
    std::unordered_map<std::string, uint32_t> ByName;
  };

  // `identity` names the archive among the trees of one device.
  explicit ArchiveIndex(std::string identity);

  // One entry as the archive names it ("ART/X.ANS", "ART/" a folder, or
  // `folder` set). A link, or a name that could lead anywhere else ("..", a
  // leading "/", a drive, a backslash), is left out and counted in `mount`;
  // of names met twice the first keeps its place.
  void Add(std::string_view name, bool folder, bool link, int64_t index, uint32_t time, uint64_t size,
           ArchiveMount& mount);

  const Node* Find(const TreePath& path) const;
  std::size_t Nodes() const { return nodes_.size(); }

  // The DosTree operations a tree of names answers by itself.
  bool IsDirectory(const TreePath& path) const;
  uint8_t Read(const TreePath& dir, DirectoryReading& reading) const;
  EntryKind Classify(const DirectoryReading& reading, const std::string& name) const;
  EntryStamp Stamp(const TreePath& path) const;

 private:
  static bool Split(std::string_view name, std::vector<std::string_view>& parts, bool& directory);
  void Insert(const std::vector<std::string_view>& parts, bool directory, int64_t index, uint32_t time, uint64_t size);

  std::string identity_;
  std::vector<Node> nodes_;
};

}  // namespace pc
