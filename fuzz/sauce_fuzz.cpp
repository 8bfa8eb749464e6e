// Arbitrary bytes as an ANSI file, its SAUCE record read through DOS by the
// program's reader, then its descriptions as the list window takes them.
// Checks the record against the file's last bytes, the comments against the
// block before them, that nothing stays open and the list gives its heap back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "browser/DirectoryList.h"
#include "browser/ListWindow.h"
#include "browser/Masks.h"
#include "platform/Archives.h"
#include "platform/Machine.h"
#include "platform/MachineImpl.h"
#include "platform/Platform.h"
#include "screen/Sauce.h"
#include "screen/Settings.h"
#include "support/TempDir.h"

namespace {

// The directory outlives the machine: members go in reverse order.
struct Drive {
  testing_support::TempDir Directory;
  std::unique_ptr<pc::Machine> Machine;

  Drive() {
    pc::MachineConfig config;
    config.Mounts = {{'D', Directory.Str()}};
    config.StartDirectory = Directory.Str();
    config.HostPathSet = true;
    Machine = std::make_unique<pc::Machine>(config);
  }
};

Drive& TheDrive() {
  static Drive drive;
  return drive;
}

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// A text field as it lies in the file: up to its first NUL, less trailing blanks.
std::string_view Field(const uint8_t* p, std::size_t size) {
  std::size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string_view(reinterpret_cast<const char*>(p), n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Drive& drive = TheDrive();
  {
    std::FILE* f = std::fopen((drive.Directory.Path() / "PIC.ANS").c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  drive.Machine->Boot();
  if (DosGetCurrentDirectory(0, StartDirectory) != DosOk) Fail("no start directory");

  SauceRecord record;
  SauceComments comments;
  const bool found = ReadSauce("PIC.ANS", record, &comments);
  if (drive.Machine->Internals().Dos.OpenFiles() != 0) Fail("a file stayed open");

  // What the last 128 bytes hold, read here on their own.
  const uint8_t* last = size >= SauceBytes ? data + size - SauceBytes : nullptr;
  const bool signature = last != nullptr && std::memcmp(last, "SAUCE", 5) == 0;
  const bool texts = last != nullptr && !(Field(last + 7, 35).empty() && Field(last + 42, 20).empty() &&
                                          Field(last + 62, 20).empty() && Field(last + 82, 8).empty());
  const bool fits = last != nullptr && (last[104] == 0 || SauceBytes + 5u + 64u * last[104] <= size);
  if (found != (signature && texts && fits)) Fail("a record found or missed");
  if (!found) return 0;
  if (record.Title.View() != Field(last + 7, 35) || record.Author.View() != Field(last + 42, 20) ||
      record.Group.View() != Field(last + 62, 20) || record.Date.View() != Field(last + 82, 8) ||
      record.FontName.View() != Field(last + 106, 22))
    Fail("a text is not its field");
  if (record.DataType != last[94] || record.FileType != last[95] || record.CommentLines != last[104] ||
      record.Flags != last[105] || record.TInfo1 != (last[96] | last[97] << 8))
    Fail("a number is not its field");
  if (comments.Lines != 0) {
    const uint8_t* block = data + size - SauceBytes - 5 - 64u * record.CommentLines;
    if (comments.Lines != record.CommentLines || std::memcmp(block, "COMNT", 5) != 0) Fail("the comment block");
    for (int i = 0; i < comments.Lines; ++i)
      if (comments.Line[i].View() != Field(block + 5 + 64 * i, 64)) Fail("a comment is not its line");
  } else if (record.CommentLines != 0 &&
             std::memcmp(data + size - SauceBytes - 5 - 64u * record.CommentLines, "COMNT", 5) == 0) {
    Fail("comments missed");
  }

  // A file that begins as an archive does is listed as a folder of its
  // name, with no descriptions.
  const pc::ArchiveFormat pack =
      pc::ArchiveFormatOf(std::string_view(reinterpret_cast<const char*>(data), std::min(size, pc::ArchiveSignatureBytes)));
  if (pc::Readable(pack)) return 0;

  // The list window: the author or group, and the title, once.
  LoadMasks();
  const std::size_t heap = drive.Machine->HeapUsed();
  BuildDirectoryList();
  DrawListWindow();
  const FileEntry* pic = DirectoryList->Next;
  if (!(pic->Name == "PIC.ANS") || !pic->DescriptionsRead) Fail("the entry was not read");
  const std::string_view who = record.Author.Empty() ? record.Group.View() : record.Author.View();
  if ((pic->Description == nullptr) != who.empty() || (pic->Description && pic->Description->View() != who))
    Fail("the first description");
  if ((pic->ExtendedDescription == nullptr) != record.Title.Empty() ||
      (pic->ExtendedDescription && pic->ExtendedDescription->View() != record.Title.View()))
    Fail("the second description");
  FreeDirectoryList();
  if (drive.Machine->HeapUsed() != heap) Fail("the list kept heap");
  return 0;
}
