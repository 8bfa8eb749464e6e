// The program's archives: the archive module, loaded the first time an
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

}  // namespace pc
