// The ZIP module's entries, looked up by name by the program that loads it
// (Loader.cpp).
#include <string>
#include <utility>

#include "platform/dos/DosTree.h"

extern "C" __attribute__((visibility("default"))) void KestrelMountZipFile(const std::string& path,
                                                                           pc::ZipMount& mount) {
  mount = pc::MountZipFile(path);
}

extern "C" __attribute__((visibility("default"))) void KestrelMountZipBytes(std::string& bytes,
                                                                            const std::string& identity,
                                                                            pc::ZipMount& mount) {
  mount = pc::MountZipBytes(std::move(bytes), identity);
}
