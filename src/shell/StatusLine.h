// The value fields of the status line on row 50 of the main screen.
#pragma once

#include <cstdint>

void WriteModeField();
void WriteFontField();
void WritePauseField();
void WriteBpsField();
void WriteModelField();
void WriteQuillField();

// The speed one F5 press gives from the current one.
uint16_t NextLowerSpeed(uint16_t bps);
