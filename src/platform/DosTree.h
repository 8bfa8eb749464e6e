// What a DOS drive holds: a tree of directories and files (private to
// src/platform/Dos*.cpp). The DOS device does everything DOS about it - 8.3
// names and their aliases, paths, current directories, searches, text lines
// and blocks - and asks a tree only to read one directory and to open one
// file. A host directory is one kind of tree; an archive can be another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc {

// A place in a tree: the tree's own names, from the drive's root down.
using TreePath = std::vector<std::string>;

enum class EntryKind : uint8_t {
  None,       // nothing DOS shows (a device, a pipe, a link leading away)
  File,
  Directory,
  Unknown,    // only Classify can tell
};

// One reading of a directory.
struct DirectoryReading {
  struct Name {
    std::string Text;
    EntryKind Kind = EntryKind::Unknown;
  };
  // Names the directory among those of every drive: the DOS names given in
  // it are kept under this key for the life of the device.
  std::string Key;
  std::vector<Name> Names;  // "." and ".." left out
};

struct EntryStamp {
  uint32_t Time = 0;  // packed DOS date and time
  uint32_t Size = 0;
  bool ReadOnly = false;
};

// A file opened for reading.
class DosFileSource {
 public:
  virtual ~DosFileSource() = default;
  // Up to count bytes: how many were read, 0 at the end, -1 on a read error.
  virtual long Read(char* into, std::size_t count) = 0;
  virtual bool Size(uint64_t& size) const = 0;
  virtual bool Close() = 0;  // false when the close failed
};

class DosTree {
 public:
  virtual ~DosTree() = default;
  // False while the medium is gone.
  virtual bool Ready() const = 0;
  virtual bool IsDirectory(const TreePath& path) const = 0;
  // DosOk, or DOS error 3 (no such directory) or 5 (it may be passed but not
  // read: names that need no alias are then tried with IsDirectory).
  virtual uint8_t Read(const TreePath& dir, DirectoryReading& reading) const = 0;
  // What an Unknown name of a reading is now.
  virtual EntryKind Classify(const DirectoryReading& reading, const std::string& name) const = 0;
  virtual EntryStamp Stamp(const TreePath& path) const = 0;
  // DosOk or a DOS error (2 when the entry is no longer a file DOS shows).
  virtual uint8_t Open(const TreePath& path, std::unique_ptr<DosFileSource>& file) const = 0;
};

// A host directory as a tree. Nothing outside `root` (canonical) is reached
// through it: links that lead out of it or dangle, devices, pipes and sockets
// are None. `groups` are the user's groups, for the read-only attribute.
std::unique_ptr<DosTree> MakeHostTree(const std::string& root, const std::vector<unsigned>& groups);

// Host path helpers shared by the host tree and the device.
std::string CanonicalPath(const std::string& path);  // symlinks resolved; empty when none
bool InsideRoot(const std::string& root, const std::string& path);

}  // namespace pc
