// The front ends the launcher can choose.
#pragma once

#include <memory>
#include <string>

#include "host/terminal/TerminalDetect.h"
#include "platform/Machine.h"

namespace pc {

// SDL2 window; null (with a reason) when no display can be opened or the
// build has no SDL2.
std::unique_ptr<FrontEnd> CreateWindowFrontEnd(std::string& whyNot);

// The controlling terminal; null (with a reason) when there is none. It
// draws as `choice` says, asking the terminal at start-up for auto.
std::unique_ptr<FrontEnd> CreateTerminalFrontEnd(std::string& whyNot, TerminalChoice choice = TerminalChoice::Auto);

// After the program has ended: the final text screen as colour text, for a
// terminal on standard output.
void PrintFinalScreen(const Machine& machine, int fd);

}  // namespace pc
