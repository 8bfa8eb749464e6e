// VGA sequencer (ports 3C4h index, 3C5h data).
#pragma once

#include <cstdint>

namespace pc {

class VgaSequencer {
 public:
  enum Register : uint8_t {
    Reset = 0x00,
    ClockingMode = 0x01,
    MapMask = 0x02,
    CharacterMapSelect = 0x03,
    MemoryMode = 0x04,
    Count = 0x05,
  };

  void WriteIndex(uint8_t value) { index_ = value; }
  uint8_t ReadIndex() const { return index_; }
  void WriteData(uint8_t value);
  uint8_t ReadData() const;

  uint8_t Get(uint8_t reg) const { return reg < Count ? regs_[reg] : 0; }
  void Set(uint8_t reg, uint8_t value) { WriteRegister(reg, value); }

  // Clocking mode bit 0: 8-dot character clocks; clear: 9 dots.
  int DotsPerChar() const { return (regs_[ClockingMode] & 0x01) ? 8 : 9; }
  // Clocking mode bit 3 halves the dot clock (the 320-pixel 16-colour modes).
  bool HalfDotClock() const { return (regs_[ClockingMode] & 0x08) != 0; }
  // Character map select: the font map of the cells whose attribute bit 3
  // is clear (map B: bits 4, 1, 0) and set (map A: bits 5, 3, 2).
  int FontMapLow() const { return (regs_[CharacterMapSelect] & 0x03) | (regs_[CharacterMapSelect] >> 2 & 0x04); }
  int FontMapHigh() const { return (regs_[CharacterMapSelect] >> 2 & 0x03) | (regs_[CharacterMapSelect] >> 3 & 0x04); }
  uint8_t PlaneMask() const { return regs_[MapMask] & 0x0F; }
  // Memory mode bit 3: the low two address bits select the plane.
  bool Chain4() const { return (regs_[MemoryMode] & 0x08) != 0; }
  // Memory mode bit 2 clear: even addresses to planes 0/2, odd to 1/3.
  bool OddEven() const { return (regs_[MemoryMode] & 0x04) == 0; }

 private:
  void WriteRegister(uint8_t reg, uint8_t value);

  uint8_t index_ = 0;
  uint8_t regs_[Count] = {0x03, 0x00, 0x03, 0x00, 0x02};
};

}  // namespace pc
