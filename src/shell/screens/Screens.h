// Constant screens in (character, attribute) cells.
#pragma once

#include <cstdint>

// Built at compile time; each name refers to the array of its cells.
extern const uint8_t (&MainScreenArt)[8000];  // 80 x 50
extern const uint8_t (&HelpPanel)[3200];      // 80 x 20, screen rows 30-49
extern const uint8_t (&ExitBanner)[1760];     // 80 x 11
