// The tree of an archive's names, shared by the ZIP reader and the reader
// of the other formats, so that both show and refuse the same names.
#include "platform/dos/ArchiveIndex.h"

#include <algorithm>

#include "platform/dos/DosDevice.h"

namespace pc {

ArchiveIndex::ArchiveIndex(std::string identity) : identity_(std::move(identity)) {
  nodes_.emplace_back();  // the root
}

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

void ArchiveIndex::Add(std::string_view name, bool folder, bool link, int64_t index, uint32_t time, uint64_t size,
                       ArchiveMount& mount) {
  std::vector<std::string_view> parts;
  bool directory = folder;
  if (!Split(name, parts, directory)) {
    if (mount.UnsafeNames++ == 0 && mount.Links == 0) mount.FirstLeftOut = std::string(name);
    return;
  }
  if (link) {
    if (mount.Links++ == 0 && mount.UnsafeNames == 0) mount.FirstLeftOut = std::string(name);
    return;
  }
  if (parts.empty()) return;  // "./": the root itself
  Insert(parts, directory, index, time, size);
}

// A folder implied by an earlier path takes the date of its own entry when one comes.
void ArchiveIndex::Insert(const std::vector<std::string_view>& parts, bool directory, int64_t index, uint32_t time,
                          uint64_t size) {
  uint32_t at = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const bool last = p + 1 == parts.size();
    const std::string name(parts[p]);
    const auto it = nodes_[at].ByName.find(name);
    if (it != nodes_[at].ByName.end()) {
      Node& there = nodes_[it->second];
      if (!there.Directory) return;  // a file holds the name
      if (last) {
        if (directory && there.Index < 0) {
          there.Index = index;
          there.Time = time;
        }
        return;
      }
      at = it->second;
      continue;
    }
    Node node;
    node.Name = name;
    node.Directory = !last || directory;
    node.Time = time;
    if (last) node.Index = index;
    if (last && !directory) node.Size = size;
    const uint32_t added = uint32_t(nodes_.size());
    nodes_.push_back(std::move(node));
    nodes_[at].Children.push_back(added);
    nodes_[at].ByName.emplace(name, added);
    at = added;
  }
}

const ArchiveIndex::Node* ArchiveIndex::Find(const TreePath& path) const {
  const Node* node = &nodes_[0];
  for (const std::string& part : path) {
    if (!node->Directory) return nullptr;
    const auto it = node->ByName.find(part);
    if (it == node->ByName.end()) return nullptr;
    node = &nodes_[it->second];
  }
  return node;
}

bool ArchiveIndex::IsDirectory(const TreePath& path) const {
  const Node* node = Find(path);
  return node != nullptr && node->Directory;
}

uint8_t ArchiveIndex::Read(const TreePath& dir, DirectoryReading& reading) const {
  reading.Names.clear();
  const Node* node = Find(dir);
  if (node == nullptr || !node->Directory) return DosPathNotFound;
  // Unique among every drive's directories: host ones are keyed by their
  // absolute paths, which never hold a NUL.
  reading.Key = "zip:" + identity_ + '\0' + std::to_string(node - nodes_.data());
  reading.Names.reserve(node->Children.size());
  for (const uint32_t child : node->Children) {
    const Node& c = nodes_[child];
    reading.Names.push_back({c.Name, c.Directory ? EntryKind::Directory : EntryKind::File});
  }
  return DosOk;
}

EntryKind ArchiveIndex::Classify(const DirectoryReading& reading, const std::string& name) const {
  // Every reading says what its names are; asked anyway, look it up.
  const std::size_t cut = reading.Key.rfind('\0');
  if (cut == std::string::npos || reading.Key.compare(0, cut, "zip:" + identity_) != 0) return EntryKind::None;
  const unsigned long dir = std::stoul(reading.Key.substr(cut + 1));
  if (dir >= nodes_.size()) return EntryKind::None;
  const auto it = nodes_[dir].ByName.find(name);
  if (it == nodes_[dir].ByName.end()) return EntryKind::None;
  return nodes_[it->second].Directory ? EntryKind::Directory : EntryKind::File;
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

}  // namespace pc
