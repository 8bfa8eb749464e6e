// ZIP archives made by the tests themselves, through libzip: plain entries,
// folders, names in code page 437 or UTF-8, encrypted entries, links, and
// entries whose compressed bytes, method and CRC are given as they are (a
// bad CRC, a method nobody unpacks, a huge entry deflated from a stream, the
// methods of PKZIP 1 with their general-purpose flags).
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

enum class NameCoding { Guess, Cp437, Utf8 };

class ZipMaker {
 public:
  // Every entry is dated this (local time), so that listings can check it.
  static constexpr std::time_t Date = 1262347200;  // 1 Jan 2010 12:00 UTC

  ZipMaker& File(const std::string& name, const std::string& bytes, NameCoding coding = NameCoding::Guess,
                 bool stored = false);
  ZipMaker& Folder(const std::string& name);  // "ART/"
  ZipMaker& Encrypted(const std::string& name, const std::string& bytes);
  ZipMaker& Link(const std::string& name, const std::string& target);
  // Written as given: libzip neither compresses nor checks them.
  ZipMaker& Raw(const std::string& name, const std::string& compressed, int method, uint64_t size, uint32_t crc);
  // Compressed by the test (LegacyZip.h), the size and CRC those of
  // `original`; `flags` are general-purpose bits 1 and 2 (implode's window
  // and trees); encrypted as PKZIP 1 did, with a password.
  ZipMaker& Packed(const std::string& name, const std::string& original, const std::string& compressed, int method,
                   uint16_t flags = 0, bool encrypted = false);
  // Deflated by the test, with a wrong CRC, or claiming a size of its own.
  ZipMaker& Deflated(const std::string& name, const std::string& bytes, bool badCrc = false,
                     std::optional<uint64_t> claimedSize = std::nullopt);
  // Given with no size known in advance: libzip writes it with ZIP64 fields.
  ZipMaker& Unsized(const std::string& name, const std::string& bytes);
  // `size` bytes of `byte`, deflated a mebibyte at a time from a stream: the
  // archive holds about a thousandth of it, and making it takes no more.
  ZipMaker& Repeated(const std::string& name, char byte, uint64_t size);

  // Writes the archive; then each `from` in its bytes becomes `to` (of the
  // same length), e.g. to give two entries one name, which libzip refuses.
  void Write(const std::filesystem::path& path,
             const std::vector<std::pair<std::string, std::string>>& patches = {}) const;
  std::string Bytes(const std::vector<std::pair<std::string, std::string>>& patches = {}) const;

  struct Entry;

 private:
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace testing_support
