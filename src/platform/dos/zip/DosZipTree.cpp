// A ZIP archive as a DOS drive's tree, through libzip. The central directory
// is read once, at mount, into a tree of names; an entry is unpacked only as
// the program reads it, straight into the program's buffer. Names never
// become host paths: nothing but the archive's own bytes is ever read.
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/dos/DosDevice.h"
#include "platform/dos/DosTree.h"

namespace pc {

namespace {

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }  // read only: nothing to write back
};

// Shared by the tree and its open files, so that an archive outlives them.
using Archive = std::shared_ptr<zip_t>;

// The few words for a libzip error, and the DOS error it is.
uint8_t DosErrorOf(int zipError, int systemError, std::string& why) {
  switch (zipError) {
    case ZIP_ER_CRC:
      why = "its CRC does not match: the archive is damaged";
      return DosDataError;
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      why = "its compressed data is damaged";
      return DosDataError;
    case ZIP_ER_INCONS:
      why = "the archive is inconsistent about it";
      return DosDataError;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
      why = "it is encrypted";
      return DosAccessDenied;
    case ZIP_ER_EOF:
      why = "the archive ends inside it";
      return DosReadFault;
    default: {
      zip_error_t error;
      zip_error_init_with_code(&error, zipError);
      if (zip_error_system_type(&error) == ZIP_ET_SYS) error.sys_err = systemError;
      why = zip_error_strerror(&error);
      zip_error_fini(&error);
      return DosReadFault;
    }
  }
}

const char* MethodName(int32_t method) {
  switch (method) {
    case 1: return "shrunk";
    case 2: case 3: case 4: case 5: return "reduced";
    case 6: return "imploded";
    case 9: return "Deflate64";
    case 10: return "PKWARE DCL imploded";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 93: return "Zstandard";
    case 95: return "xz";
    case 98: return "PPMd";
    default: return nullptr;
  }
}

// An entry opened for reading. libzip checks an entry's CRC only once it
// has been asked for more than the entry holds, while DOS reads a file to
// exactly its size; so the read that reaches the end asks for one byte
// more, and fails when the check does.
class ZipFile : public DosFileSource {
 public:
  ZipFile(Archive archive, zip_file_t* file, zip_uint64_t index, uint64_t size)
      : archive_(std::move(archive)), file_(file), index_(index), size_(size) {}
  ~ZipFile() override { Close(); }

  long Read(char* into, std::size_t count) override {
    if (file_ == nullptr) return -1;
    zip_int64_t got = zip_fread(file_, into, count);
    if (got < 0) return Failed();
    position_ += uint64_t(got);
    if (got == 0 && position_ < size_ && count > 0) {
      sizeWrong_ = "it ends before the size the archive gives it";
      return -1;
    }
    if (!checkedEnd_ && got > 0 && position_ >= size_) {
      checkedEnd_ = true;
      char beyond = 0;
      const zip_int64_t more = zip_fread(file_, &beyond, 1);
      if (more < 0) return Failed();
      if (more > 0) {
        sizeWrong_ = "it goes on past the size the archive gives it";
        return -1;
      }
    }
    return long(got);
  }
  uint8_t ReadError(std::string& why) const override {
    if (sizeWrong_.empty()) return DosErrorOf(error_, systemError_, why);
    why = sizeWrong_;
    return DosDataError;
  }
  bool Size(uint64_t& size) const override {
    size = size_;
    return true;
  }
  // Compressed data can only be read forward: a step back unpacks the entry
  // again from its start. Either way every byte up to the offset is read,
  // so a damaged entry fails here as a read would.
  bool Seek(uint64_t offset) override {
    if (offset < position_) {
      if (file_ != nullptr) zip_fclose(file_);
      file_ = zip_fopen_index(archive_.get(), index_, 0);
      if (file_ == nullptr) {
        zip_error_clear(archive_.get());
        return false;
      }
      position_ = 0;
      checkedEnd_ = false;
    }
    char skipped[4096];
    while (position_ < offset && position_ < size_) {
      const long got = Read(skipped, std::size_t(std::min<uint64_t>(sizeof skipped, offset - position_)));
      if (got <= 0) return false;
    }
    return true;
  }
  bool Close() override {
    // zip_fclose repeats an error the reads have reported already.
    if (file_ != nullptr) zip_fclose(file_);
    file_ = nullptr;
    return true;
  }

 private:
  long Failed() {
    const zip_error_t* error = zip_file_get_error(file_);
    error_ = zip_error_code_zip(error);
    systemError_ = zip_error_code_system(error);
    return -1;
  }

  Archive archive_;
  zip_file_t* file_;
  zip_uint64_t index_;
  uint64_t size_;
  uint64_t position_ = 0;
  bool checkedEnd_ = false;
  int error_ = ZIP_ER_OK;
  int systemError_ = 0;
  std::string sizeWrong_;  // the entry's data and its size disagree
};

