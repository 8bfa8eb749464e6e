// What the monitor needs to draw one frame, taken from the VGA registers and
// memory alone. The machine fills it in; the monitor (src/host/monitor) turns
// it into pixels; front ends use both.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

struct DisplayState {
  bool Graphics = false;  // false: text mode

  // Both kinds.
  const uint8_t* Dac = nullptr;  // 256 x (r, g, b), 6 bits each
  uint8_t AttributePalette[16] = {};  // attribute controller registers 0-15
  double RefreshHz = 70.0;
  uint64_t FrameNumber = 0;
  // Not the VGA's: the monitor's 1:1 setting, each dot square instead of
  // the picture stretched to the tube's 4:3.
  bool SquarePixels = false;

  // Text modes.
  const uint8_t* TextCells = nullptr;  // (character, attribute) pairs, row-major, Columns a row
  int Columns = 80;
  // Dots of the first cell of each line hidden by the attribute controller's
  // horizontal pixel panning, 0 to CharWidth - 1; when not 0 the lines end in
  // part of one cell more, and PannedCells holds the rows Columns + 1 cells wide.
  int TextPanning = 0;
  const uint8_t* PannedCells = nullptr;
  int Rows = 25;
  int CharHeight = 16;       // scan lines per row: 16 (25 rows) or 8 (50 rows)
  int CharWidth = 9;         // dots per cell: 9 or 8
  const uint8_t* Font = nullptr;  // 256 glyphs of CharHeight bytes, bit 7 = left dot
  // The glyphs of cells with attribute bit 3 set when character map select
  // gives them a map of their own (512 characters); null: Font for all.
  const uint8_t* FontHigh = nullptr;
  bool LineGraphics = true;  // attribute mode control bit 2: C0h-DFh repeat dot 8 in dot 9
  bool BlinkEnabled = true;  // attribute mode control bit 3: bit 7 blinks; else bright background
  bool BlinkPhaseOn = true;  // blinking cells show their foreground now
  bool CursorVisible = false;  // shape not hidden and the cursor phase is on
  int CursorColumn = 0, CursorRow = 0;  // from 0
  int CursorStart = 0, CursorEnd = 0;   // scan lines

  // Unchained 256-colour modes.
  const uint8_t* Planes[4] = {};  // 65536 bytes each
  int Width = 320;           // visible pixels per line
  int Height = 400;          // visible lines as shown (after line doubling): 400 for 320x200
  bool DoubleLines = false;  // each memory line shown twice
  int PitchBytes = 80;       // bytes per memory line per plane (offset register x 2)
  uint16_t StartAddress = 0;  // latched at the start of the vertical retrace
  int Panning = 0;            // pixels, 0-3
};

// A picture as the monitor shows it: 0xRRGGBB pixels, row-major.
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
};

}  // namespace pc
