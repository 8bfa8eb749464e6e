// The program's LHA, RAR and 7z archives: the libarchive module, loaded the first
// time one is mounted. Only the module links libarchive, so a run without one
// starts without loading libarchive and the compression libraries behind it.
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
    module = OpenModule("kestrel-archive.so", why);
    if (module == nullptr) {
      problem = "no libarchive module: " + why;
      return nullptr;
    }
  }
  void* entry = ::dlsym(module, name);
  if (entry == nullptr) problem = "the libarchive module has no entry: " + std::string(::dlerror());
  return entry;
}

}  // namespace

ArchiveMount MountLibarchiveFile(const std::string& path) {
  ArchiveMount result;
  if (void* entry = Entry("KestrelMountLibarchiveFile", result.Problem))
    reinterpret_cast<void (*)(const std::string&, ArchiveMount&)>(entry)(path, result);
  return result;
}

ArchiveMount MountLibarchiveBytes(std::string bytes, const std::string& identity) {
  ArchiveMount result;
  if (void* entry = Entry("KestrelMountLibarchiveBytes", result.Problem))
    reinterpret_cast<void (*)(std::string&, const std::string&, ArchiveMount&)>(entry)(bytes, identity, result);
  return result;
}

}  // namespace pc
