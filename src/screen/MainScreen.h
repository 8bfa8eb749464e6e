// The 80x50 main screen, drawn in memory and copied whole to the screen.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int ScreenBytes = 8000;  // 80 x 50 cells of (character, attribute)

extern uint8_t MainScreen[ScreenBytes];
// B800h, or B000h on a monochrome adapter; the viewers write through it too.
extern uint16_t VideoSegment;

// From (column, row), counted from 1; a capital "I" is written as "i".
void WriteText(int column, int row, std::string_view text, uint8_t foreground, uint8_t background);
void ShowMainScreen();
