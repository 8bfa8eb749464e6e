/*
 * Hands out palette indices for mixes of two text colours. BlendColour looks in BlendTable first,
 * then computes the mix from WorkingPalette and takes the next free index, or settles for
 * NearestColour once all 256 are used. Table, counter and palette describe one another, so they
 * are reset together before a picture's first mix.
 */
#include "cells/Blend.h"

#include <cstring>

#include "screen/Palette.h"
#include "vga/Vga.h"

uint8_t BlendTable[16][16][3];
uint16_t NextFreeColour = FirstBlendColour;

const uint8_t BaseColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},   {42, 0, 0},   {42, 0, 42},   {42, 21, 0},   {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

namespace {

// Each quarter or half is rounded down before the sum, so a mix stays <= 62.
uint8_t Mix(uint8_t f, uint8_t b, uint8_t level) {
  // With foreground 63 and background 42, dark gives 3 * 15 + 10 = 55, medium 31 + 21 = 52 and
  // light 15 + 30 = 45.
  switch (level) {
    case ShadeDark:
      return uint8_t(3 * (f >> 2) + (b >> 2));
    case ShadeMedium:
      return uint8_t((f >> 1) + (b >> 1));
    default:
      return uint8_t((f >> 2) + 3 * (b >> 2));
  }
}

int Distance(uint8_t a, uint8_t b) { return a < b ? b - a : a - b; }

}  // namespace

void ResetBlendTable() {
  NextFreeColour = FirstBlendColour;
  std::memset(BlendTable, 0, sizeof BlendTable);
}

void ResetBlendPalette() {
  ResetBlendTable();
  std::memset(WorkingPalette, 0, PaletteBytes);
  std::memcpy(WorkingPalette, BaseColours, sizeof BaseColours);
}

uint8_t BlendColour(uint8_t foreground, uint8_t background, uint8_t level) {
  if (foreground == background) return foreground;
  uint8_t& entry = BlendTable[background][foreground][level];
  if (entry != 0) return entry;
  // Half and half is the same colour either way round.
  if (level == ShadeMedium && BlendTable[foreground][background][ShadeMedium] != 0)
    return BlendTable[foreground][background][ShadeMedium];

  const uint8_t* f = WorkingPalette + 3 * foreground;
  const uint8_t* b = WorkingPalette + 3 * background;
  const uint8_t red = Mix(f[0], b[0], level), green = Mix(f[1], b[1], level), blue = Mix(f[2], b[2], level);

  // The palette is full: an existing colour stands in and the counter stays at 256.
  if (NextFreeColour == PaletteFull) {
    entry = NearestColour(red, green, blue);
    return entry;
  }
  const uint8_t index = uint8_t(NextFreeColour);
  uint8_t* slot = WorkingPalette + 3 * index;
  slot[0] = red, slot[1] = green, slot[2] = blue;
  entry = index;
  // Saves the reversed pair a second lookup; where this is skipped, the check above still finds
  // the mix under the swapped indices.
  if (level == ShadeMedium && foreground < 8) BlendTable[foreground][background][ShadeMedium] = index;
  SetDacEntry(index, red, green, blue);
  ++NextFreeColour;
  return index;
}

uint8_t NearestColour(uint8_t red, uint8_t green, uint8_t blue) {
  // Above the largest distance of 6-bit colours, 3 * 63 = 189, so the first entry is always taken.
  int best = 65535;
  uint8_t bestIndex = 0;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = WorkingPalette + 3 * i;
    const int distance = Distance(e[0], red) + Distance(e[1], green) + Distance(e[2], blue);
    if (distance < best) {  // strictly: on a tie the lower index stays
      best = distance;
      bestIndex = uint8_t(i);
    }
  }
  return bestIndex;
}
