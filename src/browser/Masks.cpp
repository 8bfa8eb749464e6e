#include "browser/Masks.h"

#include <string>

#include "platform/Platform.h"

MaskEntry* MaskList = nullptr;

namespace {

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
    PushMask("*.ANS");
    PushMask("*.NFO");
    return;
  }
  const FileHandle file = DosOpenText(name);
  while (!DosTextEof(file)) {
    const std::string line = DosTextRead(file, 12);
    DosTextSkipLine(file);
    PushMask(line);
  }
  DosClose(file);
}
