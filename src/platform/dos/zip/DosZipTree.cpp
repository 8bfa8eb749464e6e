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
#include <functional>
#include <memory>
#include <string_view>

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
  // again from its start.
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
    return ReadForwardTo(*this, position_, offset, size_);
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

class ZipTree : public IndexedArchiveTree {
 public:
  ZipTree(Archive archive, std::string identity)
      : IndexedArchiveTree(std::move(identity)), archive_(std::move(archive)) {}

  // Adds the archive's entries but those in `badNames`, and those in
  // `rawNames` by the bytes of their names (both ascending, and known to the
  // archive's source as code page 437); false, with the reason, when one
  // cannot be read.
  bool Load(ZipMount& mount, const std::vector<uint64_t>& badNames, const std::vector<uint64_t>& rawNames) {
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    auto bad = badNames.begin(), raw = rawNames.begin();
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t st;
      // Bit 11 clear: code page 437, given in UTF-8 as host names are.
      if (zip_stat_index(archive_.get(), zip_uint64_t(i), ZIP_FL_ENC_STRICT, &st) != 0 || st.name == nullptr) {
        mount.Problem = std::string("an entry cannot be read: ") + zip_strerror(archive_.get());
        return false;
      }
      while (bad != badNames.end() && *bad < uint64_t(i)) ++bad;
      if (bad != badNames.end() && *bad == uint64_t(i)) {
        ArchiveIndex::LeaveOut(mount, &ZipMount::BadNames, st.name);
        continue;
      }
      while (raw != rawNames.end() && *raw < uint64_t(i)) ++raw;
      if (raw != rawNames.end() && *raw == uint64_t(i)) {
        st.name = zip_get_name(archive_.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (st.name == nullptr) {
          ArchiveIndex::LeaveOut(mount, &ZipMount::BadNames, "");
          continue;
        }
      }
      zip_uint8_t system = 0;
      zip_uint32_t attributes = 0;
      const bool link = zip_file_get_external_attributes(archive_.get(), zip_uint64_t(i), 0, &system, &attributes) == 0 &&
                        system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
      const uint32_t time = (st.valid & ZIP_STAT_MTIME) ? PackedDosTime(st.mtime) : 0;
      index_.Add(st.name, false, link, uint64_t(i), time, (st.valid & ZIP_STAT_SIZE) ? st.size : 0, mount);
    }
    return true;
  }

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
      // Its local header is read first: a place past the end is refused as
      // an invalid seek.
      if (code == ZIP_ER_INVAL) {
        why = "its local header lies past the end of the archive: the archive is damaged";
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
  Archive archive_;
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

// libzip refuses a whole archive for one entry flagged UTF-8 (bit 11) whose
// name or comment is not UTF-8 as it reads it, or holds a control byte. Such
// entries are found here, in the central directory itself, so that the
// archive can be read with their flag cleared: libzip then takes the name
// for code page 437, and the tree leaves the entry out (or, when only its
// comment was wrong, names it by its own bytes).
bool FlaggedRight(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c > 31 && c < 128) || c == '\r' || c == '\n' || c == '\t') continue;
    const std::size_t more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    if (more == 0 || i + more >= text.size()) return false;
    for (std::size_t j = 1; j <= more; ++j)
      if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return false;
    i += more;
  }
  return true;
}

struct FlagFixes {
  std::vector<uint64_t> Bytes;     // where bit 11 lies (the flags' high byte) in each such record
  std::vector<uint64_t> BadNames;  // entries whose names are wrong, by their places
  std::vector<uint64_t> RawNames;  // entries whose comments only are wrong
};

uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

bool ReadAt(zip_source_t* source, uint64_t at, void* into, std::size_t count) {
  return zip_source_seek(source, zip_int64_t(at), SEEK_SET) == 0 &&
         zip_source_read(source, into, count) == zip_int64_t(count);
}

