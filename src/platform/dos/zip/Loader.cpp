// The program's archives: the archive module, loaded the first time an
// archive is mounted. Only the module links libzip, so a run without one
// starts without loading libzip and the compression and crypto libraries
// behind it.
#include <dlfcn.h>

#include <string>

#include "platform/Modules.h"
#include "platform/dos/DosTree.h"

namespace pc {

ZipMount MountZipFile(const std::string& path) {
  using Mount = void (*)(const std::string&, ZipMount&);
  static Mount mount = nullptr;
  ZipMount result;
  if (mount == nullptr) {
    std::string why;
    void* module = OpenModule("kestrel-zip.so", why);
    if (module == nullptr) {
      result.Problem = "no archive module: " + why;
      return result;
    }
    mount = reinterpret_cast<Mount>(::dlsym(module, "KestrelMountZipFile"));
    if (mount == nullptr) {
      result.Problem = "the archive module has no entry: " + std::string(::dlerror());
      return result;
    }
  }
  mount(path, result);
  return result;
}

}  // namespace pc
