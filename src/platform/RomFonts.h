// The VGA BIOS's ROM fonts: 256 code page 437 glyphs, 16 or 8 bytes each,
// one byte per scan line, bit 7 the left dot.
#pragma once

#include <cstdint>

namespace pc {

const uint8_t* RomFont8x16();
const uint8_t* RomFont8x8();

}  // namespace pc
