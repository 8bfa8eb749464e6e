// The program's window front end: the window module, loaded the first time
// a window is wanted. Only the module links SDL, so a run in a terminal or a
// headless one starts without loading SDL and the X, Wayland and audio
// libraries behind it.
#include <dlfcn.h>

#include <string>

#include "host/FrontEnds.h"
#include "platform/Modules.h"

namespace pc {

std::unique_ptr<FrontEnd> CreateWindowFrontEnd(std::string& whyNot) {
  static void* module = nullptr;
  if (module == nullptr) {
    std::string why;
    module = OpenModule("kestrel-window.so", why);
    if (module == nullptr) {
      whyNot = "no window module: " + why;
      return nullptr;
    }
  }
  using Open = FrontEnd* (*)(std::string*);
  const auto open = reinterpret_cast<Open>(::dlsym(module, "KestrelOpenWindow"));
  if (open == nullptr) {
    whyNot = "the window module has no entry: " + std::string(::dlerror());
    return nullptr;
  }
  return std::unique_ptr<FrontEnd>(open(&whyNot));
}

}  // namespace pc
