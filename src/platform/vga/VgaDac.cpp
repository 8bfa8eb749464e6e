/*
 * Positions DAC reads and writes and steps reads through the palette one component at a time.
 */
#include "platform/vga/VgaDac.h"

#include <cstring>

namespace pc {

void VgaDac::WriteWriteIndex(uint8_t index) {
  writeIndex_ = index;
  writeComponent_ = 0;
  reading_ = false;
}

void VgaDac::WriteReadIndex(uint8_t index) {
  readIndex_ = index;
  readComponent_ = 0;
  reading_ = true;
}

uint8_t VgaDac::ReadData() {
  const uint8_t value = rgb_[readIndex_ * 3 + readComponent_];
  if (++readComponent_ == 3) {
    readComponent_ = 0;
    // The 8-bit index wraps from 255 to 0, which keeps reads inside rgb_.
    ++readIndex_;
  }
  return value;
}

void VgaDac::Load(const uint8_t* rgb768) {
  for (int i = 0; i < Entries * 3; ++i) rgb_[i] = rgb768[i] & 0x3F;
}

}  // namespace pc
