/*
 * Opens a ZIP entry packed by shrinking, reducing or imploding and serves its unpacked bytes as a
 * DOS file. libzip hands over the entry's compressed bytes as stored; they pass through Fill into
 * the bit reader, and from there the chosen decoder writes straight into the caller's buffer. The
 * CRC is therefore kept here and compared when a read reaches the end. A step back starts a new
 * pass, with the handle, decoder and CRC all begun again, while a failed read ends the file's use
 * for good.
 */
#include "platform/dos/zip/LegacyEntry.h"

#include <zlib.h>

#include <algorithm>
#include <type_traits>
#include <variant>

#include "platform/dos/DosDevice.h"
#include "platform/dos/zip/BitInput.h"
#include "platform/dos/zip/Explode.h"
#include "platform/dos/zip/Unreduce.h"
#include "platform/dos/zip/Unshrink.h"

namespace pc {

namespace {

// The general-purpose flags, which zip_stat does not give: implode's
// window and trees are told by two of them.
bool GeneralPurposeFlags(zip_t* archive, zip_uint64_t index, uint16_t& flags) {
  // The source is never opened or read; it exists only to be asked for the entry's attributes.
  zip_source_t* entry = zip_source_zip(archive, archive, index, ZIP_FL_COMPRESSED, 0, -1);
  if (entry == nullptr) return false;
  zip_file_attributes_t attributes;
  zip_file_attributes_init(&attributes);
  const bool known = zip_source_get_file_attributes(entry, &attributes) == 0 &&
                     (attributes.valid & ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS);
  zip_source_free(entry);
  flags = attributes.general_purpose_bit_flags;
  return known;
}

class LegacyFile : public DosFileSource, CompressedBytes {
 public:
  // Takes over the open handle, which Close gives back. The bit reader is built over this very
  // object, whose Fill supplies its bytes.
  LegacyFile(std::shared_ptr<zip_t> archive, zip_uint64_t index, zip_file_t* file, int32_t method, uint16_t flags,
             uint64_t size, uint32_t crc)
      : archive_(std::move(archive)), index_(index), file_(file), method_(method), flags_(flags), size_(size),
        crc_(crc), decoding_(std::make_unique<Decoding>(static_cast<CompressedBytes&>(*this), method, flags)) {}
  ~LegacyFile() override { Close(); }

  long Read(char* into, std::size_t count) override {
    if (file_ == nullptr || failed_) return -1;
    // With 10 bytes left, a request for 64 becomes 10, and at the end it becomes 0. Since
    // position_ never passes size_, the subtraction cannot wrap.
    const std::size_t n = std::size_t(std::min<uint64_t>(count, size_ - position_));
    auto* bytes = reinterpret_cast<uint8_t*>(into);
    // A decoder fills all n bytes or fails, so there are no short counts to handle. The monostate
    // branch is there only so that every alternative compiles.
    const bool read = std::visit([&](auto& d) {
      if constexpr (std::is_same_v<std::decay_t<decltype(d)>, std::monostate>) return false;
      else return d.Read(bytes, n);
    }, decoding_->Decoder);
    const bool sourceFailed = decoding_->Bits.SourceFailed();
    if (!read) return Fail(sourceFailed ? DosReadFault : DosDataError,
                           sourceFailed ? sourceWhy_ : "its compressed data is damaged");
    for (std::size_t done = 0; done < n;) {  // crc32 counts in uInt
      const auto piece = uInt(std::min<std::size_t>(n - done, 1u << 30));
      running_ = crc32(running_, bytes + done, piece);
      done += piece;
    }
    position_ += n;
    // The sum covers every byte from the start, so it can be compared only once the last one is
    // in. At the end n is 0, and the check is not repeated.
    if (n > 0 && position_ == size_ && running_ != crc_)
      return Fail(DosDataError, "its CRC does not match: the archive is damaged");
    return long(n);
  }
  uint8_t ReadError(std::string& why) const override {
    why = why_;
    return error_;
  }
  bool Size(uint64_t& size) const override {
    size = size_;
    return true;
  }
  // As a deflated entry: the stream is read forward to the offset, and a
  // step back unpacks it again from its start (a record at the end is
  // sought that way).
  bool Seek(uint64_t offset) override {
    if (failed_) return false;
    if (offset < position_) {
      if (file_ != nullptr) zip_fclose(file_);
      file_ = zip_fopen_index(archive_.get(), index_, ZIP_FL_COMPRESSED);
      if (file_ == nullptr) {
        zip_error_clear(archive_.get());
        return false;
      }
      // A decoder's window and codes belong to one pass, so they are replaced whole along with the
      // handle.
      decoding_ = std::make_unique<Decoding>(static_cast<CompressedBytes&>(*this), method_, flags_);
      position_ = 0;
      running_ = crc32(0, nullptr, 0);
    }
    return ReadForwardTo(*this, position_, offset, size_);
  }
  bool Close() override {
    if (file_ != nullptr) zip_fclose(file_);
    file_ = nullptr;
    return true;
  }

