// Host names through the DOS name layer: 8.3 names and aliases, searches,
// lookups and directory changes on a drive whose tree changes between the
// calls. The input is one operation a line, the first byte saying which
// (a file, directory, remove, hide, unknown kind, enter for later changes;
// list, open, change directory), the rest its name or text; a line with
// another first byte is a file to add. Checks what DOS promises: every name shown is a valid 8.3 name, shown
// once, and keeps meaning the same entry for the whole run; a name looked up
// before any listing means what the listing then shows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/dos/DosDevice.h"
#include "support/TempDir.h"

// The DOS layer is compiled into this target so that libFuzzer's coverage
// sees it; the platform library's copies are then never linked in.
#include "platform/dos/DosDevice.cpp"
#include "platform/dos/DosFiles.cpp"
#include "platform/dos/DosNames.cpp"

namespace {

// A tree in memory: the root and the directories added to it, each a map of
// names. A file's bytes are its own name, so that opening tells which entry a
// DOS name meant.
struct Node {
  pc::EntryKind Kind = pc::EntryKind::File;  // None: there but not shown (a link leading away)
  bool Unknown = false;                       // the reading does not say; Classify must
};
using Folder = std::map<std::string, Node>;

std::string Join(const pc::TreePath& path) {
  std::string key;
  for (const std::string& part : path) key += "/" + part;
  return key;
}

class MemoryFile : public pc::DosFileSource {
 public:
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}
  long Read(char* into, std::size_t count) override {
    const std::size_t n = std::min(count, bytes_.size() - pos_);
    std::copy_n(bytes_.data() + pos_, n, into);
    pos_ += n;
    return long(n);
  }
  bool Size(uint64_t& size) const override {
    size = bytes_.size();
    return true;
  }
  bool Close() override { return true; }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

class MemoryTree : public pc::DosTree {
 public:
  std::map<std::string, Folder> Folders{{"", {}}};

  const Node* Find(const pc::TreePath& path) const {
    if (path.empty()) return nullptr;
    const auto folder = Folders.find(Join(pc::TreePath(path.begin(), path.end() - 1)));
    if (folder == Folders.end()) return nullptr;
    const auto node = folder->second.find(path.back());
    return node == folder->second.end() ? nullptr : &node->second;
  }
  bool Ready() const override { return true; }
  bool IsDirectory(const pc::TreePath& path) const override {
    pc::TreePath prefix;
    for (const std::string& part : path) {
      prefix.push_back(part);
      const Node* node = Find(prefix);
      if (node == nullptr || node->Kind != pc::EntryKind::Directory || Folders.count(Join(prefix)) == 0) return false;
    }
    return true;
  }
  uint8_t Read(const pc::TreePath& dir, pc::DirectoryReading& reading) const override {
    reading.Names.clear();
    reading.Key = "memory:" + Join(dir);
    if (!IsDirectory(dir)) return DosPathNotFound;
    for (const auto& [name, node] : Folders.at(Join(dir))) {
      reading.Names.push_back({name, node.Unknown ? pc::EntryKind::Unknown : node.Kind});
    }
    return DosOk;
  }
  pc::EntryKind Classify(const pc::DirectoryReading& reading, const std::string& name) const override {
    const auto folder = Folders.find(reading.Key.substr(7));
    if (folder == Folders.end()) return pc::EntryKind::None;
    const auto node = folder->second.find(name);
    return node == folder->second.end() ? pc::EntryKind::None : node->second.Kind;
  }
  pc::EntryStamp Stamp(const pc::TreePath& path) const override {
    return {0, uint32_t(path.empty() ? 0 : path.back().size()), false};
  }
  uint8_t Open(const pc::TreePath& path, std::unique_ptr<pc::DosFileSource>& file, std::string&) const override {
    const Node* node = Find(path);
    if (node == nullptr || node->Kind == pc::EntryKind::None) return DosFileNotFound;
    if (node->Kind == pc::EntryKind::Directory) return pc::DosAccessDenied;
    file = std::make_unique<MemoryFile>(path.back());
    return DosOk;
  }
};

void Fail(int line, const char* what) {
  std::fprintf(stderr, "dos_names_fuzz.cpp:%d: %s does not hold\n", line, what);
  std::abort();
}
#define Check(holds) ((holds) ? void() : Fail(__LINE__, #holds))

// What the run has shown so far, in the folder named by its key.
struct Given {
  std::map<std::string, std::string> HostOf, DosOf;

