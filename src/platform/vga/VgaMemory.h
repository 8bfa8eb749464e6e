// Display memory: four planes of 64 KiB behind the A000h window, written
// through the map mask and the graphics controller's write modes; plus the
// text memory at B800h / B000h. The character generator is plane 2: eight
// maps of 256 glyphs, 32 bytes a glyph, map n at 16 KiB x (n & 3) plus
// 8 KiB x (n >> 2), as a VGA lays them out.
//
// In chain-4 (mode 13h before the program unchains it) a CPU address A
// reaches plane A & 3 at plane offset A >> 2, so a line of 320 pixels takes
// 80 bytes of each plane, as in the unchained modes.
#pragma once

#include <cstdint>

#include "platform/vga/VgaGraphics.h"
#include "platform/vga/VgaSequencer.h"

namespace pc {

class VgaMemory {
 public:
  static constexpr int PlaneBytes = 65536;
  static constexpr int TextBytes = 32768;
  static constexpr int GlyphBytes = 32;  // font memory: 32 scan lines per glyph

  void Write(uint16_t offset, uint8_t value, const VgaSequencer& seq, const VgaGraphics& gc);
  uint8_t Read(uint16_t offset, const VgaSequencer& seq, const VgaGraphics& gc);

  const uint8_t* Plane(int p) const { return planes_[p & 3]; }
  uint8_t* Plane(int p) { return planes_[p & 3]; }
  uint8_t Latch(int p) const { return latches_[p & 3]; }
  void ClearPlanes();

  uint8_t* ColourText() { return colourText_; }
  const uint8_t* ColourText() const { return colourText_; }
  uint8_t* MonoText() { return monoText_; }
  const uint8_t* MonoText() const { return monoText_; }
  // Fills text memory with blanks of the given attribute.
  void ClearText(uint8_t* text, uint8_t attribute);

  static constexpr int MapBytes = 256 * GlyphBytes;
  static constexpr int FontMaps = 8;
  static constexpr int MapOffset(int map) { return (map & 3) * 16384 + ((map >> 2) & 1) * 8192; }

  // Character generator: map 0 holds these 256 glyphs of height bytes each,
  // the lines below them blank; the other maps are left as they are.
  void LoadFont(const uint8_t* glyphs, int height);
  // count glyphs of height bytes each from code first on, into one map (a
  // block of the BIOS font services); codes past 255 are not written.
  void LoadGlyphs(const uint8_t* glyphs, int height, int first, int count, int map);
  // The 256 glyphs of a map, 32 bytes each.
  const uint8_t* FontMemory(int map = 0) const { return planes_[2] + MapOffset(map); }
  int FontHeight() const { return fontHeight_; }
  uint32_t FontVersion() const { return fontVersion_; }

 private:
  uint8_t planes_[4][PlaneBytes] = {};
  uint8_t latches_[4] = {};
  uint8_t colourText_[TextBytes] = {};
  uint8_t monoText_[TextBytes] = {};
  int fontHeight_ = 16;
  uint32_t fontVersion_ = 0;
};

}  // namespace pc
