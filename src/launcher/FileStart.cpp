#include "launcher/FileStart.h"

#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

#include "browser/DirectoryList.h"
#include "browser/ListWindow.h"
#include "browser/Masks.h"
#include "platform/Platform.h"
#include "platform/dos/DosTree.h"
#include "screen/Settings.h"

namespace launcher {
namespace {

constexpr const char* MaskFileName = "KESTREL.MSK";

bool IsFileEntry(const FileEntry* e) {
  const std::string_view name = e->Name.View();
  return name.empty() || (name[0] != '<' && name[0] != '[');
}

// Builds the list as the program does at start-up, on a machine booted for
// the purpose; the masks stay in MaskList until the list is freed.
void BuildListAsAtStartup() {
  DosGetCurrentDirectory(0, StartDirectory);
  LoadMasks();
  BuildDirectoryList();
}

FileEntry* Find(const std::string& name) {
  for (FileEntry* e = DirectoryList->Next; e != nullptr && !(e->Name == TailName); e = e->Next)
    if (IsFileEntry(e) && e->Name == name) return e;
  return nullptr;
}

// The fewest keys, of those tried, that move the selection from the first
// entry to the target: pages from the top or from End, then single steps.
// Each page is taken on the list itself, so its stops near the ends are the
// program's own.
std::vector<const char*> KeysToSelect(const FileEntry* target) {
  std::map<const FileEntry*, int> index;
  int n = 0;
  for (const FileEntry* e = DirectoryList->Next; e != nullptr && !(e->Name == TailName); e = e->Next) index[e] = n++;
  const int goal = index.at(target);
  const ListWindowRecord start = ListWindow;
  std::vector<const char*> best;
  bool found = false;
  for (const bool fromEnd : {false, true}) {
    ListWindow = start;
    if (fromEnd) MoveEnd();
    for (int pages = 0;; ++pages) {
      const int at = index.at(ListWindow.Selected);
      const std::size_t cost = std::size_t(fromEnd) + std::size_t(pages) + std::size_t(std::abs(at - goal));
      if (!found || cost < best.size()) {
        found = true;
        best.clear();
        if (fromEnd) best.push_back("End");
        best.insert(best.end(), std::size_t(pages), fromEnd ? "PgUp" : "PgDn");
        best.insert(best.end(), std::size_t(std::abs(at - goal)), at < goal ? "Down" : "Up");
      }
      (fromEnd ? PageUp : PageDown)();
      if (index.at(ListWindow.Selected) == at) break;
    }
  }
  ListWindow = start;
  return best;
}

// What a KESTREL.MSK holding these masks and one more reads as: the file
// keeps its lines in the order read, the list is the reverse of it.
std::string MaskFileWith(const std::string& name) {
  std::vector<std::string> lines;
  for (const MaskEntry* m = MaskList; m != nullptr; m = m->Next) lines.insert(lines.begin(), m->Mask.Str());
  // A full list gives up its oldest mask, so that the name's is read.
  if (lines.size() >= MaxMaskLines) lines.erase(lines.begin(), lines.end() - (MaxMaskLines - 1));
  lines.push_back(name);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The time it was read, as a DOS file's.
uint32_t InputTime() { return pc::PackedDosTime(std::time(nullptr)); }

void FreeList() {
  FreeDirectoryList();
  MaskList = nullptr;  // its nodes go with the machine's heap
}

}  // namespace

bool PrepareFileStart(const Place& file, pc::MachineConfig& config, std::string& keys, std::string& why) {
  config.StartDirectory = file.Directory;
  pc::MachineConfig probeConfig = config;
  probeConfig.Font = pc::FontChoice::Own;  // it shows nothing

  std::string name;
  if (file.FromInput) {
    // A file of the list that is nowhere on the host, there as long as the run.
    probeConfig.MemoryFiles.push_back({file.Directory, file.Name, file.Bytes, true, InputTime()});
    name = file.Name;
  }
  std::vector<const char*> selecting;
  for (int attempt = 0; attempt < 2 && selecting.empty(); ++attempt) {
    pc::Machine probe(probeConfig);
    if (!file.FromInput) {
      const std::string dosPath = probe.DosPathOf(file.Path());
      if (dosPath.empty()) {
        why = Quoted(file.Path()) + " has no name on the virtual PC's drives";
        return false;
      }
      name = dosPath.substr(dosPath.rfind('\\') + 1);
    }
    probe.Boot();
    BuildListAsAtStartup();
    if (const FileEntry* target = Find(name)) {
      selecting = KeysToSelect(target);
      selecting.push_back("Enter");
    } else if (attempt == 0) {
      probeConfig.MemoryFiles.push_back({file.Directory, MaskFileName, MaskFileWith(name)});
    }
    FreeList();
  }
  if (selecting.empty()) {
    why = (file.FromInput ? std::string("standard input") : Quoted(file.Path())) +
          " cannot be shown in its directory's list";
    return false;
  }
  config.MemoryFiles = probeConfig.MemoryFiles;
  std::string script;
  for (const char* key : selecting) script += std::string(key) + " ";
  keys = keys.empty() ? script.substr(0, script.size() - 1) : script + keys;
  return true;
}

}  // namespace launcher