  void Learn(const std::string& dos, const std::string& host) {
    const auto [h, newDos] = HostOf.emplace(dos, host);
    Check(h->second == host);  // a DOS name never comes to mean another entry
    const auto [d, newHost] = DosOf.emplace(host, dos);
    Check(d->second == dos);   // an entry never gets another DOS name
  }
};

std::string OpenedName(pc::DosDevice& dos, const std::string& name, uint8_t& error) {
  FileHandle file = 0;
  error = dos.OpenFile(name, file);
  if (error != DosOk) return {};
  uint32_t size = 0;
  Check(dos.FileSize(file, size) == DosOk);
  std::string bytes(size, '\0');
  Check(dos.BlockRead(file, bytes.data(), uint16_t(size)) == DosOk);
  Check(dos.Close(file) == DosOk);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // C: is an empty host directory of the run's own, so that no path of the
  // input reaches the host's files.
  static const testing_support::TempDir empty;
  pc::MachineConfig config;
  config.Mounts = {{'C', empty.Str()}};
  config.StartDirectory = empty.Str();
  config.HostPathSet = true;
  pc::DosDevice dos(config);
  auto owned = std::make_unique<MemoryTree>();
  MemoryTree& tree = *owned;
  dos.Mount('M', std::move(owned));
  Check(dos.ChangeDirectory("M:") == DosOk);

  std::map<std::string, Given> given;  // by the DOS path of the folder
  pc::TreePath target;                 // the folder the host changes happen in
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  for (int ops = 0; at < input.size() && ops < 400; ++ops) {
    const std::size_t end = std::min(input.find('\n', at), input.size());
    const std::string_view line = input.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const char op = line.front();
    const std::string arg(line.substr(1));
    // A host name holds neither "/" nor NUL, and is neither "." nor "..".
    const auto hostName = [](const std::string& name) {
      return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
             name.find('\0') == std::string::npos;
    };
    if (!tree.IsDirectory(target)) target.clear();
    Folder& folder = tree.Folders[Join(target)];
    std::string cwd;
    Check(dos.GetCurrentDirectory(0, cwd) == DosOk && cwd.rfind("M:\\", 0) == 0);
    Given& shown = given[cwd];
    const bool bare = pc::SplitLast(arg).first.empty();

    switch (op) {
      case 'a':  // a file
        if (hostName(arg)) folder[arg] = Node{};
        break;
      case 'd':  // a directory
        if (hostName(arg)) {
          folder[arg] = Node{pc::EntryKind::Directory, false};
          pc::TreePath path = target;
          path.push_back(arg);
          tree.Folders[Join(path)];
        }
        break;
      case 'e':  // later host changes happen in that directory ("e" alone: the root)
        if (arg.empty()) {
          target.clear();
        } else if (folder.count(arg) != 0 && folder[arg].Kind == pc::EntryKind::Directory) {
          target.push_back(arg);
        }
        break;
      case 'r':  // removed
        folder.erase(arg);
        break;
      case 'x':  // still there, but no longer shown, or shown again
        if (folder.count(arg) != 0) {
          Node& node = folder[arg];
          if (node.Kind != pc::EntryKind::Directory)
            node.Kind = node.Kind == pc::EntryKind::None ? pc::EntryKind::File : pc::EntryKind::None;
        }
        break;
      case 'u':  // the reading cannot tell what it is
        if (folder.count(arg) != 0) folder[arg].Unknown = !folder[arg].Unknown;
        break;
      case 'l': {  // a search, and every file it shows opened by the name shown
        SearchRec rec;
        std::vector<std::string> names;
        for (uint8_t e = dos.FindFirst(arg, AttrAnyFile, rec); e == DosOk; e = dos.FindNext(rec)) {
          names.push_back(rec.Name);
          if (rec.Name == "." || rec.Name == "..") continue;
          Check(pc::NormalDosName(rec.Name) == rec.Name);
          if (!bare) continue;  // a mask with a path lists another folder
          if (rec.Attr & AttrDirectory) {
            if (cwd.size() + 1 + rec.Name.size() > 255) continue;  // deeper than DOS goes
            // A directory shown can be entered by that name, and left again.
            Check(dos.ChangeDirectory(rec.Name) == DosOk);
            std::string inside;
            Check(dos.GetCurrentDirectory(0, inside) == DosOk);
            Check(inside == (cwd.size() == 3 ? cwd : cwd + "\\") + rec.Name);
            Check(dos.ChangeDirectory(cwd) == DosOk);
            continue;
          }
          uint8_t error = 0;
          const std::string host = OpenedName(dos, rec.Name, error);
          Check(error == DosOk);
          shown.Learn(rec.Name, host);
        }
        std::sort(names.begin(), names.end());
        Check(std::adjacent_find(names.begin(), names.end()) == names.end());
        break;
      }
      case 'o': {  // a lookup by any text
        uint8_t error = 0;
        const std::string host = OpenedName(dos, arg, error);
        const std::string name = pc::NormalDosName(arg);
        if (error == DosOk && bare && !name.empty()) shown.Learn(name, host);
        break;
      }
      case 'c':  // a change of directory by any text
        if (dos.ChangeDirectory(arg) == DosOk) {
          std::string now;
          Check(dos.GetCurrentDirectory(0, now) == DosOk && now.size() <= 255);
          if (now.rfind("M:", 0) != 0) Check(dos.ChangeDirectory("M:") == DosOk);  // back from C:
        }
        break;
      default:  // a file, the whole line its name
        if (hostName(std::string(line))) folder[std::string(line)] = Node{};
        break;
    }
  }
  return 0;
}
