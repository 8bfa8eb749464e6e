// The archives the virtual PC reads as drives and as folders: told apart by
// their first bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pc {

enum class ArchiveFormat { None, Zip, Lha, Rar, SevenZip };

// How many first bytes tell them apart.
constexpr std::size_t ArchiveSignatureBytes = 8;

// The format whose signature the first bytes are; None for any other.
ArchiveFormat ArchiveFormatOf(std::string_view first);
// The format a name's extension names (".zip", ".lzh", ".lha", ".rar", ".7z", any case).
ArchiveFormat ArchiveFormatNamed(std::string_view name);
// The formats this build reads, for --version: "ZIP, LHA, RAR 4 and 5, 7z".
std::string ArchiveFormatsRead();
bool Readable(ArchiveFormat format);

}  // namespace pc
