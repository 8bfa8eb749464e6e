// The BIOS keyboard buffer in the BIOS data area: a ring of 16 words of
// (character, scan code), read at the head and filled at the tail. One slot
// stays free, so it holds 15 keys; a key typed into a full buffer is lost.
// An extended key (character 0 or E0h) reads as that byte and then, on the
// next read, as its scan code.
#pragma once

#include <cstdint>

#include "platform/BiosData.h"

namespace pc {

class Keyboard {
 public:
  explicit Keyboard(BiosData& bios) : bios_(bios) {}

  void Reset();
  bool Push(uint8_t character, uint8_t scanCode);
  bool BufferEmpty() const {
    return bios_.Word(BiosData::KeyboardHead) == bios_.Word(BiosData::KeyboardTail);
  }
  // A byte waits: a key in the buffer or the second byte of an extended key.
  bool ByteWaiting() const { return scanPending_ || !BufferEmpty(); }
  // The next byte; call only when ByteWaiting().
  uint8_t TakeByte();

 private:
  uint16_t Next(uint16_t at) const;

  BiosData& bios_;
  bool scanPending_ = false;
  uint8_t pendingScan_ = 0;
};

}  // namespace pc
