// Modules are looked for only where the program itself lies, never in a
// directory taken from the environment or the current directory.
#include "platform/Modules.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/FileKind.h"

namespace pc {
namespace {

std::string ProgramDirectory() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  const std::string program(path, std::size_t(n));
  return program.substr(0, program.rfind('/'));
}

}  // namespace

void* OpenModule(const std::string& name, std::string& whyNot) {
  const std::string directory = ProgramDirectory();
  if (directory.empty()) {
    whyNot = name + " cannot be found: the program's own path is unknown";
    return nullptr;
  }
  const std::string installed =
      std::filesystem::path(directory + "/" KESTREL_MODULE_DIR).lexically_normal().string();
  std::string present;  // why a module that is there would not load
  for (const std::string& dir : {directory, installed}) {
    const std::string path = dir + "/" + name;
    // dlopen would wait for ever on a FIFO, and read a device until it ends.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode)) {
      if (present.empty()) present = path + " is " + FileKind(st.st_mode) + ", not a module";
      continue;
    }
    if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    const char* error = ::dlerror();
    if (present.empty() && ::access(path.c_str(), F_OK) == 0) present = error ? error : path;
  }
  whyNot = !present.empty() ? present : name + " is neither in " + directory + " nor in " + installed;
  return nullptr;
}

void* ModuleEntry(const std::string& name, const char* symbol, const std::string& what, std::string& whyNot) {
  std::string why;
  void* module = OpenModule(name, why);
  if (module == nullptr) {
    whyNot = "no " + what + ": " + why;
    return nullptr;
  }
  void* entry = ::dlsym(module, symbol);
  if (entry == nullptr) {
    const char* error = ::dlerror();
    whyNot = "the " + what + " has no entry: " + (error != nullptr ? error : symbol);
  }
  return entry;
}

}  // namespace pc
