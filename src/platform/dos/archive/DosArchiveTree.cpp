// LHA, RAR and 7z archives as DOS drives' trees, through libarchive. It reads
// an archive front to back only, so the names are listed in one pass at
// mount, and each entry opened reads the archive again from its start,
// skipping to the entry (seeking where the format lets it): nothing of an
// entry is kept but libarchive's own buffers. Names never become host paths.
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/dos/ArchiveIndex.h"
#include "platform/dos/DosDevice.h"
#include "platform/dos/DosTree.h"

namespace pc {

namespace {

struct ReaderCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderCloser>;

// Where the archive's bytes are: a host file, or memory (an archive inside another).
struct Origin {
  std::string Path;
  std::shared_ptr<const std::string> Bytes;
};

std::string ErrorText(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "libarchive gives no reason";
}

// A reader of the formats this module is for, and no others: a tar or a
// cpio file is no pack.
Reader OpenReader(const Origin& origin, std::string& why) {
  Reader reader(archive_read_new());
  if (!reader) {
    why = std::strerror(ENOMEM);
    return nullptr;
  }
  archive_read_support_format_lha(reader.get());
  archive_read_support_format_rar(reader.get());
  archive_read_support_format_rar5(reader.get());
  archive_read_support_format_7zip(reader.get());
  const int opened = origin.Bytes ? archive_read_open_memory(reader.get(), origin.Bytes->data(), origin.Bytes->size())
                                  : archive_read_open_filename(reader.get(), origin.Path.c_str(), 65536);
  if (opened != ARCHIVE_OK) {
    why = ErrorText(reader.get());
    return nullptr;
  }
  return reader;
}

// The upper half of code page 437, in UTF-8.
constexpr const char* HighCp437[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};

// An entry's name in UTF-8, as the alias layer takes host names: as the
// archive gives it in Unicode, else its bytes read as DOS's code page (an
// LHA or RAR archive of DOS days says no charset), as a ZIP archive's are.
std::string NameOf(archive_entry* entry) {
  if (const char* utf8 = archive_entry_pathname_utf8(entry)) return utf8;
  const char* bytes = archive_entry_pathname(entry);
  if (bytes == nullptr) return {};
  std::string name;
  for (const char* p = bytes; *p != '\0'; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (b < 0x80) name += char(b);
    else name += HighCp437[b - 0x80];
  }
  return name;
}

// The DOS error and the few words for what libarchive said of an entry's data.
uint8_t DataError(const std::string& said, std::string& why) {
  const auto says = [&](const char* words) { return said.find(words) != std::string::npos; };
  if (says("nsupported") || says("not supported") || says("Unknown codec")) {
    why = "it is compressed in a way Kestrel cannot unpack (" + said + ")";
    return DosReadFault;
  }
  if (says("ncrypt") || says("assword")) {
    why = "it is encrypted";
    return DosAccessDenied;
  }
  if (says("CRC") || says("hecksum")) {
    why = "its CRC does not match: the archive is damaged";
    return DosDataError;
  }
  if (says("runcated") || says("remature end")) {
    why = "the archive ends inside it";
    return DosReadFault;
  }
  why = "its compressed data is damaged (" + said + ")";
  return DosDataError;
}

// An entry opened for reading, with a reader of its own at the entry. A
// format checks its CRC as the data ends, while DOS reads a file to exactly
// its size: the read that reaches the end asks for one byte more.
class PackFile : public DosFileSource {
 public:
  PackFile(Reader reader, std::shared_ptr<const std::string> bytes, uint64_t size)
      : reader_(std::move(reader)), bytes_(std::move(bytes)), size_(size) {}

