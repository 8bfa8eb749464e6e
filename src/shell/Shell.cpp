/*
 * Composes text into MainScreen, as pairs of character and attribute bytes, and copies that buffer
 * whole to video memory; WriteText alone changes nothing on the display. The rest wraps video BIOS
 * calls for the cursor and attribute bit 7, and reduces keystrokes to one-byte codes.
 */
#include "shell/Shell.h"

#include <cstring>

#include "platform/Platform.h"
#include "shell/Keys.h"

SettingsRecord Settings;
uint8_t MainScreen[ScreenBytes];
uint16_t VideoSegment = ColourTextSegment;
uint16_t StartVideoMode = TextMode80x25;
std::string StartDirectory;
uint8_t CursorColumn = 1;
uint8_t CursorRow = 1;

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

void WriteText(int column, int row, std::string_view text, uint8_t foreground, uint8_t background) {
  // A background of 8 or more sets bit 7, which ApplyBit7 makes either blinking or a bright
  // background.
  const uint8_t attribute = uint8_t(background * 16 + foreground);
  int cell = (row - 1) * 80 + (column - 1);
  for (char ch : text) {
    if (cell < 0 || cell >= ScreenBytes / 2) return;  // never past the buffer
    uint8_t c = uint8_t(ch);
    if (c == 'I') c = 'i';
    MainScreen[cell * 2] = c;
    MainScreen[cell * 2 + 1] = attribute;
    ++cell;
  }
}

void ShowMainScreen() { std::memcpy(RealPointer(VideoSegment, 0), MainScreen, ScreenBytes); }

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

uint8_t ReadKeyCode() {
  while (!KeyWaiting()) Idle();
  uint8_t code = ReadKey();
  // Extended keys arrive as a prefix byte followed by their own code.
  if (code == 0 || code == 0xE0) code = ReadKey();
  return code;
}
