/*
 * Makes zip archives through libzip, with wrong sizes, CRCs or methods where a test asks for them.
 * The adding methods append an Entry to entries_ and return the maker for chaining; Write turns
 * the entries into libzip sources in that order, closes the archive and then patches the finished
 * file. Raw, repeated and unsized entries are served by ServeRaw, folders have no source, and the
 * rest come from a plain buffer. libzip reads the bytes when the archive is closed, so the entries
 * must stay alive and unchanged until then.
 */
#include "support/ZipMaker.h"

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "support/TempDir.h"

namespace testing_support {

// Is decides which fields count: Method, Size and Crc reach libzip through ServeRaw alone, and
// Piece, LastPiece and Pieces matter to Repeated entries only.
struct ZipMaker::Entry {
  enum class Kind { File, Folder, Encrypted, Link, Raw, Repeated, Unsized } Is = Kind::File;
  std::string Name;
  std::string Bytes;  // the file's, or the raw compressed ones
  NameCoding Coding = NameCoding::Guess;
  bool Stored = false;
  int Method = ZIP_CM_STORE;
  uint16_t Flags = 0;  // general-purpose bits 1 and 2
  bool Locked = false;  // a raw entry encrypted
  uint64_t Size = 0;
  uint32_t Crc = 0;
  // Repeated: whole mebibytes as one deflated piece each, then the last.
  std::string Piece, LastPiece;
  // How many times Piece is served before the single LastPiece.
  uint64_t Pieces = 0;
};

namespace {

constexpr std::size_t Mebibyte = std::size_t(1) << 20;

// Raw deflate of the bytes, ended as a last block or flushed to a byte
// boundary so that another piece may follow.
std::string Deflate(const std::string& in, bool last) {
  z_stream z{};
  // The negative window size gives raw deflate without zlib's header and trailer, which is the
  // form a zip entry holds.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, uLong(in.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  // The flush leaves the stream without a last block. The piece also refers to nothing before its
  // own start, so copies of it can follow one another.
  deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

uint32_t Crc(const std::string& bytes) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// Serves an entry's compressed bytes to libzip, which writes them as they are.
struct RawSource {
  // Not owned; it points into the maker's entries_.
  const ZipMaker::Entry* Of;
  uint64_t Piece = 0;     // Repeated: which piece is being served
  std::size_t Offset = 0; // within it, or within Bytes
  zip_error_t Error;
};

// libzip's callback for one source, with a RawSource as its state. The STAT answer names the
// compression method, which is how libzip knows that the bytes are compressed already.
zip_int64_t ServeRaw(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<RawSource*>(state);
  const ZipMaker::Entry& e = *source->Of;
  switch (command) {
    // Rewinds, so that an entry opened a second time is served from its beginning.
    case ZIP_SOURCE_OPEN:
      source->Piece = 0;
      source->Offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::string* piece = &e.Bytes;
      if (e.Is == ZipMaker::Entry::Kind::Repeated) {
        // With Pieces = 2, pieces 0 and 1 are Piece, 2 is LastPiece, and 3 ends the data.
        if (source->Piece > e.Pieces) return 0;
        piece = source->Piece == e.Pieces ? &e.LastPiece : &e.Piece;
      }
      // A read stops at the end of the current piece even when more was asked for; libzip calls
      // again for the rest. For the other kinds n becomes 0 once Bytes is used up, which ends the
      // data.
      const std::size_t n = std::min<std::size_t>(length, piece->size() - source->Offset);
      std::memcpy(data, piece->data() + source->Offset, n);
      source->Offset += n;
      if (e.Is == ZipMaker::Entry::Kind::Repeated && source->Offset == piece->size()) {
        ++source->Piece;
        source->Offset = 0;
      }
      return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      // Only the time is declared valid, so libzip has to read the bytes to learn their size and
      // CRC.
      if (e.Is == ZipMaker::Entry::Kind::Unsized) {
        st->valid = ZIP_STAT_MTIME;
        st->mtime = ZipMaker::Date;
        return sizeof *st;
      }
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_COMP_SIZE | ZIP_STAT_MTIME;
      st->size = e.Size;
      st->crc = e.Crc;
      st->comp_method = zip_uint16_t(e.Method);
      st->comp_size = e.Is == ZipMaker::Entry::Kind::Repeated
                          ? e.Piece.size() * e.Pieces + e.LastPiece.size()
                          : e.Bytes.size();
      st->mtime = ZipMaker::Date;
      return sizeof *st;
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      auto* attributes = static_cast<zip_file_attributes_t*>(data);
      attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
      attributes->general_purpose_bit_flags = e.Flags;
      // Mask 6 is binary 110: only bits 1 and 2 are taken from Flags, and libzip keeps charge of
      // the others.
      attributes->general_purpose_bit_mask = 6;
      return 0;
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&source->Error, data, length);
    // Once the source exists, its state belongs to libzip, and this command is where it is
    // deleted.
    case ZIP_SOURCE_FREE:
      zip_error_fini(&source->Error);
      delete source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default:
      zip_error_set(&source->Error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_flags_t FlagsOf(NameCoding coding) {
  switch (coding) {
    case NameCoding::Cp437: return ZIP_FL_ENC_CP437;
    case NameCoding::Utf8: return ZIP_FL_ENC_UTF_8;
    case NameCoding::Guess: break;
  }
  return ZIP_FL_ENC_GUESS;
}

[[noreturn]] void Refused(zip_t* archive, const std::string& what) {
  // Copied before the discard, because the message belongs to the archive that zip_discard frees.
  const std::string why = zip_strerror(archive);
  zip_discard(archive);
  throw std::runtime_error("making a test archive: " + what + ": " + why);
}

}  // namespace

// Encrypted, Link, Raw and Unsized start from this and then change entries_.back(), so it must
// append the new entry at the end.
ZipMaker& ZipMaker::File(const std::string& name, const std::string& bytes, NameCoding coding, bool stored) {
  auto e = std::make_shared<Entry>();
  e->Name = name;
  e->Bytes = bytes;
  e->Coding = coding;
  e->Stored = stored;
  entries_.push_back(std::move(e));
  return *this;
}

ZipMaker& ZipMaker::Folder(const std::string& name) {
  auto e = std::make_shared<Entry>();
  e->Is = Entry::Kind::Folder;
  e->Name = name;
  entries_.push_back(std::move(e));
  return *this;
}

ZipMaker& ZipMaker::Encrypted(const std::string& name, const std::string& bytes) {
  File(name, bytes);
  entries_.back()->Is = Entry::Kind::Encrypted;
  return *this;
}

ZipMaker& ZipMaker::Link(const std::string& name, const std::string& target) {
  File(name, target, NameCoding::Guess, true);
  entries_.back()->Is = Entry::Kind::Link;
  return *this;
}

// Size and CRC are passed on as claimed, without a check against the compressed bytes.
ZipMaker& ZipMaker::Raw(const std::string& name, const std::string& compressed, int method, uint64_t size,
                        uint32_t crc) {
  File(name, compressed);
  Entry& e = *entries_.back();
  e.Is = Entry::Kind::Raw;
  e.Method = method;
  e.Size = size;
  e.Crc = crc;
  return *this;
}

ZipMaker& ZipMaker::Packed(const std::string& name, const std::string& original, const std::string& compressed,
                           int method, uint16_t flags, bool encrypted) {
  Raw(name, compressed, method, original.size(), Crc(original));
  entries_.back()->Flags = flags;
  entries_.back()->Locked = encrypted;
  return *this;
}

ZipMaker& ZipMaker::Unsized(const std::string& name, const std::string& bytes) {
  File(name, bytes);
  entries_.back()->Is = Entry::Kind::Unsized;
  return *this;
}

ZipMaker& ZipMaker::Deflated(const std::string& name, const std::string& bytes, bool badCrc,
                             std::optional<uint64_t> claimedSize) {
  // A bad CRC differs from the true one in its lowest bit alone.
  return Raw(name, Deflate(bytes, true), ZIP_CM_DEFLATE, claimedSize.value_or(bytes.size()),
             Crc(bytes) ^ (badCrc ? 1u : 0u));
}

// Describes a large entry while holding no more than about a mebibyte of it uncompressed.
ZipMaker& ZipMaker::Repeated(const std::string& name, char byte, uint64_t size) {
  auto e = std::make_shared<Entry>();
  e->Is = Entry::Kind::Repeated;
  e->Name = name;
  e->Method = ZIP_CM_DEFLATE;
  e->Size = size;
  const std::string whole(Mebibyte, byte);
  const uint64_t rest = size % Mebibyte;
  // The last piece is empty only for size 0. For 3 MiB, rest is 0, so Pieces is 2 and the last
  // piece is a whole mebibyte; for 2.5 MiB, Pieces is also 2 and the last piece is 512 KiB.
  e->Pieces = size / Mebibyte - (rest == 0 && size > 0 ? 1 : 0);
  const std::string last = rest == 0 && size > 0 ? whole : std::string(rest, byte);
  e->Piece = Deflate(whole, false);
  e->LastPiece = Deflate(last, true);
  uLong crc = Crc(whole), total = 0;
  // Joins the CRCs of the pieces from their lengths, without going over the data again. The 0 that
  // total starts from is the CRC of no bytes.
  for (uint64_t i = 0; i < e->Pieces; ++i) total = crc32_combine(total, crc, z_off_t(Mebibyte));
  e->Crc = uint32_t(crc32_combine(total, Crc(last), z_off_t(last.size())));
  entries_.push_back(std::move(e));
  return *this;
}

void ZipMaker::Write(const std::filesystem::path& path,
                     const std::vector<std::pair<std::string, std::string>>& patches) const {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("making a test archive: cannot create " + path.string());
  for (const std::shared_ptr<Entry>& entry : entries_) {
    const Entry& e = *entry;
    zip_int64_t index = -1;
    if (e.Is == Entry::Kind::Folder) {
      index = zip_dir_add(archive, e.Name.c_str(), FlagsOf(e.Coding));
    } else {
      zip_source_t* source = nullptr;
      if (e.Is == Entry::Kind::Raw || e.Is == Entry::Kind::Repeated || e.Is == Entry::Kind::Unsized) {
        auto* raw = new RawSource{&e, 0, 0, {}};
        zip_error_init(&raw->Error);
        source = zip_source_function(archive, ServeRaw, raw);
        // No source was made, so nothing else will free the state.
        if (source == nullptr) {
          zip_error_fini(&raw->Error);
          delete raw;
        }
      } else {
        // The final 0 tells libzip not to free the buffer, which stays the entry's.
        source = zip_source_buffer(archive, e.Bytes.data(), e.Bytes.size(), 0);
      }
      if (source == nullptr) Refused(archive, e.Name);
      index = zip_file_add(archive, e.Name.c_str(), source, FlagsOf(e.Coding));
      // zip_file_add takes over the source only when it succeeds. Freeing it here also deletes a
      // RawSource, through ZIP_SOURCE_FREE.
      if (index < 0) zip_source_free(source);
    }
    if (index < 0) Refused(archive, e.Name);
    const auto i = zip_uint64_t(index);
    bool done = zip_file_set_mtime(archive, i, Date, 0) == 0;
    // Each further step runs only if those before it succeeded, so Refused reports the first
    // failure.
    if (e.Stored) done = done && zip_set_file_compression(archive, i, ZIP_CM_STORE, 0) == 0;
    if (e.Is == Entry::Kind::Encrypted || e.Locked)
      done = done && zip_file_set_encryption(archive, i, ZIP_EM_TRAD_PKWARE, "secret") == 0;
    // The upper 16 bits of the attributes hold the Unix mode, whose file type marks a link; the
    // entry's bytes are the target.
    if (e.Is == Entry::Kind::Link)
      done = done && zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16) == 0;
    if (!done) Refused(archive, e.Name);
  }
  // The file is written here, so a source's failure shows up only now. A failed close leaves the
  // archive open for Refused to discard.
  if (zip_close(archive) != 0) Refused(archive, "closing it");
  if (patches.empty()) return;
  std::string bytes = ReadFile(path);
  for (const auto& [from, to] : patches) {
    // Another length would shift the offsets recorded in the archive.
    if (from.size() != to.size()) throw std::invalid_argument("a patch must keep the length");
    // Replaces each occurrence, so a name changes in both the local header and the central
    // directory. The search goes on behind the replacement, and later patches see the results of
    // earlier ones.
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
      bytes.replace(at, from.size(), to);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ZipMaker::Bytes(const std::vector<std::pair<std::string, std::string>>& patches) const {
  TempDir dir;
  Write(dir.Path() / "made.zip", patches);
  // The result is read before dir is destroyed and takes the file with it.
  return ReadFile(dir.Path() / "made.zip");
}

}  // namespace testing_support
