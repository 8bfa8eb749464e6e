/*
 * Carries CPU accesses to the A000h window into the four planes, and fills text and font memory.
 * Reads and writes share one decoding of the offset into planes and an address. A read also fills
 * the latches, which later writes blend with, so a masked write depends on the read before it.
 * Changes made here to plane 2 raise the font version, which tells holders of cut glyphs to
 * rebuild them.
 */
#include "platform/vga/VgaMemory.h"

#include <cstring>

namespace pc {

namespace {

// Where a CPU offset of the A000h window lands: the planes it may touch and
// the offset inside them.
struct Target {
  uint8_t Planes;
  uint16_t Address;
};

// Chain-4 is tested first and so wins over odd/even. Offset 5 reaches plane 1 at address 1 in
// chain-4, but planes 1 and 3 at address 4 in odd/even.
Target Decode(uint16_t offset, const VgaSequencer& seq) {
  if (seq.Chain4()) return {uint8_t(1u << (offset & 3)), uint16_t(offset >> 2)};
  if (seq.OddEven()) return {uint8_t((offset & 1) ? 0x0A : 0x05), uint16_t(offset & ~1u)};
  return {0x0F, offset};
}

bool WindowMapped(const VgaGraphics& gc) { return gc.MemoryMap() <= 1; }

uint8_t Rotate(uint8_t v, int n) { return n == 0 ? v : uint8_t((v >> n) | (v << (8 - n))); }

uint8_t Logic(int op, uint8_t v, uint8_t latch) {
  switch (op) {
    case 1: return uint8_t(v & latch);
    case 2: return uint8_t(v | latch);
    case 3: return uint8_t(v ^ latch);
    default: return v;
  }
}

}  // namespace

void VgaMemory::Write(uint16_t offset, uint8_t value, const VgaSequencer& seq, const VgaGraphics& gc) {
  if (!WindowMapped(gc)) return;
  const Target t = Decode(offset, seq);
  const uint8_t planes = t.Planes & seq.PlaneMask();
  if (planes == 0) return;
  // Plane 2 is the character generator: its glyphs change.
  if (planes & 0x04) ++fontVersion_;

  const int mode = gc.WriteMode();
  const int op = gc.LogicalOperation();
  uint8_t bitMask = gc.Get(VgaGraphics::BitMask);
  const uint8_t setReset = gc.Get(VgaGraphics::SetReset);
  const uint8_t enableSetReset = gc.Get(VgaGraphics::EnableSetReset);
  const uint8_t rotated = Rotate(value, gc.RotateCount());
  // In mode 3 the CPU byte only narrows the bit mask; the data comes from set/reset.
  if (mode == 3) bitMask &= rotated;

  for (int p = 0; p < 4; ++p) {
    if (!(planes & (1 << p))) continue;
    const uint8_t latch = latches_[p];
    uint8_t v;
    switch (mode) {
      case 1:
        planes_[p][t.Address] = latch;
        // Skips the logic and bit mask, so mode 1 copies the latches unchanged.
        continue;
      case 2: v = (value & (1 << p)) ? 0xFF : 0x00; break;
      case 3: v = (setReset & (1 << p)) ? 0xFF : 0x00; break;
      default: v = (enableSetReset & (1 << p)) ? ((setReset & (1 << p)) ? 0xFF : 0x00) : rotated; break;
    }
    v = Logic(op, v, latch);
    // Masked-out bits come from the latch, not from memory: v 0xFF, mask 0x0F and latch 0xA0 store
    // 0xAF.
    planes_[p][t.Address] = uint8_t((v & bitMask) | (latch & ~bitMask));
  }
}

uint8_t VgaMemory::Read(uint16_t offset, const VgaSequencer& seq, const VgaGraphics& gc) {
  if (!WindowMapped(gc)) return 0xFF;
  const Target t = Decode(offset, seq);
  // All four latches load, whichever plane is returned.
  for (int p = 0; p < 4; ++p) latches_[p] = planes_[p][t.Address];

  if (gc.ReadMode() == 1) {
    const uint8_t compare = gc.Get(VgaGraphics::ColourCompare);
    const uint8_t care = gc.Get(VgaGraphics::ColourDontCare);
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
      if (!(care & (1 << p))) continue;
      const uint8_t want = (compare & (1 << p)) ? 0xFF : 0x00;
      // A bit stays 1 only where every compared plane matches; with no plane compared the result
      // is 0xFF.
      result &= uint8_t(~(latches_[p] ^ want));
    }
    return result;
  }
  int plane = gc.ReadPlane();
  if (seq.Chain4()) {
    plane = offset & 3;
  } else if (seq.OddEven()) {
    plane = (plane & 2) | (offset & 1);
  }
  return latches_[plane];
}

void VgaMemory::ClearPlanes() {
  std::memset(planes_, 0, sizeof planes_);
  std::memset(latches_, 0, sizeof latches_);
  ++fontVersion_;
}

void VgaMemory::ClearText(uint8_t* text, uint8_t attribute) {
  for (int i = 0; i < TextBytes; i += 2) {
    text[i] = ' ';
    text[i + 1] = attribute;
  }
}

void VgaMemory::LoadFont(const uint8_t* glyphs, int height) {
  if (height < 1) height = 1;
  if (height > GlyphBytes) height = GlyphBytes;
  // Cleared first, so null glyphs leave map 0 blank.
  std::memset(planes_[2] + MapOffset(0), 0, MapBytes);
  if (glyphs != nullptr) LoadGlyphs(glyphs, height, 0, 256, 0);
  fontHeight_ = height;
  ++fontVersion_;
}

void VgaMemory::LoadGlyphs(const uint8_t* glyphs, int height, int first, int count, int map) {
  if (glyphs == nullptr || height < 1 || first < 0 || count < 0) return;
  const int lines = height > GlyphBytes ? GlyphBytes : height;
  uint8_t* const base = planes_[2] + MapOffset(map & (FontMaps - 1));
  for (int i = 0; i < count && first + i < 256; ++i) {
    uint8_t* glyph = base + (first + i) * GlyphBytes;
    // The source advances by the full height even when only 32 lines are kept.
    std::memcpy(glyph, glyphs + std::size_t(i) * std::size_t(height), std::size_t(lines));
    std::memset(glyph + lines, 0, std::size_t(GlyphBytes - lines));
  }
  ++fontVersion_;
}

}  // namespace pc
