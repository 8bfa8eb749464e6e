// The screen the program leaves behind, written into the user's shell the
// way DOS kept it on the screen after a program ended.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/FrontEnds.h"
#include "host/terminal/Cp437.h"
#include "host/terminal/TerminalScreen.h"

namespace pc {
std::string FinalScreenText(const DisplayState& shown) { return FinalScreenText(shown, 0); }

std::string FinalScreenText(const DisplayState& shown, int columns, ColourDepth depth) {
  std::string out;
  if (shown.Graphics || shown.TextCells == nullptr) return out;
  DisplayState d = shown;
  d.BlinkPhaseOn = true;  // blinking cells keep their glyph and blink in the terminal

  const auto cell = [&](int row, int column) {
    return d.TextCells + (std::size_t(row) * std::size_t(d.Columns) + std::size_t(column)) * 2;
  };
  const int width = columns > 0 ? std::min(d.Columns, columns) : d.Columns;
  // The last cell of a row that shows anything: a glyph, or a colour other than black.
  const auto lastShown = [&](int row) {
    for (int column = width - 1; column >= 0; --column) {
      const uint8_t* c = cell(row, column);
      uint32_t fg, bg;
      TextColours(d, c[1], fg, bg);
      if (MakeCell(Cp437ToUnicode(c[0]), fg, bg) != TerminalCell{U' ', 0, 0}) return column;
    }
    return -1;
  };

  int rows = d.Rows;
  while (rows > 0 && lastShown(rows - 1) < 0) --rows;
  for (int row = 0; row < rows; ++row) {
    const int last = lastShown(row);
    uint32_t penFg = TerminalDefaultColour, penBg = TerminalDefaultColour;
    bool penBlink = false;
    for (int column = 0; column <= last; ++column) {
      const uint8_t* c = cell(row, column);
      uint32_t fg, bg;
      TextColours(d, c[1], fg, bg);
      fg = TerminalColour(fg, depth);
      bg = TerminalColour(bg, depth);
      const bool blink = d.BlinkEnabled && (c[1] & 0x80);
      if (fg != penFg || bg != penBg || blink != penBlink) {
        out += "\x1b[";
        out += blink ? "5" : "25";
        out += ';';
        AppendSgrColour(out, true, fg);
        out += ';';
        AppendSgrColour(out, false, bg);
        out += 'm';
        penFg = fg;
        penBg = bg;
        penBlink = blink;
      }
      out += Cp437Utf8(c[0]);
    }
    if (last >= 0) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

void PrintFinalScreen(const Machine& machine, int fd) {
  struct winsize size{};
  const int columns = ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
  const std::string text = FinalScreenText(machine.Display(), columns, ColourDepthFromEnvironment());
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

}  // namespace pc
