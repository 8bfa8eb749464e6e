// The archive module's one entry, looked up by name by the program that
// loads it (Loader.cpp).
#include <string>

#include "platform/dos/DosTree.h"

extern "C" __attribute__((visibility("default"))) void KestrelMountZipFile(const std::string& path,
                                                                           pc::ZipMount& mount) {
  mount = pc::MountZipFile(path);
}
