// The program's window front end: the window module, loaded the first time
// a window is wanted. Only the module links SDL, so a run in a terminal or a
// headless one starts without loading SDL and the X, Wayland and audio
// libraries behind it.
#include <string>

#include "host/FrontEnds.h"
#include "platform/Modules.h"

namespace pc {

std::unique_ptr<FrontEnd> CreateWindowFrontEnd(std::string& whyNot) {
  using Open = FrontEnd* (*)(std::string*);
  static Open open = nullptr;
  if (open == nullptr)
    open = reinterpret_cast<Open>(ModuleEntry("kestrel-window.so", "KestrelOpenWindow", "window module", whyNot));
  if (open == nullptr) return nullptr;
  return std::unique_ptr<FrontEnd>(open(&whyNot));
}

}  // namespace pc
