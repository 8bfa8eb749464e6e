/*
 * Hides and shows the text cursor by reading its shape from the BIOS and writing it back with one
 * bit changed.
 */
#include "screen/Cursor.h"

#include "platform/Platform.h"

namespace {

constexpr uint8_t CursorOffBit = 32;  // in the start scan line

void ReadCursorShape(Registers& r) {
  r = Registers{};
  r.SetAH(0x03);
  r.SetBH(0);
  Int10(r);
}

void SetCursorShape(uint8_t start, uint8_t end) {
  Registers r;
  r.SetAH(0x01);
  r.SetCH(start);
  r.SetCL(end);
  Int10(r);
}

}  // namespace

void HideCursor() {
  Registers r;
  ReadCursorShape(r);
  if (r.CH() < CursorOffBit) SetCursorShape(uint8_t(r.CH() + CursorOffBit), r.CL());
}

void ShowCursor() {
  Registers r;
  ReadCursorShape(r);
  if (r.CH() >= CursorOffBit) SetCursorShape(uint8_t(r.CH() - CursorOffBit), r.CL());
}

void ApplyBit7(bool brightBackgrounds) {
  Registers r;
  r.AX = 0x1003;
  r.SetBL(brightBackgrounds ? 0 : 1);
  r.SetBH(0);
  Int10(r);
}
