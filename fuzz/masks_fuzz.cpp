// Arbitrary bytes as the mask file KESTREL.MSK, read by LoadMasks on a booted
// virtual PC, then, for a short mask list, the directory list built with it.
// Checks the masks against the file's lines as a DOS text file has them, and
// that the list is in order, linked both ways and gives its heap back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/DirectoryList.h"
#include "browser/Masks.h"
#include "platform/Machine.h"
#include "platform/Platform.h"
#include "screen/Settings.h"
#include "support/TempDir.h"

namespace {

// A drive with names of each kind a mask can meet: plain, aliased, hidden,
// without an extension, a directory, a directory that matches a mask.
// The directory outlives the machine: members go in reverse order.
struct Drive {
  testing_support::TempDir Directory;
  std::unique_ptr<pc::Machine> Machine;

  Drive() {
    for (const char* name : {"A.ANS", "B.NFO", "README", "long name.ansi", ".hidden.ans", "X~1.TXT", "_.$$$"})
      Directory.Write(name, "");
    Directory.MakeDir("ART");
    Directory.MakeDir("PACK.ANS");
    pc::MachineConfig config;
    config.Mounts = {{'D', Directory.Str()}};
    config.StartDirectory = Directory.Str();
    config.HostPathSet = true;  // no PATH: the mask file is looked for here only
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

// The masks as a DOS text file holds them: lines end at CR LF, CR or LF, a
// 1Ah or the end ends the file, and a mask is a line's first 12 characters
// less any drive and directories in front of its file name. Only the first
// MaxMaskFileBytes bytes count, and of them the first MaxMaskLines lines.
std::vector<std::string> LinesAsMasks(const uint8_t* data, std::size_t size) {
  std::vector<std::string> masks;
  std::size_t at = 0;
  size = std::min<std::size_t>(size, MaxMaskFileBytes);
  while (at < size && data[at] != 0x1A && masks.size() < MaxMaskLines) {
    std::string mask;
    while (at < size && mask.size() < 12 && data[at] != '\r' && data[at] != '\n' && data[at] != 0x1A)
      mask += char(data[at++]);
    while (at < size && data[at] != 0x1A) {
      const uint8_t c = data[at++];
      if (c == '\n') break;
      if (c == '\r') {
        if (at < size && data[at] == '\n') ++at;
        break;
      }
    }
    if (mask.size() >= 2 && mask[1] == ':') mask.erase(0, 2);
    if (const std::size_t cut = mask.find_last_of("\\/"); cut != std::string::npos) mask.erase(0, cut + 1);
    masks.push_back(mask);
  }
  return masks;
}

constexpr std::size_t MostMasksListed = 64;  // each mask is one search of the directory

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Drive& drive = TheDrive();
  {
    std::FILE* f = std::fopen((drive.Directory.Path() / "KESTREL.MSK").c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  drive.Machine->Boot();  // a fresh heap: the mask list is never freed
  if (DosGetCurrentDirectory(0, StartDirectory) != DosOk) Fail("no start directory");

  LoadMasks();
  const std::vector<std::string> lines = LinesAsMasks(data, size);
  std::size_t count = 0;
  for (const MaskEntry* m = MaskList; m != nullptr; m = m->Next, ++count) {
    if (count >= lines.size()) Fail("more masks than lines");
    // The list runs from the last line to the first.
    if (m->Mask.View() != lines[lines.size() - 1 - count]) Fail("a mask is not its line");
  }
  if (count != lines.size()) Fail("fewer masks than lines");
  if (count > MostMasksListed) return 0;

  const std::size_t heap = drive.Machine->HeapUsed();
  BuildDirectoryList();
  const FileEntry* e = DirectoryList;
  if (!(e->Name == HeadName) || e->Prev != nullptr) Fail("the head sentinel");
  std::size_t entries = 0;
  for (; e->Next != nullptr; e = e->Next) {
    if (e->Next->Prev != e) Fail("a link back is wrong");
    if (e != DirectoryList && e->Next->Next != nullptr && Compare(e->Name, e->Next->Name.View()) > 0)
      Fail("the list is out of order");
    ++entries;
  }
  if (!(e->Name == TailName)) Fail("the tail sentinel");
  // The drive entry [D:] at least, and the window on real entries.
  if (entries < 2 || ListWindow.Top != DirectoryList->Next || ListWindow.Selected != ListWindow.Top)
    Fail("the window");
  FreeDirectoryList();
  if (drive.Machine->HeapUsed() != heap) Fail("the list kept heap");
  return 0;
}