// False when the central directory cannot be found as libzip would find it:
// then nothing is fixed, and libzip's own reason stands.
bool FindFlagFixes(zip_source_t* source, FlagFixes& fixes) {
  if (zip_source_seek(source, 0, SEEK_END) != 0) return false;
  const zip_int64_t end = zip_source_tell(source);
  if (end < 22) return false;
  const std::size_t tailSize = std::size_t(std::min<zip_int64_t>(end, 22 + 65535));
  std::vector<uint8_t> tail(tailSize);
  if (!ReadAt(source, uint64_t(end) - tailSize, tail.data(), tailSize)) return false;
  std::size_t record = tailSize - 22 + 1;
  do {
    if (record-- == 0) return false;
  } while (std::memcmp(&tail[record], "PK\x05\x06", 4) != 0);
  uint64_t entries = Le(&tail[record + 10], 2), size = Le(&tail[record + 12], 4), offset = Le(&tail[record + 16], 4);
  const uint64_t endRecord = uint64_t(end) - tailSize + record;
  if (entries == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
    uint8_t locator[20], zip64[56];
    if (endRecord < 20 || !ReadAt(source, endRecord - 20, locator, 20) || std::memcmp(locator, "PK\x06\x07", 4) != 0)
      return false;
    const uint64_t at = Le(locator + 8, 4) | uint64_t(Le(locator + 12, 4)) << 32;
    if (!ReadAt(source, at, zip64, 56) || std::memcmp(zip64, "PK\x06\x06", 4) != 0) return false;
    entries = Le(zip64 + 32, 4) | uint64_t(Le(zip64 + 36, 4)) << 32;
    size = Le(zip64 + 40, 4) | uint64_t(Le(zip64 + 44, 4)) << 32;
    offset = Le(zip64 + 48, 4) | uint64_t(Le(zip64 + 52, 4)) << 32;
  }
  if (offset > uint64_t(end) || size > uint64_t(end) - offset) return false;
  // A record is at most 46 + 3 x 65535 bytes: a chunk always holds a whole one.
  constexpr std::size_t Chunk = std::size_t(1) << 20;
  std::vector<uint8_t> chunk;
  uint64_t chunkAt = 0;
  uint64_t at = offset;
  for (uint64_t entry = 0; entry < entries && at + 46 <= offset + size; ++entry) {
    if (chunk.empty() || at + 46 > chunkAt + chunk.size() ||
        at + 46 + Le(&chunk[at - chunkAt + 28], 2) + Le(&chunk[at - chunkAt + 30], 2) + Le(&chunk[at - chunkAt + 32], 2) >
            chunkAt + chunk.size()) {
      chunkAt = at;
      chunk.resize(std::size_t(std::min<uint64_t>(Chunk, offset + size - at)));
      if (chunk.size() < 46 || !ReadAt(source, chunkAt, chunk.data(), chunk.size())) return false;
    }
    const uint8_t* r = &chunk[at - chunkAt];
    if (std::memcmp(r, "PK\x01\x02", 4) != 0) return false;
    const uint32_t nameLength = Le(r + 28, 2), extraLength = Le(r + 30, 2), commentLength = Le(r + 32, 2);
    const uint64_t length = 46 + uint64_t(nameLength) + extraLength + commentLength;
    if (at - chunkAt + length > chunk.size()) return false;
    if (r[9] & 0x08) {
      const std::string_view name(reinterpret_cast<const char*>(r + 46), nameLength);
      const std::string_view comment(reinterpret_cast<const char*>(r + 46 + nameLength + extraLength), commentLength);
      const bool nameRight = FlaggedRight(name);
      if (!nameRight || !FlaggedRight(comment)) {
        fixes.Bytes.push_back(at + 9);
        (nameRight ? fixes.RawNames : fixes.BadNames).push_back(entry);
      }
    }
    at += length;
  }
  return true;
}

// An archive's bytes as they are, but for bit 11 of the records fixed.
struct FixedSource {
  zip_source_t* Inner;
  std::vector<uint64_t> Bytes;  // ascending
  zip_error_t Error;

  zip_int64_t Failed() {
    zip_error_set(&Error, zip_error_code_zip(zip_source_error(Inner)), zip_error_code_system(zip_source_error(Inner)));
    return -1;
  }