 private:
  long Fill(uint8_t* into, std::size_t count) override {
    const zip_int64_t got = zip_fread(file_, into, count);
    // The text is copied now because the error belongs to the handle, which may be closed before
    // ReadError is called.
    if (got < 0) sourceWhy_ = zip_error_strerror(zip_file_get_error(file_));
    return long(got);
  }
  long Fail(uint8_t error, std::string why) {
    failed_ = true;
    error_ = error;
    why_ = std::move(why);
    return -1;
  }

  // The bits and the decoder of one pass through the stream.
  struct Decoding {
    Decoding(CompressedBytes& from, int32_t method, uint16_t flags) : Bits(from) {
      // Reducing is methods 2 to 5, and its decoder takes the factor, 1 to 4: method 4 gives 3.
      if (method == 1) Decoder.emplace<Unshrink>(Bits);
      else if (method == 6) Decoder.emplace<Explode>(Bits, flags);
      else Decoder.emplace<Unreduce>(Bits, method - 1);
    }
    // Declared before Decoder, which refers to it, so it is built first and destroyed last.
    BitInput Bits;
    std::variant<std::monostate, Unshrink, Unreduce, Explode> Decoder;
  };

  std::shared_ptr<zip_t> archive_;
  zip_uint64_t index_;
  zip_file_t* file_;
  int32_t method_;
  uint16_t flags_;
  uint64_t size_;
  uint32_t crc_;
  uint64_t position_ = 0;
  uLong running_ = crc32(0, nullptr, 0);
  std::unique_ptr<Decoding> decoding_;
  bool failed_ = false;  // a damaged stream stays damaged
  uint8_t error_ = DosReadFault;
  std::string why_, sourceWhy_;
};

}  // namespace

// The caller has already found the method to be a legacy one. `file` is set only when DosOk is
// returned; otherwise `why` holds the reason.
uint8_t OpenLegacyEntry(std::shared_ptr<zip_t> archive, zip_uint64_t index, std::unique_ptr<DosFileSource>& file,
                        std::string& why) {
  zip_stat_t st;
  uint16_t flags = 0;
  if (zip_stat_index(archive.get(), index, 0, &st) != 0 || !GeneralPurposeFlags(archive.get(), index, flags)) {
    why = zip_strerror(archive.get());
    zip_error_clear(archive.get());
    return DosReadFault;
  }
  // Traditional encryption would need a password the program cannot give.
  if ((flags & 1) || ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)) {
    why = "it is encrypted";
    return DosAccessDenied;
  }
  zip_file_t* raw = zip_fopen_index(archive.get(), index, ZIP_FL_COMPRESSED);
  if (raw == nullptr) {
    why = zip_strerror(archive.get());
    zip_error_clear(archive.get());
    return DosReadFault;
  }
  file = std::make_unique<LegacyFile>(std::move(archive), index, raw, int32_t(st.comp_method), flags, st.size, st.crc);
  return DosOk;
}

}  // namespace pc
