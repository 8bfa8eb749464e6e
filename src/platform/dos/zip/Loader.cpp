// The program's ZIP archives: the ZIP module, loaded the first time a ZIP
// archive is mounted. Only the module links libzip, so a run without one
// starts without loading libzip and the compression and crypto libraries
// behind it.
#include <string>

#include "platform/Modules.h"
#include "platform/dos/DosTree.h"

namespace pc {

ZipMount MountZipFile(const std::string& path) {
  using Mount = void (*)(const std::string&, ZipMount&);
  static Mount mount = nullptr;
  ZipMount result;
  if (mount == nullptr)
    mount = reinterpret_cast<Mount>(
        ModuleEntry("kestrel-zip.so", "KestrelMountZipFile", "archive module", result.Problem));
  if (mount != nullptr) mount(path, result);
  return result;
}

ZipMount MountZipBytes(std::string bytes, const std::string& identity) {
  using Mount = void (*)(std::string&, const std::string&, ZipMount&);
  static Mount mount = nullptr;
  ZipMount result;
  if (mount == nullptr)
    mount = reinterpret_cast<Mount>(
        ModuleEntry("kestrel-zip.so", "KestrelMountZipBytes", "archive module", result.Problem));
  if (mount != nullptr) mount(bytes, identity, result);
  return result;
}

}  // namespace pc
