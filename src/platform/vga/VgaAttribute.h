// VGA attribute controller (port 3C0h index/data, 3C1h read). One port takes
// both the index and the data: a flip-flop alternates between them and a read
// of input status 1 puts it back to the index state.
#pragma once

#include <cstdint>

namespace pc {

class VgaAttribute {
 public:
  enum Register : uint8_t {
    Palette0 = 0x00,  // 00h-0Fh: the 16 palette registers
    ModeControl = 0x10,
    OverscanColour = 0x11,
    ColourPlaneEnable = 0x12,
    HorizontalPanning = 0x13,
    ColourSelect = 0x14,
    Count = 0x15,
  };

  void Write(uint8_t value);  // port 3C0h
  uint8_t ReadIndex() const { return uint8_t(index_ | (paletteSource_ ? 0x20 : 0)); }
  uint8_t ReadData() const { return Get(index_); }  // port 3C1h
  void ResetFlipFlop() { dataNext_ = false; }
  bool ExpectingData() const { return dataNext_; }

  uint8_t Get(uint8_t reg) const { return reg < Count ? regs_[reg] : 0; }
  void Set(uint8_t reg, uint8_t value) {
    if (reg < Count) regs_[reg] = value;
  }

  // Mode control bit 0: graphics; bit 2: line graphics (ninth dot of C0h-DFh);
  // bit 3: attribute bit 7 blinks (else bright backgrounds); bit 6: 256 colours.
  bool GraphicsMode() const { return (regs_[ModeControl] & 0x01) != 0; }
  bool LineGraphics() const { return (regs_[ModeControl] & 0x04) != 0; }
  bool Blink() const { return (regs_[ModeControl] & 0x08) != 0; }
  bool EightBitColour() const { return (regs_[ModeControl] & 0x40) != 0; }
  uint8_t Panning() const { return regs_[HorizontalPanning] & 0x0F; }
  // Bit 5 of the index: the palette drives the display (clear while loading it).
  bool PaletteSource() const { return paletteSource_; }

 private:
  bool dataNext_ = false;
  uint8_t index_ = 0;
  bool paletteSource_ = true;
  uint8_t regs_[Count] = {};
};

}  // namespace pc