class ZipTree : public DosTree {
 public:
  struct Node {
    std::string Name;  // UTF-8, the form the alias layer takes host names in
    bool Directory = true;
    zip_int64_t Index = -1;  // the archive's entry; -1 for a folder its paths imply
    uint32_t Time = 0;
    uint64_t Size = 0;
    std::vector<uint32_t> Children;  // in the central directory's order
    std::unordered_map<std::string, uint32_t> ByName;
  };

  ZipTree(Archive archive, std::string identity) : archive_(std::move(archive)), identity_(std::move(identity)) {
    nodes_.emplace_back();  // the root
  }

  // Adds the archive's entries; false, with the reason, when one cannot be read.
  bool Load(ZipMount& mount) {
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t st;
      // Bit 11 clear: code page 437, given in UTF-8 as host names are.
      if (zip_stat_index(archive_.get(), zip_uint64_t(i), ZIP_FL_ENC_STRICT, &st) != 0 || st.name == nullptr) {
        mount.Problem = std::string("an entry cannot be read: ") + zip_strerror(archive_.get());
        return false;
      }
      std::vector<std::string_view> parts;
      bool directory = false;
      if (!Split(st.name, parts, directory)) {
        if (mount.UnsafeNames++ == 0 && mount.Links == 0) mount.FirstLeftOut = st.name;
        continue;
      }
      zip_uint8_t system = 0;
      zip_uint32_t attributes = 0;
      if (zip_file_get_external_attributes(archive_.get(), zip_uint64_t(i), 0, &system, &attributes) == 0 &&
          system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK) {
        if (mount.Links++ == 0 && mount.UnsafeNames == 0) mount.FirstLeftOut = st.name;
        continue;
      }
      const uint32_t time = (st.valid & ZIP_STAT_MTIME) ? PackedDosTime(st.mtime) : 0;
      if (parts.empty()) continue;  // "./": the root itself
      Add(parts, directory, i, time, (st.valid & ZIP_STAT_SIZE) ? st.size : 0);
    }
    return true;
  }

  bool Ready() const override { return true; }  // the archive stays open for the drive's life

  bool IsDirectory(const TreePath& path) const override {
    const Node* node = Find(path);
    return node != nullptr && node->Directory;
  }

  uint8_t Read(const TreePath& dir, DirectoryReading& reading) const override {
    reading.Names.clear();
    const Node* node = Find(dir);
    if (node == nullptr || !node->Directory) return DosPathNotFound;
    // Unique among every drive's directories: host ones are keyed by their
    // absolute paths, which never hold a NUL.
    KeyOf(dir, reading.Key);
    reading.Names.reserve(node->Children.size());
    for (const uint32_t child : node->Children) {
      const Node& c = nodes_[child];
      reading.Names.push_back({c.Name, c.Directory ? EntryKind::Directory : EntryKind::File});
    }
    return DosOk;
  }

  uint8_t KeyOf(const TreePath& dir, std::string& key) const override {
    const Node* node = Find(dir);
    if (node == nullptr || !node->Directory) return DosPathNotFound;
    key = "zip:" + identity_ + '\0' + std::to_string(node - nodes_.data());
    return DosOk;
  }

  EntryKind Classify(const DirectoryReading& reading, const std::string& name) const override {
    // Every reading says what its names are; asked anyway, look it up.
    const std::size_t cut = reading.Key.rfind('\0');
    const uint32_t dir = uint32_t(std::stoul(reading.Key.substr(cut + 1)));
    if (dir >= nodes_.size()) return EntryKind::None;
    const auto it = nodes_[dir].ByName.find(name);
    if (it == nodes_[dir].ByName.end()) return EntryKind::None;
    return nodes_[it->second].Directory ? EntryKind::Directory : EntryKind::File;
  }

  EntryStamp Stamp(const TreePath& path) const override {
    EntryStamp stamp;
    const Node* node = Find(path);
    if (node == nullptr) return stamp;
    stamp.Time = node->Time;
    if (node->Directory) return stamp;
    stamp.Size = node->Size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(node->Size);
    stamp.ReadOnly = true;
    return stamp;
  }

  uint8_t Open(const TreePath& path, std::unique_ptr<DosFileSource>& file, std::string& why) const override {
    const Node* node = Find(path);
    if (node == nullptr || node->Directory) return DosFileNotFound;
    zip_file_t* opened = zip_fopen_index(archive_.get(), zip_uint64_t(node->Index), 0);
    if (opened == nullptr) {
      zip_error_t* error = zip_get_error(archive_.get());
      const int code = zip_error_code_zip(error);
      if (code == ZIP_ER_COMPNOTSUPP) {
        zip_stat_t st;
        int32_t method = -1;
        if (zip_stat_index(archive_.get(), zip_uint64_t(node->Index), 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_METHOD))
          method = st.comp_method;
        const char* name = MethodName(method);
        why = "it is compressed with method " + std::to_string(method) + (name ? std::string(" (") + name + ")" : "") +
              ", which Kestrel cannot unpack";
        zip_error_clear(archive_.get());
        return DosReadFault;
      }
      // An entry libzip cannot open with a valid index is one whose place
      // the central directory gives past the archive's end: damage.
      if (code == ZIP_ER_INVAL) {
        why = "it lies past the end of the archive: the archive is damaged";
        zip_error_clear(archive_.get());
        return DosDataError;
      }
      const uint8_t dos = DosErrorOf(code, zip_error_code_system(error), why);
      zip_error_clear(archive_.get());
      return dos;
    }
    file = std::make_unique<ZipFile>(archive_, opened, zip_uint64_t(node->Index), node->Size);
    return DosOk;
  }

 private:
  // The folders and the name of an entry; false for a name that could lead
  // outside the archive.
  static bool Split(std::string_view name, std::vector<std::string_view>& parts, bool& directory) {
    if (name.empty() || name.find('\\') != std::string_view::npos || name.front() == '/') return false;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
      return false;
    directory = name.back() == '/';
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

  // Of names met twice the first keeps its place; a folder implied by an
  // earlier path takes the date of its own entry when one comes.
  void Add(const std::vector<std::string_view>& parts, bool directory, zip_int64_t index, uint32_t time,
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

  const Node* Find(const TreePath& path) const {
    const Node* node = &nodes_[0];
    for (const std::string& part : path) {
      if (!node->Directory) return nullptr;
      const auto it = node->ByName.find(part);
      if (it == node->ByName.end()) return nullptr;
      node = &nodes_[it->second];
    }
    return node;
  }

  Archive archive_;
  std::string identity_;
  std::vector<Node> nodes_;
};

std::string OpenProblem(int code, int systemError) {
  switch (code) {
    case ZIP_ER_NOZIP: return "not a ZIP archive, or one cut short or damaged (no central directory found)";
    case ZIP_ER_INCONS: return "a damaged ZIP archive (its central directory does not hold together)";
    case ZIP_ER_MULTIDISK: return "one part of a ZIP archive split over several disks, which Kestrel cannot read";
    case ZIP_ER_NOENT: return std::strerror(ENOENT);
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
      if (systemError != 0) return std::string("cannot be read: ") + std::strerror(systemError);
      [[fallthrough]];
    default: {
      zip_error_t error;
      zip_error_init_with_code(&error, code);
      if (zip_error_system_type(&error) == ZIP_ET_SYS) error.sys_err = systemError;
      std::string text = zip_error_strerror(&error);
      zip_error_fini(&error);
      return text;
    }
  }
}

ZipMount Mount(zip_source_t* source, zip_error_t& error, std::string identity) {
  ZipMount mount;
  zip_t* opened = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (opened == nullptr) {
    if (source) zip_source_free(source);
    mount.Problem = OpenProblem(zip_error_code_zip(&error), zip_error_code_system(&error));
    return mount;
  }
  auto tree = std::make_unique<ZipTree>(Archive(opened, ArchiveCloser()), std::move(identity));
  if (!tree->Load(mount)) return mount;
  mount.Tree = std::move(tree);
  return mount;
}

}  // namespace

