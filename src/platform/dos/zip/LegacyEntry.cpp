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
  LegacyFile(std::shared_ptr<zip_t> archive, zip_file_t* file, int32_t method, uint16_t flags, uint64_t size,
             uint32_t crc)
      : archive_(std::move(archive)), file_(file), size_(size), crc_(crc), bits_(*this) {
    if (method == 1) decoder_.emplace<Unshrink>(bits_);
    else if (method == 6) decoder_.emplace<Explode>(bits_, flags);
    else decoder_.emplace<Unreduce>(bits_, method - 1);
  }
  ~LegacyFile() override { Close(); }

  long Read(char* into, std::size_t count) override {
    if (file_ == nullptr || failed_) return -1;
    const std::size_t n = std::size_t(std::min<uint64_t>(count, size_ - position_));
    auto* bytes = reinterpret_cast<uint8_t*>(into);
    const bool read = std::visit([&](auto& d) {
      if constexpr (std::is_same_v<std::decay_t<decltype(d)>, std::monostate>) return false;
      else return d.Read(bytes, n);
    }, decoder_);
    if (!read) return Fail(bits_.SourceFailed() ? DosReadFault : DosDataError,
                           bits_.SourceFailed() ? sourceWhy_ : "its compressed data is damaged");
    for (std::size_t done = 0; done < n;) {  // crc32 counts in uInt
      const auto piece = uInt(std::min<std::size_t>(n - done, 1u << 30));
      running_ = crc32(running_, bytes + done, piece);
      done += piece;
    }
    position_ += n;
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
  bool Close() override {
    if (file_ != nullptr) zip_fclose(file_);
    file_ = nullptr;
    return true;
  }

 private:
  long Fill(uint8_t* into, std::size_t count) override {
    const zip_int64_t got = zip_fread(file_, into, count);
    if (got < 0) sourceWhy_ = zip_error_strerror(zip_file_get_error(file_));
    return long(got);
  }
  long Fail(uint8_t error, std::string why) {
    failed_ = true;
    error_ = error;
    why_ = std::move(why);
    return -1;
  }

  std::shared_ptr<zip_t> archive_;
  zip_file_t* file_;
  uint64_t size_;
  uint32_t crc_;
  uint64_t position_ = 0;
  uLong running_ = crc32(0, nullptr, 0);
  BitInput bits_;
  std::variant<std::monostate, Unshrink, Unreduce, Explode> decoder_;
  bool failed_ = false;  // a damaged stream stays damaged
  uint8_t error_ = DosReadFault;
  std::string why_, sourceWhy_;
};

}  // namespace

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
  file = std::make_unique<LegacyFile>(std::move(archive), raw, int32_t(st.comp_method), flags, st.size, st.crc);
  return DosOk;
}

}  // namespace pc
