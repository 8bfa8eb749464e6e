// Archives of the formats libarchive reads, made by the tests: RAR 4 written
// here (no free program writes RAR: stored entries, the format's marker,
// archive and file headers with their CRCs), LHA and 7z by Debian's own
// writers (lha of jlha-utils, 7zz of 7zip), run on a folder of files.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class RarMaker {
 public:
  // Dated this (local time), as ZipMaker's entries are.
  static constexpr std::time_t Date = 1262347200;  // 1 Jan 2010 12:00 UTC

  // Stored (method 30h), with the CRC of the bytes; `name` with "/" between
  // folders, written with "\" as DOS's RAR did.
  RarMaker& File(const std::string& name, const std::string& bytes);
  RarMaker& Folder(const std::string& name);
  // An entry in `method` (31h-35h are RAR's compressed ones) holding `bytes`
  // as they are, `size` bytes unpacked.
  RarMaker& Method(const std::string& name, const std::string& bytes, uint8_t method, uint32_t size);

  std::string Bytes() const;
  void Write(const std::filesystem::path& path) const;

 private:
  struct Entry {
    std::string Name, Bytes;
    bool Folder = false;
    uint8_t Method = 0x30;
    uint32_t Size = 0;
  };
  std::vector<Entry> entries_;
};

// LHA archives of level-0 headers written here, for what Debian's writer
// will not make: entries in any method ("-lh1-") holding the bytes given.
class LhaMaker {
 public:
  LhaMaker& Stored(const std::string& name, const std::string& bytes);  // -lh0-, with its CRC
  LhaMaker& Method(const std::string& name, const std::string& method, const std::string& bytes, uint32_t size);
  std::string Bytes() const;

 private:
  struct Entry {
    std::string Name, Method, Bytes;
    uint32_t Size = 0;
    uint16_t Crc = 0;
  };
  std::vector<Entry> entries_;
};

// The writer a format's test needs; empty when it is installed, else why the
// test is skipped.
std::string MissingWriter(const std::string& program, const std::string& package);

// Runs `program` with `arguments` in `directory`, its output to /dev/null;
// its exit code (-1 when it could not be run).
int RunIn(const std::filesystem::path& directory, const std::string& program, const std::vector<std::string>& arguments);

// An LHA archive (lha a) or a 7z archive (7zz a) of the files given (name
// with "/" between folders, bytes), made in a folder of their own and moved
// to `path`. False when the writer failed.
bool MakeLha(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& files);
bool Make7z(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace testing_support