ZipMount MountZipFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return ZipMount{nullptr, std::strerror(errno), 0, 0, {}};
  if (S_ISDIR(st.st_mode)) return ZipMount{nullptr, "is a directory", 0, 0, {}};
  if (!S_ISREG(st.st_mode)) return ZipMount{nullptr, "is not a file", 0, 0, {}};
  // libzip takes an empty file for an empty archive; an empty file is no archive.
  if (st.st_size == 0) return ZipMount{nullptr, "not a ZIP archive (the file is empty)", 0, 0, {}};
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_file_create(path.c_str(), 0, 0, &error);
  std::string identity = CanonicalPath(path);
  ZipMount mount = Mount(source, error, identity.empty() ? path : identity);
  zip_error_fini(&error);
  return mount;
}

ZipMount MountZipBytes(std::string bytes, const std::string& identity) {
  if (bytes.empty()) return ZipMount{nullptr, "not a ZIP archive (the file is empty)", 0, 0, {}};
  // libzip reads the bytes where they are and frees them with the source.
  void* copy = std::malloc(bytes.size());
  if (copy == nullptr) return ZipMount{nullptr, std::strerror(ENOMEM), 0, 0, {}};
  std::memcpy(copy, bytes.data(), bytes.size());
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(copy, bytes.size(), 1, &error);
  if (source == nullptr) std::free(copy);
  ZipMount mount = Mount(source, error, identity);
  zip_error_fini(&error);
  return mount;
}

}  // namespace pc
