// Archives as folders: a tree around another that shows each archive file in
// it as a folder, and walks into the archive's own tree below that name. A
// listing tells an archive by the first bytes of the file, and reads them
// only for the names it shows; the archive itself is opened only when a path
// goes into it, and let go when the drive's current directory leaves it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/Archives.h"
#include "platform/dos/DosDevice.h"
#include "platform/dos/DosTree.h"

namespace pc {

namespace {

// Archives open at once beyond those of the current directory: a lookup
// from elsewhere may open one, and the next lookup of another lets it go.
constexpr std::size_t MaxOpenPacks = MaxPackDepth + 4;
// Readings remembered for Classify, which comes with a reading's key only.
constexpr std::size_t MaxReadings = 4096;
// Files whose first bytes were read, remembered with their stamps.
constexpr std::size_t MaxPeeked = 65536;

bool StartsWith(const TreePath& path, const TreePath& prefix) {
  return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

std::string Joined(const std::string& identity, const TreePath& path) {
  std::string text = identity;
  for (const std::string& part : path) text += (text.empty() || text.back() != '/' ? "/" : "") + part;
  return text;
}

class PackFolders : public DosTree {
 public:
  PackFolders(std::unique_ptr<DosTree> base, std::string identity, int depth,
              std::shared_ptr<std::vector<std::string>> notices)
      : base_(std::move(base)), identity_(std::move(identity)), depth_(depth), notices_(std::move(notices)) {}

  bool Ready() const override { return base_->Ready(); }

  bool IsDirectory(const TreePath& path) const override {
    if (base_->IsDirectory(path)) return true;
    TreePath rest;
    const DosTree* inner = Into(path, rest);
    return inner != nullptr && inner->IsDirectory(rest);
  }

  uint8_t Read(const TreePath& dir, DirectoryReading& reading) const override {
    stamped_ = false;
    uint8_t error = base_->Read(dir, reading);
    const bool inBase = error == DosOk;
    if (!inBase) {
      TreePath rest;
      const DosTree* inner = Into(dir, rest);
      if (inner == nullptr) return error;
      error = inner->Read(rest, reading);
      if (error != DosOk) return error;
    }
    Remember(reading.Key, dir, inBase);
    return DosOk;
  }

  // As Read, without the names: a host folder's key costs no listing, an
  // archive's none of its tree.
  uint8_t KeyOf(const TreePath& dir, std::string& key) const override {
    stamped_ = false;
    uint8_t error = base_->KeyOf(dir, key);
    const bool inBase = error == DosOk;
    if (!inBase) {
      TreePath rest;
      const DosTree* inner = Into(dir, rest);
      if (inner == nullptr) return error;
      error = inner->KeyOf(rest, key);
      if (error != DosOk) return error;
    }
    Remember(key, dir, inBase);
    return DosOk;
  }

  EntryKind Classify(const DirectoryReading& reading, const std::string& name) const override {
    const auto it = readings_.find(reading.Key);
    if (it == readings_.end() || it->second.InBase) return base_->Classify(reading, name);
    TreePath rest;
    const DosTree* inner = Into(it->second.Dir, rest);
    return inner != nullptr ? inner->Classify(reading, name) : EntryKind::None;
  }

  bool IsPack(const TreePath& path) const override {
    if (path.empty()) return false;
    const EntryStamp stamp = BaseStamp(path, true);
    if (stamp.Time != 0 || stamp.Size != 0) return depth_ < MaxPackDepth && LooksLikePack(path, stamp);
    TreePath rest;
    const DosTree* inner = Into(path, rest);
    return inner != nullptr && !rest.empty() && inner->IsPack(rest);
  }

  EntryStamp Stamp(const TreePath& path) const override {
    const EntryStamp stamp = BaseStamp(path, false);
    if (path.empty() || stamp.Time != 0 || stamp.Size != 0 || base_->IsDirectory(path)) return stamp;
    TreePath rest;
    const DosTree* inner = Into(path, rest);
    return inner != nullptr ? inner->Stamp(rest) : EntryStamp{};
  }

  // A pack opened by its own name is its file: the program may show its bytes.
  uint8_t Open(const TreePath& path, std::unique_ptr<DosFileSource>& file, std::string& why) const override {
    const uint8_t error = base_->Open(path, file, why);
    if (error != DosFileNotFound) return error;
    TreePath rest;
    const DosTree* inner = Into(path, rest);
    return inner != nullptr && !rest.empty() ? inner->Open(rest, file, why) : DosFileNotFound;
  }

  long Peek(const TreePath& path, char* into, std::size_t count) const override {
    const long got = base_->Peek(path, into, count);
    if (got >= 0) return got;
    TreePath rest;
    const DosTree* inner = Into(path, rest);
    return inner != nullptr && !rest.empty() ? inner->Peek(rest, into, count) : -1;
  }

  void Settle(const TreePath& current) const override {
    current_ = current;
    open_.erase(std::remove_if(open_.begin(), open_.end(),
                               [&](const Pack& pack) { return !StartsWith(current, pack.At); }),
                open_.end());
    for (const Pack& pack : open_)
      if (pack.Tree) pack.Tree->Settle(TreePath(current.begin() + std::ptrdiff_t(pack.At.size()), current.end()));
  }

 private:
  struct Reading {
    TreePath Dir;
    bool InBase = false;  // else it came from an archive's tree
  };
  struct Peeked {
    uint32_t Time = 0, Size = 0;
    bool Pack = false;
  };
  struct Pack {
    TreePath At;                    // the archive file, in base_
    std::unique_ptr<DosTree> Tree;  // none: damaged, an empty folder
  };

  void Remember(const std::string& key, const TreePath& dir, bool inBase) const {
    if (readings_.size() >= MaxReadings) readings_.clear();
    readings_[key] = Reading{dir, inBase};
  }

  // base_'s stamp of a path. A search asks IsPack and then Stamp of each
  // file it finds: the second takes the first's answer, once; any reading
  // of a directory forgets it, so that no stamp outlives the lookup.
  EntryStamp BaseStamp(const TreePath& path, bool keep) const {
    if (stamped_ && path == stampedPath_) {
      stamped_ = keep;
      return stamp_;
    }
    stamp_ = base_->Stamp(path);
    stampedPath_ = path;
    stamped_ = keep;
    return stamp_;
  }

  // A file of base_ by its first bytes; what they said is kept while its
  // date and size stay, so that a listing's second search, and the next
  // listing, read a stamp only.
  bool LooksLikePack(const TreePath& path, const EntryStamp& stamp) const {
    const std::string key = Joined({}, path);
    const auto seen = peeked_.find(key);
    if (seen != peeked_.end() && seen->second.Time == stamp.Time && seen->second.Size == stamp.Size)
      return seen->second.Pack;
    char first[ArchiveSignatureBytes];
    const long got = base_->Peek(path, first, sizeof first);
    const ArchiveFormat format = got > 0 ? ArchiveFormatOf(std::string_view(first, std::size_t(got))) : ArchiveFormat::None;
    const bool pack = format != ArchiveFormat::None && Readable(format);
    if (peeked_.size() >= MaxPeeked) peeked_.clear();
    peeked_[key] = Peeked{stamp.Time, stamp.Size, pack};
    return pack;
  }

  // The tree of the archive `path` goes into, and the rest of the path in
  // it; null when the path goes into no archive.
  const DosTree* Into(const TreePath& path, TreePath& rest) const {
    if (depth_ >= MaxPackDepth) return nullptr;
    for (const Pack& pack : open_) {
      if (!StartsWith(path, pack.At)) continue;
      rest.assign(path.begin() + std::ptrdiff_t(pack.At.size()), path.end());
      return pack.Tree ? pack.Tree.get() : &empty_;
    }
    // The deepest folder of base_ on the path; the next name must be an archive.
    std::size_t depth = 0;
    TreePath at;
    while (depth < path.size()) {
      at.push_back(path[depth]);
      if (!base_->IsDirectory(at)) break;
      ++depth;
    }
    if (depth >= path.size() || !LooksLikePack(at, base_->Stamp(at))) return nullptr;
    const Pack& pack = Enter(at);
    rest.assign(path.begin() + std::ptrdiff_t(at.size()), path.end());
    return pack.Tree ? pack.Tree.get() : &empty_;
  }

  const Pack& Enter(const TreePath& at) const {
    if (open_.size() >= MaxOpenPacks) {
      const auto away = std::find_if(open_.begin(), open_.end(),
                                     [&](const Pack& pack) { return !StartsWith(current_, pack.At); });
      open_.erase(away != open_.end() ? away : open_.begin());
    }
    const std::string name = Joined(identity_, at);
    std::string problem;
    std::string bytes = ReadWhole(at, problem);
    Pack pack{at, nullptr};
    if (problem.empty()) {
      ArchiveMount mount = MountArchiveBytes(std::move(bytes), name);
      if (mount.Tree) {
        pack.Tree = MakePackFolders(std::move(mount.Tree), name, depth_ + 1, notices_);
        if (const std::string left = LeftOutLine(mount); !left.empty()) Tell("archive '" + name + "': " + left);
      } else {
        problem = mount.Problem;
      }
    }
    if (!problem.empty()) Tell("archive '" + name + "' shows as an empty folder: " + problem);
    open_.push_back(std::move(pack));
    return open_.back();
  }

  std::string ReadWhole(const TreePath& at, std::string& problem) const {
    std::unique_ptr<DosFileSource> file;
    std::string why;
    if (const uint8_t error = base_->Open(at, file, why)) {
      problem = DosErrorText(error) + (why.empty() ? "" : " (" + why + ")");
      return {};
    }
    uint64_t size = 0;
    if (file->Size(size) && size > MaxPackBytes) {
      problem = "it holds more than " + std::to_string(MaxPackBytes >> 20) + "M; mount it as a drive instead";
      return {};
    }
    std::string bytes;
    char block[65536];
    for (;;) {
      const long got = file->Read(block, sizeof block);
      if (got < 0) {
        const uint8_t error = file->ReadError(why);
        problem = DosErrorText(error) + (why.empty() ? "" : " (" + why + ")");
        return {};
      }
      if (got == 0) break;
      if (bytes.size() + std::size_t(got) > MaxPackBytes) {
        problem = "it holds more than " + std::to_string(MaxPackBytes >> 20) + "M; mount it as a drive instead";
        return {};
      }
      bytes.append(block, std::size_t(got));
    }
    file->Close();
    return bytes;
  }

  void Tell(const std::string& notice) const {
    if (notices_ && std::find(notices_->begin(), notices_->end(), notice) == notices_->end())
      notices_->push_back(notice);
  }

  // A damaged archive: a folder with nothing in it.
  class Empty : public DosTree {
   public:
    bool Ready() const override { return true; }
    bool IsDirectory(const TreePath& path) const override { return path.empty(); }
    uint8_t Read(const TreePath& dir, DirectoryReading& reading) const override {
      reading.Names.clear();
      reading.Key = "empty:";
      return dir.empty() ? DosOk : DosPathNotFound;
    }
    EntryKind Classify(const DirectoryReading&, const std::string&) const override { return EntryKind::None; }
    EntryStamp Stamp(const TreePath&) const override { return {}; }
    uint8_t Open(const TreePath&, std::unique_ptr<DosFileSource>&, std::string&) const override {
      return DosFileNotFound;
    }
  };

  std::unique_ptr<DosTree> base_;
  std::string identity_;
  int depth_;
  std::shared_ptr<std::vector<std::string>> notices_;
  Empty empty_;
  mutable std::vector<Pack> open_;
  mutable TreePath current_;
  mutable bool stamped_ = false;
  mutable TreePath stampedPath_;
  mutable EntryStamp stamp_;
  mutable std::unordered_map<std::string, Reading> readings_;
  mutable std::unordered_map<std::string, Peeked> peeked_;
};

}  // namespace

std::unique_ptr<DosTree> MakePackFolders(std::unique_ptr<DosTree> base, std::string identity, int depth,
                                         std::shared_ptr<std::vector<std::string>> notices) {
  return std::make_unique<PackFolders>(std::move(base), std::move(identity), depth, std::move(notices));
}

}  // namespace pc
