#include "launcher/FileStart.h"

#include <map>
#include <vector>

#include "browser/DirectoryList.h"
#include "browser/ListWindow.h"
#include "browser/Masks.h"
#include "platform/Platform.h"
#include "shell/Shell.h"

namespace launcher {
namespace {

constexpr const char* MaskFileName = "KESTREL.MSK";

bool IsFileEntry(const FileEntry* e) { return e->Name.View().empty() || (e->Name.View()[0] != '<' && e->Name.View()[0] != '['); }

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

// The keys that walk the list window from where it stands to the target,
// the long strides first; each is tried on the list itself and kept only
// when it does not pass the target.
std::vector<const char*> Walk(const FileEntry* target, const std::map<const FileEntry*, int>& index, bool forward) {
  std::vector<const char*> keys;
  const int goal = index.at(target);
  while (ListWindow.Selected != target) {
    const ListWindowRecord before = ListWindow;
    const int from = index.at(ListWindow.Selected);
    (forward ? PageDown : PageUp)();
    const int to = index.at(ListWindow.Selected);
    if (to != from && (forward ? to <= goal : to >= goal)) {
      keys.push_back(forward ? "PgDn" : "PgUp");
      continue;
    }
    ListWindow = before;
    (forward ? MoveDown : MoveUp)();
    keys.push_back(forward ? "Down" : "Up");
  }
  return keys;
}

std::vector<const char*> KeysToSelect(const FileEntry* target) {
  std::map<const FileEntry*, int> index;
  int i = 0;
  for (const FileEntry* e = DirectoryList->Next; e != nullptr && !(e->Name == TailName); e = e->Next) index[e] = i++;
  const ListWindowRecord start = ListWindow;
  std::vector<const char*> down = Walk(target, index, true);
  ListWindow = start;
  MoveEnd();
  std::vector<const char*> up = Walk(target, index, false);
  up.insert(up.begin(), "End");
  ListWindow = start;
  return up.size() < down.size() ? up : down;
}

// What a KESTREL.MSK holding these masks and one more reads as: the file
// keeps its lines in the order read, the list is the reverse of it.
std::string MaskFileWith(const std::string& name) {
  std::vector<std::string> lines;
  for (const MaskEntry* m = MaskList; m != nullptr; m = m->Next) lines.insert(lines.begin(), m->Mask.Str());
  lines.push_back(name);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void FreeList() {
  FreeDirectoryList();
  MaskList = nullptr;  // its nodes go with the machine's heap
}

}  // namespace

bool PrepareFileStart(const Place& file, pc::MachineConfig& config, std::string& why) {
  config.StartDirectory = file.Directory;
  pc::MachineConfig probeConfig = config;
  probeConfig.Keys.clear();

  std::string name;
  std::vector<const char*> keys;
  for (int attempt = 0; attempt < 2 && keys.empty(); ++attempt) {
    pc::Machine probe(probeConfig);
    const std::string dosPath = probe.DosPathOf(file.Path());
    if (dosPath.empty()) {
      why = "'" + file.Path() + "' has no name on the virtual PC's drives";
      return false;
    }
    name = dosPath.substr(dosPath.rfind('\\') + 1);
    probe.Boot();
    BuildListAsAtStartup();
    if (const FileEntry* target = Find(name)) {
      keys = KeysToSelect(target);
      keys.push_back("Enter");
    } else if (attempt == 0) {
      probeConfig.MemoryFiles.push_back({file.Directory, MaskFileName, MaskFileWith(name)});
    }
    FreeList();
  }
  if (keys.empty()) {
    why = "'" + file.Path() + "' cannot be shown in its directory's list";
    return false;
  }
  config.MemoryFiles = probeConfig.MemoryFiles;
  std::string script;
  for (const char* key : keys) script += std::string(key) + " ";
  config.Keys = config.Keys.empty() ? script.substr(0, script.size() - 1) : script + config.Keys;
  return true;
}

}  // namespace launcher
