// VGA CRT controller (ports 3D4h index, 3D5h data; 3B4h/3B5h too).
// Registers 00h-07h are write-protected while bit 7 of 11h is set, except the
// line compare bit 8 in 07h.
#pragma once

#include <cstdint>

namespace pc {

class VgaCrtc {
 public:
  enum Register : uint8_t {
    HorizontalTotal = 0x00,
    HorizontalDisplayEnd = 0x01,
    StartHorizontalBlanking = 0x02,
    EndHorizontalBlanking = 0x03,
    StartHorizontalRetrace = 0x04,
    EndHorizontalRetrace = 0x05,
    VerticalTotal = 0x06,
    Overflow = 0x07,
    PresetRowScan = 0x08,
    MaximumScanLine = 0x09,
    CursorStart = 0x0A,
    CursorEnd = 0x0B,
    StartAddressHigh = 0x0C,
    StartAddressLow = 0x0D,
    CursorLocationHigh = 0x0E,
    CursorLocationLow = 0x0F,
    VerticalRetraceStart = 0x10,
    VerticalRetraceEnd = 0x11,
    VerticalDisplayEnd = 0x12,
    Offset = 0x13,
    UnderlineLocation = 0x14,
    StartVerticalBlanking = 0x15,
    EndVerticalBlanking = 0x16,
    ModeControl = 0x17,
    LineCompare = 0x18,
    Count = 0x19,
  };

  void WriteIndex(uint8_t value) { index_ = value; }
  uint8_t ReadIndex() const { return index_; }
  void WriteData(uint8_t value);
  uint8_t ReadData() const;

  uint8_t Get(uint8_t reg) const { return reg < Count ? regs_[reg] : 0; }
  // Unprotected write, as the BIOS mode set does after unlocking.
  void Set(uint8_t reg, uint8_t value) {
    if (reg < Count) regs_[reg] = value;
  }

  bool Protected() const { return (regs_[VerticalRetraceEnd] & 0x80) != 0; }

  // Decoded timing, in character clocks and scan lines.
  int HorizontalTotalChars() const { return regs_[HorizontalTotal] + 5; }
  int HorizontalDisplayChars() const { return regs_[HorizontalDisplayEnd] + 1; }
  int VerticalTotalLines() const;
  int VerticalDisplayLines() const;
  int VerticalRetraceStartLine() const;
  // The retrace ends when the low four bits of the line counter match 11h.
  int VerticalRetraceLines() const;
  // Scan lines per character row, or per memory line in graphics (9h bits 0-4).
  int CharacterHeight() const { return (regs_[MaximumScanLine] & 0x1F) + 1; }
  // 9h bit 7: every scan line shown twice (200-line CGA-style modes).
  bool DoubleScan() const { return (regs_[MaximumScanLine] & 0x80) != 0; }
  // Addressing: 14h bit 6 doubleword, else 17h bit 6 byte, else word.
  bool DoublewordMode() const { return (regs_[UnderlineLocation] & 0x40) != 0; }
  bool ByteMode() const { return !DoublewordMode() && (regs_[ModeControl] & 0x40) != 0; }
  int AddressMultiplier() const { return DoublewordMode() ? 4 : (ByteMode() ? 1 : 2); }
  uint16_t StartAddress() const { return uint16_t((regs_[StartAddressHigh] << 8) | regs_[StartAddressLow]); }
  uint16_t CursorLocation() const {
    return uint16_t((regs_[CursorLocationHigh] << 8) | regs_[CursorLocationLow]);
  }

 private:
  uint8_t index_ = 0;
  uint8_t regs_[Count] = {};
};

}  // namespace pc
