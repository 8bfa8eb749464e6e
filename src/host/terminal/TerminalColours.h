// The colours a terminal can show: 24-bit, the xterm 256-colour palette or
// the 16 ANSI colours, chosen from the environment, and the SGR codes that
// select them. Everything the terminal front end writes goes through here,
// the final screen included.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

enum class ColourDepth : uint8_t { Ansi16, Palette256, TrueColour };

// 24-bit when COLORTERM says so, 256 colours when TERM does, else 16.
ColourDepth ColourDepthFor(const char* term, const char* colorterm);
// The same from this process's environment.
ColourDepth ColourDepthFromEnvironment();

// The terminal's own colour (SGR 39/49), outside the picture.
constexpr uint32_t TerminalDefaultColour = 0xFF000000u;

// An 0xRRGGBB colour as the terminal at this depth shows it: the colour
// itself at 24 bits, else the nearest palette entry (tagged, so that it is
// never taken for an RGB). The VGA's 16 text colours map exactly onto the
// 16 ANSI colours.
uint32_t TerminalColour(uint32_t rgb, ColourDepth depth);

// Appends the SGR parameters for a colour TerminalColour gave (or the
// default): "38;2;R;G;B", "38;5;N", "31", "94", "39" and their background forms.
void AppendSgrColour(std::string& out, bool foreground, uint32_t colour);

}  // namespace pc
