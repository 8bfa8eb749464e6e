#include "platform/vga/VgaSequencer.h"

namespace pc {

namespace {
// Bits that exist in each register; the rest read back as 0.
constexpr uint8_t Implemented[VgaSequencer::Count] = {0x03, 0x3D, 0x0F, 0x3F, 0x0E};
}  // namespace

void VgaSequencer::WriteRegister(uint8_t reg, uint8_t value) {
  if (reg < Count) regs_[reg] = value & Implemented[reg];
}

void VgaSequencer::WriteData(uint8_t value) { WriteRegister(index_ & 0x07, value); }

uint8_t VgaSequencer::ReadData() const { return Get(index_ & 0x07); }

}  // namespace pc
