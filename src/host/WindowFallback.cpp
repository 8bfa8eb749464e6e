// A build without SDL2 has no window front end.
#ifndef KESTREL_HAVE_SDL2

#include "host/FrontEnds.h"

namespace pc {

std::unique_ptr<FrontEnd> CreateWindowFrontEnd(std::string& whyNot) {
  whyNot = "this build has no window support (SDL2 was not found)";
  return nullptr;
}

}  // namespace pc

#endif
