// The cursor shape and the meaning of attribute bit 7, for the main screen
// and both viewers.
#pragma once

void HideCursor();
void ShowCursor();
// Bright backgrounds, or blinking.
void ApplyBit7(bool brightBackgrounds);