  long Read(char* into, std::size_t count) override {
    if (!reader_ || failed_) return -1;
    const la_ssize_t got = archive_read_data(reader_.get(), into, count);
    if (got < 0) return Failed(ErrorText(reader_.get()));
    position_ += uint64_t(got);
    if (got == 0 && position_ < size_ && count > 0) return Failed({}, "it ends before the size the archive gives it");
    if (!checkedEnd_ && got > 0 && position_ >= size_) {
      checkedEnd_ = true;
      char beyond = 0;
      const la_ssize_t more = archive_read_data(reader_.get(), &beyond, 1);
      if (more < 0) return Failed(ErrorText(reader_.get()));
      if (more > 0) return Failed({}, "it goes on past the size the archive gives it");
    }
    return long(got);
  }
  uint8_t ReadError(std::string& why) const override {
    if (!sizeWrong_.empty()) {
      why = sizeWrong_;
      return DosDataError;
    }
    return DataError(said_, why);
  }
  bool Size(uint64_t& size) const override {
    size = size_;
    return true;
  }
  bool Close() override {
    reader_.reset();
    return true;
  }

 private:
  long Failed(std::string said, std::string sizeWrong = {}) {
    failed_ = true;
    said_ = std::move(said);
    sizeWrong_ = std::move(sizeWrong);
    return -1;
  }

  Reader reader_;
  std::shared_ptr<const std::string> bytes_;  // the memory the reader reads, kept while it does
  uint64_t size_;
  uint64_t position_ = 0;
  bool checkedEnd_ = false;
  bool failed_ = false;
  std::string said_;
  std::string sizeWrong_;
};

class PackTree : public DosTree {
 public:
  PackTree(Origin origin, std::string identity) : origin_(std::move(origin)), index_(std::move(identity)) {}

  // Lists the archive once; false, with the reason, when it cannot be read.
  bool Load(ArchiveMount& mount) {
    std::string why;
    Reader reader = OpenReader(origin_, why);
    if (!reader) {
      mount.Problem = why;
      return false;
    }
    archive_entry* entry = nullptr;
    for (int64_t i = 0;; ++i) {
      const int r = archive_read_next_header(reader.get(), &entry);
      if (r == ARCHIVE_EOF) break;
      if (r == ARCHIVE_FATAL || (r == ARCHIVE_FAILED && entry == nullptr)) {
        mount.Problem = "a damaged archive (" + ErrorText(reader.get()) + ")";
        return false;
      }
      const std::string name = NameOf(entry);
      if (name.empty()) continue;
      const mode_t type = archive_entry_filetype(entry);
      const bool link = type == AE_IFLNK || archive_entry_hardlink(entry) != nullptr;
      const bool folder = type == AE_IFDIR;
      if (!link && !folder && type != AE_IFREG) continue;  // devices and pipes are no files to DOS
      const uint32_t time = archive_entry_mtime_is_set(entry) ? PackedDosTime(archive_entry_mtime(entry)) : 0;
      const uint64_t size = archive_entry_size_is_set(entry) ? uint64_t(archive_entry_size(entry)) : 0;
      // An entry whose header libarchive takes but whose data it cannot read
      // (an unknown method) lists, and says why when it is opened.
      std::string problem = r == ARCHIVE_FAILED ? ErrorText(reader.get()) : std::string();
      if (archive_entry_is_data_encrypted(entry) > 0) problem = "encrypted";
      const std::size_t nodes = index_.Nodes();
      index_.Add(name, folder, link, i, time, size, mount);
      if (!problem.empty() && index_.Nodes() > nodes) problems_.emplace_back(i, problem);
    }
    return true;
  }

  bool Ready() const override { return true; }
  bool IsDirectory(const TreePath& path) const override { return index_.IsDirectory(path); }
  uint8_t Read(const TreePath& dir, DirectoryReading& reading) const override { return index_.Read(dir, reading); }
  EntryKind Classify(const DirectoryReading& reading, const std::string& name) const override {
    return index_.Classify(reading, name);
  }
  EntryStamp Stamp(const TreePath& path) const override { return index_.Stamp(path); }

  uint8_t Open(const TreePath& path, std::unique_ptr<DosFileSource>& file, std::string& why) const override {
    const ArchiveIndex::Node* node = index_.Find(path);
    if (node == nullptr || node->Directory) return DosFileNotFound;
    for (const auto& [index, problem] : problems_) {
      if (index != node->Index) continue;
      if (problem == "encrypted") {
        why = "it is encrypted";
        return DosAccessDenied;
      }
      return DataError(problem, why);
    }
    Reader reader;
    if (const uint8_t error = ReaderAt(node->Index, reader, why)) return error;
    file = std::make_unique<PackFile>(std::move(reader), origin_.Bytes, node->Size);
    return DosOk;
  }

