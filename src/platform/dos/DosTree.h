// What a DOS drive holds: a tree of directories and files (private to
// src/platform/dos/). The DOS device does everything DOS about it - 8.3
// names and their aliases, paths, current directories, searches, text lines
// and blocks - and asks a tree only to read one directory and to open one
// file. A host directory is one kind of tree; an archive can be another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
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
  // After a read error: its DOS error, and in `why` a few words more when
  // the code alone would not tell the user what went wrong.
  virtual uint8_t ReadError(std::string& /*why*/) const { return 30; }  // read fault
  virtual bool Size(uint64_t& size) const = 0;
  // The next read starts `offset` bytes from the start (past the end: it
  // reads nothing). False when the source cannot get there.
  virtual bool Seek(uint64_t /*offset*/) { return false; }
  virtual bool Close() = 0;  // false when the close failed
};

// For a source that can only be read forward (a compressed entry): reads
// and drops its bytes up to `offset` (at most to `size`), `position` being
// the one its reads move; false when a read fails. Every byte is read, so a
// damaged entry fails here as a read would.
inline bool ReadForwardTo(DosFileSource& entry, const uint64_t& position, uint64_t offset, uint64_t size) {
  char skipped[4096];
  while (position < offset && position < size) {
    const uint64_t want = offset - position < sizeof skipped ? offset - position : sizeof skipped;
    if (entry.Read(skipped, std::size_t(want)) <= 0) return false;
  }
  return true;
}

class DosTree {
 public:
  virtual ~DosTree() = default;
  // False while the medium is gone.
  virtual bool Ready() const = 0;
  virtual bool IsDirectory(const TreePath& path) const = 0;
  // DosOk, or DOS error 3 (no such directory) or 5 (it may be passed but not
  // read: names that need no alias are then tried with IsDirectory).
  virtual uint8_t Read(const TreePath& dir, DirectoryReading& reading) const = 0;
  // The Key a reading of the directory would have, and the error it would
  // give, without reading its names.
  virtual uint8_t KeyOf(const TreePath& dir, std::string& key) const {
    DirectoryReading reading;
    const uint8_t error = Read(dir, reading);
    key = reading.Key;
    return error;
  }
  // What an Unknown name of a reading is now.
  virtual EntryKind Classify(const DirectoryReading& reading, const std::string& name) const = 0;
  virtual EntryStamp Stamp(const TreePath& path) const = 0;
  // DosOk or a DOS error (2 when the entry is no longer a file DOS shows);
  // `why` as for DosFileSource::ReadError.
  virtual uint8_t Open(const TreePath& path, std::unique_ptr<DosFileSource>& file, std::string& why) const = 0;
};

// A host directory as a tree. Nothing outside `root` (canonical) is reached
// through it: links that lead out of it or dangle, devices, pipes and sockets
// are None. `groups` are the user's groups, for the read-only attribute.
std::unique_ptr<DosTree> MakeHostTree(const std::string& root, const std::vector<unsigned>& groups);

// A ZIP archive as a read-only tree, read through libzip: the central
// directory is read at mount, an entry is unpacked only as it is read.
// Folders are the archive's own and those its paths imply. Left out, and
// counted: names that could lead anywhere else ("..", a leading "/", a
// drive, a backslash), symbolic links, names flagged UTF-8 that are not (or
// hold a control byte), entries deeper than a DOS path reaches, all but the
// first of the same name (a file and a folder of one name too), and those
// past the tree's bound of names. Nothing outside the archive is reached
// through it.
struct ZipMount {
  std::unique_ptr<DosTree> Tree;  // none when the archive cannot be a drive
  std::string Problem;            // why not, in a few words
  std::size_t UnsafeNames = 0;    // entries left out for names that could lead away
  std::size_t Links = 0;          // symbolic links left out
  std::string FirstLeftOut;       // the first of them all, as the archive names it (cut short)
  std::size_t BadNames = 0;       // flagged UTF-8 but not, or holding a control byte
  std::size_t TooDeep = 0;        // deeper than a DOS path reaches
  std::size_t Clashes = 0;        // a name another entry holds
  std::size_t TooMany = 0;        // past the tree's bound of names
  std::size_t LeftOut() const { return UnsafeNames + Links + BadNames + TooDeep + Clashes + TooMany; }
};
ZipMount MountZipFile(const std::string& path);
// The same over an archive in memory; `identity` names it among the trees
// of one device, as an archive's path does.
ZipMount MountZipBytes(std::string bytes, const std::string& identity);

// A host time as a packed DOS date and time, within DOS's years 1980-2107.
uint32_t PackedDosTime(time_t t);

// Host path helpers shared by the host tree and the device.
std::string CanonicalPath(const std::string& path);  // symlinks resolved; empty when none
bool InsideRoot(const std::string& root, const std::string& path);

}  // namespace pc
