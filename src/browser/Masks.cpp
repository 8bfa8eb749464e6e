#include "browser/Masks.h"

#include <algorithm>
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
  // Read as bytes, so that a huge file (or one line of it) costs no more
  // than the part a mask list can use; lines end as DOS text lines do.
  const FileHandle file = DosOpenFile(name);
  const uint32_t size = std::min(DosFileSize(file), MaxMaskFileBytes);
  std::string text(size, '\0');
  if (size > 0) DosBlockRead(file, text.data(), uint16_t(size));
  DosClose(file);
  constexpr char EndOfFile = 0x1A;
  const auto lineEnd = [](char c) { return c == '\r' || c == '\n' || c == EndOfFile; };
  std::size_t at = 0;
  for (unsigned lines = 0; lines < MaxMaskLines && at < text.size() && text[at] != EndOfFile; ++lines) {
    std::size_t end = at;
    while (end < text.size() && end - at < 12 && !lineEnd(text[end])) ++end;
    PushMask(FileNamePart(std::string_view(text).substr(at, end - at)));
    while (end < text.size() && !lineEnd(text[end])) ++end;
    // CR LF, CR or LF ends the line; a 1Ah stays, to end the file.
    if (end < text.size() && text[end] == '\r') {
      ++end;
      if (end < text.size() && text[end] == '\n') ++end;
    } else if (end < text.size() && text[end] == '\n') {
      ++end;
    }
    at = end;
  }
}
