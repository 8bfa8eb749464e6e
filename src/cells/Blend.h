// Blended palette colours for the shade characters.
#pragma once

#include <cstdint>

extern uint8_t BlendTable[16][16][3];  // [background][foreground][level]
extern uint16_t NextFreeColour;

void ResetBlendPalette();
uint8_t BlendColour(uint8_t foreground, uint8_t background, uint8_t level);
uint8_t NearestColour(uint8_t red, uint8_t green, uint8_t blue);
