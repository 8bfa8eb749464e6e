// The program's ZIP archives: the ZIP module, loaded the first time a ZIP
// archive is mounted. Only the module links libzip, so a run without one
// starts without loading libzip and the compression and crypto libraries
// behind it.
#include <dlfcn.h>

#include <string>

#include "platform/dos/DosTree.h"
#include "platform/Modules.h"

namespace pc {

namespace {

// The module's entry of that name; null, with the reason in `problem`.
void* Entry(const char* name, std::string& problem) {
  static void* module = nullptr;
  if (module == nullptr) {
    std::string why;
    module = OpenModule("kestrel-zip.so", why);
    if (module == nullptr) {
      problem = "no archive module: " + why;
      return nullptr;
    }
  }
  void* entry = ::dlsym(module, name);
  if (entry == nullptr) problem = "the archive module has no entry: " + std::string(::dlerror());
  return entry;
}

}  // namespace

ZipMount MountZipFile(const std::string& path) {
  ZipMount result;
  if (void* entry = Entry("KestrelMountZipFile", result.Problem))
    reinterpret_cast<void (*)(const std::string&, ZipMount&)>(entry)(path, result);
  return result;
}

ZipMount MountZipBytes(std::string bytes, const std::string& identity) {
  ZipMount result;
  if (void* entry = Entry("KestrelMountZipBytes", result.Problem))
    reinterpret_cast<void (*)(std::string&, const std::string&, ZipMount&)>(entry)(bytes, identity, result);
  return result;
}

}  // namespace pc
