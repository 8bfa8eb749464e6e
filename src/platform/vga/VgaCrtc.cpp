/*
 * Applies the CRT controller's write protection and joins register bits into scan line counts.
 */
#include "platform/vga/VgaCrtc.h"

namespace pc {

void VgaCrtc::WriteData(uint8_t value) {
  const uint8_t reg = index_ & 0x1F;
  if (reg >= Count) return;
  if (Protected() && reg <= Overflow) {
    // Only the line compare bit 8 stays writable in the overflow register.
    if (reg == Overflow) regs_[Overflow] = uint8_t((regs_[Overflow] & ~0x10) | (value & 0x10));
    return;
  }
  regs_[reg] = value;
}

uint8_t VgaCrtc::ReadData() const { return Get(index_ & 0x1F); }

// Overflow bits 0 and 5 become bits 8 and 9: 0xBF with overflow 0x1F gives 0x1BF + 2 = 449.
int VgaCrtc::VerticalTotalLines() const {
  const uint8_t o = regs_[Overflow];
  return (regs_[VerticalTotal] | ((o & 0x01) << 8) | ((o & 0x20) << 4)) + 2;
}

int VgaCrtc::VerticalDisplayLines() const {
  const uint8_t o = regs_[Overflow];
  return (regs_[VerticalDisplayEnd] | ((o & 0x02) << 7) | ((o & 0x40) << 3)) + 1;
}

int VgaCrtc::VerticalRetraceStartLine() const {
  const uint8_t o = regs_[Overflow];
  return regs_[VerticalRetraceStart] | ((o & 0x04) << 6) | ((o & 0x80) << 2);
}

int VgaCrtc::VerticalRetraceLines() const {
  // Only the end's low four bits are stored, so the difference wraps modulo 16: start 412 (low
  // bits 12) with end 14 gives 2.
  const int lines = ((regs_[VerticalRetraceEnd] & 0x0F) - (VerticalRetraceStartLine() & 0x0F)) & 0x0F;
  return lines == 0 ? 16 : lines;
}

}  // namespace pc
