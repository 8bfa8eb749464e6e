// What every archive's tree has in common (private to src/platform/dos/):
// the archive's names as a tree of folders and files, built once at mount,
// with the names that could lead outside the archive, the links, the
// entries no DOS path reaches, the names another entry holds and those past
// the tree's bound left out and counted for the mount's notice. Nothing but
// names, dates and sizes is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/DosTree.h"

namespace pc {

class ArchiveIndex {
 public:
  static constexpr uint32_t None = 0xFFFFFFFF;

  // How deep an entry may lie: a DOS path of 255 characters ("D:\" and
  // folders of one letter) reaches 126 folders, and a file in the last.
  static constexpr std::size_t MaxDepth = 127;

  // A tree holds at most this many files and folders, the root apart: under
  // 100 bytes each besides their names, whatever the archive says.
  static constexpr uint32_t MaxNames = uint32_t(1) << 21;

  // 40 bytes, names apart: an archive of a million files costs tens of
  // megabytes here, not hundreds.
  struct Node {
    uint64_t Size = 0;
    uint32_t Parent = None;
    uint32_t NameAt = 0;    // in the names; UTF-8, the form the alias layer takes host names in
    uint32_t Index = None;  // the archive's entry; None for a folder its paths imply
    uint32_t Time = 0;
    uint32_t FirstChild = None, LastChild = None, NextSibling = None;  // in the archive's order
    uint16_t NameLength = 0;
    bool Directory = true;
  };
  static_assert(sizeof(Node) == 40);

  // `identity` names the archive among the trees of one device.
  explicit ArchiveIndex(std::string identity);

  // One entry as the archive names it ("ART/X.ANS", "ART/" a folder, or
  // `folder` set). Left out, and counted in `mount`: a name that could lead
  // anywhere else ("..", a leading "/", a drive, a backslash), a link, one
  // deeper than MaxDepth, one another entry holds (of names met twice the
  // first keeps its place; a file and a folder of one name too), and those
  // past MaxNames. True when the entry is in the tree.
  bool Add(std::string_view name, bool folder, bool link, uint64_t index, uint32_t time, uint64_t size,
           ArchiveMount& mount);

  // Counts an entry left out for a reason of the archive's own reader.
  static void LeaveOut(ArchiveMount& mount, std::size_t ArchiveMount::*counter, std::string_view name);

  const Node* Find(const TreePath& path) const;
  std::string_view NameOf(const Node& node) const {
    return std::string_view(names_).substr(node.NameAt, node.NameLength);
  }

  // The DosTree operations a tree of names answers by itself.
  bool IsDirectory(const TreePath& path) const;
  uint8_t Read(const TreePath& dir, DirectoryReading& reading) const;
  uint8_t KeyOf(const TreePath& dir, std::string& key) const;
  EntryKind Classify(const DirectoryReading& reading, const std::string& name) const;
  EntryStamp Stamp(const TreePath& path) const;

 private:
  enum class Added { Yes, NameHeld, Full };

  static bool Split(std::string_view name, std::vector<std::string_view>& parts, bool& directory);
  Added Insert(const std::vector<std::string_view>& parts, bool directory, uint32_t index, uint32_t time,
               uint64_t size);
  static uint64_t HashOf(uint32_t parent, std::string_view name);
  uint32_t Child(uint32_t dir, std::string_view name) const;
  void IndexNode(uint32_t node);
  void Place(uint32_t node);

  std::string identity_;
  std::vector<Node> nodes_;
  std::string names_;                // every node's name, one after another
  std::vector<uint32_t> slots_;      // nodes by (folder, name); None where free
  std::vector<std::string_view> parts_;  // Add's, kept for its next call
};

// An archive's tree: its names are an index, built once at mount, that
// answers every question but opening a file. The archive stays open (or can
// be opened again) for the drive's life, so the tree is always ready.
class IndexedArchiveTree : public DosTree {
 public:
  bool Ready() const override { return true; }
  bool IsDirectory(const TreePath& path) const override { return index_.IsDirectory(path); }
  uint8_t Read(const TreePath& dir, DirectoryReading& reading) const override { return index_.Read(dir, reading); }
  uint8_t KeyOf(const TreePath& dir, std::string& key) const override { return index_.KeyOf(dir, key); }
  EntryKind Classify(const DirectoryReading& reading, const std::string& name) const override {
    return index_.Classify(reading, name);
  }
  EntryStamp Stamp(const TreePath& path) const override { return index_.Stamp(path); }

 protected:
  explicit IndexedArchiveTree(std::string identity) : index_(std::move(identity)) {}
  ArchiveIndex index_;
};

// Why the file at `path` cannot be `what` ("a ZIP archive"), checked before
// a library opens it; empty when it may be.
std::string ArchiveFileProblem(const std::string& path, const char* what);

}  // namespace pc
