// Files opened for reading: text lines and exact block reads, through a
// buffer of the device's own (a file is never read whole at open).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/DosDevice.h"

namespace pc {

namespace {

// Handles run from 5 to 254, so at most 250 files are open at once.
constexpr FileHandle FirstHandle = 5;  // 0-4 are DOS's own standard handles
constexpr FileHandle LastHandle = 254;
constexpr std::size_t TextBufferBytes = 16384;
constexpr int EndOfFile = 0x1A;
// Lies outside 0 to 255, the range Peek gives for real bytes, so a 0xFF byte in a file is not
// taken for the end.
constexpr int NoByte = -1;

// Maps errno to a DOS error. ELOOP counts as not found because open with O_NOFOLLOW reports it
// when the last part of the path is a link.
uint8_t OpenError(int error) {
  switch (error) {
    case ENOENT:
    case ELOOP:
    case ENOTDIR: return DosFileNotFound;
    case EMFILE:
    case ENFILE: return DosTooManyOpenFiles;
    default: return DosAccessDenied;
  }
}

// read() that goes on after signals; -1 on an error.
ssize_t ReadSome(int fd, char* into, std::size_t count) {
  for (;;) {
    const ssize_t got = read(fd, into, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

uint8_t DosDevice::OpenText(std::string_view name, FileHandle& file) { return Open(name, file); }
uint8_t DosDevice::OpenFile(std::string_view name, FileHandle& file) { return Open(name, file); }

// An anonymous file in memory, so that the file services below read it as
// they read any other.
uint8_t DosDevice::OpenInMemory(int index, int& fd) {
  const std::string& bytes = memoryFiles_[std::size_t(index)].Bytes;
  fd = memfd_create("kestrel-memory-file", MFD_CLOEXEC);
  if (fd < 0) return DosTooManyOpenFiles;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return DosAccessDenied;
    }
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    done += std::size_t(n);
  }
  // Writing left the offset at the end; without this the first read would find no bytes.
  lseek(fd, 0, SEEK_SET);
  memoryOpened_[std::size_t(index)] = true;
  return DosOk;
}

// On failure file stays 0 and no descriptor is left open. A memory file is looked for first and
// hides a host file of the same name.
uint8_t DosDevice::Open(std::string_view name, FileHandle& file) {
  file = 0;
  int fd = -1;
  if (const int memory = InMemory(name); memory >= 0) {
    if (const uint8_t error = OpenInMemory(memory, fd)) return error;
  } else {
    std::string host;
    int drive = 0;
    if (const uint8_t error = ResolveFile(name, host, drive)) return error;
    // realpath allocates the result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(host.c_str(), nullptr), &std::free);
    if (!real) return OpenError(errno);
    const std::string& root = drives_[std::size_t(drive)].Root;
    const std::string target = real.get();
    // The slash after root stops a sibling from matching: with root "/srv/c", "/srv/cd/x" is
    // refused. Root "/" needs its own case, since "//" would match no resolved path.
    if (!(root == "/" || target == root || target.rfind(root + "/", 0) == 0)) return DosFileNotFound;
    // The resolved path itself, no link followed, and no wait on anything that
    // is not a plain file.
    fd = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OpenError(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return DosAccessDenied;
    }
    // O_NONBLOCK was wanted only for the open itself; reads go on in blocking mode.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  // Takes the lowest free handle, so a closed number is used again by a later open.
  FileHandle handle = FirstHandle;
  while (files_.count(handle) != 0 && handle <= LastHandle) ++handle;
  if (handle > LastHandle) {
    close(fd);
    return DosTooManyOpenFiles;
  }
  File& opened = files_[handle];
  opened.Fd = fd;
  opened.Name = Describe(name);
  file = handle;
  return DosOk;
}

DosDevice::File* DosDevice::FileOf(FileHandle file) {
  const auto it = files_.find(file);
  return it == files_.end() ? nullptr : &it->second;
}

const DosDevice::File* DosDevice::FileOf(FileHandle file) const {
  const auto it = files_.find(file);
  return it == files_.end() ? nullptr : &it->second;
}

std::string DosDevice::NameOf(FileHandle file) const {
  const File* f = FileOf(file);
  return f ? f->Name : "handle " + std::to_string(file);
}

// Gives the next byte without consuming it; callers advance Pos themselves. The buffer is refilled
// only once used up, and a failed refill leaves Pos equal to Len, so the next call tries again.
uint8_t DosDevice::Peek(File& file, int& c) {
  if (file.Pos == file.Len) {
    file.Buffer.resize(TextBufferBytes);
    const ssize_t got = ReadSome(file.Fd, file.Buffer.data(), file.Buffer.size());
    if (got < 0) return DosReadFault;
    file.Pos = 0;
    file.Len = std::size_t(got);
  }
  c = file.Pos < file.Len ? static_cast<unsigned char>(file.Buffer[file.Pos]) : NoByte;
  return DosOk;
}

uint8_t DosDevice::TextEof(FileHandle file, bool& eof) {
  File* f = FileOf(file);
  if (f == nullptr) return DosInvalidHandle;
  int c = 0;
  if (const uint8_t error = Peek(*f, c)) return error;
  eof = c == NoByte || c == EndOfFile;
  return DosOk;
}

// Stops before the line end and leaves it for TextSkipLine. With "ABCD" and max 3, the first call
// gives "ABC" and the next "D"; at a line end, further calls give empty text.
uint8_t DosDevice::TextRead(FileHandle file, std::size_t max, std::string& text) {
  text.clear();
  File* f = FileOf(file);
  if (f == nullptr) return DosInvalidHandle;
  while (text.size() < max) {
    int c = 0;
    if (const uint8_t error = Peek(*f, c)) return error;
    if (c == NoByte || c == '\r' || c == '\n' || c == EndOfFile) break;
    text += char(c);
    ++f->Pos;
  }
  return DosOk;
}

uint8_t DosDevice::TextSkipLine(FileHandle file) {
  File* f = FileOf(file);
  if (f == nullptr) return DosInvalidHandle;
  for (;;) {
    int c = 0;
    if (const uint8_t error = Peek(*f, c)) return error;
    if (c == NoByte || c == EndOfFile) return DosOk;  // the end stays where it is
    ++f->Pos;
    if (c == '\n') return DosOk;
    if (c == '\r') {
      // Peek again, not a look into the buffer, because CR may have been its last byte and LF then
      // comes with the refill.
      if (const uint8_t error = Peek(*f, c)) return error;
      if (c == '\n') ++f->Pos;  // CR LF is one line end
      return DosOk;
    }
  }
}

uint8_t DosDevice::FileSize(FileHandle file, uint32_t& size) const {
  const File* f = FileOf(file);
  if (f == nullptr) return DosInvalidHandle;
  struct stat st {};
  if (fstat(f->Fd, &st) != 0) return DosReadFault;
  // The size is capped, not wrapped: a 5 GiB file reports 0xFFFFFFFF.
  size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(st.st_size);
  return DosOk;
}

uint8_t DosDevice::BlockRead(FileHandle file, void* buffer, uint16_t count) {
  File* f = FileOf(file);
  if (f == nullptr) return DosInvalidHandle;
  char* into = static_cast<char*>(buffer);
  // Bytes already buffered by text reads come first, as the descriptor's offset is past them. With
  // 4 left and count 10, 4 are copied and 6 read directly.
  std::size_t done = std::min<std::size_t>(count, f->Len - f->Pos);
  if (done > 0) std::memcpy(into, f->Buffer.data() + f->Pos, done);
  f->Pos += done;
  while (done < count) {
    const ssize_t got = ReadSome(f->Fd, into + done, count - done);
    if (got < 0) return DosReadFault;
    // The bytes before the end are already in the caller's buffer and stay consumed.
    if (got == 0) return DosReadPastEnd;
    done += std::size_t(got);
  }
  return DosOk;
}

uint8_t DosDevice::Close(FileHandle file) {
  File* f = FileOf(file);
  if (f == nullptr) return DosInvalidHandle;
  const int result = close(f->Fd);
  // The entry goes even when close fails, so the handle is free again either way; f must not be
  // used after this.
  files_.erase(file);
  return result == 0 ? DosOk : DosAccessDenied;
}

}  // namespace pc
