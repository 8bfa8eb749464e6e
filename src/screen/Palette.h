// The two palettes, the DAC burst and the red fades.
#pragma once

#include <cstdint>

constexpr int PaletteBytes = 768;  // 256 entries of (red, green, blue), 0-63 each

extern uint8_t SavedPalette[PaletteBytes];
extern uint8_t WorkingPalette[PaletteBytes];

// Both palettes to zero, as at program start.
void ResetPalettes();
void WriteDac(const uint8_t* palette);
void FadeToRed();
void FadeToSaved();
