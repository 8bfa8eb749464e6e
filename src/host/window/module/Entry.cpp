// The window module's one entry, looked up by name by the program that
// loads it (Loader.cpp).
#include <string>

#include "host/window/Window.h"

extern "C" __attribute__((visibility("default"))) pc::FrontEnd* KestrelOpenWindow(std::string* whyNot) {
  return pc::window::WindowFrontEnd::Open(*whyNot).release();
}
