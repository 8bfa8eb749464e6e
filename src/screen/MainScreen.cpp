/*
 * Turns text into character and attribute bytes in a buffer, which shows once ShowMainScreen
 * copies it to VideoSegment.
 */
#include "screen/MainScreen.h"

#include <cstring>

#include "platform/Platform.h"

uint8_t MainScreen[ScreenBytes];
uint16_t VideoSegment = ColourTextSegment;

void WriteText(int column, int row, std::string_view text, uint8_t foreground, uint8_t background) {
  const uint8_t attribute = uint8_t(background * 16 + foreground);
  // Column 1 of row 2 is cell 80, bytes 160-161; long text runs on into the next row.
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
