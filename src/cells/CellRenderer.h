// One text cell drawn as a block of 1x1 to 2x4 pixels.
#pragma once

#include <cstdint>

void DrawCell(uint8_t sizeIndex, uint16_t x, uint16_t y, uint8_t character, uint8_t foreground, uint8_t background);
