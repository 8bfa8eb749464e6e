// The program's spine: start-up, the main loop and the exit.
#pragma once

#include <cstdint>

// What the exit gives back: the text mode found at start (plus 256 for the
// 8x8 font) and where the cursor goes.
extern uint16_t StartVideoMode;
extern uint8_t CursorColumn;
extern uint8_t CursorRow;

// The whole program.
void KestrelMain();
