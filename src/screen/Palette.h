// The two palettes, the DAC burst and the red fades.
#pragma once

#include <cstdint>

constexpr int PaletteBytes = 768;  // 256 entries of (red, green, blue), 0-63 each

extern uint8_t SavedPalette[PaletteBytes];
extern uint8_t WorkingPalette[PaletteBytes];

// Both palettes to zero, as at program start.
void ResetPalettes();
void WriteDac(const uint8_t* palette);
// One DAC entry through the ports, and the same into WorkingPalette, so that
// a fade starts from what the screen shows.
void SetDacEntryColour(uint8_t index, const uint8_t rgb[3]);
void FadeToRed();
void FadeToSaved();