  // The first bytes of every file, taken in one pass the first time any is
  // asked for: a listing asks for each, and a pass per file would read the
  // archive once for every one of them.
  long Peek(const TreePath& path, char* into, std::size_t count) const override {
    const ArchiveIndex::Node* node = index_.Find(path);
    if (node == nullptr || node->Directory) return -1;
    if (!peeked_) PeekAll();
    const auto it = std::lower_bound(starts_.begin(), starts_.end(), node->Index,
                                     [](const Start& s, int64_t index) { return s.Index < index; });
    if (it == starts_.end() || it->Index != node->Index) return -1;
    const std::size_t n = std::min<std::size_t>(count, it->Length);
    std::memcpy(into, it->Bytes, n);
    return long(n);
  }

 private:
  static constexpr std::size_t PeekBytes = 8;
  struct Start {
    int64_t Index;
    uint8_t Length;
    char Bytes[PeekBytes];
  };

  uint8_t ReaderAt(int64_t index, Reader& reader, std::string& why) const {
    reader = OpenReader(origin_, why);
    if (!reader) {
      why = "the archive cannot be read again: " + why;
      return DosReadFault;
    }
    archive_entry* entry = nullptr;
    for (int64_t i = 0; i <= index; ++i) {
      const int r = archive_read_next_header(reader.get(), &entry);
      if (r == ARCHIVE_EOF) {
        why = "the archive has changed since it was mounted";
        return DosReadFault;
      }
      if (r == ARCHIVE_FATAL) return DataError(ErrorText(reader.get()), why);
    }
    return DosOk;
  }

  void PeekAll() const {
    peeked_ = true;
    std::string why;
    Reader reader = OpenReader(origin_, why);
    if (!reader) return;
    archive_entry* entry = nullptr;
    for (int64_t i = 0; archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK; ++i) {
      if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_is_data_encrypted(entry) > 0) continue;
      Start start{i, 0, {}};
      while (start.Length < PeekBytes) {
        const la_ssize_t got = archive_read_data(reader.get(), start.Bytes + start.Length, PeekBytes - start.Length);
        if (got <= 0) break;
        start.Length = uint8_t(start.Length + got);
      }
      starts_.push_back(start);
    }
  }

  Origin origin_;
  ArchiveIndex index_;
  std::vector<std::pair<int64_t, std::string>> problems_;  // entries that list but cannot be read, and why
  mutable bool peeked_ = false;
  mutable std::vector<Start> starts_;  // in the archive's order
};

ArchiveMount Mount(Origin origin, std::string identity) {
  ArchiveMount mount;
  auto tree = std::make_unique<PackTree>(std::move(origin), std::move(identity));
  if (!tree->Load(mount)) return mount;
  mount.Tree = std::move(tree);
  return mount;
}

}  // namespace

ArchiveMount MountLibarchiveFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return ArchiveMount{nullptr, std::strerror(errno), 0, 0, {}};
  if (S_ISDIR(st.st_mode)) return ArchiveMount{nullptr, "is a directory", 0, 0, {}};
  if (!S_ISREG(st.st_mode)) return ArchiveMount{nullptr, "is not a file", 0, 0, {}};
  if (st.st_size == 0) return ArchiveMount{nullptr, "not an archive (the file is empty)", 0, 0, {}};
  std::string identity = CanonicalPath(path);
  return Mount(Origin{path, nullptr}, identity.empty() ? path : identity);
}

ArchiveMount MountLibarchiveBytes(std::string bytes, const std::string& identity) {
  if (bytes.empty()) return ArchiveMount{nullptr, "not an archive (the file is empty)", 0, 0, {}};
  return Mount(Origin{{}, std::make_shared<const std::string>(std::move(bytes))}, identity);
}

}  // namespace pc
