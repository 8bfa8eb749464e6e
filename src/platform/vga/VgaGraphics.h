// VGA graphics controller (ports 3CEh index, 3CFh data): how CPU reads and
// writes of A000h reach the four planes.
#pragma once

#include <cstdint>

namespace pc {

class VgaGraphics {
 public:
  enum Register : uint8_t {
    SetReset = 0x00,
    EnableSetReset = 0x01,
    ColourCompare = 0x02,
    DataRotate = 0x03,
    ReadMapSelect = 0x04,
    Mode = 0x05,
    Miscellaneous = 0x06,
    ColourDontCare = 0x07,
    BitMask = 0x08,
    Count = 0x09,
  };

  void WriteIndex(uint8_t value) { index_ = value; }
  uint8_t ReadIndex() const { return index_; }
  void WriteData(uint8_t value) {
    if ((index_ & 0x0F) < Count) regs_[index_ & 0x0F] = value;
  }
  uint8_t ReadData() const { return Get(index_ & 0x0F); }

  uint8_t Get(uint8_t reg) const { return reg < Count ? regs_[reg] : 0; }
  void Set(uint8_t reg, uint8_t value) {
    if (reg < Count) regs_[reg] = value;
  }

  int WriteMode() const { return regs_[Mode] & 0x03; }
  int ReadMode() const { return (regs_[Mode] >> 3) & 0x01; }
  int ReadPlane() const { return regs_[ReadMapSelect] & 0x03; }
  int RotateCount() const { return regs_[DataRotate] & 0x07; }
  int LogicalOperation() const { return (regs_[DataRotate] >> 3) & 0x03; }
  // Miscellaneous bit 0: graphics (alphanumeric mode off).
  bool GraphicsMode() const { return (regs_[Miscellaneous] & 0x01) != 0; }
  // Miscellaneous bits 2-3: 0 A000h 128K, 1 A000h 64K, 2 B000h 32K, 3 B800h 32K.
  int MemoryMap() const { return (regs_[Miscellaneous] >> 2) & 0x03; }

 private:
  uint8_t index_ = 0;
  uint8_t regs_[Count] = {0, 0, 0, 0, 0, 0x10, 0x0E, 0, 0xFF};
};

}  // namespace pc
