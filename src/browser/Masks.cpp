#include "browser/Masks.h"

#include <string>

#include "platform/Platform.h"

MaskEntry* MaskList = nullptr;

namespace {

// Names are listed, and later opened, in the current directory only: a mask
// keeps its file-name part, or a name found elsewhere ("..\*.ANS") would
// open a namesake here, or nothing.
std::string_view FileNamePart(std::string_view mask) {
  const std::size_t drive = mask.size() >= 2 && mask[1] == ':' ? 2 : 0;
  const std::size_t separator = mask.find_last_of("\\/");
  return mask.substr(separator == std::string_view::npos || separator < drive ? drive : separator + 1);
}

// Without a mask file: the art and the pictures a pack holds, and its description.
constexpr const char* DefaultMasks[] = {"*.ANS", "*.NFO", "*.ASC", "*.DIZ", "*.BIN",
                                        "*.XB",  "*.ADF", "*.IDF", "*.PCB"};

void PushMask(std::string_view mask) {
  MaskEntry* entry = HeapNew<MaskEntry>();
  entry->Mask = mask;
  entry->Next = MaskList;
  MaskList = entry;
}

}  // namespace

void LoadMasks() {
  MaskList = nullptr;
  // DOS searches the current directory first, then PATH; an unset PATH is empty.
  const std::string name = DosFileSearch("KESTREL.MSK", DosGetEnv("PATH"));
  if (name.empty()) {
    for (const char* mask : DefaultMasks) PushMask(mask);
    return;
  }
  const FileHandle file = DosOpenText(name);
  while (!DosTextEof(file)) {
    const std::string line = DosTextRead(file, 12);
    DosTextSkipLine(file);
    PushMask(FileNamePart(line));
  }
  DosClose(file);
}
