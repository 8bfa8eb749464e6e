// Files opened for reading: text lines and exact block reads, through a
// buffer of the device's own (a file is never read whole at open), from
// whatever source the drive's tree opened.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dos/DosDevice.h"

namespace pc {

namespace {

constexpr FileHandle FirstHandle = 5;  // 0-4 are DOS's own standard handles
// Handles 5 to 254 leave room for 250 files open at a time.
constexpr FileHandle LastHandle = 254;
constexpr std::size_t TextBufferBytes = 16384;
// Ends a file for the text calls only; Read and BlockRead pass this byte through as data.
constexpr int EndOfFile = 0x1A;
// Lies outside 0 to 255, so the end of the source can't be mistaken for a byte 0xFF.
constexpr int NoByte = -1;

// A memory file, read as any other.
class BytesSource : public DosFileSource {
 public:
  explicit BytesSource(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
  long Read(char* into, std::size_t count) override {
    // The subtraction can't wrap, because pos_ never goes beyond the size; at the end it yields 0,
    // which callers take as end of file.
    const std::size_t n = std::min(count, bytes_->size() - pos_);
    std::memcpy(into, bytes_->data() + pos_, n);
    pos_ += n;
    return long(n);
  }
  bool Size(uint64_t& size) const override {
    size = bytes_->size();
    return true;
  }
  bool Seek(uint64_t offset) override {
    // Stops at the end to keep pos_ within the size, as Read needs: in a 10-byte file a seek to 50
    // leaves pos_ at 10.
    pos_ = std::size_t(std::min<uint64_t>(offset, bytes_->size()));
    return true;
  }
  bool Close() override { return true; }

 private:
  // Shared ownership keeps the bytes alive for as long as the file is open.
  std::shared_ptr<const std::string> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

uint8_t DosDevice::OpenText(std::string_view name, FileHandle& file) { return Open(name, file); }
uint8_t DosDevice::OpenFile(std::string_view name, FileHandle& file) { return Open(name, file); }

// A memory file takes precedence, and the name is then not looked up on a drive. On any failure
// the handle stays 0 and no table entry is left.
uint8_t DosDevice::Open(std::string_view name, FileHandle& file) {
  file = 0;
  failureReason_.clear();
  const int memory = InMemory(name);
  TreePath path;
  int drive = 0;
  if (memory < 0) {
    if (const uint8_t error = ResolveFile(name, path, drive)) return error;
  }
  // The lowest free number wins, so closed handles are reused: with 5 and 7 open the next is 6.
  // With all taken the loop stops at 255, which is refused.
  FileHandle handle = FirstHandle;
  while (files_.count(handle) != 0 && handle <= LastHandle) ++handle;
  if (handle > LastHandle) return DosTooManyOpenFiles;
  std::unique_ptr<DosFileSource> source;
  if (memory >= 0) {
    source = std::make_unique<BytesSource>(memoryFiles_[std::size_t(memory)].Bytes.Shared());
    memoryOpened_[std::size_t(memory)] = true;
  } else if (const uint8_t error = drives_[std::size_t(drive)].Tree->Open(path, source, failureReason_)) {
    return error;
  }
  // Entered only once the source is open, since FileOf treats any entry as an open file with a
  // source.
  File& opened = files_[handle];
  opened.Source = std::move(source);
  opened.Name = Describe(name);
  file = handle;
  return DosOk;
}

// The pointer stays valid while other files are opened or closed, as map elements don't move; only
// erasing this handle ends it.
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

uint8_t DosDevice::ReadFailure(const File& file) {
  failureReason_.clear();
  return file.Source->ReadError(failureReason_);
}

// Shows the next byte without taking it; the caller advances Pos to consume it. An empty buffer is
// refilled first, and a failed refill leaves Pos and Len equal, so the next call tries the source
// again.
uint8_t DosDevice::Peek(File& file, int& c) {
  if (file.Pos == file.Len) {
    file.Buffer.resize(TextBufferBytes);
    const long got = file.Source->Read(file.Buffer.data(), file.Buffer.size());
    if (got < 0) return ReadFailure(file);
    file.Pos = 0;
    file.Len = std::size_t(got);
    file.Taken += uint64_t(got);
  }
  c = file.Pos < file.Len ? static_cast<unsigned char>(file.Buffer[file.Pos]) : NoByte;
  return DosOk;
}

uint8_t DosDevice::TextEof(FileHandle file, bool& eof) {
  failureReason_.clear();
  File* f = FileOf(file);
  if (f == nullptr) return DosInvalidHandle;
  int c = 0;
  if (const uint8_t error = Peek(*f, c)) return error;
  eof = c == NoByte || c == EndOfFile;
  return DosOk;
}

// Stops before the line end and leaves it unread, so further calls give empty text until
// TextSkipLine. With max 3, "HELLO" comes as "HEL", then "LO". After a read error, text holds what
// came before it.
uint8_t DosDevice::TextRead(FileHandle file, std::size_t max, std::string& text) {
  failureReason_.clear();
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
  failureReason_.clear();
  File* f = FileOf(file);
  if (f == nullptr) return DosInvalidHandle;
  for (;;) {
    int c = 0;
    if (const uint8_t error = Peek(*f, c)) return error;
    if (c == NoByte || c == EndOfFile) return DosOk;  // the end stays where it is
    ++f->Pos;
    if (c == '\n') return DosOk;
    if (c == '\r') {
      // Peek may refill here, so a CR as the last buffered byte still pairs with an LF that opens
      // the next block.
      if (const uint8_t error = Peek(*f, c)) return error;
      if (c == '\n') ++f->Pos;  // CR LF is one line end
      return DosOk;
    }
  }
}

uint8_t DosDevice::FileSize(FileHandle file, uint32_t& size) const {
  failureReason_.clear();
  const File* f = FileOf(file);
  if (f == nullptr) return DosInvalidHandle;
  uint64_t bytes = 0;
  if (!f->Source->Size(bytes)) return DosReadFault;
  size = bytes > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(bytes);
  return DosOk;
}

// A block read is a handle read that must fill the whole block.
uint8_t DosDevice::BlockRead(FileHandle file, void* buffer, uint16_t count) {
  uint16_t got = 0;
  const uint8_t result = Read(file, buffer, count, got);
  if (result != DosOk) return result;
  // The bytes before the end have been copied and passed by then: with 3 left and a count of 128,
  // the buffer gets 3 and the result is 100.
  return got < count ? DosReadPastEnd : DosOk;
}

uint8_t DosDevice::Read(FileHandle file, void* buffer, uint16_t count, uint16_t& got) {
  failureReason_.clear();
  got = 0;
  File* f = FileOf(file);
  if (f == nullptr) return DosInvalidHandle;
  char* into = static_cast<char*>(buffer);
  // Bytes the text calls buffered but didn't consume come first, so text and block reads can
  // alternate on one handle.
  std::size_t done = std::min<std::size_t>(count, f->Len - f->Pos);
  if (done > 0) std::memcpy(into, f->Buffer.data() + f->Pos, done);
  f->Pos += done;
  while (done < count) {
    // A source may deliver less than asked before its end, so only 0 stops the loop.
    const long n = f->Source->Read(into + done, count - done);
    if (n < 0) return ReadFailure(*f);
    if (n == 0) break;
    done += std::size_t(n);
    f->Taken += uint64_t(n);
  }
  got = uint16_t(done);
  return DosOk;
}

uint8_t DosDevice::Seek(FileHandle file, int32_t offset, SeekOrigin origin, uint32_t& position) {
  failureReason_.clear();
  File* f = FileOf(file);
  if (f == nullptr) return DosInvalidHandle;
  // The source is ahead of the reader by the unread bytes: with 16384 taken and buffered and Pos
  // at 100, the position is 16384 - 16284 = 100.
  const uint64_t now = f->Taken - (f->Len - f->Pos);
  int64_t base = 0;
  if (origin == SeekOrigin::Current) {
    base = int64_t(now);
  } else if (origin == SeekOrigin::End) {
    uint64_t size = 0;
    if (!f->Source->Size(size)) return DosReadFault;
    base = int64_t(std::min<uint64_t>(size, 0xFFFFFFFF));
  }
  // Computed in 64 bits so that neither sign nor size overflows: offset -10 from the end of a
  // 100-byte file gives 90. A refused target leaves the file where it was.
  const int64_t target = base + offset;
  if (target < 0) return DosNegativeSeek;
  // DOS counts positions in 32 bits.
  if (target > int64_t(0xFFFFFFFF)) return DosReadFault;
  const uint64_t to = uint64_t(target);
  const uint64_t bufferStart = f->Taken - f->Len;
  if (to >= bufferStart && to <= f->Taken) {
    f->Pos = std::size_t(to - bufferStart);  // inside what was read already
  } else {
    f->Pos = f->Len = 0;
    f->Taken = to;
    if (!f->Source->Seek(to)) return ReadFailure(*f);
  }
  position = uint32_t(to);
  return DosOk;
}

uint8_t DosDevice::Close(FileHandle file) {
  failureReason_.clear();
  File* f = FileOf(file);
  if (f == nullptr) return DosInvalidHandle;
  // The result is kept before the entry, and the source with it, is destroyed. The handle is freed
  // even when closing fails.
  const bool closed = f->Source->Close();
  files_.erase(file);
  return closed ? DosOk : DosAccessDenied;
}

}  // namespace pc
