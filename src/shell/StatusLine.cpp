/*
 * Writes the current settings into their fixed fields on the status row of MainScreen. Each writer
 * reads Settings afresh, so it is called after the setting changes, and the screen must then be
 * shown for the new value to appear. Texts within a field are padded to cover whatever stood there
 * before.
 */
#include "shell/StatusLine.h"

#include <cstddef>
#include <iterator>
#include <string_view>

#include "screen/DisplayModes.h"
#include "screen/MainScreen.h"
#include "screen/Settings.h"

namespace {

constexpr int StatusRow = 50;
constexpr uint8_t White = 15;
constexpr uint8_t Black = 0;
constexpr uint8_t DarkGrey = 8;

constexpr std::string_view CellSizeNames[5] = {"1x1 ", "1x2 ", "2x2 ", "2x3 ", "2x4 "};

// Right-aligned in five columns.
void FormatSpeed(uint16_t bps, char (&out)[5]) {
  unsigned value = bps;
  for (int i = 4; i >= 0; --i) {
    // Blanks replace leading zeros, but the last column always gets a digit: 300 gives two blanks
    // and "300", 0 gives four blanks and "0".
    if (value == 0 && i < 4) {
      out[i] = ' ';
    } else {
      out[i] = char('0' + value % 10);
      value /= 10;
    }
  }
}

const DisplayMode& Mode() { return DisplayModes[Settings.ModeIndex % DisplayModeCount]; }

}  // namespace

void WriteModeField() { WriteText(7, StatusRow, Mode().Name, White, Black); }

void WriteFontField() {
  const std::string_view text = Mode().Text ? std::string_view("Text") : CellSizeNames[Settings.CellSize % 5];
  WriteText(21, StatusRow, text, White, Settings.BackgroundIntensity ? DarkGrey : Black);
}

void WritePauseField() { WriteText(34, StatusRow, Settings.Pause ? "On " : "Off", White, Black); }

void WriteBpsField() {
  if (Settings.Bps == 0) {
    // Six characters, enough to wipe a five-digit speed.
    WriteText(44, StatusRow, "Off   ", White, Black);
    return;
  }
  char digits[5];
  FormatSpeed(Settings.Bps, digits);
  WriteText(44, StatusRow, std::string_view(digits, 5), White, Black);
}

void WriteModelField() { WriteText(59, StatusRow, Settings.Model == 0 ? "Viewer" : "Reader", White, Black); }

void WriteQuillField() { WriteText(74, StatusRow, Settings.ShowExtendedDescription ? "Yes" : "No ", White, Black); }

uint16_t NextLowerSpeed(uint16_t bps) {
  // Each step goes to the table value below the largest one not above bps.
  constexpr uint16_t Steps[] = {57600, 38400, 28800, 19200, 16800, 14400, 12000, 9600, 4800, 2400, 1200, 300};
  if (bps == 0) return Steps[0];
  // 57600 gives 38400, and an in-between 9700 matches 9600 and gives 4800.
  for (std::size_t i = 0; i + 1 < std::size(Steps); ++i)
    if (bps >= Steps[i]) return Steps[i + 1];
  // Anything below 1200 ends at 0, which is shown as Off; the next press starts again at 57600.
  return 0;
}
