// The program's window front end: the window module, loaded the first time
// a window is wanted. Only the module links SDL, so a run in a terminal or a
// headless one starts without loading SDL and the X, Wayland and audio
// libraries behind it.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "host/FrontEnds.h"

namespace pc {
namespace {

constexpr const char* ModuleName = "kestrel-window.so";

// The directory of the running program itself, never one taken from the
// environment or the current directory.
std::string ProgramDirectory() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  const std::string program(path, std::size_t(n));
  return program.substr(0, program.rfind('/'));
}

// Beside the program (a build tree), else where it is installed.
void* LoadModule(std::string& whyNot) {
  const std::string directory = ProgramDirectory();
  if (directory.empty()) {
    whyNot = "the window module cannot be found: the program's own path is unknown";
    return nullptr;
  }
  const std::string candidates[] = {directory + "/" + ModuleName,
                                    directory + "/" KESTREL_WINDOW_MODULE_DIR "/" + ModuleName};
  std::string firstError;
  for (const std::string& path : candidates) {
    if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    if (firstError.empty()) firstError = ::dlerror();
  }
  whyNot = "no window module: " + firstError;
  return nullptr;
}

}  // namespace

std::unique_ptr<FrontEnd> CreateWindowFrontEnd(std::string& whyNot) {
  // Kept for the life of the process: the front end's code lives in it.
  static void* module = nullptr;
  if (module == nullptr) module = LoadModule(whyNot);
  if (module == nullptr) return nullptr;
  using Open = FrontEnd* (*)(std::string*);
  const auto open = reinterpret_cast<Open>(::dlsym(module, "KestrelOpenWindow"));
  if (open == nullptr) {
    whyNot = "the window module has no entry: " + std::string(::dlerror());
    return nullptr;
  }
  return std::unique_ptr<FrontEnd>(open(&whyNot));
}

}  // namespace pc
