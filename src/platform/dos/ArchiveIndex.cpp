// The tree of an archive's names, shared by the ZIP reader and the reader
// of the other formats, so that both show, refuse and bound the same names.
#include "platform/dos/ArchiveIndex.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/dos/DosDevice.h"

namespace pc {

namespace {

// The first left out, as the archive names it, cut to a line's worth.
std::string Shown(std::string_view name) {
  constexpr std::size_t Most = 60;
  if (name.size() <= Most) return std::string(name);
  std::size_t cut = Most;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return std::string(name.substr(0, cut)) + "...";
}

}  // namespace

ArchiveIndex::ArchiveIndex(std::string identity) : identity_(std::move(identity)) {
  nodes_.emplace_back();  // the root
}

void ArchiveIndex::LeaveOut(ArchiveMount& mount, std::size_t ArchiveMount::*counter, std::string_view name) {
  if (mount.LeftOut() == 0) mount.FirstLeftOut = Shown(name);
  ++(mount.*counter);
}

// The folders and the name of an entry; false for a name that could lead
// outside the archive.
bool ArchiveIndex::Split(std::string_view name, std::vector<std::string_view>& parts, bool& directory) {
  if (name.empty() || name.find('\\') != std::string_view::npos || name.front() == '/') return false;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return false;
  directory = directory || name.back() == '/';
  std::size_t i = 0;
  while (i < name.size()) {
    const std::size_t j = std::min(name.find('/', i), name.size());
    const std::string_view part = name.substr(i, j - i);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    i = j + 1;
  }
  return !parts.empty() || directory;
}

bool ArchiveIndex::Add(std::string_view name, bool folder, bool link, uint64_t index, uint32_t time, uint64_t size,
                       ArchiveMount& mount) {
  parts_.clear();
  bool directory = folder;
  const bool safe = Split(name, parts_, directory);
  // A path of thousands of parts keeps no room for them after it.
  struct Trim {
    std::vector<std::string_view>& Parts;
    ~Trim() {
      if (Parts.capacity() > 4 * MaxDepth) std::vector<std::string_view>().swap(Parts);
    }
  } trim{parts_};
  if (!safe) {
    LeaveOut(mount, &ArchiveMount::UnsafeNames, name);
    return false;
  }
  if (link) {
    LeaveOut(mount, &ArchiveMount::Links, name);
    return false;
  }
  // A part longer than a node's name holds is as far past a DOS path's
  // reach as one too deep.
  if (parts_.size() > MaxDepth ||
      std::any_of(parts_.begin(), parts_.end(), [](std::string_view p) { return p.size() > 0xFFFF; })) {
    LeaveOut(mount, &ArchiveMount::TooDeep, name);
    return false;
  }
  if (parts_.empty()) return false;  // "./": the root itself
  if (index >= None) {
    LeaveOut(mount, &ArchiveMount::TooMany, name);
    return false;
  }
  switch (Insert(parts_, directory, uint32_t(index), time, size)) {
    case Added::Yes: return true;
    case Added::NameHeld: LeaveOut(mount, &ArchiveMount::Clashes, name); return false;
    case Added::Full: LeaveOut(mount, &ArchiveMount::TooMany, name); return false;
  }
  return false;
}

uint64_t ArchiveIndex::HashOf(uint32_t parent, std::string_view name) {
  return std::hash<std::string_view>()(name) ^ (uint64_t(parent) * 0x9E3779B97F4A7C15u);
}

// The child of `dir` named `name`, or None.
uint32_t ArchiveIndex::Child(uint32_t dir, std::string_view name) const {
  if (slots_.empty()) return None;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = HashOf(dir, name) & mask;; at = (at + 1) & mask) {
    const uint32_t node = slots_[at];
    if (node == None) return None;
    if (nodes_[node].Parent == dir && NameOf(nodes_[node]) == name) return node;
  }
}

// One table of (folder, name) for the whole tree, open addressing, at most
// half full: 8 bytes a node or less, where a map in each folder took ten
// times that.
void ArchiveIndex::IndexNode(uint32_t node) {
  if ((nodes_.size() + 1) * 2 > slots_.size()) {
    slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), None);
    for (uint32_t n = 1; n < uint32_t(nodes_.size()); ++n)
      if (n != node) Place(n);
  }
  Place(node);
}

void ArchiveIndex::Place(uint32_t node) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = HashOf(nodes_[node].Parent, NameOf(nodes_[node])) & mask;
  while (slots_[at] != None) at = (at + 1) & mask;
  slots_[at] = node;
}

