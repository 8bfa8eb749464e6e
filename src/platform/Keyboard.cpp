/*
 * Runs the key ring held in BIOS data memory, where a program can change its pointers; Push fills
 * it and TakeByte empties it, handing out one byte per call.
 */
#include "platform/Keyboard.h"

namespace pc {

void Keyboard::Reset() {
  bios_.SetWord(BiosData::KeyboardBufferStart, BiosData::KeyboardBuffer);
  bios_.SetWord(BiosData::KeyboardBufferLimit, BiosData::KeyboardBufferEnd);
  bios_.SetWord(BiosData::KeyboardHead, BiosData::KeyboardBuffer);
  bios_.SetWord(BiosData::KeyboardTail, BiosData::KeyboardBuffer);
  scanPending_ = false;
  pendingScan_ = 0;
}

uint16_t Keyboard::Next(uint16_t at) const {
  at = uint16_t(at + 2);
  return at >= BiosData::KeyboardBufferEnd ? uint16_t(BiosData::KeyboardBuffer) : at;
}

bool Keyboard::Push(uint8_t character, uint8_t scanCode) {
  const uint16_t tail = bios_.Word(BiosData::KeyboardTail);
  const uint16_t next = Next(tail);
  // Tested before anything is stored: letting the tail reach the head would make a full ring look
  // empty.
  if (next == bios_.Word(BiosData::KeyboardHead)) return false;
  // Character 0x61 with scan code 0x1E is stored as 0x1E61.
  bios_.SetWord(tail, uint16_t(character | (scanCode << 8)));
  bios_.SetWord(BiosData::KeyboardTail, next);
  return true;
}

uint8_t Keyboard::TakeByte() {
  if (scanPending_) {
    scanPending_ = false;
    return pendingScan_;
  }
  if (BufferEmpty()) return 0;
  uint16_t head = bios_.Word(BiosData::KeyboardHead);
  // A program may have scribbled on the pointers: keep them inside the ring.
  if (head < BiosData::KeyboardBuffer || head >= BiosData::KeyboardBufferEnd || (head & 1)) {
    head = BiosData::KeyboardBuffer;
  }
  const uint16_t word = bios_.Word(head);
  // The whole word leaves the ring here, so the scan code of an extended key has to be kept in
  // pendingScan_ for the next call.
  bios_.SetWord(BiosData::KeyboardHead, Next(head));
  const uint8_t character = uint8_t(word);
  if (character == 0x00 || character == 0xE0) {
    scanPending_ = true;
    pendingScan_ = uint8_t(word >> 8);
  }
  return character;
}

}  // namespace pc
