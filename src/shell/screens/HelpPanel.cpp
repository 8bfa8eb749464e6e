// The help panel: 20 rows over the list window, two bands framing the keys.
#include <array>
#include <string_view>

#include "shell/screens/CellArt.h"
#include "shell/screens/Screens.h"

namespace {

using cellart::ArtRow;
using cellart::Columns;

constexpr uint8_t KeyRed = 0x04;
constexpr uint8_t DotRed = 0x0C;
constexpr uint8_t Word = 0x07;
constexpr uint8_t Initial = 0x08;
constexpr uint8_t Blank = 0x07;

constexpr int PanelRows = 20;

// Light-grey band, barred like a kestrel's tail, with a red bead between
// the bars; it frames the panel above and below.
constexpr ArtRow BandTop = {
    "█▒░▄ ░▌░▒▄ ░▌░▒▄ ░▌░▒▄ ░▌░▒▄ ░▌░▒▄ ░▌░▒▄ ░▌░▒▄ ░▌░▒▄ ░▌░▒▄ ░▌░▒▄ ░▌░▒▄ ░▌░▒▄ ░▒█",
    "88848888848888848888848888848888848888848888848888848888848888848888848888848888",
    "77777777777777777777777777777777777777777777777777777777777777777777777777777777",
};
constexpr ArtRow BandBottom = {
    "█▒░▀ ░▌░▒▀ ░▌░▒▀ ░▌░▒▀ ░▌░▒▀ ░▌░▒▀ ░▌░▒▀ ░▌░▒▀ ░▌░▒▀ ░▌░▒▀ ░▌░▒▀ ░▌░▒▀ ░▌░▒▀ ░▒█",
    "88848888848888848888848888848888848888848888848888848888848888848888848888848888",
    "77777777777777777777777777777777777777777777777777777777777777777777777777777777",
};

// The key texts and their rows. Each line starts with its leading blank.
struct HelpLine {
  int Row;
  std::string_view Text;
};
constexpr HelpLine Lines[] = {
    {4, " F2 · Changes the display mode"},
    {6, " F3 · Changes the font size"},
    {8, " F4 · Toggles Pausing"},
    {10, " F5 · Adjusts BPS simulation · +/- icriments/decriments by 1OO"},
    {12, " F6 · Changes viewing model"},
    {14, " F7 · Toggles display of QUILL extended description"},
    {16, " F8 · Toggles the use of bit 7 (blinking/background)"},
    {18, " Esc · Bleed to DOS"},
};

constexpr void Put(uint8_t* row, int column, uint8_t ch, uint8_t attribute) {
  row[(column - 1) * 2] = ch;
  row[(column - 1) * 2 + 1] = attribute;
}

// Words are runs between blanks. The key name and its blank are red, each
// "·" and its blank bright red, other words light grey after a dark-grey
// first letter; "+/-" keeps its signs red around a dark-grey stroke.
constexpr void PutLine(uint8_t* row, std::string_view text) {
  for (int column = 1; column <= Columns; ++column) Put(row, column, ' ', Blank);
  int column = 2;  // after the leading blank
  bool keyName = true;
  std::size_t i = 1;
  while (i < text.size()) {
    std::size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(i, end - i);
    uint8_t blankAfter = Word;
    std::size_t k = 0;
    for (int n = 0; k < word.size(); ++n) {
      const char32_t c = cellart::NextChar(word, k);
      uint8_t attribute = n == 0 ? Initial : Word;
      if (keyName) {
        attribute = blankAfter = KeyRed;
      } else if (word == "·") {
        attribute = blankAfter = DotRed;
      } else if (word == "+/-") {
        attribute = c == U'/' ? Initial : KeyRed;
      }
      Put(row, column++, cellart::ToCodePage437(c), attribute);
    }
    if (end < text.size()) Put(row, column++, ' ', blankAfter);
    keyName = false;
    i = end + 1;
  }
}

constexpr cellart::Screen<PanelRows> BuildPanel() {
  cellart::Screen<PanelRows> panel;
  for (int r = 0; r < PanelRows; ++r) cellart::PutRow(panel.Bytes + r * Columns * 2, ArtRow{"", "", ""});
  uint8_t* const rows = panel.Bytes;
  constexpr int RowBytes = Columns * 2;
  cellart::PutRow(rows + 0 * RowBytes, BandTop);
  cellart::PutRow(rows + 1 * RowBytes, BandBottom);
  cellart::PutRow(rows + 18 * RowBytes, BandTop);
  cellart::PutRow(rows + 19 * RowBytes, BandBottom);
  for (const HelpLine& line : Lines) PutLine(rows + (line.Row - 1) * RowBytes, line.Text);
  uint8_t* const last = rows + 17 * RowBytes;
  Put(last, 77, 'v', Initial);
  Put(last, 78, 'O', Initial);
  Put(last, 79, '.', Initial);
  Put(last, 80, '1', Initial);
  return panel;
}

constexpr cellart::Screen<PanelRows> Panel = BuildPanel();

}  // namespace

const uint8_t (&HelpPanel)[3200] = Panel.Bytes;
