// The front ends the launcher can choose.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Machine.h"

namespace pc {

// SDL2 window; null (with a reason) when no display can be opened or the
// build has no SDL2.
std::unique_ptr<FrontEnd> CreateWindowFrontEnd(std::string& whyNot);

// What --terminal asks for: the terminal's own text, or its pixels through
// kitty graphics or sixel, or (auto) what the terminal says it has.
enum class TerminalChoice : uint8_t { Auto, Text, Kitty, Sixel };

// The controlling terminal; null (with a reason) when there is none. It
// draws as `choice` says, asking the terminal at start-up for auto.
std::unique_ptr<FrontEnd> CreateTerminalFrontEnd(std::string& whyNot, TerminalChoice choice = TerminalChoice::Auto);

// After the program has ended: the final text screen as colour text, for a
// terminal on standard output.
void PrintFinalScreen(const Machine& machine, int fd);

}  // namespace pc
