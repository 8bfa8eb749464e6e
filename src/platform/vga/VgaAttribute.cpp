#include "platform/vga/VgaAttribute.h"

namespace pc {

void VgaAttribute::Write(uint8_t value) {
  if (!dataNext_) {
    index_ = value & 0x1F;
    paletteSource_ = (value & 0x20) != 0;
  } else if (index_ < Count) {
    // The palette registers hold 6 bits.
    regs_[index_] = index_ <= 0x0F ? (value & 0x3F) : value;
  }
  dataNext_ = !dataNext_;
}

}  // namespace pc
