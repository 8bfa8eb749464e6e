/*
 * Finds and decodes the 128-byte record at a file's end and the comment lines before it. ReadSauce
 * takes the file's size from a seek to the end, reads the last 128 bytes and hands both to
 * ParseSauce, which does no file access. ReadComments runs only after ParseSauce has accepted the
 * record, and relies on its check that the counted comments fit in the file.
 */
#include "screen/Sauce.h"

#include <cstring>

#include "platform/Platform.h"

namespace {

constexpr uint16_t CommentIdBytes = 5;  // "COMNT"

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Writers pad with blanks or NULs, and C ones leave whatever followed the NUL.
template <std::size_t Max>
void Text(const uint8_t* p, std::size_t size, ShortText<Max>& into) {
  // "AB", two blanks, a NUL and leftovers: the first loop stops at 4, the second trims to 2.
  std::size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  while (n > 0 && p[n - 1] == ' ') --n;
  into.Assign(std::string_view(reinterpret_cast<const char*>(p), n));
}

}  // namespace

bool ParseSauce(const uint8_t* last, uint32_t fileSize, SauceRecord& record) {
  if (fileSize < SauceBytes || std::memcmp(last, "SAUCE", 5) != 0) return false;
  SauceRecord r;
  Text(last + 7, 35, r.Title);
  Text(last + 42, 20, r.Author);
  Text(last + 62, 20, r.Group);
  Text(last + 82, 8, r.Date);
  // Blanks after the signature are a file's own padding, not a record.
  if (r.Title.Empty() && r.Author.Empty() && r.Group.Empty() && r.Date.Empty()) return false;
  // The top byte is widened before its shift, since as an int 80h or more would reach the sign
  // bit.
  r.FileSize = uint32_t(last[90] | last[91] << 8 | last[92] << 16) | uint32_t(last[93]) << 24;
  r.DataType = last[94];
  r.FileType = last[95];
  r.TInfo1 = Word(last + 96);
  r.TInfo2 = Word(last + 98);
  r.TInfo3 = Word(last + 100);
  r.TInfo4 = Word(last + 102);
  r.CommentLines = last[104];
  r.Flags = last[105];
  Text(last + 106, 22, r.FontName);
  // Comments that would begin before the file does: these bytes are no record.
  if (r.CommentLines > 0 &&
      uint64_t(SauceBytes) + CommentIdBytes + uint64_t(SauceCommentBytes) * r.CommentLines > fileSize)
    return false;
  record = r;
  return true;
}

namespace {

// The block before the record, when it is there.
void ReadComments(FileHandle file, int lines, SauceComments& comments) {
  comments.Lines = 0;
  if (lines == 0) return;
  // Two lines make 5 + 128 = 133 bytes, so the seek goes 261 back from the end.
  const uint32_t blockBytes = CommentIdBytes + uint32_t(SauceCommentBytes) * uint32_t(lines);
  uint32_t position = 0;
  if (DosSeekHandle(file, -int32_t(SauceBytes + blockBytes), SeekOrigin::End, position) != DosOk) return;
  uint8_t id[CommentIdBytes];
  uint16_t got = 0;
  if (DosReadHandle(file, id, CommentIdBytes, got) != DosOk || got != CommentIdBytes ||
      std::memcmp(id, "COMNT", CommentIdBytes) != 0)
    return;
  for (int i = 0; i < lines; ++i) {
    uint8_t line[SauceCommentBytes];
    if (DosReadHandle(file, line, SauceCommentBytes, got) != DosOk || got != SauceCommentBytes) {
      // A short read drops the lines already taken too.
      comments.Lines = 0;
      return;
    }
    Text(line, SauceCommentBytes, comments.Line[i]);
  }
  comments.Lines = lines;
}

}  // namespace

bool ReadSauce(std::string_view name, SauceRecord& record, SauceComments* comments) {
  FileHandle file = 0;
  if (DosOpenHandle(name, file) != DosOk) return false;
  uint32_t size = 0, position = 0;
  uint8_t last[SauceBytes];
  uint16_t got = 0;
  // The size test comes before the second seek, which would otherwise pass the start of a short
  // file.
  bool found = DosSeekHandle(file, 0, SeekOrigin::End, size) == DosOk && size >= SauceBytes &&
               DosSeekHandle(file, -int32_t(SauceBytes), SeekOrigin::End, position) == DosOk &&
               DosReadHandle(file, last, SauceBytes, got) == DosOk && got == SauceBytes;
  SauceRecord read;
  found = found && ParseSauce(last, size, read);
  // Needs the handle still open; without a record, the caller's comments stay untouched.
  if (found && comments != nullptr) ReadComments(file, read.CommentLines, *comments);
  DosCloseHandle(file);
  if (found) record = read;
  return found;
}
