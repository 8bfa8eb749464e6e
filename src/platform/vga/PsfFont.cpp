#include "platform/vga/PsfFont.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace pc {

namespace {

// Console fonts are a few KiB; anything this big is not one (and a
// compressed file must not inflate without bound).
constexpr std::size_t MaxFileBytes = std::size_t(1) << 20;

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

std::string Take(const uint8_t* glyphs, std::size_t available, uint64_t count, uint64_t height, PsfFont& font) {
  if (height == 0 || height > 32) return "glyphs " + std::to_string(height) + " lines high";
  if (count * height > available) return "cut short: " + std::to_string(count) + " glyphs announced, " +
                                         std::to_string(available / height) + " there";
  font.Height = int(height);
  font.Count = int(count);
  font.Glyphs.assign(glyphs, glyphs + count * height);
  return "";
}

}  // namespace

std::string ParsePsf(const uint8_t* data, std::size_t size, PsfFont& font) {
  font = {};
  if (size >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    // PSF1: mode bit 0 gives 512 glyphs; bits 1-2 only announce a Unicode
    // table after the glyphs, which the glyph order makes unnecessary here.
    const uint64_t count = (data[2] & 0x01) ? 512 : 256;
    return Take(data + 4, size - 4, count, data[3], font);
  }
  if (size >= 32 && Le32(data) == 0x864AB572) {
    const uint32_t headerSize = Le32(data + 8), count = Le32(data + 16), glyphBytes = Le32(data + 20),
                   height = Le32(data + 24), width = Le32(data + 28);
    if (headerSize < 32 || headerSize > size) return "damaged PSF2 header";
    if (width != 8) return "glyphs " + std::to_string(width) + " dots wide, not 8";
    if (glyphBytes != height) return "damaged PSF2 header";
    if (count > 65536) return "damaged PSF2 header";
    return Take(data + headerSize, size - headerSize, count, height, font);
  }
  return "not a PSF font file";
}

std::string ReadPsfFile(const std::string& path, PsfFont& font) {
  font = {};
  // Plain files only: reading a FIFO or a device would hang start-up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::string("not found") : std::string(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return "not a regular file";
  }
  // gzdopen reads a plain file as it is; it owns the descriptor from here.
  gzFile in = ::gzdopen(fd, "rb");
  if (in == nullptr) {
    ::close(fd);
    return "cannot be read";
  }
  std::vector<uint8_t> data;
  std::size_t size = 0;
  std::string error;
  for (;;) {
    if (size == data.size()) {
      if (size > MaxFileBytes) break;
      data.resize(size == 0 ? 8192 : size * 2);
    }
    const int n = ::gzread(in, data.data() + size, unsigned(data.size() - size));
    if (n <= 0) break;
    size += std::size_t(n);
  }
  int code = Z_OK;
  const char* message = ::gzerror(in, &code);
  if (code == Z_BUF_ERROR) {
    error = "compressed data cut short";
  } else if (code != Z_OK) {
    // zlib puts the descriptor's name ("<fd:4>: ") before its reason.
    std::string reason = message;
    if (reason.rfind("<fd:", 0) == 0 && reason.find(">: ") != std::string::npos)
      reason.erase(0, reason.find(">: ") + 3);
    error = code == Z_ERRNO ? std::string(std::strerror(errno)) : "damaged compressed data (" + reason + ")";
  } else if (size > MaxFileBytes) {
    error = "too large for a console font";
  }
  ::gzclose(in);
  if (!error.empty()) return error;
  return ParsePsf(data.data(), size, font);
}

}  // namespace pc
