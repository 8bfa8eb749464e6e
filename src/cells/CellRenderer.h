// One text cell drawn as a block of 1x1 to 2x4 pixels.
#pragma once

#include <cstdint>

// Cell size index 0-4: 1x1, 1x2, 2x2, 2x3, 2x4 pixels (width by height).
constexpr uint8_t CellSizeCount = 5;
constexpr uint8_t CellWidths[CellSizeCount] = {1, 1, 2, 2, 2};
constexpr uint8_t CellHeights[CellSizeCount] = {1, 2, 2, 3, 4};

// Draws at (x, y), the cell's top-left pixel in the drawing page; the whole
// cell must lie inside the page. A size index above 4 draws nothing.
void DrawCell(uint8_t sizeIndex, uint16_t x, uint16_t y, uint8_t character, uint8_t foreground, uint8_t background);
