// The display modes that Settings.ModeIndex chooses, in one table: the
// status line's name, which viewer shows it, and its sizes; for the VGA
// layer's unchained modes the register values and limits of the mode set.
#pragma once

#include <cstdint>
#include <string_view>

// One CRTC register write: the index in the low byte, the value in the high.
struct CrtcPair {
  uint8_t Index;
  uint8_t Value;
};

// Pairs ended by (0, 0).
struct CrtcList {
  CrtcPair Pairs[8];
};

// An unchained 256-colour mode as the VGA layer sets it.
struct ModeDescriptor {
  uint8_t MiscOutput;
  uint8_t MaxPages;
  uint16_t VisibleWidth;
  uint16_t VisibleHeight;
  uint16_t MaxVirtualWidth;
  uint16_t MaxVirtualHeight;
  const CrtcList* const* Lists;  // ended by nullptr
};

struct DisplayMode {
  std::string_view Name;  // as the status line shows it
  bool Text;              // the text viewer's; else the graphics viewer's VGA mode
  bool Offered;           // F2 stops at it; 3, 5 and 7 are never chosen
  uint8_t TextRows;       // text modes: the screen's rows
  // VGA modes the graphics viewer shows: its picture height with 3-line
  // cells, a whole number of cell rows (201 and 402 for the 200- and
  // 400-line modes).
  uint16_t VisibleHeightThree;
  ModeDescriptor Vga;  // VGA modes (0-7); zero for the text modes
};

constexpr uint8_t DisplayModeCount = 10;
constexpr uint8_t VgaModeCount = 8;  // modes 0-7; their number is the VGA layer's
extern const DisplayMode DisplayModes[DisplayModeCount];

// The text viewer's height: 25 rows for the 25-row mode, else 50.
int TextRowsFor(uint8_t modeIndex);

// Horizontal timing, vertical timing, and line doubling on or off.
extern const CrtcList H320, H360, V400, V480, Double, Single;
