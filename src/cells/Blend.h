// Blended palette colours for the shade characters: the 16 text colours at
// indices 0-15, each mix a picture needs allocated from 16 upwards, and the
// nearest colour once the DAC is full.
#pragma once

#include <cstdint>

// Shade levels: 0 dark (178), 1 medium (177), 2 light (176).
constexpr uint8_t ShadeDark = 0;
constexpr uint8_t ShadeMedium = 1;
constexpr uint8_t ShadeLight = 2;

constexpr uint16_t FirstBlendColour = 16;
constexpr uint16_t PaletteFull = 256;

extern const uint8_t BaseColours[16][3];
extern uint8_t BlendTable[16][16][3];  // [background][foreground][level]; 0 = not found yet
extern uint16_t NextFreeColour;

// Works on WorkingPalette (screen/Palette.h); the caller writes the DAC after.
void ResetBlendPalette();
// No mix found yet and the next colour 16; the palette is left alone.
void ResetBlendTable();
uint8_t BlendColour(uint8_t foreground, uint8_t background, uint8_t level);
uint8_t NearestColour(uint8_t red, uint8_t green, uint8_t blue);
