// Which reader takes an archive: ZIP goes to libzip's module, the others to
// libarchive's, each loaded only when an archive of its own is mounted.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Archives.h"
#include "platform/dos/DosTree.h"

namespace pc {

// Tells the format from the opening bytes alone. Input shorter than a signature is no special
// case: substr then gives a shorter view, which compares unequal, so an empty file ends as None.
ArchiveFormat ArchiveFormatOf(std::string_view first) {
  const auto starts = [&](std::string_view with) { return first.substr(0, with.size()) == with; };
  // A local file header, or the end record that is all of an empty archive.
  if (starts(std::string_view("PK\x03\x04", 4)) || starts(std::string_view("PK\x05\x06", 4))) return ArchiveFormat::Zip;
  // The lengths are written out because both signatures end in a NUL, which a string_view made
  // from the bare literal would drop. RAR 4 has the seven bytes, RAR 5 the eight.
  if (starts(std::string_view("Rar!\x1a\x07\x00", 7)) || starts(std::string_view("Rar!\x1a\x07\x01\x00", 8)))
    return ArchiveFormat::Rar;
  if (starts(std::string_view("7z\xbc\xaf\x27\x1c", 6))) return ArchiveFormat::SevenZip;
  // An LHA header's method, "-lh5-", after its size and checksum bytes.
  if (first.size() >= 7 && first[2] == '-' && first[3] == 'l' && (first[4] == 'h' || first[4] == 'z') &&
      first[6] == '-')
    return ArchiveFormat::Lha;
  return ArchiveFormat::None;
}

ArchiveFormat ArchiveFormatNamed(std::string_view name) {
  // Only the last dot counts, so "ART.LZH.ZIP" is taken as ZIP. A dot in a folder's name does no
  // harm: "a.zip/file" gives "zip/file", which matches nothing.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return ArchiveFormat::None;
  std::string extension(name.substr(dot + 1));
  // Folds ASCII letters only, whatever the locale; other bytes stay as they are.
  for (char& c : extension) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  if (extension == "zip") return ArchiveFormat::Zip;
  if (extension == "lzh" || extension == "lha") return ArchiveFormat::Lha;
  if (extension == "rar") return ArchiveFormat::Rar;
  if (extension == "7z") return ArchiveFormat::SevenZip;
  return ArchiveFormat::None;
}

// Must agree with the branches in MountArchiveFile and MountArchiveBytes: without libarchive, ZIP
// is the one format that has a reader.
bool Readable(ArchiveFormat format) {
#ifdef KESTREL_HAVE_LIBARCHIVE
  return format != ArchiveFormat::None;
#else
  return format == ArchiveFormat::Zip;
#endif
}

std::string ArchiveFormatsRead() {
#ifdef KESTREL_HAVE_LIBARCHIVE
  return "ZIP, LHA/LZH, RAR 4 and 5, 7z";
#else
  return "ZIP";
#endif
}

namespace {

// Called only in a build without libarchive, hence maybe_unused. The callers have already sent
// None and ZIP elsewhere, so whatever is neither LHA nor RAR here is 7z.
[[maybe_unused]] ArchiveMount Unreadable(ArchiveFormat format) {
  const char* name = format == ArchiveFormat::Lha ? "an LHA" : format == ArchiveFormat::Rar ? "a RAR" : "a 7z";
  return ArchiveMount{nullptr, std::string(name) + " archive, which this build of Kestrel cannot read (built without libarchive)",
                      0, 0, {}};
}

// The contents outrank the name: a RAR archive called "art.zip" is still RAR. The extension
// decides only when the opening bytes match no signature.
ArchiveFormat FormatOf(std::string_view first, std::string_view name) {
  const ArchiveFormat format = ArchiveFormatOf(first);
  return format != ArchiveFormat::None ? format : ArchiveFormatNamed(name);
}

}  // namespace

ArchiveMount MountArchiveFile(const std::string& path) {
  char first[ArchiveSignatureBytes] = {};
  ssize_t got = 0;
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    // Checked on the open descriptor, so the file tested is the very one read from. Anything but a
    // regular file is left unread.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      do got = read(fd, first, sizeof first); while (got < 0 && errno == EINTR);
    }
    close(fd);
  }
  // After a failed open or read the view is empty, and the name alone picks the reader.
  const ArchiveFormat format = FormatOf(std::string_view(first, got > 0 ? std::size_t(got) : 0), path);
  // A file that neither its bytes nor its name identifies goes to the ZIP reader too, so None is
  // not refused here.
  if (format == ArchiveFormat::None || format == ArchiveFormat::Zip) return MountZipFile(path);
#ifdef KESTREL_HAVE_LIBARCHIVE
  return MountLibarchiveFile(path);
#else
  return Unreadable(format);
#endif
}

ArchiveMount MountArchiveBytes(std::string bytes, const std::string& identity) {
  // There is no file name to fall back on, so the signature alone decides; `identity` is only
  // passed along. The format must be settled before the bytes are moved into a reader.
  const ArchiveFormat format = ArchiveFormatOf(std::string_view(bytes).substr(0, ArchiveSignatureBytes));
  if (format == ArchiveFormat::None || format == ArchiveFormat::Zip) return MountZipBytes(std::move(bytes), identity);
#ifdef KESTREL_HAVE_LIBARCHIVE
  return MountLibarchiveBytes(std::move(bytes), identity);
#else
  return Unreadable(format);
#endif
}

}  // namespace pc