// A folder implied by an earlier path takes the date of its own entry when one comes.
ArchiveIndex::Added ArchiveIndex::Insert(const std::vector<std::string_view>& parts, bool directory, uint32_t index,
                                         uint32_t time, uint64_t size) {
  uint32_t at = 0;
  std::size_t first = 0;  // the first part not there yet
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const bool last = p + 1 == parts.size();
    const uint32_t found = p == first ? Child(at, parts[p]) : None;
    if (found != None) {
      ++first;
      Node& there = nodes_[found];
      if (!there.Directory) return Added::NameHeld;  // a file holds the name
      if (last) {
        if (!directory) return Added::NameHeld;  // a folder holds it
        if (there.Index == None) {
          there.Index = index;
          there.Time = time;
        }
        return Added::Yes;
      }
      at = found;
      continue;
    }
    // All of the entry or none of it: no folder is left behind empty.
    if (p == first) {
      std::size_t bytes = 0;
      for (std::size_t q = p; q < parts.size(); ++q) bytes += parts[q].size();
      if (nodes_.size() - 1 + (parts.size() - p) > MaxNames || names_.size() + bytes > None) return Added::Full;
    }
    Node node;
    node.Parent = at;
    node.NameAt = uint32_t(names_.size());
    node.NameLength = uint16_t(parts[p].size());  // Add leaves out longer parts
    node.Directory = !last || directory;
    node.Time = time;
    if (last) node.Index = index;
    if (last && !directory) node.Size = size;
    names_.append(parts[p]);
    const uint32_t added = uint32_t(nodes_.size());
    nodes_.push_back(node);
    Node& parent = nodes_[at];
    if (parent.LastChild == None) parent.FirstChild = added;
    else nodes_[parent.LastChild].NextSibling = added;
    parent.LastChild = added;
    IndexNode(added);
    at = added;
  }
  return Added::Yes;
}

const ArchiveIndex::Node* ArchiveIndex::Find(const TreePath& path) const {
  uint32_t node = 0;
  for (const std::string& part : path) {
    if (!nodes_[node].Directory) return nullptr;
    node = Child(node, part);
    if (node == None) return nullptr;
  }
  return &nodes_[node];
}

bool ArchiveIndex::IsDirectory(const TreePath& path) const {
  const Node* node = Find(path);
  return node != nullptr && node->Directory;
}

uint8_t ArchiveIndex::KeyOf(const TreePath& dir, std::string& key) const {
  const Node* node = Find(dir);
  if (node == nullptr || !node->Directory) return DosPathNotFound;
  // Unique among every drive's directories: host ones are keyed by their
  // absolute paths, which never hold a NUL.
  key = "zip:" + identity_ + '\0' + std::to_string(node - nodes_.data());
  return DosOk;
}

uint8_t ArchiveIndex::Read(const TreePath& dir, DirectoryReading& reading) const {
  reading.Names.clear();
  const Node* node = Find(dir);
  if (node == nullptr || !node->Directory) return DosPathNotFound;
  KeyOf(dir, reading.Key);
  std::size_t count = 0;
  for (uint32_t child = node->FirstChild; child != None; child = nodes_[child].NextSibling) ++count;
  reading.Names.reserve(count);
  for (uint32_t child = node->FirstChild; child != None; child = nodes_[child].NextSibling) {
    const Node& c = nodes_[child];
    reading.Names.push_back({std::string(NameOf(c)), c.Directory ? EntryKind::Directory : EntryKind::File});
  }
  return DosOk;
}

EntryKind ArchiveIndex::Classify(const DirectoryReading& reading, const std::string& name) const {
  // Every reading says what its names are; asked anyway, look it up.
  const std::size_t cut = reading.Key.rfind('\0');
  if (cut == std::string::npos || reading.Key.compare(0, cut, "zip:" + identity_) != 0) return EntryKind::None;
  const unsigned long dir = std::stoul(reading.Key.substr(cut + 1));
  if (dir >= nodes_.size()) return EntryKind::None;
  const uint32_t found = Child(uint32_t(dir), name);
  if (found == None) return EntryKind::None;
  return nodes_[found].Directory ? EntryKind::Directory : EntryKind::File;
}

EntryStamp ArchiveIndex::Stamp(const TreePath& path) const {
  EntryStamp stamp;
  const Node* node = Find(path);
  if (node == nullptr) return stamp;
  stamp.Time = node->Time;
  if (node->Directory) return stamp;
  stamp.Size = node->Size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(node->Size);
  stamp.ReadOnly = true;
  return stamp;
}

std::string ArchiveFileProblem(const std::string& path, const char* what) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "is not a file";
  // An empty file is no archive, whatever a library would make of it.
  if (st.st_size == 0) return std::string("not ") + what + " (the file is empty)";
  return "";
}

}  // namespace pc
