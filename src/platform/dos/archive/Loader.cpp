// The program's LHA, RAR and 7z archives: the libarchive module, loaded the first
// time one is mounted. Only the module links libarchive, so a run without one
// starts without loading libarchive and the compression libraries behind it.
#include <string>

#include "platform/Modules.h"
#include "platform/dos/DosTree.h"

namespace pc {

ArchiveMount MountLibarchiveFile(const std::string& path) {
  using Mount = void (*)(const std::string&, ArchiveMount&);
  static Mount mount = nullptr;
  ArchiveMount result;
  if (mount == nullptr)
    mount = reinterpret_cast<Mount>(
        ModuleEntry("kestrel-archive.so", "KestrelMountLibarchiveFile", "libarchive module", result.Problem));
  if (mount != nullptr) mount(path, result);
  return result;
}

ArchiveMount MountLibarchiveBytes(std::string bytes, const std::string& identity) {
  using Mount = void (*)(std::string&, const std::string&, ArchiveMount&);
  static Mount mount = nullptr;
  ArchiveMount result;
  if (mount == nullptr)
    mount = reinterpret_cast<Mount>(
        ModuleEntry("kestrel-archive.so", "KestrelMountLibarchiveBytes", "libarchive module", result.Problem));
  if (mount != nullptr) mount(bytes, identity, result);
  return result;
}

}  // namespace pc
