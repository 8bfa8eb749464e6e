// Unchained 256-colour VGA modes with virtual pages, drawing primitives, DAC
// entries and the display window. The modes' registers and limits are in
// the table of display modes (screen/DisplayModes.h), under their numbers.
//
// Left out, as nothing uses them: reading a pixel, reading DAC entries and
// DAC block transfers, selecting the drawing or displayed page, the text
// drawing from the ROM shapes, bitmap copies and page copies through the
// latches. The font addresses are still taken at the mode set.
#pragma once

#include <cstdint>

#include "screen/DisplayModes.h"

struct VgaStateRecord {
  uint16_t LineBytes = 0;
  uint16_t VirtualHeight = 0;
  uint16_t PageCount = 0;
  uint16_t PageStart[4] = {};
  uint32_t PageSize = 0;
  uint16_t DisplayPage = 0;
  uint16_t DrawPage = 0;
  uint16_t DrawAddress = 0;  // offset in segment A000h
  uint16_t WindowOffset = 0;
  uint16_t MaxWindowX = 0;
  uint16_t MaxWindowY = 0;
  const uint8_t* FontLow = nullptr;
  const uint8_t* FontHigh = nullptr;
};

extern VgaStateRecord VgaState;

// Map Mask values for a partial 4-pixel column, by x mod 4.
extern const uint8_t LeftEdgeMask[4];   // from x to the end of its column
extern const uint8_t RightEdgeMask[4];  // from the start of the column to x

// Back to the state before the first mode set (at the start of a run).
void ResetVgaState();

bool SetUnchainedMode(uint16_t mode, uint16_t width, uint16_t height, uint16_t pages);
bool SetUnchainedModeDefault(uint16_t mode);
void ClearPage(uint16_t colour);
void PlotPoint(uint16_t x, uint16_t y, uint16_t colour);
void FillBlock(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour);
void DrawLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour);
void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void SetDisplayWindow(uint16_t page, uint16_t x, uint16_t y);
