// Writing the planes of the unchained modes: the map mask that selects them,
// and a pixel's byte in the drawing page.
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "screen/VgaPorts.h"
#include "vga/Vga.h"

constexpr uint8_t SeqMapMask = 0x02;

inline void SetMapMask(uint8_t mask) { OutPortW(SequencerIndex, uint16_t(SeqMapMask | (mask << 8))); }

inline uint16_t RowAddress(uint16_t x, uint16_t y) {
  return uint16_t(VgaState.DrawAddress + y * VgaState.LineBytes + (x >> 2));
}