  static zip_int64_t Call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* fixed = static_cast<FixedSource*>(self);
    zip_source_t* inner = fixed->Inner;
    switch (command) {
      case ZIP_SOURCE_OPEN: return zip_source_open(inner) < 0 ? fixed->Failed() : 0;
      case ZIP_SOURCE_READ: {
        const zip_int64_t at = zip_source_tell(inner);
        if (at < 0) return fixed->Failed();
        const zip_int64_t got = zip_source_read(inner, data, length);
        if (got < 0) return fixed->Failed();
        auto byte = std::lower_bound(fixed->Bytes.begin(), fixed->Bytes.end(), uint64_t(at));
        for (; byte != fixed->Bytes.end() && *byte < uint64_t(at + got); ++byte)
          static_cast<uint8_t*>(data)[*byte - uint64_t(at)] &= uint8_t(~0x08);
        return got;
      }
      case ZIP_SOURCE_CLOSE: return zip_source_close(inner) < 0 ? fixed->Failed() : 0;
      case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &fixed->Error);
        if (st == nullptr) return -1;
        return zip_source_stat(inner, st) < 0 ? fixed->Failed() : zip_int64_t(sizeof(zip_stat_t));
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&fixed->Error, data, length);
      case ZIP_SOURCE_FREE:
        zip_source_free(inner);
        zip_error_fini(&fixed->Error);
        delete fixed;
        return 0;
      case ZIP_SOURCE_SEEK: {
        auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &fixed->Error);
        if (seek == nullptr) return -1;
        return zip_source_seek(inner, seek->offset, seek->whence) < 0 ? fixed->Failed() : 0;
      }
      case ZIP_SOURCE_TELL: {
        const zip_int64_t at = zip_source_tell(inner);
        return at < 0 ? fixed->Failed() : at;
      }
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&fixed->Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

// The archive's source, made afresh at each call (a source is used up by a
// failed open).
using SourceMaker = std::function<zip_source_t*(zip_error_t&)>;

ZipMount Mount(const SourceMaker& make, std::string identity) {
  ZipMount mount;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = make(error);
  zip_t* opened = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (opened == nullptr && source) zip_source_free(source);
  FlagFixes fixes;
  if (opened == nullptr && zip_error_code_zip(&error) == ZIP_ER_INCONS) {
    // Perhaps only some names are wrong as flagged: the rest can be read.
    zip_error_t again;
    zip_error_init(&again);
    zip_source_t* look = make(again);
    if (look != nullptr && zip_source_open(look) == 0) {
      if (!FindFlagFixes(look, fixes)) fixes.Bytes.clear();
      zip_source_close(look);
    }
    if (look != nullptr) zip_source_free(look);
    zip_source_t* inner = fixes.Bytes.empty() ? nullptr : make(again);
    if (inner != nullptr) {
      auto* fixed = new FixedSource{inner, fixes.Bytes, {}};
      zip_error_init(&fixed->Error);
      zip_source_t* wrapped = zip_source_function_create(&FixedSource::Call, fixed, &again);
      if (wrapped == nullptr) {
        FixedSource::Call(fixed, nullptr, 0, ZIP_SOURCE_FREE);
      } else if ((opened = zip_open_from_source(wrapped, ZIP_RDONLY, &again)) == nullptr) {
        zip_source_free(wrapped);
      }
    }
    zip_error_fini(&again);
  }
  if (opened == nullptr) {
    mount.Problem = OpenProblem(zip_error_code_zip(&error), zip_error_code_system(&error));
    zip_error_fini(&error);
    return mount;
  }
  zip_error_fini(&error);
  auto tree = std::make_unique<ZipTree>(Archive(opened, ArchiveCloser()), std::move(identity));
  if (!tree->Load(mount, fixes.BadNames, fixes.RawNames)) return mount;
  mount.Tree = std::move(tree);
  return mount;
}

}  // namespace

ZipMount MountZipFile(const std::string& path) {
  // libzip would take an empty file for an empty archive.
  if (std::string why = ArchiveFileProblem(path, "a ZIP archive"); !why.empty())
    return ZipMount{nullptr, why, 0, 0, {}};
  std::string identity = CanonicalPath(path);
  return Mount([&](zip_error_t& error) { return zip_source_file_create(path.c_str(), 0, 0, &error); },
               identity.empty() ? path : identity);
}

ZipMount MountZipBytes(std::string bytes, const std::string& identity) {
  if (bytes.empty()) return ZipMount{nullptr, "not a ZIP archive (the file is empty)", 0, 0, {}};
  // libzip reads the bytes where they are and frees them with the source.
  return Mount(
      [&](zip_error_t& error) -> zip_source_t* {
        void* copy = std::malloc(bytes.size());
        if (copy == nullptr) {
          zip_error_set(&error, ZIP_ER_MEMORY, ENOMEM);
          return nullptr;
        }
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* source = zip_source_buffer_create(copy, bytes.size(), 1, &error);
        if (source == nullptr) std::free(copy);
        return source;
      },
      identity);
}

}  // namespace pc
