// The libarchive module's entries, looked up by name by the program that
// loads it (Loader.cpp).
#include <string>
#include <utility>

#include "platform/dos/DosTree.h"

extern "C" __attribute__((visibility("default"))) void KestrelMountLibarchiveFile(const std::string& path,
                                                                                  pc::ArchiveMount& mount) {
  mount = pc::MountLibarchiveFile(path);
}

extern "C" __attribute__((visibility("default"))) void KestrelMountLibarchiveBytes(std::string& bytes,
                                                                                   const std::string& identity,
                                                                                   pc::ArchiveMount& mount) {
  mount = pc::MountLibarchiveBytes(std::move(bytes), identity);
}
