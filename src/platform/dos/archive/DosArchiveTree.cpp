// LHA, RAR and 7z archives as DOS drives' trees, through libarchive. It reads
// an archive front to back only, so the names are listed in one pass at
// mount, and each entry opened reads the archive again from its start,
// skipping to the entry (seeking where the format lets it): nothing of an
// entry is kept but libarchive's own buffers. Names never become host paths.
#include <archive.h>
#include <archive_entry.h>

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

// A reader of `origin` at its entry `index`, its header read.
uint8_t ReaderAt(const Origin& origin, int64_t index, Reader& reader, std::string& why) {
  reader = OpenReader(origin, why);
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

// An entry opened for reading, with a reader of its own at the entry, read
// a block of libarchive's at a time. A format checks its CRC as the data
// ends, while DOS reads a file to exactly its size: the read that reaches the
// size also reads on to the entry's end.
class PackFile : public DosFileSource {
 public:
  PackFile(Reader reader, Origin origin, int64_t index, uint64_t size)
      : reader_(std::move(reader)), origin_(std::move(origin)), index_(index), size_(size) {}

  // The first block, read at open: a method libarchive cannot unpack is
  // known then, as a ZIP entry's is. False, with the reason, for that.
  bool Prime(uint8_t& error, std::string& why) {
    if (!Fetch() && failed_ && sizeWrong_.empty()) {
      std::string words;
      if (DataError(said_, words) == DosReadFault && words.rfind("it is compressed", 0) == 0) {
        error = DosReadFault;
        why = words;
        return false;
      }
    }
    return true;
  }

  long Read(char* into, std::size_t count) override {
    std::size_t done = 0;
    while (done < count && !failed_) {
      if (left_ == 0 && !TakePending() && (ended_ || !Fetch())) break;
      const std::size_t n = std::min(count - done, left_);
      if (block_ != nullptr) std::memcpy(into + done, block_, n);
      else std::memset(into + done, 0, n);  // a hole the format leaves
      if (block_ != nullptr) block_ += n;
      left_ -= n;
      done += n;
      position_ += n;
    }
    if (!failed_ && position_ >= size_ && !ended_) CheckEnd();
    if (done > 0 && !(failed_ && position_ >= size_)) return long(done);
    if (failed_) return -1;
    if (count > 0 && position_ < size_) {
      failed_ = true;
      sizeWrong_ = "it ends before the size the archive gives it";
      return -1;
    }
    return long(done);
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
  // The data can only be read forward: a step back reads the archive again
  // up to the entry.
  bool Seek(uint64_t offset) override {
    if (offset < position_) {
      Reader again;
      std::string why;
      if (ReaderAt(origin_, index_, again, why) != DosOk) return false;
      reader_ = std::move(again);
      position_ = fetched_ = 0;
      block_ = pending_ = nullptr;
      left_ = pendingSize_ = 0;
      ended_ = failed_ = false;
      said_.clear();
      sizeWrong_.clear();
    }
    return ReadForwardTo(*this, position_, offset, size_);
  }
  bool Close() override {
    reader_.reset();
    return true;
  }

 private:
  // The next block into block_ and left_ (a hole before it first, as zeros);
  // false at the end or on an error.
  bool Fetch() {
    if (!reader_) return Fail("the entry is closed");
    for (;;) {
      const void* data = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      const int r = archive_read_data_block(reader_.get(), &data, &size, &offset);
      if (r == ARCHIVE_EOF) {
        ended_ = true;
        return false;
      }
      if (r != ARCHIVE_OK) return Fail(ErrorText(reader_.get()));
      if (offset < 0 || uint64_t(offset) < fetched_) return Fail("its blocks overlap");
      const uint64_t hole = uint64_t(offset) - fetched_;
      fetched_ = uint64_t(offset) + size;
      if (hole > 0) {
        pending_ = static_cast<const char*>(data);
        pendingSize_ = size;
        block_ = nullptr;
        left_ = std::size_t(std::min<uint64_t>(hole, size_ + 1));
        return true;
      }
      if (size == 0) continue;
      block_ = static_cast<const char*>(data);
      left_ = size;
      return true;
    }
  }
  // The block that followed a hole, once the hole is read.
  bool TakePending() {
    if (pending_ == nullptr) return false;
    block_ = pending_;
    left_ = pendingSize_;
    pending_ = nullptr;
    return left_ > 0;
  }
  // After the entry's size: what is left must be nothing, and the format's
  // own check at its end must hold.
  void CheckEnd() {
    if (left_ > 0 || TakePending()) {
      failed_ = true;
      sizeWrong_ = "it goes on past the size the archive gives it";
      return;
    }
    while (!ended_ && !failed_) {
      if (Fetch() && left_ > 0) {
        failed_ = true;
        sizeWrong_ = "it goes on past the size the archive gives it";
      }
    }
  }
  bool Fail(std::string said) {
    failed_ = true;
    said_ = std::move(said);
    return false;
  }

  Reader reader_;
  Origin origin_;  // its memory, if any, kept while the reader reads it
  int64_t index_;
  uint64_t size_;
  uint64_t position_ = 0;  // what DOS has been given
  uint64_t fetched_ = 0;   // the entry's bytes libarchive has given, holes included
  const char* block_ = nullptr;
  std::size_t left_ = 0;
  const char* pending_ = nullptr;  // a block that follows a hole
  std::size_t pendingSize_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  std::string said_;
  std::string sizeWrong_;
};

class PackTree : public IndexedArchiveTree {
 public:
  PackTree(Origin origin, std::string identity) : IndexedArchiveTree(std::move(identity)), origin_(std::move(origin)) {}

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
      if (index_.Add(name, folder, link, uint64_t(i), time, size, mount) && !problem.empty())
        problems_.emplace_back(i, problem);
    }
    return true;
  }

  uint8_t Open(const TreePath& path, std::unique_ptr<DosFileSource>& file, std::string& why) const override {
    const ArchiveIndex::Node* node = index_.Find(path);
    if (node == nullptr || node->Directory) return DosFileNotFound;
    for (const auto& [index, problem] : problems_) {
      if (index != int64_t(node->Index)) continue;
      if (problem == "encrypted") {
        why = "it is encrypted";
        return DosAccessDenied;
      }
      return DataError(problem, why);
    }
    Reader reader;
    if (const uint8_t error = ReaderAt(origin_, node->Index, reader, why)) return error;
    auto opened = std::make_unique<PackFile>(std::move(reader), origin_, node->Index, node->Size);
    uint8_t error = DosOk;
    if (!opened->Prime(error, why)) return error;
    file = std::move(opened);
    return DosOk;
  }

  // The first bytes of every file, taken in one pass the first time any is
  // asked for: a listing asks for each, and a pass per file would read the
  // archive once for every one of them.
  long Peek(const TreePath& path, char* into, std::size_t count) const override {
    const ArchiveIndex::Node* node = index_.Find(path);
    if (node == nullptr || node->Directory) return -1;
    if (!peeked_) PeekAll();
    const int64_t index = node->Index;
    const auto it = std::lower_bound(starts_.begin(), starts_.end(), index,
                                     [](const Start& s, int64_t i) { return s.Index < i; });
    if (it == starts_.end() || it->Index != index) return -1;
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
  if (std::string why = ArchiveFileProblem(path, "an archive"); !why.empty())
    return ArchiveMount{nullptr, why, 0, 0, {}};
  std::string identity = CanonicalPath(path);
  return Mount(Origin{path, nullptr}, identity.empty() ? path : identity);
}

ArchiveMount MountLibarchiveBytes(std::string bytes, const std::string& identity) {
  if (bytes.empty()) return ArchiveMount{nullptr, "not an archive (the file is empty)", 0, 0, {}};
  return Mount(Origin{{}, std::make_shared<const std::string>(std::move(bytes))}, identity);
}

}  // namespace pc
