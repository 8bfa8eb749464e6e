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

#include "platform/dos/ArchiveIndex.h"
#include "platform/dos/DosDevice.h"
#include "platform/dos/DosTree.h"
#include "platform/dos/zip/LegacyEntry.h"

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
  ZipFile(Archive archive, zip_file_t* file, uint64_t size) : archive_(std::move(archive)), file_(file), size_(size) {}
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
  uint64_t size_;
  uint64_t position_ = 0;
  bool checkedEnd_ = false;
  int error_ = ZIP_ER_OK;
  int systemError_ = 0;
  std::string sizeWrong_;  // the entry's data and its size disagree
};

class ZipTree : public DosTree {
 public:
  ZipTree(Archive archive, std::string identity) : archive_(std::move(archive)), index_(std::move(identity)) {}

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
      zip_uint8_t system = 0;
      zip_uint32_t attributes = 0;
      const bool link = zip_file_get_external_attributes(archive_.get(), zip_uint64_t(i), 0, &system, &attributes) == 0 &&
                        system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
      const uint32_t time = (st.valid & ZIP_STAT_MTIME) ? PackedDosTime(st.mtime) : 0;
      index_.Add(st.name, false, link, i, time, (st.valid & ZIP_STAT_SIZE) ? st.size : 0, mount);
    }
    return true;
  }

  bool Ready() const override { return true; }  // the archive stays open for the drive's life
  bool IsDirectory(const TreePath& path) const override { return index_.IsDirectory(path); }
  uint8_t Read(const TreePath& dir, DirectoryReading& reading) const override { return index_.Read(dir, reading); }
  EntryKind Classify(const DirectoryReading& reading, const std::string& name) const override {
    return index_.Classify(reading, name);
  }
  EntryStamp Stamp(const TreePath& path) const override { return index_.Stamp(path); }

  uint8_t Open(const TreePath& path, std::unique_ptr<DosFileSource>& file, std::string& why) const override {
    const ArchiveIndex::Node* node = index_.Find(path);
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
        zip_error_clear(archive_.get());
        if (IsLegacyMethod(method)) return OpenLegacyEntry(archive_, zip_uint64_t(node->Index), file, why);
        const char* name = MethodName(method);
        why = "it is compressed with method " + std::to_string(method) + (name ? std::string(" (") + name + ")" : "") +
              ", which Kestrel cannot unpack";
        return DosReadFault;
      }
      const uint8_t dos = DosErrorOf(code, zip_error_code_system(error), why);
      zip_error_clear(archive_.get());
      return dos;
    }
    file = std::make_unique<ZipFile>(archive_, opened, node->Size);
    return DosOk;
  }

 private:
  Archive archive_;
  ArchiveIndex index_;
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
